// The host's own commands (LINE, CIRCLE, ZOOM ...). Each is a small state
// machine fed one answer at a time, so that the same command runs from the
// command line, from a script and from acedCommandS, and can stay pending
// between acedCommandS calls as on the host.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ed/Token.h"

class AcEdCommand;

namespace ed {

class HostCommand {
public:
    enum class Step { More, Done, Cancelled, Failed };
    virtual ~HostCommand() = default;
    // The prompt for the next answer (shown on the command line).
    virtual std::wstring prompt() const = 0;
    // True when the next answer is a text that may contain blanks.
    virtual bool blanksAllowed() const { return false; }
    // True when the next answer is a point (object snap overrides apply).
    virtual bool wantsPoint() const { return false; }
    // True when, started from code whose answers have run out, the command
    // reads its further answers from the user before the call returns (the
    // text lines of DTEXT). Other commands wait for the next call.
    virtual bool readsUserWhenDriven() const { return false; }
    // Called once before the first answer; commands without prompts finish here.
    virtual Step start() { return Step::More; }
    virtual Step feed(const Token& t) = 0;
    // Called when the command is abandoned (cancel, end of input).
    virtual void abort() {}
};

using HostCommandFactory = std::function<std::unique_ptr<HostCommand>()>;

// A host command and what it needs to run.
struct HostCommandDef {
    std::wstring name; // global name, upper case, without prefix ("LINE", "-INSERT")
    HostCommandFactory make;
    bool transparent = false; // may run at another command's prompt ("'zoom")
    bool needsDrawing = true; // refused while no drawing is open
    bool ownUndo = false;     // U, UNDO, REDO: no undo group of their own
    // An undo step of its own also when it changed nothing (U names it); false
    // for what opens, saves or exports a drawing, redraws or shows information.
    bool undoStep = true;
    int flags = 0; // ACRX_CMD_* flags (USEPICKSET for noun-verb commands)
};

// The host's command table. A definition under a name already there
// replaces it.
void registerHostCommand(HostCommandDef def);
// A command that needs a drawing and is not transparent.
void registerHostCommand(const std::wstring& name, HostCommandFactory make);
const HostCommandDef* findHostCommand(const std::wstring& upperName);
// Names of the host's commands (completion on the terminal).
std::vector<std::wstring> hostCommandNames();
// Registers the host's own commands (called once by the session).
void registerBuiltinHostCommands();
// A system variable's name typed as a command: SETVAR for that variable
// (asking its new value, or showing a read-only one); null for a name that
// is no variable. Not in the command table (nor in --commands).
const HostCommandDef* variableCommand(const std::wstring& upperName);

// A command typed or sent by name: a module's command from the command
// stack or one of the host's own.
struct ResolvedCommand {
    std::wstring name; // the name as typed without prefixes, upper case
    AcEdCommand* registered = nullptr;
    const HostCommandDef* host = nullptr;

    explicit operator bool() const { return registered || host; }
    std::wstring globalName() const;
    bool transparent() const;
    bool needsDrawing() const { return !registered && host && host->needsDrawing; }
};

// Resolves a command name as typed. Prefixes: "_" takes global names only,
// "." the host's own commands only, "'" (transparent) is ignored here.
// Module commands come first, by local name, then by global name; then
// the host's commands; then an application registered to load on the
// command is loaded and its command taken; last, a system variable's name
// sets that variable.
ResolvedCommand resolveCommand(const std::wstring& typed);

} // namespace ed
