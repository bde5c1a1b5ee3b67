// The group manager's life cycle, its list of new entities, the actual
// group, membership and the change notification.
#include "cvacaddb/GroupManager.h"

#include <bit>
#include <cstdint>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "cvacaddb/AcadDb.h"
#include "cvacaddb/CorvaneVars.h"
#include "cvacaddb/CvAccessors.h"
#include "cvacaddb/CvGroup.h"
#include "cvacaddb/DocumentData.h"
#include "cvacaddb/DocumentGroups.h"
#include "cvacaddb/SessionModes.h"
#include "CvOpen.h"
#include "GroupTrans.h"
#include "LockedMembers.h"
#include "PartLinks.h"
#include "db/AcDbAttributeDefinition.h"
#include "db/AcDbDictionary.h"
#include "db/AcDbEntity.h"
#include "db/AcDbLongTransaction.h"
#include "db/AcDbPolyFaceMesh.h"
#include "ed/AcApDocManager.h"
#include "ed/AcApLongTransactionManager.h"

namespace {

// The group editor's function, one for the process.
GroupManager::GedCallback g_ged = nullptr;

// The group's settings value GroupMode of the document (1 without settings).
int GroupModeOf(AcApDocument* doc) {
    CorvaneVars* vars = TheCorvaneVars(AcDb::kForRead, doc);
    return vars ? vars->GetGroupMode(true) : 1;
}

// The document's current long transaction opened for write, or null.
AcDbLongTransaction* OpenLongTransaction(AcApDocument* doc) {
    if (!doc) return nullptr;
    const AcDbObjectId lt = acapLongTransactionManager->currentLongTransactionFor(doc);
    if (lt.isNull()) return nullptr;
    AcDbObject* obj = nullptr;
    bool viaTrans = false;
    if (CvOpen(obj, lt, AcDb::kForWrite, viaTrans) != Acad::eOk) return nullptr;
    if (auto* trans = AcDbLongTransaction::cast(obj)) return trans;
    CvClose(obj, viaTrans);
    return nullptr;
}

// The ids of a selection while it is consumed: open addressing in one block
// of memory, where a node-based set would allocate a node for every id (a
// selection of a large drawing holds hundreds of thousands).
// The block is the manager's, kept from one call to the next: a large
// selection is expanded again and again while it is picked, and a block
// freed and taken anew would be faulted in anew each time.
class PendingIds {
public:
    PendingIds(const AcDbObjectIdArray& ids, std::vector<std::uintptr_t>& kept) : m_kept(kept) {
        m_slots.swap(kept); // a nested call finds none and makes its own
        std::size_t size = 16;
        while (size < 2 * static_cast<std::size_t>(ids.length()))
            size *= 2;
        if (m_slots.capacity() > 4 * size) std::vector<std::uintptr_t>().swap(m_slots); // far too large now
        m_slots.assign(size, kEmpty);
        for (const AcDbObjectId& id : ids) {
            if (id.isNull()) {
                m_null = true;
                continue;
            }
            std::size_t at = Home(id);
            while (m_slots[at] != kEmpty && m_slots[at] != Key(id))
                at = (at + 1) & (m_slots.size() - 1);
            m_slots[at] = Key(id);
        }
    }

    ~PendingIds() { m_kept.swap(m_slots); }
    PendingIds(const PendingIds&) = delete;
    PendingIds& operator=(const PendingIds&) = delete;

    bool contains(const AcDbObjectId& id) const {
        if (id.isNull()) return m_null;
        return m_slots[Find(id)] == Key(id);
    }

    // The slot keeps a mark, so that the ids placed past it are still found.
    void erase(const AcDbObjectId& id) {
        if (id.isNull()) {
            m_null = false;
            return;
        }
        const std::size_t at = Find(id);
        if (m_slots[at] == Key(id)) m_slots[at] = kErased;
    }

private:
    static constexpr std::uintptr_t kEmpty = 0, kErased = 1; // stubs are aligned: never 1

    static std::uintptr_t Key(const AcDbObjectId& id) { return reinterpret_cast<std::uintptr_t>(id.stub()); }

