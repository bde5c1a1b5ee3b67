// U, UNDO and REDO: the drawing's undo steps taken back and replayed one
// command at a time, naming the command each step belonged to; UNDO's
// marks, groups and control of what is kept.
#include "db/DbDatabase.h"
#include "ed/CommandBase.h"
#include "ed/DocState.h"
#include "ed/EdSession.h"
#include "ed/UndoBridge.h"

namespace ed {

namespace {

using Control = DocState::UndoControl;

// Printed by the callers of undoOne and not by undoOne itself, so that a run of several steps
// reports the end of the history once.
constexpr const wchar_t* kEverythingUndone = L"Everything has been undone\n";
constexpr const wchar_t* kGroupStart =
    L"Start of group encountered. Must enter UNDO END to go back further.\n";

// What one attempt gave. kNothing covers a missing drawing, an empty history and an undo that
// fails; kStep is the one result that lets a caller's loop go on.
enum class Taken { kStep, kNothing, kGroupStart };

// Takes back one step of the working drawing and names what it was: the
// command, or the mark it reaches. A group that BEgin opened stops it.
Taken undoOne() {
    AcDbDatabase* db = workingDb();
    if (!db) return Taken::kNothing;
    Taken taken = Taken::kNothing;
    // The lambda returns true only when a step was really taken back; `taken` carries the finer
    // answer out to the caller.
    outsideExpressionStep(db, [&] {
        cvdb::UndoStepInfo step;
        // The step is read before it is undone, because its kind decides whether it may be undone
        // at all and its name is printed afterwards.
        if (!cvdb::nextUndoStep(db, step)) return false;
        // The group's start stays on the history, so further U commands stop at the same place
        // until the group is ended.
        if (step.kind == cvdb::UndoStepKind::kGroupStart) {
            taken = Taken::kGroupStart;
            return false;
        }
        if (cvdb::undo(db, 1) != Acad::eOk) return false;
        taken = Taken::kStep;
        if (step.kind == cvdb::UndoStepKind::kMark)
            session().output(L"Mark encountered\n");
        else if (!step.name.empty())
            session().output(step.name + L"\n");
        return true;
    });
    // This message is given here, so callers that get kGroupStart just stop and print nothing
    // more.
    if (taken == Taken::kGroupStart) session().output(kGroupStart);
    return taken;
}

// What one UNDO took back is one REDO's: the steps taken are bound on the
// redo list.
void bindTaken(long taken) {
    AcDbDatabase* db = workingDb();
    // A single step is already one REDO's worth, and zero leaves nothing to bind, so binding
    // starts at two.
    if (db && taken > 1) cvdb::bindRedoSteps(db, static_cast<int>(taken));
}

// Takes back `n` steps as n U would, saying when the history runs out first.
void undoSteps(long n) {
    long done = 0;
    // `done` counts the steps really taken, not those asked for. With n = 5 and three steps on the
    // history, the fourth call gives kNothing, the message is printed once and bindTaken gets 3.
    for (; done < n; ++done) {
        const Taken taken = undoOne();
        if (taken == Taken::kStep) continue;
        if (taken == Taken::kNothing) session().output(kEverythingUndone);
        break;
    }
    bindTaken(done);
}

bool undoOff() {
    return session().doc().undoControl == Control::kNone;
}

// Does its whole work in start and asks nothing. It checks Control before touching the history,
// and takes one step without bindTaken, since one step needs no binding.
class UCommand : public CommandBase {
public:
    std::wstring prompt() const override { return L""; }
    Step start() override {
        if (undoOff()) {
            session().output(L"U command disabled. Use UNDO command to turn it on.\n");
            return Step::Done;
        }
        if (undoOne() == Taken::kNothing) session().output(kEverythingUndone);
        return Step::Done;
    }
    Step feed(const Token&) override { return Step::Done; }
};

const wchar_t* controlName(Control c) {
    return c == Control::kAll ? L"All" : c == Control::kNone ? L"None" : L"One";
}

// What undo keeps in the working drawing, by the document's Control.
void applyControl(AcDbDatabase* db, Control c) {
    // All becomes -1, One becomes 1 and None becomes 0. A missing drawing is passed over here, so
    // callers may hand on workingDb() unchecked.
    if (db) cvdb::setUndoLimit(db, c == Control::kAll ? -1 : c == Control::kOne ? 1 : 0);
}

// A small state machine: start picks the first question from the document's Control setting,
// prompt words the question for m_stage, and feed reads the answer to that same stage. Returning
// Step::More after changing m_stage leads to the next question; leaving m_stage alone asks the
// same one again.
class UndoCommand : public CommandBase {
public:
    std::wstring prompt() const override {
        switch (m_stage) {
        case Stage::kControl:
            return L"\nEnter an UNDO control option [All/None/One] <All>: ";
        case Stage::kAuto:
            return std::wstring(L"\nEnter UNDO Auto mode [ON/OFF] <") +
                   (session().doc().undoAuto ? L"On" : L"Off") + L">: ";
        case Stage::kEverything:
            return L"\nThis will undo everything. OK? <Y>: ";
        case Stage::kOne:
            return L"\nEnter the number of operations to undo or [Control] <1>: ";
        case Stage::kMain:
            break;
        }
        return L"\nEnter the number of operations to undo or [Auto/Control/BEgin/End/Mark/Back] <1>: ";
    }

