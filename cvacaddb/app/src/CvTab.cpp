// The product's tab of the host's Options dialog.
#include "cvacaddb/CvTab.h"

#include "cvacaddb/GrpAttSettings.h"
#include "cvacaddb/InventorImportDlg.h"

#include <cwchar>
#include <cwctype>
#include <optional>

#include "cvacaddb/CvAcadDbConfig.h"
#include "cvacaddb/CvMessages.h"
#include "cvacaddb/SessionModes.h"
#include "CvTabCoord.h"
#include "CvTabKeys.h"
#include "CvTabLoad.h"
#include "CvTabIds.h"
#include "com/ShlObj.h"
#include "ui/FileDialog.h"
#include "ui/MessageBox.h"
#include "win/WinProcess.h"
#include "win/WinShell.h"

namespace {

constexpr int kMaxTarvixPath = 512;

struct Limits {
    int id;
    UINT low;
    UINT high;
};
constexpr Limits kLtScalePatterns{IDC_TAB_LTPATTERNS, 0, 5};
constexpr Limits kCenterAxisPct{IDC_TAB_CENTERAXIS, 0, 50};
constexpr Limits kMaxEchoEntities{IDC_TAB_ECHO, 0, 500};

// Control and catalogue number of every placeholder text of the page.
constexpr int kTexts[][2] = {
    {IDC_TAB_GRP_GENERAL, 281},    {IDC_TAB_LBL_LTPATTERNS, 286}, {IDC_TAB_LBL_CENTERAXIS, 287},
    {IDC_TAB_LBL_ECHO, 288},       {IDC_TAB_USESCALE, 289},       {IDC_TAB_GRP_TARVIX, 280},
    {IDC_TAB_LBL_TARVIXPATH, 290}, {IDC_TAB_BROWSE, 291},         {IDC_TAB_CONFIGURATOR, 292},
    {IDC_TAB_AUTODWGSAVE, 293},    {IDC_TAB_GRP_CURSOR, 282},     {IDC_TAB_SHOWCOORDS, 294},
    {IDC_TAB_SHOWGROUPS, 295},     {IDC_TAB_KEYS, 296},           {IDC_TAB_GRP_MORE, 284},
    {IDC_TAB_GRPATT, 299},         {IDC_TAB_COORDTABLE, 300},     {IDC_TAB_INVENTOR, 332},
    {IDC_TAB_GRP_SYSTEM, 285},     {IDC_TAB_LOAD, 301},
};

// The number a box holds when it is an unsigned number within its limits,
// as the page's data exchange accepts it.
std::optional<UINT> NumberIn(const CWnd& page, const Limits& limits) {
    CString text;
    page.GetDlgItemText(limits.id, text);
    const wchar_t* p = text.GetString();
    while (*p == L' ' || *p == L'\t')
        ++p;
    if (!std::iswdigit(static_cast<wint_t>(*p))) return std::nullopt;
    wchar_t* end = nullptr;
    const unsigned long long v = std::wcstoull(p, &end, 10);
    while (end && (*end == L' ' || *end == L'\t'))
        ++end;
    if (!end || *end || v < limits.low || v > limits.high) return std::nullopt;
    return static_cast<UINT>(v);
}

// The editor reactor's use of the drawing scale for host commands.
int ReactorUseScale() {
    return TheSessionModes().editor.useCorvaneScale != 0 ? 1 : 0;
}
void SetReactorUseScale(int use) {
    TheSessionModes().editor.useCorvaneScale = use;
}

} // namespace

BEGIN_MESSAGE_MAP(CCvTab, CAcUiTabChildDialog)
ON_BN_CLICKED(IDC_TAB_CONFIGURATOR, &CCvTab::OnConfigurator)
ON_BN_CLICKED(IDC_TAB_BROWSE, &CCvTab::OnBrowse)
ON_BN_CLICKED(IDC_TAB_LOAD, &CCvTab::OnLoad)
ON_BN_CLICKED(IDC_TAB_GRPATT, &CCvTab::OnGroupAttributes)
ON_BN_CLICKED(IDC_TAB_COORDTABLE, &CCvTab::OnCoordTable)
ON_BN_CLICKED(IDC_TAB_KEYS, &CCvTab::OnKeys)
ON_BN_CLICKED(IDC_TAB_INVENTOR, &CCvTab::OnInventor)
END_MESSAGE_MAP()

