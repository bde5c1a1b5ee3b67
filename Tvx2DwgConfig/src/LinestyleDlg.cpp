/*
 * Edits the table that gives a Tarvix line style its AutoCAD linetype and linetype file. Fill
 * turns the bound entries into list rows, selecting a row loads its fields, OnApply writes the
 * fields into the row of that number, and Collect rebuilds the entries from the whole list once
 * something changed. A number of 0 means that no entry is being edited.
 */
#include "LinestyleDlg.h"

#include "PageHelpers.h"
#include "resource.h"

using namespace pages;

CLinestyleDlg::CLinestyleDlg() : CConfigPage(IDD_LINESTYLE) {
    MakeDeletable(IDC_LS_LIST, &m_list);
}

BEGIN_MESSAGE_MAP(CLinestyleDlg, CConfigPage)
ON_EN_CHANGE(IDC_LS_NUMBER, &CLinestyleDlg::OnEdited)
ON_EN_CHANGE(IDC_LS_LINETYPE, &CLinestyleDlg::OnEdited)
ON_EN_CHANGE(IDC_LS_FILE, &CLinestyleDlg::OnEdited)
END_MESSAGE_MAP()

void CLinestyleDlg::DoDataExchange(CDataExchange* dx) {
    CConfigPage::DoDataExchange(dx);
    DDX_Control(dx, IDC_LS_LIST, m_list);
    DDX_Text(dx, IDC_LS_NUMBER, m_number);
    DDV_MinMaxInt(dx, m_number, 0, 64);
    DDX_Text(dx, IDC_LS_LINETYPE, m_linetype);
    // An empty name becomes the default before it is shown; the second test below catches a field
    // the user emptied.
    if (m_file.IsEmpty()) m_file = L"Acad.lin";
    DDX_Text(dx, IDC_LS_FILE, m_file);
    if (m_file.IsEmpty()) {
        m_file = L"Acad.lin";
        // The default was put in after the field was read, so the field has to be set separately.
        if (dx->m_bSaveAndValidate) SetDlgItemText(IDC_LS_FILE, m_file);
    }
    // A name with a three-character extension.
    if (m_file.GetLength() < 4 || m_file[m_file.GetLength() - 4] != L'.')
        FailField(dx, IDC_LS_FILE, L"Kein gültiges Format");
}

void CLinestyleDlg::Bind(CConversionSettings* record) {
    m_linestyle = &record->Linestyle;
    m_changed = false;
}

void CLinestyleDlg::Unbind() {
    m_linestyle = nullptr;
    m_changed = false;
    m_number = 0;
    m_linetype.Empty();
    m_file.Empty();
}

BOOL CLinestyleDlg::OnInitDialog() {
    CConfigPage::OnInitDialog();
    AddColumns(m_list,
               {{L"Tarvix Linienstil", 100}, {L"AutoCAD Linientyp", 110}, {L"AutoCAD Linientypdatei", 130}});
    Fill();
    UpdateData(FALSE);
    return TRUE;
}

BOOL CLinestyleDlg::OnSetActive() {
    Fill();
    return CConfigPage::OnSetActive();
}

void CLinestyleDlg::Fill() {
    if (!m_hWnd) return;
    m_list.DeleteAllItems();
    // Keeps a number from the previous view from being applied to the reloaded list.
    m_number = 0;
    if (!m_linestyle) return;
    for (const LinestyleEntry& e : *m_linestyle) {
        const int row = m_list.InsertItem(m_list.GetItemCount(), FromCodePage(e.number));
        m_list.SetItemText(row, 1, FromCodePage(e.linetype));
        m_list.SetItemText(row, 2, FromCodePage(e.file));
    }
}

void CLinestyleDlg::OnRowSelected(int, int row) {
    m_number = LeadingIntOf(m_list.GetItemText(row, 0));
    m_linetype = m_list.GetItemText(row, 1);
    m_file = m_list.GetItemText(row, 2);
    UpdateData(FALSE); // the file check runs while the row is shown
}

void CLinestyleDlg::OnRowDeleted(int) {
    if (m_number == 0) return;
    SetModified();
    // Otherwise the next apply would add the deleted row again.
    m_number = 0;
    SetDlgItemInt(IDC_LS_NUMBER, 0);
    m_changed = true;
}

BOOL CLinestyleDlg::OnApply() {
    // A refused field leaves both the list and the entries as they were.
    if (!UpdateData(TRUE)) return FALSE;
    NotifyChanged();
    // Number 5 rewrites the row of style 5 or adds one if there is none; 0 leaves the rows alone.
    if (m_number != 0) {
        m_changed = true;
        const int row = FindOrAppendRow(m_list, m_number);
        m_list.SetItemText(row, 1, m_linetype);
        m_list.SetItemText(row, 2, m_file);
    }
    Collect();
    return CConfigPage::OnApply();
}

void CLinestyleDlg::OnOK() {
    Collect();
}

void CLinestyleDlg::Collect() {
    if (!m_linestyle || !m_changed || !m_hWnd) return;
    // The list holds the full table, so the entries are replaced as a whole and deleted rows drop
    // out.
    m_linestyle->clear();
    for (int i = 0; i < m_list.GetItemCount(); ++i)
        m_linestyle->push_back({ToCodePage(m_list.GetItemText(i, 0)), ToCodePage(m_list.GetItemText(i, 1)),
                                ToCodePage(m_list.GetItemText(i, 2))});
    m_changed = false;
}
