#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "db/AcCmColor.h"
#include "db/AcDbDimVars.h"
#include "db/AcDbEntity.h"
#include "ge/AcGePoint2d.h"
#include "ge/AcGePoint3d.h"
#include "ge/AcGeVector3d.h"

class AcDbSymbolTableIterator;
class AcDbSymbolTableRecord;

// Symbol tables: named records (layers, linetypes, blocks ...), looked up by
// name without regard to case; names are unique among the records that are
// not erased (eDuplicateRecordName), except in the viewport table, where a
// configuration is one record per tile under one name. Records keep the
// order they were added in.
class AcDbSymbolTable : public AcDbObject {
public:
    ACRX_DECLARE_MEMBERS(AcDbSymbolTable);

    AcDbSymbolTable();
    ~AcDbSymbolTable() override;

    Acad::ErrorStatus getAt(const ACHAR* entryName, AcDbObjectId& recordId,
                            bool getErasedRecord = false) const;
    Acad::ErrorStatus getAt(const ACHAR* entryName, AcDbSymbolTableRecord*& pRec, AcDb::OpenMode openMode,
                            bool openErasedRec = false) const;
    bool has(const ACHAR* name) const;
    bool has(AcDbObjectId id) const;
    // Adds a new record (open for write, in no database) to the table, which
    // must be open for write; anonymous block names ("*U", "*D" ...) get a
    // unique number.
    Acad::ErrorStatus add(AcDbSymbolTableRecord* pRecord);
    Acad::ErrorStatus add(AcDbObjectId& recordId, AcDbSymbolTableRecord* pRecord);
    Acad::ErrorStatus newIterator(AcDbSymbolTableIterator*& pIterator, bool atBeginning = true,
                                  bool skipDeleted = true) const;
    // Record ids in order (erased ones included).
    const std::vector<AcDbObjectId>& recordIds() const { return m_records; }
    // The class of records this table takes.
    virtual AcRxClass* recordClass() const;

    Acad::ErrorStatus dwgInFields(AcDbDwgFiler* filer) override;
    Acad::ErrorStatus dwgOutFields(AcDbDwgFiler* filer) const override;
    Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* filer) const override;

    // Rebuilds the name index from the records (after reading).
    void reindex();

private:
    friend class AcDbSymbolTableRecord;
    friend class AcDbImpl;
    AcDbObjectId findByName(const std::wstring& folded, bool getErased) const;
    std::vector<AcDbObjectId> m_records;
    std::unordered_multimap<std::wstring, AcDbObjectId> m_byName; // folded name -> ids
    Adesk::UInt32 m_anonCounter = 0;
};

class AcDbSymbolTableRecord : public AcDbObject {
public:
    ACRX_DECLARE_MEMBERS(AcDbSymbolTableRecord);

    AcDbSymbolTableRecord();
    ~AcDbSymbolTableRecord() override;

    Acad::ErrorStatus getName(ACHAR*& pName) const; // new[]; caller deletes[]
    Acad::ErrorStatus getName(const ACHAR*& pName) const;
    Acad::ErrorStatus getName(std::wstring& name) const;
    const ACHAR* getName() const { return m_name.c_str(); }
    const std::wstring& name() const { return m_name; }
    // Renames; in a table the name must be valid and free (eDuplicateRecordName).
    Acad::ErrorStatus setName(const ACHAR* pName);
    bool isDependent() const { return false; }
    bool isResolved() const { return true; }

    Acad::ErrorStatus dwgInFields(AcDbDwgFiler* filer) override;
    Acad::ErrorStatus dwgOutFields(AcDbDwgFiler* filer) const override;
    Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* filer) const override;

    // Symbol names the host accepts: not empty, at most 255 characters, none of <>/\":;?*|,=`
    // (a leading "*" is allowed for anonymous blocks).
    static bool isValidName(const ACHAR* name, bool allowLeadingStar);

private:
    friend class AcDbSymbolTable;
    std::wstring m_name;
};

