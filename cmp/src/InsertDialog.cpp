/*
 * Labels the dialog with texts fetched through the link handler and mirrors the pressed radio
 * button in m_choice, which the caller can read once the dialog has closed.
 */
#include "InsertDialog.h"

#include "CAICallbackHandler.h"
#include "resource.h"
#include "ui/CommCtrl.h"

CInsertDialog::CInsertDialog(CAICallbackHandler* handler, CWnd* parent)
    : CDialog(IDD_INSERT_DWG, parent), m_handler(handler) {}

BOOL CInsertDialog::OnInitDialog() {
    CDialog::OnInitDialog();
    const auto text = [this](const wchar_t* key) {
        wchar_t buffer[128];
        // Without a handler, or on a nonzero result, the key itself becomes the label.
        if (!m_handler || m_handler->GetText(key, buffer, 128) != 0) return CString(key);
        return CString(buffer);
    };
    SetWindowText(text(L"CRVN107"));
    SetDlgItemText(IDC_INSERT_SYMBOL, text(L"CRVN108"));
    SetDlgItemText(IDC_INSERT_BLOCK, text(L"CRVN109"));
    SetDlgItemText(IDC_INSERT_XREF, text(L"CRVN110"));
    SetDlgItemText(IDCANCEL, text(L"CRVN111"));
    // The three ids must stay consecutive, 200 to 202, for this range. Button and m_choice are set
    // together because OnCommand hears clicks alone, and OK without a click must mean symbol.
    CheckRadioButton(IDC_INSERT_SYMBOL, IDC_INSERT_XREF, IDC_INSERT_SYMBOL);
    m_choice = InsertAsSymbol;
    return TRUE;
}

BOOL CInsertDialog::OnCommand(WPARAM wp, LPARAM lp) {
    if (HIWORD(wp) == BN_CLICKED) {
        switch (LOWORD(wp)) {
        case IDC_INSERT_SYMBOL:
            m_choice = InsertAsSymbol;
            break;
        case IDC_INSERT_BLOCK:
            m_choice = InsertAsBlock;
            break;
        case IDC_INSERT_XREF:
            m_choice = InsertAsXref;
            break;
        default:
            break;
        }
    }
    return CDialog::OnCommand(wp, lp);
}
