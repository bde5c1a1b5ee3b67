/*
 * Keeps the columns, rows, selection and check marks of a list control in memory, without sending
 * messages. Methods look up the shared ControlState through StateOf and give a failure or empty
 * value when there is none. Row indexes go through RowOk before a single row is touched.
 * Selection, focus and check marks all live in the row's state bits, so the check and selection
 * methods build on the item state methods.
 */
#include "ui/ListCtrl.h"

#include <algorithm>

#include "UiInternal.h"
#include "win/CodePage.h"

int CListCtrl::InsertColumn(int col, LPCTSTR heading, int, int width, int) {
    ui::ControlState* s = ui::StateOf(this);
    if (!s || col < 0) {
        return -1;
    }
    // An index past the end appends: with 2 columns, 9 becomes 2, and 2 is returned.
    col = std::min(col, static_cast<int>(s->columns.size()));
    s->columns.insert(s->columns.begin() + col, heading ? heading : L"");
    // Names and widths are parallel vectors, so both must change at the same index.
    s->columnWidths.insert(s->columnWidths.begin() + col, width < 0 ? 100 : width);
    for (auto& r : s->rows) {
        // A row with no cell at this index needs no gap, because GetItemText reads a missing cell
        // as empty.
        if (static_cast<int>(r.cells.size()) > col && col > 0) {
            r.cells.insert(r.cells.begin() + col, std::wstring());
        }
    }
    return col;
}

BOOL CListCtrl::DeleteColumn(int col) {
    ui::ControlState* s = ui::StateOf(this);
    if (!s || col < 0 || col >= static_cast<int>(s->columns.size())) {
        return FALSE;
    }
    s->columns.erase(s->columns.begin() + col);
    s->columnWidths.erase(s->columnWidths.begin() + col);
    // Later cells move one place left to stay under their headings; rows too short to reach the
    // column are left alone.
    for (auto& r : s->rows) {
        if (col < static_cast<int>(r.cells.size())) {
            r.cells.erase(r.cells.begin() + col);
        }
    }
    return TRUE;
}

int CListCtrl::GetColumnCount() const {
    ui::ControlState* s = ui::StateOf(this);
    return s ? static_cast<int>(s->columns.size()) : 0;
}

BOOL CListCtrl::SetColumnWidth(int col, int width) {
    ui::ControlState* s = ui::StateOf(this);
    if (!s || col < 0 || col >= static_cast<int>(s->columnWidths.size())) {
        return FALSE;
    }
    s->columnWidths[static_cast<std::size_t>(col)] = width < 0 ? 100 : width;
    return TRUE;
}

int CListCtrl::GetColumnWidth(int col) const {
    ui::ControlState* s = ui::StateOf(this);
    return s && col >= 0 && col < static_cast<int>(s->columnWidths.size())
               ? s->columnWidths[static_cast<std::size_t>(col)]
               : 0;
}

int CListCtrl::InsertItem(int item, LPCTSTR text) {
    return InsertItem(LVIF_TEXT, item, text, 0, 0, -1, 0);
}

int CListCtrl::InsertItem(int item, LPCTSTR text, int image) {
    return InsertItem(LVIF_TEXT | LVIF_IMAGE, item, text, 0, 0, image, 0);
}

// Only fields named in the mask are taken from the arguments; the others get empty text, image -1,
// state 0 and data 0. Returns the row's real position, which in a sorted list can differ from the
// one asked for.
int CListCtrl::InsertItem(UINT mask, int item, LPCTSTR text, UINT state, UINT stateMask, int image,
                          LPARAM data) {
    ui::ControlState* s = ui::StateOf(this);
    if (!s || item < 0) {
        return -1;
    }
    ui::ListRow row;
    // Cell 0 is made even without text, since the sorted insert below reads cells[0].
    row.cells.emplace_back((mask & LVIF_TEXT) && text ? text : L"");
    row.image = (mask & LVIF_IMAGE) ? image : -1;
    row.state = (mask & LVIF_STATE) ? (state & stateMask) : 0;
    row.data = (mask & LVIF_PARAM) ? static_cast<DWORD_PTR>(data) : 0;
    const DWORD style = GetStyle();
    int pos = std::min(item, static_cast<int>(s->rows.size()));
    // A sort style overrides the requested position. The scan stops at the first row that belongs
    // after the new one, so equal texts keep their order of insertion. Ascending, "b" put into
    // "a", "c" passes "a", stops at "c" and lands at 1.
    if (style & (LVS_SORTASCENDING | LVS_SORTDESCENDING)) {
        const bool asc = (style & LVS_SORTASCENDING) != 0;
        pos = 0;
        while (pos < static_cast<int>(s->rows.size())) {
            const int c = win::CompareNoCase(s->rows[static_cast<std::size_t>(pos)].cells[0], row.cells[0]);
            if (asc ? c > 0 : c < 0) {
                break;
            }
            ++pos;
        }
    }
    // The move must come last, as the scan above still compares row.cells[0].
    s->rows.insert(s->rows.begin() + pos, std::move(row));
    return pos;
}