// Iterators of tables and blocks move over a snapshot of ids taken when they
// are made (records added meanwhile are not visited): forwards or
// backwards, stepping over erased and invalid ids when asked.
class AcDbSymbolTableIterator : public AcRxObject {
public:
    AcDbSymbolTableIterator(const AcDbSymbolTable* table, bool atBeginning, bool skipDeleted);
    void start(bool atBeginning = true, bool skipDeleted = true);
    bool done() const;
    void step(bool forward = true, bool skipDeleted = true);
    Acad::ErrorStatus getRecordId(AcDbObjectId& id) const;
    Acad::ErrorStatus getRecord(AcDbSymbolTableRecord*& pRecord, AcDb::OpenMode openMode = AcDb::kForRead,
                                bool openErasedRec = false) const;
    Acad::ErrorStatus seek(AcDbObjectId id);

private:
    std::vector<AcDbObjectId> m_ids;
    long m_pos = 0;
    bool m_skipDeleted = true;
};

// Typed tables, records and iterators.
#define ACDB_DECLARE_SYMBOL_TABLE(TABLE, RECORD, ITERATOR)                                                   \
    class RECORD;                                                                                            \
    class ITERATOR : public AcDbSymbolTableIterator {                                                        \
    public:                                                                                                  \
        using AcDbSymbolTableIterator::AcDbSymbolTableIterator;                                              \
        using AcDbSymbolTableIterator::getRecord;                                                            \
        Acad::ErrorStatus getRecord(RECORD*& pRecord, AcDb::OpenMode openMode = AcDb::kForRead,              \
                                    bool openErasedRec = false) const;                                       \
    };                                                                                                       \
    class TABLE : public AcDbSymbolTable {                                                                   \
    public:                                                                                                  \
        ACRX_DECLARE_MEMBERS(TABLE);                                                                         \
        using AcDbSymbolTable::getAt;                                                                        \
        using AcDbSymbolTable::newIterator;                                                                  \
        Acad::ErrorStatus getAt(const ACHAR* entryName, RECORD*& pRec, AcDb::OpenMode openMode,              \
                                bool openErasedRec = false) const;                                           \
        Acad::ErrorStatus newIterator(ITERATOR*& pIterator, bool atBeginning = true,                         \
                                      bool skipDeleted = true) const;                                        \
        AcRxClass* recordClass() const override;                                                             \
    };

ACDB_DECLARE_SYMBOL_TABLE(AcDbBlockTable, AcDbBlockTableRecord, AcDbBlockTableIterator)
ACDB_DECLARE_SYMBOL_TABLE(AcDbLayerTable, AcDbLayerTableRecord, AcDbLayerTableIterator)
ACDB_DECLARE_SYMBOL_TABLE(AcDbTextStyleTable, AcDbTextStyleTableRecord, AcDbTextStyleTableIterator)
ACDB_DECLARE_SYMBOL_TABLE(AcDbLinetypeTable, AcDbLinetypeTableRecord, AcDbLinetypeTableIterator)
ACDB_DECLARE_SYMBOL_TABLE(AcDbRegAppTable, AcDbRegAppTableRecord, AcDbRegAppTableIterator)
ACDB_DECLARE_SYMBOL_TABLE(AcDbDimStyleTable, AcDbDimStyleTableRecord, AcDbDimStyleTableIterator)
ACDB_DECLARE_SYMBOL_TABLE(AcDbUCSTable, AcDbUCSTableRecord, AcDbUCSTableIterator)
ACDB_DECLARE_SYMBOL_TABLE(AcDbViewTable, AcDbViewTableRecord, AcDbViewTableIterator)
ACDB_DECLARE_SYMBOL_TABLE(AcDbViewportTable, AcDbViewportTableRecord, AcDbViewportTableIterator)

// Standard names.
inline constexpr const ACHAR* ACDB_MODEL_SPACE = L"*Model_Space";
inline constexpr const ACHAR* ACDB_PAPER_SPACE = L"*Paper_Space";

class AcDbLayerTableRecord : public AcDbSymbolTableRecord {
public:
    ACRX_DECLARE_MEMBERS(AcDbLayerTableRecord);
    AcDbLayerTableRecord();