    std::size_t Home(const AcDbObjectId& id) const {
        return static_cast<std::size_t>((Key(id) >> 4) * 0x9E3779B97F4A7C15ull >> 20) & (m_slots.size() - 1);
    }

    // The slot of the id, or the empty slot that ends its run.
    std::size_t Find(const AcDbObjectId& id) const {
        std::size_t at = Home(id);
        while (m_slots[at] != kEmpty && m_slots[at] != Key(id))
            at = (at + 1) & (m_slots.size() - 1);
        return at;
    }

    std::vector<std::uintptr_t> m_slots;
    std::vector<std::uintptr_t>& m_kept;
    bool m_null = false;
};

} // namespace

// An entity erased is looked up in the new-entities list; most are not in
// it, and a long list searched for each of many erasures in a row would make
// the work quadratic. Once the list is long, counts of its ids answer at
// once; a removal is counted and taken out of the list at its next read.
// A short list is searched as it is, so a list that is filled and emptied
// without erasures (the usual command) costs nothing more.
struct GroupManager::NewEntityCounts {
    static constexpr int kCountFrom = 64;
    bool counting = false;
    std::unordered_map<AcDbObjectId, int> listed;
    // First occurrences still to be taken out, per id.
    std::unordered_map<AcDbObjectId, int> removed;
    // A bit for each id counted (at least sixteen bits per id): an id whose
    // bit is clear is not listed. Small enough to stay in the cache while the
    // entities of a large drawing stream past, where the map would be missed.
    std::vector<std::uint64_t> seen;
    unsigned seenShift = 64;

    void Start(const AcDbObjectIdArray& list) {
        counting = true;
        for (const AcDbObjectId& id : list)
            Add(id);
    }
    void Add(const AcDbObjectId& id) {
        if (++listed[id] == 1) See(id);
    }
    bool MayHold(const AcDbObjectId& id) const {
        if (seen.empty()) return !listed.empty();
        const std::size_t bit = Bit(id);
        return (seen[bit / 64] >> (bit % 64)) & 1;
    }
    // Fresh maps give the storage of a long list back (a cleared map would
    // keep its buckets and sweep them at every later clear).
    void Clear() {
        counting = false;
        if (!listed.empty()) listed = {};
        if (!removed.empty()) removed = {};
        std::vector<std::uint64_t>().swap(seen);
        seenShift = 64;
    }

private:
    std::size_t Bit(const AcDbObjectId& id) const {
        const auto key = reinterpret_cast<std::uintptr_t>(id.stub()) >> 4;
        return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> seenShift);
    }
    void See(const AcDbObjectId& id) {
        if (listed.size() * 16 > seen.size() * 64) {
            // Twice the bits, marked again from the ids counted.
            std::size_t words = seen.empty() ? 64 : seen.size() * 2;
            while (listed.size() * 16 > words * 64)
                words *= 2;
            seen.assign(words, 0);
            seenShift = 64 - static_cast<unsigned>(std::countr_zero(words * 64));
            for (const auto& entry : listed)
                Mark(entry.first);
            return;
        }
        Mark(id);
    }
    void Mark(const AcDbObjectId& id) {
        const std::size_t bit = Bit(id);
        seen[bit / 64] |= std::uint64_t(1) << (bit % 64);
    }
};

GroupManager::GroupManager()
    : m_newCounts(std::make_unique<NewEntityCounts>()), m_partLinks(std::make_unique<PartLinkStore>()) {}

GroupManager::~GroupManager() {
    delete m_newEntities;
    m_newEntities = nullptr;
    m_rootGroup.setNull();
    m_actualGroup.setNull();
    delete m_textMap;
    m_textMap = nullptr;
}

Acad::ErrorStatus GroupManager::Init(AcApDocument* doc) {
    if (!m_newEntities) m_newEntities = new AcDbObjectIdArray(kNewEntitiesRoom, kNewEntitiesGrowth);
    if (!m_textMap) m_textMap = new std::map<std::wstring, std::wstring>;
    m_document = doc;
    // The audit mode is the editor reactor's (the start flag GroupAuditMode).
    const int auditMode = TheSessionModes().editor.auditGroupMode;
    return PurgeEmptyGroups(auditMode == 2 ? 2 : 1);
}

