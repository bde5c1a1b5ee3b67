// The engine's message catalogue drafter.txt: catalogue text n of every
// prompt and message of the engine.
#pragma once

#include <string>

#include "db/AcArray.h"
#include "db/AcDbObjectId.h"

class AcDbEntity;
class MessageCatalog;

// The module-wide catalogue; null before start-up found drafter.txt and
// after unload.
MessageCatalog* DrafterCatalog();
void SetDrafterCatalog(MessageCatalog* catalog);
// Text n; never fails: without a catalogue it is the missing-number text.
const std::wstring& DrafterText(int number);
// Says how many entities a drag or stretch left alone because their layer is
// locked ("n" and text 321, of one text 361); nothing when there are none.
void ReportLockedLayerEntities(int count);
// Says how many entities a command that would have changed them (erased,
// broken, divided, rounded, mirrored) left as they were because their layer
// is locked ("n" and text 362, of one text 363); nothing when there are none.
void ReportLockedLayerUnchanged(int count);
// Whether the entity lies on a locked layer (false when its layer cannot be
// read), and how many of the entities do (each counted once).
bool IsOnLockedLayer(const AcDbEntity* ent);
int CountOnLockedLayers(const AcDbObjectIdArray& ids);
// A copy (copy, row, parallel, mirrored or turned copy, repeat) adds nothing
// to a locked layer: the entities on a locked layer other than the current
// one (which takes new work even when locked) leave `ids`, and the user is
// told how many as by ReportLockedLayerUnchanged. How many left.
int LeaveLockedForCopy(AcDbObjectIdArray& ids);
// Whether a copy of the entity would add to a locked layer.
bool IsLockedForCopy(const AcDbObjectId& id);
// What lies on a frozen or off layer is not shown: an edit or copy that
// takes the work list (listed before the layer was hidden) leaves it alone.
// The entities on such a layer leave `ids` (each counted once), and the user
// is told how many ("n" and text 364, of one text 365). How many left.
int LeaveHiddenOut(AcDbObjectIdArray& ids);
