// The persistent dimension reactors: small objects of the drawing, owned by
// the dictionary "CV_OBJREACTOR_DICT", that the watched entities and
// dimensions carry as persistent reactors. Inside a notification they only
// queue the changed object's id in the current document's record; the
// deferred passes (DimReactorPasses.h) do the work afterwards.
#pragma once

#include <set>
#include <utility>

#include "db/AcDbObject.h"

class AcDbIdMapping;

// The common base: the erased flag of the watched object.
class DimensionReactor : public AcDbObject {
public:
    ACRX_DECLARE_MEMBERS(DimensionReactor);

    DimensionReactor();
    ~DimensionReactor() override;

    // The version this class writes.
    static constexpr Adesk::UInt8 kVersion = 3;

    bool GetErasedFlag() const { return m_erased; }
    void SetErasedFlag(bool erased);

    Acad::ErrorStatus dwgInFields(AcDbDwgFiler* filer) override;
    Acad::ErrorStatus dwgOutFields(AcDbDwgFiler* filer) const override;

    // Keeps only stored ids that are in ids (the objects copied with it).
    virtual void RetainIds(const AcDbObjectIdArray& ids);
    // After a deep clone: stored ids become the ids of their clones.
    virtual void TranslateIds(const AcDbIdMapping& idMap);
    // After a deep clone whose translation has run: keeps the stored ids
    // (redirected) that are among the clone ids, each once.
    virtual void TranslateIds(const AcDbObjectIdArray& cloneIds);
    // Drops null ids; true when the reactor has nothing left to watch.
    virtual bool PurgeNullIds();
    // Sets to null each stored link to an object of a kind that cannot be
    // linked (a damaged drawing: a group's record in the place of a line, a
    // line in the place of the dimension); returns how many. Asserts write
    // when it changes anything.
    virtual unsigned DropForeignLinks();
    // How many links the last read found to objects the drawing lacks (read
    // as null); counted once.
    unsigned TakeLostLinks() { return std::exchange(m_lostLinks, 0u); }

protected:
    // The version of the data last read (the derived classes read by it).
    Adesk::UInt8 FiledVersion() const { return m_filedVersion; }
    // One linked id from a drawing: a handle the drawing lacks reads as null
    // and is counted as lost.
    Acad::ErrorStatus ReadLink(AcDbDwgFiler* filer, AcDbObjectId& id);
    // `count` linked ids (a negative count is a broken file); the lost ones are left out.
    Acad::ErrorStatus ReadLinks(AcDbDwgFiler* filer, int count, AcDbObjectIdArray& out);
    // The same with the count read first.
    Acad::ErrorStatus ReadCountedLinks(AcDbDwgFiler* filer, AcDbObjectIdArray& out);

private:
    bool m_erased = false;
    Adesk::UInt8 m_filedVersion = kVersion;
    unsigned m_lostLinks = 0; // not filed
};

// On a curve a dimension is linked to: the dimension, the characteristic
// point of the curve (kind 0 whole, 1 start, 2 end, 3 centre, 4 middle) and
// which extension line point it gives (index 1 the first, else the second).
class EntDimReactor : public DimensionReactor {
public:
    ACRX_DECLARE_MEMBERS(EntDimReactor);

    EntDimReactor();
    EntDimReactor(AcDbObjectId dimension, int kind, int index);
    ~EntDimReactor() override;

    AcDbObjectId GetDimensionId() const { return m_dimension; }
    void SetDimensionId(AcDbObjectId id);
    int GetKind() const { return m_kind; }
    void SetKind(int kind);
    int GetIndex() const { return m_index; }
    void SetIndex(int index);

    Acad::ErrorStatus dwgInFields(AcDbDwgFiler* filer) override;
    Acad::ErrorStatus dwgOutFields(AcDbDwgFiler* filer) const override;
    void erased(const AcDbObject* obj, Adesk::Boolean erasing = true) override;
    void modified(const AcDbObject* obj) override;

    void RetainIds(const AcDbObjectIdArray& ids) override;
    bool PurgeNullIds() override;
    unsigned DropForeignLinks() override;

private:
    AcDbObjectId m_dimension;
    Adesk::Int32 m_kind = 0;
    Adesk::Int32 m_index = 0;
};

