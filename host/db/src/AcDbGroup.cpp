/*
 * Holds an ordered list of entity ids with a description and two flags, and files them to DWG and
 * DXF. Single additions pass through insertAt and its checkEntity test, while the array form of
 * append runs the same test over its whole input first. Ids of erased members stay in the list;
 * the iterator, the counts and the DXF output skip them. The group's name is not stored here: it
 * is the key under which the owning dictionary holds the group.
 */
#include "db/AcDbGroup.h"

#include <algorithm>
#include <cstring>

#include "RxClassRegistry.h"
#include "db/AcDbDictionary.h"
#include "db/AcDbDwgFiler.h"
#include "db/AcDbDxfFiler.h"
#include "db/AcDbEntity.h"

ACDB_BUILTIN_DEFINE_MEMBERS(AcDbGroup, AcDbObject, ACDB_MAKE_FN(AcDbGroup), L"GROUP")

namespace {
constexpr Adesk::UInt8 kGroupVersion = 1;
}

AcDbGroup::AcDbGroup() = default;
AcDbGroup::AcDbGroup(const ACHAR* grpDesc, bool selectable)
    : m_description(grpDesc ? grpDesc : L""), m_selectable(selectable) {}
AcDbGroup::~AcDbGroup() = default;

// The iterator gets its own list of the members alive now, so later changes to the group do not
// disturb a walk in progress. The caller receives a newly allocated iterator.
AcDbGroupIterator* AcDbGroup::newIterator() {
    assertReadEnabled();
    std::vector<AcDbObjectId> live;
    for (const AcDbObjectId& id : m_ids)
        if (id.isValid() && !id.isErased()) live.push_back(id);
    return new AcDbGroupIterator(std::move(live));
}

Acad::ErrorStatus AcDbGroupIterator::getObject(AcDbObject*& pObj, AcDb::OpenMode openMode) const {
    pObj = nullptr;
    if (done()) return Acad::eInvalidInput;
    return acdbOpenObject(pObj, m_ids[m_pos], openMode);
}

const ACHAR* AcDbGroup::description() const {
    assertReadEnabled();
    return m_description.c_str();
}
Acad::ErrorStatus AcDbGroup::setDescription(const ACHAR* grpDesc) {
    assertWriteEnabled();
    m_description = grpDesc ? grpDesc : L"";
    return Acad::eOk;
}
bool AcDbGroup::isSelectable() const {
    assertReadEnabled();
    return m_selectable;
}
Acad::ErrorStatus AcDbGroup::setSelectable(bool selectable) {
    assertWriteEnabled();
    m_selectable = selectable;
    return Acad::eOk;
}

Acad::ErrorStatus AcDbGroup::getName(ACHAR*& name) const {
    assertReadEnabled();
    name = nullptr;
    AcDbDictionary* dict = nullptr;
    // The owner is expected to be the group dictionary; when it cannot be opened as one, the group
    // counts as having no name and the null set above stays in place.
    if (acdbOpenObject(dict, ownerId(), AcDb::kForRead) != Acad::eOk) return Acad::eNotInGroup;
    const Acad::ErrorStatus es = dict->nameAt(objectId(), name);
    dict->close();
    return es;
}

Acad::ErrorStatus AcDbGroup::setName(const ACHAR* newName) {
    if (!newName || !*newName) return Acad::eInvalidInput;
    // Write access is checked before the dictionary is opened, because a failed check throws and
    // would otherwise leave the dictionary open.
    assertWriteEnabled();
    AcDbDictionary* dict = nullptr;
    if (acdbOpenObject(dict, ownerId(), AcDb::kForWrite) != Acad::eOk) return Acad::eNotInGroup;
    std::wstring old;
    // The dictionary renames by current key, so that key is first looked up from the group's own
    // id.
    Acad::ErrorStatus es = dict->nameAt(objectId(), old);
    if (es == Acad::eOk) es = dict->setNameStatus(old.c_str(), newName);
    dict->close();
    // A group given a name stops being anonymous, but a refused rename leaves the flag as it was.
    if (es == Acad::eOk) m_anonymous = false;
    return es;
}

bool AcDbGroup::isAnonymous() const {
    assertReadEnabled();
    return m_anonymous;
}
Acad::ErrorStatus AcDbGroup::setAnonymous() {
    assertWriteEnabled();
    m_anonymous = true;
    return Acad::eOk;
}