GroupManager* MakeDocumentGroupManager(DocumentData* rec, AcApDocument* doc) {
    auto* groups = new GroupManager;
    rec->SetGroupManager(groups, [](GroupManager* made) { delete made; });
    groups->Init(doc);
    return groups;
}

GroupManager* TheGroupMgr(AcApDocument* doc) {
    if (!doc) doc = acDocManager->curDocument();
    DocumentData* rec = CvDocumentDataOrAbort(doc);
    if (!rec->GetGroupManager()) MakeDocumentGroupManager(rec, doc);
    return rec->GetGroupManager();
}

void GroupManager::ResetForTests() {
    g_ged = nullptr;
}

// ---------------------------------------------------------------- new entities

void GroupManager::AddToNewEntities(AcDbObjectId id) {
    if (!m_newEntities) return;
    m_newEntities->append(id);
    if (m_newCounts->counting) m_newCounts->Add(id);
    // Entities made during a reference edit belong to the edit.
    if (AcDbLongTransaction* trans = OpenLongTransaction(m_document)) {
        trans->addToWorkSet(id);
        trans->close();
    }
}

void GroupManager::RemoveFromNewEntities(AcDbObjectId id) {
    if (!m_newEntities) return;
    if (!m_newCounts->counting) {
        if (m_newEntities->length() < NewEntityCounts::kCountFrom) {
            const int at = m_newEntities->find(id);
            if (at >= 0) m_newEntities->removeAt(at);
            return;
        }
        m_newCounts->Start(*m_newEntities);
    }
    if (!m_newCounts->MayHold(id)) return;
    const auto it = m_newCounts->listed.find(id);
    if (it == m_newCounts->listed.end()) return;
    if (--it->second == 0) m_newCounts->listed.erase(it);
    ++m_newCounts->removed[id];
}

void GroupManager::RemoveFromNewEntities(const AcDbObjectIdArray& ids) {
    for (const AcDbObjectId& id : ids)
        RemoveFromNewEntities(id);
}

void GroupManager::ApplyNewEntityRemovals() const {
    std::unordered_map<AcDbObjectId, int>& doomed = m_newCounts->removed;
    if (!m_newEntities || doomed.empty()) return;
    // The first occurrences go, as many of each id as were removed.
    AcDbObjectIdArray& list = *m_newEntities;
    int kept = 0;
    for (int i = 0; i < list.length(); ++i) {
        const auto it = doomed.find(list[i]);
        if (it != doomed.end() && it->second > 0) {
            --it->second;
            continue;
        }
        list[kept++] = list[i];
    }
    list.setLogicalLength(kept);
    doomed = {};
}

void GroupManager::DropFromNewEntities(const std::unordered_set<AcDbObjectId>& ids) {
    if (!m_newEntities || ids.empty()) return;
    if (m_newCounts->counting) {
        for (const AcDbObjectId& id : ids)
            while (m_newCounts->listed.count(id))
                RemoveFromNewEntities(id);
        return;
    }
    AcDbObjectIdArray& list = *m_newEntities;
    int kept = 0;
    for (int i = 0; i < list.length(); ++i)
        if (!ids.count(list[i])) list[kept++] = list[i];
    list.setLogicalLength(kept);
}

void GroupManager::GetNewEntities(AcDbObjectIdArray& out) const {
    ApplyNewEntityRemovals();
    if (m_newEntities)
        out = *m_newEntities;
    else
        out.removeAll();
}

AcDbObjectId GroupManager::GetLastNewEntity() const {
    ApplyNewEntityRemovals();
    if (!m_newEntities || m_newEntities->isEmpty()) return AcDbObjectId();
    return m_newEntities->last();
}

void GroupManager::ClearNewEntities() {
    if (!m_newEntities) return;
    // A fresh array gives the storage of a long list back.
    delete m_newEntities;
    m_newEntities = new AcDbObjectIdArray(kNewEntitiesRoom, kNewEntitiesGrowth);
    m_newCounts->Clear();
}

