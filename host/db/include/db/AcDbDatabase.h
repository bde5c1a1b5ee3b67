#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "db/AcCmColor.h"
#include "db/AcDb.h"
#include "db/AcDbDimVars.h"
#include "db/AcDbHeaderVars.h"
#include "db/AcDbObjectId.h"
#include "db/AcRxClass.h"
#include "ge/AcGeMatrix3d.h"
#include "ge/AcGePoint2d.h"
#include "ge/AcGePoint3d.h"
#include "ge/AcGeVector3d.h"

class AcDbObject;
class AcDbDatabaseReactor;
class AcDbIdMapping;
class AcDbTransactionManager;
class AcDbDictionary;
class AcDbSymbolTable;
class AcDbBlockTable;
class AcDbLayerTable;
class AcDbTextStyleTable;
class AcDbLinetypeTable;
class AcDbViewTable;
class AcDbUCSTable;
class AcDbViewportTable;
class AcDbRegAppTable;
class AcDbDimStyleTable;
class AcDbDimStyleTableRecord;
class AcDbImpl;

// A drawing: every object in one table indexed by handle, the header
// variables, the undo record, the transaction stack and the reactors.
class AcDbDatabase : public AcRxObject {
public:
    ACRX_DECLARE_MEMBERS(AcDbDatabase);

    // With buildDefaultDrawing the symbol tables and their default records,
    // the named-objects dictionary and model and paper space are made;
    // without it the database is empty, ready for readDwgFile.
    explicit AcDbDatabase(bool buildDefaultDrawing = true, bool noDocument = false);
    ~AcDbDatabase() override;
    AcDbDatabase(const AcDbDatabase&) = delete;
    AcDbDatabase& operator=(const AcDbDatabase&) = delete;

    // Objects. addAcDbObject gives a new object (open for write, in no
    // database) the next handle; the caller sets its owner. Entities go into
    // blocks through AcDbBlockTableRecord::appendAcDbEntity.
    Acad::ErrorStatus addAcDbObject(AcDbObject* pObj);
    Acad::ErrorStatus addAcDbObject(AcDbObjectId& objId, AcDbObject* pObj);
    // Id of a handle; eUnknownHandle when no object has it (createIfNotFound is ignored).
    Acad::ErrorStatus getAcDbObjectId(AcDbObjectId& retId, bool createIfNotFound, const AcDbHandle& objHandle,
                                      Adesk::UInt32 xRefId = 0) const;
    AcDbHandle handseed() const;
    Adesk::Int32 approxNumObjects() const;

    // Symbol tables and dictionaries.
    AcDbObjectId blockTableId() const;
    AcDbObjectId layerTableId() const;
    AcDbObjectId textStyleTableId() const;
    AcDbObjectId linetypeTableId() const;
    AcDbObjectId viewTableId() const;
    AcDbObjectId UCSTableId() const;
    AcDbObjectId viewportTableId() const;
    AcDbObjectId regAppTableId() const;
    AcDbObjectId dimStyleTableId() const;
    AcDbObjectId namedObjectsDictionaryId() const;
    AcDbObjectId groupDictionaryId() const;
    AcDbObjectId mLStyleDictionaryId() const;
    Acad::ErrorStatus getBlockTable(AcDbBlockTable*& pTable, AcDb::OpenMode mode = AcDb::kForRead);
    Acad::ErrorStatus getLayerTable(AcDbLayerTable*& pTable, AcDb::OpenMode mode = AcDb::kForRead);
    Acad::ErrorStatus getTextStyleTable(AcDbTextStyleTable*& pTable, AcDb::OpenMode mode = AcDb::kForRead);
    Acad::ErrorStatus getLinetypeTable(AcDbLinetypeTable*& pTable, AcDb::OpenMode mode = AcDb::kForRead);
    Acad::ErrorStatus getViewTable(AcDbViewTable*& pTable, AcDb::OpenMode mode = AcDb::kForRead);
    Acad::ErrorStatus getUCSTable(AcDbUCSTable*& pTable, AcDb::OpenMode mode = AcDb::kForRead);
    Acad::ErrorStatus getViewportTable(AcDbViewportTable*& pTable, AcDb::OpenMode mode = AcDb::kForRead);
    Acad::ErrorStatus getRegAppTable(AcDbRegAppTable*& pTable, AcDb::OpenMode mode = AcDb::kForRead);
    Acad::ErrorStatus getDimStyleTable(AcDbDimStyleTable*& pTable, AcDb::OpenMode mode = AcDb::kForRead);
    Acad::ErrorStatus getSymbolTable(AcDbBlockTable*& p, AcDb::OpenMode mode = AcDb::kForRead) {
        return getBlockTable(p, mode);
    }
    Acad::ErrorStatus getSymbolTable(AcDbLayerTable*& p, AcDb::OpenMode mode = AcDb::kForRead) {
        return getLayerTable(p, mode);
    }
    Acad::ErrorStatus getSymbolTable(AcDbTextStyleTable*& p, AcDb::OpenMode mode = AcDb::kForRead) {
        return getTextStyleTable(p, mode);
    }
    Acad::ErrorStatus getSymbolTable(AcDbLinetypeTable*& p, AcDb::OpenMode mode = AcDb::kForRead) {
        return getLinetypeTable(p, mode);
    }
    Acad::ErrorStatus getSymbolTable(AcDbViewTable*& p, AcDb::OpenMode mode = AcDb::kForRead) {
        return getViewTable(p, mode);
    }
    Acad::ErrorStatus getSymbolTable(AcDbUCSTable*& p, AcDb::OpenMode mode = AcDb::kForRead) {
        return getUCSTable(p, mode);
    }
    Acad::ErrorStatus getSymbolTable(AcDbViewportTable*& p, AcDb::OpenMode mode = AcDb::kForRead) {
        return getViewportTable(p, mode);
    }
    Acad::ErrorStatus getSymbolTable(AcDbRegAppTable*& p, AcDb::OpenMode mode = AcDb::kForRead) {
        return getRegAppTable(p, mode);
    }
    Acad::ErrorStatus getSymbolTable(AcDbDimStyleTable*& p, AcDb::OpenMode mode = AcDb::kForRead) {
        return getDimStyleTable(p, mode);
    }
    Acad::ErrorStatus getNamedObjectsDictionary(AcDbDictionary*& pDict, AcDb::OpenMode mode = AcDb::kForRead);
    Acad::ErrorStatus getGroupDictionary(AcDbDictionary*& pDict, AcDb::OpenMode mode = AcDb::kForRead);
    Acad::ErrorStatus getMLStyleDictionary(AcDbDictionary*& pDict, AcDb::OpenMode mode = AcDb::kForRead);

