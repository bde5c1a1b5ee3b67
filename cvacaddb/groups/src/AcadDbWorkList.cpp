// The per-document selections of AcadDb that live only in memory and know
// the groups: the work list the user collects for the next operation, and
// the display that shows the actual group in front of the rest of the
// drawing. (The temporary entities are the drawing's: AcadDbTmpEntities.cpp.)
//
// The work list keeps its order (callers walk it), so it is an array with a
// count of its ids beside it for the look-ups; large selections then stay
// linear.
#include <unordered_set>

#include "cvacaddb/AcadDbLists.h"
#include "cvacaddb/CorvaneEntityProtocols.h"
#include "cvacaddb/CorvaneVars.h"
#include "cvacaddb/CvAccessors.h"
#include "cvacaddb/CvMessages.h"
#include "cvacaddb/GroupManager.h"
#include "cvacaddb/HiddenLayers.h"
#include "cvacaddb/SelectionSet.h"
#include "db/AcDbDatabase.h"
#include "db/AcDbEntity.h"
#include "db/AcDbIdMapping.h"
#include "db/AcDbSymbolTable.h"
#include "ed/AcApDocManager.h"
#include "ed/AcApLongTransactionManager.h"
#include "ed/aced.h"

namespace {

// Status of SetEntityColor when the display lists are missing.
constexpr auto kNoDisplayLists = static_cast<Acad::ErrorStatus>(15);

using cvidlist::IdCounts;
using IdSet = std::unordered_set<AcDbObjectId>;

// The listed entities the drafter sees: those on a layer frozen or turned
// off since they were listed are neither erased nor grouped with the list,
// and the user is told how many stay as they are.
AcDbObjectIdArray ShownOf(const AcDbObjectIdArray& listed) {
    constexpr int kMsgHiddenUnchanged = 343;
    constexpr int kMsgHiddenUnchangedMany = 344;
    AcDbObjectIdArray shown;
    std::unordered_set<AcDbObjectId> left;
    HiddenLayers hidden;
    for (const AcDbObjectId& id : listed) {
        AcDbEntity* ent = nullptr;
        if (acdbOpenObject(ent, id, AcDb::kForRead) == Acad::eOk) {
            const AcDbObjectId layer = ent->layerId();
            ent->close();
            if (hidden.IsHidden(layer)) {
                left.insert(id);
                continue;
            }
        }
        shown.append(id);
    }
    const int count = static_cast<int>(left.size());
    if (count > 0)
        acutPrintf(L"\n%d %s.\n", count,
                   CvMessageText(count == 1 ? kMsgHiddenUnchanged : kMsgHiddenUnchangedMany).c_str());
    return shown;
}

IdSet SetOf(const AcDbObjectIdArray& ids) {
    IdSet set;
    set.reserve(static_cast<size_t>(ids.length()));
    set.insert(ids.begin(), ids.end());
    return set;
}

// Removes every entry of the list that is in drop, in one pass that stops
// looking once all of them are found (entries taken off in the order they
// were added sit at the front); the counts follow.
void RemoveEvery(AcDbObjectIdArray& list, IdCounts& counts, const IdSet& drop) {
    int expected = 0;
    for (const AcDbObjectId& id : drop)
        expected += counts.Count(id);
    if (expected == 0) return;
    const int length = list.length();
    int kept = 0;
    int read = 0;
    for (int removed = 0; read < length && removed < expected; ++read) {
        const AcDbObjectId id = list[read];
        if (drop.count(id)) {
            counts.Removed(id);
            ++removed;
        } else {
            list[kept++] = id;
        }
    }
    for (; read < length; ++read)
        list[kept++] = list[read];
    list.setLogicalLength(kept);
}

void SetHighlight(const AcDbObjectId& id, bool on) {
    AcDbEntity* ent = nullptr;
    if (acdbOpenObject(ent, id, AcDb::kForRead) != Acad::eOk) return;
    if (on)
        ent->highlight();
    else
        ent->unhighlight();
    ent->close();
}

// Undo recording off for the life of the object (the display marking is no
// change of the drawing a user could take back).
class NoUndo {
public:
    explicit NoUndo(AcDbDatabase* db) : m_db(db) {
        if (m_db) m_db->disableUndoRecording(true);
    }
    ~NoUndo() {
        if (m_db) m_db->disableUndoRecording(false);
    }
    NoUndo(const NoUndo&) = delete;
    NoUndo& operator=(const NoUndo&) = delete;

private:
    AcDbDatabase* m_db;
};

// Makes the entity visible or invisible; the status of opening it.
Acad::ErrorStatus SetVisible(const AcDbObjectId& id, bool visible) {
    AcDbEntity* ent = nullptr;
    const Acad::ErrorStatus es = acdbOpenObject(ent, id, AcDb::kForWrite);
    if (es != Acad::eOk) return es;
    ent->setVisibility(visible ? AcDb::kVisible : AcDb::kInvisible);
    ent->close();
    return Acad::eOk;
}

} // namespace

