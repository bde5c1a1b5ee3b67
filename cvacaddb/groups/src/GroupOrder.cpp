// Keeping the group tree in order without making groups: the order of
// sibling groups and of a group's members, the listing on the command line,
// the follow-up of a deep clone, and writing a group to a drawing file.
#include <cwchar>
#include <string>
#include <vector>

#include "cvacaddb/AcadDb.h"
#include "Conversions.h"
#include "cvacaddb/CvAccessors.h"
#include "cvacaddb/CvGroup.h"
#include "CvOpen.h"
#include "cvacaddb/GroupManager.h"
#include "GroupTrans.h"
#include "db/AcDbDictionary.h"
#include "db/AcDbEntity.h"
#include "ed/aced.h"

namespace {

// The string already ends in a newline, so the "%s\n" that closes a listed group leaves a blank
// line below the frame. It is also passed as the format itself, so it must not contain a percent
// sign.
constexpr const ACHAR* kFrame = L"==================================\n";

// Keys shorter than the prefix are refused, so the later substr calls at kPrefixLength have a full
// prefix to cut and cannot start past the end.
bool IsGroupKey(const std::wstring& key) {
    return key.size() >= static_cast<size_t>(GroupManager::kPrefixLength) &&
           key.compare(0, 4, GroupManager::kKeyMarker) == 0;
}

// The sibling keys of a dictionary that take part in reordering, in order.
std::vector<std::wstring> GroupKeys(AcDbDictionary* dict, std::vector<AcDbObjectId>* ids) {
    std::vector<std::wstring> keys;
    for (const auto& [folded, entry] : dict->entries()) {
        (void)folded;
        // A skipped entry goes into neither vector, which keeps keys[i] and ids[i] about the same
        // entry.
        if (!IsGroupKey(entry.key)) continue;
        keys.push_back(entry.key);
        if (ids) ids->push_back(entry.id);
    }
    return keys;
}

// Gives each listed key its new prefix, through temporary keys so that no
// two keys meet; display names stay.
Acad::ErrorStatus Reprefix(AcDbDictionary* dict, const std::vector<std::wstring>& keys,
                           const std::vector<std::wstring>& prefixes) {
    const int n = GroupManager::kPrefixLength;
    std::vector<std::wstring> temporary;
    // All keys are parked before the first final name is given. With prefixes P1 and P2, turning
    // P1Lid directly into P2Lid would meet the P2Lid that is still there; as P1ZZLid and P2ZZLid
    // both are out of the way.
    for (const std::wstring& key : keys) {
        std::wstring tmp = key.substr(0, n) + L"ZZ" + key.substr(n);
        if (!dict->setName(key.c_str(), tmp.c_str())) return Acad::eInvalidKey;
        temporary.push_back(tmp);
    }
    Acad::ErrorStatus es = Acad::eOk;
    // A failed rename is remembered but does not end the loop, so the remaining keys still lose
    // their temporary form.
    for (size_t i = 0; i < keys.size(); ++i)
        if (!dict->setName(temporary[i].c_str(), (prefixes[i] + keys[i].substr(n)).c_str()))
            es = Acad::eInvalidKey;
    return es;
}

} // namespace

