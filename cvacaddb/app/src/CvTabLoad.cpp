// The demand-loading dialog.
#include "CvTabLoad.h"

#include "cvacaddb/CvAcadDbConfig.h"
#include "cvacaddb/CvMessages.h"
#include "CvTabIds.h"

namespace {
// Mask of the one load-control bit this dialog changes.
constexpr int kOnProxyDetection = 1;
}

BOOL CCvTabLoad::OnInitDialog() {
    CDialog::OnInitDialog();
    SetWindowText(CvMessageText(302).c_str());
    SetDlgItemText(IDOK, CvMessageText(261).c_str());
    SetDlgItemText(IDCANCEL, CvMessageText(262).c_str());
    const bool automatic = (TheConfigMgr()->GetLoadCtrls() & kOnProxyDetection) != 0;
    // Checks one button of the pair: a stored 5 has the bit and selects IDC_LOAD_AUTO, a stored 4
    // selects IDC_LOAD_START.
    CheckDlgButton(automatic ? IDC_LOAD_AUTO : IDC_LOAD_START, BST_CHECKED);
    return TRUE;
}

void CCvTabLoad::OnOK() {
    // The other bits stay as they are stored now.
    CvAcadDbConfig* cfg = TheConfigMgr();
    // Starting from the stored value keeps the other bits: 12 becomes 13 with IDC_LOAD_AUTO
    // checked, and 13 becomes 12 without it.
    int reasons = cfg->GetLoadCtrls();
    if (IsDlgButtonChecked(IDC_LOAD_AUTO) == BST_CHECKED)
        reasons |= kOnProxyDetection;
    else
        reasons &= ~kOnProxyDetection;
    cfg->SetLoadCtrls(reasons);
    EndDialog(IDOK);
}