int AcadDb::SelectMode() const {
    // Without the document's settings the work list is a list of its own.
    if (!m_document || !DoesAcadDbExist(m_document)) return 1;
    CorvaneVars* vars = TheCorvaneVars(AcDb::kForRead, m_document);
    const int mode = vars ? vars->GetSelectMode(false) : 1;
    CloseTheCorvaneVars(m_document);
    return mode;
}

// ---------------------------------------------------------------- work list

void AcadDb::AddToWorkList(const AcDbObjectIdArray* ids) {
    if (!m_workList || !ids || ids == m_workList) return;
    ListIndex& index = Index();
    const bool wasEmpty = m_workList->isEmpty();
    for (const AcDbObjectId& id : *ids) {
        if (!wasEmpty && index.work.Has(id)) continue;
        m_workList->append(id);
        index.work.Added(id);
    }
}

void AcadDb::DropFromWorkList(const AcDbObjectIdArray& ids) {
    if (!m_workList) return;
    RemoveEvery(*m_workList, Index().work, SetOf(ids));
}

void AcadDb::EmptyWorkList() {
    if (!m_workList) return;
    m_workList->removeAll();
    Index().work.Clear();
}

void AcadDb::RemoveFromWorkList(const AcDbObjectIdArray* ids) {
    if (!m_workList || !ids) return;
    // The caller may hand in the work list itself.
    const AcDbObjectIdArray gone = *ids;
    HighlightWorkList(false);
    DropFromWorkList(gone);
    for (const AcDbObjectId& id : gone)
        EraseTmpEntity(id);
}

void AcadDb::ClearWorkList(bool keepTmp) {
    if (!m_workList) return;
    if (keepTmp) {
        ListIndex& index = Index();
        IdSet drop;
        for (const AcDbObjectId& id : *m_workList)
            if (!index.tmp.Has(id)) drop.insert(id);
        RemoveEvery(*m_workList, index.work, drop);
        return;
    }
    HighlightWorkList(false);
    EmptyWorkList();
    EraseTmpEntities();
}

void AcadDb::TakePickfirstSet() {
    // The pickfirst set (cut to the actual group) is emptied, counted and
    // highlighted by the selection; the work list takes it as it is.
    SelectionSet selection;
    selection.SelectPickfirstSet();
    ListIndex& index = Index();
    for (const AcDbObjectId& id : *selection.GetEntities()) {
        m_workList->append(id);
        index.work.Added(id);
    }
}

AcDbObjectIdArray* AcadDb::GetWorkListEntities() {
    if (!m_workList) return nullptr;
    if (SelectMode() == 0) TakePickfirstSet();
    return m_workList;
}

int AcadDb::NumWorkListEntities() const {
    return m_workList ? m_workList->length() : 0;
}

bool AcadDb::IsInWorkList(const AcDbObjectId& id) const {
    return m_workList && Index().work.Has(id);
}

void AcadDb::HighlightWorkList(bool on) {
    if (!m_workList) return;
    if (SelectMode() == 0) {
        // Between operations only temporary entities stay listed.
        ListIndex& index = Index();
        IdSet drop;
        for (const AcDbObjectId& id : *m_workList) {
            if (index.tmp.Has(id) || drop.count(id)) continue;
            SetHighlight(id, false);
            drop.insert(id);
        }
        RemoveEvery(*m_workList, index.work, drop);
    }
    for (const AcDbObjectId& id : *m_workList)
        SetHighlight(id, on);
}

