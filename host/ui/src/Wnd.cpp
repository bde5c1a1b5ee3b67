#include "ui/Wnd.h"

#include <algorithm>
#include <cwchar>
#include <map>

#include "ui/Dialog.h"
#include "ui/MessageBox.h"
#include "UiInternal.h"
#include "win/CodePage.h"
#include "win/TextCodec.h"
#include "win/WindowRecords.h"

namespace ui {

namespace {

struct WindowData {
    ControlState state;
    CWnd* object = nullptr;
    std::unique_ptr<CWnd> temporary;
};

// Lives as long as the process: window objects with static lifetime go last.
std::map<HWND, std::unique_ptr<WindowData>>& Data() {
    static auto* data = new std::map<HWND, std::unique_ptr<WindowData>>;
    return *data;
}

WindowData* DataOf(HWND h) {
    auto it = Data().find(h);
    return it == Data().end() ? nullptr : it->second.get();
}

WindowData& EnsureData(HWND h) {
    auto& d = Data()[h];
    if (!d) {
        d = std::make_unique<WindowData>();
    }
    return *d;
}

const wchar_t* ClassNameOf(ControlKind k) {
    switch (k) {
    case ControlKind::Static:
    case ControlKind::Picture:
        return L"Static";
    case ControlKind::Edit:
        return L"Edit";
    case ControlKind::Button:
    case ControlKind::CheckBox:
    case ControlKind::RadioButton:
    case ControlKind::GroupBox:
    case ControlKind::BitmapButton:
        return L"Button";
    case ControlKind::ComboBox:
        return L"ComboBox";
    case ControlKind::ListBox:
        return L"ListBox";
    case ControlKind::ListView:
        return L"SysListView32";
    case ControlKind::TreeView:
        return L"SysTreeView32";
    case ControlKind::Slider:
        return L"msctls_trackbar32";
    case ControlKind::Spin:
        return L"msctls_updown32";
    case ControlKind::Tab:
        return L"SysTabControl32";
    case ControlKind::Custom:
        return L"CorvaneWnd";
    }
    return L"CorvaneWnd";
}

int FindRow(const std::vector<ListRow>& rows, const wchar_t* text, int after, bool exact) {
    if (!text) {
        return -1;
    }
    const std::wstring t(text);
    const int n = static_cast<int>(rows.size());
    for (int k = 0; k < n; ++k) {
        const int i = (after + 1 + k) % n;
        const std::wstring& cell = rows[static_cast<std::size_t>(i)].cells.empty()
                                       ? std::wstring()
                                       : rows[static_cast<std::size_t>(i)].cells[0];
        if (exact ? win::EqualNoCase(cell, t) : win::EqualNoCase(cell.substr(0, t.size()), t)) {
            return i;
        }
    }
    return -1;
}

int InsertSorted(std::vector<ListRow>& rows, ListRow row, bool sorted, int at) {
    int pos = at < 0 || at > static_cast<int>(rows.size()) ? static_cast<int>(rows.size()) : at;
    if (sorted) {
        pos = 0;
        while (pos < static_cast<int>(rows.size()) &&
               win::CompareNoCase(rows[static_cast<std::size_t>(pos)].cells[0], row.cells[0]) <= 0) {
            ++pos;
        }
    }
    rows.insert(rows.begin() + pos, std::move(row));
    return pos;
}

LRESULT CopyText(const std::wstring& s, WPARAM max, LPARAM buf) {
    auto* out = reinterpret_cast<wchar_t*>(buf);
    if (!out) {
        return static_cast<LRESULT>(s.size());
    }
    const std::size_t n = max ? std::min<std::size_t>(s.size(), max - 1) : s.size();
    std::wmemcpy(out, s.data(), n);
    out[n] = L'\0';
    return static_cast<LRESULT>(n);
}

} // namespace

TreeNode* ControlState::node(HTREEITEM h) {
    for (auto& [k, n] : treeNodes) {
        if (k == h) {
            return &n;
        }
    }
    return nullptr;
}

const TreeNode* ControlState::node(HTREEITEM h) const {
    return const_cast<ControlState*>(this)->node(h);
}

ControlState* StateOf(HWND h) {
    WindowData* d = DataOf(h);
    return d && IsWindow(h) ? &d->state : nullptr;
}

RECT DialogUnitsToPixels(int x, int y, int cx, int cy) {
    auto px = [](int u) { return (u * 6 + 2) / 4; };
    auto py = [](int u) { return (u * 13 + 4) / 8; };
    return RECT{px(x), py(y), px(x + cx), py(y + cy)};
}

HWND CreateControl(HWND parent, const ControlTemplate& t, const RECT& pixels) {
    win::WindowDesc d;
    d.className = ClassNameOf(t.kind);
    d.title = t.text;
    d.style = WS_CHILD | t.style | (t.hidden ? 0 : WS_VISIBLE) | (t.disabled ? WS_DISABLED : 0) |
              (t.group ? WS_GROUP : 0);
    if (t.kind == ControlKind::CheckBox && !(t.style & BS_TYPEMASK)) {
        d.style |= BS_AUTOCHECKBOX;
    } else if (t.kind == ControlKind::RadioButton && !(t.style & BS_TYPEMASK)) {
        d.style |= BS_AUTORADIOBUTTON;
    } else if (t.kind == ControlKind::GroupBox) {
        d.style |= BS_GROUPBOX;
    } else if (t.kind == ControlKind::BitmapButton) {
        d.style |= BS_OWNERDRAW;
    }
    d.rect = pixels;
    d.parent = parent;
    d.id = t.id;
    d.handler = FrameworkWindowProc;
    HWND h = win::CreateWindowRecord(d);
    WindowData& wd = EnsureData(h);
    wd.state.kind = t.kind;
    wd.state.isDefault = (t.style & BS_TYPEMASK) == BS_DEFPUSHBUTTON && t.kind == ControlKind::Button;
    for (const std::wstring& item : t.items) {
        ListRow r;
        r.cells.push_back(item);
        wd.state.rows.push_back(std::move(r));
    }
    return h;
}

void NotifyCommand(HWND ctl, WORD code) {
    HWND parent = GetParent(ctl);
    if (parent) {
        SendMessageW(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(ctl), code), reinterpret_cast<LPARAM>(ctl));
    }
}

