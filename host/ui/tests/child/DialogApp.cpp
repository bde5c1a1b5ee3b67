// A stand-alone dialog program for the tests: shows one dialog of its
// resource script and prints what the user typed and its title string; the
// exit code is the dialog's result.
#include <cstdio>

#include "resource.h"
#include "ui/Dialog.h"
#include "ui/WinApp.h"
#include "ui/WinAppMain.h"
#include "win/CodePage.h"
#include "win/TextCodec.h"

namespace {

class NameDialog : public CDialog {
public:
    NameDialog() : CDialog(IDD_NAME) {}
    CString name;
    void DoDataExchange(CDataExchange* dx) override { DDX_Text(dx, IDC_NAME, name); }
};

class DialogApp : public CWinApp {
public:
    DialogApp() : CWinApp(L"CreateProfile") {}
    int result = 0;
    BOOL InitInstance() override {
        CString title;
        title.LoadString(IDS_TITLE);
        std::printf("title=%s\n", win::WideToUtf8(title.str()).c_str());
        NameDialog dlg;
        m_pMainWnd = &dlg;
        result = static_cast<int>(dlg.DoModal());
        m_pMainWnd = nullptr;
        std::printf("name=%s\n", win::WideToUtf8(dlg.name.str()).c_str());
        return FALSE;
    }
    int ExitInstance() override { return result == IDOK ? 0 : 3; }
} theApp;

} // namespace

int main(int argc, char** argv) {
    return ui::RunWinApp(argc, argv);
}
