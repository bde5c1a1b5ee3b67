/*
 * Shows the yes/no questions asked before group actions and the settings dialog with its two
 * pages. A confirmation dialog is driven by a table of switches: the getters fill the check boxes
 * when it opens, and the setters run when it is answered with Yes. The settings dialog works on
 * copies: SetSettings must come before it is shown, the exchange methods move the values to the
 * controls and back, and GetSettings takes them over after OK. Nothing is written to the registry
 * here.
 */
#include "GedDialogs.h"

#include "GedCommon.h"
#include "cvacaddb/CvAcadDbConfig.h"
#include "cvacaddb/GroupManager.h"
#include "ed/AcApDocManager.h"
#include "resource.h"
#include "ui/FileDialog.h"

namespace {

// The member function is a template argument, so each instance is a plain function that fits the
// pointer in Switch. The manager is fetched on every call and no pointer to it is kept.
template <int (CvAcadDbConfig::*Get)()> int ConfigGet() {
    return (TheConfigMgr()->*Get)();
}
// The storing counterpart; Get and Set of one switch must name the same setting, which the
// compiler cannot check.
template <void (CvAcadDbConfig::*Set)(int)> void ConfigSet(int v) {
    (TheConfigMgr()->*Set)(v);
}

} // namespace

CGedConfirmDlg::CGedConfirmDlg(UINT templateId, CWnd* parent, std::vector<Switch> switches)
    : CDialog(templateId, parent), m_switches(std::move(switches)) {}

BOOL CGedConfirmDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    for (const Switch& s : m_switches) {
        // Any value other than 0 shows as checked, though the setters store just 0 or 1.
        CheckDlgButton(s.control, s.get() ? BST_CHECKED : BST_UNCHECKED);
    }
    // TRUE leaves the first focus to Windows.
    return TRUE;
}

// Yes and No are handled here because the dialog's standard handling covers OK and Cancel.
// Everything else goes to the base class, which leaves the switches unstored.
BOOL CGedConfirmDlg::OnCommand(WPARAM wp, LPARAM lp) {
    const UINT id = LOWORD(wp);
    if (id == IDYES) {
        for (const Switch& s : m_switches) {
            s.set(IsDlgButtonChecked(s.control) == BST_CHECKED ? 1 : 0);
        }
        // Ends after the setters have run: the caller starts its action as soon as DoModal returns
        // IDOK, and the settings must be in place by then.
        EndDialog(IDOK);
        return TRUE;
    }
    if (id == IDNO) {
        EndDialog(IDCANCEL);
        return TRUE;
    }
    return CDialog::OnCommand(wp, lp);
}

// The derived dialogs add no code of their own; a template and a table make the dialog. A new
// check box needs a control in the template and a row here.
CRemoveAttDlg::CRemoveAttDlg(CWnd* parent)
    : CGedConfirmDlg(IDD_REMOVE_ATT, parent,
                     {{IDC_REMOVE_ATT_RECURSIVE, ConfigGet<&CvAcadDbConfig::GetGrpRemoveAttRecursive>,
                       ConfigSet<&CvAcadDbConfig::SetGrpRemoveAttRecursive>}}) {}

CCreateAttDlg::CCreateAttDlg(CWnd* parent)
    : CGedConfirmDlg(IDD_CREATE_ATT, parent,
                     {{IDC_CREATE_ATT_RECURSIVE, ConfigGet<&CvAcadDbConfig::GetGrpCreateAttRecursive>,
                       ConfigSet<&CvAcadDbConfig::SetGrpCreateAttRecursive>},
                      {IDC_CREATE_ATT_LEAFS, ConfigGet<&CvAcadDbConfig::GetGrpCreateAttLeafs>,
                       ConfigSet<&CvAcadDbConfig::SetGrpCreateAttLeafs>}}) {}

// The getter is spelled with PartRefs and the setter with PartRef; both belong to the one switch.
CRemovePartRefDlg::CRemovePartRefDlg(CWnd* parent)
    : CGedConfirmDlg(
          IDD_REMOVE_PARTREF, parent,
          {{IDC_REMOVE_PARTREF_RECURSIVE, ConfigGet<&CvAcadDbConfig::GetGrpRemovePartRefsRecursive>,
            ConfigSet<&CvAcadDbConfig::SetGrpRemovePartRefRecursive>}}) {}

CCreatePartRefDlg::CCreatePartRefDlg(CWnd* parent)
    : CGedConfirmDlg(
          IDD_CREATE_PARTREF, parent,
          {{IDC_CREATE_PARTREF_RECURSIVE, ConfigGet<&CvAcadDbConfig::GetGrpCreatePartRefRecursive>,
            ConfigSet<&CvAcadDbConfig::SetGrpCreatePartRefRecursive>},
           {IDC_CREATE_PARTREF_LEAFS, ConfigGet<&CvAcadDbConfig::GetGrpCreatePartRefLeafs>,
            ConfigSet<&CvAcadDbConfig::SetGrpCreatePartRefLeafs>},
           {IDC_CREATE_PARTREF_EXISTING, ConfigGet<&CvAcadDbConfig::GetGrpCreatePartRefUseExisting>,
            ConfigSet<&CvAcadDbConfig::SetGrpCreatePartRefUseExisting>}}) {}