// Members are entities of the group's own drawing, each once.
Acad::ErrorStatus AcDbGroup::checkEntity(AcDbObjectId id) const {
    if (!id.isValid() || id.isErased()) return Acad::eInvalidInput;
    // A group that is not yet in a drawing has no database to compare with, so the test applies to
    // resident groups alone.
    if (database() && id.database() != database()) return Acad::eWrongDatabase;
    AcDbObject* obj = nullptr;
    if (acdbOpenObject(obj, id, AcDb::kForRead) == Acad::eOk) {
        const bool entity = AcDbEntity::cast(obj) != nullptr;
        obj->close();
        if (!entity) return Acad::eNotAnEntity;
    }
    if (std::find(m_ids.begin(), m_ids.end(), id) != m_ids.end()) return Acad::eAlreadyInGroup;
    return Acad::eOk;
}

Acad::ErrorStatus AcDbGroup::append(AcDbObjectId id) {
    // The current size is a valid position for insertAt, which accepts idx == size as "after the
    // last".
    return insertAt(static_cast<Adesk::UInt32>(m_ids.size()), id);
}

Acad::ErrorStatus AcDbGroup::append(const AcDbObjectIdArray& ids) {
    // The whole array is checked before the first id goes in, so one bad id leaves the group
    // unchanged.
    for (const AcDbObjectId& id : ids)
        if (Acad::ErrorStatus es = checkEntity(id); es != Acad::eOk) return es;
    assertWriteEnabled();
    // checkEntity compared the ids with the old list only. This second search catches repeats
    // inside the array: appending {A, A} adds A once.
    for (const AcDbObjectId& id : ids)
        if (std::find(m_ids.begin(), m_ids.end(), id) == m_ids.end()) m_ids.push_back(id);
    return Acad::eOk;
}

Acad::ErrorStatus AcDbGroup::prepend(AcDbObjectId id) {
    return insertAt(0, id);
}

Acad::ErrorStatus AcDbGroup::insertAt(Adesk::UInt32 idx, AcDbObjectId id) {
    if (idx > m_ids.size()) return Acad::eInvalidIndex;
    // The checks come before assertWriteEnabled, so a refused id neither marks the group modified
    // nor takes an undo record.
    if (Acad::ErrorStatus es = checkEntity(id); es != Acad::eOk) return es;
    assertWriteEnabled();
    m_ids.insert(m_ids.begin() + idx, id);
    return Acad::eOk;
}

Acad::ErrorStatus AcDbGroup::remove(AcDbObjectId id) {
    auto it = std::find(m_ids.begin(), m_ids.end(), id);
    if (it == m_ids.end()) return Acad::eNotInGroup;
    assertWriteEnabled();
    m_ids.erase(it);
    return Acad::eOk;
}

Acad::ErrorStatus AcDbGroup::removeAt(Adesk::UInt32 idx) {
    if (idx >= m_ids.size()) return Acad::eInvalidIndex;
    assertWriteEnabled();
    m_ids.erase(m_ids.begin() + idx);
    return Acad::eOk;
}

Acad::ErrorStatus AcDbGroup::replace(AcDbObjectId oldId, AcDbObjectId newId) {
    auto it = std::find(m_ids.begin(), m_ids.end(), oldId);
    if (it == m_ids.end()) return Acad::eNotInGroup;
    // The new id must not be a member already, and that includes oldId itself: replacing an id by
    // the same id returns eAlreadyInGroup. The check does not alter m_ids, so the iterator found
    // above stays valid.
    if (Acad::ErrorStatus es = checkEntity(newId); es != Acad::eOk) return es;
    assertWriteEnabled();
    *it = newId;
    return Acad::eOk;
}

Acad::ErrorStatus AcDbGroup::clear() {
    assertWriteEnabled();
    m_ids.clear();
    return Acad::eOk;
}

Acad::ErrorStatus AcDbGroup::reverse() {
    assertWriteEnabled();
    std::reverse(m_ids.begin(), m_ids.end());
    return Acad::eOk;
}

