#pragma once

#include "db/Adesk.h"

// The drawing interface as database objects see it in their declarations;
// the classes themselves are in db/AcGi.h.
class AcGiDrawableTraits;
class AcGiWorldDraw;
class AcGiViewportDraw;
