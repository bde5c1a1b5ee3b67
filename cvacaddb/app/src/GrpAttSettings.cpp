/*
 * Runs a modal dialog that edits the default attributes of groups, the switches for creating and
 * removing them, and three names. OnInitDialog copies the configuration manager's values into the
 * controls. While the dialog is open, the list control itself holds the attributes: the new, edit
 * and delete handlers change its rows, and Row turns a row back into a CAttDef. OnOK is the one
 * place here that hands values back to the manager, so the handlers before it touch nothing but
 * the list.
 */
#include "cvacaddb/GrpAttSettings.h"

#include "cvacaddb/AttDefDlg.h"
#include "cvacaddb/CvAcadDbConfig.h"
#include "cvacaddb/CvMessages.h"
#include "cvacaddb/CvAcadDbApp.h"
#include "GroupDialogsRes.h"
#include "ui/Menu.h"

namespace {

// Catalogue texts of the invisible column.
constexpr int kMsgYes = 32;
constexpr int kMsgNo = 33;

// The text doubles as storage for the flag: Row reads it back by comparing the cell with the
// kMsgYes text.
const wchar_t* InvisibleText(int invisible) {
    return CvMessageText(invisible ? kMsgYes : kMsgNo).c_str();
}

} // namespace

CGrpAttSettings::CGrpAttSettings(CWnd* parent) : CDialog(IDD, parent) {}

BEGIN_MESSAGE_MAP(CGrpAttSettings, CDialog)
ON_NOTIFY(NM_RCLICK, IDC_GRP_ATTLIST, &CGrpAttSettings::OnRClickAttList)
ON_NOTIFY(LVN_KEYDOWN, IDC_GRP_ATTLIST, &CGrpAttSettings::OnKeyDownAttList)
ON_COMMAND(ID_GRPATT_NEW, &CGrpAttSettings::OnNewAttribute)
ON_COMMAND(ID_GRPATT_DELETE, &CGrpAttSettings::OnDeleteAttribute)
ON_COMMAND(ID_GRPATT_EDIT, &CGrpAttSettings::OnEditAttribute)
END_MESSAGE_MAP()

void CGrpAttSettings::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    // The first exchange attaches m_attList to the list window, so no row or column can be added
    // before it has run.
    DDX_Control(dx, IDC_GRP_ATTLIST, m_attList);
    DDX_Check(dx, IDC_GRP_CREATE_RECURSIVE, m_createRecursive);
    DDX_Check(dx, IDC_GRP_CREATE_LEAFS, m_createLeafs);
    DDX_Check(dx, IDC_GRP_REMOVE_RECURSIVE, m_removeRecursive);
    DDX_Text(dx, IDC_KMD_JOINT_NAME, m_jointName);
    DDX_Text(dx, IDC_KMD_ELEMENT_NAME, m_elementName);
    DDX_Text(dx, IDC_KMD_ATTELEMENT_NAME, m_attElementName);
}

