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
};

std::optional<ExpressionStep>& expressionStep() {
    static std::optional<ExpressionStep> step;
    return step;
}

} // namespace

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
    std::optional<ExpressionStep> e = std::move(expressionStep());
    expressionStep().reset();
    // The expression may have closed its drawing, or left a host command
    // pending that ends the step when it ends.
    if (!e || !acDocManager->isOpen(e->doc) || cvdb::undoGroupDepth(e->db) == 0) return;
    cvdb::endUndoGroup(e->db);
}

} // namespace ed
