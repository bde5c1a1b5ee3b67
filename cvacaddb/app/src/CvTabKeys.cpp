// The input keys dialog.
#include "CvTabKeys.h"

#include <cwctype>
#include <string>

#include "cvacaddb/CvAcadDbConfig.h"
#include "cvacaddb/CvMessages.h"
#include "CvTabIds.h"
#include "ui/MessageBox.h"

namespace {

using Getter = const wchar_t* (CvAcadDbConfig::*)();
using Setter = void (CvAcadDbConfig::*)(const wchar_t*);

// The prompts a key is offered at: every point prompt takes the six general
// keys, the circle, ellipse and trim prompts add two of their own each.
enum Prompts : unsigned {
    kCircle = 1,
    kEllipse = 2,
    kTrim = 4,
    kAll = kCircle | kEllipse | kTrim,
};

struct Key {
    int label;
    int text;
    int edit;
    Getter get;
    Setter set;
    unsigned prompts;
};

constexpr Key kKeys[CCvTabKeys::kKeyCount] = {
    {IDC_KEYS_LBL_RELX, 304, IDC_KEYS_RELX, &CvAcadDbConfig::GetRelativeXKey,
     &CvAcadDbConfig::SetRelativeXKey, kAll},
    {IDC_KEYS_LBL_RELY, 305, IDC_KEYS_RELY, &CvAcadDbConfig::GetRelativeYKey,
     &CvAcadDbConfig::SetRelativeYKey, kAll},
    {IDC_KEYS_LBL_ABSX, 306, IDC_KEYS_ABSX, &CvAcadDbConfig::GetAbsoluteXKey,
     &CvAcadDbConfig::SetAbsoluteXKey, kAll},
    {IDC_KEYS_LBL_ABSY, 307, IDC_KEYS_ABSY, &CvAcadDbConfig::GetAbsoluteYKey,
     &CvAcadDbConfig::SetAbsoluteYKey, kAll},
    {IDC_KEYS_LBL_ANGLE, 308, IDC_KEYS_ANGLE, &CvAcadDbConfig::GetAngleKey, &CvAcadDbConfig::SetAngleKey,
     kAll},
    {IDC_KEYS_LBL_LENGTH, 309, IDC_KEYS_LENGTH, &CvAcadDbConfig::GetLengthKey, &CvAcadDbConfig::SetLengthKey,
     kAll},
    {IDC_KEYS_LBL_RADIUS, 310, IDC_KEYS_RADIUS, &CvAcadDbConfig::GetRadiusKey, &CvAcadDbConfig::SetRadiusKey,
     kCircle},
    {IDC_KEYS_LBL_DIAMETER, 311, IDC_KEYS_DIAMETER, &CvAcadDbConfig::GetDiameterKey,
     &CvAcadDbConfig::SetDiameterKey, kCircle},
    {IDC_KEYS_LBL_ELLA, 312, IDC_KEYS_ELLA, &CvAcadDbConfig::GetEllipseAKey, &CvAcadDbConfig::SetEllipseAKey,
     kEllipse},
    {IDC_KEYS_LBL_ELLB, 313, IDC_KEYS_ELLB, &CvAcadDbConfig::GetEllipseBKey, &CvAcadDbConfig::SetEllipseBKey,
     kEllipse},
    {IDC_KEYS_LBL_TRIMREL, 314, IDC_KEYS_TRIMREL, &CvAcadDbConfig::GetTrimRelativeKey,
     &CvAcadDbConfig::SetTrimRelativeKey, kTrim},
    {IDC_KEYS_LBL_TRIMABS, 315, IDC_KEYS_TRIMABS, &CvAcadDbConfig::GetTrimAbsoluteKey,
     &CvAcadDbConfig::SetTrimAbsoluteKey, kTrim},
};

// The host matches keywords without regard to case.
bool SameKey(const std::wstring& a, const std::wstring& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::towupper(static_cast<wint_t>(a[i])) != std::towupper(static_cast<wint_t>(b[i])))
            return false;
    return true;
}

// The label without its colon, as a message names the field.
std::wstring FieldName(const Key& k) {
    std::wstring text = CvMessageText(k.text);
    while (!text.empty() && (text.back() == L':' || text.back() == L' '))
        text.pop_back();
    return text;
}

// Refuses a field's text with a message, the field selected.
[[noreturn]] void Refuse(CDataExchange* dx, int edit, const std::wstring& message) {
    dx->PrepareEditCtrl(edit);
    AfxMessageBox(message.c_str(), MB_ICONEXCLAMATION);
    dx->Fail();
}

} // namespace

void CCvTabKeys::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    for (int i = 0; i < kKeyCount; ++i) {
        DDX_Text(dx, kKeys[i].edit, m_keys[i]);
        if (!dx->m_bSaveAndValidate || m_read[i] != m_keys[i].GetString()) DDV_MaxChars(dx, m_keys[i], 2);
    }
    if (!dx->m_bSaveAndValidate) return;
    // An empty key cannot be typed, nor one with a blank (the host reads a
    // blank as the end of the answer), and of two equal keys at one prompt
    // only the first is ever taken: each would leave a way of input unreachable.
    for (int i = 0; i < kKeyCount; ++i) {
        const std::wstring key = m_keys[i].GetString();
        bool blank = false;
        for (wchar_t c : key)
            blank = blank || std::iswspace(static_cast<wint_t>(c));
        if (key.empty() || blank) Refuse(dx, kKeys[i].edit, L"Bitte einen Schlüssel eingeben.");
        for (int j = 0; j < i; ++j) {
            if (!(kKeys[i].prompts & kKeys[j].prompts) || !SameKey(key, m_keys[j].GetString())) continue;
            Refuse(dx, kKeys[i].edit,
                   L"Der Schlüssel \"" + key + L"\" wird schon für \"" + FieldName(kKeys[j]) +
                       L"\" verwendet.");
        }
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
