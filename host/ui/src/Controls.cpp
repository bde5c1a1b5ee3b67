/*
 * Turns calls on the control classes into Win32 control messages, whose standard handling is
 * ui::DefControlProc, and converts the answers back. Tabs, tooltips and several getters go
 * straight to the window's ui::ControlState instead, so both routes work on the same record, and a
 * window without one gives a neutral result. Owner-drawn buttons take a longer path:
 * PaintOwnerDrawn sends WM_DRAWITEM to the parent, OnChildNotify takes it up for the button, and
 * DrawItem paints. MakeTemporaryWrapper picks the class that fits a control's kind.
 */
#include "ui/Controls.h"

#include <algorithm>

#include "UiInternal.h"

namespace {

// Loads a bitmap button's faces by resource id or name: the up face must
// load, the others are optional.
template <typename Id> BOOL LoadFaces(CBitmapButton& b, Id up, Id down, Id focus, Id disabled) {
    // The old faces go first, so a button can be loaded again, and after a failed load it has no
    // faces rather than a mixture of old and new.
    b.m_bitmap.DeleteObject();
    b.m_bitmapSel.DeleteObject();
    b.m_bitmapFocus.DeleteObject();
    b.m_bitmapDisabled.DeleteObject();
    if (!b.m_bitmap.LoadBitmap(up)) {
        return FALSE;
    }
    // 0 or a null name means that the face is not wanted. A face that is named but fails to load
    // is passed over as well; DrawItem then falls back to another one.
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

} // namespace

// --- CStatic / CEdit / CButton ------------------------------------------------------

HBITMAP CStatic::SetBitmap(HBITMAP bitmap) {
    return reinterpret_cast<HBITMAP>(SendMessage(STM_SETIMAGE, 0, reinterpret_cast<LPARAM>(bitmap)));
}

HBITMAP CStatic::GetBitmap() const {
    // Read from the state, since DefControlProc has no case for fetching the image.
    ui::ControlState* s = ui::StateOf(this);
    return s ? s->image : nullptr;
}

void CEdit::LimitText(int max) {
    SendMessage(EM_LIMITTEXT, static_cast<WPARAM>(max), 0);
}

UINT CEdit::GetLimitText() const {
    ui::ControlState* s = ui::StateOf(this);
    // 30000 stands in when there is no state or no positive limit has been set.
    return s && s->limitText > 0 ? static_cast<UINT>(s->limitText) : 30000;
}

void CEdit::SetSel(int start, int end, BOOL) {
    // A negative position survives the trip through WPARAM and LPARAM, since DefControlProc
    // narrows both back to int; (0, -1) therefore selects the whole text.
    SendMessage(EM_SETSEL, static_cast<WPARAM>(start), static_cast<LPARAM>(end));
}

void CEdit::SetSel(DWORD selection, BOOL noScroll) {
    // The low word is the start and the high word the end. The casts to SHORT turn 0xFFFF into -1,
    // so 0xFFFF0000 means 0 to the end of the text.
    SetSel(static_cast<int>(static_cast<SHORT>(LOWORD(selection))),
           static_cast<int>(static_cast<SHORT>(HIWORD(selection))), noScroll);
}

DWORD CEdit::GetSel() const {
    // Start and end share one DWORD here and stop at 0xFFFF each; the overload with two references
    // gives the full positions.
    return static_cast<DWORD>(::SendMessageW(m_hWnd, EM_GETSEL, 0, 0));
}

void CEdit::GetSel(int& start, int& end) const {
    DWORD s = 0;
    DWORD e = 0;
    ::SendMessageW(m_hWnd, EM_GETSEL, reinterpret_cast<WPARAM>(&s), reinterpret_cast<LPARAM>(&e));
    start = static_cast<int>(s);
    end = static_cast<int>(e);
}

BOOL CEdit::SetReadOnly(BOOL readOnly) {
    // The trailing "|| TRUE" makes the result TRUE whatever ModifyStyle returns, for instance when
    // the field already had the wanted style.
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
    ui::ControlState* s = ui::StateOf(this);
    return s ? s->image : nullptr;
}

UINT CButton::GetButtonStyle() const {
    return GetStyle() & 0xFF;
}

void CButton::SetButtonStyle(UINT style, BOOL) {
    // Replaces the same low byte that GetButtonStyle reads and leaves the window styles above it
    // alone.
    ModifyStyle(0xFF, style & 0xFF);
    if (ui::ControlState* s = ui::StateOf(this)) {
        // The default mark is stored apart from the style bits, so it has to follow each change
        // made here.
        s->isDefault = (style & BS_TYPEMASK) == BS_DEFPUSHBUTTON;
    }
}

// Draws nothing by itself; a class for owner-drawn buttons overrides it, as CBitmapButton does.
void CButton::DrawItem(LPDRAWITEMSTRUCT) {}

BOOL CButton::OnChildNotify(UINT msg, WPARAM, LPARAM lp, LRESULT* result) {
    // An owner-drawn button paints itself when its parent's WM_DRAWITEM is passed on to it. Both
    // the return value and *result report the message as handled; anything else returns FALSE.
    if (msg == WM_DRAWITEM && (GetStyle() & BS_TYPEMASK) == BS_OWNERDRAW) {
        DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lp));
        if (result) {
            *result = TRUE;
        }
        return TRUE;
    }
    return FALSE;
}

