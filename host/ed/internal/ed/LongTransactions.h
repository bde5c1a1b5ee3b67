// How a running long transaction shows the drawing.
#pragma once

#include "db/AcDbObjectId.h"

namespace ed {

// True for an entity of a drawing whose document runs a long transaction
// and that is not in its work set: the host shows it faded.
bool isShownFaded(AcDbObjectId id);

} // namespace ed
