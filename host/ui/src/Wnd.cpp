/*
 * Ties CWnd objects to window handles and turns window messages into virtual calls.
 * FrameworkWindowProc finds the object linked to a handle, records the message in m_current and
 * calls WindowProc, which offers notifications to the child control's object before the window's
 * own handlers. Handlers that want the standard behaviour call Default, which passes the recorded
 * message on to ui::DefControlProc. The link lives in the window's data: `object` receives the
 * messages, and `temporary` holds a wrapper made on demand for windows no program object has
 * claimed. Much of the rest forwards to the platform call of the same name.
 */
#include "ui/Wnd.h"

#include <cwchar>

#include "ui/Dialog.h"
#include "ui/MessageBox.h"
#include "UiInternal.h"

using ui::DataOf;
using ui::EnsureData;

LRESULT FrameworkWindowProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    ui::WindowData* d = DataOf(h);
    CWnd* w = d ? d->object : nullptr;
    LRESULT r = 0;
    if (w) {
        // A handler may send further messages to the same window. Restoring the outer message
        // afterwards lets a later Default in the outer handler still pass on the right one.
        const CWnd::CurrentMsg saved = w->m_current;
        w->m_current = CWnd::CurrentMsg{msg, wp, lp};
        r = w->WindowProc(msg, wp, lp);
        // The handler may have destroyed the window and its object, so `w` is touched again only
        // while the handle still has the same data.
        if (DataOf(h) == d) {
            w->m_current = saved;
        }
    } else {
        r = ui::DefControlProc(h, msg, wp, lp);
    }
    // This is the last message a window gets, so its menu and data are dropped only after the
    // handlers have run. Nothing may use `d` from here on.
    if (msg == WM_NCDESTROY) {
        ui::DropSystemMenu(h);
        ui::DropWindowData(h);
    }
    return r;
}

// Destroys the window only if this object is the one linked to it, so an object that was detached
// or replaced leaves the window alone. The same holds for the window's own temporary wrapper,
// which belongs to the window's data and not the other way round.
CWnd::~CWnd() {
    if (m_hWnd && IsWindow(m_hWnd)) {
        ui::WindowData* d = DataOf(m_hWnd);
        if (d && d->object == this) {
            // The object goes first: the window goes with it, without calling back into it.
            d->object = nullptr;
            if (!d->temporary || d->temporary.get() != this) {
                ::DestroyWindow(m_hWnd);
            }
        }
    }
}

// Returns only an object the program attached itself, and null for a temporary wrapper. With
// neither object nor wrapper both pointers are null, compare equal and also give null. Unlike
// FromHandle it creates nothing, which suits the lookups made while messages are dispatched.
CWnd* CWnd::FromHandlePermanent(HWND h) {
    ui::WindowData* d = DataOf(h);
    return d && d->object != d->temporary.get() ? d->object : nullptr;
}

// Gives any live window an object, making a wrapper that fits the control's kind when there is
// none. The window's data owns the wrapper, so callers must not delete it or keep it beyond the
// window's life. Once linked, the wrapper's WindowProc handles the window's messages.
CWnd* CWnd::FromHandle(HWND h) {
    if (!h || !IsWindow(h)) {
        return nullptr;
    }
    ui::WindowData& d = EnsureData(h);
    if (d.object) {
        return d.object;
    }
    // A wrapper made earlier is used again, so pointers handed out before stay valid.
    if (!d.temporary) {
        d.temporary = ui::MakeTemporaryWrapper(d.state.kind);
        d.temporary->m_hWnd = h;
    }
    d.object = d.temporary.get();
    return d.object;
}

// Takes the link over from whatever object held it. The former object keeps its m_hWnd, but its
// destructor and Detach both compare `object` with `this` and so leave the new link alone.
BOOL CWnd::Attach(HWND h) {
    if (!h || !IsWindow(h)) {
        return FALSE;
    }
    EnsureData(h).object = this;
    m_hWnd = h;
    return TRUE;
}