LRESULT NotifyParent(HWND ctl, NMHDR& hdr) {
    hdr.hwndFrom = ctl;
    hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(ctl));
    HWND parent = GetParent(ctl);
    return parent ? SendMessageW(parent, WM_NOTIFY, hdr.idFrom, reinterpret_cast<LPARAM>(&hdr)) : 0;
}

// Checks a radio button and unchecks the others of its group (the buttons
// between the WS_GROUP marks, as auto radio buttons behave).
void CheckRadioInGroup(HWND button) {
    HWND parent = GetParent(button);
    std::vector<HWND> kids = win::ChildWindows(parent);
    auto it = std::find(kids.begin(), kids.end(), button);
    if (it == kids.end()) {
        return;
    }
    auto first = it;
    while (first != kids.begin() && !(GetWindowLongW(*first, GWL_STYLE) & WS_GROUP)) {
        --first;
    }
    for (auto k = first; k != kids.end(); ++k) {
        if (k != first && (GetWindowLongW(*k, GWL_STYLE) & WS_GROUP)) {
            break;
        }
        ControlState* s = StateOf(*k);
        if (s && s->kind == ControlKind::RadioButton) {
            s->check = (*k == button) ? 1 : 0;
        }
    }
}

LRESULT DefControlProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    ControlState* s = StateOf(h);
    if (!s) {
        return DefWindowProcW(h, msg, wp, lp);
    }
    const bool combo = s->kind == ControlKind::ComboBox;
    const bool sorted = (GetWindowLongW(h, GWL_STYLE) & (combo ? CBS_SORT : LBS_SORT)) != 0;
    auto rowText = [&](int i) -> std::wstring {
        if (i < 0 || i >= static_cast<int>(s->rows.size()) ||
            s->rows[static_cast<std::size_t>(i)].cells.empty()) {
            return {};
        }
        return s->rows[static_cast<std::size_t>(i)].cells[0];
    };
    const int count = static_cast<int>(s->rows.size());
    const int idx = static_cast<int>(static_cast<std::intptr_t>(wp));
    switch (msg) {
    case WM_CLOSE:
        if (s->kind == ControlKind::Custom && !GetParent(h)) {
            DestroyWindow(h);
        }
        return 0;
    case BM_GETCHECK:
        return s->check;
    case BM_SETCHECK:
        s->check = static_cast<int>(wp);
        return 0;
    case BM_GETSTATE:
        return s->check;
    case BM_CLICK:
        ClickButton(h);
        return 0;
    case BM_SETIMAGE:
    case STM_SETIMAGE: {
        HBITMAP old = s->image;
        s->image = reinterpret_cast<HBITMAP>(lp);
        return reinterpret_cast<LRESULT>(old);
    }
    case EM_LIMITTEXT:
        s->limitText = static_cast<int>(wp);
        return 0;
    case CB_ADDSTRING:
    case LB_ADDSTRING:
    case CB_INSERTSTRING:
    case LB_INSERTSTRING: {
        ListRow r;
        r.cells.emplace_back(lp ? reinterpret_cast<const wchar_t*>(lp) : L"");
        const bool insert = msg == CB_INSERTSTRING || msg == LB_INSERTSTRING;
        return InsertSorted(s->rows, std::move(r), sorted && !insert, insert ? idx : -1);
    }
    case CB_DELETESTRING:
    case LB_DELETESTRING:
        if (idx < 0 || idx >= count) {
            return -1;
        }
        s->rows.erase(s->rows.begin() + idx);
        if (s->current == idx) {
            s->current = -1;
        } else if (s->current > idx) {
            --s->current;
        }
        return count - 1;
    case CB_RESETCONTENT:
    case LB_RESETCONTENT:
        s->rows.clear();
        s->current = -1;
        if (combo) {
            SetWindowTextW(h, L"");
        }
        return 0;
    case CB_GETCOUNT:
    case LB_GETCOUNT:
        return count;
    case CB_GETCURSEL:
    case LB_GETCURSEL:
        return s->current;
    case CB_SETCURSEL:
    case LB_SETCURSEL:
        if (idx < 0 || idx >= count) {
            s->current = -1;
            for (auto& r : s->rows) {
                r.state &= ~LVIS_SELECTED;
            }
            return idx == -1 ? 0 : -1;
        }
        s->current = idx;
        for (int i = 0; i < count; ++i) {
            auto& st = s->rows[static_cast<std::size_t>(i)].state;
            st = i == idx ? (st | LVIS_SELECTED) : (st & ~LVIS_SELECTED);
        }
        if (combo) {
            DefWindowProcW(h, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(rowText(idx).c_str()));
        }
        return idx;
    case LB_SETSEL: {
        const int i = static_cast<int>(lp);
        for (int k = 0; k < count; ++k) {
            if (i == -1 || k == i) {
                auto& st = s->rows[static_cast<std::size_t>(k)].state;
                st = wp ? (st | LVIS_SELECTED) : (st & ~LVIS_SELECTED);
            }
        }
        if (wp && i >= 0) {
            s->current = i;
        }
        return 0;
    }
    case LB_GETSEL:
        return idx >= 0 && idx < count
                   ? ((s->rows[static_cast<std::size_t>(idx)].state & LVIS_SELECTED) ? 1 : 0)
                   : -1;
    case LB_GETSELCOUNT:
        return std::count_if(s->rows.begin(), s->rows.end(),
                             [](const ListRow& r) { return (r.state & LVIS_SELECTED) != 0; });
    case CB_GETLBTEXT:
    case LB_GETTEXT:
        if (idx < 0 || idx >= count) {
            return -1;
        }
        return CopyText(rowText(idx), 0, lp);
    case CB_GETLBTEXTLEN:
    case LB_GETTEXTLEN:
        return idx < 0 || idx >= count ? -1 : static_cast<LRESULT>(rowText(idx).size());
    case CB_FINDSTRING:
    case LB_FINDSTRING:
        return FindRow(s->rows, reinterpret_cast<const wchar_t*>(lp), idx, false);
    case CB_FINDSTRINGEXACT:
        return FindRow(s->rows, reinterpret_cast<const wchar_t*>(lp), idx, true);
    case CB_SELECTSTRING: {
        const int i = FindRow(s->rows, reinterpret_cast<const wchar_t*>(lp), idx, false);
        if (i >= 0) {
            DefControlProc(h, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
        }
        return i;
    }
    case CB_GETITEMDATA:
    case LB_GETITEMDATA:
        return idx < 0 || idx >= count ? -1
                                       : static_cast<LRESULT>(s->rows[static_cast<std::size_t>(idx)].data);
    case CB_SETITEMDATA:
    case LB_SETITEMDATA:
        if (idx < 0 || idx >= count) {
            return -1;
        }
        s->rows[static_cast<std::size_t>(idx)].data = static_cast<DWORD_PTR>(lp);
        return 0;
    default:
        break;
    }
    if (s->kind == ControlKind::Slider) {
        switch (msg) {
        case TBM_GETPOS:
            return s->pos;
        case TBM_GETRANGEMIN:
            return s->rangeMin;
        case TBM_GETRANGEMAX:
            return s->rangeMax;
        case TBM_SETPOS:
            s->pos = std::clamp(static_cast<int>(lp), s->rangeMin, std::max(s->rangeMin, s->rangeMax));
            return 0;
        case TBM_SETRANGE:
            s->rangeMin = GET_X_LPARAM(lp);
            s->rangeMax = GET_Y_LPARAM(lp);
            s->pos = std::clamp(s->pos, s->rangeMin, std::max(s->rangeMin, s->rangeMax));
            return 0;
        case TBM_SETRANGEMIN:
            s->rangeMin = static_cast<int>(lp);
            return 0;
        case TBM_SETRANGEMAX:
            s->rangeMax = static_cast<int>(lp);
            return 0;
        default:
            break;
        }
    }
    if (s->kind == ControlKind::Spin) {
        switch (msg) {
        case UDM_SETRANGE:
            s->rangeMax = static_cast<SHORT>(LOWORD(static_cast<std::uintptr_t>(lp)));
            s->rangeMin = static_cast<SHORT>(HIWORD(static_cast<std::uintptr_t>(lp)));
            return 0;
        case UDM_SETRANGE32:
            s->rangeMin = static_cast<int>(wp);
            s->rangeMax = static_cast<int>(lp);
            return 0;
        case UDM_GETRANGE:
            return MAKELPARAM(s->rangeMax, s->rangeMin);
        case UDM_SETPOS:
        case UDM_SETPOS32: {
            const int old = s->pos;
            const int lo = std::min(s->rangeMin, s->rangeMax);
            const int hi = std::max(s->rangeMin, s->rangeMax);
            s->pos =
                std::clamp(msg == UDM_SETPOS
                               ? static_cast<int>(static_cast<SHORT>(LOWORD(static_cast<std::uintptr_t>(lp))))
                               : static_cast<int>(lp),
                           lo, hi);
            if (s->buddy) {
                SetWindowTextW(s->buddy, std::to_wstring(s->pos).c_str());
            }
            return old;
        }
        case UDM_GETPOS:
        case UDM_GETPOS32:
            return s->pos;
        case UDM_SETBUDDY: {
            HWND old = s->buddy;
            s->buddy = reinterpret_cast<HWND>(wp);
            return reinterpret_cast<LRESULT>(old);
        }
        default:
            break;
        }
    }
    return DefWindowProcW(h, msg, wp, lp);
}

