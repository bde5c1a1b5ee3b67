// The editor reactor's part in deep clones and block writes: dimension
// reactors, groups and the settings object go along with the entities that
// are copied, exploded, made a block, inserted or written to a drawing.
#include <cwchar>
#include <unordered_set>
#include <utility>
#include <vector>

#include "cvacaddb/AcadDb.h"
#include "cvacaddb/CorvaneEntityProtocols.h"
#include "cvacaddb/CorvaneVars.h"
#include "cvacaddb/CvAccessors.h"
#include "cvacaddb/CvGroup.h"
#include "cvacaddb/DimensionReactors.h"
#include "cvacaddb/EditorReactor.h"
#include "cvacaddb/GroupManager.h"
#include "cvacaddb/SessionModes.h"
#include "db/AcDbDatabase.h"
#include "db/AcDbDictionary.h"
#include "db/AcDbEntity.h"
#include "db/AcDbIdMapping.h"
#include "ed/AcApDocManager.h"

namespace {

constexpr int kIdListRoom = 100;
constexpr int kIdListGrowth = 1000;
constexpr int kMaxTreeDepth = 64;

bool HandledContext(AcDb::DeepCloneType context) {
    switch (context) {
    case AcDb::kDcCopy:
    case AcDb::kDcExplode:
    case AcDb::kDcBlock:
    case AcDb::kDcInsert:
    case AcDb::kDcWblock:
    case AcDb::kDcObjects:
        return true;
    default:
        return false;
    }
}

bool IsChainReactor(const AcDbObject* obj) {
    return ContDimReactor::cast(obj) || NCDimReactor::cast(obj);
}

// The hard-ownership marks a block write sets on the group tree, so that only
// the groups it writes go along with their members. Each dictionary's mark
// as it was before is noted and given back at the end: writing a block out
// leaves the drawing as it was (a symbol brought in from a written drawing
// has its groups marked hard, and writing it out again must not change that).
class HardMarks {
public:
    HardMarks() = default;
    HardMarks(const HardMarks&) = delete;
    HardMarks& operator=(const HardMarks&) = delete;
    ~HardMarks() { Restore(); }

    // Marks the dictionary and every dictionary below it (open for write).
    void Mark(AcDbDictionary* dict, bool hard, int depth = 0) {
        if (!dict || depth > kMaxTreeDepth) return;
        if (m_seen.insert(dict->objectId()).second)
            m_before.emplace_back(dict->objectId(), dict->isTreatElementsAsHard());
        dict->setTreatElementsAsHard(hard);
        std::vector<AcDbObjectId> children;
        for (const auto& [folded, entry] : dict->entries()) {
            (void)folded;
            children.push_back(entry.id);
        }
        for (const AcDbObjectId& id : children) {
            AcDbDictionary* child = nullptr;
            if (acdbOpenObject(child, id, AcDb::kForWrite) != Acad::eOk) continue;
            Mark(child, hard, depth + 1);
            child->close();
        }
    }

    // Gives every marked dictionary its mark from before (all closed again).
    void Restore() {
        for (const auto& [id, hard] : m_before) {
            AcDbDictionary* dict = nullptr;
            if (acdbOpenObject(dict, id, AcDb::kForRead) != Acad::eOk) continue;
            const bool changed = dict->isTreatElementsAsHard() != hard;
            dict->close();
            if (!changed || acdbOpenObject(dict, id, AcDb::kForWrite) != Acad::eOk) continue;
            dict->setTreatElementsAsHard(hard);
            dict->close();
        }
        m_before.clear();
        m_seen.clear();
    }

private:
    std::vector<std::pair<AcDbObjectId, bool>> m_before;
    std::unordered_set<AcDbObjectId> m_seen;
};

// Puts the clone under key in target: renamed when the clone went in under
// another key, added when it is not there yet. False when the key is taken.
bool PlaceUnderKey(AcDbDictionary* target, AcDbObject* clone, const ACHAR* key) {
    if (target->has(key)) {
        AcDbObjectId there;
        return target->getAt(key, there) == Acad::eOk && there == clone->objectId();
    }
    std::wstring current;
    if (target->nameAt(clone->objectId(), current) == Acad::eOk)
        return target->setNameStatus(current.c_str(), key) == Acad::eOk;
    AcDbObjectId id;
    return target->setAt(key, clone, id) == Acad::eOk;
}

// The key under which the group's owner holds it.
std::wstring KeyOfGroup(const AcDbObject* group, const AcDbDictionary* target) {
    std::wstring key;
    if (group->ownerId() == target->objectId()) {
        target->nameAt(group->objectId(), key);
        return key;
    }
    AcDbDictionary* owner = nullptr;
    if (acdbOpenObject(owner, group->ownerId(), AcDb::kForRead) != Acad::eOk) return key;
    owner->nameAt(group->objectId(), key);
    owner->close();
    return key;
}

} // namespace

