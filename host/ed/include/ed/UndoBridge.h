// One undo group per command in the working drawing, and the U / REDO
// steps replayed from the database's undo records.
#pragma once

namespace ed {

void undoGroupBegin();
void undoGroupEnd();
// Undo / redo `steps` command groups of the working drawing; false when
// there is nothing to undo / redo.
bool undoSteps(int steps);
bool redoSteps(int steps);

}  // namespace ed
