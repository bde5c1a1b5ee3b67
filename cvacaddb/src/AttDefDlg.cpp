/*
 * Lets the user edit one attribute through the members m_name, m_value and m_invisible. Opening
 * the dialog sets the captions and copies the members into the controls; OK copies them back,
 * while Cancel leaves the members as the caller set them.
 */
#include "AttDefDlg.h"

#include "CvMessages.h"
#include "GroupDialogsRes.h"

CAttDefDlg::CAttDefDlg(CWnd* parent) : CDialog(IDD, parent) {}

void CAttDefDlg::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    DDX_Text(dx, IDC_ATTDEF_NAME, m_name);
    DDX_Text(dx, IDC_ATTDEF_VALUE, m_value);
    DDX_Check(dx, IDC_ATTDEF_INVISIBLE, m_invisible);
}

BOOL CAttDefDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    SetWindowText(CvMessageText(279).c_str());
    SetDlgItemText(IDC_ATTDEF_NAME_LABEL, CvMessageText(273).c_str());
    SetDlgItemText(IDC_ATTDEF_VALUE_LABEL, CvMessageText(274).c_str());
    SetDlgItemText(IDC_ATTDEF_INVISIBLE, CvMessageText(275).c_str());
    SetDlgItemText(IDOK, CvMessageText(261).c_str());
    SetDlgItemText(IDCANCEL, CvMessageText(262).c_str());
    // Longer texts cannot be typed.
    SendDlgItemMessage(IDC_ATTDEF_NAME, EM_LIMITTEXT, kMaxChars);
    SendDlgItemMessage(IDC_ATTDEF_VALUE, EM_LIMITTEXT, kMaxChars);
    UpdateData(FALSE);
    return TRUE;
}

void CAttDefDlg::OnOK() {
    // If the exchange fails, the dialog stays open for correction.
    if (!UpdateData(TRUE)) return;
    EndDialog(IDOK);
}