HWND CWnd::Detach() {
    HWND h = m_hWnd;
    if (ui::WindowData* d = DataOf(h)) {
        if (d->object == this) {
            // The link falls back to the temporary wrapper if one was made earlier, otherwise to
            // null, and then FrameworkWindowProc goes straight to the default control procedure.
            d->object = d->temporary.get();
        }
    }
    m_hWnd = nullptr;
    return h;
}

// A control that does not exist gives a null handle, which Attach refuses, so the result is FALSE
// as it is for a null parent.
BOOL CWnd::SubclassDlgItem(UINT id, CWnd* parent) {
    return parent ? SubclassWindow(::GetDlgItem(parent->m_hWnd, static_cast<int>(id))) : FALSE;
}

// No window procedure is exchanged: windows made by CreateWindowRecord already run through
// FrameworkWindowProc, so linking the object is enough to receive their messages.
BOOL CWnd::SubclassWindow(HWND h) {
    return Attach(h);
}

BOOL CWnd::CreateWindowRecord(ui::ControlKind kind, LPCTSTR className, LPCTSTR title, DWORD style,
                              DWORD exStyle, const RECT& rect, HWND parent, int id) {
    win::WindowDesc d;
    // A null or empty class name falls back to the standard one for the control's kind.
    d.className = className && *className ? className : ui::ClassNameOf(kind);
    d.title = title ? title : L"";
    d.style = style;
    d.exStyle = exStyle;
    d.rect = rect;
    d.parent = parent;
    d.id = id;
    d.handler = FrameworkWindowProc;
    HWND h = win::CreateWindowRecord(d);
    // The kind and the object are set before the caller sends anything, so the WM_CREATE from
    // CreateEx already reaches this object's OnCreate.
    ui::WindowData& wd = EnsureData(h);
    wd.state.kind = kind;
    wd.object = this;
    m_hWnd = h;
    return TRUE;
}

BOOL CWnd::Create(LPCTSTR className, LPCTSTR title, DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CreateEx(0, className, title, style, rect, parent, id);
}

BOOL CWnd::CreateEx(DWORD exStyle, LPCTSTR className, LPCTSTR title, DWORD style, const RECT& rect,
                    CWnd* parent, UINT id) {
    // One object stands for one window at a time; a second creation on the same object is refused.
    if (m_hWnd) {
        return FALSE;
    }
    CreateWindowRecord(ui::ControlKind::Custom, className, title, style, exStyle, rect,
                       parent ? parent->m_hWnd : nullptr, static_cast<int>(id));
    // OnCreate can veto the creation by returning -1: the window is destroyed again and the caller
    // gets FALSE. The message carries no creation data, so OnCreate receives a null pointer.
    if (SendMessage(WM_CREATE, 0, 0) == -1) {
        DestroyWindow();
        return FALSE;
    }
    return TRUE;
}

BOOL CWnd::DestroyWindow() {
    if (!m_hWnd) {
        return FALSE;
    }
    return ::DestroyWindow(m_hWnd);
}

void CWnd::SetWindowText(LPCTSTR text) {
    ::SetWindowTextW(m_hWnd, text);
}

void CWnd::GetWindowText(CString& text) const {
    const int n = GetWindowTextLength();
    // One more character than the length leaves room for the terminating null. The text is then
    // cut at the first null, as fewer characters may have been copied than the length promised.
    std::wstring buf(static_cast<std::size_t>(n) + 1, L'\0');
    ::GetWindowTextW(m_hWnd, buf.data(), n + 1);
    buf.resize(std::wcslen(buf.c_str()));
    text = CString(buf);
}

int CWnd::GetWindowText(LPTSTR buf, int max) const {
    return ::GetWindowTextW(m_hWnd, buf, max);
}

CString CWnd::GetWindowTextString() const {
    CString s;
    GetWindowText(s);
    return s;
}

int CWnd::GetWindowTextLength() const {
    return ::GetWindowTextLengthW(m_hWnd);
}

BOOL CWnd::EnableWindow(BOOL enable) {
    return ::EnableWindow(m_hWnd, enable);
}

BOOL CWnd::IsWindowEnabled() const {
    return ::IsWindowEnabled(m_hWnd);
}

