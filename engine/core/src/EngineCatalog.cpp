/*
 * Holds the process-wide message catalogue and builds the layer checks and their user reports on
 * it. The two Leave functions share one pattern: they sort the ids into kept and left, replace the
 * caller's list if something left, and report and return the number of distinct ids removed.
 * Objects are opened for read and closed again before the next id.
 */
#include "engine/core/EngineCatalog.h"

#include <unordered_set>

#include "common/MessageCatalog.h"
#include "db/AcDbDatabase.h"
#include "db/AcDbEntity.h"
#include "db/AcDbSymbolTable.h"
#include "ed/aced.h"

namespace {

MessageCatalog* gCatalog = nullptr;

// "n" and the text of one or of several.
void ReportCount(int count, int one, int several) {
    // With texts 363 and 362, a count of 1 prints text 363 and a count of 3 prints text 362.
    if (count > 0) acutPrintf(L"%d %s.\n", count, DrafterText(count == 1 ? one : several).c_str());
}

} // namespace

MessageCatalog* DrafterCatalog() {
    return gCatalog;
}

void SetDrafterCatalog(MessageCatalog* catalog) {
    // The module owns the catalogue, so setting the same pointer again must not delete it.
    if (catalog == gCatalog) return;
    delete gCatalog;
    gCatalog = catalog;
}

const std::wstring& DrafterText(int number) {
    return gCatalog ? gCatalog->GetMessageText(number) : MessageCatalog::MissingText(number);
}

void ReportLockedLayerEntities(int count) {
    ReportCount(count, 361, 321);
}

void ReportLockedLayerUnchanged(int count) {
    ReportCount(count, 363, 362);
}

bool IsOnLockedLayer(const AcDbEntity* ent) {
    AcDbLayerTableRecord* layer = nullptr;
    if (!ent || acdbOpenObject(layer, ent->layerId(), AcDb::kForRead) != Acad::eOk) return false;
    const bool locked = layer->isLocked();
    layer->close();
    return locked;
}

int CountOnLockedLayers(const AcDbObjectIdArray& ids) {
    std::unordered_set<AcDbObjectId> seen;
    int locked = 0;
    for (const AcDbObjectId& id : ids) {
        // A repeated id is skipped before it is opened, so it counts once.
        if (!seen.insert(id).second) continue;
        AcDbEntity* ent = nullptr;
        if (acdbOpenObject(ent, id, AcDb::kForRead) != Acad::eOk) continue;
        locked += IsOnLockedLayer(ent) ? 1 : 0;
        ent->close();
    }
    return locked;
}

bool IsLockedForCopy(const AcDbObjectId& id) {
    AcDbEntity* ent = nullptr;
    if (acdbOpenObject(ent, id, AcDb::kForRead) != Acad::eOk) return false;
    const AcDbObjectId layerId = ent->layerId();
    const bool locked = IsOnLockedLayer(ent);
    AcDbDatabase* db = ent->database();
    ent->close();
    // The current layer is that of the entity's own database, read before the entity was closed.
    return locked && !(db && db->clayer() == layerId);
}

int LeaveLockedForCopy(AcDbObjectIdArray& ids) {
    AcDbObjectIdArray kept;
    std::unordered_set<AcDbObjectId> left;
    for (const AcDbObjectId& id : ids) {
        if (IsLockedForCopy(id))
            left.insert(id);
        else
            kept.append(id);
    }
    // With nothing to remove the caller's list stays untouched. For A, A, B with A locked, the
    // list becomes B and the result is 1.
    if (left.empty()) return 0;
    ids = kept;
    ReportLockedLayerUnchanged(static_cast<int>(left.size()));
    return static_cast<int>(left.size());
}

int LeaveHiddenOut(AcDbObjectIdArray& ids) {
    AcDbObjectIdArray kept;
    std::unordered_set<AcDbObjectId> left;
    for (const AcDbObjectId& id : ids) {
        // An entity or layer that cannot be opened counts as shown, so its id stays in the list.
        bool hidden = false;
        AcDbEntity* ent = nullptr;
        if (acdbOpenObject(ent, id, AcDb::kForRead) == Acad::eOk) {
            AcDbLayerTableRecord* layer = nullptr;
            if (acdbOpenObject(layer, ent->layerId(), AcDb::kForRead) == Acad::eOk) {
                hidden = layer->isFrozen() || layer->isOff();
                layer->close();
            }
            ent->close();
        }
        if (hidden)
            left.insert(id);
        else
            kept.append(id);
    }
    if (left.empty()) return 0;
    ids = kept;
    ReportCount(static_cast<int>(left.size()), 365, 364);
    return static_cast<int>(left.size());
}