// Counts live members, so the result can be smaller than the range of positions that insertAt,
// removeAt and getIndex work with.
Adesk::UInt32 AcDbGroup::numEntities() const {
    assertReadEnabled();
    Adesk::UInt32 n = 0;
    for (const AcDbObjectId& id : m_ids)
        if (id.isValid() && !id.isErased()) ++n;
    return n;
}

bool AcDbGroup::has(const AcDbEntity* pEntity) const {
    assertReadEnabled();
    return pEntity && std::find(m_ids.begin(), m_ids.end(), pEntity->objectId()) != m_ids.end();
}

Adesk::UInt32 AcDbGroup::allEntityIds(AcDbObjectIdArray& ids) const {
    assertReadEnabled();
    ids.removeAll();
    for (const AcDbObjectId& id : m_ids)
        if (id.isValid() && !id.isErased()) ids.append(id);
    return static_cast<Adesk::UInt32>(ids.length());
}

// The position counts erased members too. With {A, erased B, C} the index of C is 2, although
// allEntityIds lists it second.
Acad::ErrorStatus AcDbGroup::getIndex(AcDbObjectId id, Adesk::UInt32& idx) const {
    assertReadEnabled();
    auto it = std::find(m_ids.begin(), m_ids.end(), id);
    if (it == m_ids.end()) return Acad::eNotInGroup;
    idx = static_cast<Adesk::UInt32>(it - m_ids.begin());
    return Acad::eOk;
}

Acad::ErrorStatus AcDbGroup::dwgOutFields(AcDbDwgFiler* filer) const {
    if (Acad::ErrorStatus es = AcDbObject::dwgOutFields(filer); es != Acad::eOk) return es;
    filer->writeUInt8(kGroupVersion);
    filer->writeString(m_description);
    filer->writeBool(m_selectable);
    filer->writeBool(m_anonymous);
    // The count covers the full list, erased ids included, and must equal the number of ids
    // written after it, since dwgInFields reads exactly that many.
    filer->writeUInt32(static_cast<Adesk::UInt32>(m_ids.size()));
    for (const AcDbObjectId& id : m_ids)
        filer->writeHardPointerId(id);
    return filer->filerStatus();
}

// Reads in the order dwgOutFields writes. The group's values go into locals first and are stored
// only once the filer reports no error, so a cut-off record leaves the description, flags and
// members as they were.
Acad::ErrorStatus AcDbGroup::dwgInFields(AcDbDwgFiler* filer) {
    if (Acad::ErrorStatus es = AcDbObject::dwgInFields(filer); es != Acad::eOk) return es;
    Adesk::UInt8 version = 0;
    filer->readUInt8(&version);
    if (filer->filerStatus() != Acad::eOk) return filer->filerStatus();
    if (version != kGroupVersion) return Acad::eInvalidDwgVersion;
    std::wstring description;
    Adesk::Boolean selectable = true, anonymous = false;
    Adesk::UInt32 count = 0;
    filer->readString(description);
    filer->readBool(&selectable);
    filer->readBool(&anonymous);
    filer->readUInt32(&count);
    std::vector<AcDbObjectId> ids;
    // Testing the status on each round ends the loop at the first failed read, however large the
    // count claims to be.
    for (Adesk::UInt32 i = 0; i < count && filer->filerStatus() == Acad::eOk; ++i) {
        AcDbHardPointerId id;
        filer->readHardPointerId(&id);
        ids.push_back(id);
    }
    if (filer->filerStatus() != Acad::eOk) return filer->filerStatus();
    m_description = description;
    m_selectable = selectable;
    m_anonymous = anonymous;
    m_ids = std::move(ids);
    return Acad::eOk;
}

Acad::ErrorStatus AcDbGroup::dxfOutFields(AcDbDxfFiler* filer) const {
    AcDbObject::dxfOutFields(filer);
    filer->writeString(AcDb::kDxfSubclass, L"AcDbGroup");
    filer->writeString(300, m_description);
    filer->writeInt16(70, m_anonymous ? 1 : 0);
    filer->writeInt16(71, m_selectable ? 1 : 0);
    // Unlike the DWG form, no count precedes the members here, so erased ones can simply be left
    // out.
    for (const AcDbObjectId& id : m_ids)
        if (id.isValid() && !id.isErased()) filer->writeObjectId(340, id);
    return filer->filerStatus();
}