void ClickButton(HWND h) {
    ControlState* s = StateOf(h);
    if (!s || !IsWindowEnabled(h)) {
        return;
    }
    const DWORD type = static_cast<DWORD>(GetWindowLongW(h, GWL_STYLE)) & BS_TYPEMASK;
    if (s->kind == ControlKind::CheckBox && (type == BS_AUTOCHECKBOX || type == BS_AUTO3STATE)) {
        s->check = type == BS_AUTO3STATE ? (s->check + 1) % 3 : (s->check ? 0 : 1);
    } else if (s->kind == ControlKind::RadioButton && type == BS_AUTORADIOBUTTON) {
        CheckRadioInGroup(h);
    }
    if (type == BS_OWNERDRAW) {
        // An owner-drawn button draws itself pushed while the mouse is down, then raised.
        PaintOwnerDrawn(h, true);
        PaintOwnerDrawn(h, false);
    }
    NotifyCommand(h, BN_CLICKED);
}

void DropWindowData(HWND h) {
    auto it = Data().find(h);
    if (it == Data().end()) {
        return;
    }
    std::unique_ptr<WindowData> d = std::move(it->second);
    Data().erase(it);
    if (d->object && d->object != d->temporary.get()) {
        CWnd* obj = d->object;
        obj->m_hWnd = nullptr;
        obj->PostNcDestroy();
    }
}

} // namespace ui

