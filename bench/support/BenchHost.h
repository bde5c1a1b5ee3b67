// The stand-in machine of a benchmark program: a temporary folder as the
// machine's root, the default installation, a new drawing and the modules
// loaded as the host loads them. Made by the first call; every part of the
// program shares it, and its folder goes when the program ends.
#pragma once

#include <functional>

#include "db/AcDbObjectId.h"

class AcDbEntity;

namespace benchhost {

enum class Modules {
    DrawingAccess, // cvacaddb24
    Engine,        // cvacaddb24 and drafter24
};

// Whether the machine is up with the modules the first call asked for.
bool Ready(Modules modules);

// Closes every drawing and makes a new current one whose model space holds
// the n entities that make(i) gives; the ids of those appended, in order.
AcDbObjectIdArray NewDrawing(int n, const std::function<AcDbEntity*(int)>& make);

} // namespace benchhost