    bool isFrozen() const {
        assertReadEnabled();
        return m_frozen;
    }
    Acad::ErrorStatus setIsFrozen(bool frozen);
    bool isOff() const {
        assertReadEnabled();
        return m_off;
    }
    void setIsOff(bool off);
    bool isLocked() const {
        assertReadEnabled();
        return m_locked;
    }
    void setIsLocked(bool locked);
    bool isHidden() const {
        assertReadEnabled();
        return m_hidden;
    }
    Acad::ErrorStatus setIsHidden(bool hidden);
    bool isPlottable() const {
        assertReadEnabled();
        return m_plottable;
    }
    Acad::ErrorStatus setIsPlottable(bool plot);
    AcCmColor color() const {
        assertReadEnabled();
        return m_color;
    }
    void setColor(const AcCmColor& color);
    Adesk::UInt16 colorIndex() const { return color().colorIndex(); }
    AcDbObjectId linetypeObjectId() const {
        assertReadEnabled();
        return m_linetype;
    }
    Acad::ErrorStatus setLinetypeObjectId(AcDbObjectId id);
    AcDb::LineWeight lineWeight() const {
        assertReadEnabled();
        return m_lineweight;
    }
    Acad::ErrorStatus setLineWeight(AcDb::LineWeight weight);
    const ACHAR* description() const { return m_description.c_str(); }
    Acad::ErrorStatus setDescription(const ACHAR* text);
    bool isInUse() const { return true; }

    Acad::ErrorStatus dwgInFields(AcDbDwgFiler* filer) override;
    Acad::ErrorStatus dwgOutFields(AcDbDwgFiler* filer) const override;
    Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* filer) const override;

private:
    friend class AcDbImpl;
    bool m_frozen = false, m_off = false, m_locked = false, m_hidden = false, m_plottable = true;
    AcCmColor m_color;
    AcDbObjectId m_linetype;
    AcDb::LineWeight m_lineweight = AcDb::kLnWtByLwDefault;
    std::wstring m_description;
};
// The host's call after layer changes (nothing to regenerate here).
void applyCurDwgLayerTableChanges();

class AcDbLinetypeTableRecord : public AcDbSymbolTableRecord {
public:
    ACRX_DECLARE_MEMBERS(AcDbLinetypeTableRecord);
    AcDbLinetypeTableRecord();

    const ACHAR* asciiDescription() const { return m_description.c_str(); }
    Acad::ErrorStatus setAsciiDescription(const ACHAR* text);
    Acad::ErrorStatus comments(const ACHAR*& text) const {
        text = m_description.c_str();
        return Acad::eOk;
    }
    Acad::ErrorStatus setComments(const ACHAR* text) { return setAsciiDescription(text); }
    double patternLength() const {
        assertReadEnabled();
        return m_patternLength;
    }
    void setPatternLength(double length);
    int numDashes() const {
        assertReadEnabled();
        return static_cast<int>(m_dashes.size());
    }
    void setNumDashes(int count);
    double dashLengthAt(int index) const;
    Acad::ErrorStatus setDashLengthAt(int index, double value);
    bool isScaledToFit() const { return m_scaledToFit; }
    void setIsScaledToFit(bool v) {
        assertWriteEnabled();
        m_scaledToFit = v;
    }

    Acad::ErrorStatus dwgInFields(AcDbDwgFiler* filer) override;
    Acad::ErrorStatus dwgOutFields(AcDbDwgFiler* filer) const override;
    Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* filer) const override;

private:
    std::wstring m_description;
    double m_patternLength = 0.0;
    std::vector<double> m_dashes;
    bool m_scaledToFit = false;
};
// Loads a linetype from a .lin file (null file: "acad.lin" through the host's file search).
Acad::ErrorStatus acdbLoadLineTypeFile(const ACHAR* ltname, const ACHAR* fname, AcDbDatabase* pDb);

class AcDbTextStyleTableRecord : public AcDbSymbolTableRecord {
public:
    ACRX_DECLARE_MEMBERS(AcDbTextStyleTableRecord);
    AcDbTextStyleTableRecord();

