// U, UNDO and REDO: the drawing's undo records taken back and replayed
// one command at a time, naming the command each step belonged to.
#include "ed/CommandBase.h"
#include "ed/DocState.h"
#include "ed/EdSession.h"
#include "ed/UndoBridge.h"

namespace ed {

namespace {

// Takes back one step and names the command it belonged to.
bool undoOne() {
    if (!undoSteps(1)) return false;
    DocState& ds = session().doc();
    if (!ds.undoNames.empty()) {
        session().output(ds.undoNames.back() + L"\n");
        ds.redoNames.push_back(ds.undoNames.back());
        ds.undoNames.pop_back();
    }
    return true;
}

class UCommand : public CommandBase {
public:
    std::wstring prompt() const override { return L""; }
    Step start() override {
        if (!undoOne()) session().output(L"Everything has been undone\n");
        return Step::Done;
    }
    Step feed(const Token&) override { return Step::Done; }
};

class UndoCommand : public CommandBase {
public:
    std::wstring prompt() const override {
        return L"\nEnter the number of operations to undo or [Auto/Control/BEgin/End/Mark/Back] <1>: ";
    }
    Step feed(const Token& t) override {
        if (t.kind == Token::Kind::Cancel) return Step::Cancelled;
        long n = 1;
        std::wstring w = answerWord(t);
        if (t.kind == Token::Kind::Enter)
            n = 1;
        else if (isKeyword(w, L"BE", L"BEGIN") || isKeyword(w, L"E", L"END") || isKeyword(w, L"M", L"MARK") ||
                 isKeyword(w, L"A", L"AUTO") || isKeyword(w, L"C", L"CONTROL"))
            return Step::Done;
        else if (isKeyword(w, L"B", L"BACK"))
            n = 1 << 20;
        else if (!answerInt(t, n) || n <= 0) {
            invalid(L"Requires a positive integer.");
            return Step::More;
        }
        int done = 0;
        while (done < n && undoOne())
            ++done;
        if (done < n) session().output(L"Everything has been undone\n");
        return Step::Done;
    }
};

class RedoCommand : public CommandBase {
public:
    std::wstring prompt() const override { return L""; }
    Step start() override {
        if (!redoSteps(1)) {
            session().output(L"Nothing to redo\n");
            return Step::Done;
        }
        DocState& ds = session().doc();
        if (!ds.redoNames.empty()) {
            session().output(ds.redoNames.back() + L"\n");
            ds.undoNames.push_back(ds.redoNames.back());
            ds.redoNames.pop_back();
        }
        return Step::Done;
    }
    Step feed(const Token&) override { return Step::Done; }
};

} // namespace

void registerUndoCommands() {
    // They move between the undo groups: none of their own.
    registerHostCommand({.name = L"U", .make = factory<UCommand>(), .ownUndo = true});
    registerHostCommand({.name = L"UNDO", .make = factory<UndoCommand>(), .ownUndo = true});
    registerHostCommand({.name = L"REDO", .make = factory<RedoCommand>(), .ownUndo = true});
}

} // namespace ed
