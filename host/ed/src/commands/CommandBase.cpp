/*
 * Supplies the selection and message steps that the commands share. A command fills its collector
 * from the pickfirst set or token by token, then drops what lies on locked layers, by a plain rule
 * or by one for copies that exempts the current layer. How many were dropped goes to the session's
 * output, while refused answers go to its error notes.
 */
#include "ed/CommandBase.h"

#include "db/AcDbDatabase.h"
#include "db/AcDbEntity.h"
#include "db/AcDbSymbolTable.h"
#include "ed/EdSession.h"
#include "ed/HostCommandKit.h"
#include "ed/SelectionSets.h"

namespace ed {

void CommandBase::invalid(const std::wstring& message) {
    // An answer out of range has said so already.
    if (answerOutOfRange()) return;
    session().noteError(message + L"\n");
}

// On false the collector is untouched and the command has to ask for objects. On true the
// pickfirst set has been used up.
bool CommandBase::takePickfirst(SelectionCollector& sel) {
    std::vector<AcDbObjectId> ids = pickfirst();
    if (ids.empty()) return false;
    sel.add(ids);
    clearPickfirst();
    return true;
}

// Sets step only when it returns false.
bool CommandBase::selectionDone(SelectionCollector& sel, const Token& t, Step& step) {
    switch (sel.feed(t)) {
    case SelectionCollector::State::More:
        step = Step::More;
        return false;
    case SelectionCollector::State::Cancelled:
        step = Step::Cancelled;
        return false;
    case SelectionCollector::State::Done:
        break;
    }
    return true;
}

void CommandBase::leaveLocked(SelectionCollector& sel) {
    LayerStates layers;
    std::vector<AcDbObjectId> locked;
    for (const AcDbObjectId& id : sel.ids())
        if (layers.locked(id)) locked.push_back(id);
    if (locked.empty()) return;
    sel.remove(locked);
    sayLocked(locked.size());
}

// The current layer never counts as locked here, even when it is. An object or layer that cannot
// be opened counts as not locked.
bool CommandBase::lockedForCopy(const AcDbObjectId& id) {
    AcDbEntity* ent = nullptr;
    if (acdbOpenObject(ent, id, AcDb::kForRead) != Acad::eOk) return false;
    const AcDbObjectId layerId = ent->layerId();
    ent->close();
    AcDbDatabase* db = workingDb();
    if (db && layerId == db->clayer()) return false;
    AcDbLayerTableRecord* layer = nullptr;
    if (acdbOpenObject(layer, layerId, AcDb::kForRead) != Acad::eOk) return false;
    const bool locked = layer->isLocked();
    layer->close();
    return locked;
}

void CommandBase::leaveLockedForCopy(SelectionCollector& sel) {
    std::vector<AcDbObjectId> locked;
    for (const AcDbObjectId& id : sel.ids())
        if (lockedForCopy(id)) locked.push_back(id);
    if (locked.empty()) return;
    sel.remove(locked);
    sayLocked(locked.size());
}

void CommandBase::sayLocked(std::size_t n) {
    if (n > 0)
        session().output(std::to_wstring(n) + (n == 1 ? L" was" : L" were") + L" on a locked layer.\n");
}

} // namespace ed