using ui::DataOf;
using ui::EnsureData;

LRESULT FrameworkWindowProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    ui::WindowData* d = DataOf(h);
    CWnd* w = d ? d->object : nullptr;
    LRESULT r = 0;
    if (w) {
        const CWnd::CurrentMsg saved = w->m_current;
        w->m_current = CWnd::CurrentMsg{msg, wp, lp};
        r = w->WindowProc(msg, wp, lp);
        if (DataOf(h) == d) {
            w->m_current = saved;
        }
    } else {
        r = ui::DefControlProc(h, msg, wp, lp);
    }
    if (msg == WM_NCDESTROY) {
        ui::DropWindowData(h);
    }
    return r;
}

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

CWnd* CWnd::FromHandlePermanent(HWND h) {
    ui::WindowData* d = DataOf(h);
    return d && d->object != d->temporary.get() ? d->object : nullptr;
}

CWnd* CWnd::FromHandle(HWND h) {
    if (!h || !IsWindow(h)) {
        return nullptr;
    }
    ui::WindowData& d = EnsureData(h);
    if (d.object) {
        return d.object;
    }
    if (!d.temporary) {
        d.temporary = ui::MakeTemporaryWrapper(d.state.kind);
        d.temporary->m_hWnd = h;
    }
    d.object = d.temporary.get();
    return d.object;
}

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
            d->object = d->temporary.get();
        }
    }
    m_hWnd = nullptr;
    return h;
}

