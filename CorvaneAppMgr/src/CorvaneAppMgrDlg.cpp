#include "CorvaneAppMgrDlg.h"

#include <algorithm>

#include "resource.h"
#include "ui/Menu.h"
#include "ui/MessageBox.h"

namespace {

// The panels' positions a new profile starts with.
constexpr int kMain[4] = {0, 0, 656, 137};
constexpr int kSub[4] = {656, 0, 396, 137};
// A panel is at least one button wide and one row of buttons high (26
// pixels each way), or it shows nothing; sizes stay within what a window
// position can take.
constexpr UINT kMinSize = 26;
constexpr UINT kMaxSize = 32767;

} // namespace

CAboutDlg::CAboutDlg() : CDialog(IDD_ABOUTBOX) {}

CNewAppDlg::CNewAppDlg() : CDialog(IDD_NEWAPP) {}

void CNewAppDlg::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    DDX_Text(dx, IDC_APP_NAME, m_name);
    DDV_MaxChars(dx, m_name, 128);
}

void CNewAppDlg::OnOK() {
    if (!UpdateData(TRUE)) return;
    // The name becomes a registry key below the profiles: a backslash would
    // make nested keys that the list shows cut and that cannot be deleted.
    if (m_name.Find(L'\\') >= 0) {
        MessageBox(L"Der Name \"" + m_name +
                       L"\" kann kein Applikationsname sein. Bitte geben Sie einen Namen ohne \\ an.",
                   L"Neue Corvane 2024 Applikation", MB_OK | MB_ICONWARNING);
        return;
    }
    EndDialog(IDOK);
}

CModifyMenuDlg::CModifyMenuDlg() : CDialog(IDD_MODIFYMENU) {}

void CModifyMenuDlg::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    DDX_Text(dx, IDC_MAIN_X, m_mainX);
    DDX_Text(dx, IDC_MAIN_Y, m_mainY);
    DDX_Text(dx, IDC_MAIN_WIDTH, m_mainWidth);
    DDV_MinMaxUInt(dx, m_mainWidth, kMinSize, kMaxSize);
    DDX_Text(dx, IDC_MAIN_HEIGHT, m_mainHeight);
    DDV_MinMaxUInt(dx, m_mainHeight, m_minHeight, kMaxSize);
    DDX_Text(dx, IDC_SUB_X, m_subX);
    DDX_Text(dx, IDC_SUB_Y, m_subY);
    DDX_Text(dx, IDC_SUB_WIDTH, m_subWidth);
    DDV_MinMaxUInt(dx, m_subWidth, kMinSize, kMaxSize);
    DDX_Text(dx, IDC_SUB_HEIGHT, m_subHeight);
    DDV_MinMaxUInt(dx, m_subHeight, m_minHeight, kMaxSize);
}

CCorvaneAppMgrDlg::CCorvaneAppMgrDlg() : CDialog(IDD_CORVANEAPPMGR_DIALOG) {}

BEGIN_MESSAGE_MAP(CCorvaneAppMgrDlg, CDialog)
ON_BN_CLICKED(IDC_MAKE_CURRENT, &CCorvaneAppMgrDlg::OnMakeCurrent)
ON_BN_CLICKED(IDC_NEW_APP, &CCorvaneAppMgrDlg::OnNewApplication)
ON_BN_CLICKED(IDC_EDIT_APP, &CCorvaneAppMgrDlg::OnEditApplication)
ON_BN_CLICKED(IDC_DELETE_APP, &CCorvaneAppMgrDlg::OnDeleteApplication)
ON_BN_CLICKED(IDC_REFRESH, &CCorvaneAppMgrDlg::OnRefreshList)
ON_WM_SYSCOMMAND()
END_MESSAGE_MAP()

void CCorvaneAppMgrDlg::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_APP_LIST, m_list);
    // The current application is only shown: its name may be of any length
    // the store holds, so it is not measured.
    DDX_Text(dx, IDC_CURRENT_APP, m_current);
}

