// AcadDb's history as the group system sees it: taking back the last
// creation and restoring the last erasure reach whole groups, and a group's
// erasure record tells the group editor of the change.
#include "cvacaddb/AcadDb.h"

#include "cvacaddb/CvAccessors.h"
#include "cvacaddb/GroupManager.h"
#include "db/AcDbDictionary.h"
#include "db/AcDbEntity.h"

namespace {

// The cast gives null for any other class, so a null pointer also answers false.
bool IsDictionary(AcDbObject* obj) {
    return AcDbDictionary::cast(obj) != nullptr;
}

} // namespace

// Works m_created as a stack, newest id last. Each id is removed before it is tried, so one that
// cannot be used is dropped and the loop moves on to the next older. The result is the status of
// the last open: with A, B listed and B failing to open, A decides it. An empty or null list gives
// eOk with nothing erased.
Acad::ErrorStatus AcadDb::EraseLastCreatedEntity() {
    Acad::ErrorStatus status = Acad::eOk;
    bool done = false;
    while (!done && m_created && !m_created->isEmpty()) {
        const AcDbObjectId id = m_created->last();
        m_created->removeLast();
        AcDbObject* obj = nullptr;
        Acad::ErrorStatus es = acdbOpenObject(obj, id, AcDb::kForWrite);
        status = es;
        if (es != Acad::eOk) continue;
        AcDbObjectIdArray members;
        if (AcDbEntity* ent = AcDbEntity::cast(obj)) {
            // Invisible entities (the dummy line, hidden ones) are not taken back.
            if (ent->visibility() == AcDb::kVisible) {
                RegisterErasedEntity(id);
                ent->erase();
                done = true;
            }
        } else if (IsDictionary(obj)) {
            // A group goes with all its members (the dictionary stays); a
            // group without members is dropped.
            if (DoesAcadDbExist(m_document))
                TheGroupMgr(m_document)->GetGroupEntities(AcDbDictionary::cast(obj), members);
            if (!members.isEmpty()) {
                // One entry stands for the whole group; the members erased below are not
                // registered singly, so one recovery brings them all back.
                RegisterErasedEntity(id);
                AddToErasedGroupArray(id, members);
                done = true;
            }
        }
        obj->close();
        // Still empty for a plain entity, which was erased above.
        for (const AcDbObjectId& member : members) {
            AcDbEntity* ent = nullptr;
            if (acdbOpenObject(ent, member, AcDb::kForWrite) != Acad::eOk) continue;
            ent->erase();
            ent->close();
        }
    }
    return status;
}

// The counterpart of EraseLastCreatedEntity on m_erased, with the same popping and the same status
// rule.
Acad::ErrorStatus AcadDb::RecoverLastErasedEntity() {
    Acad::ErrorStatus status = Acad::eOk;
    bool done = false;
    while (!done && m_erased && !m_erased->isEmpty()) {
        const AcDbObjectId id = m_erased->last();
        m_erased->removeLast();
        AcDbObject* obj = nullptr;
        // The last argument lets erased objects be opened; without it the entities to be restored
        // would be refused.
        Acad::ErrorStatus es = acdbOpenObject(obj, id, AcDb::kForWrite, true);
        status = es;
        if (es != Acad::eOk) continue;
        AcDbObjectIdArray members;
        if (AcDbEntity* ent = AcDbEntity::cast(obj)) {
            // An entity that is live again by other means uses up its entry without ending the
            // search.
            if (ent->isErased()) {
                // Back on the created list, so that the next EraseLastCreatedEntity can take it
                // away again.
                RegisterCreatedEntity(id);
                ent->erase(false);
                done = true;
            }
        } else if (IsDictionary(obj)) {
            RemoveFromErasedGroupArray(id, &members);
            if (!members.isEmpty()) {
                RegisterCreatedEntity(id);
                done = true;
            }
        }
        obj->close();
        for (const AcDbObjectId& member : members) {
            AcDbEntity* ent = nullptr;
            if (acdbOpenObject(ent, member, AcDb::kForWrite, true) != Acad::eOk) continue;
            // Members that are already live are left untouched.
            if (ent->isErased()) {
                ent->erase(false);
                ent->downgradeOpen();
                ent->draw();
            }
            ent->close();
        }
        if (!members.isEmpty() && DoesAcadDbExist(nullptr))
            TheGroupMgr(nullptr)->SetGroupChanged(id, GroupManager::kGroupCreated);
    }
    return status;
}

// Appends one record to a flat array, the group id on both sides of its members: group G with A
// and B becomes G, A, B, G. Without the array there is neither a record nor a notice.
void AcadDb::AddToErasedGroupArray(AcDbObjectId group, const AcDbObjectIdArray& members) {
    if (!m_erasedGroups) return;
    m_erasedGroups->append(group);
    m_erasedGroups->append(members);
    m_erasedGroups->append(group);
    if (DoesAcadDbExist(nullptr)) TheGroupMgr(nullptr)->SetGroupChanged(group, GroupManager::kGroupChanged);
}
