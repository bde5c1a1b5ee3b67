#include "ui/Controls.h"

#include <algorithm>
#include <cwchar>

#include "UiInternal.h"
#include "win/CodePage.h"
#include "win/TextCodec.h"

namespace {

ui::ControlState* S(const CWnd* w) {
    return w ? ui::StateOf(w->m_hWnd) : nullptr;
}

// The tree node `h` of tree control w, or null.
ui::TreeNode* NodeOf(const CWnd* w, HTREEITEM h) {
    ui::ControlState* s = S(w);
    return s ? s->node(h) : nullptr;
}

bool RowOk(const ui::ControlState* s, int i) {
    return s && i >= 0 && i < static_cast<int>(s->rows.size());
}

std::vector<HTREEITEM>* Siblings(ui::ControlState* s, HTREEITEM parent) {
    if (!parent || parent == TVI_ROOT) {
        return &s->roots;
    }
    ui::TreeNode* n = s->node(parent);
    return n ? &n->children : nullptr;
}

void RemoveTree(ui::ControlState* s, HTREEITEM h) {
    ui::TreeNode* n = s->node(h);
    if (!n) {
        return;
    }
    const std::vector<HTREEITEM> kids = n->children;
    for (HTREEITEM k : kids) {
        RemoveTree(s, k);
    }
    if (s->treeSelection == h) {
        s->treeSelection = nullptr;
    }
    s->treeNodes.erase(
        std::remove_if(s->treeNodes.begin(), s->treeNodes.end(), [h](const auto& p) { return p.first == h; }),
        s->treeNodes.end());
}

void Lines(const ui::ControlState* s, const std::vector<HTREEITEM>& items, std::vector<HTREEITEM>& out) {
    for (HTREEITEM h : items) {
        out.push_back(h);
        const ui::TreeNode* n = s->node(h);
        if (n && (n->state & TVIS_EXPANDED)) {
            Lines(s, n->children, out);
        }
    }
}

std::vector<HTREEITEM> VisibleLines(const ui::ControlState* s) {
    std::vector<HTREEITEM> out;
    if (s) {
        Lines(s, s->roots, out);
    }
    return out;
}

// Reads the text of item i of a combo or list box (getText / its length, n):
// empty for an item that does not exist.
void ReadItemText(const CWnd& box, UINT getText, int i, int n, CString& text) {
    if (n < 0) {
        text.Empty();
        return;
    }
    std::wstring buf(static_cast<std::size_t>(n) + 1, L'\0');
    box.SendMessage(getText, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(buf.data()));
    buf.resize(static_cast<std::size_t>(n));
    text = CString(buf);
}

// Loads a bitmap button's faces by resource id or name: the up face must
// load, the others are optional.
template <typename Id> BOOL LoadFaces(CBitmapButton& b, Id up, Id down, Id focus, Id disabled) {
    b.m_bitmap.DeleteObject();
    b.m_bitmapSel.DeleteObject();
    b.m_bitmapFocus.DeleteObject();
    b.m_bitmapDisabled.DeleteObject();
    if (!b.m_bitmap.LoadBitmap(up)) {
        return FALSE;
    }
    if (down) {
        b.m_bitmapSel.LoadBitmap(down);
    }
    if (focus) {
        b.m_bitmapFocus.LoadBitmap(focus);
    }
    if (disabled) {
        b.m_bitmapDisabled.LoadBitmap(disabled);
    }
    return TRUE;
}

// The sibling after (next) or before item, or null.
HTREEITEM SiblingOf(const CWnd* w, HTREEITEM item, bool next) {
    ui::ControlState* s = S(w);
    const ui::TreeNode* n = s ? s->node(item) : nullptr;
    if (!n) {
        return nullptr;
    }
    const std::vector<HTREEITEM>* level = Siblings(s, n->parent);
    auto it = std::find(level->begin(), level->end(), item);
    if (it == level->end()) {
        return nullptr;
    }
    if (next) {
        return it + 1 != level->end() ? *(it + 1) : nullptr;
    }
    return it != level->begin() ? *(it - 1) : nullptr;
}

} // namespace

// --- CStatic / CEdit / CButton ------------------------------------------------------

HBITMAP CStatic::SetBitmap(HBITMAP bitmap) {
    return reinterpret_cast<HBITMAP>(SendMessage(STM_SETIMAGE, 0, reinterpret_cast<LPARAM>(bitmap)));
}

HBITMAP CStatic::GetBitmap() const {
    ui::ControlState* s = S(this);
    return s ? s->image : nullptr;
}

void CEdit::LimitText(int max) {
    SendMessage(EM_LIMITTEXT, static_cast<WPARAM>(max), 0);
}

UINT CEdit::GetLimitText() const {
    ui::ControlState* s = S(this);
    return s && s->limitText > 0 ? static_cast<UINT>(s->limitText) : 30000;
}

void CEdit::SetSel(int, int, BOOL) {}

BOOL CEdit::SetReadOnly(BOOL readOnly) {
    return ModifyStyle(readOnly ? 0 : ES_READONLY, readOnly ? ES_READONLY : 0) || TRUE;
}

int CButton::GetCheck() const {
    return static_cast<int>(SendMessage(BM_GETCHECK));
}

void CButton::SetCheck(int check) {
    SendMessage(BM_SETCHECK, static_cast<WPARAM>(check));
}

UINT CButton::GetState() const {
    return static_cast<UINT>(SendMessage(BM_GETSTATE));
}

void CButton::SetState(BOOL highlight) {
    SendMessage(BM_SETSTATE, static_cast<WPARAM>(highlight));
}