bool EditorReactor::ShouldCloneGroups(AcDb::DeepCloneType context) const {
    if (!acDocManager->curDocument()) return false;
    if (TheCorvaneVars(AcDb::kForRead)->GetGroupMode(true) == 0) return false;
    switch (context) {
    case AcDb::kDcCopy:
    case AcDb::kDcWblock:
        return true;
    case AcDb::kDcInsert:
    case AcDb::kDcObjects:
        return Modes().deepCloneGroups;
    default:
        return false;
    }
}

const ACHAR* EditorReactor::GroupDisplayName(const ACHAR* key) {
    if (!key) return L"";
    const size_t markerLength = std::wcslen(GroupManager::kKeyMarker);
    if (std::wcsncmp(key, GroupManager::kKeyMarker, markerLength) != 0) return key;
    // A short key has no name after its counter: the name is empty.
    const size_t length = wcsnlen(key, GroupManager::kPrefixLength);
    return key + length;
}

void EditorReactor::beginDeepCloneXlation(AcDbIdMapping& idMap, Acad::ErrorStatus*) {
    if (!Modes().deepCloneOn) return;
    const AcDb::DeepCloneType context = idMap.deepCloneContext();
    if (!HandledContext(context) || !acDocManager->curDocument()) return;
    AcDbObjectIdArray ids(kIdListRoom, kIdListGrowth);
    for (int i = 0; i < idMap.numPairs(); ++i) {
        const AcDbIdPair& pair = idMap.pairAt(i);
        if (pair.isPrimary()) ids.append(pair.key());
    }
    CloneDimReactors(idMap, context, ids);
    if (ShouldCloneGroups(context)) CloneGroups(idMap, context, ids);
    if (context == AcDb::kDcWblock) WblockCloneSettings(idMap);
}

void EditorReactor::WblockCloneSettings(AcDbIdMapping& idMap) {
    AcDbDatabase* dest = nullptr;
    idMap.destDb(dest);
    if (!dest) return;
    CorvaneVars* vars = TheCorvaneVars(AcDb::kForRead);
    AcDbObject* clone = nullptr;
    if (vars->wblockClone(dest, clone, idMap, false) == Acad::eOk && clone) clone->close();
    CloseTheCorvaneVars();
}

void EditorReactor::CloneDimReactors(AcDbIdMapping& idMap, AcDb::DeepCloneType context,
                                     const AcDbObjectIdArray& ids) {
    const bool wblock = context == AcDb::kDcWblock;
    AcadDb* adb = TheAcadDb();
    AcDbDictionary* target = nullptr;
    if (wblock) {
        AcDbDatabase* dest = nullptr;
        idMap.destDb(dest);
        AcDbObject* source = nullptr;
        if (!dest || acdbOpenObject(source, adb->GetDimReactorDictId(), AcDb::kForRead) != Acad::eOk) return;
        AcDbObject* clone = nullptr;
        if (source->wblockClone(dest, clone, idMap, false) == Acad::eOk) target = AcDbDictionary::cast(clone);
        source->close();
        if (clone && !target) clone->close();
    } else {
        if (adb->CreateDimReactorDict() != Acad::eOk ||
            acdbOpenObject(target, adb->GetDimReactorDictId(), AcDb::kForWrite) != Acad::eOk)
            target = nullptr;
    }
    if (!target) return;
    m_clonedChainReactors.setLogicalLength(0);
    std::unordered_set<AcDbObjectId> handled;
    for (const AcDbObjectId& id : ids) {
        AcDbObject* obj = nullptr;
        if (acdbOpenObject(obj, id, AcDb::kForRead) != Acad::eOk) continue;
        const AcDbObjectIdArray reactors = obj->getPersistentReactors();
        obj->close();
        for (const AcDbObjectId& rid : reactors) {
            if (rid.isNull() || !handled.insert(rid).second) continue;
            DimensionReactor* reactor = nullptr;
            if (acdbOpenObject(reactor, rid, AcDb::kForRead) != Acad::eOk) continue;
            AcDbObject* clone = nullptr;
            if (wblock) {
                if (reactor->wblockClone(target, clone, idMap, false) == Acad::eOk && clone &&
                    IsChainReactor(clone))
                    m_clonedChainReactors.append(clone->objectId());
            } else if (reactor->deepClone(target, clone, idMap, true) == Acad::eOk && clone) {
                if (auto* cloned = DimensionReactor::cast(clone)) {
                    // Only the copied objects stay watched by the copy.
                    cloned->RetainIds(ids);
                    if (!target->has(clone->objectId())) {
                        AcDbObjectId added;
                        target->setAt(L"*", clone, added);
                    }
                    if (IsChainReactor(clone)) m_clonedChainReactors.append(clone->objectId());
                }
            }
            if (clone) clone->close();
            reactor->close();
        }
    }
    target->close();
}