BOOL CCorvaneAppMgrDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    // The system menu offers the program's information.
    CString about;
    about.LoadString(IDS_ABOUTBOX);
    if (CMenu* system = GetSystemMenu(FALSE); system && !about.IsEmpty()) {
        system->AppendMenu(MF_SEPARATOR);
        system->AppendMenu(MF_STRING, IDM_ABOUTBOX, about);
    }
    // The current application in the dialog's font made semi-bold.
    if (CFont* font = GetFont()) {
        LOGFONTW lf{};
        font->GetLogFont(&lf);
        lf.lfWeight = 600;
        m_boldFont.CreateFontIndirect(&lf);
        if (CWnd* current = GetDlgItem(IDC_CURRENT_APP)) current->SetFont(&m_boldFont);
    }
    m_current = m_manager.GetCurrentApplication().c_str();
    UpdateData(FALSE);
    FillList();
    return TRUE;
}

void CCorvaneAppMgrDlg::OnSysCommand(UINT id, LPARAM lp) {
    if ((id & 0xFFF0) == IDM_ABOUTBOX) {
        CAboutDlg about;
        about.DoModal();
    } else {
        CDialog::OnSysCommand(id, lp);
    }
}

void CCorvaneAppMgrDlg::FillList() {
    std::vector<std::wstring> names;
    m_manager.GetApplications(names);
    for (const std::wstring& name : names)
        m_list.AddString(name.c_str());
}

bool CCorvaneAppMgrDlg::Selected(CString& name, int& index) {
    index = m_list.GetCurSel();
    if (index == LB_ERR) return false;
    m_list.GetText(index, name);
    return true;
}

void CCorvaneAppMgrDlg::OnMakeCurrent() {
    CString name;
    int index = 0;
    if (!Selected(name, index)) return;
    m_current = name;
    SetDlgItemText(IDC_CURRENT_APP, m_current);
    m_manager.SetCurrentApplication(name.str());
}

void CCorvaneAppMgrDlg::OnNewApplication() {
    CNewAppDlg dlg;
    if (dlg.DoModal() != IDOK || dlg.m_name.IsEmpty()) return;
    const std::wstring name = dlg.m_name.str();
    m_manager.SetMenuPosition(name, kMain[0], kMain[1], kMain[2], kMain[3], false);
    m_manager.SetMenuPosition(name, kSub[0], kSub[1], kSub[2], kSub[3], true);
    m_list.AddString(dlg.m_name);
}

void CCorvaneAppMgrDlg::OnEditApplication() {
    CString selected;
    int index = 0;
    if (!Selected(selected, index)) return;
    const std::wstring name = selected.str();
    CModifyMenuDlg dlg;
    int w = 0, h = 0;
    m_manager.GetMenuPosition(name, dlg.m_mainX, dlg.m_mainY, w, h, false);
    dlg.m_mainWidth = static_cast<UINT>(w);
    dlg.m_mainHeight = static_cast<UINT>(h);
    m_manager.GetMenuPosition(name, dlg.m_subX, dlg.m_subY, w, h, true);
    dlg.m_subWidth = static_cast<UINT>(w);
    dlg.m_subHeight = static_cast<UINT>(h);
    // The heights shown include the title bar; the stored ones do not. A
    // height below the bar's is stored as 0, not wrapped round.
    const int bar = m_manager.GetMenuBarHeight(name);
    // A panel shows at least one row of its buttons below its title bar.
    const long long lowest = static_cast<long long>(kMinSize) + (bar > 0 ? bar : 0);
    dlg.m_minHeight = static_cast<UINT>(std::min<long long>(lowest, kMaxSize));
    if (dlg.DoModal() != IDOK) return;
    auto stored = [bar](UINT shown) {
        const long long height = static_cast<long long>(shown) - bar;
        return height < 0 ? 0 : static_cast<int>(height);
    };
    m_manager.SetMenuPosition(name, dlg.m_mainX, dlg.m_mainY, static_cast<int>(dlg.m_mainWidth),
                              stored(dlg.m_mainHeight), false);
    m_manager.SetMenuPosition(name, dlg.m_subX, dlg.m_subY, static_cast<int>(dlg.m_subWidth),
                              stored(dlg.m_subHeight), true);
}

void CCorvaneAppMgrDlg::OnDeleteApplication() {
    CString name;
    int index = 0;
    if (!Selected(name, index)) return;
    if (m_manager.DeleteApplication(name.str()) == 0) m_list.DeleteString(static_cast<UINT>(index));
}

void CCorvaneAppMgrDlg::OnRefreshList() {
    m_list.ResetContent();
    FillList();
    m_current = m_manager.GetCurrentApplication().c_str();
    SetDlgItemText(IDC_CURRENT_APP, m_current);
}
