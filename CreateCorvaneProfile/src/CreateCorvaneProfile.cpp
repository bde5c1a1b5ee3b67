// CreateCorvaneProfile: writes the suite's host profile and the shortcuts
// that start the host with it.
#include "CreateCorvaneProfileDlg.h"
#include "ui/WinApp.h"

class CCreateCorvaneProfileApp : public CWinApp {
public:
    CCreateCorvaneProfileApp() : CWinApp(L"CreateCorvaneProfile") {}
    BOOL InitInstance() override {
        CCreateCorvaneProfileDlg dlg;
        m_pMainWnd = &dlg;
        dlg.DoModal();
        m_pMainWnd = nullptr;
        m_exitCode = dlg.ReadFailed() ? 1 : 0;
        return FALSE;
    }
    int ExitInstance() override { return m_exitCode; }

private:
    int m_exitCode = 0;
};

CCreateCorvaneProfileApp theApp;