BOOL CButton::Create(LPCTSTR caption, DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    // An object stands for one window at a time, so a second Create is refused.
    if (m_hWnd) {
        return FALSE;
    }
    const ui::ControlKind kind =
        (style & BS_TYPEMASK) == BS_OWNERDRAW ? ui::ControlKind::BitmapButton : ui::ControlKind::Button;
    CreateWindowRecord(kind, L"Button", caption, style, 0, rect, parent ? parent->m_hWnd : nullptr,
                       static_cast<int>(id));
    return m_hWnd != nullptr;
}

BOOL CBitmapButton::LoadBitmaps(UINT up, UINT down, UINT focus, UINT disabled) {
    return LoadFaces(*this, up, down, focus, disabled);
}

BOOL CBitmapButton::LoadBitmaps(LPCTSTR up, LPCTSTR down, LPCTSTR focus, LPCTSTR disabled) {
    return LoadFaces(*this, up, down, focus, disabled);
}

void CBitmapButton::SizeToContent() {
    const CSize sz = m_bitmap.GetBitmapDimension();
    // Without a usable width the button keeps its size. The position and the stacking order stay
    // as they are in either case.
    if (sz.cx > 0) {
        SetWindowPos(nullptr, 0, 0, sz.cx, sz.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

// The control's caption names its bitmaps: a button with the text "Play" loads "PlayU", "PlayD",
// "PlayF" and "PlayX" for up, down, focused and disabled. Only the first has to exist.
BOOL CBitmapButton::AutoLoad(UINT id, CWnd* parent) {
    // Comes first, because the caption can be read through this object only once it is attached to
    // the control.
    if (!SubclassDlgItem(id, parent)) {
        return FALSE;
    }
    const CString name = GetWindowTextString();
    if (!LoadBitmaps((name + L"U").GetString(), (name + L"D").GetString(), (name + L"F").GetString(),
                     (name + L"X").GetString())) {
        return FALSE;
    }
    // Switched to owner-drawn only after the faces have loaded; if they fail, the control is
    // already subclassed but keeps its ordinary button style.
    ModifyStyle(BS_TYPEMASK, BS_OWNERDRAW);
    SizeToContent();
    return TRUE;
}

void CBitmapButton::DrawItem(LPDRAWITEMSTRUCT dis) {
    if (!dis) {
        return;
    }
    // The first state that has a loaded face wins, in the order pressed, focused, disabled;
    // otherwise the up face is used. A pressed button with the focus but no down face shows the
    // focus face.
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
    // The bitmap must be out of the memory DC again before it can be deleted or selected into
    // another DC.
    mem.SelectObject(old);
}

namespace ui {

// Shared reading of an item's text: n is the length the control reported for item i, and a
// negative n, the answer to a bad index, empties the text. The message is a parameter because
// combo boxes and list boxes use different ones.
void ReadItemText(const CWnd& box, UINT getText, int i, int n, CString& text) {
    if (n < 0) {
        text.Empty();
        return;
    }
    // One character more than the length, because the control writes the terminator too; the
    // resize below cuts it off again. A text of 3 characters uses a buffer of 4.
    std::wstring buf(static_cast<std::size_t>(n) + 1, L'\0');
    box.SendMessage(getText, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(buf.data()));
    buf.resize(static_cast<std::size_t>(n));
    text = CString(buf);
}

// Asks the parent to have the whole button drawn, pushed or raised. ClickButton calls it twice in
// a row, and the check for a live window covers a button that was destroyed during the first call.
void PaintOwnerDrawn(HWND ctl, bool pushed) {
    if (!IsWindow(ctl)) {
        return;
    }
    DRAWITEMSTRUCT dis{};
    dis.CtlType = ODT_BUTTON;
    dis.CtlID = static_cast<UINT>(GetDlgCtrlID(ctl));
    dis.itemAction = ODA_DRAWENTIRE;
    // The states add up: a pushed button with the focus carries ODS_SELECTED and ODS_FOCUS
    // together, and DrawItem decides which counts.
    dis.itemState = (pushed ? ODS_SELECTED : 0) | (IsWindowEnabled(ctl) ? 0 : ODS_DISABLED) |
                    (GetFocus() == ctl ? ODS_FOCUS : 0);
    dis.hwndItem = ctl;
    HDC dc = ::GetDC(ctl);
    dis.hDC = dc;
    GetClientRect(ctl, &dis.rcItem);
    HWND parent = GetParent(ctl);
    if (parent) {
        // The send is synchronous, so the DC is valid during the handler and is released right
        // after it; a handler must not keep it.
        SendMessageW(parent, WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
    }
    ::ReleaseDC(ctl, dc);
}

} // namespace ui

// --- CComboBox ------------------------------------------------------------------------

int CComboBox::AddString(LPCTSTR t) {
    // The index returned is where the item ended up, which in a sorted box need not be the end.
    return static_cast<int>(SendMessage(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t)));
}
int CComboBox::InsertString(int i, LPCTSTR t) {
    // Puts the item at the given index even in a sorted box; -1 appends it.
    return static_cast<int>(
        SendMessage(CB_INSERTSTRING, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(t)));
}
int CComboBox::DeleteString(UINT i) {
    // Returns the number of items left, or -1 for a bad index.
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
    // -1 clears the selection. The parent is not notified, so a caller that relies on its
    // selection handler must run it itself.
    return static_cast<int>(SendMessage(CB_SETCURSEL, static_cast<WPARAM>(i)));
}
void CComboBox::GetLBText(int i, CString& text) const {
    // The length is asked for first and sizes the buffer; for a bad index it is -1 and the text
    // comes back empty.
    ui::ReadItemText(*this, CB_GETLBTEXT, i, GetLBTextLen(i), text);
}
int CComboBox::GetLBTextLen(int i) const {
    return static_cast<int>(SendMessage(CB_GETLBTEXTLEN, static_cast<WPARAM>(i)));
}
int CComboBox::FindString(int after, LPCTSTR t) const {
    // The search starts behind "after" and wraps round, so -1 searches from the top and a found
    // index can be smaller than "after".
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
    // A bad index gives -1, which looks the same as a stored value of -1; check the index first
    // where that matters.
    return static_cast<DWORD_PTR>(SendMessage(CB_GETITEMDATA, static_cast<WPARAM>(i)));
}
int CComboBox::SetItemData(int i, DWORD_PTR d) {
    return static_cast<int>(SendMessage(CB_SETITEMDATA, static_cast<WPARAM>(i), static_cast<LPARAM>(d)));
}
BOOL CComboBox::LimitText(int max) {
    if (ui::ControlState* s = ui::StateOf(this)) {
        s->limitText = max;
    }
    return TRUE;
}
DWORD CComboBox::GetEditSel() const {
    return static_cast<DWORD>(SendMessage(CB_GETEDITSEL));
}
BOOL CComboBox::SetEditSel(int start, int end) {
    // Each end is cut to 16 bits on the way, which still carries -1 as 0xFFFF. FALSE comes back
    // for a drop-down list, which has no text field.
    return SendMessage(CB_SETEDITSEL, 0, MAKELPARAM(start, end)) == CB_ERR ? FALSE : TRUE;
}

// --- slider / spin / tabs / tooltips ---------------------------------------------------

void CSliderCtrl::SetRange(int lo, int hi, BOOL) {
    SendMessage(TBM_SETRANGEMIN, FALSE, lo);
    SendMessage(TBM_SETRANGEMAX, FALSE, hi);
    // Setting the limits one by one does not move the position, so it is set again to bring it
    // into the new range: position 50 becomes 20 when the range changes to 0..20.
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
    // The upper limit goes into the low word, as UDM_SETRANGE expects. The limits are 16 bits wide
    // here; SetRange32 carries larger ones.
    SendMessage(UDM_SETRANGE, 0, MAKELPARAM(upper, lower));
}
void CSpinButtonCtrl::SetRange32(int lower, int upper) {
    SendMessage(UDM_SETRANGE32, static_cast<WPARAM>(lower), upper);
}
void CSpinButtonCtrl::GetRange32(int& lower, int& upper) const {
    ui::ControlState* s = ui::StateOf(this);
    // Read from the state at full width, whereas UDM_GETRANGE would pack both limits into 16-bit
    // halves.
    lower = s ? s->rangeMin : 0;
    upper = s ? s->rangeMax : 0;
}
int CSpinButtonCtrl::SetPos(int pos) {
    // Returns the position before the change; the new one may have been clamped, so GetPos tells
    // what was really set.
    return static_cast<int>(SendMessage(UDM_SETPOS32, 0, pos));
}
int CSpinButtonCtrl::GetPos() const {
    return static_cast<int>(SendMessage(UDM_GETPOS32));
}
CWnd* CSpinButtonCtrl::SetBuddy(CWnd* buddy) {
    // Returns the previous buddy. Passing null detaches it, and later position changes no longer
    // write to a window.
    return FromHandle(reinterpret_cast<HWND>(
        SendMessage(UDM_SETBUDDY, reinterpret_cast<WPARAM>(buddy ? buddy->m_hWnd : nullptr))));
}
CWnd* CSpinButtonCtrl::GetBuddy() const {
    ui::ControlState* s = ui::StateOf(this);
    return s ? FromHandle(s->buddy) : nullptr;
}

int CTabCtrl::InsertItem(int index, LPCTSTR text) {
    ui::ControlState* s = ui::StateOf(this);
    if (!s) {
        return -1;
    }
    // An index outside the tabs is moved to the nearest end, so -1 inserts at the front, unlike in
    // a combo box, where it appends.
    index = std::clamp(index, 0, static_cast<int>(s->rows.size()));
    ui::ListRow r;
    r.cells.emplace_back(text ? text : L"");
    s->rows.insert(s->rows.begin() + index, std::move(r));
    // The first tab becomes the current one, so a control that had no selection shows a page.
    if (s->current < 0) {
        s->current = 0;
    }
    return index;
}
int CTabCtrl::GetItemCount() const {
    ui::ControlState* s = ui::StateOf(this);
    return s ? static_cast<int>(s->rows.size()) : 0;
}
int CTabCtrl::GetCurSel() const {
    ui::ControlState* s = ui::StateOf(this);
    return s ? s->current : -1;
}
int CTabCtrl::SetCurSel(int index) {
    ui::ControlState* s = ui::StateOf(this);
    if (!ui::RowOk(s, index)) {
        return -1;
    }
    // Returns the previous tab, as the Win32 control does. Nothing is sent to the parent, so
    // switching the page is up to the caller.
    const int old = s->current;
    s->current = index;
    return old;
}
BOOL CTabCtrl::DeleteAllItems() {
    ui::ControlState* s = ui::StateOf(this);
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
    ui::ControlState* s = ui::StateOf(tool);
    if (!s) {
        return FALSE;
    }
    // The text is kept in the state of the tool, not of the tooltip window, so a tool has one
    // text, and adding it again replaces the old one. A null text is stored as empty.
    s->tooltip = text ? text : L"";
    return TRUE;
}

BOOL CToolTipCtrl::AddTool(CWnd* tool, UINT textId, LPCRECT rect, UINT_PTR id) {
    // An unknown string id still registers the tool, with an empty text, and returns TRUE.
    const std::wstring* t = ui::FindString(textId);
    return AddTool(tool, t ? t->c_str() : L"", rect, id);
}

void CToolTipCtrl::UpdateTipText(LPCTSTR text, CWnd* tool, UINT_PTR id) {
    // Updating is the same as adding, because AddTool overwrites the text.
    AddTool(tool, text, nullptr, id);
}

void CToolTipCtrl::DelTool(CWnd* tool, UINT_PTR) {
    if (ui::ControlState* s = ui::StateOf(tool)) {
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
    // Needs nothing but the tool's handle, since the text is stored with the tool. A window
    // without a state gives an empty text.
    ui::ControlState* s = ui::StateOf(tool);
    return s ? CString(s->tooltip) : CString();
}

namespace ui {

// The caller owns the new wrapper, which is not yet attached to a window.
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
        // Bitmap buttons get a plain CButton as well, so casting the wrapper to CBitmapButton is
        // not valid; AutoLoad on a CBitmapButton of one's own is the way to the faces.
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
        // Custom windows and ActiveX controls have no control class here and get the base class.
        return std::make_unique<CWnd>();
    }
}

} // namespace ui