// Reorders the sibling groups that hold entities a and b by handing their key prefixes round; no
// group gets another owner and no member list is touched. If both groups are found they change
// places, if only b's is found it goes to the front, and if only a's is found it goes to the end.
Acad::ErrorStatus GroupManager::TransferGroups(AcDbObjectId a, AcDbObjectId b) {
    EnsureRootGroup();
    GroupTrans tr(m_document);
    if (!tr) return Acad::eOk;
    // A null id, an object that cannot be opened and a non-entity all give a null id, which the
    // branches below take as no group on that side.
    auto topOf = [&](AcDbObjectId id) {
        AcDbObject* obj = nullptr;
        if (id.isNull() || tr.get(obj, id, AcDb::kForRead) != Acad::eOk) return AcDbObjectId();
        auto* ent = AcDbEntity::cast(obj);
        return ent ? GetTopGroupBelow(GetGroupOfRecord(CvFirstGroupReactor(ent))) : AcDbObjectId();
    };
    const AcDbObjectId ga = topOf(a), gb = topOf(b);
    // The equality test also catches two null ids, so past this line at most one side is null.
    if (ga == gb || ga == m_rootGroup || gb == m_rootGroup) return Acad::eOk;
    auto ownerOf = [&](AcDbObjectId g) {
        AcDbObject* obj = nullptr;
        return g.isNull() || tr.get(obj, g, AcDb::kForRead) != Acad::eOk ? AcDbObjectId() : obj->ownerId();
    };
    const AcDbObjectId pa = ownerOf(ga), pb = ownerOf(gb);
    // A prefix only orders entries within one dictionary, so groups with different owners cannot
    // be exchanged.
    if (!ga.isNull() && !gb.isNull() && pa != pb) return Acad::eOk;
    AcDbObject* obj = nullptr;
    Acad::ErrorStatus es = tr.get(obj, ga.isNull() ? pb : pa, AcDb::kForWrite);
    auto* parent = AcDbDictionary::cast(obj);
    if (!parent) return es;
    std::vector<AcDbObjectId> ids;
    const std::vector<std::wstring> keys = GroupKeys(parent, &ids);
    auto indexOf = [&](AcDbObjectId g) {
        for (size_t i = 0; i < ids.size(); ++i)
            if (ids[i] == g) return static_cast<int>(i);
        return -1;
    };
    const int ia = indexOf(ga), ib = indexOf(gb);
    std::vector<std::wstring> changed, prefixes;
    auto prefix = [&](int i) { return keys[static_cast<size_t>(i)].substr(0, kPrefixLength); };
    if (ga.isNull()) {
        // B to the front: the siblings before it move one place down.
        if (ib <= 0) return Acad::eOk;
        // With ib = 2 and prefixes p0, p1, p2, key 0 takes p1, key 1 takes p2 and key 2 takes p0,
        // so the order becomes 2, 0, 1. The same set of prefixes is in use afterwards.
        for (int i = 0; i <= ib; ++i) {
            changed.push_back(keys[static_cast<size_t>(i)]);
            prefixes.push_back(i == ib ? prefix(0) : prefix(i + 1));
        }
    } else if (gb.isNull()) {
        // A to the end: the siblings after it move one place up.
        const int last = static_cast<int>(keys.size()) - 1;
        // Not listed (-1) and already last both mean there is nothing to move.
        if (ia < 0 || ia == last) return Acad::eOk;
        // The mirror case: with ia = 0 and last = 2, key 0 takes p2, key 1 takes p0 and key 2
        // takes p1, giving the order 1, 2, 0.
        for (int i = ia; i <= last; ++i) {
            changed.push_back(keys[static_cast<size_t>(i)]);
            prefixes.push_back(i == ia ? prefix(last) : prefix(i - 1));
        }
    } else {
        if (ia < 0 || ib < 0) return Acad::eOk;
        changed = {keys[static_cast<size_t>(ia)], keys[static_cast<size_t>(ib)]};
        prefixes = {prefix(ib), prefix(ia)};
    }
    return Reprefix(parent, changed, prefixes);
}