HBITMAP CButton::SetBitmap(HBITMAP bitmap) {
    return reinterpret_cast<HBITMAP>(SendMessage(BM_SETIMAGE, 0, reinterpret_cast<LPARAM>(bitmap)));
}

HBITMAP CButton::GetBitmap() const {
    ui::ControlState* s = S(this);
    return s ? s->image : nullptr;
}

UINT CButton::GetButtonStyle() const {
    return GetStyle() & 0xFF;
}

void CButton::SetButtonStyle(UINT style, BOOL) {
    ModifyStyle(0xFF, style & 0xFF);
    if (ui::ControlState* s = S(this)) {
        s->isDefault = (style & BS_TYPEMASK) == BS_DEFPUSHBUTTON;
    }
}

void CButton::DrawItem(LPDRAWITEMSTRUCT) {}

BOOL CButton::OnChildNotify(UINT msg, WPARAM, LPARAM lp, LRESULT* result) {
    if (msg == WM_DRAWITEM && (GetStyle() & BS_TYPEMASK) == BS_OWNERDRAW) {
        DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lp));
        if (result) {
            *result = TRUE;
        }
        return TRUE;
    }
    return FALSE;
}

BOOL CBitmapButton::LoadBitmaps(UINT up, UINT down, UINT focus, UINT disabled) {
    return LoadFaces(*this, up, down, focus, disabled);
}

BOOL CBitmapButton::LoadBitmaps(LPCTSTR up, LPCTSTR down, LPCTSTR focus, LPCTSTR disabled) {
    return LoadFaces(*this, up, down, focus, disabled);
}