    // Spaces and standard records.
    AcDbObjectId currentSpaceId() const;
    Acad::ErrorStatus setCurrentSpace(AcDbObjectId blockId);
    AcDbObjectId modelSpaceId() const;
    AcDbObjectId paperSpaceId() const;
    AcDbObjectId byLayerLinetype() const;
    AcDbObjectId byBlockLinetype() const;
    AcDbObjectId continuousLinetype() const;
    AcDbObjectId layerZero() const;

    // Header variables (setters fire headerSysVarWillChange/Changed and are undone by U).
#define ACDB_HEADERVAR_DECLARE(getter, Setter, NAME, TYPE, DFLT, CODE)                                       \
    TYPE getter() const;                                                                                     \
    Acad::ErrorStatus set##Setter(TYPE v);
    ACDB_HEADERVARS(ACDB_HEADERVAR_DECLARE)
#undef ACDB_HEADERVAR_DECLARE
    // Current dimension variables.
    ACDB_DIMVARS(ACDB_DIMVAR_DECLARE)
    // The current dimension variables as a new record outside the database (caller deletes).
    Acad::ErrorStatus getDimstyleData(AcDbDimStyleTableRecord*& pRec) const;
    Acad::ErrorStatus setDimstyleData(const AcDbDimStyleTableRecord* pRec);
    Acad::ErrorStatus setDimstyleData(AcDbObjectId id);
    // The UCS table record the current UCS was saved or restored as (null for none).
    AcDbObjectId ucsname() const;
    Acad::ErrorStatus setUcsname(const AcDbObjectId& ucsRecId);
    // Names of block/text style/linetype kinds: "." when none (arrow blocks).
    std::wstring dimblkName() const;
    std::wstring dimblk1Name() const;
    std::wstring dimblk2Name() const;

    // Reactors.
    void addReactor(AcDbDatabaseReactor* pReactor) const;
    void removeReactor(AcDbDatabaseReactor* pReactor) const;

    // Undo recording of the whole database (nested: each disable needs its enable).
    void disableUndoRecording(bool disable);
    bool undoRecording() const;

    // Transactions of this database.
    AcDbTransactionManager* transactionManager() const;

