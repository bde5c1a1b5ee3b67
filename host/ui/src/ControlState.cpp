// The state of the framework's windows and the standard handling of the
// control messages on it.
#include "ui/ControlState.h"

#include <algorithm>
#include <map>

#include "UiInternal.h"
#include "win/CodePage.h"

namespace ui {

namespace {

// Lives as long as the process: window objects with static lifetime go last.
std::map<HWND, std::unique_ptr<WindowData>>& Data() {
    static auto* data = new std::map<HWND, std::unique_ptr<WindowData>>;
    return *data;
}

// Searches in a ring, starting behind the row "after" and ending with that row itself, so -1
// starts at the top. With three rows and after = 1 the order is 2, 0, 1. Case is ignored; without
// "exact" the text need only be a prefix of the first cell, so an empty text matches the first row
// tried. No rows, no match or a null text give -1.
int FindRow(const std::vector<ListRow>& rows, const wchar_t* text, int after, bool exact) {
    if (!text) {
        return -1;
    }
    const std::wstring t(text);
    const int n = static_cast<int>(rows.size());
    for (int k = 0; k < n; ++k) {
        const int i = (after + 1 + k) % n;
        // One branch of the conditional is a temporary, so the whole expression is a copy; binding
        // it to the const reference keeps that copy alive for the rest of the pass.
        const std::wstring& cell = rows[static_cast<std::size_t>(i)].cells.empty()
                                       ? std::wstring()
                                       : rows[static_cast<std::size_t>(i)].cells[0];
        if (exact ? win::EqualNoCase(cell, t) : win::EqualNoCase(cell.substr(0, t.size()), t)) {
            return i;
        }
    }
    return -1;
}

// Inserts the row and returns the index it landed on. A negative or too large "at" appends. When
// sorted, "at" is ignored, and both the new row and the present ones need at least one cell,
// because cells[0] is compared.
int InsertSorted(std::vector<ListRow>& rows, ListRow row, bool sorted, int at) {
    int pos = at < 0 || at > static_cast<int>(rows.size()) ? static_cast<int>(rows.size()) : at;
    if (sorted) {
        pos = 0;
        // Going past equal texts as well puts a duplicate behind the earlier ones, so equal items
        // keep the order in which they were added.
        while (pos < static_cast<int>(rows.size()) &&
               win::CompareNoCase(rows[static_cast<std::size_t>(pos)].cells[0], row.cells[0]) <= 0) {
            ++pos;
        }
    }
    rows.insert(rows.begin() + pos, std::move(row));
    return pos;
}

// The selection of a text field as EM_SETSEL gives it: -1 as the start
// removes the selection (the caret stays), -1 as the end means the end of
// the text; the two may come in either order.
void SetSelection(HWND h, ControlState& s, int start, int end) {
    const int length = GetWindowTextLengthW(h);
    if (start == -1) {
        // The selection collapses onto its old end, clamped because the text may have become
        // shorter since.
        s.selStart = s.selEnd = std::clamp(s.selEnd, 0, length);
        return;
    }
    if (end == -1) end = length;
    start = std::clamp(start, 0, length);
    end = std::clamp(end, 0, length);
    // Keeps selStart <= selEnd, which readers of the state can rely on. In a text of 5 characters,
    // (4, 2) is stored as 2..4 and (3, -1) as 3..5.
    s.selStart = std::min(start, end);
    s.selEnd = std::max(start, end);
}

// Reports the selection in two ways: in full through the optional pointers, and packed into the
// result with the start in the low word and the end in the high word. Start 2 and end 5 give
// 0x00050002. The packed halves stop at 0xFFFF, so long texts need the pointers.
LRESULT Selection(const ControlState& s, WPARAM startOut, LPARAM endOut) {
    if (auto* p = reinterpret_cast<DWORD*>(startOut)) *p = static_cast<DWORD>(s.selStart);
    if (auto* p = reinterpret_cast<DWORD*>(endOut)) *p = static_cast<DWORD>(s.selEnd);
    return static_cast<LRESULT>((static_cast<DWORD>(std::min(s.selEnd, 0xFFFF)) << 16) |
                                static_cast<DWORD>(std::min(s.selStart, 0xFFFF)));
}

// A null buffer asks for the length alone. A max of 0 means no limit: the whole text and its
// terminator are written, so the caller must have sized the buffer from the length first.
LRESULT CopyText(const std::wstring& s, WPARAM max, LPARAM buf) {
    auto* out = reinterpret_cast<wchar_t*>(buf);
    if (!out) {
        return static_cast<LRESULT>(s.size());
    }
    return static_cast<LRESULT>(CopyTruncated(s, out, max ? max : s.size() + 1));
}

} // namespace

// Looks up without creating, unlike EnsureData. The record belongs to the map, and the pointer is
// good until DropWindowData removes the entry.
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

// Several kinds share one window class, as in Win32, where check boxes, radio buttons and group
// boxes are all "Button"; the style bits or ControlState::kind tell them apart.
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
    case ControlKind::ActiveX:
        return L"AfxOleControl";
    }
    // Reached only by a value outside the enumeration; it is treated like a custom window.
    return L"CorvaneWnd";
}

