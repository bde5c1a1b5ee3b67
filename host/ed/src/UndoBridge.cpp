/*
 * Gathers everything an expression or a menu item does into one undo group, so that it forms a
 * single step. The open step is held in function-local statics, one at a time for the whole
 * program. A menu item's step is an expression step with its document noted in addition, and
 * menuStepAtPrompt both opens and ends it as prompts come round.
 */
#include "ed/UndoBridge.h"

#include <optional>

#include "db/AcDbDatabase.h"
#include "db/DbDatabase.h"
#include "ed/AcApDocManager.h"
#include "ed/DocState.h"
#include "ed/EdSession.h"
#include "ed/HostCommandKit.h"

namespace ed {

namespace {

// Keeps the name as well, so that the group can be closed for a while and reopened under it.
struct ExpressionStep {
    AcApDocument* doc = nullptr;
    AcDbDatabase* db = nullptr;
    std::wstring name;
};

std::optional<ExpressionStep>& expressionStep() {
    static std::optional<ExpressionStep> step;
    return step;
}

// A counter, so that nested picks end only with the outermost one.
int& menuPickDepth() {
    static int depth = 0;
    return depth;
}

// The document whose menu item's step is open (the expression step holds it).
AcApDocument*& menuStepDoc() {
    static AcApDocument* doc = nullptr;
    return doc;
}

} // namespace

// Runs f between two groups, so its changes stay out of the expression's step. This applies only
// at depth 1, where the expression's own group is the sole one open; otherwise f runs as things
// are.
bool outsideExpressionStep(AcDbDatabase* db, const std::function<bool()>& f) {
    std::optional<ExpressionStep>& e = expressionStep();
    if (!e || !acDocManager->isOpen(e->doc) || e->db != db || cvdb::undoGroupDepth(db) != 1) return f();
    cvdb::endUndoGroup(db);
    const bool ok = f();
    cvdb::beginUndoGroup(db, e->name);
    return ok;
}

void beginExpressionStep(AcApDocument* doc, AcDbDatabase* db, const std::wstring& name) {
    cvdb::beginUndoGroup(db, name);
    expressionStep() = ExpressionStep{doc, db, name};
}

void endExpressionStep() {
    // Moving from an optional leaves it engaged, hence the reset. With the state cleared first, a
    // second call finds nothing to end.
    std::optional<ExpressionStep> e = std::move(expressionStep());
    expressionStep().reset();
    // The expression may have closed its drawing, or left a host command
    // pending that ends the step when it ends.
    if (!e || !acDocManager->isOpen(e->doc) || cvdb::undoGroupDepth(e->db) == 0) return;
    cvdb::endUndoGroup(e->db);
}

MenuPick::MenuPick() {
    ++menuPickDepth();
}
MenuPick::~MenuPick() {
    --menuPickDepth();
}
bool inMenuPick() {
    return menuPickDepth() > 0;
}

void endMenuStep() {
    if (!menuStepDoc()) return;
    menuStepDoc() = nullptr;
    endExpressionStep();
}

// First ends a step whose document has changed or closed, or whose input is used up with no host
// command pending, then opens one for a newly queued item.
void menuStepAtPrompt() {
    AcApDocument* doc = session().document();
    AcApDocument* open = menuStepDoc();
    if (open && (open != doc || !acDocManager->isOpen(open) ||
                 (docState(open).unreadInput().empty() && !docState(open).pendingHost)))
        endMenuStep();
    if (!doc) return;
    DocState& ds = docState(doc);
    if (!ds.menuItemQueued) return;
    if (ds.unreadInput().empty()) {
        ds.menuItemQueued = false;
        return;
    }
    ds.menuItemQueued = false;
    AcDbDatabase* db = doc->database();
    // A step opens only when no other step, running command or undo group is there and undo is
    // fully on. The queued mark is already cleared, so a refused item is not tried again.
    if (menuStepDoc() || !ds.undoAuto || ds.undoControl != DocState::UndoControl::kAll || !db ||
        !ds.commandStack.empty() || cvdb::undoGroupDepth(db) != 0)
        return;
    beginExpressionStep(doc, db, L"GROUP");
    menuStepDoc() = doc;
}

} // namespace ed
