// The step of the code program that follows the variable walk.
#pragma once

#include "EngineState.h"

namespace kmd {

// Starts the program of the current view (pen, flags, line class).
void StartCodeRun(EngineState& s);
// Runs the program on to its next element: the element's kind, 0 at the end.
int CodeRunStep(EngineState& s);

} // namespace kmd