CCvTab::CCvTab() : CAcUiTabChildDialog(IDD) {}

void CCvTab::DoDataExchange(CDataExchange* dx) {
    CAcUiTabChildDialog::DoDataExchange(dx);
    // Every number is checked, so that each one out of range is reported;
    // the exchange fails on the first of them.
    int firstFailed = 0;
    const auto number = [&](const Limits& limits, UINT& value) {
        if (!dx->m_bSaveAndValidate) {
            DDX_Text(dx, limits.id, value);
            return;
        }
        // Whatever is not a number within the limits (a word, a sign, a
        // number too large) gets the one message that names the range the
        // box takes, 0 included.
        if (const std::optional<UINT> read = NumberIn(*this, limits)) {
            value = *read;
            return;
        }
        wchar_t text[128];
        std::swprintf(text, 128, L"Bitte eine ganze Zahl zwischen %u und %u eingeben.", limits.low,
                      limits.high);
        AfxMessageBox(text, MB_ICONEXCLAMATION);
        if (!firstFailed) firstFailed = limits.id;
    };
    number(kLtScalePatterns, m_ltScalePatterns);
    number(kCenterAxisPct, m_centerAxisPct);
    number(kMaxEchoEntities, m_maxEchoEntities);
    if (firstFailed) {
        dx->PrepareEditCtrl(firstFailed);
        dx->Fail();
    }
    DDX_Check(dx, IDC_TAB_USESCALE, m_useScale);
    DDX_Check(dx, IDC_TAB_AUTODWGSAVE, m_autoDwgSave);
    DDX_Check(dx, IDC_TAB_SHOWCOORDS, m_showCoordinates);
    DDX_Check(dx, IDC_TAB_SHOWGROUPS, m_showGroupNames);
    DDX_Text(dx, IDC_TAB_TARVIXPATH, m_tarvixPath);
    // A stored path longer than the box takes stays valid until it is edited.
    if (!dx->m_bSaveAndValidate || std::wstring(m_tarvixPath.GetString()) != m_readTarvixPath)
        DDV_MaxChars(dx, m_tarvixPath, kMaxTarvixPath);
}

BOOL CCvTab::OnInitDialog() {
    CvAcadDbConfig* cfg = TheConfigMgr();
    m_ltScalePatterns = static_cast<UINT>(cfg->GetLTScalePatterns());
    m_centerAxisPct = static_cast<UINT>(cfg->GetCenterAxisPct());
    m_maxEchoEntities = static_cast<UINT>(cfg->GetMaxSamplerEntities());
    m_useScale = ReactorUseScale();
    m_autoDwgSave = cfg->GetAutoDWGSave() != 0 ? 1 : 0;
    m_showCoordinates = TheSessionModes().filter.showCoordinates ? 1 : 0;
    m_showGroupNames = TheSessionModes().filter.showGroupNames ? 1 : 0;
    m_readTarvixPath = cfg->GetTarvixPath();
    m_tarvixPath = m_readTarvixPath.c_str();
    for (const auto& t : kTexts)
        SetDlgItemText(t[0], CvMessageText(t[1]).c_str());
    // The base shows the values.
    CAcUiTabChildDialog::OnInitDialog();
    return TRUE;
}

