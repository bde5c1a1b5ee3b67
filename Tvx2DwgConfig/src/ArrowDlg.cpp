/*
 * Lets the user pick an arrowhead by display text, exchanging kind and block as texts.
 */
#include "ArrowDlg.h"

#include "resource.h"
#include "ui/Controls.h"

CArrowDlg::CArrowDlg() : CDialog(IDD_ARROW) {}

BOOL CArrowDlg::OnInitDialog() {
    // Filled before the base call, whose data exchange may select m_block in the list.
    if (CWnd* box = GetDlgItem(IDC_ARROW_BLOCK))
        for (const ArrowHead& a : kArrowHeads)
            box->SendMessage(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(a.display));
    return CDialog::OnInitDialog();
}

void CArrowDlg::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    DDX_Text(dx, IDC_ARROW_KIND, m_kind);
    DDV_MaxChars(dx, m_kind, 50);
    DDX_CBString(dx, IDC_ARROW_BLOCK, m_block);
    DDV_MaxChars(dx, m_block, 50);
}
