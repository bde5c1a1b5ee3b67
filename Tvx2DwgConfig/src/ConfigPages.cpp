/*
 * Moves the settings between the bound record and the controls of the settings pages. Bind keeps
 * pointers into the record or copies its fields, Fill or Show loads the controls on initialisation
 * and activation, DoDataExchange moves and checks the fields, and OnApply enters the edited values
 * and calls Collect or Apply to write them back. The colour, layer and linestyle pages use their
 * list controls as the working copy and rewrite a section when its changed flag is set; the text
 * page edits the record's font sets directly. Record strings are bytes in code page 1252, control
 * texts are wide.
 */
#include "ConfigPages.h"

#include <algorithm>
#include <array>
#include <cwchar>

#include "ConversionTree.h"
#include "MainDlg.h"
#include "resource.h"
#include "ui/Menu.h"
#include "ui/MessageBox.h"
#include "win/CodePage.h"

// --- texts ------------------------------------------------------------------------------

CString FromCodePage(const std::string& text) {
    // The conversion call fails on a length of 0, so empty text is answered here. Code page 1252
    // has one byte per character, so a buffer as long as the input is enough: byte 0xDF becomes
    // the one character ß.
    if (text.empty()) return CString();
    std::wstring wide(text.size(), L'\0');
    const int n = MultiByteToWideChar(1252, 0, text.data(), static_cast<int>(text.size()), wide.data(),
                                      static_cast<int>(wide.size()));
    // Cuts the buffer to the converted length; a failed conversion returns 0 and gives an empty
    // string.
    wide.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    return CString(wide);
}

// The way back from the controls to the record. A character without a counterpart in code page
// 1252 is replaced by a similar one or by the default character, and nothing reports it, so such
// text does not survive a round trip.
std::string ToCodePage(const CString& text) {
    if (text.IsEmpty()) return {};
    // Two bytes per character are more than code page 1252 needs; the resize below removes the
    // rest.
    std::string bytes(static_cast<std::size_t>(text.GetLength()) * 2, '\0');
    const int n = WideCharToMultiByte(1252, 0, text.GetString(), text.GetLength(), bytes.data(),
                                      static_cast<int>(bytes.size()), nullptr, nullptr);
    bytes.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    return bytes;
}

namespace {

CString Decimal(long long n) {
    return CString(std::to_wstring(n));
}

void AddColumns(CListCtrl& list, std::initializer_list<std::pair<const wchar_t*, int>> columns) {
    // Removes columns left from an earlier call, so that a repeated initialisation does not add a
    // second set. Column 0 is deleted each time because the others move down.
    while (list.GetColumnCount() > 0)
        list.DeleteColumn(0);
    int i = 0;
    for (const auto& [heading, width] : columns)
        list.InsertColumn(i++, heading, LVCFMT_LEFT, width);
}

int LeadingIntOf(const CString& text) {
    return convtree::LeadingInt(std::wstring_view(text.str()));
}

int SelectedRow(const CListCtrl& list) {
    // Starting at -1 includes row 0 in the search. The result is -1 when no row is selected, which
    // callers test as negative.
    return list.GetNextItem(-1, LVNI_SELECTED);
}

} // namespace

// --- the pickers ------------------------------------------------------------------------

SHORT CAcadColor::GetCurrentColor() {
    // Starts as -1, the value the pages treat as "no colour", in case the call fills in nothing.
    SHORT result = -1;
    InvokeHelper(0x6, DISPATCH_METHOD, VT_I2, &result, nullptr);
    return result;
}

void CAcadColor::SetCurrentColor(SHORT colour) {
    // Describes the type of the untyped argument that follows in InvokeHelper. The compiler does
    // not compare the two, so the marker and the parameter type must be changed together.
    static const BYTE parms[] = VTS_I2;
    InvokeHelper(0x7, DISPATCH_METHOD, VT_EMPTY, nullptr, parms, colour);
}

BOOL CAcadColor::AddColor(SHORT colour) {
    BOOL result = FALSE;
    static const BYTE parms[] = VTS_I2;
    InvokeHelper(0x8, DISPATCH_METHOD, VT_BOOL, &result, parms, colour);
    return result;
}

LONG CAcadLineweight::GetCurrentLineweight() {
    LONG result = 0;
    // Dispatch ids count per control: 0x8 is AddColor in the colour picker and the current
    // lineweight here, so ids cannot be carried over between the two classes.
    InvokeHelper(0x8, DISPATCH_METHOD, VT_I4, &result, nullptr);
    return result;
}

LONG CAcadLineweight::GetItemFromLineweight(LONG lineweight) {
    LONG result = -1;
    static const BYTE parms[] = VTS_I4;
    InvokeHelper(0x6, DISPATCH_METHOD, VT_I4, &result, parms, lineweight);
    return result;
}

CString CAcadLineweight::GetItemText(LONG item) {
    CString result;
    static const BYTE parms[] = VTS_I4;
    InvokeHelper(0x9, DISPATCH_METHOD, VT_BSTR, &result, parms, item);
    return result;
}

void CAcadLineweight::SetCurrentLineweight(LONG lineweight) {
    static const BYTE parms[] = VTS_I4;
    InvokeHelper(0xA, DISPATCH_METHOD, VT_EMPTY, nullptr, parms, lineweight);
}

namespace {

// Selects a colour in the picker, adding it to the picker's list when the
// picker does not know it.
void SelectColour(CAcadColor& picker, SHORT colour) {
    // The setter returns nothing, so reading the colour back is the test. For a colour the picker
    // does not list, the read gives -1, AddColor enters it and the second call selects it. A
    // requested -1 clears the selection and is not added as a colour.
    picker.SetCurrentColor(colour);
    if (picker.GetCurrentColor() == -1 && colour != -1) {
        picker.AddColor(colour);
        picker.SetCurrentColor(colour);
    }
}

} // namespace

// --- the shared page behaviour ----------------------------------------------------------

BOOL CSheetPage::OnCommand(WPARAM wp, LPARAM lp) {
    // The page's own message map comes first; the application sees just what the page did not
    // handle.
    if (CPropertyPage::OnCommand(wp, lp)) return TRUE;
    // The framework gives the application the last chance at a command.
    if (lp == 0 && HIWORD(wp) == 0) {
        // A menu choice has lp 0 and a zero high word. Controls pass their window handle in lp and
        // accelerators set the high word to 1, so neither gets this far.
        if (CConfiguratorApp* app = ConfiguratorApp(); app && app->OnAppCommand(LOWORD(wp))) return TRUE;
    }
    return FALSE;
}

void CConfigPage::NotifyChanged() {
    // Calls the application directly, so its handling is finished before the page goes on. The
    // same id marks the delete entry of the list menu, but that menu returns its choice to
    // OnNotify instead of sending a command.
    if (CConfiguratorApp* app = ConfiguratorApp()) app->OnAppCommand(ID_EDIT_DELETE);
}

void CSheetPage::OnRButtonDown(UINT, CPoint p) {
    CMenu menu;
    if (!menu.LoadMenu(IDR_PROFILE_MENU)) return;
    CMenu* popup = menu.GetSubMenu(0);
    if (!popup) return;
    // The click arrives in client coordinates, while the menu is placed in screen coordinates.
    ClientToScreen(&p);
    const UINT id = static_cast<UINT>(
        popup->TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON | TPM_RETURNCMD, p.x, p.y, this));
    // TPM_RETURNCMD makes the menu return the chosen id, 0 when it was dismissed. Sent on as
    // WM_COMMAND with lp 0, the id has the form that OnCommand above hands to the application.
    if (id != 0) SendMessage(WM_COMMAND, id, 0);
}

BOOL CSheetPage::OnQueryCancel() {
    // A page in another kind of sheet, or in none, gets a null pointer here and does not prevent
    // the cancel.
    CMainDlg* sheet = dynamic_cast<CMainDlg*>(Sheet());
    return sheet ? sheet->QueryClose() : TRUE;
}