CCreateBalloonDlg::CCreateBalloonDlg(CWnd* parent)
    : CGedConfirmDlg(
          IDD_CREATE_BALLOON, parent,
          {{IDC_CREATE_BALLOON_RECURSIVE, ConfigGet<&CvAcadDbConfig::GetGrpCreateBalloonsRecursive>,
            ConfigSet<&CvAcadDbConfig::SetGrpCreateBalloonsRecursive>}}) {}

// ------------------------------------------------------------------ settings dialog

CConfigGroupPage::CConfigGroupPage() : CPropertyPage(IDD_CONFIG_GROUPS, IDS_TAB_GROUP_VIEW) {}

// Needs the page's window; without the combo box it does nothing. The setting is kept as the text
// of the chosen entry, not as an index, so entries may change places, but a changed text no longer
// matches what is stored.
void CConfigGroupPage::FillMiddleList() {
    auto* list = static_cast<CComboBox*>(GetDlgItem(IDC_MIDDLE_ACTION));
    if (!list) {
        return;
    }
    // Emptied first, so that a second call does not double the entries.
    list->ResetContent();
    // The empty entry lets the user choose no action.
    list->AddString(L"");
    for (UINT id : {IDS_ACT_BLINK, IDS_ACT_ZOOM, IDS_ACT_ACTUAL, IDS_ACT_EXPLODE, IDS_ACT_TOBLOCK,
                    IDS_ACT_RENAME, IDS_ACT_ORIGIN, IDS_ACT_MOVE, IDS_ACT_COPY, IDS_ACT_SAVESYMBOL,
                    IDS_ACT_NEWWORKLIST, IDS_ACT_WORKLIST}) {
        list->AddString(GedString(id).GetString());
    }
    // The group manager is asked for only while a drawing is current; without one the attribute
    // actions are listed.
    GroupManager* mgr = acDocManager->curDocument() ? TheGroupMgr() : nullptr;
    const bool bridge = mgr && mgr->IsCVMAvailable(0) != 0;
    // The part reference actions and the attribute actions exclude each other: the list has 1 + 12
    // + 4 = 17 entries with the bridge and 1 + 12 + 3 = 16 without.
    const std::vector<UINT> more =
        bridge ? std::vector<UINT>{IDS_ACT_EDITPARTREF, IDS_ACT_CREATEPARTREF, IDS_ACT_REMOVEPARTREF,
                                   IDS_ACT_BALLOONS}
               : std::vector<UINT>{IDS_ACT_EDITATT, IDS_ACT_CREATEATT, IDS_ACT_REMOVEATT};
    for (UINT id : more) {
        list->AddString(GedString(id).GetString());
    }
}

void CConfigGroupPage::DoDataExchange(CDataExchange* dx) {
    CPropertyPage::DoDataExchange(dx);
    DDX_Text(dx, IDC_ZOOM_FRAME, m_zoomFrame);
    // Must directly follow the exchange of its own control, which is the one that gets the focus
    // when the check fails. On the way back 1000 passes, and 1001 makes UpdateData return FALSE.
    DDV_MinMaxInt(dx, m_zoomFrame, 0, 1000);
    DDX_Check(dx, IDC_DBL_ACTUAL, m_dblclickActual);
    DDX_Check(dx, IDC_DBL_HIGHLIGHT, m_dblclickHighlight);
    DDX_Check(dx, IDC_DBL_ZOOM, m_dblclickZoom);
    DDX_Check(dx, IDC_AUTO_SELECT, m_autoSelect);
    DDX_CBString(dx, IDC_MIDDLE_ACTION, m_middleAction);
}

CConfigFilePage::CConfigFilePage() : CPropertyPage(IDD_CONFIG_FILES, IDS_TAB_SYMBOL_VIEW) {}

void CConfigFilePage::DoDataExchange(CDataExchange* dx) {
    CPropertyPage::DoDataExchange(dx);
    DDX_Text(dx, IDC_BASE_FOLDER, m_baseFolder);
    DDV_MaxChars(dx, m_baseFolder, 512);
    DDX_Check(dx, IDC_ONLY_WITH_FILES, m_onlyFoldersWithFiles);
    DDX_Check(dx, IDC_CHECK_TVX_EXT, m_checkTvxExtension);
}

