// A sample plug-in for the dialog framework's end-to-end test: UIDEMO shows
// a dialog, UISHEET a property sheet with two pages, UIDCL a DCL dialog it
// writes itself; each prints what the user chose.
#include <cstdio>

#include "ed/AcEdCommandStack.h"
#include "ed/AcRxApp.h"
#include "ed/aced.h"
#include "ui/Controls.h"
#include "ui/PropertySheet.h"
#include "ui/ResourceTable.h"
#include "ui/adsdlg.h"
#include "win/WinFile.h"

namespace {

// Registers dialog templates built in memory at load time and offers three commands that run them
// modally and print the outcome. On_kInitAppMsg stores the templates under these ids and adds the
// commands; demo and sheet then find the templates by id, so registration must come first. The DCL
// command needs no template: it writes a dialog file, loads it and reacts through a callback.
// Unloading removes the commands and templates again.
enum : UINT { kDemo = 9001, kPageA = 9002, kPageB = 9003 };

ui::ControlTemplate Control(int id, ui::ControlKind kind, const wchar_t* text, int y) {
    ui::ControlTemplate c;
    c.id = id;
    c.kind = kind;
    c.text = text;
    c.x = 5;
    c.y = y;
    c.cx = 100;
    c.cy = 12;
    return c;
}

class DemoDialog : public CDialog {
public:
    DemoDialog() : CDialog(kDemo) {}
    CString name = L"none";
    int check = 0;
    double width = 1;
    // Runs in both directions: members to controls when the dialog opens, controls to members on
    // OK. The range check directly follows the exchange of width, since it judges the value just
    // read; the initial 1 lies within 0.5 to 10.
    void DoDataExchange(CDataExchange* dx) override {
        DDX_Text(dx, 1001, name);
        DDX_Check(dx, 1002, check);
        DDX_Text(dx, 1003, width);
        DDV_MinMaxDouble(dx, width, 0.5, 10.0);
    }
};

class Page : public CPropertyPage {
public:
    explicit Page(UINT t) : CPropertyPage(t) {}
    CString text;
    void DoDataExchange(CDataExchange* dx) override { DDX_Text(dx, 1101, text); }
};

void demo() {
    // The address of a function in this plug-in identifies its module, under which the templates
    // were registered. The override lasts until the function returns, so it covers DoModal.
    CAcModuleResourceOverride use(ui::ModuleInstance(reinterpret_cast<const void*>(&demo)));
    DemoDialog dlg;
    const INT_PTR rc = dlg.DoModal();
    acutPrintf(L"\n[uidemo] dialog %d name=%s check=%d width=%g\n", static_cast<int>(rc),
               dlg.name.GetString(), dlg.check, dlg.width);
}

void sheet() {
    CAcModuleResourceOverride use(ui::ModuleInstance(reinterpret_cast<const void*>(&demo)));
    Page a(kPageA);
    Page b(kPageB);
    CPropertySheet s(L"Demo Sheet");
    // The sheet is given pointers, so the pages must outlive DoModal; their text is read from them
    // afterwards.
    s.AddPage(&a);
    s.AddPage(&b);
    const INT_PTR rc = s.DoModal();
    acutPrintf(L"\n[uidemo] sheet %d a=%s b=%s\n", static_cast<int>(rc), a.text.GetString(),
               b.text.GetString());
}

ads_hdlg gDlg = nullptr;
// The tile must be read before ads_done_dialog closes the dialog. DLGOK becomes the status that
// ads_start_dialog hands back to dcl.
void onAccept(ads_callback_packet* p) {
    wchar_t v[32];
    ads_get_tile(p->dialog, L"name", v, 32);
    acutPrintf(L"\n[uidemo] dcl accept name=%s\n", v);
    ads_done_dialog(p->dialog, DLGOK);
}

void dcl() {
    const char* text =
        "demo : dialog { label = \"DCL Demo\"; : edit_box { key = \"name\"; label = \"Name\"; }"
        " : toggle { key = \"flag\"; label = \"Flag\"; } ok_cancel; }";
    FILE* f = _wfopen(L"C:\\uidemo.dcl", L"wb");
    if (!f) {
        return;
    }
    std::fputs(text, f);
    std::fclose(f);
    int id = 0;
    if (ads_load_dialog(L"C:\\uidemo.dcl", &id) != RTNORM) {
        return;
    }
    if (ads_new_dialog(L"demo", id, NULLCB, &gDlg) == RTNORM) {
        // The action has to be attached after the dialog is created and before ads_start_dialog,
        // which blocks until the dialog ends.
        ads_action_tile(gDlg, L"accept", onAccept);
        int status = -1;
        ads_start_dialog(gDlg, &status);
        acutPrintf(L"\n[uidemo] dcl status %d\n", status);
    }
    ads_unload_dialog(id);
}

class UiDemoApp : public AcRxArxApp {
public:
    AcRx::AppRetCode On_kInitAppMsg(void* pkt) override {
        acrxDynamicLinker->unlockApplication(pkt);
        HINSTANCE me = ui::ModuleInstance(reinterpret_cast<const void*>(&demo));
        ui::DialogTemplate t;
        t.caption = L"Demo";
        t.cx = 200;
        t.cy = 100;
        t.controls = {Control(1001, ui::ControlKind::Edit, L"", 5),
                      Control(1002, ui::ControlKind::CheckBox, L"Flag", 20),
                      Control(1003, ui::ControlKind::Edit, L"", 35),
                      Control(IDOK, ui::ControlKind::Button, L"OK", 80),
                      Control(IDCANCEL, ui::ControlKind::Button, L"Cancel", 80)};
        // Index 3 is the IDOK button in the list above, so reordering the controls moves the
        // default style.
        t.controls[3].style = BS_DEFPUSHBUTTON;
        ui::RegisterDialog(me, kDemo, t);
        // Both pages can use edit id 1101 because each is a dialog of its own.
        for (UINT id : {kPageA, kPageB}) {
            ui::DialogTemplate p;
            p.caption = id == kPageA ? L"First" : L"Second";
            p.child = true;
            p.controls = {Control(1101, ui::ControlKind::Edit, L"", 5)};
            ui::RegisterDialog(me, id, p);
        }
        acedRegCmds->addCommand(L"UIDEMO", L"UIDEMO", L"UIDEMO", ACRX_CMD_MODAL, demo);
        acedRegCmds->addCommand(L"UIDEMO", L"UISHEET", L"UISHEET", ACRX_CMD_MODAL, sheet);
        acedRegCmds->addCommand(L"UIDEMO", L"UIDCL", L"UIDCL", ACRX_CMD_MODAL, dcl);
        return AcRx::kRetOK;
    }
    AcRx::AppRetCode On_kUnloadAppMsg(void*) override {
        // The commands point at functions in this module, so they must be gone before it is
        // unloaded.
        acedRegCmds->removeGroup(L"UIDEMO");
        ui::UnregisterResources(ui::ModuleInstance(reinterpret_cast<const void*>(&demo)));
        return AcRx::kRetOK;
    }
};

} // namespace

IMPLEMENT_ARX_ENTRYPOINT(UiDemoApp)