Acad::ErrorStatus GroupManager::AddNewEntitiesToActualGroup(bool keepList) {
    ApplyNewEntityRemovals();
    if (!m_newEntities || m_newEntities->isEmpty()) return Acad::eOk;
    Acad::ErrorStatus es = Acad::eOk;
    // While the root is actual the entities stay without a record: they
    // belong to the root.
    if (!RootGroupIsActual()) {
        AcDbObject* obj = nullptr;
        bool viaTrans = false;
        if (CvOpen(obj, m_actualGroup, AcDb::kForRead, viaTrans) == Acad::eOk) {
            if (auto* dict = AcDbDictionary::cast(obj)) {
                CvGroup* record = nullptr;
                es = GetGroupRecord(dict, record, AcDb::kForWrite);
                if (es == Acad::eOk) {
                    // Listed, erased or locked entities are refused; the rest join.
                    for (const AcDbObjectId& id : *m_newEntities)
                        record->AddMember(id);
                    record->close();
                }
            }
            CvClose(obj, viaTrans);
        }
    }
    if (!keepList) ClearNewEntities();
    return es;
}

Acad::ErrorStatus GroupManager::AddNewEntitiesToGroup(AcDbObjectId record, AcDbObjectId replaced) {
    ApplyNewEntityRemovals();
    if (!m_newEntities || m_newEntities->isEmpty()) return Acad::eOk;
    Acad::ErrorStatus es = Acad::eOk;
    if (!record.isNull()) {
        CvGroup* rec = nullptr;
        es = acdbOpenObject(rec, record, AcDb::kForWrite);
        if (es == Acad::eOk) {
            unsigned place = 0;
            const bool inPlace = !replaced.isNull() && rec->IndexOfMember(replaced, place) == Acad::eOk;
            AcDbObjectId first;
            for (const AcDbObjectId& id : *m_newEntities)
                if (rec->AddMember(id) == Acad::eOk && first.isNull()) first = id;
            unsigned at = 0;
            if (inPlace && !first.isNull() && rec->IndexOfMember(first, at) == Acad::eOk) {
                rec->MoveMembers(at, place, 1);
                rec->TakePlace(replaced, first);
            }
            rec->close();
        }
    }
    ClearNewEntities();
    return es;
}

Acad::ErrorStatus GroupManager::AssignEntitiesToGroup(AcDbObjectIdArray& entities, AcDbObjectId group) {
    Acad::ErrorStatus es = EnsureRootGroup();
    if (es != Acad::eOk) return es;
    GroupTrans tr(m_document);
    if (!tr) return Acad::eNoActiveTransactions;
    if (group.isNull()) group = m_actualGroup;
    AcDbObject* obj = nullptr;
    es = tr.get(obj, group, AcDb::kForRead);
    auto* dict = AcDbDictionary::cast(obj);
    if (!dict) return es;
    AcDbObjectId target;
    es = dict->getAt(CvGroup::kRecordKey, target);
    if (es == Acad::eKeyNotFound) {
        CvGroup* record = nullptr;
        es = GetGroupRecord(dict, record, AcDb::kForRead);
        if (record) {
            target = record->objectId();
            record->close();
        }
    }
    if (target.isNull()) return es;
    if (LeaveOutLockedMembers(entities, target) > 0 && entities.isEmpty()) return Acad::eOnLockedLayer;
    AcDbLongTransaction* longTrans = OpenLongTransaction(m_document);
    // Each record is opened once for the whole list and left in one pass: a
    // record opened per entity was copied for undo each time and searched
    // per entity, quadratic in the entities moved.
    struct Leaving {
        CvGroup* record = nullptr;
        bool viaTrans = false;
        std::unordered_set<AcDbObjectId> ids;
    };
    std::unordered_map<AcDbObjectId, Leaving> leaving;
    AcDbObjectIdArray moving;
    for (const AcDbObjectId& id : entities) {
        AcDbObject* entObj = nullptr;
        es = tr.get(entObj, id, AcDb::kForWrite);
        auto* ent = AcDbEntity::cast(entObj);
        if (!ent) continue;
        const AcDbObjectId present = CvFirstGroupReactor(ent);
        if (present == target) continue;
        if (!present.isNull()) {
            auto it = leaving.find(present);
            if (it == leaving.end()) {
                Leaving old;
                AcDbObject* obj = nullptr;
                if (CvOpen(obj, present, AcDb::kForWrite, old.viaTrans) == Acad::eOk) {
                    old.record = CvGroup::cast(obj);
                    if (!old.record) CvClose(obj, old.viaTrans);
                }
                it = leaving.emplace(present, std::move(old)).first;
            }
            // The origin marker stays with its group.
            if (it->second.record && it->second.record->GetOriginId() == id) continue;
            it->second.ids.insert(id);
        }
        moving.append(id);
    }
    for (auto& [record, old] : leaving) {
        if (!old.record) continue;
        if (!old.ids.empty()) old.record->RemoveMembers(old.ids);
        CvClose(old.record, old.viaTrans);
    }
    AcDbObject* targetObj = nullptr;
    bool viaTrans = false;
    es = moving.isEmpty() ? es : CvOpen(targetObj, target, AcDb::kForWrite, viaTrans);
    if (targetObj) {
        if (auto* record = CvGroup::cast(targetObj)) {
            for (const AcDbObjectId& id : moving) {
                record->AddMember(id);
                if (longTrans) longTrans->addToWorkSet(id);
            }
        }
        CvClose(targetObj, viaTrans);
    }
    if (longTrans) longTrans->close();
    return es;
}