    Step start() override {
        const DocState& ds = session().doc();
        session().output(std::wstring(L"Current settings: Auto = ") + (ds.undoAuto ? L"On" : L"Off") +
                         L", Control = " + controlName(ds.undoControl) + L"\n");
        // With Control at None there is nothing to take back, so the command goes straight to the
        // question that can turn undo on again. With One, the marks and groups are not offered.
        m_stage = ds.undoControl == Control::kNone  ? Stage::kControl
                  : ds.undoControl == Control::kOne ? Stage::kOne
                                                    : Stage::kMain;
        return Step::More;
    }

    Step feed(const Token& t) override {
        if (t.kind == Token::Kind::Cancel) return Step::Cancelled;
        const std::wstring w = answerWord(t);
        switch (m_stage) {
        case Stage::kControl:
            return control(t, w);
        case Stage::kAuto:
            return autoMode(t, w);
        case Stage::kEverything:
            return everything(t, w);
        case Stage::kOne:
            // Any answer other than Control is read as a count. A count above 1 is accepted too;
            // undoSteps stops where the history does.
            if (isKeyword(w, L"C", L"CONTROL")) {
                m_stage = Stage::kControl;
                return Step::More;
            }
            return number(t);
        case Stage::kMain:
            break;
        }
        if (isKeyword(w, L"A", L"AUTO")) {
            m_stage = Stage::kAuto;
            return Step::More;
        }
        if (isKeyword(w, L"C", L"CONTROL")) {
            m_stage = Stage::kControl;
            return Step::More;
        }
        if (isKeyword(w, L"BE", L"BEGIN")) {
            // A group still open ends first: BEgin after BEgin starts a new one.
            onSteps([](AcDbDatabase* db) {
                // The join comes before the new start is added. The other way round, it would find
                // the start just made and leave the earlier group open.
                cvdb::joinStepsAboveGroupStart(db, L"GROUP");
                cvdb::addUndoMark(db, cvdb::UndoStepKind::kGroupStart);
            });
            return Step::Done;
        }
        if (isKeyword(w, L"E", L"END")) {
            // Joining makes one step of the group, after which its start no longer stops undoOne.
            onSteps([](AcDbDatabase* db) { cvdb::joinStepsAboveGroupStart(db, L"GROUP"); });
            return Step::Done;
        }
        if (isKeyword(w, L"M", L"MARK")) {
            onSteps([](AcDbDatabase* db) { cvdb::addUndoMark(db, cvdb::UndoStepKind::kMark); });
            return Step::Done;
        }
        if (isKeyword(w, L"B", L"BACK")) {
            AcDbDatabase* db = workingDb();
            // A negative count means that no mark was found, or that there is no drawing; both
            // lead to the question about undoing everything.
            const int steps = db ? cvdb::stepsAboveMark(db, cvdb::UndoStepKind::kMark) : -1;
            if (steps < 0) {
                m_stage = Stage::kEverything;
                return Step::More;
            }
            // Back to the mark, the mark taken with it.
            undoSteps(steps + 1);
            return Step::Done;
        }
        return number(t);
    }

private:
    enum class Stage { kMain, kOne, kControl, kAuto, kEverything };
    Stage m_stage = Stage::kMain;

