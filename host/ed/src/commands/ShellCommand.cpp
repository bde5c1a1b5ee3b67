// SHELL: starts a program with the given command line and waits for it.
// The program is started directly (split into arguments as the platform
// splits command lines), never through a command interpreter, so that text
// from a drawing or a script cannot smuggle in further commands.
#include <vector>

#include "ed/CommandBase.h"
#include "ed/EdSession.h"
#include "ed/EdText.h"
#include "win/WinProcess.h"

namespace ed {

namespace {

using Step = HostCommand::Step;

class ShellCommand : public CommandBase {
public:
    bool blanksAllowed() const override { return true; }
    std::wstring prompt() const override { return L"\nOS Command: "; }
    Step feed(const Token& t) override {
        if (t.kind == Token::Kind::Cancel) return Step::Cancelled;
        if (t.kind == Token::Kind::Enter) return Step::Done;
        std::wstring line = tokenText(t);
        std::vector<wchar_t> buf(line.begin(), line.end());
        buf.push_back(0);
        STARTUPINFOW si{};
        si.cb = sizeof si;
        PROCESS_INFORMATION pi{};
        if (!CreateProcessW(nullptr, buf.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
            invalid(L"Cannot start: " + line);
            return Step::Failed;
        }
        WaitForSingleObject(pi.hProcess, INFINITE);
        DWORD code = 0;
        GetExitCodeProcess(pi.hProcess, &code);
        CloseHandle(pi.hProcess);
        if (pi.hThread) CloseHandle(pi.hThread);
        if (code != 0) session().output(L"The program ended with code " + std::to_wstring(code) + L".\n");
        return Step::Done;
    }
};

} // namespace

void registerShellCommand() {
    registerHostCommand({.name = L"SHELL", .make = factory<ShellCommand>(), .undoStep = false});
}

} // namespace ed
