/*
 * Moves the dimension settings between a conversion record and the page's fields and arrow list.
 * Bind copies the record into members, Fill shows them, OnApply reads the fields back and Collect
 * writes the record. Fill binds again whenever the page is shown, so until an apply the record
 * counts and not the screen. Arrow rows are marked singly when changed, and only marked rows are
 * written back.
 */
#include "DimensionDlg.h"

#include <array>

#include "ArrowDlg.h"
#include "common/ConversionTree.h"
#include "PageHelpers.h"
#include "resource.h"

using namespace pages;

namespace {

// Row i of the list belongs to Arrows[i] of the record, so the order here must follow the
// record's.
constexpr std::array<const wchar_t*, convtree::kArrowCount> kArrowKinds{
    L"Offen 15°",       L"Offen 20°",       L"Offen 30°",       L"Offen 90°",
    L"Geschlossen 15°", L"Geschlossen 20°", L"Geschlossen 30°", L"Geschlossen 90°",
    L"Gefüllt 15°",     L"Gefüllt 20°",     L"Gefüllt 30°",     L"Gefüllt 90°",
    L"Punkt",           L"Punkt/gefüllt",   L"Schräg",          L"Kein"};

// The index is the stored TolDezimal: 3 is "0.000", and 0 is "Von Maß übernehmen".
constexpr std::array<const wchar_t*, 9> kPrecisions{
    L"Von Maß übernehmen", L"0.0",       L"0.00",      L"0.000", L"0.0000", L"0.00000",
    L"0.000000",           L"0.0000000", L"0.00000000"};

} // namespace

CString CDimensionDlg::DisplayOf(const std::string& stored) {
    for (const ArrowHead& a : kArrowHeads)
        if (stored == a.stored) return a.display;
    return L"Geschlossen/gefüllt";
}