void EditorReactor::CloneGroups(AcDbIdMapping& idMap, AcDb::DeepCloneType context,
                                const AcDbObjectIdArray& ids) {
    const bool wblock = context == AcDb::kDcWblock;
    GroupManager* mgr = TheGroupMgr();
    if (mgr->EnsureRootGroup() != Acad::eOk) return;
    const AcDbObjectId rootId = mgr->GetRootGroupDictId();
    AcDbDictionary* target = nullptr;
    HardMarks marks;
    if (wblock) {
        AcDbDatabase* dest = nullptr;
        idMap.destDb(dest);
        AcDbDictionary* root = nullptr;
        if (!dest || acdbOpenObject(root, rootId, AcDb::kForWrite) != Acad::eOk) return;
        // The root goes over bare: its groups follow one by one.
        marks.Mark(root, false);
        AcDbObject* clone = nullptr;
        if (root->wblockClone(dest, clone, idMap, false) == Acad::eOk) target = AcDbDictionary::cast(clone);
        root->close();
        if (clone && !target) clone->close();
    } else if (acdbOpenObject(target, mgr->GetActualGroupDictId(), AcDb::kForWrite) != Acad::eOk) {
        target = nullptr;
    }
    if (!target) return;

    AcDbObjectIdArray groups;
    if (context == AcDb::kDcInsert) {
        AcDbDatabase* origin = nullptr;
        idMap.origDb(origin);
        AcDbDictionary* named = nullptr;
        AcDbDictionary* sourceRoot = nullptr;
        AcDbObjectId sourceRootId;
        if (origin && origin->getNamedObjectsDictionary(named, AcDb::kForRead) == Acad::eOk) {
            if (named->getAt(GroupManager::kRootKey, sourceRootId) == Acad::eOk &&
                acdbOpenObject(sourceRoot, sourceRootId, AcDb::kForRead) == Acad::eOk) {
                for (const auto& [folded, entry] : sourceRoot->entries()) {
                    (void)folded;
                    AcRxClass* cls = entry.id.objectClass();
                    if (cls && cls->isDerivedFrom(AcDbDictionary::desc())) groups.append(entry.id);
                }
                sourceRoot->close();
            }
            named->close();
        }
    } else if (!mgr->GetEditorGroupDictId().isNull()) {
        groups.append(mgr->GetEditorGroupDictId());
    } else {
        std::unordered_set<AcDbObjectId> seen;
        for (const AcDbObjectId& id : ids) {
            const AcDbObjectId top = mgr->GetTopGroup(id);
            if (!top.isNull() && seen.insert(top).second) groups.append(top);
        }
    }

    m_clonedGroups.setLogicalLength(0);
    // The target is open: its chain is walked from its owner.
    const AcDbObjectId targetId = target->objectId(), targetOwner = target->ownerId();
    for (const AcDbObjectId& groupId : groups) {
        // A group is never cloned into itself or into a group inside it: the
        // clone would hold its own source and the copy would never end.
        if (!wblock &&
            (groupId == rootId || groupId == targetId || mgr->IsAncestorOfGroup(groupId, targetOwner)))
            continue;
        AcDbDictionary* group = nullptr;
        if (acdbOpenObject(group, groupId, AcDb::kForWrite) != Acad::eOk) continue;
        const std::wstring key = KeyOfGroup(group, target);
        AcDbObject* clone = nullptr;
        if (wblock) {
            marks.Mark(group, true);
            if (group->wblockClone(target, clone, idMap, false) == Acad::eOk && clone) {
                m_clonedGroups.append(clone->objectId());
                if (!key.empty()) PlaceUnderKey(target, clone, key.c_str());
            }
            marks.Mark(group, false);
        } else if (group->deepClone(target, clone, idMap, true) == Acad::eOk && clone) {
            if (AcDbDictionary::cast(clone)) {
                ACHAR buffer[GroupManager::kKeyBufferLength] = {};
                std::wcsncpy(buffer, GroupDisplayName(key.c_str()), GroupManager::kKeyBufferLength - 1);
                mgr->GetValidGroupDictName(target, buffer, true);
                if (buffer[0] && PlaceUnderKey(target, clone, buffer))
                    m_clonedGroups.append(clone->objectId());
            }
        }
        if (clone) clone->close();
        group->close();
    }
    target->close();
}