BOOL CConfigPage::OnNotify(WPARAM wp, LPARAM lp, LRESULT* result) {
    auto* hdr = reinterpret_cast<NMHDR*>(lp);
    if (hdr) {
        const int id = static_cast<int>(hdr->idFrom);
        // Decides about the Delete key and the menu only. Selections are reported for unregistered
        // lists as well, so a page with several lists has to look at the list id.
        const bool deletable = std::any_of(m_deletable.begin(), m_deletable.end(),
                                           [id](const auto& entry) { return entry.first == id; });
        if (hdr->code == LVN_ITEMCHANGED) {
            auto* nm = reinterpret_cast<NMLISTVIEW*>(lp);
            // One click sends several of these notifications, for the row that loses the selection
            // and for the one that gains it. Only the gain passes; a negative row number means the
            // change concerns no single row.
            if (nm->iItem >= 0 && (nm->uNewState & LVIS_SELECTED) && !(nm->uOldState & LVIS_SELECTED))
                OnRowSelected(id, nm->iItem);
        } else if (deletable && hdr->code == LVN_KEYDOWN) {
            if (reinterpret_cast<NMLVKEYDOWN*>(lp)->wVKey == VK_DELETE) DeleteSelectedRow(id);
            // Reports each key pressed in a deletable list as handled, not just Delete, so the
            // base class does not get these notifications.
            return TRUE;
        } else if (deletable && hdr->code == NM_RCLICK) {
            CMenu menu;
            if (menu.LoadMenu(IDR_EDIT_MENU)) {
                if (CMenu* popup = menu.GetSubMenu(0)) {
                    POINT p{};
                    // The cursor position is already in screen coordinates and can go to the menu
                    // without conversion.
                    GetCursorPos(&p);
                    const UINT chosen = static_cast<UINT>(popup->TrackPopupMenu(
                        TPM_LEFTALIGN | TPM_RIGHTBUTTON | TPM_RETURNCMD, p.x, p.y, this));
                    // "&Löschen" belongs to the list: it deletes the selected row.
                    if (chosen == ID_EDIT_DELETE) DeleteSelectedRow(id);
                }
            }
            if (result) *result = 0;
            return TRUE;
        }
    }
    return CSheetPage::OnNotify(wp, lp, result);
}

void CConfigPage::DeleteSelectedRow(int listId) {
    for (const auto& [id, list] : m_deletable) {
        if (id != listId) continue;
        const int row = SelectedRow(*list);
        // With no row selected, neither the list nor the page's state changes.
        if (row < 0) return;
        list->DeleteItem(row);
        // Called after the removal, so a handler that counts or reads rows no longer meets the
        // deleted one. The row number is not passed, because it now belongs to the next row.
        OnRowDeleted(listId);
        return;
    }
}

int CConfigPage::FindOrAppendRow(CListCtrl& list, int number) {
    const CString key = Decimal(number);
    // Column 0 holds the number as text and serves as the key. With rows "1" and "4", number 4
    // returns row 1, while number 2 is appended as row 2: rows follow the order of entry, not the
    // numbers.
    for (int i = 0; i < list.GetItemCount(); ++i)
        if (list.GetItemText(i, 0) == key) return i;
    return list.InsertItem(list.GetItemCount(), key);
}

// --- Info -------------------------------------------------------------------------------

CBeginDlg::CBeginDlg() : CSheetPage(IDD_BEGIN) {}

// --- Farben -----------------------------------------------------------------------------

CColorDlg::CColorDlg() : CConfigPage(IDD_COLOR) {
    // Registers the lists before their windows exist. That works because just the id and the
    // address are stored, and the lists are members that live as long as the page.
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
    // Pen numbers run from 1 to 64 while pens are edited. In fill mode 0 is let through too, so
    // that the hidden pen field, which Unbind sets to 0, does not block the exchange. The check
    // has to follow the transfer of its own field, since a failure refers to the field handled
    // last.
    DDV_MinMaxInt(dx, m_penNumber, m_mode == 0 ? 1 : 0, 64);
    DDX_Text(dx, IDC_FILL_NUMBER, m_fillNumber);
    // Checked in fill mode only: Unbind leaves the number at -1, which would otherwise fail while
    // pens are edited.
    if (m_mode == 1) DDV_MinMaxInt(dx, m_fillNumber, 0, 64);
}

void CColorDlg::Bind(CConversionSettings* record) {
    // Takes addresses, not copies, so the record must stay in place until Unbind. The lists are
    // not touched before the next Fill.
    m_pen = &record->Pen;
    m_fill = &record->Fill;
    m_lineWeight = &record->LineWeight;
}

void CColorDlg::Unbind() {
    // The three pointers are set and cleared together, so Fill and Collect test m_pen for all of
    // them.
    m_pen = m_fill = m_lineWeight = nullptr;
    m_mode = 0;
    m_penNumber = 0;
    m_fillNumber = -1;
    m_penChanged = m_fillChanged = false;
}

BOOL CColorDlg::OnInitDialog() {
    // Has to come first: the exchange attaches the list controls, and adding columns or rows needs
    // their windows.
    CConfigPage::OnInitDialog();
    m_colour.SubclassDlgItem(IDC_COLOR, this);
    m_lineweight.SubclassDlgItem(IDC_LINEWEIGHT, this);
    AddColumns(m_penList, {{L"Tarvix Stift", 100}, {L"AutoCAD Farbe", 125}, {L"Linienstärke", 125}});
    AddColumns(m_fillList, {{L"Tarvix Flächenfarbe", 150}, {L"AutoCAD Farbe", 193}});
    m_mode = 0;
    Fill();
    // Fill sets just the number members; this exchange brings them into the fields.
    UpdateData(FALSE);
    Layout();
    return TRUE;
}

BOOL CColorDlg::OnSetActive() {
    // Rebuilds the lists from the record each time the page comes to the front. Rows that were not
    // collected are replaced by what the record holds.
    Fill();
    return CConfigPage::OnSetActive();
}