// GCC 12 takes the assignment of a table's short text to a string for a
// copy of more than half the address space that may overlap itself
// (-Wstringop-overflow, -Wrestrict); it is neither. clang has neither warning.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wstringop-overflow"
#pragma GCC diagnostic ignored "-Wrestrict"
#endif
bool CDimensionDlg::StoredOf(const CString& display, std::string& stored) {
    for (const ArrowHead& a : kArrowHeads)
        if (display == a.display) {
            stored = a.stored;
            return true;
        }
    // A text not in the table still sets stored, so a caller that ignores the result, as Collect
    // does, writes this value.
    stored = ".";
    return false;
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

CDimensionDlg::CDimensionDlg() : CConfigPage(IDD_DIMENSION) {}

BEGIN_MESSAGE_MAP(CDimensionDlg, CConfigPage)
ON_BN_CLICKED(IDC_DIM_CHANGE, &CDimensionDlg::OnChange)
ON_BN_CLICKED(IDC_DIM_KOORD, &CDimensionDlg::OnEdited)
ON_EN_CHANGE(IDC_DIM_STIL, &CDimensionDlg::OnEdited)
ON_CBN_SELCHANGE(IDC_DIM_PRECISION, &CDimensionDlg::OnEdited)
END_MESSAGE_MAP()

void CDimensionDlg::DoDataExchange(CDataExchange* dx) {
    CConfigPage::DoDataExchange(dx);
    DDX_Control(dx, IDC_DIM_ARROWS, m_arrows);
    DDX_Check(dx, IDC_DIM_KOORD, m_koord);
    DDX_Text(dx, IDC_DIM_STIL, m_stil);
    DDX_CBString(dx, IDC_DIM_PRECISION, m_precision);
}

void CDimensionDlg::Bind(CConversionSettings* record) {
    m_record = record;
    m_koord = record->ACADKoord;
    m_stil = FromCodePage(record->Stil);
    const int t = record->TolDezimal;
    // A value outside 1 to 8, such as 9 or -1, shows entry 0; this also keeps the index within the
    // table.
    m_precision = kPrecisions[t >= 1 && t <= 8 ? static_cast<std::size_t>(t) : 0];
    m_arrowsChanged = false;
    // Collect reads this by row number, so it needs one flag for each arrow row.
    m_rowChanged.assign(convtree::kArrowCount, false);
}

void CDimensionDlg::Unbind() {
    m_record = nullptr;
    m_koord = 0;
    m_stil.Empty();
    m_arrowsChanged = false;
    m_rowChanged.assign(convtree::kArrowCount, false);
}

BOOL CDimensionDlg::OnInitDialog() {
    CConfigPage::OnInitDialog();
    // The combo box needs its strings before Fill, whose UpdateData(FALSE) selects the precision
    // by its text.
    if (CWnd* box = GetDlgItem(IDC_DIM_PRECISION))
        for (const wchar_t* p : kPrecisions)
            box->SendMessage(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(p));
    AddColumns(m_arrows, {{L"Tarvix Maßpfeil", 150}, {L"AutoCAD Maßpfeil", 150}});
    Fill();
    return TRUE;
}

BOOL CDimensionDlg::OnSetActive() {
    Fill();
    return CConfigPage::OnSetActive();
}

void CDimensionDlg::Fill() {
    if (!m_hWnd) return;
    // Fetches the record's values again, so edits that were not applied are dropped.
    if (m_record) {
        Bind(m_record);
    }
    m_arrows.DeleteAllItems();
    for (int i = 0; i < convtree::kArrowCount; ++i) {
        const int row = m_arrows.InsertItem(i, kArrowKinds[static_cast<std::size_t>(i)]);
        m_arrows.SetItemText(row, 1,
                             m_record ? DisplayOf(m_record->Arrows[static_cast<std::size_t>(i)]) : CString());
    }
    m_rowChanged.assign(convtree::kArrowCount, false);
    UpdateData(FALSE);
}

void CDimensionDlg::OnChange() {
    const int row = SelectedRow(m_arrows);
    if (row < 0) return;
    CArrowDlg dlg;
    dlg.m_kind = m_arrows.GetItemText(row, 0);
    dlg.m_block = m_arrows.GetItemText(row, 1);
    if (dlg.DoModal() != IDOK) return;
    // OK on the arrow shown changes nothing: a stored value the table does
    // not know stays as it is.
    if (dlg.m_block == m_arrows.GetItemText(row, 1)) return;
    SetModified();
    m_arrows.SetItemText(row, 1, dlg.m_block);
    // Marks the row for Collect; the record itself stays untouched until OnApply.
    if (row < static_cast<int>(m_rowChanged.size())) m_rowChanged[static_cast<std::size_t>(row)] = true;
}

BOOL CDimensionDlg::OnApply() {
    if (!UpdateData(TRUE)) return FALSE;
    NotifyChanged();
    // Without this flag Collect skips the arrow list. It is set only here, after the fields passed
    // the data exchange.
    m_arrowsChanged = true;
    Collect();
    return CConfigPage::OnApply();
}

void CDimensionDlg::Collect() {
    if (!m_record) return;
    m_record->Stil = ToCodePage(m_stil);
    m_record->ACADKoord = m_koord;
    // 0 remains when the text is entry 0 or matches none; "0.00" matches entry 2 and stores 2.
    m_record->TolDezimal = 0;
    for (int i = 1; i <= 8; ++i)
        if (m_precision == kPrecisions[static_cast<std::size_t>(i)]) m_record->TolDezimal = i;
    if (m_arrowsChanged && m_hWnd) {
        // A row the user did not change keeps its stored value, even one the table does not know.
        for (int i = 0; i < convtree::kArrowCount && i < m_arrows.GetItemCount(); ++i) {
            if (!m_rowChanged[static_cast<std::size_t>(i)]) continue;
            StoredOf(m_arrows.GetItemText(i, 1), m_record->Arrows[static_cast<std::size_t>(i)]);
        }
    }
    m_arrowsChanged = false;
}
