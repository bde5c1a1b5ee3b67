#include "ed/UndoBridge.h"

#include <optional>

#include "db/AcDbDatabase.h"
#include "db/DbDatabase.h"
#include "ed/AcApDocManager.h"
#include "ed/DocState.h"
#include "ed/HostCommandKit.h"

namespace ed {

namespace {

struct ExpressionStep {
    AcApDocument* doc = nullptr;
    AcDbDatabase* db = nullptr;
    std::wstring name;
    int stepsBefore = 0;
};

std::optional<ExpressionStep>& expressionStep() {
    static std::optional<ExpressionStep> step;
    return step;
}

// Names the expression's step when its group closed with changes in it.
void nameClosedStep(const ExpressionStep& e) {
    if (cvdb::undoGroupDepth(e.db) != 0 || cvdb::undoStepCount(e.db) <= e.stepsBefore) return;
    docState(e.doc).undoNames.push_back(e.name);
    docState(e.doc).redoNames.clear();
}

// Runs `f` with the working drawing's expression step closed, when U, UNDO
// or REDO run inside one (its group is the only one open).
template <typename F> bool outsideExpressionStep(AcDbDatabase* db, F&& f) {
    std::optional<ExpressionStep>& e = expressionStep();
    if (!e || !acDocManager->isOpen(e->doc) || e->db != db || cvdb::undoGroupDepth(db) != 1) return f();
    cvdb::endUndoGroup(db);
    nameClosedStep(*e);
    const bool ok = f();
    cvdb::beginUndoGroup(db);
    e->stepsBefore = cvdb::undoStepCount(db);
    return ok;
}

} // namespace

bool undoSteps(int steps) {
    AcDbDatabase* db = workingDb();
    if (!db) return false;
    return outsideExpressionStep(
        db, [&] { return cvdb::undoStepCount(db) != 0 && cvdb::undo(db, steps) == Acad::eOk; });
}

bool redoSteps(int steps) {
    AcDbDatabase* db = workingDb();
    if (!db) return false;
    return outsideExpressionStep(
        db, [&] { return cvdb::redoStepCount(db) != 0 && cvdb::redo(db, steps) == Acad::eOk; });
}

void beginExpressionStep(AcApDocument* doc, AcDbDatabase* db, const std::wstring& name) {
    cvdb::beginUndoGroup(db);
    expressionStep() = ExpressionStep{doc, db, name, cvdb::undoStepCount(db)};
}

void endExpressionStep() {
    std::optional<ExpressionStep> e = std::move(expressionStep());
    expressionStep().reset();
    // The expression may have closed its drawing, or left a host command
    // pending that ends the step when it ends.
    if (!e || !acDocManager->isOpen(e->doc) || cvdb::undoGroupDepth(e->db) == 0) return;
    cvdb::endUndoGroup(e->db);
    nameClosedStep(*e);
}

} // namespace ed
