// CorvaneAppMgr: lists, adds, edits, deletes and selects the application
// profiles of the panels.
#include "CorvaneAppMgrDlg.h"
#include "ui/WinApp.h"

class CCorvaneAppMgrApp : public CWinApp {
public:
    CCorvaneAppMgrApp() : CWinApp(L"CorvaneAppMgr") {}
    BOOL InitInstance() override {
        CCorvaneAppMgrDlg dlg;
        m_pMainWnd = &dlg;
        dlg.DoModal();
        m_pMainWnd = nullptr;
        return FALSE;
    }
};

CCorvaneAppMgrApp theApp;
