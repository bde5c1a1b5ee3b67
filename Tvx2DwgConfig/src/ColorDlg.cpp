/*
 * Edits two numbered tables, pens with colour and lineweight and fills with colour, through list
 * controls that stand between the user and the bound record. Bind supplies the record's vectors,
 * Fill copies them into the rows, and selecting a row or typing a pen number loads the pickers.
 * OnApply puts the pickers' values into a row of the current mode, and Collect rebuilds the
 * vectors from the rows. Collect touches a table only if its changed flag is set, so the flag must
 * be raised first.
 */
#include "ColorDlg.h"

#include "PageHelpers.h"
#include "resource.h"

using namespace pages;

CColorDlg::CColorDlg() : CConfigPage(IDD_COLOR) {
    MakeDeletable(IDC_LIST_PEN, &m_penList);
    MakeDeletable(IDC_LIST_FILL, &m_fillList);
}

BEGIN_MESSAGE_MAP(CColorDlg, CConfigPage)
ON_BN_CLICKED(IDC_MODE_PEN, &CColorDlg::OnModePen)
ON_BN_CLICKED(IDC_MODE_FILL, &CColorDlg::OnModeFill)
ON_EN_CHANGE(IDC_PEN_NUMBER, &CColorDlg::OnEdited)
END_MESSAGE_MAP()

BEGIN_EVENTSINK_MAP(CColorDlg, CConfigPage)
ON_EVENT(CColorDlg, IDC_COLOR, 1, CColorDlg::OnColourChanged, VTS_I4 VTS_I4)
ON_EVENT(CColorDlg, IDC_LINEWEIGHT, 1, CColorDlg::OnLineweightChanged, VTS_BSTR)
END_EVENTSINK_MAP()

void CColorDlg::DoDataExchange(CDataExchange* dx) {
    CConfigPage::DoDataExchange(dx);
    DDX_Control(dx, IDC_LIST_PEN, m_penList);
    DDX_Control(dx, IDC_LIST_FILL, m_fillList);
    DDX_Text(dx, IDC_PEN_NUMBER, m_penNumber);
    // The pen number is checked in fill mode too, where 0 is accepted as well; in pen mode numbers
    // start at 1.
    DDV_MinMaxInt(dx, m_penNumber, m_mode == 0 ? 1 : 0, 64);
    DDX_Text(dx, IDC_FILL_NUMBER, m_fillNumber);
    // Checked in fill mode only, because Unbind leaves -1 here, which would otherwise block
    // applying a pen.
    if (m_mode == 1) DDV_MinMaxInt(dx, m_fillNumber, 0, 64);
}

void CColorDlg::Bind(CConversionSettings* record) {
    m_pen = &record->Pen;
    m_fill = &record->Fill;
    m_lineWeight = &record->LineWeight;
}

// Drops the pointers into the record and any pending change flags, so a later Collect writes
// nothing until Bind runs again.
void CColorDlg::Unbind() {
    m_pen = m_fill = m_lineWeight = nullptr;
    m_mode = 0;
    m_penNumber = 0;
    m_fillNumber = -1;
    m_penChanged = m_fillChanged = false;
}

BOOL CColorDlg::OnInitDialog() {
    CConfigPage::OnInitDialog();
    m_colour.SubclassDlgItem(IDC_COLOR, this);
    m_lineweight.SubclassDlgItem(IDC_LINEWEIGHT, this);
    // The columns must exist before Fill, which sets texts in columns 1 and 2.
    AddColumns(m_penList, {{L"Tarvix Stift", 100}, {L"AutoCAD Farbe", 125}, {L"Linienstärke", 125}});
    AddColumns(m_fillList, {{L"Tarvix Flächenfarbe", 150}, {L"AutoCAD Farbe", 193}});
    m_mode = 0;
    Fill();
    UpdateData(FALSE);
    Layout();
    return TRUE;
}

// Rebuilds the rows from the record each time the page is shown, so row changes that Collect has
// not stored are lost.
BOOL CColorDlg::OnSetActive() {
    Fill();
    return CConfigPage::OnSetActive();
}