    Acad::ErrorStatus fileName(const ACHAR*& fontFileName) const {
        fontFileName = m_font.c_str();
        return Acad::eOk;
    }
    const ACHAR* fileName() const { return m_font.c_str(); }
    Acad::ErrorStatus setFileName(const ACHAR* fontFileName);
    Acad::ErrorStatus bigFontFileName(const ACHAR*& name) const {
        name = m_bigFont.c_str();
        return Acad::eOk;
    }
    Acad::ErrorStatus setBigFontFileName(const ACHAR* name);
    double textSize() const {
        assertReadEnabled();
        return m_textSize;
    }
    Acad::ErrorStatus setTextSize(double size);
    double xScale() const {
        assertReadEnabled();
        return m_xScale;
    }
    Acad::ErrorStatus setXScale(double xScale);
    double obliquingAngle() const {
        assertReadEnabled();
        return m_oblique;
    }
    Acad::ErrorStatus setObliquingAngle(double angle);
    double priorSize() const { return m_priorSize; }
    Acad::ErrorStatus setPriorSize(double size);
    bool isShapeFile() const { return m_isShape; }
    void setIsShapeFile(bool v) {
        assertWriteEnabled();
        m_isShape = v;
    }
    bool isVertical() const { return m_vertical; }
    void setIsVertical(bool v) {
        assertWriteEnabled();
        m_vertical = v;
    }
    Adesk::UInt8 flagBits() const { return m_flagBits; }
    void setFlagBits(Adesk::UInt8 v) {
        assertWriteEnabled();
        m_flagBits = v;
    }

    Acad::ErrorStatus dwgInFields(AcDbDwgFiler* filer) override;
    Acad::ErrorStatus dwgOutFields(AcDbDwgFiler* filer) const override;
    Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* filer) const override;

private:
    std::wstring m_font = L"txt", m_bigFont;
    double m_textSize = 0.0, m_xScale = 1.0, m_oblique = 0.0, m_priorSize = 2.5;
    bool m_isShape = false, m_vertical = false;
    Adesk::UInt8 m_flagBits = 0;
};

class AcDbRegAppTableRecord : public AcDbSymbolTableRecord {
public:
    ACRX_DECLARE_MEMBERS(AcDbRegAppTableRecord);
    AcDbRegAppTableRecord() = default;
    Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* filer) const override;
};

// Every dimension variable (see AcDbDimVars.h); values are kept in a table by
// group code so that overrides ("ACAD"/"DSTYLE") and DXF use the same codes.
class AcDbDimStyleTableRecord : public AcDbSymbolTableRecord {
public:
    ACRX_DECLARE_MEMBERS(AcDbDimStyleTableRecord);
    AcDbDimStyleTableRecord();
    ~AcDbDimStyleTableRecord() override;

    ACDB_DIMVARS(ACDB_DIMVAR_DECLARE)
    // Names of the arrow blocks ("." when none).
    std::wstring dimblkName() const;
    std::wstring dimblk1Name() const;
    std::wstring dimblk2Name() const;

    // Generic access by DXF group code: a new resbuf of the value's type
    // (caller frees) / set from one; eKeyNotFound for a code that is no variable.
    Acad::ErrorStatus getByCode(int code, resbuf*& value) const;
    Acad::ErrorStatus setByCode(int code, const resbuf* value);
    // Copy of every value (not the name).
    Acad::ErrorStatus copyValuesFrom(const AcDbDimStyleTableRecord* other);

    Acad::ErrorStatus dwgInFields(AcDbDwgFiler* filer) override;
    Acad::ErrorStatus dwgOutFields(AcDbDwgFiler* filer) const override;
    Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* filer) const override;

    struct Values;
    const Values& values() const { return *m_values; }
    Values& values() { return *m_values; }

private:
    std::unique_ptr<Values> m_values;
};