    // Deep clone of objects into owner (a block table record or a
    // dictionary) of this database; idMap gets every pair.
    Acad::ErrorStatus deepCloneObjects(const AcDbObjectIdArray& objectIds, const AcDbObjectId& owner,
                                       AcDbIdMapping& idMap, bool deferXlation = false);
    // Clone into another database (owner is there); records referenced by
    // the objects (layers, linetypes, styles, blocks) come along by name.
    Acad::ErrorStatus wblockCloneObjects(const AcDbObjectIdArray& objectIds, const AcDbObjectId& owner,
                                         AcDbIdMapping& idMap, AcDb::DuplicateRecordCloning drc,
                                         bool deferXlation = false);
    // Id translation after a deferred clone.
    Acad::ErrorStatus translateIds(AcDbIdMapping& idMap);
    // A new database (caller owns) with the entities into its model space,
    // moved so that basePoint becomes the origin... (stored as INSBASE).
    Acad::ErrorStatus wblock(AcDbDatabase*& pOutputDb, const AcDbObjectIdArray& outObjIds,
                             const AcGePoint3d& basePoint);
    Acad::ErrorStatus wblock(AcDbDatabase*& pOutputDb, AcDbObjectId blockId);
    Acad::ErrorStatus wblock(AcDbDatabase*& pOutputDb);
    // The model space of pDb as a new block named pBlockName here.
    Acad::ErrorStatus insert(AcDbObjectId& blockId, const ACHAR* pBlockName, AcDbDatabase* pDb,
                             bool preserveSourceDatabase = true);
    // The model space entities of pDb, transformed, into this model space.
    Acad::ErrorStatus insert(const AcGeMatrix3d& xform, AcDbDatabase* pDb,
                             bool preserveSourceDatabase = true);
    // Removes from ids those still referenced by other objects.
    Acad::ErrorStatus purge(AcDbObjectIdArray& ids);

    // Files. readDwgFile loads the stand-in's drawing format; on any error
    // the database is left as it was. saveAs writes through a temporary file
    // renamed over the target; with bBakAndRename an existing file is kept as
    // ".bak". dxfOut writes ASCII DXF (AC1032).
    Acad::ErrorStatus readDwgFile(const ACHAR* fileName, int shareMode = 0, bool bAllowCPConversion = false,
                                  const wchar_t* password = nullptr);
    // Sharing modes of the host's newer interface (the file is read at once; all are accepted).
    enum OpenMode {
        kForReadAndReadShare = 1,
        kForReadAndWriteNoShare = 2,
        kForReadAndAllShare = 3,
        kTryForReadShare = 4
    };
    Acad::ErrorStatus readDwgFile(const ACHAR* fileName, OpenMode shareMode, bool bAllowCPConversion = false,
                                  const wchar_t* password = nullptr) {
        return readDwgFile(fileName, static_cast<int>(shareMode), bAllowCPConversion, password);
    }
    Acad::ErrorStatus saveAs(const ACHAR* fileName, bool bBakAndRename = true,
                             AcDb::AcDbDwgVersion dwgVer = AcDb::kDHL_CURRENT,
                             const void* pSecParams = nullptr);
    Acad::ErrorStatus dxfOut(const ACHAR* fileName, int precision = 16,
                             AcDb::AcDbDwgVersion dwgVer = AcDb::kDHL_CURRENT,
                             bool saveThumbnailImage = false);
    Acad::ErrorStatus getFilename(const ACHAR*& pOutput) const;
    // The drawing's preview image, kept in its file: a BITMAPINFO (header,
    // colour table, rows) owned by the database; null when it has none.
    // setThumbnailBitmap copies one (null removes it); eInvalidInput for a
    // header the host does not take (uncompressed 1 to 32 bits, at most 1024
    // pixels a side).
    void* thumbnailBitmap() const;
    Acad::ErrorStatus setThumbnailBitmap(void* pBmp);
    AcDb::AcDbDwgVersion originalFileVersion() const;

private:
    friend class AcDbImpl;
    AcDbImpl* impl() const {
        return m_impl.get();
    }
    std::unique_ptr<AcDbImpl> m_impl;
};

// Attaches the drawing file pFilename to pHostDb as the external-reference
// block pBlockName: the file's model space is read into the block, which
// keeps the path as given. eFileNotFound when there is no such file,
// eDuplicateRecordName when the name is taken; nothing is added on an error.
Acad::ErrorStatus acdbAttachXref(AcDbDatabase* pHostDb, const ACHAR* pFilename, const ACHAR* pBlockName,
                                 AcDbObjectId& xrefBlkId);
// Draws the preview image stored in a drawing file into a window (pPreviewWnd:
// its HWND), scaled to fit and centred, on the background colour when given
// (a COLORREF). False when the file has no preview or cannot be read.
Adesk::Boolean acdbDisplayPreviewFromDwg(const ACHAR* pszDwgfilename, void* pPreviewWnd,
                                         const Adesk::UInt32* pBgColor = nullptr);