BOOL CListCtrl::DeleteItem(int item) {
    ui::ControlState* s = ui::StateOf(this);
    if (!ui::RowOk(s, item)) {
        return FALSE;
    }
    s->rows.erase(s->rows.begin() + item);
    return TRUE;
}

BOOL CListCtrl::DeleteAllItems() {
    ui::ControlState* s = ui::StateOf(this);
    if (!s) {
        return FALSE;
    }
    s->rows.clear();
    return TRUE;
}

int CListCtrl::GetItemCount() const {
    ui::ControlState* s = ui::StateOf(this);
    return s ? static_cast<int>(s->rows.size()) : 0;
}

// Cells are created on demand, without regard to the column count. Writing sub-item 3 of a
// one-cell row grows it to 4 cells, with 1 and 2 empty. The limit of 255 keeps a stray index from
// growing a row without bound.
BOOL CListCtrl::SetItemText(int item, int sub, LPCTSTR text) {
    ui::ControlState* s = ui::StateOf(this);
    if (!ui::RowOk(s, item) || sub < 0 || sub > 255) {
        return FALSE;
    }
    auto& cells = s->rows[static_cast<std::size_t>(item)].cells;
    if (static_cast<int>(cells.size()) <= sub) {
        cells.resize(static_cast<std::size_t>(sub) + 1);
    }
    cells[static_cast<std::size_t>(sub)] = text ? text : L"";
    return TRUE;
}

CString CListCtrl::GetItemText(int item, int sub) const {
    ui::ControlState* s = ui::StateOf(this);
    if (!ui::RowOk(s, item) || sub < 0) {
        return CString();
    }
    const auto& cells = s->rows[static_cast<std::size_t>(item)].cells;
    return sub < static_cast<int>(cells.size()) ? CString(cells[static_cast<std::size_t>(sub)]) : CString();
}

int CListCtrl::GetItemText(int item, int sub, LPTSTR buf, int len) const {
    if (!buf || len <= 0) {
        return 0;
    }
    const CString t = GetItemText(item, sub);
    return static_cast<int>(ui::CopyTruncated(t.str(), buf, static_cast<std::size_t>(len)));
}

BOOL CListCtrl::SetItemData(int item, DWORD_PTR data) {
    ui::ControlState* s = ui::StateOf(this);
    if (!ui::RowOk(s, item)) {
        return FALSE;
    }
    s->rows[static_cast<std::size_t>(item)].data = data;
    return TRUE;
}

// Returns 0 for a bad row as well as for stored 0, so the result alone cannot tell them apart.
DWORD_PTR CListCtrl::GetItemData(int item) const {
    ui::ControlState* s = ui::StateOf(this);
    return ui::RowOk(s, item) ? s->rows[static_cast<std::size_t>(item)].data : 0;
}

BOOL CListCtrl::SetItemState(int item, UINT state, UINT mask) {
    ui::ControlState* s = ui::StateOf(this);
    // Item -1 stands for every row and succeeds even on an empty list.
    if (item == -1 && s) {
        for (int i = 0; i < static_cast<int>(s->rows.size()); ++i) {
            SetItemState(i, state, mask);
        }
        return TRUE;
    }
    if (!ui::RowOk(s, item)) {
        return FALSE;
    }
    UINT& st = s->rows[static_cast<std::size_t>(item)].state;
    // A single-selection list keeps one selected row.
    if ((mask & state & LVIS_SELECTED) && (GetStyle() & LVS_SINGLESEL)) {
        // Clearing comes before the write below, so the target row ends up as the selected one.
        // The loop does not resize the vector, so the reference st stays valid.
        for (auto& r : s->rows) {
            r.state &= ~LVIS_SELECTED;
        }
    }
    // Only bits in the mask change: state 3 with mask 2 and new state 0 becomes 1.
    st = (st & ~mask) | (state & mask);
    return TRUE;
}

UINT CListCtrl::GetItemState(int item, UINT mask) const {
    ui::ControlState* s = ui::StateOf(this);
    return ui::RowOk(s, item) ? s->rows[static_cast<std::size_t>(item)].state & mask : 0;
}