Acad::ErrorStatus GroupManager::MoveEntityBetweenRecords(AcDbObjectId entity, AcDbObjectId oldRecord,
                                                         AcDbObjectId newRecord) {
    Acad::ErrorStatus es = Acad::eOk;
    if (!oldRecord.isNull()) {
        AcDbObject* obj = nullptr;
        bool viaTrans = false;
        es = CvOpen(obj, oldRecord, AcDb::kForWrite, viaTrans);
        if (es == Acad::eOk) {
            if (auto* rec = CvGroup::cast(obj)) {
                // The origin marker stays with its group.
                if (rec->GetOriginId() == entity) {
                    CvClose(obj, viaTrans);
                    return Acad::eOk;
                }
                rec->RemoveMember(entity);
            }
            CvClose(obj, viaTrans);
        }
    }
    if (newRecord.isNull()) return es;
    AcDbObject* obj = nullptr;
    bool viaTrans = false;
    es = CvOpen(obj, newRecord, AcDb::kForWrite, viaTrans);
    if (es != Acad::eOk) return es;
    if (auto* rec = CvGroup::cast(obj)) rec->AddMember(entity);
    CvClose(obj, viaTrans);
    return Acad::eOk;
}

Acad::ErrorStatus GroupManager::RemoveEntityFromGroup(AcDbObjectId entity, AcDbObjectId record) {
    if (record.isNull()) return Acad::eOk;
    CvGroup* rec = nullptr;
    Acad::ErrorStatus es = acdbOpenObject(rec, record, AcDb::kForWrite);
    if (es != Acad::eOk) return es;
    es = rec->RemoveMember(entity);
    rec->close();
    return es;
}

// ---------------------------------------------------------------- actual group

void GroupManager::SetNewActualGroup(AcDbObjectId group, bool notify) {
    // Attribute editing ends on the group that stops being actual.
    EditActualGroupAttributes(false);
    m_actualGroup = group;
    if (!notify) return;
    // The display marking follows the actual group.
    if (m_document && DoesAcadDbExist(m_document)) {
        CorvaneVars* vars = TheCorvaneVars(AcDb::kForRead, m_document);
        const int mode = vars ? vars->GetGroupColor(false) : 0;
        CloseTheCorvaneVars(m_document);
        TheAcadDb(m_document)->SetEntityColor(mode);
    }
    SetGroupChanged(m_actualGroup, kActualGroupChanged);
}

void GroupManager::SetRootGroup(bool notify) {
    SetNewActualGroup(m_rootGroup, notify);
}

