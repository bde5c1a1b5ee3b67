// The construction families use these too; the header lives with the
// public ones.
#pragma once

#include "engine/input/JigGeometry.h"

class AcDbDatabase;

namespace jiggeo {

// The drawing the jigs work in: the current document's, else the host's
// working database.
AcDbDatabase* DrawingDb();

} // namespace jiggeo