// On a dimension: the one or two entities it is linked to.
class DimEntReactor : public DimensionReactor {
public:
    ACRX_DECLARE_MEMBERS(DimEntReactor);

    DimEntReactor();
    DimEntReactor(AcDbObjectId first, AcDbObjectId second);
    ~DimEntReactor() override;

    AcDbObjectId GetFirstId() const { return m_first; }
    AcDbObjectId GetSecondId() const { return m_second; }
    void SetIds(AcDbObjectId first, AcDbObjectId second);

    Acad::ErrorStatus dwgInFields(AcDbDwgFiler* filer) override;
    Acad::ErrorStatus dwgOutFields(AcDbDwgFiler* filer) const override;
    void erased(const AcDbObject* obj, Adesk::Boolean erasing = true) override;
    void modified(const AcDbObject* obj) override;

    void RetainIds(const AcDbObjectIdArray& ids) override;
    bool PurgeNullIds() override;
    unsigned DropForeignLinks() override;

private:
    AcDbObjectId m_first, m_second;
};

// What the two chain reactors share: the ids of the chain's members in a
// first list (the NC chain keeps a second one beside it), appended to, kept,
// translated and purged alike. Each chain is a class of its own to the host.
class ChainDimReactor : public DimensionReactor {
public:
    ~ChainDimReactor() override;

    // Appends to the first list without a duplicate test (the deferred pass
    // cleans the list).
    void AppendId(AcDbObjectId id);

    void erased(const AcDbObject* obj, Adesk::Boolean erasing = true) override;
    void RetainIds(const AcDbObjectIdArray& ids) override;
    void TranslateIds(const AcDbIdMapping& idMap) override;
    void TranslateIds(const AcDbObjectIdArray& cloneIds) override;
    bool PurgeNullIds() override;
    unsigned DropForeignLinks() override;

protected:
    ChainDimReactor();

    AcDbObjectIdArray m_first, m_second;
};

// One per chain of continued dimensions: its members in order.
class ContDimReactor : public ChainDimReactor {
public:
    ACRX_DECLARE_MEMBERS(ContDimReactor);

    ContDimReactor();
    ~ContDimReactor() override;

    const AcDbObjectIdArray& GetIds() const { return m_first; }
    void SetIds(const AcDbObjectIdArray& ids);

    Acad::ErrorStatus dwgInFields(AcDbDwgFiler* filer) override;
    Acad::ErrorStatus dwgOutFields(AcDbDwgFiler* filer) const override;
    void modified(const AcDbObject* obj) override;
};

// One per chain of NC (running) dimensions: members are appended to the
// first list; the second list is filed, translated and purged alike.
class NCDimReactor : public ChainDimReactor {
public:
    ACRX_DECLARE_MEMBERS(NCDimReactor);

    NCDimReactor();
    ~NCDimReactor() override;

    const AcDbObjectIdArray& GetFirstIds() const { return m_first; }
    const AcDbObjectIdArray& GetSecondIds() const { return m_second; }
    void SetFirstIds(const AcDbObjectIdArray& ids);
    void SetSecondIds(const AcDbObjectIdArray& ids);
    // Removes the first occurrence from each list.
    void RemoveId(AcDbObjectId id);

    Acad::ErrorStatus dwgInFields(AcDbDwgFiler* filer) override;
    Acad::ErrorStatus dwgOutFields(AcDbDwgFiler* filer) const override;
    void modified(const AcDbObject* obj) override;
};

// Registers the five classes (module start-up, after the entity protocols).
void InitCvDimensionReactors();
// Test hook: removes the five classes from the class dictionary.
void ResetCvDimensionReactorsForTests();

// Dimension links that the reactors of a drawing, as read, found to objects
// it lacks (dropped at its open); the group check counts them once.
unsigned TakeLostDimLinks(AcDbDatabase* db);
// The dimensions whose link to an entity the suite saw erased, found when
// the drawing's reactors were read; taken once.
std::set<AcDbObjectId> TakeDimsOfErasedLinks(AcDbDatabase* db);