void CColorDlg::Fill() {
    // A page gets its window when it is first shown; until then there are no lists to fill.
    if (!m_hWnd) return;
    m_penList.DeleteAllItems();
    m_fillList.DeleteAllItems();
    // Emptying the lists resets the numbers.
    m_fillNumber = 0;
    m_penNumber = 1;
    if (!m_pen) return;
    for (const SettingPair& pen : *m_pen) {
        const int row = m_penList.InsertItem(m_penList.GetItemCount(), FromCodePage(pen.name));
        m_penList.SetItemText(row, 1, FromCodePage(pen.value));
        // Lineweights belong to pens by number; a pen without one shows an empty cell.
        std::string weight;
        // The first entry with the same name wins. Pen {"3", "5"} and lineweight {"3", "25"}
        // together make the row 3 | 5 | 25.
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
    // Sets both buttons one by one. BM_SETCHECK sends no click notification, so this does not call
    // OnModePen or OnModeFill again.
    if (CWnd* w = GetDlgItem(IDC_MODE_PEN)) w->SendMessage(BM_SETCHECK, pens ? BST_CHECKED : BST_UNCHECKED);
    if (CWnd* w = GetDlgItem(IDC_MODE_FILL)) w->SendMessage(BM_SETCHECK, pens ? BST_UNCHECKED : BST_CHECKED);
    for (int id : {IDC_PEN_NUMBER, IDC_PEN_LABEL, IDC_LIST_PEN})
        if (CWnd* w = GetDlgItem(id)) w->ShowWindow(pens ? SW_SHOW : SW_HIDE);
    for (int id : {IDC_FILL_NUMBER, IDC_FILL_LABEL, IDC_LIST_FILL})
        if (CWnd* w = GetDlgItem(id)) w->ShowWindow(pens ? SW_HIDE : SW_SHOW);
    for (int id : {IDC_LINEWEIGHT, IDC_LINEWEIGHT_LABEL})
        if (CWnd* w = GetDlgItem(id)) {
            w->ShowWindow(SW_SHOW);
            // Fills carry no lineweight, so in fill mode the picker stays visible but cannot be
            // used.
            w->EnableWindow(pens);
        }
}

void CColorDlg::OnModePen() {
    // A click on the mode already shown does nothing. Changing the mode does not mark the page as
    // modified either, because it alters the view and no setting.
    if (m_mode == 0) return;
    m_mode = 0;
    Layout();
}

void CColorDlg::OnModeFill() {
    if (m_mode == 1) return;
    m_mode = 1;
    Layout();
}

void CColorDlg::OnColourChanged(LONG, LONG) {
    // Marks the page only; OnApply asks the picker for the colour when it is needed.
    SetModified();
}

void CColorDlg::OnLineweightChanged(LPCTSTR) {
    SetModified();
}

void CColorDlg::OnRowSelected(int listId, int row) {
    if (listId == IDC_LIST_PEN) {
        // Loads the clicked row into the fields and pickers, so that an apply with the same number
        // changes this row instead of adding one.
        m_penNumber = LeadingIntOf(m_penList.GetItemText(row, 0));
        SelectColour(m_colour, static_cast<SHORT>(LeadingIntOf(m_penList.GetItemText(row, 1))));
        const CString weight = m_penList.GetItemText(row, 2);
        // Named lineweights stand for negative codes: "ByLayer" gives -1, "ByBlock" -2, and both
        // default names -3. Other texts are read as numbers, so "25" gives 25. OnApply goes the
        // opposite way and asks the picker for the name of a negative code.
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
    // With the picker empty, the next OnApply enters no row. Otherwise pen 1 or fill 0, the
    // numbers just reset to, would be written with the colour of the deleted row.
    m_colour.SetCurrentColor(-1);
    UpdateData(FALSE);
}

BOOL CColorDlg::OnApply() {
    // A refused field ends the apply before the lists or the record are touched.
    if (!UpdateData(TRUE)) return FALSE;
    NotifyChanged();
    const SHORT colour = m_colour.GetCurrentColor();
    if (m_mode == 1) {
        if (m_fillNumber >= 0 && colour != -1) {
            m_fillChanged = true;
            // Changes the row of this number or adds it. Fill number 7 with colour 30 leaves one
            // row 7 | 30, whether or not 7 was listed before.
            const int row = FindOrAppendRow(m_fillList, m_fillNumber);
            m_fillList.SetItemText(row, 1, Decimal(colour));
        }
    } else if (m_penNumber > 0 && colour != -1) {
        // A weight from 0 up is entered as its number. Negative codes have no number to show, so
        // the code is looked up as a picker item and the text of that item goes into the cell.
        const LONG lw = m_lineweight.GetCurrentLineweight();
        const CString weight =
            lw >= 0 ? Decimal(lw) : m_lineweight.GetItemText(m_lineweight.GetItemFromLineweight(lw));
        m_penChanged = true;
        const int row = FindOrAppendRow(m_penList, m_penNumber);
        m_penList.SetItemText(row, 1, Decimal(colour));
        m_penList.SetItemText(row, 2, weight);
    }
    // Runs even when no colour was chosen and no row was entered, because a deletion may have left
    // a changed flag waiting.
    Collect();
    return CConfigPage::OnApply();
}

void CColorDlg::Collect() {
    // The lists are the source here. Without a window they have no rows to read, so a page that
    // was not shown must leave the record alone.
    if (!m_pen || !m_hWnd) return;
    if (m_penChanged) {
        // Pens and lineweights are rebuilt from the same rows, which keeps one entry of each per
        // number and lets Fill pair them again by name. A row with an empty weight cell still gets
        // a lineweight entry.
        m_pen->clear();
        m_lineWeight->clear();
        for (int i = 0; i < m_penList.GetItemCount(); ++i) {
            const std::string number = ToCodePage(m_penList.GetItemText(i, 0));
            m_pen->push_back({number, ToCodePage(m_penList.GetItemText(i, 1))});
            m_lineWeight->push_back({number, ToCodePage(m_penList.GetItemText(i, 2))});
        }
    }
    if (m_fillChanged) {
        m_fill->clear();
        for (int i = 0; i < m_fillList.GetItemCount(); ++i)
            m_fill->push_back(
                {ToCodePage(m_fillList.GetItemText(i, 0)), ToCodePage(m_fillList.GetItemText(i, 1))});
    }
    // Once written, the sections are left alone by further calls until a row changes again.
    m_penChanged = m_fillChanged = false;
}

// --- Bemaßungen -------------------------------------------------------------------------

namespace {

// Pairs the text shown to the user with the name kept in the record. DisplayOf and StoredOf search
// the table in opposite directions, so both columns have to stay free of duplicates.
struct ArrowHead {
    const wchar_t* display;
    const char* stored;
};

// The display texts in the order the change dialog lists them.
constexpr std::array<ArrowHead, 21> kArrowHeads{{
    {L"Konvertieren", ""},
    {L"Geschlossen/gefüllt", "."},
    {L"Geschlossen leer", "_ClosedBlank"},
    {L"Geschlossen", "_Closed"},
    {L"Punkt", "_Dot"},
    {L"Architektonisch", "_Archtick"},
    {L"Schräg", "_Oblique"},
    {L"Offen", "_Open"},
    {L"Ausgangspunkt", "_Origin"},
    {L"Ausgangspunkt 2", "_Origin2"},
    {L"Rechter Winkel", "_Open90"},
    {L"Offen 30", "_Open30"},
    {L"Punkt klein", "_DotSmall"},
    {L"Punkt leer", "_DotBlank"},
    {L"Punkt klein leer", "_Small"},
    {L"Quadrat", "_BoxBlank"},
    {L"Quadrat gefüllt", "_BoxFilled"},
    {L"Bezugsdreieck", "_DatumBlank"},
    {L"Bezugsdreieck gefüllt", "_DatumFilled"},
    {L"Intergral", "_Integral"},
    {L"Kein", "_None"},
}};

// The position is the key: entry i names row i of the list and the value Arrows[i] of the record.
// Reordering the texts would attach stored arrowheads to other arrow kinds.
constexpr std::array<const wchar_t*, convtree::kArrowCount> kArrowKinds{
    L"Offen 15°",       L"Offen 20°",       L"Offen 30°",       L"Offen 90°",
    L"Geschlossen 15°", L"Geschlossen 20°", L"Geschlossen 30°", L"Geschlossen 90°",
    L"Gefüllt 15°",     L"Gefüllt 20°",     L"Gefüllt 30°",     L"Gefüllt 90°",
    L"Punkt",           L"Punkt/gefüllt",   L"Schräg",          L"Kein"};

// The index is the stored number of decimals, so 3 shows "0.000". Entry 0 also takes the values
// outside 1 to 8.
constexpr std::array<const wchar_t*, 9> kPrecisions{
    L"Von Maß übernehmen", L"0.0",       L"0.00",      L"0.000", L"0.0000", L"0.00000",
    L"0.000000",           L"0.0000000", L"0.00000000"};

} // namespace

// A stored name missing from the table is shown as "Geschlossen/gefüllt". That is display only:
// Collect skips rows the user did not change.
CString CDimensionDlg::DisplayOf(const std::string& stored) {
    for (const ArrowHead& a : kArrowHeads)
        if (stored == a.stored) return a.display;
    return L"Geschlossen/gefüllt";
}

// "Punkt" gives "_Dot". A text missing from the table still sets the output, to ".", and returns
// false, so a caller that ignores the result gets that arrowhead.
bool CDimensionDlg::StoredOf(const CString& display, std::string& stored) {
    for (const ArrowHead& a : kArrowHeads)
        if (display == a.display) {
            stored = a.stored;
            return true;
        }
    stored = ".";
    return false;
}

CArrowDlg::CArrowDlg() : CDialog(IDD_ARROW) {}

BOOL CArrowDlg::OnInitDialog() {
    // The box gets its entries before the base class runs, because the exchange there selects the
    // current arrowhead among them.
    if (CWnd* box = GetDlgItem(IDC_ARROW_BLOCK))
        for (const ArrowHead& a : kArrowHeads)
            box->SendMessage(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(a.display));
    return CDialog::OnInitDialog();
}

void CArrowDlg::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    DDX_Text(dx, IDC_ARROW_KIND, m_kind);
    DDV_MaxChars(dx, m_kind, 50);
    DDX_CBString(dx, IDC_ARROW_BLOCK, m_block);
    DDV_MaxChars(dx, m_block, 50);
}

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
    // Copies the simple fields into members for the exchange, while the arrowheads stay in the
    // record until Fill lists them.
    m_record = record;
    m_koord = record->ACADKoord;
    m_stil = FromCodePage(record->Stil);
    const int t = record->TolDezimal;
    // A value outside 1 to 8 falls back to entry 0. A stored 9 is thus shown as "Von Maß
    // übernehmen", and the next Collect writes it as 0.
    m_precision = kPrecisions[t >= 1 && t <= 8 ? static_cast<std::size_t>(t) : 0];
    m_arrowsChanged = false;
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
    // The precision texts must be in the box before Fill, whose exchange selects one of them by
    // its text.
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
    if (m_record) {
        // Reads the record again, so edits that were not collected are dropped and the fields
        // match the freshly built list.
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
    // Works on the selected row; without one, no dialog opens.
    const int row = SelectedRow(m_arrows);
    if (row < 0) return;
    CArrowDlg dlg;
    dlg.m_kind = m_arrows.GetItemText(row, 0);
    dlg.m_block = m_arrows.GetItemText(row, 1);
    // The dialog edits its own copies of the two texts, so cancelling leaves the list as it was.
    if (dlg.DoModal() != IDOK) return;
    SetModified();
    m_arrows.SetItemText(row, 1, dlg.m_block);
    // Confirming counts as a change even when the text stays the same. A stored name the table
    // does not know, shown as "Geschlossen/gefüllt", then becomes "." at the next apply.
    if (row < static_cast<int>(m_rowChanged.size())) m_rowChanged[static_cast<std::size_t>(row)] = true;
}

BOOL CDimensionDlg::OnApply() {
    if (!UpdateData(TRUE)) return FALSE;
    NotifyChanged();
    // Set nowhere else, so the arrowheads reach the record through an apply, while a Collect from
    // elsewhere writes style, coordinates and precision only.
    m_arrowsChanged = true;
    Collect();
    return CConfigPage::OnApply();
}

void CDimensionDlg::Collect() {
    if (!m_record) return;
    m_record->Stil = ToCodePage(m_stil);
    m_record->ACADKoord = m_koord;
    // The box delivers text, so the number is found by comparison: "0.000" matches entry 3. Entry
    // 0 and unknown texts match nothing in the loop and leave 0.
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
    // Only the flag for the whole list is cleared. The row flags stay set until Bind, Unbind or
    // Fill, so a further apply writes the same rows again.
    m_arrowsChanged = false;
}

// --- Gruppen / Schraffuren --------------------------------------------------------------

CGroupDlg::CGroupDlg() : CConfigPage(IDD_GROUP) {}

BEGIN_MESSAGE_MAP(CGroupDlg, CConfigPage)
ON_BN_CLICKED(IDC_GRP_CORVANE, &CGroupDlg::OnEdited)
ON_BN_CLICKED(IDC_GRP_BLOCKS, &CGroupDlg::OnEdited)
ON_BN_CLICKED(IDC_GRP_MULTI, &CGroupDlg::OnEdited)
ON_BN_CLICKED(IDC_GRP_IGNORE, &CGroupDlg::OnEdited)
ON_BN_CLICKED(IDC_HATCH_HATCHES, &CGroupDlg::OnEdited)
ON_BN_CLICKED(IDC_HATCH_BLOCKS, &CGroupDlg::OnEdited)
ON_BN_CLICKED(IDC_GRP_INTERAKTIV, &CGroupDlg::OnInteraktiv)
ON_BN_CLICKED(IDC_GRP_DOPPELT, &CGroupDlg::OnEdited)
ON_EN_CHANGE(IDC_GRP_TYP, &CGroupDlg::OnEdited)
ON_EN_CHANGE(IDC_GRP_ABSTAND, &CGroupDlg::OnEdited)
ON_EN_CHANGE(IDC_GRP_WINKEL, &CGroupDlg::OnEdited)
END_MESSAGE_MAP()

BEGIN_EVENTSINK_MAP(CGroupDlg, CConfigPage)
ON_EVENT(CGroupDlg, IDC_COLOR, 1, CGroupDlg::OnColourChanged, VTS_I4 VTS_I4)
END_EVENTSINK_MAP()

void CGroupDlg::DoDataExchange(CDataExchange* dx) {
    CConfigPage::DoDataExchange(dx);
    // The radio buttons in template order: 1017, 1018, 1019, 1029 and 1021, 1020.
    int gruppen = m_gruppen;
    DDX_Radio(dx, IDC_GRP_CORVANE, gruppen);
    // The exchange counts buttons from 0 within the group and gives -1 when none is checked, which
    // is taken as the first one. The record stores this position, so moving buttons in the
    // template would change the meaning of saved settings.
    m_gruppen = gruppen < 0 ? 0 : gruppen;
    int schraffur = m_schraffur;
    DDX_Radio(dx, IDC_HATCH_HATCHES, schraffur);
    m_schraffur = schraffur < 0 ? 0 : schraffur;
    DDX_Check(dx, IDC_GRP_INTERAKTIV, m_interaktiv);
    DDX_Text(dx, IDC_GRP_TYP, m_typ);
    DDX_Text(dx, IDC_GRP_ABSTAND, m_abstand);
    DDX_Text(dx, IDC_GRP_WINKEL, m_winkel);
    DDX_Check(dx, IDC_GRP_DOPPELT, m_doppelt);
}

void CGroupDlg::Bind(CConversionSettings* record) {
    // Copies the fields into members, which the page edits; the record changes only in Collect.
    m_record = record;
    m_gruppen = record->TVXGruppen;
    m_schraffur = record->Schraffur;
    m_interaktiv = record->Interaktiv;
    m_colourIndex = record->Color;
    m_typ = FromCodePage(record->Typ);
    m_abstand = record->Abstand;
    m_winkel = record->Winkel;
    m_doppelt = record->DopSchraffur;
}

void CGroupDlg::Unbind() {
    m_record = nullptr;
    m_gruppen = m_schraffur = m_interaktiv = m_colourIndex = m_doppelt = 0;
    m_typ.Empty();
    m_abstand = m_winkel = 0;
}

BOOL CGroupDlg::OnInitDialog() {
    CConfigPage::OnInitDialog();
    // The picker is attached here and not in DoDataExchange, and it has to be attached before Show
    // selects a colour in it.
    m_colour.SubclassDlgItem(IDC_COLOR, this);
    Show();
    return TRUE;
}

BOOL CGroupDlg::OnSetActive() {
    Show();
    return CConfigPage::OnSetActive();
}

void CGroupDlg::Show() {
    if (!m_hWnd) return;
    // Takes the record's values anew and discards edits that were not collected.
    if (m_record) Bind(m_record);
    UpdateData(FALSE);
    // The colour is no part of the exchange and goes to the picker separately, after the other
    // fields.
    SelectColour(m_colour, static_cast<SHORT>(m_colourIndex));
    EnableSpecial();
}

void CGroupDlg::EnableSpecial() {
    // The colour, type, distance, angle and double fields can be edited only while the interactive
    // option is off.
    for (int id : {IDC_COLOR, IDC_GRP_TYP, IDC_GRP_ABSTAND, IDC_GRP_WINKEL, IDC_GRP_DOPPELT})
        if (CWnd* w = GetDlgItem(id)) w->EnableWindow(m_interaktiv == 0);
}

void CGroupDlg::OnInteraktiv() {
    // Reads the button directly, because the member would otherwise keep its old value until the
    // next exchange and EnableSpecial decides by the member.
    m_interaktiv = IsDlgButtonChecked(IDC_GRP_INTERAKTIV) ? 1 : 0;
    EnableSpecial();
    SetModified();
}

void CGroupDlg::OnColourChanged(LONG, LONG) {
    SetModified();
}

BOOL CGroupDlg::OnApply() {
    if (!UpdateData(TRUE)) return FALSE;
    NotifyChanged();
    Collect();
    return CConfigPage::OnApply();
}

void CGroupDlg::OnOK() {
    // The picker's colour reaches the record only here.
    if (m_colour.m_hWnd) m_colourIndex = m_colour.GetCurrentColor();
    Collect();
}

void CGroupDlg::Collect() {
    // Needs no window, unlike the pages with lists: the values come from members that Bind filled,
    // so a page that was not shown writes back what it had read.
    if (!m_record) return;
    m_record->TVXGruppen = m_gruppen;
    m_record->Schraffur = m_schraffur;
    m_record->Interaktiv = m_interaktiv;
    m_record->Color = m_colourIndex;
    m_record->Typ = ToCodePage(m_typ);
    m_record->Abstand = m_abstand;
    m_record->Winkel = m_winkel;
    m_record->DopSchraffur = m_doppelt;
}

// --- Vorlagendatei ----------------------------------------------------------------------

CTemplateDialog::CTemplateDialog() : CConfigPage(IDD_TEMPLATE) {}

BEGIN_MESSAGE_MAP(CTemplateDialog, CConfigPage)
ON_EN_CHANGE(IDC_TEMPLATE_NAME, &CTemplateDialog::OnEdited)
END_MESSAGE_MAP()

void CTemplateDialog::DoDataExchange(CDataExchange* dx) {
    CConfigPage::DoDataExchange(dx);
    DDX_Text(dx, IDC_TEMPLATE_NAME, m_text);
}

void CTemplateDialog::Bind(CConversionSettings* record) {
    // Points at the string inside the record, which therefore has to outlive the binding; the
    // field works on a converted copy.
    m_template = &record->Template;
    m_text = FromCodePage(*m_template);
}

void CTemplateDialog::Unbind() {
    m_template = nullptr;
    m_text.Empty();
}

BOOL CTemplateDialog::OnSetActive() {
    // Fetches the name before the base class shows the members, so a template changed elsewhere
    // appears when the page comes to the front.
    if (m_template) m_text = FromCodePage(*m_template);
    return CConfigPage::OnSetActive();
}

BOOL CTemplateDialog::OnApply() {
    if (!UpdateData(TRUE)) return FALSE;
    NotifyChanged();
    Collect();
    return CConfigPage::OnApply();
}

void CTemplateDialog::Collect() {
    if (m_template) *m_template = ToCodePage(m_text);
}

// --- Ebenen -----------------------------------------------------------------------------

namespace {

// A field check's message box; the exchange then fails.
[[noreturn]] void FailField(CDataExchange* dx, int id, const wchar_t* text) {
    // Names the field that gets the focus back after the failure. The message has to come before
    // Fail, which does not return, so the fields after a refused one are not exchanged.
    dx->PrepareEditCtrl(id);
    AfxMessageBox(text, MB_OK);
    dx->Fail();
}

} // namespace

const wchar_t* CLayerDlg::CheckLayerName(const CString& name) {
    // Returns the message to show, or null for an acceptable name. 31 characters pass and 32 do
    // not; an empty name passes. "WAND_1" is accepted, while "Wände" is refused because of its
    // umlaut, and a space is refused as well.
    if (name.GetLength() > 31) return L"Zuviele Zeichen";
    for (int i = 0; i < name.GetLength(); ++i) {
        const wchar_t c = name[i];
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
    // 0 is a legal entry and means that no row is being edited: OnApply then leaves the lists as
    // they are.
    DDV_MinMaxInt(dx, m_number, 0, 256);
    DDX_Text(dx, IDC_LAYER_NAME, m_name);
    // Runs in both directions, so a name that breaks the rules also stops the exchange that would
    // show it.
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
    // Both lists are emptied even without a record, so an unbound page shows no rows of the record
    // before.
    m_levelList.DeleteAllItems();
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
    const bool pens = m_mode == 0;
    CheckRadioButton(IDC_LAYER_MODE_LEVEL, IDC_LAYER_MODE_PEN,
                     pens ? IDC_LAYER_MODE_PEN : IDC_LAYER_MODE_LEVEL);
    // Only the labels and lists change places. The number and name fields serve both modes, so
    // what was typed stays and is applied to the list shown at that time.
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
    // Writes the two fields directly instead of through UpdateData. The name check of the exchange
    // therefore does not run on a name from the list that it would refuse.
    SetDlgItemText(IDC_LAYER_NUMBER, list.GetItemText(row, 0));
    SetDlgItemText(IDC_LAYER_NAME, list.GetItemText(row, 1));
    m_number = LeadingIntOf(list.GetItemText(row, 0));
    m_name = list.GetItemText(row, 1);
}

void CLayerDlg::OnRowDeleted(int listId) {
    if (m_number == 0) return;
    SetModified();
    m_number = 0;
    // The member and the field must both become 0: OnApply reads the field back into the member,
    // and an old number there would enter the deleted row again.
    SetDlgItemInt(IDC_LAYER_NUMBER, 0);
    (listId == IDC_LEVEL_LIST ? m_levelChanged : m_penChanged) = true;
}

BOOL CLayerDlg::OnApply() {
    if (!UpdateData(TRUE)) return FALSE;
    NotifyChanged();
    // This option is stored here and not in Collect, so only an apply carries it to the record.
    if (m_record) m_record->Info = m_info;
    // In level mode, number 12 with the name "WAND" changes or adds the row 12 | WAND and marks
    // the level list, so that Collect rewrites Layer2Layer and leaves Pen2Layer alone.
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
    if (!m_record || !m_hWnd) return;
    // Replaces the whole section with the rows of the list, so deleted rows disappear and the
    // entries take the order of the list.
    auto take = [](CListCtrl& list, std::vector<SettingPair>& into) {
        into.clear();
        for (int i = 0; i < list.GetItemCount(); ++i)
            into.push_back({ToCodePage(list.GetItemText(i, 0)), ToCodePage(list.GetItemText(i, 1))});
    };
    if (m_levelChanged) take(m_levelList, m_record->Layer2Layer);
    if (m_penChanged) take(m_penList, m_record->Pen2Layer);
    m_penChanged = m_levelChanged = false;
}

// --- Linienstile ------------------------------------------------------------------------

CLinestyleDlg::CLinestyleDlg() : CConfigPage(IDD_LINESTYLE) {
    MakeDeletable(IDC_LS_LIST, &m_list);
}

BEGIN_MESSAGE_MAP(CLinestyleDlg, CConfigPage)
ON_EN_CHANGE(IDC_LS_NUMBER, &CLinestyleDlg::OnEdited)
ON_EN_CHANGE(IDC_LS_LINETYPE, &CLinestyleDlg::OnEdited)
ON_EN_CHANGE(IDC_LS_FILE, &CLinestyleDlg::OnEdited)
END_MESSAGE_MAP()

void CLinestyleDlg::DoDataExchange(CDataExchange* dx) {
    // The file check at the end expects a dot as the fourth character from the end. "Acad.lin" is
    // 8 long with its dot at index 4 and passes; "a.linx" has an l at index 2 and fails. The check
    // also runs while values are being shown.
    CConfigPage::DoDataExchange(dx);
    DDX_Control(dx, IDC_LS_LIST, m_list);
    DDX_Text(dx, IDC_LS_NUMBER, m_number);
    DDV_MinMaxInt(dx, m_number, 0, 64);
    DDX_Text(dx, IDC_LS_LINETYPE, m_linetype);
    // Supplies the default for showing an empty member. When the fields are read, the transfer
    // below overwrites it, which is why the test is repeated afterwards.
    if (m_file.IsEmpty()) m_file = L"Acad.lin";
    DDX_Text(dx, IDC_LS_FILE, m_file);
    if (m_file.IsEmpty()) {
        m_file = L"Acad.lin";
        // The user emptied the field: the default goes into the control too, so that it shows the
        // name being stored.
        if (dx->m_bSaveAndValidate) SetDlgItemText(IDC_LS_FILE, m_file);
    }
    // A name with a three-character extension.
    if (m_file.GetLength() < 4 || m_file[m_file.GetLength() - 4] != L'.')
        FailField(dx, IDC_LS_FILE, L"Kein gültiges Format");
}

void CLinestyleDlg::Bind(CConversionSettings* record) {
    // Keeps the address of the section; the rows appear with the next Fill.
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
    // No row is being edited after a refill, so an apply without further input adds none.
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
    // An empty file cell does not stay empty: the exchange below puts "Acad.lin" in its place.
    m_file = m_list.GetItemText(row, 2);
    UpdateData(FALSE); // the file check runs while the row is shown
}

void CLinestyleDlg::OnRowDeleted(int) {
    if (m_number == 0) return;
    SetModified();
    // Clears the number in the member and in the field, as the next apply would otherwise enter
    // the deleted row once more.
    m_number = 0;
    SetDlgItemInt(IDC_LS_NUMBER, 0);
    m_changed = true;
}

BOOL CLinestyleDlg::OnApply() {
    if (!UpdateData(TRUE)) return FALSE;
    NotifyChanged();
    // Number 4 with type "DASHED" and file "Acad.lin" becomes the row 4 | DASHED | Acad.lin,
    // replacing the texts of an existing row 4. Number 0 enters nothing, but Collect below still
    // writes earlier deletions.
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
    // Without the changed flag the section keeps its entries untouched; without a window there are
    // no rows to take.
    if (!m_linestyle || !m_changed || !m_hWnd) return;
    m_linestyle->clear();
    for (int i = 0; i < m_list.GetItemCount(); ++i)
        m_linestyle->push_back({ToCodePage(m_list.GetItemText(i, 0)), ToCodePage(m_list.GetItemText(i, 1)),
                                ToCodePage(m_list.GetItemText(i, 2))});
    m_changed = false;
}

// --- Texte ------------------------------------------------------------------------------

namespace {

// Suggestions only: the box takes other texts as well, and OnRowSelected adds a replacement that
// is missing here.
constexpr const wchar_t* kReplacementItems[] = {L"%%%", L"%%d", L"%%c", L"%%p", L"Ä", L"Ö",
                                                L"Ü",   L"ä",   L"ö",   L"ü",   L"ß", L"{\\Fcvdim;O}"};
constexpr UINT kMenuKey = 0x5D; // VK_APPS

// Used to decide whether a typed font set name is new. "STANDARD" counts as the listed "Standard",
// so no second set is made that differs only in case.
int FindItemNoCase(CComboBox& box, const CString& text) {
    for (int i = 0; i < box.GetCount(); ++i) {
        CString item;
        box.GetLBText(i, item);
        if (item.CompareNoCase(text) == 0) return i;
    }
    return -1;
}

// Case matters here: "Ä" and "ä" are separate replacements, and a search that ignores case would
// take one for the other.
int FindItemExact(CComboBox& box, const CString& text) {
    for (int i = 0; i < box.GetCount(); ++i) {
        CString item;
        box.GetLBText(i, item);
        if (item == text) return i;
    }
    return -1;
}

void Warn(const wchar_t* text) {
    MessageBoxW(nullptr, text, L"Achtung", MB_OK | MB_ICONWARNING);
}

} // namespace

void CFontSetNameDlg::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    DDX_Text(dx, IDC_FONTSET_NAME, m_name);
}

CFontSetCopyDlg::CFontSetCopyDlg() : CFontSetNameDlg(IDD_FONTSET_COPY) {}

CFontSetNewNameDlg::CFontSetNewNameDlg() : CFontSetNameDlg(IDD_FONTSET_NEWNAME) {}

void CFontSetBox::OnRButtonDown(UINT, CPoint p) {
    // The page places its menu in screen coordinates, while the click is relative to the box.
    ClientToScreen(&p);
    if (m_page) m_page->FontSetMenu(p);
}

void CFontSetBox::OnKeyDown(UINT ch, UINT repeat, UINT flags) {
    if (ch == kMenuKey && m_page) {
        // A key press has no mouse position, so the menu opens at the upper left corner of the
        // box.
        CPoint p(0, 0);
        ClientToScreen(&p);
        m_page->FontSetMenu(p);
        return;
    }
    CComboBox::OnKeyDown(ch, repeat, flags);
}

CTextDlg::CTextDlg() : CConfigPage(IDD_TEXT) {
    MakeDeletable(IDC_CHAR_LIST, &m_chars);
    // The box passes its menu requests to the page through this pointer. It is a member of the
    // page, so the pointer stays valid as long as the box exists.
    m_fontSets.m_page = this;
}

BEGIN_MESSAGE_MAP(CTextDlg, CConfigPage)
ON_CBN_SELCHANGE(IDC_FONTSET, &CTextDlg::OnFontSetChosen)
ON_CBN_EDITCHANGE(IDC_FONTSET, &CTextDlg::OnEdited)
ON_CBN_SELCHANGE(IDC_REPLACEMENT, &CTextDlg::OnReplacementChosen)
ON_CBN_EDITCHANGE(IDC_REPLACEMENT, &CTextDlg::OnEdited)
ON_EN_CHANGE(IDC_FONT_STYLE, &CTextDlg::OnEdited)
ON_EN_CHANGE(IDC_FONT_FILE, &CTextDlg::OnEdited)
ON_EN_CHANGE(IDC_CHAR, &CTextDlg::OnEdited)
ON_EN_CHANGE(IDC_CHAR_CODE, &CTextDlg::OnEdited)
ON_EN_CHANGE(IDC_FACTOR_PARAGRAPH, &CTextDlg::OnEdited)
ON_EN_CHANGE(IDC_FACTOR_LINES, &CTextDlg::OnEdited)
ON_EN_CHANGE(IDC_FACTOR_SINGLE, &CTextDlg::OnEdited)
ON_BN_CLICKED(IDC_TEXT_MIXED, &CTextDlg::OnEdited)
ON_BN_CLICKED(IDC_TEXT_SINGLE, &CTextDlg::OnEdited)
ON_BN_CLICKED(IDC_TEXT_PARAGRAPH, &CTextDlg::OnEdited)
ON_EN_KILLFOCUS(IDC_CHAR, &CTextDlg::OnCharLeft)
ON_EN_KILLFOCUS(IDC_CHAR_CODE, &CTextDlg::OnCodeLeft)
ON_EN_SETFOCUS(IDC_FONT_STYLE, &CTextDlg::OnFieldEntered)
ON_EN_SETFOCUS(IDC_FONT_FILE, &CTextDlg::OnFieldEntered)
ON_EN_SETFOCUS(IDC_CHAR_CODE, &CTextDlg::OnFieldEntered)
ON_EN_SETFOCUS(IDC_CHAR, &CTextDlg::OnFieldEntered)
ON_CBN_SETFOCUS(IDC_REPLACEMENT, &CTextDlg::OnFieldEntered)
ON_COMMAND(ID_FONTSET_DELETE, &CTextDlg::OnDeleteFontSet)
ON_COMMAND(ID_FONTSET_COPY, &CTextDlg::OnCopyFontSet)
ON_COMMAND(ID_FONTSET_RENAME, &CTextDlg::OnRenameFontSet)
END_MESSAGE_MAP()

void CTextDlg::DoDataExchange(CDataExchange* dx) {
    CConfigPage::DoDataExchange(dx);
    DDX_Control(dx, IDC_CHAR_LIST, m_chars);
    DDX_Control(dx, IDC_FONTSET, m_fontSets);
    DDX_Control(dx, IDC_REPLACEMENT, m_replacements);
    DDX_Radio(dx, IDC_TEXT_MIXED, m_mode);
    DDX_Text(dx, IDC_FACTOR_PARAGRAPH, m_paragraph);
    DDX_Text(dx, IDC_FACTOR_LINES, m_lines);
    DDX_Text(dx, IDC_FACTOR_SINGLE, m_single);
    DDX_CBString(dx, IDC_FONTSET, m_fontSet);
    DDX_Text(dx, IDC_FONT_STYLE, m_style);
    DDX_Text(dx, IDC_FONT_FILE, m_font);
    DDX_Text(dx, IDC_CHAR, m_char);
    DDV_MaxChars(dx, m_char, 1);
    DDX_Text(dx, IDC_CHAR_CODE, m_code);
    DDV_MinMaxInt(dx, m_code, 0, 127);
    DDX_CBString(dx, IDC_REPLACEMENT, m_replacement);
}

void CTextDlg::Bind(CConversionSettings* record) {
    // Keeps the pointer only; Fill reads the values when the page is shown.
    m_record = record;
}

void CTextDlg::Unbind() {
    m_record = nullptr;
    m_paragraph = m_lines = m_single = 0;
    m_code = 0;
    m_mode = 0;
    m_fontSet.Empty();
    m_style.Empty();
    m_font.Empty();
    m_char.Empty();
    m_replacement.Empty();
    // Has to be forgotten with the record. Apply compares the rows in the list with the set of
    // this name, and a leftover name could match a set of the next record and cut down its
    // entries.
    m_shownSet.Empty();
}

BOOL CTextDlg::OnInitDialog() {
    CConfigPage::OnInitDialog();
    // Adds the suggestions only to an empty box, so they do not appear twice.
    if (m_replacements.GetCount() == 0)
        for (const wchar_t* item : kReplacementItems)
            m_replacements.AddString(item);
    AddColumns(m_chars, {{L"Ascii - Zeichen", 115}, {L"Ascii - Code", 115}, {L"ACAD - String", 112}});
    Fill();
    return TRUE;
}

BOOL CTextDlg::OnSetActive() {
    Fill();
    return CConfigPage::OnSetActive();
}

FontSet* CTextDlg::BoxSet(std::size_t* index) {
    if (!m_record) return nullptr;
    // Searches by the member, not by the box, so callers bring m_fontSet up to date first through
    // an exchange or GetWindowText. The comparison is exact, including case. The index is set only
    // when a set is found.
    const std::string name = ToCodePage(m_fontSet);
    for (std::size_t i = 0; i < m_record->FontSets().size(); ++i)
        if (m_record->FontSets()[i].Name() == name) {
            if (index) *index = i;
            return &m_record->FontSetAt(i);
        }
    return nullptr;
}

void CTextDlg::Fill() {
    if (!m_hWnd) return;
    m_chars.DeleteAllItems();
    m_char.Empty();
    m_code = 0;
    m_replacement.Empty();
    m_fontSets.ResetContent();
    if (!m_record) {
        m_mode = 0;
        return;
    }
    // The three buttons stand for 0, 1 and 2. A stored 5 is shown as 2 and a negative value as 0,
    // and an apply writes the limited value back.
    m_mode = std::clamp(m_record->Absatz, 0, 2);
    m_paragraph = m_record->Absatzfaktor;
    m_lines = m_record->Zeilenabstandsfaktor;
    m_single = m_record->Einzeilenfaktor;
    for (const FontSet& set : m_record->FontSets())
        m_fontSets.AddString(FromCodePage(set.Name()));
    // The members must be in the controls before ShowSet, which begins by reading all controls
    // back. Without this step it would replace the values just loaded with the old contents of the
    // fields.
    UpdateData(FALSE);
    if (m_record->FontSetCount() > 0) {
        m_fontSet = FromCodePage(m_record->FontSets().front().Name());
        // ShowSet takes the name from the box, so the first set has to be entered there before the
        // call.
        m_fontSets.SetWindowText(m_fontSet);
        ShowSet();
    }
}

void CTextDlg::ListShownSet() {
    m_chars.DeleteAllItems();
    const FontSet* set = BoxSet();
    if (!set) return;
    for (const CharReplacement& r : set->entries) {
        const int row = m_chars.InsertItem(m_chars.GetItemCount(), FromCodePage(r.character));
        // The cast keeps codes above 127 positive: ä is byte 0xE4 and shows as 228, where a signed
        // char would give -28.
        const int code = r.character.empty() ? 0 : static_cast<unsigned char>(r.character[0]);
        m_chars.SetItemText(row, 1, Decimal(code));
        m_chars.SetItemText(row, 2, FromCodePage(r.replacement));
    }
}

void CTextDlg::ShowSet() {
    // Brings the name in the box into m_fontSet, by which BoxSet searches. Style and font typed
    // for another set are read too, but are replaced by those of the found set below.
    UpdateData(TRUE);
    if (!m_record || m_record->FontSetCount() == 0) return;
    m_chars.DeleteAllItems();
    const FontSet* set = BoxSet();
    if (!set) return;
    ListShownSet();
    m_style = FromCodePage(set->style);
    m_font = FromCodePage(set->fontFile);
    // Remembers which set the rows belong to. The name in the box can change before the next
    // apply, and Apply needs the right set to notice deleted rows.
    m_shownSet = m_fontSet;
    UpdateData(FALSE);
}

void CTextDlg::OnFontSetChosen() {
    const int i = m_fontSets.GetCurSel();
    if (i < 0) return;
    CString name;
    m_fontSets.GetLBText(i, name);
    // While the selection message is handled, the text field of the box still holds the old name.
    // Entering the chosen one makes ShowSet read the new set.
    m_fontSets.SetWindowText(name);
    SetModified();
    ShowSet();
}

void CTextDlg::OnReplacementChosen() {
    SetModified();
}

void CTextDlg::OnRowSelected(int, int row) {
    m_char = m_chars.GetItemText(row, 0);
    m_code = LeadingIntOf(m_chars.GetItemText(row, 1));
    m_replacement = m_chars.GetItemText(row, 2);
    // A replacement from the record that is not among the suggestions is added, so that it can be
    // chosen again.
    if (FindItemExact(m_replacements, m_replacement) < 0) m_replacements.AddString(m_replacement);
    SetDlgItemText(IDC_CHAR, m_char);
    SetDlgItemInt(IDC_CHAR_CODE, static_cast<UINT>(m_code));
    m_replacements.SetWindowText(m_replacement);
}

void CTextDlg::OnRowDeleted(int) {
    if (m_code == 0) return;
    // With code 0, Apply enters no character, so the deleted one does not come back. The entry
    // leaves the record when Apply finds fewer rows than entries.
    m_code = 0;
    m_char.Empty();
    m_replacement.Empty();
    SetDlgItemText(IDC_CHAR, m_char);
    SetDlgItemInt(IDC_CHAR_CODE, 0);
    m_replacements.SetWindowText(m_replacement);
    SetModified();
}

// Leaving the character field: the code field shows the character's code.
void CTextDlg::OnCharLeft() {
    CString text;
    // Reads this one field instead of exchanging the page, so leaving it does not check the
    // others. "A" puts 65 into the code field.
    GetDlgItemText(IDC_CHAR, text);
    if (text.IsEmpty()) return;
    const std::string character = ToCodePage(text);
    m_code = character.empty() ? 0 : static_cast<unsigned char>(character[0]);
    SetDlgItemInt(IDC_CHAR_CODE, static_cast<UINT>(m_code));
}

// Leaving the code field: the character field shows the character of the
// code. A code the page does not take stays for the check of the apply.
void CTextDlg::OnCodeLeft() {
    CString text;
    GetDlgItemText(IDC_CHAR_CODE, text);
    const std::wstring digits(static_cast<LPCTSTR>(text));
    wchar_t* end = nullptr;
    const long code = std::wcstol(digits.c_str(), &end, 10);
    // The whole text must be a number from 0 to 127: "65" gives "A", while "65x" stops at the x
    // and changes nothing. Code 0 empties the character field.
    if (digits.empty() || !end || *end != L'\0' || code < 0 || code > 127) return;
    m_code = static_cast<int>(code);
    m_char = code == 0 ? CString() : FromCodePage(std::string(1, static_cast<char>(code)));
    SetDlgItemText(IDC_CHAR, m_char);
}

// Entering a field of the shown set while the box names a set not yet made:
// the page is applied, which makes it.
void CTextDlg::OnFieldEntered() {
    // Applying the page can move the focus and enter a field again; the flag keeps that from
    // starting a second apply inside the first.
    if (m_checking || !m_record) return;
    CString text;
    m_fontSets.GetWindowText(text);
    if (text.IsEmpty() || FindItemNoCase(m_fontSets, text) >= 0) return;
    m_checking = true;
    if (UpdateData(TRUE)) Apply();
    m_checking = false;
}

bool CTextDlg::CheckNewName(const CString& name) {
    // Shows its own message for a malformed or existing name, so callers only have to stop. The
    // form is checked first, before the record is searched.
    if (!CConversionSettings::IsValidFontSetName(ToCodePage(name))) {
        Warn(L"Der Name des Schriftsatzes darf keinen \\ und keine Steuerzeichen enthalten!");
        return false;
    }
    if (m_record && m_record->FindFontSet(ToCodePage(name))) {
        Warn(L"Der Name für den neuen Schriftsatz existiert schon!");
        return false;
    }
    return true;
}

// While the page reads its fields a refused one takes the focus back: that
// is no entering of a field.
BOOL CTextDlg::OnKillActive() {
    m_checking = true;
    const BOOL left = CConfigPage::OnKillActive();
    m_checking = false;
    return left;
}

BOOL CTextDlg::OnApply() {
    m_checking = true;
    // Apply runs only when all fields were accepted. The flag is cleared before the result is
    // examined, so it does not stay set after a refusal.
    const bool applied = UpdateData(TRUE) && Apply();
    m_checking = false;
    if (!applied) return FALSE;
    return CConfigPage::OnApply();
}

void CTextDlg::Collect() {
    // Works with the members as last exchanged; the controls are not read again here, apart from
    // the rows of the character list.
    if (m_hWnd) Apply();
}

bool CTextDlg::Apply() {
    if (!m_record || !m_hWnd) return false;
    NotifyChanged();
    // Rows deleted from the list leave the shown set.
    {
        // Comes before the name in the box is looked at, because the rows belong to the set shown
        // last. New characters go straight into the record, so fewer rows than entries means
        // deletions: with 5 entries and 4 rows, the set is rebuilt from the 4.
        const std::string shown = ToCodePage(m_shownSet);
        if (FontSet* set = m_record->FindFontSet(shown);
            set && m_chars.GetItemCount() < static_cast<int>(set->entries.size())) {
            set->entries.clear();
            for (int i = 0; i < m_chars.GetItemCount(); ++i)
                set->entries.push_back(
                    {ToCodePage(m_chars.GetItemText(i, 0)), ToCodePage(m_chars.GetItemText(i, 2))});
            // Keeps the character still in the edit fields from being added to the set again
            // further down.
            m_code = 0;
        }
    }
    if (!m_fontSet.IsEmpty() && FindItemNoCase(m_fontSets, m_fontSet) < 0) {
        // A name typed into the box makes a new font set.
        if (CheckNewName(m_fontSet)) {
            // The name enters the box as well as the record. The new set starts with its own name
            // as the style and a default font file, and typed values for both are replaced.
            m_fontSets.AddString(m_fontSet);
            if (FontSet* set = m_record->AddFontSet(ToCodePage(m_fontSet))) {
                set->style = ToCodePage(m_fontSet);
                set->fontFile = "isoct.shx";
                m_style = m_fontSet;
                m_font = L"isoct.shx";
            }
        }
    } else if (FontSet* set = BoxSet()) {
        set->style = ToCodePage(m_style);
        set->fontFile = ToCodePage(m_font);
        if (m_code != 0 && !m_replacement.IsEmpty()) {
            // The character edit names the character; without one, the code does.
            std::string character = ToCodePage(m_char);
            if (character.empty() && m_code > 0 && m_code < 128)
                character.assign(1, static_cast<char>(m_code));
            // Changes the replacement if the character is already in the set and otherwise appends
            // it. The loop does not stop at the first match, so repeated entries of one character
            // all get the same text.
            bool found = false;
            for (CharReplacement& r : set->entries)
                if (r.character == character) {
                    r.replacement = ToCodePage(m_replacement);
                    found = true;
                }
            if (!found) set->entries.push_back({character, ToCodePage(m_replacement)});
        }
    }
    // The factors and the text mode apply to the whole record and are stored whichever font set
    // was handled.
    m_record->Absatzfaktor = m_paragraph;
    m_record->Zeilenabstandsfaktor = m_lines;
    m_record->Einzeilenfaktor = m_single;
    m_record->Absatz = m_mode;
    // The set in the box is now the shown one. Its rows are listed again from the record, so that
    // the next comparison of rows and entries starts out equal.
    m_shownSet = m_fontSet;
    ListShownSet();
    UpdateData(FALSE);
    return true;
}

void CTextDlg::FontSetMenu(CPoint screen) {
    CMenu menu;
    if (!menu.LoadMenu(IDR_FONTMAP_MENU)) return;
    CMenu* popup = menu.GetSubMenu(0);
    if (!popup) return;
    // Grayed while the selection in the box's text field ends at its first
    // position (an empty text included).
    if (HIWORD(m_fontSets.GetEditSel()) == 0)
        for (UINT id : {ID_FONTSET_DELETE, ID_FONTSET_COPY, ID_FONTSET_RENAME})
            popup->EnableMenuItem(id, MF_BYCOMMAND | MF_GRAYED);
    const UINT chosen = static_cast<UINT>(
        popup->TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON | TPM_RETURNCMD, screen.x, screen.y, this));
    // Sends the choice as a command, which the message map leads to the delete, copy or rename
    // handler. 0 means the menu was dismissed.
    if (chosen != 0) SendMessage(WM_COMMAND, chosen, 0);
}

