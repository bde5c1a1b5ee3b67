// The property settings dialog.
#include "PropSettings.h"

#include "cvacaddb/CvAcadDbApp.h"
#include "cvacaddb/CvAcadDbConfig.h"
#include "cvacaddb/CvMessages.h"
#include "PropSettingsIds.h"
#include "ui/Resources.h"

namespace {

constexpr int kPropTexts[][2] = {
    {IDC_PROPS_GROUP, 255},
    {IDC_PROPS_PEN, 256},
    {IDC_PROPS_LAYER, 257},
    {IDC_PROPS_LINETYPE, 258},
    {IDC_PROPS_LINEWEIGHT, 259},
    {IDC_PROPS_SCALE, 260},
    {IDOK, 261},
    {IDCANCEL, 262},
};

} // namespace

void CPropSettings::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    DDX_Check(dx, IDC_PROPS_PEN, m_pen);
    DDX_Check(dx, IDC_PROPS_LAYER, m_layer);
    DDX_Check(dx, IDC_PROPS_LINETYPE, m_linetype);
    DDX_Check(dx, IDC_PROPS_LINEWEIGHT, m_lineweight);
    DDX_Check(dx, IDC_PROPS_SCALE, m_scale);
}

BOOL CPropSettings::OnInitDialog() {
    SetWindowText(CvMessageText(254).c_str());
    for (const auto& t : kPropTexts)
        SetDlgItemText(t[0], CvMessageText(t[1]).c_str());
    // Each property owns one bit: a mask of 5 (1 + 4) checks pen and linetype and leaves the other
    // three boxes clear.
    const int mask = TheConfigMgr()->GetActPropsMask();
    m_pen = (mask & 1) ? 1 : 0;
    m_layer = (mask & 2) ? 1 : 0;
    m_linetype = (mask & 4) ? 1 : 0;
    m_lineweight = (mask & 8) ? 1 : 0;
    m_scale = (mask & 16) ? 1 : 0;
    // Runs after the members are set, because the base class moves them into the check boxes
    // through DoDataExchange; called earlier, it would show the old values.
    CDialog::OnInitDialog();
    return TRUE;
}

void CPropSettings::OnOK() {
    // A failed exchange leaves the dialog open and the stored mask unchanged.
    if (!UpdateData(TRUE)) return;
    // The inverse of the split in OnInitDialog, so both must use the same bits. The result lies
    // between 0 and 31; layer and scale alone give 2 + 16 = 18.
    const int mask = (m_pen ? 1 : 0) + (m_layer ? 2 : 0) + (m_linetype ? 4 : 0) + (m_lineweight ? 8 : 0) +
                     (m_scale ? 16 : 0);
    TheConfigMgr()->SetActPropsMask(mask);
    EndDialog(IDOK);
}

void CvPropSettingsCommand() {
    CAcModuleResourceOverride use(CvModuleInstance());
    CPropSettings dlg;
    dlg.DoModal();
}