class AcDbUCSTableRecord : public AcDbSymbolTableRecord {
public:
    ACRX_DECLARE_MEMBERS(AcDbUCSTableRecord);
    AcDbUCSTableRecord() = default;
    AcGePoint3d origin() const { return m_origin; }
    void setOrigin(const AcGePoint3d& p) {
        assertWriteEnabled();
        m_origin = p;
    }
    AcGeVector3d xAxis() const { return m_x; }
    void setXAxis(const AcGeVector3d& v) {
        assertWriteEnabled();
        m_x = v;
    }
    AcGeVector3d yAxis() const { return m_y; }
    void setYAxis(const AcGeVector3d& v) {
        assertWriteEnabled();
        m_y = v;
    }
    Acad::ErrorStatus dwgInFields(AcDbDwgFiler* filer) override;
    Acad::ErrorStatus dwgOutFields(AcDbDwgFiler* filer) const override;
    Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* filer) const override;

private:
    AcGePoint3d m_origin;
    AcGeVector3d m_x{1, 0, 0}, m_y{0, 1, 0};
};

// Common part of views and viewports.
class AcDbAbstractViewTableRecord : public AcDbSymbolTableRecord {
public:
    ACRX_DECLARE_MEMBERS(AcDbAbstractViewTableRecord);
    AcDbAbstractViewTableRecord() = default;
    AcGePoint2d centerPoint() const { return m_center; }
    void setCenterPoint(const AcGePoint2d& p) {
        assertWriteEnabled();
        m_center = p;
    }
    double height() const { return m_height; }
    void setHeight(double h) {
        assertWriteEnabled();
        m_height = h;
    }
    double width() const { return m_width; }
    void setWidth(double w) {
        assertWriteEnabled();
        m_width = w;
    }
    AcGePoint3d target() const { return m_target; }
    void setTarget(const AcGePoint3d& p) {
        assertWriteEnabled();
        m_target = p;
    }
    AcGeVector3d viewDirection() const { return m_viewDir; }
    void setViewDirection(const AcGeVector3d& v) {
        assertWriteEnabled();
        m_viewDir = v;
    }
    double viewTwist() const { return m_twist; }
    void setViewTwist(double a) {
        assertWriteEnabled();
        m_twist = a;
    }
    double lensLength() const { return m_lens; }
    void setLensLength(double l) {
        assertWriteEnabled();
        m_lens = l;
    }
    Acad::ErrorStatus dwgInFields(AcDbDwgFiler* filer) override;
    Acad::ErrorStatus dwgOutFields(AcDbDwgFiler* filer) const override;

private:
    AcGePoint2d m_center;
    double m_height = 297.0, m_width = 420.0, m_twist = 0.0, m_lens = 50.0;
    AcGePoint3d m_target;
    AcGeVector3d m_viewDir{0, 0, 1};
};

class AcDbViewTableRecord : public AcDbAbstractViewTableRecord {
public:
    ACRX_DECLARE_MEMBERS(AcDbViewTableRecord);
    AcDbViewTableRecord() = default;
    Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* filer) const override;
};

class AcDbViewportTableRecord : public AcDbAbstractViewTableRecord {
public:
    ACRX_DECLARE_MEMBERS(AcDbViewportTableRecord);
    AcDbViewportTableRecord() = default;
    AcGePoint2d lowerLeftCorner() const { return m_ll; }
    void setLowerLeftCorner(const AcGePoint2d& p) {
        assertWriteEnabled();
        m_ll = p;
    }
    AcGePoint2d upperRightCorner() const { return m_ur; }
    void setUpperRightCorner(const AcGePoint2d& p) {
        assertWriteEnabled();
        m_ur = p;
    }
    Acad::ErrorStatus dwgInFields(AcDbDwgFiler* filer) override;
    Acad::ErrorStatus dwgOutFields(AcDbDwgFiler* filer) const override;
    Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* filer) const override;

private:
    AcGePoint2d m_ll{0, 0}, m_ur{1, 1};
};

class AcDbBlockTableRecordIterator;

// A block: its entities in the order they were appended.
class AcDbSortentsTable;
class AcDbBlockTableRecord : public AcDbSymbolTableRecord {
public:
    ACRX_DECLARE_MEMBERS(AcDbBlockTableRecord);
    AcDbBlockTableRecord();
    ~AcDbBlockTableRecord() override;

