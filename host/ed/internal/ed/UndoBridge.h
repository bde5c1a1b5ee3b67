// The step of a LISP expression run at the command prompt, and U, UNDO and
// REDO run inside it; the step of a menu item's commands.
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

// A menu item picked by the user (a panel's button, a menu's entry) while
// the scope lives: the text it queues for the command line
// (sendStringToExecute) is the menu item's.
class MenuPick {
public:
    MenuPick();
    ~MenuPick();
    MenuPick(const MenuPick&) = delete;
    MenuPick& operator=(const MenuPick&) = delete;
};
bool inMenuPick();

// At the command prompt: with UNDO Auto on (and Control All), a menu item's
// queued text about to run opens one undo step ("GROUP") for all its
// commands; the step closes at the prompt once the text is read and its
// commands have ended. Off, each command is its own step.
void menuStepAtPrompt();
// Closes an open menu item's step (the command line ends).
void endMenuStep();

} // namespace ed