void CBitmapButton::SizeToContent() {
    const CSize sz = m_bitmap.GetBitmapDimension();
    if (sz.cx > 0) {
        SetWindowPos(nullptr, 0, 0, sz.cx, sz.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

BOOL CBitmapButton::AutoLoad(UINT id, CWnd* parent) {
    if (!SubclassDlgItem(id, parent)) {
        return FALSE;
    }
    const CString name = GetWindowTextString();
    if (!LoadBitmaps((name + L"U").GetString(), (name + L"D").GetString(), (name + L"F").GetString(),
                     (name + L"X").GetString())) {
        return FALSE;
    }
    ModifyStyle(BS_TYPEMASK, BS_OWNERDRAW);
    SizeToContent();
    return TRUE;
}

void CBitmapButton::DrawItem(LPDRAWITEMSTRUCT dis) {
    if (!dis) {
        return;
    }
    CBitmap* pick = &m_bitmap;
    if ((dis->itemState & ODS_SELECTED) && m_bitmapSel.m_hObject) {
        pick = &m_bitmapSel;
    } else if ((dis->itemState & ODS_FOCUS) && m_bitmapFocus.m_hObject) {
        pick = &m_bitmapFocus;
    } else if ((dis->itemState & ODS_DISABLED) && m_bitmapDisabled.m_hObject) {
        pick = &m_bitmapDisabled;
    }
    if (!pick->m_hObject) {
        return;
    }
    CDC mem;
    mem.CreateCompatibleDC(nullptr);
    CBitmap* old = mem.SelectObject(pick);
    const RECT& r = dis->rcItem;
    ::BitBlt(dis->hDC, r.left, r.top, r.right - r.left, r.bottom - r.top, mem.m_hDC, 0, 0, SRCCOPY);
    mem.SelectObject(old);
}

namespace ui {

void PaintOwnerDrawn(HWND ctl, bool pushed) {
    if (!IsWindow(ctl)) {
        return;
    }
    DRAWITEMSTRUCT dis{};
    dis.CtlType = ODT_BUTTON;
    dis.CtlID = static_cast<UINT>(GetDlgCtrlID(ctl));
    dis.itemAction = ODA_DRAWENTIRE;
    dis.itemState = (pushed ? ODS_SELECTED : 0) | (IsWindowEnabled(ctl) ? 0 : ODS_DISABLED) |
                    (GetFocus() == ctl ? ODS_FOCUS : 0);
    dis.hwndItem = ctl;
    HDC dc = ::GetDC(ctl);
    dis.hDC = dc;
    GetClientRect(ctl, &dis.rcItem);
    HWND parent = GetParent(ctl);
    if (parent) {
        SendMessageW(parent, WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
    }
    ::ReleaseDC(ctl, dc);
}

} // namespace ui

// --- CComboBox / CListBox ---------------------------------------------------------------

int CComboBox::AddString(LPCTSTR t) {
    return static_cast<int>(SendMessage(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t)));
}
int CComboBox::InsertString(int i, LPCTSTR t) {
    return static_cast<int>(
        SendMessage(CB_INSERTSTRING, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(t)));
}
int CComboBox::DeleteString(UINT i) {
    return static_cast<int>(SendMessage(CB_DELETESTRING, i));
}
void CComboBox::ResetContent() {
    SendMessage(CB_RESETCONTENT);
}
int CComboBox::GetCount() const {
    return static_cast<int>(SendMessage(CB_GETCOUNT));
}
int CComboBox::GetCurSel() const {
    return static_cast<int>(SendMessage(CB_GETCURSEL));
}
int CComboBox::SetCurSel(int i) {
    return static_cast<int>(SendMessage(CB_SETCURSEL, static_cast<WPARAM>(i)));
}
void CComboBox::GetLBText(int i, CString& text) const {
    ReadItemText(*this, CB_GETLBTEXT, i, GetLBTextLen(i), text);
}
int CComboBox::GetLBTextLen(int i) const {
    return static_cast<int>(SendMessage(CB_GETLBTEXTLEN, static_cast<WPARAM>(i)));
}
int CComboBox::FindString(int after, LPCTSTR t) const {
    return static_cast<int>(
        SendMessage(CB_FINDSTRING, static_cast<WPARAM>(after), reinterpret_cast<LPARAM>(t)));
}
int CComboBox::FindStringExact(int after, LPCTSTR t) const {
    return static_cast<int>(
        SendMessage(CB_FINDSTRINGEXACT, static_cast<WPARAM>(after), reinterpret_cast<LPARAM>(t)));
}
int CComboBox::SelectString(int after, LPCTSTR t) {
    return static_cast<int>(
        SendMessage(CB_SELECTSTRING, static_cast<WPARAM>(after), reinterpret_cast<LPARAM>(t)));
}
DWORD_PTR CComboBox::GetItemData(int i) const {
    return static_cast<DWORD_PTR>(SendMessage(CB_GETITEMDATA, static_cast<WPARAM>(i)));
}
int CComboBox::SetItemData(int i, DWORD_PTR d) {
    return static_cast<int>(SendMessage(CB_SETITEMDATA, static_cast<WPARAM>(i), static_cast<LPARAM>(d)));
}
BOOL CComboBox::LimitText(int max) {
    if (ui::ControlState* s = S(this)) {
        s->limitText = max;
    }
    return TRUE;
}

int CListBox::AddString(LPCTSTR t) {
    return static_cast<int>(SendMessage(LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t)));
}
int CListBox::InsertString(int i, LPCTSTR t) {
    return static_cast<int>(
        SendMessage(LB_INSERTSTRING, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(t)));
}
int CListBox::DeleteString(UINT i) {
    return static_cast<int>(SendMessage(LB_DELETESTRING, i));
}
void CListBox::ResetContent() {
    SendMessage(LB_RESETCONTENT);
}
int CListBox::GetCount() const {
    return static_cast<int>(SendMessage(LB_GETCOUNT));
}
int CListBox::GetCurSel() const {
    return static_cast<int>(SendMessage(LB_GETCURSEL));
}
int CListBox::SetCurSel(int i) {
    return static_cast<int>(SendMessage(LB_SETCURSEL, static_cast<WPARAM>(i)));
}
int CListBox::GetSel(int i) const {
    return static_cast<int>(SendMessage(LB_GETSEL, static_cast<WPARAM>(i)));
}
int CListBox::SetSel(int i, BOOL sel) {
    return static_cast<int>(SendMessage(LB_SETSEL, static_cast<WPARAM>(sel), i));
}
int CListBox::GetSelCount() const {
    return static_cast<int>(SendMessage(LB_GETSELCOUNT));
}
void CListBox::GetText(int i, CString& text) const {
    ReadItemText(*this, LB_GETTEXT, i, GetTextLen(i), text);
}
int CListBox::GetTextLen(int i) const {
    return static_cast<int>(SendMessage(LB_GETTEXTLEN, static_cast<WPARAM>(i)));
}
int CListBox::FindString(int after, LPCTSTR t) const {
    return static_cast<int>(
        SendMessage(LB_FINDSTRING, static_cast<WPARAM>(after), reinterpret_cast<LPARAM>(t)));
}
DWORD_PTR CListBox::GetItemData(int i) const {
    return static_cast<DWORD_PTR>(SendMessage(LB_GETITEMDATA, static_cast<WPARAM>(i)));
}
int CListBox::SetItemData(int i, DWORD_PTR d) {
    return static_cast<int>(SendMessage(LB_SETITEMDATA, static_cast<WPARAM>(i), static_cast<LPARAM>(d)));
}

// --- CListCtrl ---------------------------------------------------------------------

int CListCtrl::InsertColumn(int col, LPCTSTR heading, int, int width, int) {
    ui::ControlState* s = S(this);
    if (!s || col < 0) {
        return -1;
    }
    col = std::min(col, static_cast<int>(s->columns.size()));
    s->columns.insert(s->columns.begin() + col, heading ? heading : L"");
    s->columnWidths.insert(s->columnWidths.begin() + col, width < 0 ? 100 : width);
    for (auto& r : s->rows) {
        if (static_cast<int>(r.cells.size()) > col && col > 0) {
            r.cells.insert(r.cells.begin() + col, std::wstring());
        }
    }
    return col;
}

BOOL CListCtrl::DeleteColumn(int col) {
    ui::ControlState* s = S(this);
    if (!s || col < 0 || col >= static_cast<int>(s->columns.size())) {
        return FALSE;
    }
    s->columns.erase(s->columns.begin() + col);
    s->columnWidths.erase(s->columnWidths.begin() + col);
    for (auto& r : s->rows) {
        if (col < static_cast<int>(r.cells.size())) {
            r.cells.erase(r.cells.begin() + col);
        }
    }
    return TRUE;
}

int CListCtrl::GetColumnCount() const {
    ui::ControlState* s = S(this);
    return s ? static_cast<int>(s->columns.size()) : 0;
}

BOOL CListCtrl::SetColumnWidth(int col, int width) {
    ui::ControlState* s = S(this);
    if (!s || col < 0 || col >= static_cast<int>(s->columnWidths.size())) {
        return FALSE;
    }
    s->columnWidths[static_cast<std::size_t>(col)] = width < 0 ? 100 : width;
    return TRUE;
}

int CListCtrl::GetColumnWidth(int col) const {
    ui::ControlState* s = S(this);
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

int CListCtrl::InsertItem(UINT mask, int item, LPCTSTR text, UINT state, UINT stateMask, int image,
                          LPARAM data) {
    ui::ControlState* s = S(this);
    if (!s || item < 0) {
        return -1;
    }
    ui::ListRow row;
    row.cells.emplace_back((mask & LVIF_TEXT) && text ? text : L"");
    row.image = (mask & LVIF_IMAGE) ? image : -1;
    row.state = (mask & LVIF_STATE) ? (state & stateMask) : 0;
    row.data = (mask & LVIF_PARAM) ? static_cast<DWORD_PTR>(data) : 0;
    const DWORD style = GetStyle();
    int pos = std::min(item, static_cast<int>(s->rows.size()));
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
    s->rows.insert(s->rows.begin() + pos, std::move(row));
    return pos;
}

BOOL CListCtrl::DeleteItem(int item) {
    ui::ControlState* s = S(this);
    if (!RowOk(s, item)) {
        return FALSE;
    }
    s->rows.erase(s->rows.begin() + item);
    return TRUE;
}

BOOL CListCtrl::DeleteAllItems() {
    ui::ControlState* s = S(this);
    if (!s) {
        return FALSE;
    }
    s->rows.clear();
    return TRUE;
}

int CListCtrl::GetItemCount() const {
    ui::ControlState* s = S(this);
    return s ? static_cast<int>(s->rows.size()) : 0;
}

BOOL CListCtrl::SetItemText(int item, int sub, LPCTSTR text) {
    ui::ControlState* s = S(this);
    if (!RowOk(s, item) || sub < 0 || sub > 255) {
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
    ui::ControlState* s = S(this);
    if (!RowOk(s, item) || sub < 0) {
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
    const int n = std::min(t.GetLength(), len - 1);
    std::wmemcpy(buf, t.GetString(), static_cast<std::size_t>(n));
    buf[n] = L'\0';
    return n;
}

BOOL CListCtrl::SetItemData(int item, DWORD_PTR data) {
    ui::ControlState* s = S(this);
    if (!RowOk(s, item)) {
        return FALSE;
    }
    s->rows[static_cast<std::size_t>(item)].data = data;
    return TRUE;
}

DWORD_PTR CListCtrl::GetItemData(int item) const {
    ui::ControlState* s = S(this);
    return RowOk(s, item) ? s->rows[static_cast<std::size_t>(item)].data : 0;
}

BOOL CListCtrl::SetItemState(int item, UINT state, UINT mask) {
    ui::ControlState* s = S(this);
    if (item == -1 && s) {
        for (int i = 0; i < static_cast<int>(s->rows.size()); ++i) {
            SetItemState(i, state, mask);
        }
        return TRUE;
    }
    if (!RowOk(s, item)) {
        return FALSE;
    }
    UINT& st = s->rows[static_cast<std::size_t>(item)].state;
    // A single-selection list keeps one selected row.
    if ((mask & state & LVIS_SELECTED) && (GetStyle() & LVS_SINGLESEL)) {
        for (auto& r : s->rows) {
            r.state &= ~LVIS_SELECTED;
        }
    }
    st = (st & ~mask) | (state & mask);
    return TRUE;
}

UINT CListCtrl::GetItemState(int item, UINT mask) const {
    ui::ControlState* s = S(this);
    return RowOk(s, item) ? s->rows[static_cast<std::size_t>(item)].state & mask : 0;
}

int CListCtrl::GetNextItem(int start, int flags) const {
    ui::ControlState* s = S(this);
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
    ui::ControlState* s = S(this);
    return s ? static_cast<UINT>(
                   std::count_if(s->rows.begin(), s->rows.end(),
                                 [](const ui::ListRow& r) { return (r.state & LVIS_SELECTED) != 0; }))
             : 0;
}

POSITION CListCtrl::GetFirstSelectedItemPosition() const {
    const int i = GetNextItem(-1, LVNI_SELECTED);
    return i < 0 ? nullptr : reinterpret_cast<POSITION>(static_cast<std::uintptr_t>(i) + 1);
}

int CListCtrl::GetNextSelectedItem(POSITION& pos) const {
    const int i = static_cast<int>(reinterpret_cast<std::uintptr_t>(pos)) - 1;
    const int next = GetNextItem(i, LVNI_SELECTED);
    pos = next < 0 ? nullptr : reinterpret_cast<POSITION>(static_cast<std::uintptr_t>(next) + 1);
    return i;
}

DWORD CListCtrl::SetExtendedStyle(DWORD style) {
    ui::ControlState* s = S(this);
    if (!s) {
        return 0;
    }
    const DWORD old = s->extendedStyle;
    s->extendedStyle = style;
    return old;
}

DWORD CListCtrl::GetExtendedStyle() const {
    ui::ControlState* s = S(this);
    return s ? s->extendedStyle : 0;
}

BOOL CListCtrl::GetCheck(int item) const {
    return ((GetItemState(item, LVIS_STATEIMAGEMASK) >> 12) - 1) == 1 ? TRUE : FALSE;
}

BOOL CListCtrl::SetCheck(int item, BOOL check) {
    return SetItemState(item, INDEXTOSTATEIMAGEMASK(check ? 2 : 1), LVIS_STATEIMAGEMASK);
}

BOOL CListCtrl::EnsureVisible(int item, BOOL) {
    return RowOk(S(this), item) ? TRUE : FALSE;
}

CImageList* CListCtrl::SetImageList(CImageList* list, int) {
    ui::ControlState* s = S(this);
    if (!s) {
        return nullptr;
    }
    CImageList* old = s->normalImages;
    s->normalImages = list;
    return old;
}

int CListCtrl::HitTest(CPoint p, UINT* flags) const {
    const int row = p.y >= 0 ? static_cast<int>(p.y / 16) : -1;
    const bool hit = RowOk(S(this), row);
    if (flags) {
        *flags = hit ? 0x0E : 0x01; // LVHT_ONITEM / LVHT_NOWHERE
    }
    return hit ? row : -1;
}

BOOL CListCtrl::SortItems(CompareFunc compare, DWORD_PTR data) {
    ui::ControlState* s = S(this);
    if (!s || !compare) {
        return FALSE;
    }
    std::stable_sort(s->rows.begin(), s->rows.end(), [&](const ui::ListRow& a, const ui::ListRow& b) {
        return compare(static_cast<LPARAM>(a.data), static_cast<LPARAM>(b.data), static_cast<LPARAM>(data)) <
               0;
    });
    return TRUE;
}

// --- CTreeCtrl ---------------------------------------------------------------------

HTREEITEM CTreeCtrl::InsertItem(LPCTSTR text, HTREEITEM parent, HTREEITEM after) {
    TVINSERTSTRUCTW ins{};
    ins.hParent = parent;
    ins.hInsertAfter = after;
    ins.item.mask = TVIF_TEXT;
    ins.item.pszText = const_cast<LPWSTR>(text);
    return InsertItem(&ins);
}

HTREEITEM CTreeCtrl::InsertItem(LPCTSTR text, int image, int selImage, HTREEITEM parent, HTREEITEM after) {
    TVINSERTSTRUCTW ins{};
    ins.hParent = parent;
    ins.hInsertAfter = after;
    ins.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
    ins.item.pszText = const_cast<LPWSTR>(text);
    ins.item.iImage = image;
    ins.item.iSelectedImage = selImage;
    return InsertItem(&ins);
}

HTREEITEM CTreeCtrl::InsertItem(const TVINSERTSTRUCTW* ins) {
    ui::ControlState* s = S(this);
    if (!s || !ins) {
        return nullptr;
    }
    std::vector<HTREEITEM>* level = Siblings(s, ins->hParent);
    if (!level) {
        return nullptr;
    }
    ui::TreeNode n;
    const TVITEMW& it = ins->item;
    n.text = (it.mask & TVIF_TEXT) && it.pszText ? it.pszText : L"";
    n.parent = ins->hParent == TVI_ROOT ? nullptr : ins->hParent;
    n.data = (it.mask & TVIF_PARAM) ? static_cast<DWORD_PTR>(it.lParam) : 0;
    n.state = (it.mask & TVIF_STATE) ? (it.state & it.stateMask) : 0;
    n.image = (it.mask & TVIF_IMAGE) ? it.iImage : 0;
    n.selImage = (it.mask & TVIF_SELECTEDIMAGE) ? it.iSelectedImage : n.image;
    n.childrenHint = (it.mask & TVIF_CHILDREN) ? it.cChildren : -1;
    HTREEITEM h = reinterpret_cast<HTREEITEM>(s->nextTreeItem++ * 16);
    std::size_t pos = level->size();
    if (ins->hInsertAfter == TVI_FIRST) {
        pos = 0;
    } else if (ins->hInsertAfter == TVI_SORT) {
        pos = 0;
        while (pos < level->size() && win::CompareNoCase(s->node((*level)[pos])->text, n.text) <= 0) {
            ++pos;
        }
    } else if (ins->hInsertAfter != TVI_LAST) {
        auto it2 = std::find(level->begin(), level->end(), ins->hInsertAfter);
        if (it2 != level->end()) {
            pos = static_cast<std::size_t>(it2 - level->begin()) + 1;
        }
    }
    level->insert(level->begin() + static_cast<std::ptrdiff_t>(pos), h);
    s->treeNodes.emplace_back(h, std::move(n));
    return h;
}

BOOL CTreeCtrl::DeleteItem(HTREEITEM item) {
    ui::ControlState* s = S(this);
    if (!s) {
        return FALSE;
    }
    if (item == TVI_ROOT || item == nullptr) {
        return DeleteAllItems();
    }
    ui::TreeNode* n = s->node(item);
    if (!n) {
        return FALSE;
    }
    std::vector<HTREEITEM>* level = Siblings(s, n->parent);
    if (level) {
        level->erase(std::remove(level->begin(), level->end(), item), level->end());
    }
    RemoveTree(s, item);
    return TRUE;
}

BOOL CTreeCtrl::DeleteAllItems() {
    ui::ControlState* s = S(this);
    if (!s) {
        return FALSE;
    }
    s->treeNodes.clear();
    s->roots.clear();
    s->treeSelection = nullptr;
    return TRUE;
}

UINT CTreeCtrl::GetCount() const {
    ui::ControlState* s = S(this);
    return s ? static_cast<UINT>(s->treeNodes.size()) : 0;
}

HTREEITEM CTreeCtrl::GetRootItem() const {
    ui::ControlState* s = S(this);
    return s && !s->roots.empty() ? s->roots.front() : nullptr;
}

HTREEITEM CTreeCtrl::GetChildItem(HTREEITEM item) const {
    ui::ControlState* s = S(this);
    if (!s) {
        return nullptr;
    }
    if (item == TVI_ROOT || item == nullptr) {
        return GetRootItem();
    }
    const ui::TreeNode* n = s->node(item);
    return n && !n->children.empty() ? n->children.front() : nullptr;
}

HTREEITEM CTreeCtrl::GetNextSiblingItem(HTREEITEM item) const {
    return SiblingOf(this, item, true);
}

HTREEITEM CTreeCtrl::GetPrevSiblingItem(HTREEITEM item) const {
    return SiblingOf(this, item, false);
}

HTREEITEM CTreeCtrl::GetParentItem(HTREEITEM item) const {
    const ui::TreeNode* n = NodeOf(this, item);
    return n ? n->parent : nullptr;
}

HTREEITEM CTreeCtrl::GetNextItem(HTREEITEM item, UINT code) const {
    switch (code) {
    case TVGN_ROOT:
        return GetRootItem();
    case TVGN_NEXT:
        return GetNextSiblingItem(item);
    case TVGN_PREVIOUS:
        return GetPrevSiblingItem(item);
    case TVGN_PARENT:
        return GetParentItem(item);
    case TVGN_CHILD:
        return GetChildItem(item);
    case TVGN_CARET:
        return GetSelectedItem();
    case TVGN_DROPHILITE:
        return GetDropHilightItem();
    default:
        return nullptr;
    }
}

BOOL CTreeCtrl::ItemHasChildren(HTREEITEM item) const {
    const ui::TreeNode* n = NodeOf(this, item);
    return n && (!n->children.empty() || n->childrenHint > 0) ? TRUE : FALSE;
}

CString CTreeCtrl::GetItemText(HTREEITEM item) const {
    const ui::TreeNode* n = NodeOf(this, item);
    return n ? CString(n->text) : CString();
}

BOOL CTreeCtrl::SetItemText(HTREEITEM item, LPCTSTR text) {
    ui::TreeNode* n = NodeOf(this, item);
    if (!n) {
        return FALSE;
    }
    n->text = text ? text : L"";
    return TRUE;
}

DWORD_PTR CTreeCtrl::GetItemData(HTREEITEM item) const {
    const ui::TreeNode* n = NodeOf(this, item);
    return n ? n->data : 0;
}

BOOL CTreeCtrl::SetItemData(HTREEITEM item, DWORD_PTR data) {
    ui::TreeNode* n = NodeOf(this, item);
    if (!n) {
        return FALSE;
    }
    n->data = data;
    return TRUE;
}

UINT CTreeCtrl::GetItemState(HTREEITEM item, UINT mask) const {
    ui::ControlState* s = S(this);
    const ui::TreeNode* n = s ? s->node(item) : nullptr;
    if (!n) {
        return 0;
    }
    UINT st = n->state;
    if (item == s->treeSelection) {
        st |= TVIS_SELECTED;
    }
    return st & mask;
}

BOOL CTreeCtrl::SetItemState(HTREEITEM item, UINT state, UINT mask) {
    ui::TreeNode* n = NodeOf(this, item);
    if (!n) {
        return FALSE;
    }
    n->state = (n->state & ~mask) | (state & mask);
    return TRUE;
}

BOOL CTreeCtrl::GetItemImage(HTREEITEM item, int& image, int& selImage) const {
    const ui::TreeNode* n = NodeOf(this, item);
    if (!n) {
        return FALSE;
    }
    image = n->image;
    selImage = n->selImage;
    return TRUE;
}

BOOL CTreeCtrl::SetItemImage(HTREEITEM item, int image, int selImage) {
    ui::TreeNode* n = NodeOf(this, item);
    if (!n) {
        return FALSE;
    }
    n->image = image;
    n->selImage = selImage;
    return TRUE;
}

BOOL CTreeCtrl::GetItem(TVITEMW* item) const {
    ui::ControlState* s = S(this);
    const ui::TreeNode* n = s && item ? s->node(item->hItem) : nullptr;
    if (!n) {
        return FALSE;
    }
    if ((item->mask & TVIF_TEXT) && item->pszText && item->cchTextMax > 0) {
        const std::size_t len =
            std::min<std::size_t>(n->text.size(), static_cast<std::size_t>(item->cchTextMax - 1));
        std::wmemcpy(item->pszText, n->text.data(), len);
        item->pszText[len] = L'\0';
    }
    if (item->mask & TVIF_PARAM) {
        item->lParam = static_cast<LPARAM>(n->data);
    }
    if (item->mask & TVIF_STATE) {
        item->state = GetItemState(item->hItem, item->stateMask ? item->stateMask : 0xFFFFFFFF);
    }
    if (item->mask & TVIF_IMAGE) {
        item->iImage = n->image;
    }
    if (item->mask & TVIF_SELECTEDIMAGE) {
        item->iSelectedImage = n->selImage;
    }
    if (item->mask & TVIF_CHILDREN) {
        item->cChildren = n->children.empty() ? (n->childrenHint > 0 ? n->childrenHint : 0) : 1;
    }
    return TRUE;
}

BOOL CTreeCtrl::SetItem(TVITEMW* item) {
    ui::ControlState* s = S(this);
    ui::TreeNode* n = s && item ? s->node(item->hItem) : nullptr;
    if (!n) {
        return FALSE;
    }
    if ((item->mask & TVIF_TEXT) && item->pszText) {
        n->text = item->pszText;
    }
    if (item->mask & TVIF_PARAM) {
        n->data = static_cast<DWORD_PTR>(item->lParam);
    }
    if (item->mask & TVIF_STATE) {
        n->state = (n->state & ~item->stateMask) | (item->state & item->stateMask);
    }
    if (item->mask & TVIF_IMAGE) {
        n->image = item->iImage;
    }
    if (item->mask & TVIF_SELECTEDIMAGE) {
        n->selImage = item->iSelectedImage;
    }
    if (item->mask & TVIF_CHILDREN) {
        n->childrenHint = item->cChildren;
    }
    return TRUE;
}

BOOL CTreeCtrl::Expand(HTREEITEM item, UINT code) {
    ui::TreeNode* n = NodeOf(this, item);
    if (!n) {
        return FALSE;
    }
    bool expand = (code & 0x3) == TVE_EXPAND;
    if ((code & 0x3) == TVE_TOGGLE) {
        expand = !(n->state & TVIS_EXPANDED);
    }
    n->state = expand ? (n->state | TVIS_EXPANDED) : (n->state & ~TVIS_EXPANDED);
    return TRUE;
}

BOOL CTreeCtrl::SelectItem(HTREEITEM item) {
    ui::ControlState* s = S(this);
    if (!s || (item && !s->node(item))) {
        return FALSE;
    }
    if (ui::TreeNode* o = s->node(s->treeSelection)) {
        o->state &= ~TVIS_SELECTED;
    }
    s->treeSelection = item;
    if (ui::TreeNode* n = s->node(item)) {
        n->state |= TVIS_SELECTED;
    }
    return TRUE;
}

HTREEITEM CTreeCtrl::GetSelectedItem() const {
    ui::ControlState* s = S(this);
    return s ? s->treeSelection : nullptr;
}

BOOL CTreeCtrl::SelectDropTarget(HTREEITEM item) {
    ui::ControlState* s = S(this);
    if (!s) {
        return FALSE;
    }
    for (auto& [h, n] : s->treeNodes) {
        n.state = h == item ? (n.state | TVIS_DROPHILITED) : (n.state & ~TVIS_DROPHILITED);
    }
    return TRUE;
}

HTREEITEM CTreeCtrl::GetDropHilightItem() const {
    ui::ControlState* s = S(this);
    if (!s) {
        return nullptr;
    }
    for (const auto& [h, n] : s->treeNodes) {
        if (n.state & TVIS_DROPHILITED) {
            return h;
        }
    }
    return nullptr;
}

BOOL CTreeCtrl::EnsureVisible(HTREEITEM item) {
    ui::ControlState* s = S(this);
    ui::TreeNode* n = s ? s->node(item) : nullptr;
    if (!n) {
        return FALSE;
    }
    for (HTREEITEM p = n->parent; p; p = s->node(p) ? s->node(p)->parent : nullptr) {
        if (ui::TreeNode* pn = s->node(p)) {
            pn->state |= TVIS_EXPANDED;
        }
    }
    return TRUE;
}

BOOL CTreeCtrl::SortChildren(HTREEITEM item) {
    ui::ControlState* s = S(this);
    std::vector<HTREEITEM>* level = s ? Siblings(s, item) : nullptr;
    if (!level) {
        return FALSE;
    }
    std::stable_sort(level->begin(), level->end(), [s](HTREEITEM a, HTREEITEM b) {
        return win::CompareNoCase(s->node(a)->text, s->node(b)->text) < 0;
    });
    return TRUE;
}

BOOL CTreeCtrl::GetCheck(HTREEITEM item) const {
    return (GetItemState(item, TVIS_STATEIMAGEMASK) >> 12) == 2 ? TRUE : FALSE;
}

BOOL CTreeCtrl::SetCheck(HTREEITEM item, BOOL check) {
    return SetItemState(item, INDEXTOSTATEIMAGEMASK(check ? 2 : 1), TVIS_STATEIMAGEMASK);
}

CImageList* CTreeCtrl::SetImageList(CImageList* list, int type) {
    ui::ControlState* s = S(this);
    if (!s) {
        return nullptr;
    }
    CImageList*& slot = type == static_cast<int>(TVSIL_STATE) ? s->stateImages : s->normalImages;
    CImageList* old = slot;
    slot = list;
    return old;
}

CImageList* CTreeCtrl::GetImageList(UINT type) const {
    ui::ControlState* s = S(this);
    return s ? (type == TVSIL_STATE ? s->stateImages : s->normalImages) : nullptr;
}

HTREEITEM CTreeCtrl::HitTest(CPoint p, UINT* flags) const {
    const std::vector<HTREEITEM> lines = VisibleLines(S(this));
    const int line = p.y >= 0 ? static_cast<int>(p.y / 16) : -1;
    const bool hit = line >= 0 && line < static_cast<int>(lines.size());
    if (flags) {
        *flags = hit ? TVHT_ONITEMLABEL : TVHT_NOWHERE;
    }
    return hit ? lines[static_cast<std::size_t>(line)] : nullptr;
}

BOOL CTreeCtrl::GetItemRect(HTREEITEM item, LPRECT rect, BOOL) const {
    const std::vector<HTREEITEM> lines = VisibleLines(S(this));
    auto it = std::find(lines.begin(), lines.end(), item);
    if (it == lines.end() || !rect) {
        return FALSE;
    }
    RECT client{};
    GetClientRect(&client);
    const LONG y = static_cast<LONG>(it - lines.begin()) * 16;
    *rect = RECT{0, y, client.right, y + 16};
    return TRUE;
}

CEdit* CTreeCtrl::EditLabel(HTREEITEM) {
    return nullptr;
}

UINT CTreeCtrl::GetVisibleCount() const {
    RECT client{};
    GetClientRect(&client);
    return static_cast<UINT>(std::max<LONG>(1, client.bottom / 16));
}

// --- slider / spin / tabs / tooltips ---------------------------------------------------

void CSliderCtrl::SetRange(int lo, int hi, BOOL) {
    SendMessage(TBM_SETRANGEMIN, FALSE, lo);
    SendMessage(TBM_SETRANGEMAX, FALSE, hi);
    SetPos(GetPos());
}
void CSliderCtrl::SetRangeMin(int lo, BOOL) {
    SendMessage(TBM_SETRANGEMIN, FALSE, lo);
}
void CSliderCtrl::SetRangeMax(int hi, BOOL) {
    SendMessage(TBM_SETRANGEMAX, FALSE, hi);
}
int CSliderCtrl::GetRangeMin() const {
    return static_cast<int>(SendMessage(TBM_GETRANGEMIN));
}
int CSliderCtrl::GetRangeMax() const {
    return static_cast<int>(SendMessage(TBM_GETRANGEMAX));
}
void CSliderCtrl::SetPos(int pos) {
    SendMessage(TBM_SETPOS, TRUE, pos);
}
int CSliderCtrl::GetPos() const {
    return static_cast<int>(SendMessage(TBM_GETPOS));
}
int CSliderCtrl::SetLineSize(int size) {
    return size;
}
int CSliderCtrl::SetPageSize(int size) {
    return size;
}

void CSpinButtonCtrl::SetRange(short lower, short upper) {
    SendMessage(UDM_SETRANGE, 0, MAKELPARAM(upper, lower));
}
void CSpinButtonCtrl::SetRange32(int lower, int upper) {
    SendMessage(UDM_SETRANGE32, static_cast<WPARAM>(lower), upper);
}
void CSpinButtonCtrl::GetRange32(int& lower, int& upper) const {
    ui::ControlState* s = S(this);
    lower = s ? s->rangeMin : 0;
    upper = s ? s->rangeMax : 0;
}
int CSpinButtonCtrl::SetPos(int pos) {
    return static_cast<int>(SendMessage(UDM_SETPOS32, 0, pos));
}
int CSpinButtonCtrl::GetPos() const {
    return static_cast<int>(SendMessage(UDM_GETPOS32));
}
CWnd* CSpinButtonCtrl::SetBuddy(CWnd* buddy) {
    return FromHandle(reinterpret_cast<HWND>(
        SendMessage(UDM_SETBUDDY, reinterpret_cast<WPARAM>(buddy ? buddy->m_hWnd : nullptr))));
}
CWnd* CSpinButtonCtrl::GetBuddy() const {
    ui::ControlState* s = S(this);
    return s ? FromHandle(s->buddy) : nullptr;
}

int CTabCtrl::InsertItem(int index, LPCTSTR text) {
    ui::ControlState* s = S(this);
    if (!s) {
        return -1;
    }
    index = std::clamp(index, 0, static_cast<int>(s->rows.size()));
    ui::ListRow r;
    r.cells.emplace_back(text ? text : L"");
    s->rows.insert(s->rows.begin() + index, std::move(r));
    if (s->current < 0) {
        s->current = 0;
    }
    return index;
}
int CTabCtrl::GetItemCount() const {
    ui::ControlState* s = S(this);
    return s ? static_cast<int>(s->rows.size()) : 0;
}
int CTabCtrl::GetCurSel() const {
    ui::ControlState* s = S(this);
    return s ? s->current : -1;
}
int CTabCtrl::SetCurSel(int index) {
    ui::ControlState* s = S(this);
    if (!RowOk(s, index)) {
        return -1;
    }
    const int old = s->current;
    s->current = index;
    return old;
}
BOOL CTabCtrl::DeleteAllItems() {
    ui::ControlState* s = S(this);
    if (!s) {
        return FALSE;
    }
    s->rows.clear();
    s->current = -1;
    return TRUE;
}

BOOL CToolTipCtrl::Create(CWnd* parent, DWORD style) {
    const RECT r{0, 0, 0, 0};
    return CreateWindowRecord(ui::ControlKind::Custom, L"tooltips_class32", L"", WS_POPUP | style,
                              WS_EX_TOPMOST, r, parent ? parent->m_hWnd : nullptr, 0);
}

BOOL CToolTipCtrl::AddTool(CWnd* tool, LPCTSTR text, LPCRECT, UINT_PTR) {
    ui::ControlState* s = S(tool);
    if (!s) {
        return FALSE;
    }
    s->tooltip = text ? text : L"";
    return TRUE;
}

BOOL CToolTipCtrl::AddTool(CWnd* tool, UINT textId, LPCRECT rect, UINT_PTR id) {
    const std::wstring* t = ui::FindString(textId);
    return AddTool(tool, t ? t->c_str() : L"", rect, id);
}

void CToolTipCtrl::UpdateTipText(LPCTSTR text, CWnd* tool, UINT_PTR id) {
    AddTool(tool, text, nullptr, id);
}

void CToolTipCtrl::DelTool(CWnd* tool, UINT_PTR) {
    if (ui::ControlState* s = S(tool)) {
        s->tooltip.clear();
    }
}

COLORREF CToolTipCtrl::SetTipBkColor(COLORREF c) {
    return c;
}

int CToolTipCtrl::SetMaxTipWidth(int width) {
    return width;
}

CString CToolTipCtrl::TextOf(HWND tool) {
    ui::ControlState* s = ui::StateOf(tool);
    return s ? CString(s->tooltip) : CString();
}

namespace ui {

std::unique_ptr<CWnd> MakeTemporaryWrapper(ControlKind kind) {
    // The class that matches the control, so that the framework's habit of
    // casting GetDlgItem's result to the control class is a valid cast.
    switch (kind) {
    case ControlKind::Static:
    case ControlKind::Picture:
        return std::make_unique<CStatic>();
    case ControlKind::Edit:
        return std::make_unique<CEdit>();
    case ControlKind::Button:
    case ControlKind::CheckBox:
    case ControlKind::RadioButton:
    case ControlKind::GroupBox:
    case ControlKind::BitmapButton:
        return std::make_unique<CButton>();
    case ControlKind::ComboBox:
        return std::make_unique<CComboBox>();
    case ControlKind::ListBox:
        return std::make_unique<CListBox>();
    case ControlKind::ListView:
        return std::make_unique<CListCtrl>();
    case ControlKind::TreeView:
        return std::make_unique<CTreeCtrl>();
    case ControlKind::Slider:
        return std::make_unique<CSliderCtrl>();
    case ControlKind::Spin:
        return std::make_unique<CSpinButtonCtrl>();
    case ControlKind::Tab:
        return std::make_unique<CTabCtrl>();
    default:
        return std::make_unique<CWnd>();
    }
}

} // namespace ui