void AcadDb::UpdateWorkList() {
    if (!m_workList || SelectMode() == 0 || !DoesAcadDbExist(m_document)) return;
    HighlightWorkList(false);
    // The group manager consumes the entries it expands: the work list then
    // takes the whole groups as an empty list takes an array.
    AcDbObjectIdArray groups;
    TheGroupMgr(m_document)->GetGroupEntities(*m_workList, groups, false);
    AddToWorkList(&groups);
    acedCommandS(RTSTR, L"_redraw", RTNONE);
    HighlightWorkList(true);
}

void AcadDb::EraseWorkList() {
    if (!m_workList) return;
    if (SelectMode() == 0) GetWorkListEntities();
    const AcDbObjectIdArray doomed = ShownOf(*m_workList);
    for (const AcDbObjectId& id : doomed)
        EraseEntity(id, true);
    HighlightWorkList(false);
    EmptyWorkList();
    EraseTmpEntities();
}

Acad::ErrorStatus AcadDb::CreateGroupFromList() {
    if (!m_workList) return Acad::eOk;
    if (SelectMode() == 0) GetWorkListEntities();
    if (m_workList->isEmpty() || !DoesAcadDbExist(m_document)) return Acad::eOk;
    // A copy: the group editor, told of the new group, may touch the list.
    AcDbObjectIdArray members = ShownOf(*m_workList);
    if (members.isEmpty()) return Acad::eOk;
    const Acad::ErrorStatus es = TheGroupMgr(m_document)->CreateNewGroup(members);
    if (es != Acad::eOk) return es;
    HighlightWorkList(false);
    EmptyWorkList();
    EraseTmpEntities();
    return Acad::eOk;
}

void AcadDb::RemoveErasedEntitiesFromWorkList() {
    if (!m_workList) return;
    AcDbObjectIdArray erased;
    for (const AcDbObjectId& id : *m_workList) {
        AcDbObject* obj = nullptr;
        if (acdbOpenObject(obj, id, AcDb::kForRead, true) != Acad::eOk) continue;
        if (obj->isErased()) erased.append(id);
        obj->close();
    }
    HighlightWorkList(false);
    DropFromWorkList(erased);
    for (const AcDbObjectId& id : erased)
        EraseTmpEntity(id);
}

Acad::ErrorStatus AcadDb::AddTmpEntitiesToWorkList() {
    if (m_tmpEntities && !m_tmpEntities->isEmpty()) {
        const AcDbObjectIdArray tmp = *m_tmpEntities;
        AddToWorkList(&tmp);
    }
    return Acad::eOk;
}

// ---------------------------------------------------------------- actual-group display

Acad::ErrorStatus AcadDb::SetEntityColor(int mode) {
    if (!m_hidden || !m_shownGroup || !m_database) return kNoDisplayLists;

    if (mode == -1) {
        // Every entity back to its stored display.
        NoUndo noUndo(m_database);
        AcDbBlockTableRecord* ms = nullptr;
        Acad::ErrorStatus es = acdbOpenObject(ms, GetModelBlockId(), AcDb::kForRead);
        if (es != Acad::eOk) return es;
        AcDbBlockTableRecordIterator* it = nullptr;
        es = ms->newIterator(it);
        AcDbObjectIdArray ids;
        for (; es == Acad::eOk && !it->done(); it->step()) {
            AcDbObjectId id;
            if (it->getEntityId(id) == Acad::eOk) ids.append(id);
        }
        delete it;
        ms->close();
        for (const AcDbObjectId& id : ids) {
            AcDbEntity* ent = nullptr;
            if (acdbOpenObject(ent, id, AcDb::kForWrite) != Acad::eOk) continue;
            if (CorvaneEntityProtocols* proto = CvEntityProtocolsOf(ent)) proto->SetDisplayMode(ent, 0, true);
            ent->close();
        }
        return es;
    }

    Acad::ErrorStatus status = Acad::eOk;
    AcDbIdMapping errors;
    // The running display of the previous actual group is handed back.
    const AcDbObjectId running = acapLongTransactionManager->currentLongTransactionFor(m_document);
    if (!running.isNull()) status = acapLongTransactionManager->checkIn(running, errors, true);

    GroupManager* groups = DoesAcadDbExist(m_document) ? TheGroupMgr(m_document) : nullptr;
    const bool inGroup = groups && groups->GetActualGroupDictId() != groups->GetRootGroupDictId();
    AcDbObjectIdArray groupEntities;
    if (mode != 0 && inGroup) {
        groups->GetActualGroupEntities(groupEntities);
        // The group's entities are edited in place: the host shows the rest
        // of the drawing faded, as in its reference editing.
        AcDbObjectIdArray checkOut(groupEntities.length() + 1);
        checkOut.append(AcDbObjectId::kNull);
        checkOut.append(groupEntities);
        AcDbObjectId transId;
        status = acapLongTransactionManager->checkOut(transId, checkOut, GetModelBlockId(), errors);
    }
    ShowActualGroup(mode == 2 && inGroup, groupEntities);
    return status;
}

