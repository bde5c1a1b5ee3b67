// The application object of a stand-alone dialog program and the host's
// main window. A program of the suite defines one CWinApp-derived object;
// InitInstance runs (it typically shows the main dialog) and ExitInstance
// gives the exit code.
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
// Dialogs may contain ActiveX controls from here on (ui/OleControl.h).
void AfxEnableControlContainer();
BOOL AfxInitRichEdit();

class CControlBar;

// The host's main frame: it shows and hides the control bars docked in it.
class CMDIFrameWnd : public CWnd {
public:
    // Shows or hides a dock control bar (delay has no meaning here).
    void ShowControlBar(CControlBar* bar, BOOL show, BOOL delay);
};

// The host program's main window (created on first use, title "cvhost").
HWND adsw_acadMainWnd();
// Its frame object, bound to that window.
CMDIFrameWnd* acedGetAcadFrame();

// WinHelp: recorded as a shell request with the verb "help" and the file.
BOOL WinHelpW(HWND hWndMain, LPCWSTR lpszHelp, UINT uCommand, ULONG_PTR dwData);