// Reorders two members inside one group record, with the same three cases as TransferGroups:
// exchange, b to the front, a to the end. Which case applies depends on whether each entity has a
// group reactor.
Acad::ErrorStatus GroupManager::TransferGroupEntities(AcDbObjectId a, AcDbObjectId b) {
    // The exchange further down relies on two different indexes. With equal ones its second move
    // would take the neighbour at lo + 1 instead.
    if (a == b) return Acad::eOk;
    auto recordOf = [](AcDbObjectId id, Acad::ErrorStatus& es) {
        AcDbObject* obj = nullptr;
        bool viaTrans = false;
        es = id.isNull() ? Acad::eNullObjectId : CvOpen(obj, id, AcDb::kForRead, viaTrans);
        if (es != Acad::eOk) return AcDbObjectId();
        const AcDbObjectId record = CvFirstGroupReactor(obj);
        CvClose(obj, viaTrans);
        return record;
    };
    Acad::ErrorStatus esA = Acad::eOk, esB = Acad::eOk;
    const AcDbObjectId ra = recordOf(a, esA), rb = recordOf(b, esB);
    if (ra.isNull() && rb.isNull()) return esB;
    // Entities of two different records are left as they are, since the moves work on one member
    // list.
    if (!ra.isNull() && !rb.isNull() && ra != rb) return esB;
    AcDbObject* obj = nullptr;
    bool viaTrans = false;
    Acad::ErrorStatus es = CvOpen(obj, ra.isNull() ? rb : ra, AcDb::kForWrite, viaTrans);
    if (es != Acad::eOk) return es;
    if (auto* rec = CvGroup::cast(obj)) {
        unsigned ia = 0, ib = 0;
        const bool hasA = !ra.isNull() && rec->IndexOfMember(a, ia) == Acad::eOk;
        const bool hasB = !rb.isNull() && rec->IndexOfMember(b, ib) == Acad::eOk;
        // For an empty record this wraps round to the largest unsigned value, but it is read only
        // when hasA holds, and then there is at least one member.
        const unsigned last = static_cast<unsigned>(rec->GetMemberCount()) - 1;
        if (ra.isNull() && hasB) {
            rec->MoveMembers(ib, 0, 1);
        } else if (rb.isNull() && hasA) {
            rec->MoveMembers(ia, last, 1);
        } else if (hasA && hasB) {
            // An exchange: the later one before the earlier, then the
            // earlier to the later's place.
            const unsigned lo = std::min(ia, ib), hi = std::max(ia, ib);
            // With members A B C D, lo = 1 and hi = 3, the first move gives A D B C. That pushes B
            // to lo + 1 = 2, from where the second move takes it to 3: A D C B.
            rec->MoveMembers(hi, lo, 1);
            rec->MoveMembers(lo + 1, hi, 1);
        }
    }
    CvClose(obj, viaTrans);
    return es;
}

// Prints a group's members and, through recursion, its child groups. It closes the dictionary it
// is given, so a caller must not use or close it after the call; a null one stands for the root
// group, which is opened here.
Acad::ErrorStatus GroupManager::ListGroups(AcDbDictionary* dict, int depth) {
    Acad::ErrorStatus es = Acad::eOk;
    if (!dict) {
        es = EnsureRootGroup();
        if (es != Acad::eOk) return es;
        es = acdbOpenObject(dict, m_rootGroup, AcDb::kForRead);
        if (es != Acad::eOk) return es;
    }
    // Two blanks for each level, so depth 2 indents by four; a negative depth counts as 0.
    const std::wstring indent(static_cast<size_t>(depth < 0 ? 0 : depth) * 2, L' ');
    AcDbDictionaryIterator* it = dict->newIterator();
    for (; !it->done(); it->next()) {
        AcDbObject* obj = nullptr;
        es = acdbOpenObject(obj, it->objectId(), AcDb::kForRead);
        if (es != Acad::eOk) continue;
        if (auto* rec = CvGroup::cast(obj)) {
            AcDbObjectIdArray members;
            rec->GetMembers(members, true);
            // The ids are already copied into members, so the record need not stay open while the
            // entities are visited.
            rec->close();
            for (const AcDbObjectId& id : members) {
                AcDbObject* m = nullptr;
                bool viaTrans = false;
                if (CvOpen(m, id, AcDb::kForRead, viaTrans) != Acad::eOk) continue;
                if (AcDbEntity::cast(m))
                    acutPrintf(L"%s%s (%s)\n", indent.c_str(), m->isA()->name(), HandleText(id).c_str());
                CvClose(m, viaTrans);
            }
        } else if (auto* child = AcDbDictionary::cast(obj)) {
            const std::wstring key = it->name();
            acutPrintf(kFrame);
            acutPrintf(L"%sGROUP(%d): %s\n", indent.c_str(), depth + 1, key.c_str());
            // The nested call closes child, which is why this branch has no close of its own.
            es = ListGroups(child, depth + 1);
            acutPrintf(L"%sEND GROUP (%d): %s\n", indent.c_str(), depth + 1, key.c_str());
            acutPrintf(L"%s\n", kFrame);
        } else {
            acutPrintf(L"------ GROUP ERROR --------\n");
            obj->close();
        }
    }
    delete it;
    dict->close();
    return es;
}