TreeNode* ControlState::node(HTREEITEM h) {
    auto it = treeNodes.find(h);
    return it == treeNodes.end() ? nullptr : &it->second;
}

const TreeNode* ControlState::node(HTREEITEM h) const {
    return const_cast<ControlState*>(this)->node(h);
}

// Lists the tree lines that no collapsed parent hides, from top to bottom: each item is followed
// by its children if it is expanded. Scrolling plays no part here; linesInView adds that.
std::vector<HTREEITEM> ControlState::visibleLines() const {
    std::vector<HTREEITEM> out;
    // A lambda cannot name itself, so it receives itself as the argument "self" in order to
    // recurse.
    auto walk = [&](const std::vector<HTREEITEM>& items, auto& self) -> void {
        for (HTREEITEM h : items) {
            out.push_back(h);
            const TreeNode* n = node(h);
            if (n && (n->state & TVIS_EXPANDED)) {
                self(n->children, self);
            }
        }
    };
    walk(roots, walk);
    return out;
}

// Drops the lines scrolled off above the first visible item. Nothing is cut at the bottom, since
// the window's height is not considered.
std::vector<HTREEITEM> ControlState::linesInView() const {
    std::vector<HTREEITEM> lines = visibleLines();
    // The first visible item may itself be hidden under a collapsed parent; then the nearest
    // ancestor that is still listed takes its place. If none is found, or no first item is set,
    // the list stays whole.
    for (HTREEITEM h = treeFirstVisible; h; h = node(h) ? node(h)->parent : nullptr) {
        const auto it = std::find(lines.begin(), lines.end(), h);
        if (it != lines.end()) {
            lines.erase(lines.begin(), it);
            break;
        }
    }
    return lines;
}

// Gives null for a handle without a record and for one that is no longer a window, so callers test
// this one result instead of checking both.
ControlState* StateOf(HWND h) {
    WindowData* d = DataOf(h);
    return d && IsWindow(h) ? &d->state : nullptr;
}

// Converts with a fixed base unit of 6 by 13 pixels, where a dialog unit is a quarter of the width
// and an eighth of the height, rounded to the nearest pixel. x = 7 gives 44 / 4 = 11, y = 7 gives
// 95 / 8 = 11.
RECT DialogUnitsToPixels(int x, int y, int cx, int cy) {
    auto px = [](int u) { return (u * 6 + 2) / 4; };
    auto py = [](int u) { return (u * 13 + 4) / 8; };
    // The far edges are converted from x + cx and y + cy instead of adding converted sizes, so
    // controls that touch in dialog units also touch in pixels, whatever the rounding does.
    return RECT{px(x), py(y), px(x + cx), py(y + cy)};
}