void CTextDlg::OnDeleteFontSet() {
    // BoxSet searches by the member, which may be older than the text in the box.
    m_fontSets.GetWindowText(m_fontSet);
    std::size_t index = 0;
    if (!BoxSet(&index)) return;
    if (MessageBoxW(m_hWnd, L"Wollen Sie wirklich den Zeichensatz löschen?", L"Achtung",
                    MB_YESNO | MB_ICONWARNING) != IDYES)
        return;
    m_record->RemoveFontSet(index);
    // The entry is looked up by the deleted name, so this has to happen before m_fontSet is given
    // the next set.
    if (const int item = FindItemExact(m_fontSets, m_fontSet); item >= 0)
        m_fontSets.DeleteString(static_cast<UINT>(item));
    m_chars.DeleteAllItems();
    if (m_record->FontSetCount() > 0) {
        const FontSet& first = m_record->FontSets().front();
        m_fontSet = FromCodePage(first.Name());
        m_style = FromCodePage(first.style);
        m_font = FromCodePage(first.fontFile);
    } else {
        m_fontSet.Empty();
        m_style.Empty();
        m_font.Empty();
    }
    // Has to be empty before Apply: the list has no rows now, and a set still named here would
    // lose all its entries to the comparison of rows and entries.
    m_shownSet.Empty();
    m_fontSets.SetCurSel(0);
    // Written after the selection, since the first entry of the box need not be the first set of
    // the record.
    m_fontSets.SetWindowText(m_fontSet);
    UpdateData(FALSE);
    Apply();
    ShowSet();
}