void CColorDlg::Fill() {
    if (!m_hWnd) return;
    m_penList.DeleteAllItems();
    m_fillList.DeleteAllItems();
    // Emptying the lists resets the numbers.
    m_fillNumber = 0;
    m_penNumber = 1;
    // Bind sets all three pointers together, so testing one is enough.
    if (!m_pen) return;
    for (const SettingPair& pen : *m_pen) {
        const int row = m_penList.InsertItem(m_penList.GetItemCount(), FromCodePage(pen.name));
        m_penList.SetItemText(row, 1, FromCodePage(pen.value));
        // Lineweights belong to pens by number; a pen without one shows an empty cell.
        std::string weight;
        // The first entry with the pen's number wins. A lineweight whose number matches no pen
        // gets no row, so the next rewrite of the pens drops it.
        for (const SettingPair& w : *m_lineWeight)
            if (w.name == pen.name) {
                weight = w.value;
                break;
            }
        m_penList.SetItemText(row, 2, FromCodePage(weight));
    }
    for (const SettingPair& fill : *m_fill) {
        const int row = m_fillList.InsertItem(m_fillList.GetItemCount(), FromCodePage(fill.name));
        m_fillList.SetItemText(row, 1, FromCodePage(fill.value));
    }
}

void CColorDlg::Layout() {
    const BOOL pens = m_mode == 0;
    CheckRadioButton(IDC_MODE_PEN, IDC_MODE_PEN, 0);
    if (CWnd* w = GetDlgItem(IDC_MODE_PEN)) w->SendMessage(BM_SETCHECK, pens ? BST_CHECKED : BST_UNCHECKED);
    if (CWnd* w = GetDlgItem(IDC_MODE_FILL)) w->SendMessage(BM_SETCHECK, pens ? BST_UNCHECKED : BST_CHECKED);
    for (int id : {IDC_PEN_NUMBER, IDC_PEN_LABEL, IDC_LIST_PEN})
        if (CWnd* w = GetDlgItem(id)) w->ShowWindow(pens ? SW_SHOW : SW_HIDE);
    for (int id : {IDC_FILL_NUMBER, IDC_FILL_LABEL, IDC_LIST_FILL})
        if (CWnd* w = GetDlgItem(id)) w->ShowWindow(pens ? SW_HIDE : SW_SHOW);
    // The lineweight picker stays visible in both modes but is disabled for fills, which have no
    // lineweight.
    for (int id : {IDC_LINEWEIGHT, IDC_LINEWEIGHT_LABEL})
        if (CWnd* w = GetDlgItem(id)) {
            w->ShowWindow(SW_SHOW);
            w->EnableWindow(pens);
        }
}

void CColorDlg::OnModePen() {
    if (m_mode == 0) return;
    m_mode = 0;
    Layout();
}

void CColorDlg::OnModeFill() {
    if (m_mode == 1) return;
    m_mode = 1;
    Layout();
}

// The arguments are not needed: OnApply asks the control for its current colour.
void CColorDlg::OnColourChanged(LONG, LONG) {
    SetModified();
}

void CColorDlg::OnLineweightChanged(LPCTSTR) {
    SetModified();
}

// A pen number typed shows that pen's colour and lineweight, as picking its
// row does: what the user then changes alone is written.
void CColorDlg::OnEdited() {
    SetModified();
    if (!m_hWnd || m_mode != 0) return;
    BOOL read = FALSE;
    const int number = static_cast<int>(GetDlgItemInt(IDC_PEN_NUMBER, &read, FALSE));
    // An empty or non-numeric field leaves the pickers as they are, as does a number without a
    // row.
    if (!read) return;
    for (int row = 0; row < m_penList.GetItemCount(); ++row)
        if (LeadingIntOf(m_penList.GetItemText(row, 0)) == number) {
            ShowPenRow(row);
            return;
        }
}

// Reverses the text form that OnApply stores: a named weight becomes its negative code, so
// "ByLayer" selects -1, while "25" selects 25.
void CColorDlg::ShowPenRow(int row) {
    SelectColour(m_colour, static_cast<SHORT>(LeadingIntOf(m_penList.GetItemText(row, 1))));
    const CString weight = m_penList.GetItemText(row, 2);
    LONG lw = 0;
    if (weight == L"Default" || weight == L"ByLwDefault")
        lw = -3;
    else if (weight == L"ByBlock")
        lw = -2;
    else if (weight == L"ByLayer")
        lw = -1;
    else
        lw = LeadingIntOf(weight);
    m_lineweight.SetCurrentLineweight(lw);
}