// Creates the window of one template entry and fills its ControlState. Returns null when an
// ActiveX control cannot be made.
HWND CreateControl(HWND parent, const ControlTemplate& t, const RECT& pixels) {
    std::shared_ptr<OleSite> ole;
    if (t.kind == ControlKind::ActiveX) {
        // Made before the window, so that a failure leaves no half-built window behind.
        ole = MakeOleControl(t.classId);
        if (!ole) return nullptr;
    }
    win::WindowDesc d;
    d.className = ClassNameOf(t.kind);
    d.title = t.text;
    d.style = WS_CHILD | t.style | (t.hidden ? 0 : WS_VISIBLE) | (t.disabled ? WS_DISABLED : 0) |
              (t.group ? WS_GROUP : 0);
    // Templates may leave out the button type. A check box or radio button without one gets the
    // automatic type, which ClickButton needs to change the check by itself; a type that the
    // template does give is kept.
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
    if (ole) {
        // The object must be in the state before ConnectOleControl runs, because that call is
        // given nothing but the window handle.
        wd.state.ole = std::move(ole);
        ConnectOleControl(h);
    }
    // The kind is tested too, because the same low style bits mean something else for other window
    // classes.
    wd.state.isDefault = (t.style & BS_TYPEMASK) == BS_DEFPUSHBUTTON && t.kind == ControlKind::Button;
    // The initial items go in as listed in the template, without the sorting that CB_ADDSTRING and
    // LB_ADDSTRING apply.
    for (const std::wstring& item : t.items) {
        ListRow r;
        r.cells.push_back(item);
        wd.state.rows.push_back(std::move(r));
    }
    return h;
}

// Packs the control id into the low word and the notification code into the high word of wParam,
// as WM_COMMAND requires. The send is synchronous: the parent's handler has finished when this
// returns. Without a parent nothing is sent.
void NotifyCommand(HWND ctl, WORD code) {
    HWND parent = GetParent(ctl);
    if (parent) {
        SendMessageW(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(ctl), code), reinterpret_cast<LPARAM>(ctl));
    }
}

// Fills in the sender's handle and id; the caller must have set hdr.code and, for a larger
// structure that begins with an NMHDR, the rest. The result is the parent's answer, or 0 without a
// parent.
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
    // Walks back to the button that opens the group, or to the first child if no mark is found. A
    // button that carries WS_GROUP itself is its own start.
    while (first != kids.begin() && !(GetWindowLongW(*first, GWL_STYLE) & WS_GROUP)) {
        --first;
    }
    for (auto k = first; k != kids.end(); ++k) {
        // The next WS_GROUP mark opens another group and is not touched. For the children A
        // (marked), B, C, OK (marked), a click on C covers A to C and stops at OK.
        if (k != first && (GetWindowLongW(*k, GWL_STYLE) & WS_GROUP)) {
            break;
        }
        ControlState* s = StateOf(*k);
        if (s && s->kind == ControlKind::RadioButton) {
            s->check = (*k == button) ? 1 : 0;
        }
    }
}

