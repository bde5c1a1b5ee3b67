#pragma once

#include <string>
#include <vector>

#include "db/AcDbObject.h"
#include "db/AcDbObjectId.h"

class AcDbEntity;
class AcDbGroupIterator;

// A named, ordered list of entities, kept in the group dictionary
// ("ACAD_GROUP"); its name is its key there.
class AcDbGroup : public AcDbObject {
public:
    ACRX_DECLARE_MEMBERS(AcDbGroup);

    AcDbGroup();
    explicit AcDbGroup(const ACHAR* grpDesc, bool selectable = true);
    ~AcDbGroup() override;

    // The members in order (caller deletes).
    AcDbGroupIterator* newIterator();

    const ACHAR* description() const;
    Acad::ErrorStatus setDescription(const ACHAR* grpDesc);
    bool isSelectable() const;
    Acad::ErrorStatus setSelectable(bool selectable);
    // The key in the owning dictionary (null when not in one); new[] for the caller.
    Acad::ErrorStatus getName(ACHAR*& name) const;
    Acad::ErrorStatus setName(const ACHAR* newName);
    bool isAnonymous() const;
    Acad::ErrorStatus setAnonymous();

    Acad::ErrorStatus append(AcDbObjectId id);
    Acad::ErrorStatus append(const AcDbObjectIdArray& ids);
    Acad::ErrorStatus prepend(AcDbObjectId id);
    Acad::ErrorStatus insertAt(Adesk::UInt32 idx, AcDbObjectId id);
    Acad::ErrorStatus remove(AcDbObjectId id);
    Acad::ErrorStatus removeAt(Adesk::UInt32 idx);
    Acad::ErrorStatus replace(AcDbObjectId oldId, AcDbObjectId newId);
    Acad::ErrorStatus clear();
    Acad::ErrorStatus reverse();

    Adesk::UInt32 numEntities() const;
    bool has(const AcDbEntity* pEntity) const;
    Adesk::UInt32 allEntityIds(AcDbObjectIdArray& ids) const;
    Acad::ErrorStatus getIndex(AcDbObjectId id, Adesk::UInt32& idx) const;

    Acad::ErrorStatus dwgInFields(AcDbDwgFiler* filer) override;
    Acad::ErrorStatus dwgOutFields(AcDbDwgFiler* filer) const override;
    Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* filer) const override;

private:
    Acad::ErrorStatus checkEntity(AcDbObjectId id) const;

    std::wstring m_description;
    bool m_selectable = true;
    bool m_anonymous = false;
    std::vector<AcDbObjectId> m_ids;
};

// Steps through a group's members; ids of erased entities are skipped.
class AcDbGroupIterator {
public:
    explicit AcDbGroupIterator(std::vector<AcDbObjectId> ids) : m_ids(std::move(ids)) {}
    bool done() const { return m_pos >= m_ids.size(); }
    bool next() {
        if (!done()) ++m_pos;
        return !done();
    }
    AcDbObjectId objectId() const { return done() ? AcDbObjectId::kNull : m_ids[m_pos]; }
    Acad::ErrorStatus getObject(AcDbObject*& pObj, AcDb::OpenMode openMode) const;

private:
    std::vector<AcDbObjectId> m_ids;
    size_t m_pos = 0;
};
