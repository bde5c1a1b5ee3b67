/*
 * Lets the user choose a DIN A sheet in a modal dialog whose template is built in memory by the
 * constructor. The public `format` carries the choice both ways: the caller may set it beforehand,
 * OnInitDialog checks the matching button and OnOK stores the checked one. Cancelling leaves it as
 * it was.
 */
#include "CDinDialog.h"

#include "engine/core/DialogTemplateWriter.h"
#include "ui/CommCtrl.h"

BEGIN_MESSAGE_MAP(CDinDialog, CDialog)
ON_BN_CLICKED(IDOK, &CDinDialog::OnOK)
END_MESSAGE_MAP()

namespace {

using W = DialogTemplateWriter;

} // namespace

CDinDialog::CDinDialog(CWnd* parent) : CDialog(IDD, parent) {
    // Template 202 of the engine module.
    W tmpl(DS_SETFONT | DS_MODALFRAME | kDialogFixedSys | WS_POPUP | WS_CAPTION | WS_SYSMENU, 126, 128,
           L"Blattgröße DIN A", 8, L"MS Shell Dlg");
    tmpl.Control(W::kButton, BS_DEFPUSHBUTTON | WS_TABSTOP, 6, 108, 50, 14, IDOK, L"OK");
    tmpl.Control(W::kButton, BS_PUSHBUTTON | WS_TABSTOP, 66, 108, 50, 14, IDCANCEL, L"Abbrechen");
    tmpl.Control(W::kButton, BS_GROUPBOX, 6, 6, 114, 96, W::kNoId, L"DIN A Format:");
    static const wchar_t* const kNames[] = {L"DIN A0", L"DIN A1", L"DIN A2", L"DIN A3",
                                            L"DIN A4", L"DIN A5", L"DIN A6"};
    // The button ids must run on without a gap, as the other methods compute them from the sheet
    // code: A6 gets 211 + 6 = 217 at height 18 + 72 = 90. WS_GROUP on the first button alone makes
    // the seven exclude each other.
    for (int i = 0; i < 7; ++i) {
        tmpl.Control(W::kButton, BS_AUTORADIOBUTTON | WS_TABSTOP | (i == 0 ? WS_GROUP : 0), 18,
                     static_cast<short>(18 + 12 * i), 38, 10, static_cast<WORD>(IDC_DIN_A0 + i), kNames[i]);
    }
    InitModalIndirect(tmpl.Finish(), parent);
    m_nIDTemplate = IDD;
}

CDinDialog::~CDinDialog() = default;

BOOL CDinDialog::OnInitDialog() {
    CDialog::OnInitDialog();
    // A code outside the DIN A sheets (the free sheet) shows A3.
    const int button = format >= 0 && format <= 6 ? IDC_DIN_A0 + format : IDC_DIN_A0 + 3;
    SendDlgItemMessage(button, BM_SETCHECK, BST_CHECKED, 0);
    return TRUE;
}

void CDinDialog::OnOK() {
    // A `format` of 7 opens with A3 checked and so comes back as 3.
    for (int i = 0; i <= IDC_DIN_A6 - IDC_DIN_A0; ++i) {
        if (SendDlgItemMessage(IDC_DIN_A0 + i, BM_GETCHECK, 0, 0) == BST_CHECKED) {
            format = i;
            break;
        }
    }
    CDialog::OnOK();
}
