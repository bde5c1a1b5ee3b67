// The step of a LISP expression run at the command prompt, and U, UNDO and
// REDO run inside it.
#pragma once

#include <functional>
#include <string>

class AcApDocument;
class AcDbDatabase;

namespace ed {

// The step of a LISP expression run at the command prompt: its changes,
// with every command it starts, are one undo group that U names `name`.
// U, UNDO and REDO run inside it work as typed: they run `f` through
// outsideExpressionStep, which closes the expression's changes so far into
// a step of their own first; what follows makes another.
void beginExpressionStep(AcApDocument* doc, AcDbDatabase* db, const std::wstring& name);
void endExpressionStep();
bool outsideExpressionStep(AcDbDatabase* db, const std::function<bool()>& f);

} // namespace ed
