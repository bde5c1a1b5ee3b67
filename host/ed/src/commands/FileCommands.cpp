// Drawing file commands: NEW, OPEN, SAVE, SAVEAS, QSAVE, CLOSE, QUIT, EXIT,
// DXFOUT, SCRIPT.
#include <filesystem>
#include <fstream>
#include <iterator>

#include "db/AcDbDatabase.h"
#include "ed/SupportPath.h"
#include "ed/AcApDocManager.h"
#include "ed/CommandBase.h"
#include "ed/DocFiles.h"
#include "ed/DocState.h"
#include "ed/EdSession.h"
#include "ed/EdText.h"
#include "ed/SysVars.h"
#include "win/CodePage.h"
#include "win/WinPath.h"

namespace ed {

namespace {

using Step = HostCommand::Step;

std::wstring unquote(std::wstring s) {
    if (s.size() >= 2 && s.front() == L'"' && s.back() == L'"') s = s.substr(1, s.size() - 2);
    return s;
}

std::wstring withExtension(std::wstring name, const wchar_t* ext) {
    auto slash = name.find_last_of(L"/\\");
    auto dot = name.rfind(L'.');
    if (dot == std::wstring::npos || (slash != std::wstring::npos && dot < slash)) name += ext;
    return name;
}

// A command that asks one file name (blanks allowed) and acts on it. An
// existing file is replaced only when the user says so.
class FileNameCommand : public CommandBase {
public:
    using Action = std::function<Step(const std::wstring&)>;
    // `target` gives the file that the answer names (empty: none to check).
    using Target = std::function<std::wstring(const std::wstring&)>;
    FileNameCommand(std::function<std::wstring()> prompt, Action act, Target target = {})
        : m_prompt(std::move(prompt)), m_act(std::move(act)), m_target(std::move(target)) {}
    std::wstring prompt() const override {
        if (m_confirm)
            return L"\nA file with this name already exists.\nDo you want to replace it? [Yes/No] <N>: ";
        return m_prompt();
    }
    bool blanksAllowed() const override { return !m_confirm; }
    Step feed(const Token& t) override {
        if (t.kind == Token::Kind::Cancel) return Step::Cancelled;
        if (m_confirm) {
            const std::wstring w = answerWord(t);
            return w == L"Y" || w == L"YES" ? m_act(m_answer) : Step::Cancelled;
        }
        m_answer = t.kind == Token::Kind::Enter ? std::wstring() : unquote(tokenText(t));
        if (m_target) {
            std::error_code ec;
            const std::wstring target = m_target(m_answer);
            // The file of an open drawing is never replaced: the name is asked again.
            if (const std::wstring held = openDrawingRefusal(target); !held.empty()) {
                invalid(held);
                return Step::More;
            }
            if (!target.empty() && std::filesystem::is_regular_file(win::MapPath(target), ec)) {
                m_confirm = true;
                return Step::More;
            }
        }
        return m_act(m_answer);
    }

private:
    std::function<std::wstring()> m_prompt;
    Action m_act;
    Target m_target;
    bool m_confirm = false;
    std::wstring m_answer;
};

// QSAVE of a drawing that has a name: saves at once, asking nothing.
class QuickSaveCommand : public CommandBase {
public:
    std::wstring prompt() const override { return std::wstring(); }
    Step start() override;
    Step feed(const Token&) override { return Step::Done; }
};

std::wstring currentName() {
    AcApDocument* d = acDocManager->curDocument();
    return d ? std::wstring(d->fileName()) : L"";
}

// The DXF file an answer to DXFOUT names: the drawing's name when empty.
std::wstring dxfName(const std::wstring& given) {
    std::wstring name = given;
    if (name.empty()) {
        name = currentName();
        auto dot = name.rfind(L'.');
        if (dot != std::wstring::npos) name.resize(dot);
    }
    return withExtension(name, L".dxf");
}

Step saveTo(const std::wstring& given, bool asNew) {
    AcApDocument* d = acDocManager->curDocument();
    if (!d) return Step::Failed;
    std::wstring name = given.empty() ? std::wstring(d->fileName()) : given;
    name = withExtension(name, L".dwg");
    std::wstring error;
    if (!saveDocument(d, name, error)) {
        session().noteError(L"Unable to save " + name + L": " + error + L"\n");
        return Step::Failed;
    }
    (void)asNew;
    return Step::Done;
}

class NewCommand : public CommandBase {
public:
    std::wstring prompt() const override { return L"\nEnter template file name or [. (for none)] <>: "; }
    bool blanksAllowed() const override { return true; }
    Step feed(const Token& t) override {
        if (t.kind == Token::Kind::Cancel) return Step::Cancelled;
        std::wstring w = answerWord(t);
        // Answers to a "save changes?" question that the host may ask first.
        if (w == L"Y" || w == L"YES" || w == L"N" || w == L"NO") return Step::More;
        // Enter or "." (which answerWord reads as an empty word): no template.
        const bool none = t.kind == Token::Kind::Enter || (t.kind == Token::Kind::Text && t.text == L".");
        std::wstring tpl = none ? L"" : unquote(tokenText(t));
        if (!acDocManager->newDocument(tpl)) {
            invalid(acDocManager->lastError());
            return Step::Failed;
        }
        return Step::Done;
    }
};

// QNEW starts from the current profile's template without asking; without
// one it asks as NEW.
class QuickNewCommand : public NewCommand {
public:
    Step start() override {
        const std::wstring tpl = profileText(L"QnewTemplate");
        if (tpl.empty()) return Step::More;
        if (!acDocManager->newDocument(tpl)) {
            invalid(acDocManager->lastError());
            return Step::Failed;
        }
        return Step::Done;
    }
};

class SaveAsCommand : public CommandBase {
public:
    std::wstring prompt() const override {
        if (m_confirm)
            return L"\nA drawing with this name already exists.\nDo you want to replace it? [Yes/No] <N>: ";
        return L"\nSave drawing as <" + currentName() + L">: ";
    }
    bool blanksAllowed() const override { return !m_confirm; }
    Step feed(const Token& t) override {
        if (t.kind == Token::Kind::Cancel) return Step::Cancelled;
        if (m_confirm) {
            std::wstring w = answerWord(t);
            if (w == L"Y" || w == L"YES") return saveTo(m_name, true);
            return Step::Cancelled;
        }
        AcApDocument* d = acDocManager->curDocument();
        m_name = t.kind == Token::Kind::Enter ? currentName() : unquote(tokenText(t));
        m_name = withExtension(m_name, L".dwg");
        // Another open drawing's file is not replaced: the name is asked again.
        if (const std::wstring held = openDrawingRefusal(m_name, d); !held.empty()) {
            invalid(held);
            return Step::More;
        }
        std::error_code ec;
        std::filesystem::path target = win::MapPath(m_name);
        bool same = d && DocAccess::titled(*d) &&
                    std::filesystem::equivalent(target, win::MapPath(d->fileName()), ec);
        // Only a file is offered for replacing: a folder in the way is the
        // write's failure, named as the other writers name it.
        if (!same && std::filesystem::is_regular_file(target, ec)) {
            m_confirm = true;
            return Step::More;
        }
        return saveTo(m_name, true);
    }

private:
    bool m_confirm = false;
    std::wstring m_name;
};

class ScriptCommand : public CommandBase {
public:
    std::wstring prompt() const override { return L"\nEnter script file name: "; }
    bool blanksAllowed() const override { return true; }
    Step feed(const Token& t) override {
        if (t.kind == Token::Kind::Cancel) return Step::Cancelled;
        if (t.kind == Token::Kind::Enter) return Step::Done;
        std::wstring name = withExtension(unquote(tokenText(t)), L".scr");
        // A bare name is looked up along the support path, as the host does.
        if (std::wstring found; findSupportFile(name, found)) name = found;
        std::string error;
        if (!runScriptFile(name, error)) {
            invalid(L"Unable to run script " + name + L": " + fromUtf8(error));
            return Step::Failed;
        }
        return Step::Done;
    }
};

// CLOSE and QUIT: a drawing with unsaved changes is first offered for
// saving ("Yes" saves, "No" drops the changes, "Cancel" keeps the session).
// CLOSE asks about the current drawing, QUIT about every open one; the
// drawing goes (or the host ends) once the command has ended.
class CloseCommand : public CommandBase {
public:
    explicit CloseCommand(bool quit) : m_quit(quit) {}
    std::wstring prompt() const override {
        AcApDocument* d = m_ask.empty() ? nullptr : m_ask.front();
        if (!d) return L"";
        if (m_confirm)
            return L"\nA drawing with this name already exists.\nDo you want to replace it? [Yes/No] <N>: ";
        if (m_naming) return L"\nSave drawing as <" + std::wstring(d->docTitle()) + L">: ";
        return L"\nSave changes to " + std::wstring(d->docTitle()) + L"? [Yes/No/Cancel] <Yes>: ";
    }
    bool blanksAllowed() const override { return m_naming && !m_confirm; }
    Step start() override {
        if (session().askSaveChanges()) {
            if (m_quit) {
                for (AcApDocument* d : acDocManager->documents())
                    if (docState(d).modified) m_ask.push_back(d);
            } else if (AcApDocument* d = acDocManager->curDocument(); d && docState(d).modified) {
                m_ask.push_back(d);
            }
        }
        return next();
    }
    Step feed(const Token& t) override {
        if (t.kind == Token::Kind::Cancel) return Step::Cancelled;
        AcApDocument* d = m_ask.front();
        if (m_confirm) {
            // Yes replaces the file; No (or Enter) asks for another name.
            m_confirm = false;
            if (isKeyword(answerWord(t), L"Y", L"YES")) return save(d, m_name);
            return Step::More;
        }
        if (m_naming) {
            std::wstring name =
                t.kind == Token::Kind::Enter ? std::wstring(d->docTitle()) : unquote(tokenText(t));
            m_name = withExtension(name, L".dwg");
            // The file of another open drawing is not replaced at all: the
            // name is asked again.
            if (const std::wstring held = openDrawingRefusal(m_name, d); !held.empty()) {
                invalid(held);
                return Step::More;
            }
            // Another drawing's file is not replaced unasked.
            std::error_code ec;
            if (std::filesystem::is_regular_file(win::MapPath(m_name), ec)) {
                m_confirm = true;
                return Step::More;
            }
            return save(d, m_name);
        }
        std::wstring w = answerWord(t);
        if (t.kind == Token::Kind::Enter || isKeyword(w, L"Y", L"YES")) {
            // A new drawing, or one opened read-only, is saved under a name asked for.
            if (!DocAccess::titled(*d) || d->isReadOnly()) {
                m_naming = true;
                return Step::More;
            }
            return save(d, d->fileName());
        }
        if (isKeyword(w, L"N", L"NO")) {
            m_ask.erase(m_ask.begin());
            return next();
        }
        if (isKeyword(w, L"C", L"CANCEL")) return Step::Cancelled;
        invalid(L"Invalid option keyword.");
        return Step::More;
    }

private:
    Step save(AcApDocument* d, const std::wstring& name) {
        std::wstring error;
        if (!saveDocument(d, name, error)) {
            // Nothing is dropped that could not be saved: the question comes again.
            invalid(L"Unable to save " + name + L": " + error);
            m_naming = false;
            return Step::More;
        }
        m_naming = false;
        m_ask.erase(m_ask.begin());
        return next();
    }
    Step next() {
        while (!m_ask.empty() && !acDocManager->isOpen(m_ask.front()))
            m_ask.erase(m_ask.begin());
        if (!m_ask.empty()) return Step::More;
        if (m_quit)
            session().requestQuit();
        else
            session().requestClose(acDocManager->curDocument());
        return Step::Done;
    }
    bool m_quit;
    bool m_naming = false;
    bool m_confirm = false;
    std::wstring m_name;
    std::vector<AcApDocument*> m_ask;
};

// OPEN: a drawing name, or first the choice to open it read-only.
class OpenCommand : public CommandBase {
public:
    std::wstring prompt() const override {
        return m_readOnly ? L"\nEnter name of drawing to open read-only: "
                          : L"\nEnter name of drawing to open [Read-only]: ";
    }
    bool blanksAllowed() const override { return true; }
    Step feed(const Token& t) override {
        if (t.kind == Token::Kind::Cancel || t.kind == Token::Kind::Enter) return Step::Cancelled;
        const std::wstring w = answerWord(t);
        if (!m_readOnly && (w == L"R" || w == L"READ-ONLY")) {
            m_readOnly = true;
            return Step::More;
        }
        const std::wstring name = unquote(tokenText(t));
        if (name.empty()) return Step::Cancelled;
        if (!acDocManager->openDocument(withExtension(name, L".dwg"), m_readOnly)) {
            session().noteError(acDocManager->lastError() + L"\n");
            return Step::Failed;
        }
        return Step::Done;
    }

private:
    bool m_readOnly = false;
};

} // namespace

Step QuickSaveCommand::start() {
    return saveTo(L"", false);
}

// QSAVE: a drawing without a name yet is saved as SAVEAS saves it.
static std::unique_ptr<HostCommand> makeQuickSave() {
    AcApDocument* d = acDocManager->curDocument();
    if (d && DocAccess::titled(*d)) return std::make_unique<QuickSaveCommand>();
    return std::make_unique<SaveAsCommand>();
}

// DXFOUT: the drawing exported under the name given (its own by default).
static std::unique_ptr<HostCommand> makeDxfOut() {
    return std::make_unique<FileNameCommand>([] { return L"\nEnter file name <" + dxfName(L"") + L">: "; },
                                             [](const std::wstring& given) {
                                                 AcApDocument* d = acDocManager->curDocument();
                                                 if (!d) return Step::Failed;
                                                 const std::wstring name = dxfName(given);
                                                 std::wstring error;
                                                 if (!exportDxf(d, name, error)) {
                                                     session().noteError(L"Unable to write " + name + L": " +
                                                                         error + L"\n");
                                                     return Step::Failed;
                                                 }
                                                 return Step::Done;
                                             },
                                             dxfName);
}

void registerFileCommands() {
    registerHostCommand(
        {.name = L"NEW", .make = factory<NewCommand>(), .needsDrawing = false, .undoStep = false});
    registerHostCommand(
        {.name = L"QNEW", .make = factory<QuickNewCommand>(), .needsDrawing = false, .undoStep = false});
    registerHostCommand(
        {.name = L"OPEN", .make = factory<OpenCommand>(), .needsDrawing = false, .undoStep = false});
    registerHostCommand({.name = L"SAVEAS", .make = factory<SaveAsCommand>(), .undoStep = false});
    registerHostCommand({.name = L"SAVE", .make = factory<SaveAsCommand>(), .undoStep = false});
    registerHostCommand({.name = L"QSAVE", .make = makeQuickSave, .undoStep = false});
    registerHostCommand({.name = L"DXFOUT", .make = makeDxfOut, .undoStep = false});
    registerHostCommand({.name = L"CLOSE", .make = factory<CloseCommand>(false), .undoStep = false});
    registerHostCommand(
        {.name = L"QUIT", .make = factory<CloseCommand>(true), .needsDrawing = false, .undoStep = false});
    registerHostCommand(
        {.name = L"EXIT", .make = factory<CloseCommand>(true), .needsDrawing = false, .undoStep = false});
    registerHostCommand({.name = L"SCRIPT",
                         .make = factory<ScriptCommand>(),
                         .transparent = true,
                         .needsDrawing = false,
                         .undoStep = false});
}

} // namespace ed