Acad::ErrorStatus AcadDb::ShowActualGroup(bool hide, const AcDbObjectIdArray& groupEntities) {
    Acad::ErrorStatus status = Acad::eOk;
    const auto keep = [&status](Acad::ErrorStatus es) {
        if (es != Acad::eOk) status = es;
    };
    {
        NoUndo noUndo(m_database);
        if (hide && !groupEntities.isEmpty()) {
            const IdSet group = SetOf(groupEntities);
            // What is hidden already (nothing, coming from the normal display).
            IdSet hidden = SetOf(*m_hidden);
            if (!m_shownGroup->isEmpty()) {
                // From one hidden set to the next without showing everything
                // in between.
                const IdSet shown = SetOf(*m_shownGroup);
                for (const AcDbObjectId& id : *m_shownGroup) {
                    if (group.count(id)) continue;
                    AcDbEntity* ent = nullptr;
                    const Acad::ErrorStatus es = acdbOpenObject(ent, id, AcDb::kForWrite);
                    keep(es);
                    if (es != Acad::eOk) continue;
                    if (ent->visibility() == AcDb::kVisible) {
                        ent->setVisibility(AcDb::kInvisible);
                        if (hidden.insert(id).second) m_hidden->append(id);
                    }
                    ent->close();
                }
                IdSet shownAgain;
                for (const AcDbObjectId& id : groupEntities) {
                    if (shown.count(id) || !hidden.count(id) || shownAgain.count(id)) continue;
                    const Acad::ErrorStatus es = SetVisible(id, true);
                    keep(es);
                    if (es == Acad::eOk) shownAgain.insert(id);
                }
                if (!shownAgain.empty()) {
                    AcDbObjectIdArray rest(m_hidden->length());
                    for (const AcDbObjectId& id : *m_hidden)
                        if (!shownAgain.count(id)) rest.append(id);
                    *m_hidden = std::move(rest);
                }
                m_shownGroup->removeAll();
            } else {
                AcDbBlockTableRecord* ms = nullptr;
                Acad::ErrorStatus es = acdbOpenObject(ms, GetModelBlockId(), AcDb::kForRead);
                keep(es);
                AcDbObjectIdArray all;
                AcDbBlockTableRecordIterator* it = nullptr;
                if (es == Acad::eOk && ms->newIterator(it) == Acad::eOk) {
                    for (; !it->done(); it->step()) {
                        AcDbObjectId id;
                        if (it->getEntityId(id) == Acad::eOk && !group.count(id)) all.append(id);
                    }
                    delete it;
                }
                if (ms) ms->close();
                for (const AcDbObjectId& id : all) {
                    AcDbEntity* ent = nullptr;
                    es = acdbOpenObject(ent, id, AcDb::kForRead);
                    keep(es);
                    if (es != Acad::eOk) continue;
                    if (ent->visibility() == AcDb::kVisible && ent->upgradeOpen() == Acad::eOk) {
                        ent->setVisibility(AcDb::kInvisible);
                        if (hidden.empty() || hidden.insert(id).second) m_hidden->append(id);
                    }
                    ent->close();
                }
            }
            m_shownGroup->append(groupEntities);
        } else {
            // Back to normal: everything hidden for a group shows again.
            for (const AcDbObjectId& id : *m_hidden)
                keep(SetVisible(id, true));
            m_hidden->removeAll();
            m_shownGroup->removeAll();
        }
    }
    ads_regen();
    return status;
}