BOOL CWnd::SubclassDlgItem(UINT id, CWnd* parent) {
    return parent ? SubclassWindow(::GetDlgItem(parent->m_hWnd, static_cast<int>(id))) : FALSE;
}

BOOL CWnd::SubclassWindow(HWND h) {
    return Attach(h);
}

BOOL CWnd::CreateWindowRecord(ui::ControlKind kind, LPCTSTR className, LPCTSTR title, DWORD style,
                              DWORD exStyle, const RECT& rect, HWND parent, int id) {
    win::WindowDesc d;
    d.className = className && *className ? className : ui::ClassNameOf(kind);
    d.title = title ? title : L"";
    d.style = style;
    d.exStyle = exStyle;
    d.rect = rect;
    d.parent = parent;
    d.id = id;
    d.handler = FrameworkWindowProc;
    HWND h = win::CreateWindowRecord(d);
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
    if (m_hWnd) {
        return FALSE;
    }
    CreateWindowRecord(ui::ControlKind::Custom, className, title, style, exStyle, rect,
                       parent ? parent->m_hWnd : nullptr, static_cast<int>(id));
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

int CWnd::SetDlgCtrlID(int id) {
    return static_cast<int>(::SetWindowLongW(m_hWnd, GWL_ID, id));
}

CWnd* CWnd::GetParent() const {
    return FromHandle(::GetParent(m_hWnd));
}

CWnd* CWnd::SetParent(CWnd* parent) {
    HWND old = ::SetParent(m_hWnd, parent ? parent->m_hWnd : nullptr);
    return FromHandle(old);
}

CWnd* CWnd::GetTopLevelParent() const {
    HWND h = m_hWnd;
    while (::GetParent(h)) {
        h = ::GetParent(h);
    }
    return FromHandle(h);
}

CWnd* CWnd::GetDesktopWindow() {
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

const CWnd CWnd::wndTop(HWND_TOP);
const CWnd CWnd::wndBottom(HWND_BOTTOM);
const CWnd CWnd::wndTopMost(HWND_TOPMOST);
const CWnd CWnd::wndNoTopMost(HWND_NOTOPMOST);

CWnd* CWnd::FindWindow(LPCTSTR className, LPCTSTR windowName) {
    return FromHandle(::FindWindowW(className, windowName));
}

BOOL CWnd::SetWindowPos(const CWnd* after, int x, int y, int cx, int cy, UINT flags) {
    return ::SetWindowPos(m_hWnd, after ? after->m_hWnd : nullptr, x, y, cx, cy, flags);
}

void CWnd::ClientToScreen(LPPOINT p) const {
    ::ClientToScreen(m_hWnd, p);
}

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
    HWND owner = alternateOwner ? alternateOwner->m_hWnd : ::GetParent(m_hWnd);
    if (owner && IsWindow(owner)) {
        ::GetWindowRect(owner, &area);
    }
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

BOOL CWnd::RedrawWindow(LPCRECT, void*, UINT) {
    return ::UpdateWindow(m_hWnd);
}

CDC* CWnd::GetDC() {
    auto* dc = new CClientDC(this);
    return dc;
}

int CWnd::ReleaseDC(CDC* dc) {
    delete dc;
    return 1;
}

void CWnd::SetFont(CFont*, BOOL) {}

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
    long long v = isSigned ? std::wcstoll(t.c_str(), &end, 10)
                           : static_cast<long long>(std::wcstoull(t.c_str(), &end, 10));
    const bool ok = !t.empty() && end && *end == L'\0' && (isSigned || t[0] != L'-');
    if (translated) {
        *translated = ok ? TRUE : FALSE;
    }
    return ok ? static_cast<UINT>(v) : 0;
}

void CWnd::SetDlgItemInt(int id, UINT value, BOOL isSigned) {
    const std::wstring t = isSigned ? std::to_wstring(static_cast<int>(value)) : std::to_wstring(value);
    SetDlgItemText(id, t.c_str());
}

void CWnd::CheckDlgButton(int id, UINT check) {
    SendDlgItemMessage(id, BM_SETCHECK, check, 0);
}

UINT CWnd::IsDlgButtonChecked(int id) const {
    return static_cast<UINT>(SendDlgItemMessage(id, BM_GETCHECK, 0, 0));
}

void CWnd::CheckRadioButton(int first, int last, int check) {
    for (int id = first; id <= last; ++id) {
        CheckDlgButton(id, id == check ? BST_CHECKED : BST_UNCHECKED);
    }
}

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

LRESULT CWnd::Default() {
    return DefWindowProc(m_current.msg, m_current.wp, m_current.lp);
}

LRESULT CWnd::WindowProc(UINT msg, WPARAM wp, LPARAM lp) {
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
BOOL CWnd::OnEraseBkgnd(CDC* dc) {
    if (dc && dc->m_hDC) {
        RECT r{};
        ::GetClientRect(m_hWnd, &r);
        dc->FillSolidRect(&r, GetSysColor(COLOR_BTNFACE));
    }
    return TRUE;
}
HBRUSH CWnd::OnCtlColor(CDC*, CWnd*, UINT) {
    return GetSysColorBrush(COLOR_BTNFACE);
}
void CWnd::OnDrawItem(int, LPDRAWITEMSTRUCT) {}
void CWnd::OnTimer(UINT_PTR) {}
void CWnd::OnLButtonDown(UINT, CPoint) {}
void CWnd::OnLButtonUp(UINT, CPoint) {}
void CWnd::OnLButtonDblClk(UINT, CPoint) {}
void CWnd::OnRButtonDown(UINT, CPoint) {}
void CWnd::OnRButtonUp(UINT, CPoint) {}
void CWnd::OnMouseMove(UINT, CPoint) {}
void CWnd::OnNcMouseMove(UINT, CPoint) {}
void CWnd::OnKeyDown(UINT, UINT, UINT) {}
void CWnd::OnSetFocus(CWnd*) {}
void CWnd::OnKillFocus(CWnd*) {}
void CWnd::OnActivate(UINT, CWnd*, BOOL) {}
void CWnd::OnActivateApp(BOOL, DWORD) {}
void CWnd::OnSysCommand(UINT, LPARAM) {
    Default();
}
void CWnd::OnSize(UINT, int, int) {}
void CWnd::OnMove(int, int) {}
void CWnd::OnShowWindow(BOOL, UINT) {}
void CWnd::OnHScroll(UINT, UINT, CWnd*) {}
void CWnd::OnVScroll(UINT, UINT, CWnd*) {}
BOOL CWnd::OnCopyData(CWnd*, COPYDATASTRUCT*) {
    return FALSE;
}
BOOL CWnd::OnChildNotify(UINT msg, WPARAM wp, LPARAM lp, LRESULT* result) {
    return msg == WM_NOTIFY && ui::DispatchMessageMap(this, GetMessageMap(), msg, wp, lp, result, true)
               ? TRUE
               : FALSE;
}

namespace ui {

bool DispatchMessageMap(CCmdTarget* target, const MessageMap* map, UINT message, WPARAM wp, LPARAM lp,
                        LRESULT* result, bool reflected) {
    const auto* hdr = message == WM_NOTIFY ? reinterpret_cast<const NMHDR*>(lp) : nullptr;
    if (message == WM_NOTIFY && !hdr) {
        return false;
    }
    // Bounded walk: a map chain is as deep as the class hierarchy.
    for (int depth = 0; map && depth < 64; ++depth, map = map->base ? map->base() : nullptr) {
        for (std::size_t i = 0; i < map->count; ++i) {
            const MsgEntry& e = map->entries[i];
            if (e.message != message || e.reflect != reflected || !e.fn) {
                continue;
            }
            bool match = false;
            if (message == WM_COMMAND) {
                const UINT id = LOWORD(wp);
                match = e.code == HIWORD(wp) && id >= e.idFirst && id <= e.idLast;
            } else if (message == WM_NOTIFY) {
                const UINT id = static_cast<UINT>(hdr->idFrom);
                match = e.code == hdr->code && (reflected || (id >= e.idFirst && id <= e.idLast));
            } else {
                match = true;
            }
            if (match) {
                LRESULT local = 0;
                e.fn(target, wp, lp, result ? result : &local);
                return true;
            }
        }
    }
    return false;
}

} // namespace ui
void CWnd::PostNcDestroy() {}