// Answers the control messages from the window's ControlState and leaves the rest to
// DefWindowProcW. The first switch holds messages whose numbers are distinct between the classes,
// so it mostly needs no check of the kind; the slider and spin messages come after it, each under
// its own kind.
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
    // Taken before the message is handled, so it is the old number of rows even after a case has
    // added or removed one.
    const int count = static_cast<int>(s->rows.size());
    // For list messages wParam is an index; the detour through the signed type keeps -1 as -1, the
    // usual "none" or "from the top".
    const int idx = static_cast<int>(static_cast<std::intptr_t>(wp));
    switch (msg) {
    case WM_CLOSE:
        // Only a custom window without a parent is destroyed; for other windows with a state the
        // message ends here without effect.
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
        // The control only remembers the handle. The previous one goes back to the sender, and no
        // bitmap is freed here.
        HBITMAP old = s->image;
        s->image = reinterpret_cast<HBITMAP>(lp);
        return reinterpret_cast<LRESULT>(old);
    }
    case EM_LIMITTEXT:
        s->limitText = static_cast<int>(wp);
        return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        // Edit fields and combo boxes tell their parent that the focus came or went.
        if (s->kind == ControlKind::Edit) {
            NotifyCommand(h, msg == WM_SETFOCUS ? EN_SETFOCUS : EN_KILLFOCUS);
        } else if (combo) {
            NotifyCommand(h, msg == WM_SETFOCUS ? CBN_SETFOCUS : CBN_KILLFOCUS);
        }
        break;
    case WM_SETTEXT:
        if (s->kind == ControlKind::Edit || combo) {
            // A new text puts the caret at its start.
            const LRESULT r = DefWindowProcW(h, msg, wp, lp);
            s->selStart = s->selEnd = 0;
            return r;
        }
        break;
    case EM_GETSEL:
        if (s->kind != ControlKind::Edit) break;
        return Selection(*s, wp, lp);
    case EM_SETSEL:
        if (s->kind != ControlKind::Edit) break;
        SetSelection(h, *s, static_cast<int>(static_cast<std::intptr_t>(wp)),
                     static_cast<int>(static_cast<std::intptr_t>(lp)));
        return 0;
    case CB_GETEDITSEL:
    case CB_SETEDITSEL:
        if (!combo) break;
        // A drop-down list has no text field, hence no text selection to read or set.
        if ((GetWindowLongW(h, GWL_STYLE) & 0x3) == CBS_DROPDOWNLIST) return CB_ERR;
        if (msg == CB_GETEDITSEL) return Selection(*s, wp, lp);
        // The two ends arrive as 16-bit words; the cast to SHORT turns 0xFFFF back into the -1
        // that SetSelection treats specially.
        SetSelection(h, *s, static_cast<SHORT>(LOWORD(static_cast<std::uintptr_t>(lp))),
                     static_cast<SHORT>(HIWORD(static_cast<std::uintptr_t>(lp))));
        return TRUE;
    case CB_ADDSTRING:
    case LB_ADDSTRING:
    case CB_INSERTSTRING:
    case LB_INSERTSTRING: {
        ListRow r;
        r.cells.emplace_back(lp ? reinterpret_cast<const wchar_t*>(lp) : L"");
        const bool insert = msg == CB_INSERTSTRING || msg == LB_INSERTSTRING;
        // Adding respects the sort style, inserting does not: an explicit index wins even in a
        // sorted box, and -1 appends. The result is the row's final index.
        return InsertSorted(s->rows, std::move(r), sorted && !insert, insert ? idx : -1);
    }
    case CB_DELETESTRING:
    case LB_DELETESTRING:
        if (idx < 0 || idx >= count) {
            return -1;
        }
        s->rows.erase(s->rows.begin() + idx);
        // Keeps "current" on the same item when rows move up. With current = 3, deleting row 1
        // makes it 2, while deleting row 3 itself leaves nothing selected.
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
        // An index outside the list clears the selection. -1 is the proper way to ask for that and
        // returns 0; other bad indices clear it too but return -1.
        if (idx < 0 || idx >= count) {
            s->current = -1;
            for (auto& r : s->rows) {
                r.state &= ~LVIS_SELECTED;
            }
            return idx == -1 ? 0 : -1;
        }
        // The selection is kept twice, as "current" and as LVIS_SELECTED on the rows, and both
        // must agree: LB_GETSEL and LB_GETSELCOUNT read the flags, LB_GETCURSEL reads "current".
        // No notification is sent to the parent.
        s->current = idx;
        for (int i = 0; i < count; ++i) {
            auto& st = s->rows[static_cast<std::size_t>(i)].state;
            st = i == idx ? (st | LVIS_SELECTED) : (st & ~LVIS_SELECTED);
        }
        if (combo) {
            // The item's text fills the field, all of it selected while the box has the focus.
            DefWindowProcW(h, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(rowText(idx).c_str()));
            s->selStart = 0;
            s->selEnd = GetFocus() == h ? GetWindowTextLengthW(h) : 0;
        }
        return idx;
    case LB_SETSEL: {
        const int i = static_cast<int>(lp);
        // lParam names the row, with -1 standing for every row, and wParam says whether to select
        // or deselect. Rows other than those named keep their flag, which is what makes multiple
        // selection possible.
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
        // -1 marks a bad index; a valid row with an empty text gives 0, so the two can be told
        // apart.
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
    case LB_FINDSTRINGEXACT:
        return FindRow(s->rows, reinterpret_cast<const wchar_t*>(lp), idx, true);
    case CB_SELECTSTRING: {
        const int i = FindRow(s->rows, reinterpret_cast<const wchar_t*>(lp), idx, false);
        if (i >= 0) {
            // Selecting goes through CB_SETCURSEL so that the flags and the text field follow.
            // Without a match the old selection stays.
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
    // The messages of the common controls are numbered from WM_USER up, a range that each window
    // class uses for itself, so they mean something only once the kind is known.
    if (s->kind == ControlKind::Slider) {
        switch (msg) {
        case TBM_GETPOS:
            return s->pos;
        case TBM_GETRANGEMIN:
            return s->rangeMin;
        case TBM_GETRANGEMAX:
            return s->rangeMax;
        case TBM_SETPOS:
            // std::clamp needs low <= high. Taking the larger of the two limits as the upper one
            // makes a reversed range collapse onto rangeMin: with 10 and 5 the position becomes
            // 10.
            s->pos = std::clamp(static_cast<int>(lp), s->rangeMin, std::max(s->rangeMin, s->rangeMax));
            return 0;
        case TBM_SETRANGE:
            s->rangeMin = GET_X_LPARAM(lp);
            s->rangeMax = GET_Y_LPARAM(lp);
            s->pos = std::clamp(s->pos, s->rangeMin, std::max(s->rangeMin, s->rangeMax));
            return 0;
        case TBM_SETRANGEMIN:
            // A single limit does not move the position. While both are being replaced the range
            // can be reversed for a moment: going from 0..10 to 20..30 passes through 20..10.
            // CSliderCtrl::SetRange sets the position again once both are in.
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
            // The upper limit is in the low word and the lower one in the high word, the reverse
            // of TBM_SETRANGE. The casts to SHORT keep negative limits.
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
            // A spin control may count downwards, with its lower limit above its upper one, so the
            // limits are ordered for clamping while the stored range keeps its direction.
            const int lo = std::min(s->rangeMin, s->rangeMax);
            const int hi = std::max(s->rangeMin, s->rangeMax);
            s->pos =
                std::clamp(msg == UDM_SETPOS
                               ? static_cast<int>(static_cast<SHORT>(LOWORD(static_cast<std::uintptr_t>(lp))))
                               : static_cast<int>(lp),
                           lo, hi);
            // The buddy shows the position after clamping, not the number asked for.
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

// Does what a user's click does: a disabled button ignores it, the automatic types change their
// check, and the parent gets BN_CLICKED. The check changes first, so that the parent's handler
// already reads the new value.
void ClickButton(HWND h) {
    ControlState* s = StateOf(h);
    if (!s || !IsWindowEnabled(h)) {
        return;
    }
    const DWORD type = static_cast<DWORD>(GetWindowLongW(h, GWL_STYLE)) & BS_TYPEMASK;
    if (s->kind == ControlKind::CheckBox && (type == BS_AUTOCHECKBOX || type == BS_AUTO3STATE)) {
        // Three-state boxes go 0, 1, 2 and back to 0; for a two-state box any nonzero check
        // becomes 0. A type that is not automatic keeps its check and leaves the change to the
        // parent.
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
    // The record leaves the map before any outside code runs, so a lookup from PostNcDestroy no
    // longer finds it, and changes to the map there cannot upset this function. What the record
    // owns is freed when d goes out of scope.
    std::unique_ptr<WindowData> d = std::move(it->second);
    Data().erase(it);
    // A temporary wrapper belongs to the record and simply dies with it; only an object from
    // elsewhere is told that its window is gone.
    if (d->object && d->object != d->temporary.get()) {
        CWnd* obj = d->object;
        obj->m_hWnd = nullptr;
        // Has to be the last use of obj, because MFC classes may delete themselves in
        // PostNcDestroy. The handle is cleared first so that the object no longer refers to the
        // window.
        obj->PostNcDestroy();
    }
}

} // namespace ui