BOOL CWnd::ShowWindow(int cmd) {
    return ::ShowWindow(m_hWnd, cmd);
}

BOOL CWnd::IsWindowVisible() const {
    return ::IsWindowVisible(m_hWnd);
}

BOOL CWnd::IsIconic() const {
    return ::IsIconic(m_hWnd);
}

BOOL CWnd::IsZoomed() const {
    return ::IsZoomed(m_hWnd);
}

DWORD CWnd::GetStyle() const {
    return static_cast<DWORD>(::GetWindowLongW(m_hWnd, GWL_STYLE));
}

DWORD CWnd::GetExStyle() const {
    return static_cast<DWORD>(::GetWindowLongW(m_hWnd, GWL_EXSTYLE));
}

// Bits are removed before others are added, so a bit named in both ends up set: 0x5 without 0x1
// and with 0x2 becomes 0x6. FALSE means that nothing changed. SetWindowPos is called only for
// non-zero flags, and the flags added there keep size, place, order and activation as they were.
BOOL CWnd::ModifyStyle(DWORD remove, DWORD add, UINT flags) {
    const DWORD old = GetStyle();
    const DWORD now = (old & ~remove) | add;
    if (old == now) {
        return FALSE;
    }
    ::SetWindowLongW(m_hWnd, GWL_STYLE, static_cast<LONG>(now));
    if (flags) {
        ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0,
                       flags | SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    return TRUE;
}

// Follows the same rules as ModifyStyle, applied to the extended style.
BOOL CWnd::ModifyStyleEx(DWORD remove, DWORD add, UINT flags) {
    const DWORD old = GetExStyle();
    const DWORD now = (old & ~remove) | add;
    if (old == now) {
        return FALSE;
    }
    ::SetWindowLongW(m_hWnd, GWL_EXSTYLE, static_cast<LONG>(now));
    if (flags) {
        ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0,
                       flags | SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    return TRUE;
}

int CWnd::GetDlgCtrlID() const {
    return ::GetDlgCtrlID(m_hWnd);
}

// Returns the previous id, as SetWindowLong hands back the value it replaced.
int CWnd::SetDlgCtrlID(int id) {
    return static_cast<int>(::SetWindowLongW(m_hWnd, GWL_ID, id));
}

CWnd* CWnd::GetParent() const {
    return FromHandle(::GetParent(m_hWnd));
}

// Returns the previous parent, or null if there was none. A null `parent` passes a null handle on.
CWnd* CWnd::SetParent(CWnd* parent) {
    HWND old = ::SetParent(m_hWnd, parent ? parent->m_hWnd : nullptr);
    return FromHandle(old);
}

// Climbs until a window has no parent; a window without one gives its own object.
CWnd* CWnd::GetTopLevelParent() const {
    HWND h = m_hWnd;
    while (::GetParent(h)) {
        h = ::GetParent(h);
    }
    return FromHandle(h);
}

CWnd* CWnd::GetDesktopWindow() {
    // One shared object serves all callers and gets its handle anew on each call. It is not
    // entered in the window's data, so it receives no messages and its destructor does not try to
    // destroy the desktop.
    static CWnd desktop;
    desktop.m_hWnd = ::GetDesktopWindow();
    return &desktop;
}

CWnd* CWnd::GetFocus() {
    return FromHandle(::GetFocus());
}

CWnd* CWnd::GetForegroundWindow() {
    return FromHandle(::GetForegroundWindow());
}

CWnd* CWnd::GetActiveWindow() {
    return FromHandle(::GetActiveWindow());
}

CWnd* CWnd::SetFocus() {
    return FromHandle(::SetFocus(m_hWnd));
}

BOOL CWnd::SetForegroundWindow() {
    return ::SetForegroundWindow(m_hWnd);
}

void CWnd::BringWindowToTop() {
    ::BringWindowToTop(m_hWnd);
}

void CWnd::GetWindowRect(LPRECT r) const {
    ::GetWindowRect(m_hWnd, r);
}

void CWnd::GetClientRect(LPRECT r) const {
    ::GetClientRect(m_hWnd, r);
}

void CWnd::MoveWindow(int x, int y, int w, int h, BOOL repaint) {
    ::MoveWindow(m_hWnd, x, y, w, h, repaint);
}

void CWnd::MoveWindow(LPCRECT r, BOOL repaint) {
    if (r) {
        ::MoveWindow(m_hWnd, r->left, r->top, r->right - r->left, r->bottom - r->top, repaint);
    }
}

// These carry the platform's special insert-after values, so that SetWindowPos can take them as
// `after` just like a real window.
const CWnd CWnd::wndTop(HWND_TOP);
const CWnd CWnd::wndBottom(HWND_BOTTOM);
const CWnd CWnd::wndTopMost(HWND_TOPMOST);
const CWnd CWnd::wndNoTopMost(HWND_NOTOPMOST);

CWnd* CWnd::FindWindow(LPCTSTR className, LPCTSTR windowName) {
    return FromHandle(::FindWindowW(className, windowName));
}

// A null `after` passes a null handle, which has the same value as HWND_TOP. Callers who want the
// order kept must include SWP_NOZORDER.
BOOL CWnd::SetWindowPos(const CWnd* after, int x, int y, int cx, int cy, UINT flags) {
    return ::SetWindowPos(m_hWnd, after ? after->m_hWnd : nullptr, x, y, cx, cy, flags);
}

void CWnd::ClientToScreen(LPPOINT p) const {
    ::ClientToScreen(m_hWnd, p);
}

// The platform call converts single points, so the two corners are converted one after the other.
void CWnd::ClientToScreen(LPRECT r) const {
    POINT a{r->left, r->top};
    POINT b{r->right, r->bottom};
    ::ClientToScreen(m_hWnd, &a);
    ::ClientToScreen(m_hWnd, &b);
    *r = RECT{a.x, a.y, b.x, b.y};
}

void CWnd::ScreenToClient(LPPOINT p) const {
    ::ScreenToClient(m_hWnd, p);
}

void CWnd::ScreenToClient(LPRECT r) const {
    POINT a{r->left, r->top};
    POINT b{r->right, r->bottom};
    ::ScreenToClient(m_hWnd, &a);
    ::ScreenToClient(m_hWnd, &b);
    *r = RECT{a.x, a.y, b.x, b.y};
}

void CWnd::CenterWindow(CWnd* alternateOwner) {
    RECT me{};
    ::GetWindowRect(m_hWnd, &me);
    RECT area{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    // The given owner comes first, then the parent. If neither is a live window, the area stays
    // the whole screen.
    HWND owner = alternateOwner ? alternateOwner->m_hWnd : ::GetParent(m_hWnd);
    if (owner && IsWindow(owner)) {
        ::GetWindowRect(owner, &area);
    }
    // The size is kept and only the place changes: over an owner from 100 to 500, a window 200
    // wide gets its left edge at (100 + 500 - 200) / 2 = 200.
    const int w = me.right - me.left;
    const int h = me.bottom - me.top;
    ::MoveWindow(m_hWnd, (area.left + area.right - w) / 2, (area.top + area.bottom - h) / 2, w, h, TRUE);
}

void CWnd::Invalidate(BOOL erase) {
    ::InvalidateRect(m_hWnd, nullptr, erase);
}

void CWnd::InvalidateRect(LPCRECT r, BOOL erase) {
    ::InvalidateRect(m_hWnd, r, erase);
}

void CWnd::UpdateWindow() {
    ::UpdateWindow(m_hWnd);
}

// The arguments have no effect: this does the same as UpdateWindow.
BOOL CWnd::RedrawWindow(LPCRECT, void*, UINT) {
    return ::UpdateWindow(m_hWnd);
}

// The caller holds the new object until it passes it to ReleaseDC, which deletes it.
CDC* CWnd::GetDC() {
    auto* dc = new CClientDC(this);
    return dc;
}

// Use it only for pointers from GetDC, as the object is deleted here. Null is harmless, and the
// result is always 1.
int CWnd::ReleaseDC(CDC* dc) {
    delete dc;
    return 1;
}

void CWnd::SetFont(CFont*, BOOL) {}

// SetFont keeps nothing, so there is never a font to return and callers must expect null.
CFont* CWnd::GetFont() const {
    return nullptr;
}

CWnd* CWnd::GetDlgItem(int id) const {
    return FromHandle(::GetDlgItem(m_hWnd, id));
}

void CWnd::SetDlgItemText(int id, LPCTSTR text) {
    ::SetWindowTextW(::GetDlgItem(m_hWnd, id), text);
}

int CWnd::GetDlgItemText(int id, CString& text) const {
    CWnd* w = GetDlgItem(id);
    // Emptied first, so a missing control gives an empty text and length 0 and not the caller's
    // old content.
    text.Empty();
    if (w) {
        w->GetWindowText(text);
    }
    return text.GetLength();
}

int CWnd::GetDlgItemText(int id, LPTSTR buf, int max) const {
    return ::GetWindowTextW(::GetDlgItem(m_hWnd, id), buf, max);
}

UINT CWnd::GetDlgItemInt(int id, BOOL* translated, BOOL isSigned) const {
    CString s;
    GetDlgItemText(id, s);
    s.Trim();
    wchar_t* end = nullptr;
    const std::wstring& t = s.str();
    // Signed and unsigned texts need different parsers to cover their full ranges. A signed "-5"
    // comes back as the UINT with the same bits, which the caller casts to int again.
    long long v = isSigned ? std::wcstoll(t.c_str(), &end, 10)
                           : static_cast<long long>(std::wcstoull(t.c_str(), &end, 10));
    // The whole trimmed text must be a number: "12" passes, while "12a" and an empty text give 0
    // with `translated` FALSE. Since "0" also gives 0, only `translated` tells the two apart. The
    // minus sign is refused for unsigned values because wcstoull would accept it and wrap around.
    const bool ok = !t.empty() && end && *end == L'\0' && (isSigned || t[0] != L'-');
    if (translated) {
        *translated = ok ? TRUE : FALSE;
    }
    return ok ? static_cast<UINT>(v) : 0;
}

void CWnd::SetDlgItemInt(int id, UINT value, BOOL isSigned) {
    // The same bits read differently by sign: 0xFFFFFFFF is written as "-1" when signed and as
    // "4294967295" otherwise.
    const std::wstring t = isSigned ? std::to_wstring(static_cast<int>(value)) : std::to_wstring(value);
    SetDlgItemText(id, t.c_str());
}

void CWnd::CheckDlgButton(int id, UINT check) {
    SendDlgItemMessage(id, BM_SETCHECK, check, 0);
}

UINT CWnd::IsDlgButtonChecked(int id) const {
    return static_cast<UINT>(SendDlgItemMessage(id, BM_GETCHECK, 0, 0));
}

// Both ends of the range are included, and every button in it is set or cleared. If `check` lies
// outside the range, all of them end up cleared.
void CWnd::CheckRadioButton(int first, int last, int check) {
    for (int id = first; id <= last; ++id) {
        CheckDlgButton(id, id == check ? BST_CHECKED : BST_UNCHECKED);
    }
}

// Returns the first checked id in the range, or 0 when there is none, so 0 is no usable id for a
// button in such a group.
int CWnd::GetCheckedRadioButton(int first, int last) const {
    for (int id = first; id <= last; ++id) {
        if (IsDlgButtonChecked(id) == BST_CHECKED) {
            return id;
        }
    }
    return 0;
}

LRESULT CWnd::SendMessage(UINT msg, WPARAM wp, LPARAM lp) const {
    return ::SendMessageW(m_hWnd, msg, wp, lp);
}

BOOL CWnd::PostMessage(UINT msg, WPARAM wp, LPARAM lp) const {
    return ::PostMessageW(m_hWnd, msg, wp, lp);
}

LRESULT CWnd::SendDlgItemMessage(int id, UINT msg, WPARAM wp, LPARAM lp) const {
    return ::SendMessageW(::GetDlgItem(m_hWnd, id), msg, wp, lp);
}

UINT_PTR CWnd::SetTimer(UINT_PTR id, UINT elapse, TIMERPROC proc) {
    return ::SetTimer(m_hWnd, id, elapse, proc);
}

BOOL CWnd::KillTimer(UINT_PTR id) {
    return ::KillTimer(m_hWnd, id);
}

int CWnd::MessageBox(LPCTSTR text, LPCTSTR caption, UINT type) {
    return ::MessageBoxW(m_hWnd, text, caption, type);
}

BOOL CWnd::EnableToolTips(BOOL) {
    return TRUE;
}

// One DoDataExchange override serves both directions, chosen by the flag in `dx`. It gives up by
// throwing CUserException, which becomes FALSE here; values already moved are not put back, and
// other exceptions pass through to the caller.
BOOL CWnd::UpdateData(BOOL saveAndValidate) {
    CDataExchange dx(this, saveAndValidate);
    try {
        DoDataExchange(&dx);
    } catch (const CUserException&) {
        return FALSE;
    }
    return TRUE;
}

void CWnd::DoDataExchange(CDataExchange*) {}

LRESULT CWnd::DefWindowProc(UINT msg, WPARAM wp, LPARAM lp) {
    return ui::DefControlProc(m_hWnd, msg, wp, lp);
}

// Sends on the message as FrameworkWindowProc recorded it, even if a handler was called with
// changed values. It therefore makes sense only while a message is being handled.
LRESULT CWnd::Default() {
    return DefWindowProc(m_current.msg, m_current.wp, m_current.lp);
}

LRESULT CWnd::WindowProc(UINT msg, WPARAM wp, LPARAM lp) {
    // These macros keep the sign, which matters for positions left of or above the origin.
    const auto point = [lp] { return CPoint(GET_X_LPARAM(lp), GET_Y_LPARAM(lp)); };
    switch (msg) {
    case WM_COMMAND: {
        // The control itself first (reflection), then this window.
        HWND ctl = reinterpret_cast<HWND>(lp);
        if (CWnd* child = ctl ? FromHandlePermanent(ctl) : nullptr) {
            LRESULT r = 0;
            if (child != this && child->OnChildNotify(msg, wp, lp, &r)) {
                return r;
            }
        }
        // Menu commands have no control handle, so they skip the step above and start here. Only a
        // command that no handler took goes on to the default procedure.
        return OnCommand(wp, lp) ? 0 : Default();
    }
    case WM_NOTIFY: {
        auto* hdr = reinterpret_cast<NMHDR*>(lp);
        LRESULT r = 0;
        if (CWnd* child = hdr ? FromHandlePermanent(hdr->hwndFrom) : nullptr) {
            if (child != this && child->OnChildNotify(msg, wp, lp, &r)) {
                return r;
            }
        }
        // A child that declined may still have written a result, so it is cleared before the
        // window's own handler sees it.
        r = 0;
        if (OnNotify(wp, lp, &r)) {
            return r;
        }
        return Default();
    }
    case WM_DRAWITEM: {
        auto* dis = reinterpret_cast<LPDRAWITEMSTRUCT>(lp);
        if (CWnd* child = dis ? FromHandlePermanent(dis->hwndItem) : nullptr) {
            LRESULT r = 0;
            if (child != this && child->OnChildNotify(msg, wp, lp, &r)) {
                // Whatever the child wrote as its result, the sender learns only that the item was
                // drawn.
                return TRUE;
            }
        }
        OnDrawItem(static_cast<int>(wp), dis);
        return TRUE;
    }
    case WM_CREATE:
        return OnCreate(reinterpret_cast<void*>(lp));
    case WM_DESTROY:
        OnDestroy();
        return 0;
    case WM_CLOSE:
        OnClose();
        return 0;
    case WM_PAINT:
        OnPaint();
        return 0;
    case WM_ERASEBKGND: {
        CDC dc;
        dc.Attach(reinterpret_cast<HDC>(wp));
        const BOOL r = OnEraseBkgnd(&dc);
        // The handle belongs to the sender, so the wrapper must let go of it before it is
        // destroyed at the end of this block.
        dc.Detach();
        return r;
    }
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORMSGBOX: {
        CDC dc;
        dc.Attach(reinterpret_cast<HDC>(wp));
        // The colour messages are numbered in a row from WM_CTLCOLORMSGBOX, so the difference is
        // the control type that OnCtlColor expects: WM_CTLCOLORSTATIC gives 6, which is
        // CTLCOLOR_STATIC.
        HBRUSH b = OnCtlColor(&dc, FromHandle(reinterpret_cast<HWND>(lp)), msg - WM_CTLCOLORMSGBOX);
        dc.Detach();
        return reinterpret_cast<LRESULT>(b);
    }
    case WM_TIMER:
        OnTimer(wp);
        return 0;
    case WM_LBUTTONDOWN:
        OnLButtonDown(static_cast<UINT>(wp), point());
        return 0;
    case WM_LBUTTONUP:
        OnLButtonUp(static_cast<UINT>(wp), point());
        return 0;
    case WM_LBUTTONDBLCLK:
        OnLButtonDblClk(static_cast<UINT>(wp), point());
        return 0;
    case WM_RBUTTONDOWN:
        OnRButtonDown(static_cast<UINT>(wp), point());
        return 0;
    case WM_RBUTTONUP:
        OnRButtonUp(static_cast<UINT>(wp), point());
        return 0;
    case WM_MOUSEMOVE:
        OnMouseMove(static_cast<UINT>(wp), point());
        return 0;
    case WM_NCMOUSEMOVE:
        OnNcMouseMove(static_cast<UINT>(wp), point());
        return 0;
    case WM_KEYDOWN:
        // The low word is the repeat count, the high word the key flags.
        OnKeyDown(static_cast<UINT>(wp), LOWORD(static_cast<std::uintptr_t>(lp)),
                  HIWORD(static_cast<std::uintptr_t>(lp)));
        return 0;
    case WM_SETFOCUS:
        OnSetFocus(FromHandle(reinterpret_cast<HWND>(wp)));
        return 0;
    case WM_KILLFOCUS:
        OnKillFocus(FromHandle(reinterpret_cast<HWND>(wp)));
        return 0;
    case WM_ACTIVATE:
        // The low word tells how the window is activated, the high word whether it is minimized.
        OnActivate(LOWORD(wp), FromHandle(reinterpret_cast<HWND>(lp)), HIWORD(wp));
        return 0;
    case WM_ACTIVATEAPP:
        OnActivateApp(static_cast<BOOL>(wp), static_cast<DWORD>(lp));
        return 0;
    case WM_SYSCOMMAND:
        OnSysCommand(static_cast<UINT>(wp), lp);
        return 0;
    case WM_SIZE:
        OnSize(static_cast<UINT>(wp), GET_X_LPARAM(lp), GET_Y_LPARAM(lp));
        return 0;
    case WM_MOVE:
        OnMove(GET_X_LPARAM(lp), GET_Y_LPARAM(lp));
        return 0;
    case WM_SHOWWINDOW:
        OnShowWindow(static_cast<BOOL>(wp), static_cast<UINT>(lp));
        return 0;
    case WM_HSCROLL:
        OnHScroll(LOWORD(wp), HIWORD(wp), FromHandle(reinterpret_cast<HWND>(lp)));
        return 0;
    case WM_VSCROLL:
        OnVScroll(LOWORD(wp), HIWORD(wp), FromHandle(reinterpret_cast<HWND>(lp)));
        return 0;
    case WM_COPYDATA:
        return OnCopyData(FromHandle(reinterpret_cast<HWND>(wp)), reinterpret_cast<COPYDATASTRUCT*>(lp));
    default: {
        LRESULT r = 0;
        // At this point the message map is asked only for messages from WM_USER up. A lower
        // message without a case above goes to the default procedure even if the map has an entry
        // for it.
        if (msg >= WM_USER && ui::DispatchMessageMap(this, GetMessageMap(), msg, wp, lp, &r, false)) {
            return r;
        }
        return DefWindowProc(msg, wp, lp);
    }
    }
}

BOOL CWnd::OnCommand(WPARAM wp, LPARAM lp) {
    LRESULT r = 0;
    return ui::DispatchMessageMap(this, GetMessageMap(), WM_COMMAND, wp, lp, &r, false) ? TRUE : FALSE;
}
BOOL CWnd::OnNotify(WPARAM wp, LPARAM lp, LRESULT* result) {
    return ui::DispatchMessageMap(this, GetMessageMap(), WM_NOTIFY, wp, lp, result, false) ? TRUE : FALSE;
}
// Any result but -1 lets CreateEx go on.
int CWnd::OnCreate(void*) {
    return 0;
}
void CWnd::OnDestroy() {
    Default();
}
void CWnd::OnClose() {
    Default();
}
void CWnd::OnPaint() {
    // Validates the window as the platform's default does; nothing to draw.
    PAINTSTRUCT ps;
    ::BeginPaint(m_hWnd, &ps);
    ::EndPaint(m_hWnd, &ps);
}
// Returns TRUE even without a device context, which tells the sender that the background needs no
// further erasing.
BOOL CWnd::OnEraseBkgnd(CDC* dc) {
    if (dc && dc->m_hDC) {
        RECT r{};
        ::GetClientRect(m_hWnd, &r);
        dc->FillSolidRect(&r, GetSysColor(COLOR_BTNFACE));
    }
    return TRUE;
}
// This is a system brush, so whoever receives it must not delete it.
HBRUSH CWnd::OnCtlColor(CDC*, CWnd*, UINT) {
    return GetSysColorBrush(COLOR_BTNFACE);
}
void CWnd::OnDrawItem(int, LPDRAWITEMSTRUCT) {}
// For the empty handlers here WindowProc returns 0 without asking the default procedure. An
// override that wants the standard behaviour as well must call Default itself.
void CWnd::OnTimer(UINT_PTR) {}
void CWnd::OnLButtonDown(UINT, CPoint) {}
void CWnd::OnLButtonUp(UINT, CPoint) {}
void CWnd::OnLButtonDblClk(UINT, CPoint) {}
void CWnd::OnRButtonDown(UINT, CPoint) {}
void CWnd::OnRButtonUp(UINT, CPoint) {}
void CWnd::OnMouseMove(UINT, CPoint) {}
void CWnd::OnNcMouseMove(UINT, CPoint) {}
void CWnd::OnKeyDown(UINT, UINT, UINT) {}
// The window's own procedure sees the focus move too: a control tells its
// parent (EN_SETFOCUS, CBN_KILLFOCUS ...).
void CWnd::OnSetFocus(CWnd*) {
    Default();
}
void CWnd::OnKillFocus(CWnd*) {
    Default();
}
void CWnd::OnActivate(UINT, CWnd*, BOOL) {}
void CWnd::OnActivateApp(BOOL, DWORD) {}
// System commands such as moving or closing are carried out by the default procedure, so an
// override must call this for commands it does not handle.
void CWnd::OnSysCommand(UINT, LPARAM) {
    Default();
}
void CWnd::OnSize(UINT, int, int) {}
void CWnd::OnMove(int, int) {}
void CWnd::OnShowWindow(BOOL, UINT) {}
void CWnd::OnHScroll(UINT, UINT, CWnd*) {}
void CWnd::OnVScroll(UINT, UINT, CWnd*) {}
// FALSE tells the sender that the data was not taken.
BOOL CWnd::OnCopyData(CWnd*, COPYDATASTRUCT*) {
    return FALSE;
}
// The last argument `true` marks the lookup as one for reflected messages, in contrast to
// OnCommand and OnNotify. Only WM_NOTIFY is looked up; WM_COMMAND and WM_DRAWITEM are declined and
// stay with the parent unless a derived class overrides this.
BOOL CWnd::OnChildNotify(UINT msg, WPARAM wp, LPARAM lp, LRESULT* result) {
    return msg == WM_NOTIFY && ui::DispatchMessageMap(this, GetMessageMap(), msg, wp, lp, result, true)
               ? TRUE
               : FALSE;
}

void CWnd::PostNcDestroy() {}