Acad::ErrorStatus GroupManager::SetGroupUp(bool notify) {
    Acad::ErrorStatus es = EnsureRootGroup();
    if (es != Acad::eOk) return es;
    if (RootGroupIsActual()) return Acad::eOk;
    AcDbObject* obj = nullptr;
    bool viaTrans = false;
    AcDbObjectId parent;
    es = CvOpen(obj, m_actualGroup, AcDb::kForRead, viaTrans);
    if (es == Acad::eOk) {
        parent = obj->ownerId();
        CvClose(obj, viaTrans);
    }
    SetNewActualGroup(parent, notify);
    return es;
}

// ---------------------------------------------------------------- members of groups

Acad::ErrorStatus GroupManager::CollectGroupMembers(AcDbDictionary* group, AcDbObjectIdArray& out,
                                                    bool withMarkers) {
    if (!group) return Acad::eNullObjectPointer;
    Acad::ErrorStatus es = Acad::eOk;
    AcDbDictionaryIterator* it = group->newIterator();
    for (; !it->done(); it->next()) {
        AcDbObject* obj = nullptr;
        bool viaTrans = false;
        es = CvOpen(obj, it->objectId(), AcDb::kForRead, viaTrans);
        if (es != Acad::eOk) continue;
        if (auto* rec = CvGroup::cast(obj)) {
            AcDbObjectIdArray members;
            rec->GetMembers(members, withMarkers);
            out.append(members);
        } else if (auto* child = AcDbDictionary::cast(obj)) {
            es = CollectGroupMembers(child, out, withMarkers);
        }
        CvClose(obj, viaTrans);
    }
    delete it;
    return es;
}

Acad::ErrorStatus GroupManager::GetGroupEntities(AcDbDictionary* group, AcDbObjectIdArray& out) {
    GroupTrans tr(m_document);
    if (!tr) return Acad::eOk;
    return CollectGroupMembers(group, out, true);
}

Acad::ErrorStatus GroupManager::GetGroupEntities(AcDbObjectId entityOrGroup, AcDbObjectIdArray& out) {
    EnsureRootGroup();
    if (entityOrGroup.isNull()) return Acad::eOk;
    if (GroupModeOf(m_document) == 0) {
        out.append(entityOrGroup);
        return Acad::eOk;
    }
    GroupTrans tr(m_document);
    if (!tr) return Acad::eOk;
    AcDbObject* obj = nullptr;
    Acad::ErrorStatus es = tr.get(obj, entityOrGroup, AcDb::kForRead);
    if (es != Acad::eOk) return es;
    if (auto* ent = AcDbEntity::cast(obj)) {
        const AcDbObjectId g = GetGroupOfRecord(CvFirstGroupReactor(ent));
        if (g == m_actualGroup) {
            out.append(entityOrGroup);
            return Acad::eOk;
        }
        const AcDbObjectId top = GetTopGroupBelow(g);
        if (top.isNull()) return es;
        AcDbObject* topObj = nullptr;
        es = tr.get(topObj, top, AcDb::kForRead);
        if (auto* dict = AcDbDictionary::cast(topObj)) es = CollectGroupMembers(dict, out, true);
    } else if (auto* dict = AcDbDictionary::cast(obj)) {
        es = CollectGroupMembers(dict, out, true);
    }
    return es;
}

Acad::ErrorStatus GroupManager::GetActualGroupEntities(AcDbObjectIdArray& out) {
    Acad::ErrorStatus es = EnsureRootGroup();
    if (es != Acad::eOk) return es;
    if (RootGroupIsActual()) return Acad::eNotAMember;
    GroupTrans tr(m_document);
    if (!tr) return Acad::eOk;
    AcDbObject* obj = nullptr;
    es = tr.get(obj, m_actualGroup, AcDb::kForRead);
    if (auto* dict = AcDbDictionary::cast(obj)) es = CollectGroupMembers(dict, out, true);
    return es;
}

