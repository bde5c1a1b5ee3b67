/*
 * Exchanges the name field of the two font-set dialogs with m_name; the dialogs differ only in the
 * template they pass.
 */
#include "FontSetNameDlg.h"

#include "resource.h"
#include "ui/Controls.h"

void CFontSetNameDlg::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    DDX_Text(dx, IDC_FONTSET_NAME, m_name);
}

CFontSetCopyDlg::CFontSetCopyDlg() : CFontSetNameDlg(IDD_FONTSET_COPY) {}

CFontSetNewNameDlg::CFontSetNewNameDlg() : CFontSetNameDlg(IDD_FONTSET_NEWNAME) {}