    // The record must be open for write and in a database; the entity gets
    // the next handle, this block as owner, and stays open for write.
    Acad::ErrorStatus appendAcDbEntity(AcDbEntity* pEntity);
    Acad::ErrorStatus appendAcDbEntity(AcDbObjectId& pOutputId, AcDbEntity* pEntity);
    Acad::ErrorStatus newIterator(AcDbBlockTableRecordIterator*& pIterator, bool atBeginning = true,
                                  bool skipDeleted = true) const;
    // Entity ids in order (erased ones included).
    const std::vector<AcDbObjectId>& entityIds() const { return m_entities; }

    AcGePoint3d origin() const { return m_origin; }
    Acad::ErrorStatus setOrigin(const AcGePoint3d& pt);
    bool isAnonymous() const;
    bool isLayout() const;
    bool hasAttributeDefinitions() const;
    bool hasPreviewIcon() const { return false; }
    const ACHAR* comments() const { return m_comments.c_str(); }
    Acad::ErrorStatus setComments(const ACHAR* text);
    // Whether the EXPLODE command may take references of the block apart
    // (a new block may; the entity's own explode is not affected).
    bool explodable() const;
    Acad::ErrorStatus setExplodable(bool bExplodable);
    // An external reference: the block stands for the drawing file at its
    // path (its entities were read from that file when it was attached).
    bool isFromExternalReference() const { return !m_pathName.empty(); }
    Acad::ErrorStatus pathName(const ACHAR*& pPath) const;
    // A path marks the block as an external reference; an empty one ends that.
    Acad::ErrorStatus setPathName(const ACHAR* pathStr);
    // The draw-order table of this block ("ACAD_SORTENTS" in its extension
    // dictionary); createIfNecessary makes both when missing (the record
    // must then be open for write).
    Acad::ErrorStatus getSortentsTable(AcDbSortentsTable*& pSortents, AcDb::OpenMode openMode,
                                       bool createIfNecessary = false);
    Acad::ErrorStatus getBlockReferenceIds(AcDbObjectIdArray& ids, bool directOnly = true,
                                           bool forceValidity = false) const;

    Acad::ErrorStatus dwgInFields(AcDbDwgFiler* filer) override;
    Acad::ErrorStatus dwgOutFields(AcDbDwgFiler* filer) const override;
    Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* filer) const override;

    // Used by owners moving entities (no undo record; ownership is the caller's).
    void removeEntityId(AcDbObjectId id);
    void insertEntityId(AcDbObjectId id);

private:
    std::vector<AcDbObjectId> m_entities;
    AcGePoint3d m_origin;
    std::wstring m_comments;
    std::wstring m_pathName;
    bool m_explodable = true;
};

class AcDbBlockTableRecordIterator : public AcRxObject {
public:
    AcDbBlockTableRecordIterator(const AcDbBlockTableRecord* block, bool atBeginning, bool skipDeleted);
    void start(bool atBeginning = true, bool skipDeleted = true);
    bool done() const;
    void step(bool forward = true, bool skipDeleted = true);
    Acad::ErrorStatus getEntityId(AcDbObjectId& entityId) const;
    Acad::ErrorStatus getEntity(AcDbEntity*& pEntity, AcDb::OpenMode openMode = AcDb::kForRead,
                                bool openErasedEntity = false) const;
    Acad::ErrorStatus seek(AcDbObjectId id);

private:
    std::vector<AcDbObjectId> m_ids; // snapshot, as for the table iterators
    long m_pos = 0;
    bool m_skipDeleted = true;
};

// Markers of a block's start and end (DXF BLOCK/ENDBLK): classes only.
class AcDbBlockBegin : public AcDbEntity {
public:
    ACRX_DECLARE_MEMBERS(AcDbBlockBegin);
};
class AcDbBlockEnd : public AcDbEntity {
public:
    ACRX_DECLARE_MEMBERS(AcDbBlockEnd);
};
