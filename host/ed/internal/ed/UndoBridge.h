// The U / REDO steps replayed from the working drawing's undo records
// (the command runner makes one undo group per command).
#pragma once

namespace ed {

// Undo / redo `steps` command groups of the working drawing; false when
// there is nothing to undo / redo.
bool undoSteps(int steps);
bool redoSteps(int steps);

} // namespace ed