void CCvTab::OnMainDialogOK() {
    // Each value is taken from its box on its own: one that fails its check
    // (the host's Options dialog has reported it) is not stored, the others are.
    CvAcadDbConfig* cfg = TheConfigMgr();
    if (auto v = NumberIn(*this, kLtScalePatterns)) cfg->SetLTScalePatterns(static_cast<int>(*v));
    if (auto v = NumberIn(*this, kCenterAxisPct)) cfg->SetCenterAxisPct(static_cast<int>(*v));
    if (auto v = NumberIn(*this, kMaxEchoEntities)) cfg->SetMaxSamplerEntities(static_cast<int>(*v));
    const int useScale = IsDlgButtonChecked(IDC_TAB_USESCALE) == BST_CHECKED ? 1 : 0;
    cfg->SetUseCorvaneScaleForACAD(useScale);
    SetReactorUseScale(useScale);
    cfg->SetAutoDWGSave(IsDlgButtonChecked(IDC_TAB_AUTODWGSAVE) == BST_CHECKED ? 1 : 0);
    TheSessionModes().filter.showCoordinates = IsDlgButtonChecked(IDC_TAB_SHOWCOORDS) == BST_CHECKED;
    TheSessionModes().filter.showGroupNames = IsDlgButtonChecked(IDC_TAB_SHOWGROUPS) == BST_CHECKED;
    CString path;
    GetDlgItemText(IDC_TAB_TARVIXPATH, path);
    const std::wstring text = path.GetString();
    if (text != m_readTarvixPath && text.size() <= static_cast<std::size_t>(kMaxTarvixPath)) {
        cfg->SetTarvixPath(text.c_str());
        m_readTarvixPath = text;
    }
}

std::wstring CCvTab::ConfiguratorPath(const std::wstring& location) {
    std::wstring path = location;
    if (!path.empty() && path.back() != L'\\' && path.back() != L'/') path += L'\\';
    return path + L"bin\\tvx2dwgconfig.exe";
}

void CCvTab::OnConfigurator() {
    const std::wstring program = ConfiguratorPath(TheConfigMgr()->ProductInstPath());
    std::wstring commandLine = L"\"" + program + L"\"";
    const std::wstring shown = commandLine; // CreateProcessW may write into its line
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process)) {
        MessageBox((L"Startet nicht:\n" + shown).c_str(), L"Tarvix-DWG-Konfigurator", MB_OK | MB_ICONERROR);
        return;
    }
    // The dialog waits for the configurator, as the settings it writes are
    // read by the next conversion.
    WaitForSingleObject(process.hProcess, INFINITE);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
}

void CCvTab::OnBrowse() {
    IMalloc* allocator = nullptr;
    if (FAILED(SHGetMalloc(&allocator)) || !allocator) return;
    auto* buffer = static_cast<wchar_t*>(allocator->Alloc(MAX_PATH * sizeof(wchar_t)));
    PIDLIST_ABSOLUTE root = nullptr;
    if (buffer && SUCCEEDED(SHGetSpecialFolderLocation(m_hWnd, CSIDL_DESKTOP, &root))) {
        buffer[0] = L'\0';
        const std::wstring title = CvMessageText(290);
        BROWSEINFOW info{};
        info.hwndOwner = m_hWnd;
        info.pidlRoot = root;
        info.pszDisplayName = buffer;
        info.lpszTitle = title.c_str();
        info.ulFlags = 0;
        if (PIDLIST_ABSOLUTE chosen = SHBrowseForFolderW(&info)) {
            if (SHGetPathFromIDListW(chosen, buffer)) SetDlgItemText(IDC_TAB_TARVIXPATH, buffer);
            allocator->Free(chosen);
        }
        allocator->Free(root);
    }
    if (buffer) allocator->Free(buffer);
    allocator->Release();
}

void CCvTab::OnLoad() {
    CCvTabLoad dlg;
    dlg.DoModal();
}

void CCvTab::OnGroupAttributes() {
    // The dialog that edits and stores the group attribute settings.
    CGrpAttSettings dlg(this);
    dlg.DoModal();
}

void CCvTab::OnCoordTable() {
    CCvTabCoord dlg;
    dlg.DoModal();
}

void CCvTab::OnKeys() {
    CCvTabKeys dlg;
    dlg.DoModal();
}

void CCvTab::OnInventor() {
    CInventorImportDlg dlg(this);
    dlg.DoModal();
}
