#include "CVersionDialog.h"

#include "CvAcadDbConfig.h"
#include "ui/Resources.h"

std::wstring CVersionDialog::ProductText() {
    return TheConfigMgr()->IsCVMAvailable(0) ? L"Corvane 2024 Mechanical" : L"Corvane 2024";
}

std::wstring CVersionDialog::VersionText() {
    CvAcadDbConfig* cfg = TheConfigMgr();
    return cfg->ProductVersion() + L"." + std::to_wstring(cfg->ProductRevision()) + L" " +
           cfg->ProductPreRelease();
}

std::wstring CVersionDialog::ReleaseIdText() {
    return std::to_wstring(TheConfigMgr()->ProductReleaseID());
}

BOOL CVersionDialog::OnInitDialog() {
    CDialog::OnInitDialog();
    SetDlgItemText(IDC_PRODUCT, ProductText().c_str());
    SetDlgItemText(IDC_VERSION, VersionText().c_str());
    SetDlgItemText(IDC_RELEASE_ID, ReleaseIdText().c_str());
    return TRUE;
}

void ShowVersionDialog() {
    // The template is found through the resource chain; the previous
    // resource handle is restored afterwards.
    HINSTANCE saved = AfxGetResourceHandle();
    {
        CVersionDialog dlg;
        dlg.DoModal();
    }
    AfxSetResourceHandle(saved);
}
