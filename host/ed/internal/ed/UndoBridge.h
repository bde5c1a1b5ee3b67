// The U / REDO steps replayed from the working drawing's undo records
// (the command runner makes one undo group per command).
#pragma once

#include <string>

class AcApDocument;
class AcDbDatabase;

namespace ed {

// Undo / redo `steps` command groups of the working drawing; false when
// there is nothing to undo / redo.
bool undoSteps(int steps);
bool redoSteps(int steps);

// The step of a LISP expression run at the command prompt: its changes,
// with every command it starts, are one undo group that U names `name`.
// U, UNDO and REDO run inside it work as typed: the expression's changes
// so far close into a step of their own first, and what follows makes
// another.
void beginExpressionStep(AcApDocument* doc, AcDbDatabase* db, const std::wstring& name);
void endExpressionStep();

} // namespace ed
