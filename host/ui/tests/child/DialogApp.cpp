// A stand-alone dialog program for the tests: shows one dialog and prints
// what the user typed; the exit code is the dialog's result.
#include <cstdio>

#include "ui/Dialog.h"
#include "ui/ResourceTable.h"
#include "ui/WinApp.h"
#include "ui/WinAppMain.h"
#include "win/CodePage.h"
#include "win/TextCodec.h"

namespace {

class NameDialog : public CDialog {
public:
    NameDialog() : CDialog(102) {}
    CString name;
    void DoDataExchange(CDataExchange* dx) override { DDX_Text(dx, 1000, name); }
};

class DialogApp : public CWinApp {
public:
    DialogApp() : CWinApp(L"CreateProfile") {}
    int result = 0;
    BOOL InitInstance() override {
        ui::DialogTemplate t;
        t.caption = L"Profile";
        ui::ControlTemplate e;
        e.id = 1000;
        e.kind = ui::ControlKind::Edit;
        ui::ControlTemplate ok;
        ok.id = IDOK;
        ok.kind = ui::ControlKind::Button;
        ok.text = L"OK";
        t.controls = {e, ok};
        ui::RegisterDialog(ui::HostInstance(), 102, t);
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
