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
    // Called once before the first answer; commands without prompts finish here.
    virtual Step start() { return Step::More; }
    virtual Step feed(const Token& t) = 0;
    // Called when the command is abandoned (cancel, end of input).
    virtual void abort() {}
};

using HostCommandFactory = std::function<std::unique_ptr<HostCommand>()>;

struct HostCommandDef {
    std::wstring name; // global name, upper case, without prefix ("LINE", "-INSERT")
    HostCommandFactory make;
    bool transparent = false;
    int flags = 0;        // ACRX_CMD_* flags (USEPICKSET for noun-verb commands)
    bool ownUndo = false; // U, UNDO, REDO: no undo group of their own
};

// The host's command table.
void registerHostCommand(const std::wstring& name, HostCommandFactory make, bool transparent = false,
                         int flags = 0, bool ownUndo = false);
const HostCommandDef* findHostCommand(const std::wstring& upperName);
// Names of the host's commands (completion on the terminal).
std::vector<std::wstring> hostCommandNames();
// Registers the starter set (called once by the session).
void registerBuiltinHostCommands();

} // namespace ed
