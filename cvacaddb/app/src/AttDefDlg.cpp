/*
 * Edits the name, value and invisible flag of one attribute. DoDataExchange carries the three
 * members to and from the controls: OnInitDialog shows them, and OnOK fetches them back and checks
 * the name. The dialog closes with IDOK only once the name passes against m_takenNames, which has
 * to be filled beforehand.
 */
#include "cvacaddb/AttDefDlg.h"

#include "cvacaddb/CvMessages.h"
#include "GroupDialogsRes.h"
#include "ui/MessageBox.h"
#include "win/WinCrt.h"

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
    // A failed exchange leaves the dialog open.
    if (!UpdateData(TRUE)) return;
    const std::wstring name = m_name.GetString();
    std::wstring problem;
    if (name.empty()) {
        problem = L"Bitte eine Bezeichnung eingeben.";
    } else if (name.find(L'\\') != std::wstring::npos) {
        problem = L"Eine Bezeichnung darf keinen \"\\\" enthalten.";
    } else {
        // Case is ignored, so "Width" is refused when "WIDTH" is taken.
        for (const std::wstring& taken : m_takenNames) {
            if (_wcsicmp(taken.c_str(), name.c_str()) == 0) {
                problem = L"Ein Attribut \"" + name + L"\" gibt es schon.";
                break;
            }
        }
    }
    // The members already hold the refused text here; returning before EndDialog keeps the dialog
    // open for a correction, with the focus on the name.
    if (!problem.empty()) {
        MessageBox(problem.c_str(), CvMessageText(279).c_str(), MB_OK | MB_ICONEXCLAMATION);
        GotoDlgCtrl(GetDlgItem(IDC_ATTDEF_NAME));
        return;
    }
    EndDialog(IDOK);
}
