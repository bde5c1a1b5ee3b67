// Making groups: a named, empty child of the actual group, or a child made
// from a selection of entities (and the groups they lie in), and moving a
// group under another one.
#include "cvacaddb/GroupManager.h"

#include <string>

#include "cvacaddb/CorvaneVars.h"
#include "cvacaddb/CvGroup.h"
#include "cvacaddb/CvMessages.h"
#include "CvOpen.h"
#include "GroupKeys.h"
#include "GroupTrans.h"
#include "LockedMembers.h"
#include "db/AcDbDictionary.h"
#include "db/AcDbEntity.h"
#include "ed/aced.h"

Acad::ErrorStatus GroupManager::AddGroupDictionary(AcDbDictionary* parent, ACHAR* name,
                                                   AcDbDictionary*& newGroup, CvGroup*& newRecord) {
    newGroup = nullptr;
    newRecord = nullptr;
    if (!parent || !name) return Acad::eInvalidInput;
    GetValidGroupDictName(parent, name, true);
    // A typed or block name may carry a prefix of its own: a key that exists
    // is refused, never replaced (that would drop a group and its members).
    auto* dict = new AcDbDictionary;
    AcDbObjectId id;
    Acad::ErrorStatus es = parent->has(name) ? Acad::eInvalidKey : parent->setAt(name, dict, id);
    if (es != Acad::eOk) {
        if (es == Acad::eInvalidKey) {
            const std::wstring text = CvMessageText(128) + name;
            acedAlert(text.c_str());
        }
        delete dict;
        return es;
    }
    auto* rec = new CvGroup;
    AcDbObjectId recId;
    es = dict->setAt(CvGroup::kRecordKey, rec, recId);
    if (es != Acad::eOk) {
        dict->close();
        delete rec;
        return es;
    }
    newGroup = dict;
    newRecord = rec;
    return Acad::eOk;
}

Acad::ErrorStatus GroupManager::MoveGroupDictionary(AcDbObjectId group, AcDbObjectId newParent) {
    AcDbObject* obj = nullptr;
    bool viaTrans = false;
    Acad::ErrorStatus es = CvOpen(obj, group, AcDb::kForRead, viaTrans);
    AcDbObjectId owner;
    if (es == Acad::eOk) {
        if (AcDbDictionary::cast(obj)) owner = obj->ownerId();
        CvClose(obj, viaTrans);
    }
    if (owner.isNull() || newParent.isNull()) return es;
    // The root, and a group below itself, would leave the tree.
    if (group == m_rootGroup || IsAncestorOfGroup(group, newParent)) return Acad::eInvalidInput;

    AcDbObject* parentObj = nullptr;
    bool parentTrans = false;
    es = CvOpen(parentObj, newParent, AcDb::kForWrite, parentTrans);
    if (es != Acad::eOk) return es;
    auto* parent = AcDbDictionary::cast(parentObj);
    AcDbObject* ownerObj = nullptr;
    bool ownerTrans = false;
    if (parent) es = CvOpen(ownerObj, owner, AcDb::kForWrite, ownerTrans);
    auto* from = AcDbDictionary::cast(ownerObj);
    if (!parent || !from) {
        CvClose(ownerObj, ownerTrans);
        CvClose(parentObj, parentTrans);
        return parent && es != Acad::eOk ? es : Acad::eOk;
    }
    std::wstring key;
    es = from->nameAt(group, key);
    if (es == Acad::eOk) es = from->remove(group);
    if (es == Acad::eOk) {
        const std::wstring newKey = MovedGroupKey(*this, parent, key);
        AcDbObject* moved = nullptr;
        bool movedTrans = false;
        if (CvOpen(moved, group, AcDb::kForWrite, movedTrans) == Acad::eOk) {
            AcDbObjectId id;
            // A name that keeps a prefix of its own may meet a sibling's key.
            es = parent->has(newKey.c_str()) ? Acad::eInvalidKey : parent->setAt(newKey.c_str(), moved, id);
            // A refused key puts the group back where it was.
            if (es != Acad::eOk) from->setAt(key.c_str(), moved, id);
            CvClose(moved, movedTrans);
        }
    }
    CvClose(ownerObj, ownerTrans);
    CvClose(parentObj, parentTrans);
    return es;
}