BOOL CConfigFilePage::OnCommand(WPARAM wp, LPARAM lp) {
    if (LOWORD(wp) == IDC_BROWSE) {
        const CString title = GedString(IDS_BROWSE_TITLE);
        BROWSEINFOW bi{};
        bi.hwndOwner = m_hWnd;
        bi.lpszTitle = title.GetString();
        bi.ulFlags = BIF_RETURNONLYFSDIRS;
        // Null when the user cancels; the edit field then keeps its text.
        if (PIDLIST_ABSOLUTE chosen = SHBrowseForFolderW(&bi)) {
            wchar_t path[MAX_PATH] = {};
            if (SHGetPathFromIDListW(chosen, path)) {
                // Changes the control, not m_baseFolder; the member follows when OnOK calls
                // UpdateData(TRUE).
                SetDlgItemText(IDC_BASE_FOLDER, path);
            }
            // The item list belongs to the caller and is freed whether or not it gave a path.
            ILFree(chosen);
        }
        return TRUE;
    }
    return CPropertyPage::OnCommand(wp, lp);
}

CGedConfigDlg::CGedConfigDlg(CWnd* parent) : CDialog(IDD_GED_CONFIG, parent) {}

// Members go in reverse order, so m_sheet is destroyed before the two pages it points to. Keep it
// declared after them.
CGedConfigDlg::~CGedConfigDlg() = default;

// Check boxes take 0 or 1, and only a stored 1 counts as checked: a stored 2 shows as unchecked
// and comes back from GetSettings as 0.
void CGedConfigDlg::SetSettings(const CCrvnGedConfiguration& s) {
    m_visibleAtStart = s.m_visibleAtStart == 1 ? 1 : 0;
    m_groupPage.m_zoomFrame = static_cast<int>(s.m_zoomFrame);
    m_groupPage.m_dblclickActual = s.m_dblclickActual == 1 ? 1 : 0;
    m_groupPage.m_dblclickHighlight = s.m_dblclickHighlight == 1 ? 1 : 0;
    m_groupPage.m_dblclickZoom = s.m_dblclickZoom == 1 ? 1 : 0;
    m_groupPage.m_autoSelect = s.m_autoSelect == 1 ? 1 : 0;
    m_groupPage.m_middleAction = s.m_middleMouseAction.c_str();
    m_filePage.m_baseFolder = s.m_baseFolder.c_str();
    m_filePage.m_onlyFoldersWithFiles = s.m_onlyFoldersWithFiles == 1 ? 1 : 0;
    m_filePage.m_checkTvxExtension = s.m_checkTvxExtension == 1 ? 1 : 0;
}

// Pass the settings object in use, not a new one: m_zoomFramePosNr and m_zoomFramePartRef have no
// control here and stay as they are in it. The cast of the zoom frame is sound after OK, since the
// page accepts just 0 to 1000.
void CGedConfigDlg::GetSettings(CCrvnGedConfiguration& s) const {
    s.m_visibleAtStart = static_cast<DWORD>(m_visibleAtStart);
    s.m_zoomFrame = static_cast<DWORD>(m_groupPage.m_zoomFrame);
    s.m_dblclickActual = static_cast<DWORD>(m_groupPage.m_dblclickActual);
    s.m_dblclickHighlight = static_cast<DWORD>(m_groupPage.m_dblclickHighlight);
    s.m_dblclickZoom = static_cast<DWORD>(m_groupPage.m_dblclickZoom);
    s.m_autoSelect = static_cast<DWORD>(m_groupPage.m_autoSelect);
    s.m_middleMouseAction = m_groupPage.m_middleAction.GetString();
    s.m_baseFolder = m_filePage.m_baseFolder.GetString();
    s.m_onlyFoldersWithFiles = static_cast<DWORD>(m_filePage.m_onlyFoldersWithFiles);
    s.m_checkTvxExtension = static_cast<DWORD>(m_filePage.m_checkTvxExtension);
}

BOOL CGedConfigDlg::OnInitDialog() {
    m_sheet = std::make_unique<CPropertySheet>(L"");
    m_sheet->AddPage(&m_groupPage);
    m_sheet->AddPage(&m_filePage);
    m_sheet->Create(this, WS_CHILD | WS_VISIBLE, WS_EX_CONTROLPARENT);
    // A page gets its window when it is first activated. Showing the second page and then the
    // first creates both, so the UpdateData calls below and in OnOK have controls to work on.
    m_sheet->SetActivePage(1);
    m_sheet->SetActivePage(0);
    // The list must be filled before the exchange that selects the stored action in it.
    m_groupPage.FillMiddleList();
    m_groupPage.UpdateData(FALSE);
    m_filePage.UpdateData(FALSE);
    CDialog::OnInitDialog();
    CRect client;
    GetClientRect(&client);
    // Leaves 8 units at each side, 28 above and 90 below for the dialog's own controls: a client
    // area of 400 by 500 gives a sheet of 384 by 382.
    m_sheet->MoveWindow(8, 28, client.Width() - 16, client.Height() - 28 - 90);
    return TRUE;
}

void CGedConfigDlg::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    DDX_Check(dx, IDC_VISIBLE_AT_START, m_visibleAtStart);
}

void CGedConfigDlg::OnOK() {
    // Both pages must pass their checks before the dialog closes. When the group page fails, the
    // file page is not read and the dialog stays open.
    if (!m_groupPage.UpdateData(TRUE) || !m_filePage.UpdateData(TRUE)) {
        return;
    }
    CDialog::OnOK();
}