void CColorDlg::OnRowSelected(int listId, int row) {
    if (listId == IDC_LIST_PEN) {
        m_penNumber = LeadingIntOf(m_penList.GetItemText(row, 0));
        ShowPenRow(row);
        SetDlgItemInt(IDC_PEN_NUMBER, static_cast<UINT>(m_penNumber));
    } else if (listId == IDC_LIST_FILL) {
        m_fillNumber = LeadingIntOf(m_fillList.GetItemText(row, 0));
        SelectColour(m_colour, static_cast<SHORT>(LeadingIntOf(m_fillList.GetItemText(row, 1))));
        SetDlgItemInt(IDC_FILL_NUMBER, static_cast<UINT>(m_fillNumber));
    }
}

void CColorDlg::OnRowDeleted(int listId) {
    if (m_colour.GetCurrentColor() == -1) return;
    NotifyChanged();
    Collect();
    if (listId == IDC_LIST_FILL) {
        m_fillNumber = 0;
        m_fillChanged = true;
    } else {
        m_penNumber = 1;
        m_penChanged = true;
    }
    // With no colour selected, the next OnApply writes no row for the number just reset; otherwise
    // it would put a row for pen 1 or fill 0 into the list.
    m_colour.SetCurrentColor(-1);
    UpdateData(FALSE);
}

// Writes one row of the visible mode, then hands the lists to the record. Failed validation
// returns FALSE before anything changes. Without a selected colour no row is written, but Collect
// still stores changes flagged earlier.
BOOL CColorDlg::OnApply() {
    if (!UpdateData(TRUE)) return FALSE;
    NotifyChanged();
    const SHORT colour = m_colour.GetCurrentColor();
    if (m_mode == 1) {
        // Fill 0 is a valid number, whereas pens start at 1.
        if (m_fillNumber >= 0 && colour != -1) {
            m_fillChanged = true;
            const int row = FindOrAppendRow(m_fillList, m_fillNumber);
            m_fillList.SetItemText(row, 1, Decimal(colour));
        }
    } else if (m_penNumber > 0 && colour != -1) {
        const LONG lw = m_lineweight.GetCurrentLineweight();
        // Pen 5 with colour 3 and weight 25 gives the row "5", "3", "25"; a negative weight has no
        // width to print, so the control's own text for it is stored.
        const CString weight =
            lw >= 0 ? Decimal(lw) : m_lineweight.GetItemText(m_lineweight.GetItemFromLineweight(lw));
        m_penChanged = true;
        const int row = FindOrAppendRow(m_penList, m_penNumber);
        m_penList.SetItemText(row, 1, Decimal(colour));
        m_penList.SetItemText(row, 2, weight);
    }
    Collect();
    return CConfigPage::OnApply();
}

// Replaces the flagged tables as a whole, in row order. The row "5", "3", "25" becomes {"5", "3"}
// in the pens and {"5", "25"} in the lineweights. Without a record or window it returns early and
// keeps the flags.
void CColorDlg::Collect() {
    if (!m_pen || !m_hWnd) return;
    if (m_penChanged) {
        m_pen->clear();
        m_lineWeight->clear();
        for (int i = 0; i < m_penList.GetItemCount(); ++i) {
            const std::string number = ToCodePage(m_penList.GetItemText(i, 0));
            m_pen->push_back({number, ToCodePage(m_penList.GetItemText(i, 1))});
            // Written for every pen, even with an empty weight, so both vectors end up with the
            // same numbers in the same order.
            m_lineWeight->push_back({number, ToCodePage(m_penList.GetItemText(i, 2))});
        }
    }
    if (m_fillChanged) {
        m_fill->clear();
        for (int i = 0; i < m_fillList.GetItemCount(); ++i)
            m_fill->push_back(
                {ToCodePage(m_fillList.GetItemText(i, 0)), ToCodePage(m_fillList.GetItemText(i, 1))});
    }
    // Cleared only after the copy, so a second call leaves the record alone until something
    // changes again.
    m_penChanged = m_fillChanged = false;
}