// The search begins after start, so -1 includes row 0. With both flags given, a row that is either
// selected or focused matches. Returns -1 when no row is left.
int CListCtrl::GetNextItem(int start, int flags) const {
    ui::ControlState* s = ui::StateOf(this);
    if (!s) {
        return -1;
    }
    for (int i = start + 1; i < static_cast<int>(s->rows.size()); ++i) {
        const UINT st = s->rows[static_cast<std::size_t>(i)].state;
        if (flags == LVNI_ALL || ((flags & LVNI_SELECTED) && (st & LVIS_SELECTED)) ||
            ((flags & LVNI_FOCUSED) && (st & LVIS_FOCUSED))) {
            return i;
        }
    }
    return -1;
}

UINT CListCtrl::GetSelectedCount() const {
    ui::ControlState* s = ui::StateOf(this);
    return s ? static_cast<UINT>(
                   std::count_if(s->rows.begin(), s->rows.end(),
                                 [](const ui::ListRow& r) { return (r.state & LVIS_SELECTED) != 0; }))
             : 0;
}

POSITION CListCtrl::GetFirstSelectedItemPosition() const {
    const int i = GetNextItem(-1, LVNI_SELECTED);
    // The position holds the index plus one, so that row 0 becomes 1 and differs from the null
    // that ends the walk.
    return i < 0 ? nullptr : reinterpret_cast<POSITION>(static_cast<std::uintptr_t>(i) + 1);
}

// Returns the row that pos names and moves pos to the next selected one. With rows 1 and 4
// selected, pos 2 returns 1 and becomes 5; the next call returns 4 and sets null. Deleting rows
// during the walk shifts the indexes it relies on.
int CListCtrl::GetNextSelectedItem(POSITION& pos) const {
    const int i = static_cast<int>(reinterpret_cast<std::uintptr_t>(pos)) - 1;
    const int next = GetNextItem(i, LVNI_SELECTED);
    pos = next < 0 ? nullptr : reinterpret_cast<POSITION>(static_cast<std::uintptr_t>(next) + 1);
    return i;
}

DWORD CListCtrl::SetExtendedStyle(DWORD style) {
    ui::ControlState* s = ui::StateOf(this);
    if (!s) {
        return 0;
    }
    const DWORD old = s->extendedStyle;
    s->extendedStyle = style;
    return old;
}

DWORD CListCtrl::GetExtendedStyle() const {
    ui::ControlState* s = ui::StateOf(this);
    return s ? s->extendedStyle : 0;
}

BOOL CListCtrl::GetCheck(int item) const {
    // The state image index sits in bits 12 to 15, where 2 is checked and 1 unchecked. 0x2000
    // gives 2 - 1 = 1, so TRUE; with no image the unsigned subtraction wraps and the result is
    // FALSE.
    return ((GetItemState(item, LVIS_STATEIMAGEMASK) >> 12) - 1) == 1 ? TRUE : FALSE;
}

BOOL CListCtrl::SetCheck(int item, BOOL check) {
    return SetItemState(item, INDEXTOSTATEIMAGEMASK(check ? 2 : 1), LVIS_STATEIMAGEMASK);
}

BOOL CListCtrl::EnsureVisible(int item, BOOL) {
    // Nothing scrolls; the result only says whether the row exists.
    return ui::RowOk(ui::StateOf(this), item) ? TRUE : FALSE;
}

// The kind of list is ignored: there is one slot, and its previous pointer is handed back.
CImageList* CListCtrl::SetImageList(CImageList* list, int) {
    ui::ControlState* s = ui::StateOf(this);
    if (!s) {
        return nullptr;
    }
    CImageList* old = s->normalImages;
    s->normalImages = list;
    return old;
}

int CListCtrl::HitTest(CPoint p, UINT* flags) const {
    // Rows count as 16 units high, so y 40 is row 2. Negative y is tested first because -5 / 16
    // would round to row 0. The x value plays no part.
    const int row = p.y >= 0 ? static_cast<int>(p.y / 16) : -1;
    const bool hit = ui::RowOk(ui::StateOf(this), row);
    if (flags) {
        *flags = hit ? 0x0E : 0x01; // LVHT_ONITEM / LVHT_NOWHERE
    }
    return hit ? row : -1;
}

BOOL CListCtrl::SortItems(CompareFunc compare, DWORD_PTR data) {
    ui::ControlState* s = ui::StateOf(this);
    if (!s || !compare) {
        return FALSE;
    }
    // The callback sees the rows' item data, not their text or index, so the data must be set
    // before sorting. Rows it calls equal keep their order.
    std::stable_sort(s->rows.begin(), s->rows.end(), [&](const ui::ListRow& a, const ui::ListRow& b) {
        return compare(static_cast<LPARAM>(a.data), static_cast<LPARAM>(b.data), static_cast<LPARAM>(data)) <
               0;
    });
    return TRUE;
}