// Builds the lookup set once, so the walk through the tree does not search the array again for
// each record.
Acad::ErrorStatus GroupManager::KeepClonedIds(AcDbObjectId group, AcDbObjectIdArray& clonedIds,
                                              AcDb::DeepCloneType type) {
    return KeepClonedIds(group, std::unordered_set<AcDbObjectId>(clonedIds.begin(), clonedIds.end()), type);
}

// Walks the group's tree and has each record it can open for writing apply KeepClonedMembersIn
// with the cloned ids. Nested dictionaries go through this same method, so the check for a newly
// created group is made at each level.
Acad::ErrorStatus GroupManager::KeepClonedIds(AcDbObjectId group,
                                              const std::unordered_set<AcDbObjectId>& clonedIds,
                                              AcDb::DeepCloneType type) {
    AcDbObject* obj = nullptr;
    bool viaTrans = false;
    Acad::ErrorStatus es = CvOpen(obj, group, AcDb::kForRead, viaTrans);
    if (es != Acad::eOk) return es;
    if (type != AcDb::kDcWblock && obj->ownerId() == m_actualGroup) SetGroupChanged(group, kGroupCreated);
    if (auto* dict = AcDbDictionary::cast(obj)) {
        // The ids are copied out first, so nothing done to the entries in the loop below can
        // disturb an iteration over the dictionary.
        std::vector<AcDbObjectId> entries;
        for (const auto& [folded, entry] : dict->entries()) {
            (void)folded;
            entries.push_back(entry.id);
        }
        for (const AcDbObjectId& id : entries) {
            AcDbObject* entry = nullptr;
            bool entryTrans = false;
            es = CvOpen(entry, id, AcDb::kForRead, entryTrans);
            if (es != Acad::eOk) continue;
            if (auto* rec = CvGroup::cast(entry)) {
                if (entryTrans || rec->upgradeOpen() == Acad::eOk)
                    es = rec->KeepClonedMembersIn(clonedIds, type);
                CvClose(entry, entryTrans);
            } else if (AcDbDictionary::cast(entry)) {
                // Closed before the recursion, because the nested call opens the same id for
                // itself.
                CvClose(entry, entryTrans);
                es = KeepClonedIds(id, clonedIds, type);
            } else {
                CvClose(entry, entryTrans);
            }
        }
    }
    CvClose(obj, viaTrans);
    return es;
}

Acad::ErrorStatus GroupManager::StoreDWGSym(AcDbObjectId group, AcGePoint3d base, const ACHAR* file) {
    if (group.isNull()) return Acad::eOk;
    EnsureRootGroup();
    HighlightGroup(group, false);
    AcDbObjectIdArray members;
    Acad::ErrorStatus es = Acad::eOk;
    {
        AcDbObject* obj = nullptr;
        bool viaTrans = false;
        es = CvOpen(obj, group, AcDb::kForRead, viaTrans);
        if (es != Acad::eOk) return es;
        {
            // The inner block ends this transaction before the group is closed below.
            GroupTrans tr(m_document);
            if (tr) {
                if (auto* dict = AcDbDictionary::cast(obj)) es = CollectGroupMembers(dict, members, true);
            }
        }
        CvClose(obj, viaTrans);
    }
    AcadDb* adb = TheAcadDb(m_document);
    // Done before the empty test, so that the test sees the list as it would go to the file.
    adb->AppendAssocObjIds(members);
    if (es != Acad::eOk || members.isEmpty()) return es;
    // Stored as seen in the current UCS: its base point and directions are
    // the symbol's own, which an insertion lays into the UCS it is placed in.
    return adb->WblockWithPreview(members, base, file, true);
}
