// The coordinate table settings dialog.
#include "CvTabCoord.h"

#include "cvacaddb/CvAcadDbConfig.h"
#include "cvacaddb/CvMessages.h"
#include "CvTabIds.h"

namespace {

// Pairs of control and message catalogue number, which OnInitDialog walks to label the dialog.
constexpr int kCoordTexts[][2] = {
    {IDC_COORD_LBL_LINES, 317},
    {IDC_COORD_LBL_HEIGHT, 318},
    {IDC_COORD_LBL_WIDTH, 319},
    {IDC_COORD_LBL_FLOATWIDTH, 320},
    {IDOK, 261},
    {IDCANCEL, 262},
};

} // namespace

// Serves both directions: the base OnInitDialog fills the boxes from the members, and
// UpdateData(TRUE) in OnOK reads them back. Each range check directly follows the exchange of its
// own box, so that a failure points at that box.
void CCvTabCoord::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    DDX_Text(dx, IDC_COORD_LINES, m_lines);
    DDV_MinMaxUInt(dx, m_lines, 1, 500);
    DDX_Text(dx, IDC_COORD_HEIGHT, m_heightFac);
    DDV_MinMaxInt(dx, m_heightFac, 1, 100);
    DDX_Text(dx, IDC_COORD_WIDTH, m_widthFac);
    DDV_MinMaxInt(dx, m_widthFac, 1, 100);
    DDX_Text(dx, IDC_COORD_FLOATWIDTH, m_floatWidthFac);
    DDV_MinMaxInt(dx, m_floatWidthFac, 1, 100);
}

BOOL CCvTabCoord::OnInitDialog() {
    CvAcadDbConfig* cfg = TheConfigMgr();
    const int lines = cfg->GetCoordTableNrOfLines();
    // A negative count would wrap to a huge unsigned number, so it becomes 0; that lies below the
    // minimum of 1, and OK is refused until a number from 1 to 500 is entered.
    m_lines = lines > 0 ? static_cast<UINT>(lines) : 0;
    m_heightFac = cfg->GetCoordTableHeightFac();
    m_widthFac = cfg->GetCoordTableIntWidthFac();
    m_floatWidthFac = cfg->GetCoordTableFloatWidthFac();
    SetWindowText(CvMessageText(316).c_str());
    for (const auto& t : kCoordTexts)
        SetDlgItemText(t[0], CvMessageText(t[1]).c_str());
    // Comes after the members are set, as the base copies them into the boxes.
    CDialog::OnInitDialog();
    return TRUE;
}

void CCvTabCoord::OnOK() {
    // A failed check has shown its message; nothing is stored and the dialog stays.
    if (!UpdateData(TRUE)) return;
    CvAcadDbConfig* cfg = TheConfigMgr();
    cfg->SetCoordTableNrOfLines(static_cast<int>(m_lines));
    cfg->SetCoordTableHeightFac(m_heightFac);
    cfg->SetCoordTableIntWidthFac(m_widthFac);
    cfg->SetCoordTableFloatWidthFac(m_floatWidthFac);
    EndDialog(IDOK);
}