BOOL CGrpAttSettings::OnInitDialog() {
    // The base call runs the first data exchange, which attaches m_attList; the column and row
    // inserts below depend on it.
    CDialog::OnInitDialog();

    SetWindowText(CvMessageText(263).c_str());
    // Text 267 serves two check boxes, the recursive switch for creating and the one for removing.
    const struct {
        int id;
        int text;
    } texts[] = {{IDC_GRP_CREATE_FRAME, 264},
                 {IDC_GRP_CREATE_RECURSIVE, 267},
                 {IDC_GRP_CREATE_LEAFS, 268},
                 {IDC_GRP_ATTLIST_LABEL, 266},
                 {IDC_GRP_REMOVE_FRAME, 265},
                 {IDC_GRP_REMOVE_RECURSIVE, 267},
                 {IDC_GRP_NAMES_FRAME, 269},
                 {IDC_KMD_JOINT_LABEL, 270},
                 {IDC_KMD_ELEMENT_LABEL, 271},
                 {IDC_KMD_ATTELEMENT_LABEL, 272},
                 {IDOK, 261},
                 {IDCANCEL, 262}};
    for (const auto& t : texts)
        SetDlgItemText(t.id, CvMessageText(t.text).c_str());
    // Longer names cannot be typed.
    for (int id : {IDC_KMD_JOINT_NAME, IDC_KMD_ELEMENT_NAME, IDC_KMD_ATTELEMENT_NAME})
        SendDlgItemMessage(id, EM_LIMITTEXT, kMaxChars);

    CvAcadDbConfig* cfg = TheConfigMgr();
    // The switches are brought to 0 or 1 because a check box value of 2 means the undetermined
    // state; a stored 2 or 5 becomes 1.
    m_createRecursive = cfg->GetGrpCreateAttRecursive() != 0 ? 1 : 0;
    m_createLeafs = cfg->GetGrpCreateAttLeafs() != 0 ? 1 : 0;
    m_removeRecursive = cfg->GetGrpRemoveAttRecursive() != 0 ? 1 : 0;
    // Each text getter reuses the manager's buffer: copy before the next call.
    m_jointName = cfg->GetKMDJointName();
    m_elementName = cfg->GetKMDElementName();
    m_attElementName = cfg->GetKMDAttElementName();

    m_attList.InsertColumn(0, CvMessageText(273).c_str(), LVCFMT_LEFT, 100);
    m_attList.InsertColumn(1, CvMessageText(274).c_str(), LVCFMT_LEFT, 120);
    m_attList.InsertColumn(2, CvMessageText(275).c_str(), LVCFMT_LEFT, 65);

    cfg->LoadDefaultGroupAttributes();
    for (const CAttDef& def : *cfg->GetDefaultGroupAttributes())
        InsertRow(def);

    // The exchange in the base call ran before the members were filled, so a second one is needed
    // to show them.
    UpdateData(FALSE);
    return TRUE;
}

int CGrpAttSettings::InsertRow(const CAttDef& def) {
    // The list's sort style puts the row in name order.
    const int row = m_attList.InsertItem(m_attList.GetItemCount(), def.name.c_str());
    // Sorting can place the row elsewhere than at the end, so the other cells go by the returned
    // index. On failure it is -1 and no cell is written.
    if (row >= 0) {
        m_attList.SetItemText(row, 1, def.value.c_str());
        m_attList.SetItemText(row, 2, InvisibleText(def.invisible));
    }
    return row;
}

void CGrpAttSettings::SetRow(int row, const CAttDef& def) {
    m_attList.SetItemText(row, 0, def.name.c_str());
    m_attList.SetItemText(row, 1, def.value.c_str());
    m_attList.SetItemText(row, 2, InvisibleText(def.invisible));
}

CAttDef CGrpAttSettings::Row(int row) const {
    CAttDef def;
    def.name = m_attList.GetItemText(row, 0).GetString();
    def.value = m_attList.GetItemText(row, 1).GetString();
    // Any text other than the exact kMsgYes text reads as visible, an empty cell included.
    def.invisible = m_attList.GetItemText(row, 2) == CString(CvMessageText(kMsgYes).c_str()) ? 1 : 0;
    return def;
}

int CGrpAttSettings::SelectedRow() const {
    POSITION pos = m_attList.GetFirstSelectedItemPosition();
    // With several rows selected only the first counts; -1 means none is selected.
    return pos ? m_attList.GetNextSelectedItem(pos) : -1;
}

void CGrpAttSettings::OnRClickAttList(NMHDR*, LRESULT* result) {
    CMenu menu;
    if (menu.CreatePopupMenu()) {
        // All three entries stay enabled without a selection, since the delete and edit handlers
        // return by themselves when no row is selected.
        menu.AppendMenu(MF_STRING | MF_ENABLED, ID_GRPATT_NEW, CvMessageText(276).c_str());
        menu.AppendMenu(MF_STRING | MF_ENABLED, ID_GRPATT_DELETE, CvMessageText(277).c_str());
        menu.AppendMenu(MF_STRING | MF_ENABLED, ID_GRPATT_EDIT, CvMessageText(278).c_str());
        POINT at{};
        GetCursorPos(&at);
        // The choice arrives as a command message to this dialog and goes through the message map.
        // The position is in screen coordinates, as GetCursorPos gives it.
        menu.TrackPopupMenu(TPM_LEFTALIGN | TPM_LEFTBUTTON, at.x, at.y, this);
        menu.DestroyMenu();
    }
    if (result) *result = 0;
}