    // Works on the working drawing's steps, outside a LISP expression's step.
    template <typename F> static void onSteps(F&& f) {
        AcDbDatabase* db = workingDb();
        if (!db) return;
        outsideExpressionStep(db, [&] {
            f(db);
            return true;
        });
    }

    Step number(const Token& t) {
        long n = 1;
        // Enter keeps the 1 set above and skips the parse. Zero, a negative number or a word that
        // matched no option is refused, and the same stage asks again.
        if (t.kind != Token::Kind::Enter && (!answerInt(t, n) || n <= 0)) {
            invalid(L"Requires a positive integer.");
            return Step::More;
        }
        undoSteps(n);
        return Step::Done;
    }

    Step control(const Token& t, const std::wstring& w) {
        Control c;
        if (t.kind == Token::Kind::Enter || isKeyword(w, L"A", L"ALL"))
            c = Control::kAll;
        else if (isKeyword(w, L"N", L"NONE"))
            c = Control::kNone;
        else if (isKeyword(w, L"O", L"ONE"))
            c = Control::kOne;
        else {
            invalid(L"Invalid option keyword.");
            return Step::More;
        }
        // The setting is stored on the document before the limit is put on the database, so it is
        // kept even when no drawing is there to take the limit.
        session().doc().undoControl = c;
        applyControl(workingDb(), c);
        return Step::Done;
    }

    Step autoMode(const Token& t, const std::wstring& w) {
        // Enter leaves the mode as it is, which is the default the prompt shows.
        if (t.kind == Token::Kind::Enter) return Step::Done;
        if (isKeyword(w, L"ON", L"ON"))
            session().doc().undoAuto = true;
        else if (isKeyword(w, L"OFF", L"OFF"))
            session().doc().undoAuto = false;
        else {
            invalid(L"Invalid option keyword.");
            return Step::More;
        }
        return Step::Done;
    }

    Step everything(const Token& t, const std::wstring& w) {
        if (t.kind == Token::Kind::Enter || isKeyword(w, L"Y", L"YES")) {
            // Every step, up to a group's start that stops it.
            long taken = 0;
            // The first result other than kStep ends the loop, so a failed undo cannot make it
            // spin.
            while (undoOne() == Taken::kStep)
                ++taken;
            // Bound into one unit, so that a single REDO brings back the whole run.
            bindTaken(taken);
            AcDbDatabase* db = workingDb();
            cvdb::UndoStepInfo step;
            // Looks at the history again instead of trusting the loop's last result: at an open
            // group's start a step is still there, and the message would be untrue.
            if (!db || !cvdb::nextUndoStep(db, step)) session().output(kEverythingUndone);
            return Step::Done;
        }
        if (isKeyword(w, L"N", L"NO")) return Step::Done;
        invalid(L"Yes or No, please.");
        return Step::More;
    }
};

class RedoCommand : public CommandBase {
public:
    std::wstring prompt() const override { return L""; }
    Step start() override {
        AcDbDatabase* db = workingDb();
        bool done = false;
        // One REDO replays what one U or UNDO took back: UNDO n and UNDO
        // Back whole.
        if (db)
            outsideExpressionStep(db, [&] {
                // The unit's size is read once, before the first redo changes the list. After UNDO
                // has bound three steps, the loop runs up to three times; a size of 0 skips it and
                // leads to the message below.
                for (int left = cvdb::nextRedoUnit(db); left > 0; --left) {
                    cvdb::UndoStepInfo step;
                    // The step is read before it is replayed, to have its name afterwards. A
                    // failure ends the loop but keeps what was already replayed, and `done` stays
                    // true for it.
                    if (!cvdb::nextRedoStep(db, step) || cvdb::redo(db, 1) != Acad::eOk) break;
                    done = true;
                    // Marks and group starts are replayed without a word; a step of changes is
                    // named if it has a name.
                    if (step.kind == cvdb::UndoStepKind::kChanges && !step.name.empty())
                        session().output(step.name + L"\n");
                }
                return done;
            });
        if (!done) session().output(L"Nothing to redo\n");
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
