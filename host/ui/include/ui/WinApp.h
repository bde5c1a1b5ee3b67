// The application object of a stand-alone dialog program and the host's
// main window.
//
// A program of the suite defines one CWinApp-derived object and calls
// ui::RunWinApp from main: the program's root is set (--root or
// CORVANE_ROOT), its user input comes from the terminal (one line per
// action, the dialog shown as a text form) or, when standard input is not a
// terminal, from the lines of standard input as a script; then InitInstance
// runs (it typically shows the main dialog) and ExitInstance gives the exit
// code.
#pragma once

#include "ui/Wnd.h"

class CWinApp : public CCmdTarget {
public:
    explicit CWinApp(LPCTSTR appName = nullptr);
    ~CWinApp() override;
    virtual BOOL InitInstance() { return TRUE; }
    virtual int ExitInstance() { return 0; }
    // Help requests are recorded (win::ShellRequests, verb "help").
    virtual void WinHelp(DWORD_PTR data, UINT command = 0x0001);
    BOOL Enable3dControls() { return TRUE; }
    void SetRegistryKey(LPCTSTR key) { m_pszRegistryKey = key ? key : L""; }

    CWnd* m_pMainWnd = nullptr;
    CString m_pszAppName;
    CString m_pszHelpFilePath;
    CString m_pszRegistryKey;
    CString m_lpCmdLine;
};

CWinApp* AfxGetApp();
CWnd* AfxGetMainWnd();
void AfxEnableControlContainer();
BOOL AfxInitRichEdit();

// The host program's main window (created on first use, title "cvhost").
HWND adsw_acadMainWnd();
CWnd* acedGetAcadFrame();

// WinHelp: recorded as a shell request with the verb "help" and the file.
BOOL WinHelpW(HWND hWndMain, LPCWSTR lpszHelp, UINT uCommand, ULONG_PTR dwData);

namespace ui {
// Runs the application object (see above); returns the exit code. Arguments:
// [--root DIR] and the rest as the command line (m_lpCmdLine).
int RunWinApp(int argc, char** argv);
} // namespace ui