void CGrpAttSettings::OnKeyDownAttList(NMHDR* hdr, LRESULT* result) {
    const auto* key = reinterpret_cast<const NMLVKEYDOWN*>(hdr);
    if (key && key->wVKey == VK_DELETE) OnDeleteAttribute();
    if (result) *result = 0;
}

// Collects the names in the list except that of the given row. With rows A, B and C, row 1 gives A
// and C, while -1 matches no row and gives all three.
std::vector<std::wstring> CGrpAttSettings::NamesBut(int row) const {
    std::vector<std::wstring> names;
    for (int other = 0; other < m_attList.GetItemCount(); ++other)
        if (other != row) names.push_back(m_attList.GetItemText(other, 0).GetString());
    return names;
}

void CGrpAttSettings::OnNewAttribute() {
    CAttDefDlg dlg(this);
    dlg.m_takenNames = NamesBut(-1);
    if (dlg.DoModal() != IDOK) return;
    CAttDef def;
    def.name = dlg.m_name.GetString();
    def.value = dlg.m_value.GetString();
    def.invisible = dlg.m_invisible != 0 ? 1 : 0;
    InsertRow(def);
}

void CGrpAttSettings::OnDeleteAttribute() {
    const int row = SelectedRow();
    if (row >= 0) m_attList.DeleteItem(row);
}

void CGrpAttSettings::OnEditAttribute() {
    const int row = SelectedRow();
    if (row < 0) return;
    // The values are copied out of the list first, as the list is the only place holding edits not
    // yet confirmed.
    const CAttDef current = Row(row);
    CAttDefDlg dlg(this);
    dlg.m_name = current.name.c_str();
    dlg.m_value = current.value.c_str();
    dlg.m_invisible = current.invisible;
    // The row's own name is left out, so it does not count as taken by itself.
    dlg.m_takenNames = NamesBut(row);
    if (dlg.DoModal() != IDOK) return;
    CAttDef def;
    def.name = dlg.m_name.GetString();
    def.value = dlg.m_value.GetString();
    def.invisible = dlg.m_invisible != 0 ? 1 : 0;
    SetRow(row, def);
}

void CGrpAttSettings::OnOK() {
    // When the exchange fails the dialog stays open and no setting has been changed yet.
    if (!UpdateData(TRUE)) return;
    CvAcadDbConfig* cfg = TheConfigMgr();
    cfg->SetGrpCreateAttRecursive(m_createRecursive ? 1 : 0);
    cfg->SetGrpCreateAttLeafs(m_createLeafs ? 1 : 0);
    cfg->SetGrpRemoveAttRecursive(m_removeRecursive ? 1 : 0);
    cfg->SetKMDElementName(m_elementName.GetString());
    cfg->SetKMDJointName(m_jointName.GetString());
    cfg->SetKMDAttElementName(m_attElementName.GetString());

    // This points at the manager's own vector, not a copy; it is emptied and refilled in the order
    // the rows are shown.
    std::vector<CAttDef>* defs = cfg->GetDefaultGroupAttributes();
    defs->clear();
    for (int row = 0; row < m_attList.GetItemCount(); ++row)
        defs->push_back(Row(row));
    cfg->ClearDefaultGroupAttributes();
    cfg->SaveDefaultGroupAttributes();
    EndDialog(IDOK);
}

void CvGrpAttSettingsCommand() {
    // The override must be in place before DoModal looks up the dialog template, and it lasts
    // until the dialog has closed, so the attribute dialog opened from it is covered too.
    CAcModuleResourceOverride resources(CvModuleInstance());
    CGrpAttSettings dlg;
    dlg.DoModal();
}
