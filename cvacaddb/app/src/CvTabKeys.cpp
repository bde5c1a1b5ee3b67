// The input keys dialog.
#include "CvTabKeys.h"

#include "cvacaddb/CvAcadDbConfig.h"
#include "cvacaddb/CvMessages.h"
#include "CvTabIds.h"

namespace {

using Getter = const wchar_t* (CvAcadDbConfig::*)();
using Setter = void (CvAcadDbConfig::*)(const wchar_t*);

struct Key {
    int label;
    int text;
    int edit;
    Getter get;
    Setter set;
};

constexpr Key kKeys[CCvTabKeys::kKeyCount] = {
    {IDC_KEYS_LBL_RELX, 304, IDC_KEYS_RELX, &CvAcadDbConfig::GetRelativeXKey,
     &CvAcadDbConfig::SetRelativeXKey},
    {IDC_KEYS_LBL_RELY, 305, IDC_KEYS_RELY, &CvAcadDbConfig::GetRelativeYKey,
     &CvAcadDbConfig::SetRelativeYKey},
    {IDC_KEYS_LBL_ABSX, 306, IDC_KEYS_ABSX, &CvAcadDbConfig::GetAbsoluteXKey,
     &CvAcadDbConfig::SetAbsoluteXKey},
    {IDC_KEYS_LBL_ABSY, 307, IDC_KEYS_ABSY, &CvAcadDbConfig::GetAbsoluteYKey,
     &CvAcadDbConfig::SetAbsoluteYKey},
    {IDC_KEYS_LBL_ANGLE, 308, IDC_KEYS_ANGLE, &CvAcadDbConfig::GetAngleKey, &CvAcadDbConfig::SetAngleKey},
    {IDC_KEYS_LBL_LENGTH, 309, IDC_KEYS_LENGTH, &CvAcadDbConfig::GetLengthKey, &CvAcadDbConfig::SetLengthKey},
    {IDC_KEYS_LBL_RADIUS, 310, IDC_KEYS_RADIUS, &CvAcadDbConfig::GetRadiusKey, &CvAcadDbConfig::SetRadiusKey},
    {IDC_KEYS_LBL_DIAMETER, 311, IDC_KEYS_DIAMETER, &CvAcadDbConfig::GetDiameterKey,
     &CvAcadDbConfig::SetDiameterKey},
    {IDC_KEYS_LBL_ELLA, 312, IDC_KEYS_ELLA, &CvAcadDbConfig::GetEllipseAKey, &CvAcadDbConfig::SetEllipseAKey},
    {IDC_KEYS_LBL_ELLB, 313, IDC_KEYS_ELLB, &CvAcadDbConfig::GetEllipseBKey, &CvAcadDbConfig::SetEllipseBKey},
    {IDC_KEYS_LBL_TRIMREL, 314, IDC_KEYS_TRIMREL, &CvAcadDbConfig::GetTrimRelativeKey,
     &CvAcadDbConfig::SetTrimRelativeKey},
    {IDC_KEYS_LBL_TRIMABS, 315, IDC_KEYS_TRIMABS, &CvAcadDbConfig::GetTrimAbsoluteKey,
     &CvAcadDbConfig::SetTrimAbsoluteKey},
};

} // namespace

void CCvTabKeys::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    for (int i = 0; i < kKeyCount; ++i) {
        DDX_Text(dx, kKeys[i].edit, m_keys[i]);
        if (!dx->m_bSaveAndValidate || m_read[i] != m_keys[i].GetString()) DDV_MaxChars(dx, m_keys[i], 2);
    }
}

BOOL CCvTabKeys::OnInitDialog() {
    CvAcadDbConfig* cfg = TheConfigMgr();
    for (int i = 0; i < kKeyCount; ++i) {
        const Getter get = kKeys[i].get;
        const wchar_t* text = (cfg->*get)();
        m_read[i] = text ? text : L"";
        m_keys[i] = m_read[i].c_str();
    }
    SetWindowText(CvMessageText(303).c_str());
    for (const Key& k : kKeys)
        SetDlgItemText(k.label, CvMessageText(k.text).c_str());
    SetDlgItemText(IDOK, CvMessageText(261).c_str());
    SetDlgItemText(IDCANCEL, CvMessageText(262).c_str());
    CDialog::OnInitDialog();
    return TRUE;
}

void CCvTabKeys::OnOK() {
    if (!UpdateData(TRUE)) return;
    CvAcadDbConfig* cfg = TheConfigMgr();
    for (int i = 0; i < kKeyCount; ++i) {
        const Setter set = kKeys[i].set;
        (cfg->*set)(m_keys[i].GetString());
    }
    EndDialog(IDOK);
}
