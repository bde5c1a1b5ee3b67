// What a layer holds back from an edit. Entities on a locked layer cannot
// take a group record's reactor: the commands that put entities into a
// group leave them out and say so.
#pragma once

#include "cvacaddb/CvMessages.h"
#include "CvOpen.h"
#include "db/AcDbEntity.h"
#include "db/AcDbSymbolTable.h"
#include "ed/aced.h"

// How a layer protects its entities from a change: locked, or hidden
// (frozen or off: the user does not see them).
enum class LayerHold { kNone, kLocked, kHidden };

inline LayerHold HoldOfLayerRecord(AcDbObjectId layerId) {
    AcDbLayerTableRecord* layer = nullptr;
    if (acdbOpenObject(layer, layerId, AcDb::kForRead) != Acad::eOk) return LayerHold::kNone;
    const LayerHold hold = layer->isLocked()                     ? LayerHold::kLocked
                           : layer->isFrozen() || layer->isOff() ? LayerHold::kHidden
                                                                 : LayerHold::kNone;
    layer->close();
    return hold;
}

// Takes the entities on a locked layer out of the list and tells the user
// how many stay out of the group; returns their number. Those the group's
// record holds already stay in the list: they are in the group.
inline int LeaveOutLockedMembers(AcDbObjectIdArray& entities, AcDbObjectId record = AcDbObjectId()) {
    constexpr int kMsgLeftOutLocked = 341;
    constexpr int kMsgLeftOutLockedMany = 342;
    AcDbObjectIdArray free;
    int locked = 0;
    for (const AcDbObjectId& id : entities) {
        bool held = false;
        AcDbEntity* ent = nullptr;
        if (acdbOpenObject(ent, id, AcDb::kForRead) == Acad::eOk) {
            const AcDbObjectId layerId = ent->layerId();
            const bool member = !record.isNull() && CvFirstGroupReactor(ent) == record;
            ent->close();
            held = !member && HoldOfLayerRecord(layerId) == LayerHold::kLocked;
        }
        if (held)
            ++locked;
        else
            free.append(id);
    }
    if (locked == 0) return 0;
    entities = free;
    acutPrintf(L"\n%d %s.\n", locked,
               CvMessageText(locked == 1 ? kMsgLeftOutLocked : kMsgLeftOutLockedMany).c_str());
    return locked;
}
