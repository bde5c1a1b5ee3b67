/*
 * Asks for a free sheet size in a modal dialog whose template is built in memory by the
 * constructor. The public `width` and `height` are shown in the two edit fields when the dialog
 * opens and are filled from them on OK, both through DoDataExchange.
 */
#include "CFormatDialog.h"

#include "engine/core/DialogTemplateWriter.h"
#include "ui/CommCtrl.h"

BEGIN_MESSAGE_MAP(CFormatDialog, CDialog)
ON_BN_CLICKED(IDOK, &CFormatDialog::OnOK)
END_MESSAGE_MAP()

CFormatDialog::CFormatDialog(CWnd* parent) : CDialog(IDD, parent) {
    // Template 203 of the engine module.
    using W = DialogTemplateWriter;
    W tmpl(DS_SETFONT | DS_MODALFRAME | kDialogFixedSys | WS_POPUP | WS_CAPTION | WS_SYSMENU, 127, 86,
           L"Blattgröße Freies Format", 8, L"MS Shell Dlg");
    tmpl.Control(W::kButton, BS_DEFPUSHBUTTON | WS_TABSTOP, 6, 66, 50, 14, IDOK, L"OK");
    tmpl.Control(W::kButton, BS_PUSHBUTTON | WS_TABSTOP, 66, 66, 50, 14, IDCANCEL, L"Abbrechen");
    tmpl.Control(W::kButton, BS_GROUPBOX, 6, 6, 114, 54, W::kNoId, L"Freies Format:");
    tmpl.Control(W::kStatic, 0, 12, 18, 8, 8, W::kNoId, L"X:");
    tmpl.Control(W::kEdit, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 24, 18, 78, 14, IDC_WIDTH, L"");
    tmpl.Control(W::kStatic, 0, 12, 36, 8, 8, W::kNoId, L"Y:");
    tmpl.Control(W::kEdit, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 24, 36, 78, 14, IDC_HEIGHT, L"");
    InitModalIndirect(tmpl.Finish(), parent);
    m_nIDTemplate = IDD;
}

CFormatDialog::~CFormatDialog() = default;

// Serves both directions: the framework calls it to fill the fields at the start, and
// UpdateData(TRUE) in OnOK calls it to read them back. A new field needs one line here for both.
void CFormatDialog::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    DDX_Text(dx, IDC_WIDTH, width);
    DDX_Text(dx, IDC_HEIGHT, height);
}

void CFormatDialog::OnOK() {
    // A text that is not a number keeps the dialog open with the framework's message.
    if (!UpdateData(TRUE)) return;
    CDialog::OnOK();
}