void CTextDlg::OnCopyFontSet() {
    m_fontSets.GetWindowText(m_fontSet);
    const FontSet* source = BoxSet();
    if (!source) return;
    // Copies the contents before the new set is added, so they do not depend on where the record
    // keeps its sets afterwards.
    const FontSet copy = *source;
    CFontSetCopyDlg dlg;
    // Cancelling or an empty name ends the command without a message, because the tests run in
    // this order; a name that is refused has already been explained by CheckNewName.
    if (dlg.DoModal() != IDOK || dlg.m_name.IsEmpty() || !CheckNewName(dlg.m_name)) return;
    NotifyChanged();
    if (FontSet* set = m_record->AddFontSet(ToCodePage(dlg.m_name))) {
        set->style = copy.style;
        set->fontFile = copy.fontFile;
        set->entries = copy.entries;
        // The box gets the name only when the record made the set, so the two lists stay in step.
        // The source set remains the one shown.
        m_fontSets.AddString(dlg.m_name);
    }
}

void CTextDlg::OnRenameFontSet() {
    m_fontSets.GetWindowText(m_fontSet);
    std::size_t index = 0;
    if (!BoxSet(&index)) return;
    CFontSetNewNameDlg dlg;
    if (dlg.DoModal() != IDOK || dlg.m_name.IsEmpty() || !CheckNewName(dlg.m_name)) return;
    NotifyChanged();
    // Looked up before anything is renamed: if the box has no such entry, the record keeps the old
    // name too.
    const int item = FindItemExact(m_fontSets, m_fontSet);
    if (item < 0) return;
    m_fontSets.DeleteString(static_cast<UINT>(item));
    m_fontSets.AddString(dlg.m_name);
    m_record->RenameFontSet(index, ToCodePage(dlg.m_name));
    m_fontSet = dlg.m_name;
    // The rows shown belong to the renamed set. With the old name here, Apply would not find the
    // set and would miss rows deleted since.
    m_shownSet = dlg.m_name;
    m_fontSets.SetWindowText(m_fontSet);
}
