/*
 * Builds the version dialog in memory and fills it from the configuration manager.
 * ShowVersionDialog writes the template control by control, passes it to a CVersionDialog and runs
 * that modally. OnInitDialog then puts the three texts into the edits, which the template leaves
 * empty. The control ids in the template and in OnInitDialog must agree, or an edit stays blank.
 */
#include "CVersionDialog.h"

#include <cstring>
#include <vector>

#include "cvacaddb/CvAcadDbConfig.h"
#include "engine/core/DialogTemplateWriter.h"
#include "ui/CommCtrl.h"
#include "ui/DlgTemplate.h"
#include "ui/Resources.h"

namespace {

// Dialog resource 200, kept in the module as a template in the platform's
// binary layout.
using TemplateWriter = DialogTemplateWriter;
constexpr WORD kButton = DialogTemplateWriter::kButton;
constexpr WORD kEdit = DialogTemplateWriter::kEdit;
constexpr WORD kStatic = DialogTemplateWriter::kStatic;
constexpr WORD kNoId = DialogTemplateWriter::kNoId;
constexpr DWORD kReadOnlyEdit = ES_READONLY | ES_AUTOHSCROLL | WS_BORDER;

} // namespace

std::wstring CVersionDialog::ProductText() {
    return TheConfigMgr()->IsCVMAvailable(0) ? L"Corvane 2024 Mechanical" : L"Corvane 2024";
}

std::wstring CVersionDialog::VersionText() {
    CvAcadDbConfig* cfg = TheConfigMgr();
    // Version "24.1", revision 3 and pre-release "Beta", for example, give "24.1.3 Beta".
    return cfg->ProductVersion() + L"." + std::to_wstring(cfg->ProductRevision()) + L" " +
           cfg->ProductPreRelease();
}

std::wstring CVersionDialog::ReleaseIdText() {
    return std::to_wstring(TheConfigMgr()->ProductReleaseID());
}

BOOL CVersionDialog::OnInitDialog() {
    // The base class goes first; the texts are set once it is done.
    CDialog::OnInitDialog();
    SetDlgItemText(IDC_PRODUCT, ProductText().c_str());
    SetDlgItemText(IDC_VERSION, VersionText().c_str());
    SetDlgItemText(IDC_RELEASE_ID, ReleaseIdText().c_str());
    return TRUE;
}

void ShowVersionDialog() {
    TemplateWriter tmpl(DS_SETFONT | DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU, 211, 161,
                        L"Corvane 2024 Version", 8, L"MS Shell Dlg");
    tmpl.Control(kEdit, kReadOnlyEdit, 7, 7, 197, 14, CVersionDialog::IDC_PRODUCT, L"");
    // The frame reaches from y 28 to 128 and so encloses both rows below. Controls the code never
    // addresses get kNoId.
    tmpl.Control(kButton, BS_GROUPBOX, 7, 28, 197, 100, kNoId, L"Systeminformation");
    tmpl.Control(kStatic, 0, 14, 44, 82, 8, kNoId, L"Corvane 2024 Version:");
    tmpl.Control(kEdit, kReadOnlyEdit, 100, 42, 96, 14, CVersionDialog::IDC_VERSION, L"");
    tmpl.Control(kStatic, 0, 14, 64, 82, 8, kNoId, L"Release-ID:");
    tmpl.Control(kEdit, kReadOnlyEdit, 100, 62, 96, 14, CVersionDialog::IDC_RELEASE_ID, L"");
    tmpl.Control(kButton, BS_DEFPUSHBUTTON | WS_TABSTOP, 80, 138, 50, 14, IDOK, L"OK");
    // The engine's resources are current while the dialog is up.
    HINSTANCE saved = AfxGetResourceHandle();
    {
        // The inner block ends the dialog before the resource handle is restored, while the
        // template outlives it.
        CVersionDialog dlg;
        dlg.InitModalIndirect(tmpl.Finish());
        dlg.DoModal();
    }
    AfxSetResourceHandle(saved);
}
