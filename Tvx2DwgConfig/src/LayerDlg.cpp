/*
 * Maps pen numbers and level numbers to AutoCAD layer names in two lists, of which one is visible
 * at a time. Fill loads both lists from the record, and from then on the list controls hold the
 * rows being edited. Selecting a row copies it to the number and name fields, OnApply puts the
 * fields into the visible list, and Collect rebuilds the record's vectors from the lists marked as
 * changed. A number of 0 means that no row is being edited.
 */
#include "LayerDlg.h"

#include "PageHelpers.h"
#include "resource.h"

using namespace pages;

const wchar_t* CLayerDlg::CheckLayerName(const CString& name) {
    // 31 characters pass, 32 do not. An empty name passes both checks.
    if (name.GetLength() > 31) return L"Zuviele Zeichen";
    for (int i = 0; i < name.GetLength(); ++i) {
        const wchar_t c = name[i];
        // Only ASCII letters count: L'ä' is refused, and so is a space.
        const bool ok = (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z') || (c >= L'0' && c <= L'9') ||
                        c == L'$' || c == L'-' || c == L'_';
        if (!ok) return L"Ungültiges Zeichen";
    }
    return nullptr;
}

CLayerDlg::CLayerDlg() : CConfigPage(IDD_LAYER) {
    MakeDeletable(IDC_PEN_LIST, &m_penList);
    MakeDeletable(IDC_LEVEL_LIST, &m_levelList);
}

BEGIN_MESSAGE_MAP(CLayerDlg, CConfigPage)
ON_BN_CLICKED(IDC_LAYER_MODE_PEN, &CLayerDlg::OnModePen)
ON_BN_CLICKED(IDC_LAYER_MODE_LEVEL, &CLayerDlg::OnModeLevel)
ON_BN_CLICKED(IDC_LAYER_INFO, &CLayerDlg::OnEdited)
ON_EN_CHANGE(IDC_LAYER_NUMBER, &CLayerDlg::OnEdited)
ON_EN_CHANGE(IDC_LAYER_NAME, &CLayerDlg::OnEdited)
END_MESSAGE_MAP()

void CLayerDlg::DoDataExchange(CDataExchange* dx) {
    CConfigPage::DoDataExchange(dx);
    DDX_Control(dx, IDC_PEN_LIST, m_penList);
    DDX_Control(dx, IDC_LEVEL_LIST, m_levelList);
    DDX_Check(dx, IDC_LAYER_INFO, m_info);
    DDX_Text(dx, IDC_LAYER_NUMBER, m_number);
    DDV_MinMaxInt(dx, m_number, 0, 256);
    DDX_Text(dx, IDC_LAYER_NAME, m_name);
    if (const wchar_t* problem = CheckLayerName(m_name)) FailField(dx, IDC_LAYER_NAME, problem);
}

void CLayerDlg::Bind(CConversionSettings* record) {
    m_record = record;
    m_penChanged = m_levelChanged = false;
}

void CLayerDlg::Unbind() {
    m_record = nullptr;
    m_info = 0;
    m_penChanged = m_levelChanged = false;
    m_mode = 0;
    m_number = 0;
    m_name.Empty();
}

BOOL CLayerDlg::OnInitDialog() {
    CConfigPage::OnInitDialog();
    AddColumns(m_penList, {{L"Tarvix Stift", 100}, {L"AutoCAD Layername", 238}});
    AddColumns(m_levelList, {{L"Tarvix Ebene", 100}, {L"AutoCAD Layername", 238}});
    m_mode = 0;
    Fill();
    UpdateData(FALSE);
    Layout();
    return TRUE;
}

BOOL CLayerDlg::OnSetActive() {
    Fill();
    return CConfigPage::OnSetActive();
}

void CLayerDlg::Fill() {
    if (!m_hWnd) return;
    m_penList.DeleteAllItems();
    m_levelList.DeleteAllItems();
    // Clears the member only; the field on screen follows at the next UpdateData(FALSE). A number
    // left over would make OnApply write a row.
    m_number = 0;
    if (!m_record) return;
    for (const SettingPair& p : m_record->Pen2Layer) {
        const int row = m_penList.InsertItem(m_penList.GetItemCount(), FromCodePage(p.name));
        m_penList.SetItemText(row, 1, FromCodePage(p.value));
    }
    for (const SettingPair& p : m_record->Layer2Layer) {
        const int row = m_levelList.InsertItem(m_levelList.GetItemCount(), FromCodePage(p.name));
        m_levelList.SetItemText(row, 1, FromCodePage(p.value));
    }
    m_info = m_record->Info;
}

void CLayerDlg::Layout() {
    // Only the visibility changes; both lists keep their rows, so edits in the hidden one survive
    // a switch.
    const bool pens = m_mode == 0;
    CheckRadioButton(IDC_LAYER_MODE_LEVEL, IDC_LAYER_MODE_PEN,
                     pens ? IDC_LAYER_MODE_PEN : IDC_LAYER_MODE_LEVEL);
    for (int id : {IDC_PEN_NUMBER_LABEL, IDC_PEN_LIST})
        if (CWnd* w = GetDlgItem(id)) w->ShowWindow(pens ? SW_SHOW : SW_HIDE);
    for (int id : {IDC_LEVEL_LABEL, IDC_LEVEL_LIST})
        if (CWnd* w = GetDlgItem(id)) w->ShowWindow(pens ? SW_HIDE : SW_SHOW);
}

void CLayerDlg::OnModePen() {
    if (m_mode == 0) return;
    m_mode = 0;
    Layout();
}

void CLayerDlg::OnModeLevel() {
    if (m_mode == 1) return;
    m_mode = 1;
    Layout();
}

void CLayerDlg::OnRowSelected(int listId, int row) {
    CListCtrl& list = listId == IDC_LEVEL_LIST ? m_levelList : m_penList;
    SetDlgItemText(IDC_LAYER_NUMBER, list.GetItemText(row, 0));
    SetDlgItemText(IDC_LAYER_NAME, list.GetItemText(row, 1));
    // The members are set too, so that OnRowDeleted knows the number without a data exchange.
    m_number = LeadingIntOf(list.GetItemText(row, 0));
    m_name = list.GetItemText(row, 1);
}

void CLayerDlg::OnRowDeleted(int listId) {
    if (m_number == 0) return;
    SetModified();
    // A number kept here would make the next apply add the deleted row again.
    m_number = 0;
    SetDlgItemInt(IDC_LAYER_NUMBER, 0);
    (listId == IDC_LEVEL_LIST ? m_levelChanged : m_penChanged) = true;
}

BOOL CLayerDlg::OnApply() {
    if (!UpdateData(TRUE)) return FALSE;
    NotifyChanged();
    // Info goes to the record here; Collect handles only the two lists.
    if (m_record) m_record->Info = m_info;
    // With the pens shown, 12 and "WAND" put "WAND" beside pen 12, in an added row if there is
    // none, and mark only the pen list.
    if (m_number != 0) {
        CListCtrl& list = m_mode == 1 ? m_levelList : m_penList;
        (m_mode == 1 ? m_levelChanged : m_penChanged) = true;
        const int row = FindOrAppendRow(list, m_number);
        list.SetItemText(row, 1, m_name);
    }
    Collect();
    return CConfigPage::OnApply();
}

void CLayerDlg::OnOK() {
    Collect();
}

void CLayerDlg::Collect() {
    // The rows live in the list windows; without them there is nothing to copy, and the record
    // must keep its pairs.
    if (!m_record || !m_hWnd) return;
    auto take = [](CListCtrl& list, std::vector<SettingPair>& into) {
        into.clear();
        for (int i = 0; i < list.GetItemCount(); ++i)
            into.push_back({ToCodePage(list.GetItemText(i, 0)), ToCodePage(list.GetItemText(i, 1))});
    };
    // A list that is not marked is not copied, so its pairs stay as they were read.
    if (m_levelChanged) take(m_levelList, m_record->Layer2Layer);
    if (m_penChanged) take(m_penList, m_record->Pen2Layer);
    m_penChanged = m_levelChanged = false;
}
