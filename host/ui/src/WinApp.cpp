#include "ui/WinApp.h"

#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <iterator>
#include <string>

#include "ed/EdSession.h"
#include "ed/InputSource.h"
#include "ui/MessageBoxLog.h"
#include "ui/WinAppMain.h"
#include "win/CodePage.h"
#include "win/WinPath.h"
#include "win/WinShell.h"
#include "win/TextCodec.h"
#include "win/ShellState.h"
#include "win/WindowRecords.h"

namespace {

CWinApp*& TheApp() {
    static CWinApp* app = nullptr;
    return app;
}

// Lines typed at the terminal: the prompt is shown, the line read.
class StdinLines : public ed::InputSource {
public:
    std::optional<ed::InputLine> next(const std::wstring& prompt) override {
        std::cout << win::WideToUtf8(prompt) << std::flush;
        std::string line;
        if (!std::getline(std::cin, line)) {
            return std::nullopt;
        }
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        return ed::classifyLine(win::Utf8ToWide(line));
    }
    bool interactive() const override { return true; }
};

} // namespace

CWinApp::CWinApp(LPCTSTR appName) : m_pszAppName(appName) {
    TheApp() = this;
}

CWinApp::~CWinApp() {
    if (TheApp() == this) {
        TheApp() = nullptr;
    }
}

void CWinApp::WinHelp(DWORD_PTR data, UINT command) {
    WinHelpW(m_pMainWnd ? m_pMainWnd->m_hWnd : nullptr, m_pszHelpFilePath, command, data);
}

CWinApp* AfxGetApp() {
    return TheApp();
}

CWnd* AfxGetMainWnd() {
    if (TheApp() && TheApp()->m_pMainWnd) {
        return TheApp()->m_pMainWnd;
    }
    return acedGetAcadFrame();
}

BOOL AfxInitRichEdit() {
    return TRUE;
}

HWND adsw_acadMainWnd() {
    static HWND main = nullptr;
    if (!main || !IsWindow(main)) {
        win::WindowDesc d;
        d.className = L"CvhostMainFrame";
        d.title = L"cvhost";
        d.style = WS_OVERLAPPEDWINDOW | WS_VISIBLE;
        d.rect = RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
        main = win::CreateWindowRecord(d);
    }
    return main;
}

CMDIFrameWnd* acedGetAcadFrame() {
    // One frame object for the process, bound again when the main window was made anew; it is
    // never freed, as the host's frame lives as long as the host.
    static CMDIFrameWnd* frame = new CMDIFrameWnd;
    HWND main = adsw_acadMainWnd();
    if (frame->m_hWnd != main) {
        if (frame->m_hWnd && IsWindow(frame->m_hWnd)) {
            frame->Detach();
        }
        frame->m_hWnd = nullptr;
        frame->Attach(main);
    }
    return frame;
}

BOOL WinHelpW(HWND, LPCWSTR file, UINT command, ULONG_PTR data) {
    // Kept as a request, like a document handed to the shell.
    win::ShellRequest req;
    req.verb = L"help";
    req.file = file ? file : L"";
    req.parameters = std::to_wstring(command) + L" " + std::to_wstring(data);
    win::RecordShellRequest(req);
    return TRUE;
}

namespace ui {

int RunWinApp(int argc, char** argv) {
    CWinApp* app = AfxGetApp();
    if (!app) {
        return 1;
    }
    std::string program = argc > 0 ? argv[0] : "program";
    program = program.substr(program.find_last_of('/') + 1);
    // The dialog programs take the root and nothing else: --help answers with
    // the usage, anything else is refused with it (exit 2).
    const std::string usage = "usage: " + program +
                              " [--root DIR]\n"
                              "Shows its dialog on the terminal, or takes its actions, one a line, from "
                              "standard input;\ninput that runs out cancels.\n";
    std::string root;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            std::fputs(usage.c_str(), stdout);
            return 0;
        }
    }
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--root" && i + 1 < argc) {
            root = argv[++i];
            continue;
        }
        if (a == "--root")
            std::fprintf(stderr, "%s: option --root needs a value\n%s", program.c_str(), usage.c_str());
        else
            std::fprintf(stderr, "%s: %s %s\n%s", program.c_str(),
                         a.size() > 1 && a[0] == '-' ? "unknown option" : "unexpected argument", a.c_str(),
                         usage.c_str());
        return 2;
    }
    // A root that is no usable folder ends the program, as the C runtime's start does.
    std::string error;
    if (!win::CheckRoot(win::ResolveRoot(root), error) || !win::EnterDocumentsFolder(error)) {
        std::fprintf(stderr, "%s: %s\n", program.c_str(), error.c_str());
        return 1;
    }
    const std::wstring rest;
    app->m_lpCmdLine = rest;
    if (app->m_pszAppName.IsEmpty()) {
        app->m_pszAppName = L"Corvane";
    }
    SetAppTitle(app->m_pszAppName.str());
    ed::Session& s = ed::session();
    s.setStdout(true);
    StdinLines terminal;
    std::unique_ptr<ed::ScriptInput> script;
    if (::isatty(STDIN_FILENO)) {
        s.pushInput(&terminal);
    } else {
        const std::string all((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
        script = std::make_unique<ed::ScriptInput>(all);
        if (!script->error().empty()) {
            std::fprintf(stderr, "%s: standard input: %s\n", argc > 0 ? argv[0] : "program",
                         script->error().c_str());
            return 1;
        }
        s.pushInput(script.get());
    }
    // A dialog program shows its dialog in InitInstance and answers FALSE to
    // end; the exit code is ExitInstance's either way, as on the platform.
    app->InitInstance();
    const int code = app->ExitInstance();
    s.popInput(script ? static_cast<ed::InputSource*>(script.get()) : &terminal);
    return code;
}

} // namespace ui