namespace {

// A copy whose group was not copied with it (it lay in the actual group itself,
// or in the root group's record, as a dissolved group's members do) carries
// its source's group record as reactor, which does not list it: it leaves
// that record, and the actual group takes it as any new entity. A copy on a
// locked layer too: it is new, no edit of the layer's objects.
void LeaveUnlistedGroups(const AcDbObjectIdArray& clones) {
    for (const AcDbObjectId& id : clones) {
        AcDbEntity* ent = nullptr;
        if (acdbOpenObject(ent, id, AcDb::kForRead) != Acad::eOk) continue;
        const AcDbObjectIdArray reactors = ent->getPersistentReactors();
        ent->close();
        std::vector<AcDbObjectId> unlisted;
        for (const AcDbObjectId& reactor : reactors) {
            CvGroup* record = nullptr;
            if (acdbOpenObject(record, reactor, AcDb::kForRead) != Acad::eOk) continue;
            if (!record->HasMember(id)) unlisted.push_back(reactor);
            record->close();
        }
        if (unlisted.empty() || OpenEntityPastLock(ent, id) != Acad::eOk) continue;
        for (const AcDbObjectId& reactor : unlisted)
            ent->removePersistentReactor(reactor);
        ent->close();
    }
}

// A copy that took only some of a group's members (a piece of a placed
// part, with or without its origin marker) is not that part's whole: its
// record no longer names the part's block, so that making it a block gives
// it a block of its own instead of refilling the part's block, which every
// other reference of the part shows. A copy of all members keeps the name.
// The part reference is a note on the part, no piece of it: a copy without
// it still holds the whole part.
void ForgetBlockOfPartialCopies(AcDbIdMapping& idMap) {
    const auto cloned = [&idMap](AcDbObjectId id) {
        AcDbIdPair pair(id, AcDbObjectId(), false);
        return idMap.compute(pair) && pair.isCloned() && !pair.value().isNull();
    };
    for (int i = 0; i < idMap.numPairs(); ++i) {
        const AcDbIdPair pair = idMap.pairAt(i);
        AcRxClass* cls = pair.key().objectClass();
        if (!pair.isCloned() || pair.value().isNull() || !cls || !cls->isDerivedFrom(CvGroup::desc()))
            continue;
        CvGroup* source = nullptr;
        if (acdbOpenObject(source, pair.key(), AcDb::kForRead) != Acad::eOk) continue;
        bool partial = false;
        if (source->GetBlockName()) {
            AcDbObjectIdArray members;
            source->GetMembers(members, true);
            AcDbObjectId partRef;
            source->GetPartRef(partRef);
            for (const AcDbObjectId& id : members)
                if (id != partRef && !id.isErased() && !cloned(id)) partial = true;
        }
        source->close();
        CvGroup* copy = nullptr;
        if (!partial || acdbOpenObject(copy, pair.value(), AcDb::kForWrite) != Acad::eOk) continue;
        copy->ForgetBlockName();
        copy->close();
    }
}

} // namespace

void EditorReactor::endDeepClone(AcDbIdMapping& idMap) {
    if (!Modes().deepCloneOn) return;
    AcDbObjectIdArray clones(kIdListRoom, kIdListGrowth);
    for (int i = 0; i < idMap.numPairs(); ++i) {
        const AcDbIdPair& pair = idMap.pairAt(i);
        if (pair.isCloned() && !pair.value().isNull()) clones.append(pair.value());
    }
    for (const AcDbObjectId& id : m_clonedChainReactors) {
        DimensionReactor* reactor = nullptr;
        if (acdbOpenObject(reactor, id, AcDb::kForWrite) != Acad::eOk) continue;
        reactor->TranslateIds(clones);
        reactor->close();
    }
    m_clonedChainReactors.setLogicalLength(0);
    const AcDb::DeepCloneType context = idMap.deepCloneContext();
    if (ShouldCloneGroups(context)) {
        GroupManager* mgr = TheGroupMgr();
        // One set for all groups: a set per group would cost groups times clones.
        const std::unordered_set<AcDbObjectId> cloneSet(clones.begin(), clones.end());
        for (const AcDbObjectId& id : m_clonedGroups)
            mgr->KeepClonedIds(id, cloneSet, context);
        if (context == AcDb::kDcCopy) {
            LeaveUnlistedGroups(clones);
            ForgetBlockOfPartialCopies(idMap);
        }
    } else {
        // Copies on a locked layer leave their groups too.
        for (const AcDbObjectId& id : clones) {
            AcDbEntity* ent = nullptr;
            if (OpenEntityPastLock(ent, id) != Acad::eOk) continue;
            if (CorvaneEntityProtocols* proto = CvEntityProtocolsOf(ent)) proto->DetachFromGroups(ent, false);
            ent->close();
        }
    }
    m_clonedGroups.setLogicalLength(0);
}
