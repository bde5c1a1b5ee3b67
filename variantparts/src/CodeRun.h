// The step of the code program that follows the variable walk.
#pragma once

#include "EngineState.h"

namespace kmd {

// Starts the program in `s.run.codes` (pen, flags, line class); a preview
// program runs without text substitution.
void StartCodeRun(EngineState& s, bool preview);
// The first element of a program once its codes are read: the line class
// change to class 1 (or the hidden class), 0 for a program without lines.
int FirstLineClass(EngineState& s);
// Runs the program on to its next element: the element's kind, 0 at the end.
int CodeRunStep(EngineState& s);

} // namespace kmd