Acad::ErrorStatus GroupManager::GetGroupEntities(AcDbObjectIdArray& selection, AcDbObjectIdArray& out,
                                                 bool wholeGroupsOnly) {
    Acad::ErrorStatus es = EnsureRootGroup();
    if (es != Acad::eOk) return es;
    if (GroupModeOf(m_document) == 0) {
        if (&selection != &out) out = selection;
        return Acad::eOk;
    }
    GroupTrans tr(m_document);
    if (!tr) return Acad::eOk;
    // What is left of the selection, as a set: the picks are consumed in
    // order, whole groups at a time.
    // The selection itself is read: it changes only after the loop.
    PendingIds pending(selection, m_pendingSlots);
    AcDbObjectIdArray expanded;
    for (const AcDbObjectId& pick : selection) {
        if (!pending.contains(pick)) continue;
        AcDbObject* obj = nullptr;
        es = tr.get(obj, pick, AcDb::kForRead);
        auto* ent = AcDbEntity::cast(obj);
        // An id that does not open or is no entity is dropped.
        if (!ent) {
            pending.erase(pick);
            continue;
        }
        const AcDbObjectId g = GetGroupOfRecord(CvFirstGroupReactor(ent));
        if (g == m_actualGroup) {
            expanded.append(pick);
            pending.erase(pick);
            continue;
        }
        const AcDbObjectId top = GetTopGroupBelow(g);
        AcDbObject* topObj = nullptr;
        auto* dict =
            top.isNull() ? nullptr : (tr.get(topObj, top, AcDb::kForRead), AcDbDictionary::cast(topObj));
        AcDbObjectIdArray all;
        if (dict) es = CollectGroupMembers(dict, all, true);
        // A group that cannot be expanded (or does not hold the pick) leaves
        // the pick alone.
        if (!dict || !all.contains(pick)) {
            expanded.append(pick);
            pending.erase(pick);
            continue;
        }
        bool take = true;
        if (wholeGroupsOnly) {
            AcDbObjectIdArray plain;
            CollectGroupMembers(dict, plain, false);
            for (const AcDbObjectId& id : plain) {
                if (pending.contains(id)) continue;
                // Members the window could not catch do not count.
                AcDbObject* m = nullptr;
                if (tr.get(m, id, AcDb::kForRead) != Acad::eOk) continue;
                auto* e = AcDbEntity::cast(m);
                if (!e || e->visibility() != AcDb::kVisible || AcDbPolyFaceMesh::cast(e)) continue;
                if (auto* def = AcDbAttributeDefinition::cast(e); def && def->isInvisible()) continue;
                take = false;
                break;
            }
        }
        if (take) expanded.append(all);
        for (const AcDbObjectId& id : all)
            pending.erase(id);
        pending.erase(pick);
    }
    selection.removeAll();
    out.append(expanded);
    return es;
}

void GroupManager::IsInActualGroup(AcDbObjectIdArray& entities) {
    AcDbObjectIdArray members;
    if (GetActualGroupEntities(members) != Acad::eOk) return;
    const std::unordered_set<AcDbObjectId> in(members.begin(), members.end());
    AcDbObjectIdArray kept;
    for (const AcDbObjectId& id : entities)
        if (in.count(id)) kept.append(id);
    entities = kept;
}

bool GroupManager::IsInActualGroup(AcDbObjectId entity) {
    if (EnsureRootGroup() != Acad::eOk || RootGroupIsActual()) return true;
    GroupTrans tr(m_document, false);
    if (!tr) return true;
    AcDbObject* obj = nullptr;
    if (tr.get(obj, entity, AcDb::kForRead) != Acad::eOk) return true;
    auto* ent = AcDbEntity::cast(obj);
    if (!ent) return true;
    const AcDbObjectId top = GetTopGroupBelow(GetGroupOfRecord(CvFirstGroupReactor(ent)));
    if (top == m_actualGroup) return true;
    AcDbObject* topObj = nullptr;
    if (tr.get(topObj, top, AcDb::kForRead) != Acad::eOk) return false;
    return topObj->ownerId() == m_actualGroup;
}

// ---------------------------------------------------------------- notification

void GroupManager::RegisterGed(GedCallback callback) {
    g_ged = callback;
}

GroupManager::GedCallback GroupManager::GetRegisteredGed() {
    return g_ged;
}

void GroupManager::SetGroupChanged(AcDbObjectId group, ChangeReason reason) {
    if (!m_editorUpdateMode || !g_ged) return;
    AcDbObjectId copy = group;
    g_ged(m_document, &copy, reason);
}