Acad::ErrorStatus GroupManager::CreateNewGroup(AcDbObjectIdArray& entities) {
    Acad::ErrorStatus es = EnsureRootGroup();
    if (es != Acad::eOk) return es;
    // When none can join, no group is made and the caller keeps its list.
    if (LeaveOutLockedMembers(entities) > 0 && entities.isEmpty()) return Acad::eOnLockedLayer;
    AcDbObjectId groupId;
    {
        GroupTrans tr(m_document);
        if (!tr) return Acad::eNoActiveTransactions;
        AcDbObject* obj = nullptr;
        es = tr.get(obj, m_actualGroup, AcDb::kForWrite);
        auto* actual = AcDbDictionary::cast(obj);
        if (!actual) return es;

        acutPrintf(L"\n");
        ACHAR name[kKeyBufferLength] = {};
        // A longer name is cut to the characters a group key takes; only a
        // cancel or an input error makes no group.
        const int rc = acedGetString(1, CvMessageText(30).c_str(), name, kMaxDisplayName + 1);
        if (rc != RTNORM && rc != RTINPUTTRUNCATED) return Acad::eUserBreak;
        if (rc == RTINPUTTRUNCATED) ReportGroupNameCut();

        AcDbDictionary* newGroup = nullptr;
        CvGroup* newRecord = nullptr;
        es = AddGroupDictionary(actual, name, newGroup, newRecord);
        if (es != Acad::eOk) return es;
        groupId = newGroup->objectId();
        const AcDbObjectId recordId = newRecord->objectId();
        // Closed at once: the moves below open them again.
        newRecord->close();
        newGroup->close();

        const bool groupMode = TheCorvaneVars(AcDb::kForRead, m_document)->GetGroupMode(true) != 0;
        for (const AcDbObjectId& id : entities) {
            // One that cannot be opened (erased meanwhile) stays out and does
            // not fail the group made of the others.
            AcDbObject* entObj = nullptr;
            if (tr.get(entObj, id, AcDb::kForWrite) != Acad::eOk) continue;
            auto* ent = AcDbEntity::cast(entObj);
            if (!ent) continue;
            const AcDbObjectId present = CvFirstGroupReactor(ent);
            if (!groupMode) {
                // A variant part goes whole: its lines and attribute
                // definitions taken out of it would leave its marker alone
                // and give the new group the part's attributes.
                const AcDbObjectId part = GetPartGroupOf(GetGroupOfRecord(present));
                if (part.isNull()) {
                    es = MoveEntityBetweenRecords(id, present, recordId);
                } else if (!IsAncestorOfGroup(groupId, part)) {
                    es = MoveGroupDictionary(part, groupId);
                    if (es == Acad::eOk) SetGroupChanged(part, kGroupChanged);
                }
                continue;
            }
            const AcDbObjectId g = GetGroupOfRecord(present);
            if (g == m_actualGroup) {
                es = MoveEntityBetweenRecords(id, present, recordId);
                continue;
            }
            const AcDbObjectId top = GetTopGroupBelow(g);
            if (top.isNull() || top == groupId) continue;
            // The root and the ancestors of the new group stay where they are:
            // an entity lying in one of them joins the new group alone.
            if (top == m_rootGroup || IsAncestorOfGroup(top, groupId)) {
                es = MoveEntityBetweenRecords(id, present, recordId);
                continue;
            }
            es = MoveGroupDictionary(top, groupId);
            if (es == Acad::eOk) SetGroupChanged(top, kGroupChanged);
        }
    }
    SetGroupOrigin(groupId, nullptr, nullptr);
    CreateGroupAttributes(groupId);
    SetGroupChanged(groupId, kGroupCreated);
    return es;
}

Acad::ErrorStatus GroupManager::CreateNewGroup(const ACHAR* name, AcGePoint3d* origin, bool notify) {
    Acad::ErrorStatus es = EnsureRootGroup();
    if (es != Acad::eOk) return es;
    GroupTrans running(m_document, false);
    AcDbObject* obj = nullptr;
    bool direct = false;
    if (running) {
        es = running.get(obj, m_actualGroup, AcDb::kForWrite);
    } else {
        es = acdbOpenObject(obj, m_actualGroup, AcDb::kForWrite);
        direct = es == Acad::eOk;
    }
    if (es != Acad::eOk) return es;
    auto* actual = AcDbDictionary::cast(obj);
    if (!actual) {
        if (direct) obj->close();
        return Acad::eOk;
    }
    ACHAR key[kKeyBufferLength] = {};
    if (name) {
        wcsncpy(key, name, kKeyBufferLength - 1);
        if (GroupKeyName(name).size() > static_cast<size_t>(kMaxDisplayName)) ReportGroupNameCut();
    }
    AcDbDictionary* newGroup = nullptr;
    CvGroup* newRecord = nullptr;
    es = AddGroupDictionary(actual, key, newGroup, newRecord);
    if (direct) actual->close();
    if (es != Acad::eOk) return es;
    const AcDbObjectId groupId = newGroup->objectId();
    newGroup->close();
    newRecord->close();
    if (origin) SetGroupOrigin(groupId, origin, nullptr);
    if (notify) SetGroupChanged(groupId, kGroupCreated);
    // The new group becomes actual without reason 4.
    EditActualGroupAttributes(false);
    m_actualGroup = groupId;
    return Acad::eOk;
}
