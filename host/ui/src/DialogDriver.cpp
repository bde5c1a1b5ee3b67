/*
 * Drives dialogs from typed lines: an action line is split into verb, target and argument, the
 * target is resolved to a window or control, and the messages and notifications that a user's
 * click or keystroke would cause are sent. RunModalLoop reads input through AskUser and passes
 * text to a ModalTarget; DialogTarget hands it to PerformControlAction, which finds the handler in
 * kVerbs and gives it a VerbCall. Perform takes one line for a window outside that loop. Handlers
 * change the shared ControlState first and notify the parent afterwards, so program code that
 * reads the control inside a notification sees the new value. A handler returns false with an
 * error text when the action cannot be carried out, while a change that the parent refuses still
 * counts as done.
 */
#include "ui/DialogDriver.h"

#include <algorithm>
#include <cwctype>

#include "UiInternal.h"
#include "ed/EdSession.h"
#include "ed/HostCommand.h"
#include "com/PickerDriver.h"
#include "ui/AdUi.h"
#include "ui/Menu.h"
#include "ui/PropertySheet.h"
#include "ui/WindowImage.h"
#include "win/CodePage.h"
#include "win/GdiSurface.h"
#include "win/WindowRecords.h"

namespace ui {

// --- the input source ---------------------------------------------------------

UserLine AskUser(const std::wstring& prompt) {
    // Waiting for the user is when a message loop delivers posted messages.
    win::DispatchPostedMessages();
    ed::Session& s = ed::session();
    // Cursor samples mean nothing to a dialog; skip them (bounded, so a
    // source of endless samples cannot hold the dialog).
    for (int guard = 0; guard < 100000; ++guard) {
        // The prompt goes with each read, so it is passed again after a skipped sample.
        ed::Token t = s.readUserToken(prompt);
        switch (t.kind) {
        case ed::Token::Kind::End:
            return UserLine{UserLine::Kind::End, {}};
        case ed::Token::Kind::Cancel:
            return UserLine{UserLine::Kind::Cancel, {}};
        case ed::Token::Kind::Enter:
            return UserLine{UserLine::Kind::Enter, {}};
        case ed::Token::Kind::Sample:
            // This continues the for loop, not the switch, so the next token is read.
            continue;
        case ed::Token::Kind::Text:
            return UserLine{UserLine::Kind::Text, t.text};
        default:
            // Other kinds of token become their text form, so a dialog gets them as if they had
            // been typed.
            return UserLine{UserLine::Kind::Text, ed::tokenText(t)};
        }
    }
    // Reached after 100000 samples in a row. Reporting End makes RunModalLoop cancel the dialog
    // and, if that is refused, close it by force.
    return UserLine{UserLine::Kind::End, {}};
}

void ShowText(const std::wstring& text) {
    ed::session().output(text);
}

bool InputInteractive() {
    return ed::session().inputInteractive();
}

void ReportError(const std::wstring& text) {
    ed::session().noteError(L"** " + text + L" **\n");
}

// Works on one wchar_t at a time by the rules of the C locale, so the length stays the same.
// Verbs, key names and the fixed control names are compared after this.
std::wstring Lower(std::wstring s) {
    for (auto& c : s) {
        c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
    }
    return s;
}

// Removes one outer pair of quotes and leaves inner ones alone. The size test keeps a lone quote
// as it is, since there the first and the last character are the same one.
std::wstring Unquote(std::wstring s) {
    if (s.size() >= 2 && s.front() == L'"' && s.back() == L'"') {
        return s.substr(1, s.size() - 2);
    }
    return s;
}

// Gives the text as a user sees it: "&Open" becomes "Open", "A && B" becomes "A & B", and a single
// & at the end is dropped.
std::wstring WithoutMnemonic(const std::wstring& s) {
    std::wstring out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == L'&') {
            if (i + 1 < s.size() && s[i + 1] == L'&') {
                out += L'&';
                ++i;
            }
            continue;
        }
        out += s[i];
    }
    return out;
}

namespace {

// The whole string must be a decimal number: "12" passes, while "12a" stops at the "a" and fails.
// On such a failure v has already been overwritten, so callers use it only after a true result.
bool ParseInt(const std::wstring& s, long& v) {
    if (s.empty()) {
        return false;
    }
    wchar_t* end = nullptr;
    v = std::wcstol(s.c_str(), &end, 10);
    return end && *end == L'\0';
}

// Splits at white space but keeps a quoted part as one word, quotes included: "a b" c gives the
// two words "a b" and c. An unclosed quote runs to the end of the string. Callers strip the quotes
// themselves where they need the bare text.
std::vector<std::wstring> Words(const std::wstring& s) {
    std::vector<std::wstring> out;
    std::size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && std::iswspace(static_cast<wint_t>(s[i]))) {
            ++i;
        }
        if (i >= s.size()) {
            break;
        }
        std::size_t j = i;
        if (s[i] == L'"') {
            j = s.find(L'"', i + 1);
            // The closing quote belongs to the word, so j is put one past it.
            j = j == std::wstring::npos ? s.size() : j + 1;
        } else {
            while (j < s.size() && !std::iswspace(static_cast<wint_t>(s[j]))) {
                ++j;
            }
        }
        out.push_back(s.substr(i, j - i));
        i = j;
    }
    return out;
}

ControlState* State(HWND h) {
    return StateOf(h);
}

// The visible tree in display order, with each item's index path.
void TreeLines(const ControlState& s, const std::vector<HTREEITEM>& items, const std::wstring& prefix,
               int depth, std::wstring& out) {
    for (std::size_t i = 0; i < items.size(); ++i) {
        // A handle without a node prints nothing but still uses up its index. TreePath counts the
        // same way, so the printed paths stay valid as input.
        const TreeNode* n = s.node(items[i]);
        if (!n) {
            continue;
        }
        // The path is built from indexes, so the third child of the first root is shown as 0/2,
        // which is the form TreePath reads.
        const std::wstring path = prefix.empty() ? std::to_wstring(i) : prefix + L"/" + std::to_wstring(i);
        out += L"        ";
        out.append(static_cast<std::size_t>(depth) * 2, L' ');
        // A node without children yet that announces some (TVIF_CHILDREN) shows a button too.
        const bool button = !n->children.empty() || n->childrenHint > 0;
        out += !button ? L"   " : ((n->state & TVIS_EXPANDED) ? L"[-]" : L"[+]");
        out += L" " + path + L" \"" + n->text + L"\"";
        if (s.normalImages) {
            out += L" img " + std::to_wstring(n->image);
        }
        if (items[i] == s.treeSelection) {
            out += L" *";
        }
        if (n->state & TVIS_BOLD) {
            out += L" (bold)";
        }
        // The state image number sits in bits 12 to 15 of the state, so a state of 0x2000 prints
        // as 2.
        if (n->state & TVIS_STATEIMAGEMASK) {
            out += L" state " + std::to_wstring((n->state & TVIS_STATEIMAGEMASK) >> 12);
        }
        out += L"\n";
        // Children of a collapsed node are left out, as on the screen; the path so far becomes the
        // prefix of the children's paths.
        if (n->state & TVIS_EXPANDED) {
            TreeLines(s, n->children, path, depth + 1, out);
        }
    }
}

} // namespace

// Walks down from the roots one part at a time: 0/2 is the third child of the first root. A part
// that is a number is an index; other text is compared with the labels, case included, and the
// first match wins. A slash splits the path even inside quotes, so an item with a slash in its
// label is reached by index. Null when a part finds nothing.
HTREEITEM TreePath(const ControlState& s, const std::wstring& path) {
    const std::vector<HTREEITEM>* level = &s.roots;
    HTREEITEM found = nullptr;
    std::size_t start = 0;
    // The test is <= so that an empty last part is looked up too: "0/" asks for an item with an
    // empty label below the first root instead of returning that root.
    while (start <= path.size()) {
        std::size_t slash = path.find(L'/', start);
        const std::wstring part =
            path.substr(start, slash == std::wstring::npos ? std::wstring::npos : slash - start);
        long idx = 0;
        // Reset for each part, otherwise a part that matches nothing would return the item found
        // one level higher.
        found = nullptr;
        if (ParseInt(part, idx)) {
            if (idx >= 0 && static_cast<std::size_t>(idx) < level->size()) {
                found = (*level)[static_cast<std::size_t>(idx)];
            }
        } else {
            for (HTREEITEM h : *level) {
                const TreeNode* n = s.node(h);
                if (n && n->text == Unquote(part)) {
                    found = h;
                    break;
                }
            }
        }
        if (!found) {
            return nullptr;
        }
        level = &s.node(found)->children;
        if (slash == std::wstring::npos) {
            break;
        }
        start = slash + 1;
    }
    return found;
}

namespace {

// Pseudo-position of a tree item: 16 pixels per line from the top of the
// view, so hit tests at the cursor find the item a driven click was made on.
// An item scrolled out above the view is scrolled to its top first, as the
// user would before clicking it.
int VisibleLine(ControlState& s, HTREEITEM target) {
    std::vector<HTREEITEM> lines = s.linesInView();
    if (std::find(lines.begin(), lines.end(), target) == lines.end()) {
        const std::vector<HTREEITEM> all = s.visibleLines();
        if (std::find(all.begin(), all.end(), target) != all.end()) {
            s.treeFirstVisible = target;
            // The lines have to be read again, because treeFirstVisible decides where the view
            // starts.
            lines = s.linesInView();
        }
    }
    const auto it = std::find(lines.begin(), lines.end(), target);
    // The result is -1 when the item has no line in view, for example inside a collapsed branch.
    // PutCursorOn takes a negative row as a place near the top edge.
    return it == lines.end() ? -1 : static_cast<int>(it - lines.begin());
}

// Places the cursor in the middle of a 16 pixel line: row 2 gives y = 2 * 16 + 8 = 40 in the
// control, and a negative row gives y = 2. SetCursorPos wants screen coordinates, hence the
// conversion. Handlers that hit-test at the cursor rely on this being called before they are
// notified.
void PutCursorOn(HWND ctl, int row) {
    POINT p{8, row < 0 ? 2 : row * 16 + 8};
    ClientToScreen(ctl, &p);
    SetCursorPos(p.x, p.y);
}

// Makes row the only selected and focused one; -1 clears them all. The parent gets one
// LVN_ITEMCHANGED for each row whose state really changes, in row order, so choosing a row above
// the old one reports the selection before the deselection.
void SelectListViewRow(HWND ctl, ControlState& s, int row) {
    // The row count is read again on every pass, since the parent's handler may have removed rows
    // in the meantime.
    for (int i = 0; i < static_cast<int>(s.rows.size()); ++i) {
        UINT& st = s.rows[static_cast<std::size_t>(i)].state;
        const UINT old = st;
        // Only the two selection bits are touched, so other state such as a check mark's image
        // index survives.
        const UINT now =
            i == row ? (st | LVIS_SELECTED | LVIS_FOCUSED) : (st & ~(LVIS_SELECTED | LVIS_FOCUSED));
        if (old == now) {
            continue;
        }
        // Stored before the notification, so a handler that asks for the row's state gets the new
        // one.
        st = now;
        NMLISTVIEW nm{};
        nm.hdr.code = LVN_ITEMCHANGED;
        nm.iItem = i;
        nm.uOldState = old;
        nm.uNewState = now;
        nm.uChanged = LVIF_STATE;
        nm.lParam = static_cast<LPARAM>(s.rows[static_cast<std::size_t>(i)].data);
        NotifyParent(ctl, nm.hdr);
    }
}

// Moves the selection and reports it once with TVN_SELCHANGED. Choosing the item that is already
// selected sends nothing.
void SelectTreeItem(HWND ctl, ControlState& s, HTREEITEM item) {
    if (s.treeSelection == item) {
        return;
    }
    NMTREEVIEWW nm{};
    nm.hdr.code = TVN_SELCHANGED;
    nm.action = TVC_BYMOUSE;
    // The old item has to be recorded before treeSelection is overwritten; afterwards its handle
    // would be lost to the parent.
    nm.itemOld.hItem = s.treeSelection;
    if (const TreeNode* o = s.node(s.treeSelection)) {
        nm.itemOld.lParam = static_cast<LPARAM>(o->data);
    }
    if (TreeNode* o = s.node(s.treeSelection)) {
        o->state &= ~TVIS_SELECTED;
    }
    s.treeSelection = item;
    if (TreeNode* n = s.node(item)) {
        n->state |= TVIS_SELECTED;
        nm.itemNew.hItem = item;
        nm.itemNew.lParam = static_cast<LPARAM>(n->data);
        // Copied after TVIS_SELECTED is set, so the notice describes the item as it is now.
        nm.itemNew.state = n->state;
    }
    NotifyParent(ctl, nm.hdr);
}

// Accepts a few key names in any case, else a decimal virtual key code: "del" and "46" both give
// VK_DELETE. Anything else, a single letter included, gives -1, which KeyVerb rejects.
int VirtualKey(const std::wstring& word) {
    const std::wstring w = Lower(word);
    if (w == L"delete" || w == L"del") return VK_DELETE;
    if (w == L"enter" || w == L"return") return VK_RETURN;
    if (w == L"escape" || w == L"esc") return VK_ESCAPE;
    if (w == L"f1") return VK_F1;
    if (w == L"tab") return VK_TAB;
    if (w == L"apps") return VK_APPS;
    long v = 0;
    return ParseInt(word, v) ? static_cast<int>(v) : -1;
}

} // namespace

// Splits a line into verb, target and argument: Set 101 "a b" gives the verb set, the target 101
// and the argument a b. The verb is lowered, because the verb table and the callers compare it
// exactly. A blank line returns false and leaves out untouched.
bool ParseAction(const std::wstring& line, Action& out) {
    std::wstring s = line;
    // Trailing blanks go first, so a line that ends after its target has an empty argument and not
    // one made of spaces.
    while (!s.empty() && std::iswspace(static_cast<wint_t>(s.back()))) {
        s.pop_back();
    }
    std::size_t i = 0;
    while (i < s.size() && std::iswspace(static_cast<wint_t>(s[i]))) {
        ++i;
    }
    if (i >= s.size()) {
        return false;
    }
    std::size_t j = i;
    while (j < s.size() && !std::iswspace(static_cast<wint_t>(s[j]))) {
        ++j;
    }
    // Clears a target or argument left over from an earlier parse into the same object.
    out = Action{};
    out.verb = Lower(s.substr(i, j - i));
    while (j < s.size() && std::iswspace(static_cast<wint_t>(s[j]))) {
        ++j;
    }
    std::size_t k = j;
    if (k < s.size() && s[k] == L'"') {
        k = s.find(L'"', k + 1);
        k = k == std::wstring::npos ? s.size() : k + 1;
    } else {
        while (k < s.size() && !std::iswspace(static_cast<wint_t>(s[k]))) {
            ++k;
        }
    }
    // The target keeps its quotes on purpose of lookup: FindControl reads a bare 5 as a control id
    // but "5" in quotes as a label.
    out.target = s.substr(j, k - j);
    if (k < s.size()) {
        // Just one separator is skipped. Further spaces belong to the argument, so a text to be
        // set may begin with a blank.
        out.arg = Unquote(s.substr(k + 1));
    }
    return true;
}

// Resolves a reference in a fixed order: the names ok, cancel, help and apply in any case, then a
// number as control id, then a label. Quotes around a name or number therefore force the label
// search. Hidden and disabled controls are found as well; PerformControlAction turns them down
// with an error of its own.
HWND FindControl(HWND window, const std::wstring& ref) {
    if (ref.empty()) {
        return nullptr;
    }
    const std::wstring low = Lower(ref);
    long id = 0;
    if (low == L"ok") {
        id = IDOK;
    } else if (low == L"cancel") {
        id = IDCANCEL;
    } else if (low == L"help") {
        id = IDHELP;
    } else if (low == L"apply") {
        id = ID_APPLY_NOW;
    } else if (!ParseInt(ref, id)) {
        // A label: the first control whose text matches without the & marks.
        const std::wstring want = Unquote(ref);
        for (HWND h : win::ChildWindows(window)) {
            // Both forms count, so a label can be given as it appears on the screen or with its &
            // marks. The comparison is case-sensitive.
            if (WithoutMnemonic(win::WindowText(h)) == want || win::WindowText(h) == want) {
                return h;
            }
        }
        return nullptr;
    }
    return GetDlgItem(window, static_cast<int>(id));
}

// --- control actions -------------------------------------------------------------------

namespace {

// One action on its way to a verb's handler: the window, and for a verb
// that works on a control, the control with its state and style and the
// argument split into words.
struct VerbCall {
    VerbCall(HWND w, const Action& action) : window(w), a(action) {}
    HWND window;
    // Held by reference, so the Action must outlive the call.
    const Action& a;
    // This and the fields below stay at their defaults for verbs that work on the window. For
    // verbs on a control, PerformControlAction fills them before the handler runs, and ctl and s
    // are then not null.
    HWND ctl = nullptr;
    ControlState* s = nullptr;
    DWORD style = 0;
    std::vector<std::wstring> words;
};

using VerbHandler = bool (*)(VerbCall& c, std::wstring& error);

struct Verb {
    // Must be lower case, since FindVerb compares exactly with the verb that ParseAction has
    // lowered.
    const wchar_t* name;
    bool onControl; // the target names a control; else the verb works on the window
    VerbHandler handler;
};

// Returns false in every case, so a caller can return its result directly as the failed action.
bool UnknownVerb(const Action& a, std::wstring& error) {
    error = L"Unknown dialog action \"" + a.verb + L"\"";
    return false;
}

// timer <id>: the window's timer, else the first child window's with that id.
bool TimerVerb(VerbCall& c, std::wstring& error) {
    long id = 0;
    if (ParseInt(c.a.target, id)) {
        if (win::FireTimer(c.window, static_cast<UINT_PTR>(id))) {
            return true;
        }
        for (const win::TimerRecord& t : win::ActiveTimers()) {
            // Climbs from the timer's window through its parents, so a timer deep inside nested
            // controls is found as well.
            for (HWND up = GetParent(t.hwnd); up; up = GetParent(up)) {
                if (t.id == static_cast<UINT_PTR>(id) && up == c.window) {
                    // Returns right after firing, so the search does not go on through the timers
                    // once the program's timer code has run.
                    return win::FireTimer(t.hwnd, t.id);
                }
            }
        }
    }
    error = L"No timer " + c.a.target;
    return false;
}

// sysmenu <id|text>: an entry of the window's system menu, as the user chooses it.
bool SysMenuVerb(VerbCall& c, std::wstring& error) {
    // An entry's text may contain spaces, which ParseAction has split into target and argument, so
    // the two are joined again: About this arrives as About and this.
    const std::wstring wanted = Unquote(c.a.target + (c.a.arg.empty() ? L"" : L" " + c.a.arg));
    long id = 0;
    const bool byId = ParseInt(wanted, id);
    for (const auto& [entry, text] : MenuEntries(ExistingSystemMenu(c.window))) {
        // Text after a tab is the shortcut, so "&Close\tAlt+F4" is compared as "Close".
        const std::wstring shown = WithoutMnemonic(text.substr(0, text.find(L'\t')));
        // A number is compared with entry ids only, other text with the labels only, ignoring
        // case.
        if ((byId && static_cast<long>(entry) == id) || (!byId && win::CompareNoCase(shown, wanted) == 0)) {
            SendMessageW(c.window, WM_SYSCOMMAND, entry, 0);
            return true;
        }
    }
    error = L"No system menu entry " + wanted;
    return false;
}

// close
bool CloseVerb(VerbCall& c, std::wstring&) {
    // Takes the same way as the close box, so the window's own code can still refuse. True means
    // that the request was sent, not that the window is gone.
    SendMessageW(c.window, WM_SYSCOMMAND, SC_CLOSE, 0);
    return true;
}

// labels: the labels of the window's controls that its picture cuts off,
// with the texts they show now.
bool LabelsVerb(VerbCall& c, std::wstring&) {
    const std::vector<std::wstring> clipped = ClippedLabels(c.window);
    std::wstring out = L"Labels cut off:";
    if (clipped.empty()) out += L" none";
    for (const std::wstring& label : clipped)
        out += L"\n  " + label;
    ShowText(out + L"\n");
    return true;
}

// picture <file>: the window's picture as PNG.
bool PictureVerb(VerbCall& c, std::wstring& error) {
    // Joined again like a menu text, so a path with a space works without quotes.
    const std::wstring file = Unquote(c.a.target + (c.a.arg.empty() ? L"" : L" " + c.a.arg));
    std::wstring why;
    if (file.empty()) {
        error = L"The action picture needs a file";
        return false;
    }
    if (!SaveWindowPng(c.window, file, &why)) {
        error = L"Cannot write " + file + L": " + why;
        return false;
    }
    return true;
}

// mouse <ctl|.> <down|up|dblclk|rdown|rup|mdown|mup|move> <x> <y> [ctrl] [shift]
bool MouseVerb(VerbCall& c, std::wstring& error) {
    // The words are the kind, x and y, then any modifiers. Words after the position other than
    // ctrl and shift are ignored.
    const std::vector<std::wstring>& words = c.words;
    if (words.size() < 3) {
        error = L"mouse needs a kind and a position";
        return false;
    }
    long x = 0;
    long y = 0;
    if (!ParseInt(words[1], x) || !ParseInt(words[2], y)) {
        error = L"Bad position";
        return false;
    }
    bool ctrl = false;
    bool shift = false;
    for (std::size_t i = 3; i < words.size(); ++i) {
        ctrl = ctrl || Lower(words[i]) == L"ctrl";
        shift = shift || Lower(words[i]) == L"shift";
    }
    // The modifiers are given in two ways: as key state for code that asks for it while the
    // message is handled, and as MK_ flags in the message itself.
    win::SetModifierKeys(ctrl, shift);
    POINT sp{static_cast<LONG>(x), static_cast<LONG>(y)};
    // The cursor is set in screen coordinates, while the message below carries x and y relative to
    // the control.
    ClientToScreen(c.ctl, &sp);
    SetCursorPos(sp.x, sp.y);
    const std::wstring kind = Lower(words[0]);
    WPARAM flags = (ctrl ? MK_CONTROL : 0) | (shift ? MK_SHIFT : 0);
    UINT msg = 0;
    if (kind == L"down") {
        msg = WM_LBUTTONDOWN;
        flags |= MK_LBUTTON;
    } else if (kind == L"up") {
        // An up message carries no flag for its own button, because the flags tell which buttons
        // are still held down.
        msg = WM_LBUTTONUP;
    } else if (kind == L"dblclk") {
        msg = WM_LBUTTONDBLCLK;
        flags |= MK_LBUTTON;
    } else if (kind == L"rdown") {
        msg = WM_RBUTTONDOWN;
        flags |= MK_RBUTTON;
    } else if (kind == L"rup") {
        msg = WM_RBUTTONUP;
    } else if (kind == L"mdown") {
        msg = WM_MBUTTONDOWN;
        flags |= MK_MBUTTON;
    } else if (kind == L"mup") {
        msg = WM_MBUTTONUP;
    } else if (kind == L"move") {
        msg = WM_MOUSEMOVE;
    } else {
        error = L"Unknown mouse action " + words[0];
        return false;
    }
    SendMessageW(c.ctl, msg, flags, MAKELPARAM(static_cast<int>(x), static_cast<int>(y)));
    // SendMessageW returns only when the message has been handled, so the keys can be released
    // here and do not affect later actions.
    win::SetModifierKeys(false, false);
    return true;
}

// press <ctl> | click <ctl>
bool PressVerb(VerbCall& c, std::wstring& error) {
    switch (c.s->kind) {
    case ControlKind::Button:
    case ControlKind::BitmapButton:
    case ControlKind::CheckBox:
    case ControlKind::RadioButton:
        // A clicked button takes the focus first.
        SetFocus(c.ctl);
        // The result of the click is not looked at: the action succeeds even if the program reacts
        // by doing nothing.
        ClickButton(c.ctl);
        return true;
    default:
        error = L"Control " + c.a.target + L" is not a button";
        return false;
    }
}

// check <ctl> | uncheck <ctl>
bool CheckVerb(VerbCall& c, std::wstring& error) {
    const ControlState& s = *c.s;
    const bool want = c.a.verb == L"check";
    if (s.kind != ControlKind::CheckBox && s.kind != ControlKind::RadioButton) {
        error = L"Control " + c.a.target + L" is not a check box or radio button";
        return false;
    }
    if (s.kind == ControlKind::RadioButton && !want) {
        error = L"A radio button is cleared by choosing another one";
        return false;
    }
    // A check box is clicked only when its state differs, because a click toggles it and a second
    // check would clear it. The third, undetermined state is nonzero and counts as checked. A
    // radio button is clicked even when already set, since that does no toggling.
    if ((s.check != 0) != want || s.kind == ControlKind::RadioButton) {
        SetFocus(c.ctl);
        ClickButton(c.ctl);
    }
    return true;
}

// The control the Tab key moves to from `from`: the next (with shift the
// previous) visible and enabled control of the window with WS_TABSTOP, round
// the end; null when there is none.
HWND NextTabStop(HWND window, HWND from, bool back) {
    std::vector<HWND> stops;
    for (HWND h : win::ChildWindows(window)) {
        const bool stop =
            (GetWindowLongW(h, GWL_STYLE) & WS_TABSTOP) && IsWindowVisible(h) && IsWindowEnabled(h);
        // The starting control is kept even if it is no tab stop itself, because its place in the
        // list tells where next and previous are.
        if (stop || h == from) {
            stops.push_back(h);
        }
    }
    const auto at = std::find(stops.begin(), stops.end(), from);
    if (at == stops.end()) {
        // The start is not among the window's controls, for example when the key was sent to the
        // window itself with the target "."; the first stop is taken in both directions.
        return stops.empty() ? nullptr : stops.front();
    }
    const std::size_t n = stops.size();
    const std::size_t i = static_cast<std::size_t>(at - stops.begin());
    // With three stops, going back from index 0 gives (0 + 3 - 1) % 3 = 2. Adding n before
    // subtracting keeps the unsigned index from wrapping below zero. A single entry is the
    // starting control itself, so there is nowhere to go.
    return n < 2 ? nullptr : stops[back ? (i + n - 1) % n : (i + 1) % n];
}

// The focus moved by the Tab key: an edit field's or combo box's whole text selected.
void FocusAsByTab(HWND ctl) {
    SetFocus(ctl);
    if (ControlState* s = State(ctl)) {
        if (s->kind == ControlKind::Edit) {
            // The range 0 to -1 means the whole text for an edit field. The combo box takes the
            // same range packed into one LPARAM.
            SendMessageW(ctl, EM_SETSEL, 0, -1);
        } else if (s->kind == ControlKind::ComboBox) {
            SendMessageW(ctl, CB_SETEDITSEL, 0, MAKELPARAM(0, -1));
        }
    }
}

// focus <ctl>
bool FocusVerb(VerbCall& c, std::wstring&) {
    FocusAsByTab(c.ctl);
    return true;
}

// caret <ctl> <n> [<m>]: a click into a text field puts the caret at n, a drag
// selects n to m; "end" is after the last character.
bool CaretVerb(VerbCall& c, std::wstring& error) {
    // The low two style bits hold the combo box type. A CBS_DROPDOWNLIST shows its choice without
    // an edit field, so it has no caret.
    const bool combo = c.s->kind == ControlKind::ComboBox && (c.style & 0x3) != CBS_DROPDOWNLIST;
    if (c.s->kind != ControlKind::Edit && !combo) {
        error = L"Control " + c.a.target + L" has no text field";
        return false;
    }
    long pos[2] = {0, 0};
    if (c.words.empty() || c.words.size() > 2) {
        error = L"caret needs a position";
        return false;
    }
    for (std::size_t i = 0; i < 2; ++i) {
        // With one word, min picks it for both ends: caret 101 3 gives 3 to 3, a bare caret, while
        // caret 101 3 end selects from 3 to the end of the text.
        const std::wstring& w = c.words[std::min(i, c.words.size() - 1)];
        if (Lower(w) == L"end") {
            pos[i] = GetWindowTextLengthW(c.ctl);
        } else if (!ParseInt(w, pos[i]) || pos[i] < 0) {
            error = L"Bad position " + w;
            return false;
        }
    }
    SetFocus(c.ctl);
    if (combo) {
        SendMessageW(c.ctl, CB_SETEDITSEL, 0, MAKELPARAM(static_cast<int>(pos[0]), static_cast<int>(pos[1])));
    } else {
        SendMessageW(c.ctl, EM_SETSEL, static_cast<WPARAM>(pos[0]), static_cast<LPARAM>(pos[1]));
    }
    return true;
}

// Replaces the whole text as if it had been typed, so it obeys what binds the user: the read-only
// style and the length limit. A missing argument empties the field.
bool SetEditText(VerbCall& c, std::wstring& error) {
    if (c.style & ES_READONLY) {
        error = L"Control " + c.a.target + L" is read-only";
        return false;
    }
    std::wstring text = c.a.arg;
    // A limit of zero or less sets no bound here. With a limit of 5, abcdefg is stored as abcde.
    if (c.s->limitText > 0 && static_cast<int>(text.size()) > c.s->limitText) {
        text.resize(static_cast<std::size_t>(c.s->limitText)); // the control takes no more
    }
    SetFocus(c.ctl);
    // Calls the control's default procedure directly instead of sending WM_SETTEXT, so the change
    // is announced by the two notifications below.
    DefControlProc(c.ctl, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
    // Typed: the caret follows the last character.
    c.s->selStart = c.s->selEnd = static_cast<int>(text.size());
    // EN_UPDATE comes before EN_CHANGE, the order in which an edit control reports typing. The
    // text and caret are already stored, so both handlers read the new value.
    NotifyCommand(c.ctl, EN_UPDATE);
    NotifyCommand(c.ctl, EN_CHANGE);
    return true;
}

// A drop-down list accepts only the text of an existing item and reports CBN_SELCHANGE; the other
// types take free text and report CBN_EDITCHANGE.
bool SetComboText(VerbCall& c, std::wstring& error) {
    HWND ctl = c.ctl;
    const std::wstring& text = c.a.arg;
    SetFocus(ctl);
    if ((c.style & 0x3) == CBS_DROPDOWNLIST) {
        // A start of -1 searches the list from its beginning. CB_FINDSTRINGEXACT compares the
        // whole item but ignores case.
        const LRESULT i = SendMessageW(ctl, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                       reinterpret_cast<LPARAM>(text.c_str()));
        if (i < 0) {
            error = L"No item \"" + text + L"\" in " + c.a.target;
            return false;
        }
        SendMessageW(ctl, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
        // CB_SETCURSEL does not notify the parent by itself, so the notice a user's choice would
        // cause is sent here.
        NotifyCommand(ctl, CBN_SELCHANGE);
        return true;
    }
    DefControlProc(ctl, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
    c.s->selStart = c.s->selEnd = static_cast<int>(text.size());
    // Keeps the current row in step with the typed text. Without a matching item the search
    // returns -1, which leaves no row current.
    c.s->current = static_cast<int>(SendMessageW(ctl, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                                 reinterpret_cast<LPARAM>(text.c_str())));
    NotifyCommand(ctl, CBN_EDITCHANGE);
    return true;
}

// A slider's or spin's position, within its range.
bool SetPosition(VerbCall& c, std::wstring& error) {
    ControlState& s = *c.s;
    HWND ctl = c.ctl;
    long v = 0;
    if (!ParseInt(c.a.arg, v)) {
        error = L"Not a number: " + c.a.arg;
        return false;
    }
    // The two ends may be given in reverse order, and clamp needs the lower one first. With a
    // range of 100 to 0, the value 150 becomes 100.
    const int lo = std::min(s.rangeMin, s.rangeMax);
    const int hi = std::max(s.rangeMin, s.rangeMax);
    const int pos = std::clamp(static_cast<int>(v), lo, hi);
    HWND parent = GetParent(ctl);
    if (s.kind == ControlKind::Spin) {
        NMUPDOWN nm{};
        nm.hdr.code = UDN_DELTAPOS;
        nm.iPos = s.pos;
        nm.iDelta = pos - s.pos;
        // The parent is asked before anything changes. The delta is the distance from the present
        // position, so going from 3 to 10 asks for 7.
        if (NotifyParent(ctl, nm.hdr)) {
            return true; // the parent refused the change
        }
        // The new position is stored before the scroll messages, so a parent that reads it from
        // the control gets the right value.
        SendMessageW(ctl, UDM_SETPOS32, 0, pos);
        SendMessageW(parent, WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, pos), reinterpret_cast<LPARAM>(ctl));
        SendMessageW(parent, WM_VSCROLL, MAKEWPARAM(SB_ENDSCROLL, pos), reinterpret_cast<LPARAM>(ctl));
    } else {
        s.pos = pos;
        const UINT msg = (c.style & 0x2) ? WM_VSCROLL : WM_HSCROLL; // TBS_VERT
        // The position in the message is cut to 16 bits by MAKEWPARAM, while s.pos holds it in
        // full.
        SendMessageW(parent, msg, MAKEWPARAM(TB_THUMBPOSITION, pos), reinterpret_cast<LPARAM>(ctl));
        SendMessageW(parent, msg, MAKEWPARAM(TB_ENDTRACK, 0), reinterpret_cast<LPARAM>(ctl));
    }
    return true;
}

// An ActiveX control picked as the user picks: an item by its text or number
// (set), or by its row (select); the control sends its event.
bool PickControlItem(VerbCall& c, const std::wstring& item, bool byRow, std::wstring& error) {
    std::vector<VARIANT> args(1);
    VariantInit(&args[0]);
    long row = 0;
    if (byRow && ParseInt(item, row)) {
        // The type of the argument tells the control what is meant: an integer is a row, a string
        // an item's text or number. An item asked for by row that is no number is passed as a
        // string.
        args[0].vt = VT_I4;
        args[0].lVal = static_cast<LONG>(row);
    } else {
        args[0].vt = VT_BSTR;
        args[0].bstrVal = SysAllocString(item.c_str());
    }
    const HRESULT hr =
        InvokeOleControl(c.ctl, com::kDispPickerUserSelect, DISPATCH_METHOD, args, nullptr, nullptr);
    // Frees the string, and comes before the checks so that the error returns release it too.
    VariantClear(&args[0]);
    if (hr == DISP_E_BADINDEX) {
        error = L"No item " + item + L" in " + c.a.target;
        return false;
    }
    if (FAILED(hr)) {
        error = L"Control " + c.a.target + L" cannot be picked from";
        return false;
    }
    return true;
}

// The items of an ActiveX picker, one a line, the selected one marked "*".
std::vector<std::wstring> ControlItems(HWND ctl) {
    std::vector<VARIANT> none;
    VARIANT text;
    VariantInit(&text);
    std::vector<std::wstring> lines;
    if (SUCCEEDED(InvokeOleControl(ctl, com::kDispPickerItems, DISPATCH_PROPERTYGET, none, &text, nullptr)) &&
        text.vt == VT_BSTR && text.bstrVal) {
        std::wstring all(text.bstrVal);
        std::size_t start = 0;
        // Takes only lines that end in a line feed: "a\n*b\n" gives a and *b. The mark stays in
        // the line for DescribeWindow to move. If the call fails or returns no string, the list is
        // empty.
        for (std::size_t nl = all.find(L'\n'); nl != std::wstring::npos; nl = all.find(L'\n', start)) {
            lines.push_back(all.substr(start, nl - start));
            start = nl + 1;
        }
    }
    VariantClear(&text);
    return lines;
}

// set <ctl> <text>
bool SetVerb(VerbCall& c, std::wstring& error) {
    switch (c.s->kind) {
    case ControlKind::ActiveX:
        return PickControlItem(c, Unquote(c.a.arg), false, error);
    case ControlKind::Edit:
        return SetEditText(c, error);
    case ControlKind::ComboBox:
        return SetComboText(c, error);
    case ControlKind::Slider:
    case ControlKind::Spin:
        return SetPosition(c, error);
    default:
        error = L"Control " + c.a.target + L" takes no text";
        return false;
    }
}

// select / dblclick / rclick on a tree: the item by index path.
bool ClickTreeItem(VerbCall& c, bool dbl, bool right, std::wstring& error) {
    ControlState& s = *c.s;
    const std::vector<std::wstring>& words = c.words;
    // No word at all means a click on the empty part of the tree, whereas a word that names no
    // item is an error.
    HTREEITEM item = words.empty() ? nullptr : TreePath(s, Unquote(words[0]));
    if (!words.empty() && !item) {
        error = L"No tree item " + words[0];
        return false;
    }
    SetFocus(c.ctl);
    // Without an item the click lands below the last line, off the nodes.
    PutCursorOn(c.ctl, item ? VisibleLine(s, item) : static_cast<int>(s.linesInView().size()));
    // A right click leaves the selection as it was; a double click selects the item first.
    if (!right && item) {
        SelectTreeItem(c.ctl, s, item);
    }
    if (dbl || right) {
        NMHDR nm{};
        // The notice carries no item, so the parent has to find it by a hit test at the cursor.
        // That is why the cursor was placed before.
        nm.code = dbl ? NM_DBLCLK : NM_RCLICK;
        NotifyParent(c.ctl, nm);
    }
    return true;
}

// select <ctl> <n>... | dblclick <ctl> <n> | rclick <ctl> [<n>]
bool RowVerb(VerbCall& c, std::wstring& error) {
    // Three verbs share this handler, and these flags tell them apart; with both false it is a
    // plain select.
    const bool dbl = c.a.verb == L"dblclick";
    const bool right = c.a.verb == L"rclick";
    ControlState& s = *c.s;
    HWND ctl = c.ctl;
    const std::vector<std::wstring>& words = c.words;
    if (s.kind == ControlKind::TreeView) {
        return ClickTreeItem(c, dbl, right, error);
    }
    if (s.kind == ControlKind::ActiveX && !dbl && !right && !words.empty()) {
        return PickControlItem(c, words[0], true, error);
    }
    // The value -1 stands for no row, which is what a right click without a number uses.
    long row = -1;
    if (!words.empty() && !ParseInt(words[0], row)) {
        error = L"Not a row number: " + words[0];
        return false;
    }
    // With three rows, -1 to 2 are accepted. Only rclick may leave the row out.
    if (row < -1 || row >= static_cast<long>(s.rows.size()) || (words.empty() && !right)) {
        error = L"No row " + (words.empty() ? std::wstring() : words[0]) + L" in " + c.a.target;
        return false;
    }
    // A click on a list takes the focus first.
    if (s.kind == ControlKind::ListBox || s.kind == ControlKind::ComboBox ||
        s.kind == ControlKind::ListView) {
        SetFocus(ctl);
    }
    switch (s.kind) {
    case ControlKind::ListBox:
        if (c.style & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) {
            // Clears the whole selection first, so the rows named become the only ones selected.
            // The first word was checked above; further words that are no valid row are skipped.
            SendMessageW(ctl, LB_SETSEL, FALSE, -1);
            for (const std::wstring& w : words) {
                long r = 0;
                if (ParseInt(w, r) && r >= 0 && r < static_cast<long>(s.rows.size())) {
                    SendMessageW(ctl, LB_SETSEL, TRUE, r);
                }
            }
        } else {
            SendMessageW(ctl, LB_SETCURSEL, static_cast<WPARAM>(row), 0);
        }
        // LB_SETSEL and LB_SETCURSEL do not notify the parent, so the change is reported by hand,
        // once even when several rows were selected.
        NotifyCommand(ctl, LBN_SELCHANGE);
        if (dbl) {
            NotifyCommand(ctl, LBN_DBLCLK);
        }
        return true;
    case ControlKind::ComboBox:
        SendMessageW(ctl, CB_SETCURSEL, static_cast<WPARAM>(row), 0);
        NotifyCommand(ctl, CBN_SELCHANGE);
        if (dbl) {
            NotifyCommand(ctl, CBN_DBLCLK);
        }
        return true;
    case ControlKind::ListView: {
        PutCursorOn(ctl, static_cast<int>(row));
        // A right click beside the rows, with row -1, keeps the selection, while a plain select of
        // -1 clears it.
        if (!right || row >= 0) {
            SelectListViewRow(ctl, s, static_cast<int>(row));
        }
        if (dbl || right) {
            NMITEMACTIVATE nm{};
            nm.hdr.code = dbl ? NM_DBLCLK : NM_RCLICK;
            nm.iItem = static_cast<int>(row);
            // Takes the point from the cursor placed above: row 1 gives (8, 24) relative to the
            // control, which agrees with iItem in a hit test.
            GetCursorPos(&nm.ptAction);
            ScreenToClient(ctl, &nm.ptAction);
            NotifyParent(ctl, nm.hdr);
        }
        return true;
    }
    case ControlKind::Tab: {
        // Set before the notice, because a handler of TCN_SELCHANGE usually asks for the current
        // tab to decide which page to show.
        s.current = static_cast<int>(row);
        NMHDR nm{};
        nm.code = TCN_SELCHANGE;
        NotifyParent(ctl, nm);
        return true;
    }
    default:
        error = L"Control " + c.a.target + L" has no rows";
        return false;
    }
}

// key <ctl> <vk>
bool KeyVerb(VerbCall& c, std::wstring& error) {
    const int vk = c.words.empty() ? -1 : VirtualKey(c.words[0]);
    if (vk < 0) {
        error = L"Unknown key";
        return false;
    }
    // A key goes to the control with the focus.
    SetFocus(c.ctl);
    // Tab moves the focus here and is not sent to the control, since moving between controls is
    // the dialog's work. If there is no other stop the focus stays and the action still succeeds.
    if (vk == VK_TAB) {
        const bool back = c.words.size() > 1 && Lower(c.words[1]) == L"shift";
        if (HWND next = NextTabStop(c.window, c.ctl, back)) {
            FocusAsByTab(next);
        }
        return true;
    }
    // List and tree views report a key to their parent as a notification, which is where dialog
    // code handles it, so that is sent in place of WM_KEYDOWN.
    if (c.s->kind == ControlKind::ListView) {
        NMLVKEYDOWN nm{};
        nm.hdr.code = LVN_KEYDOWN;
        nm.wVKey = static_cast<WORD>(vk);
        NotifyParent(c.ctl, nm.hdr);
        return true;
    }
    if (c.s->kind == ControlKind::TreeView) {
        NMTVKEYDOWN nm{};
        nm.hdr.code = TVN_KEYDOWN;
        nm.wVKey = static_cast<WORD>(vk);
        NotifyParent(c.ctl, nm.hdr);
        return true;
    }
    // The last argument is a repeat count of 1. No WM_CHAR follows, so a key sent this way types
    // no text; the set action does that.
    SendMessageW(c.ctl, WM_KEYDOWN, static_cast<WPARAM>(vk), 1);
    return true;
}

// The tree item that the first word names; null (and the error) when the
// control is not a tree, which knows no such verb, or has no such item.
TreeNode* TreeItemOf(VerbCall& c, HTREEITEM& item, std::wstring& error) {
    // The kind is tested before the words are read as a path, so the verb on another control fails
    // as unknown and not as a missing item.
    if (c.s->kind != ControlKind::TreeView) {
        UnknownVerb(c.a, error);
        return nullptr;
    }
    item = c.words.empty() ? nullptr : TreePath(*c.s, Unquote(c.words[0]));
    TreeNode* n = c.s->node(item);
    if (!n) {
        error = L"No tree item " + (c.words.empty() ? std::wstring() : c.words[0]);
    }
    return n;
}

// Fills the part that drag and expand notices share. The caller still has to set the notification
// code and, for expanding, the action.
NMTREEVIEWW TreeNotice(HTREEITEM item, const TreeNode& n) {
    NMTREEVIEWW nm{};
    nm.itemNew.hItem = item;
    nm.itemNew.lParam = static_cast<LPARAM>(n.data);
    nm.itemNew.state = n.state;
    return nm;
}

// drag <ctl> <path>
bool DragVerb(VerbCall& c, std::wstring& error) {
    HTREEITEM item = nullptr;
    const TreeNode* n = TreeItemOf(c, item, error);
    if (!n) {
        return false;
    }
    NMTREEVIEWW nm = TreeNotice(item, *n);
    nm.hdr.code = TVN_BEGINDRAG;
    // The cursor goes onto the item first, since the drag point is read back from it. Only the
    // start of the drag is reported; no move or release is sent from here.
    PutCursorOn(c.ctl, VisibleLine(*c.s, item));
    GetCursorPos(&nm.ptDrag);
    ScreenToClient(c.ctl, &nm.ptDrag);
    NotifyParent(c.ctl, nm.hdr);
    return true;
}

// rename <ctl> <path> <text>
bool RenameVerb(VerbCall& c, std::wstring& error) {
    HTREEITEM item = nullptr;
    TreeNode* n = TreeItemOf(c, item, error);
    if (!n) {
        return false;
    }
    if (!(c.style & TVS_EDITLABELS)) {
        error = L"The labels of " + c.a.target + L" cannot be edited";
        return false;
    }
    const std::wstring& arg = c.a.arg;
    // The text is all that follows the first space: 0/1 New name renames the item 0/1 to New name.
    // Without a space the new text is empty.
    const std::size_t sp = arg.find(L' ');
    std::wstring text = sp == std::wstring::npos ? std::wstring() : Unquote(arg.substr(sp + 1));
    NMTVDISPINFOW di{};
    di.hdr.code = TVN_BEGINLABELEDIT;
    di.item.hItem = item;
    di.item.lParam = static_cast<LPARAM>(n->data);
    di.item.pszText = n->text.data();
    // The two notices are answered in opposite senses: nonzero here cancels the edit, while
    // nonzero from TVN_ENDLABELEDIT below accepts the new text.
    if (NotifyParent(c.ctl, di.hdr)) {
        return true; // the parent refused the edit
    }
    di.hdr.code = TVN_ENDLABELEDIT;
    di.item.mask = TVIF_TEXT;
    di.item.pszText = text.data();
    di.item.cchTextMax = static_cast<int>(text.size());
    if (NotifyParent(c.ctl, di.hdr)) {
        // Looked up again by handle, because the parent's handlers may have changed the tree and n
        // may no longer point to a node.
        if (TreeNode* again = c.s->node(item)) {
            again->text = text;
        }
    }
    return true;
}

// expand <ctl> <path> | collapse <ctl> <path>
bool ExpandVerb(VerbCall& c, std::wstring& error) {
    HTREEITEM item = nullptr;
    const TreeNode* n = TreeItemOf(c, item, error);
    if (!n) {
        return false;
    }
    const bool expand = c.a.verb == L"expand";
    // An item already in the wanted state causes no notices, so repeating the action is harmless.
    if (((n->state & TVIS_EXPANDED) != 0) == expand) {
        return true;
    }
    NMTREEVIEWW nm = TreeNotice(item, *n);
    nm.action = expand ? TVE_EXPAND : TVE_COLLAPSE;
    nm.hdr.code = TVN_ITEMEXPANDING;
    // A nonzero answer means that the parent forbids the change; the item stays as it is and
    // TVN_ITEMEXPANDED is not sent.
    if (NotifyParent(c.ctl, nm.hdr)) {
        return true;
    }
    // Programs often add or remove children while handling TVN_ITEMEXPANDING, so the node is
    // fetched again and not reached through n.
    if (TreeNode* again = c.s->node(item)) {
        again->state = expand ? (again->state | TVIS_EXPANDED) : (again->state & ~TVIS_EXPANDED);
        nm.itemNew.state = again->state;
    }
    nm.hdr.code = TVN_ITEMEXPANDED;
    NotifyParent(c.ctl, nm.hdr);
    return true;
}

// The flag says whether the target names a control. Verbs that share a handler are told apart
// there by their name, so a renamed entry also needs a change in its handler. The words show, ok,
// cancel, help and tab are not listed because the callers of PerformControlAction deal with them.
constexpr Verb kVerbs[] = {
    {L"timer", false, TimerVerb},  {L"close", false, CloseVerb},     {L"mouse", true, MouseVerb},
    {L"press", true, PressVerb},   {L"click", true, PressVerb},      {L"check", true, CheckVerb},
    {L"uncheck", true, CheckVerb}, {L"set", true, SetVerb},          {L"select", true, RowVerb},
    {L"dblclick", true, RowVerb},  {L"rclick", true, RowVerb},       {L"key", true, KeyVerb},
    {L"expand", true, ExpandVerb}, {L"collapse", true, ExpandVerb},  {L"rename", true, RenameVerb},
    {L"drag", true, DragVerb},     {L"sysmenu", false, SysMenuVerb}, {L"focus", true, FocusVerb},
    {L"caret", true, CaretVerb},   {L"labels", false, LabelsVerb},   {L"picture", false, PictureVerb},
};

const Verb* FindVerb(const std::wstring& name) {
    for (const Verb& v : kVerbs) {
        if (name == v.name) {
            return &v;
        }
    }
    return nullptr;
}

} // namespace

// Checks the action and completes the VerbCall before the handler runs, so handlers on a control
// can rely on a control with state that is visible and enabled, unless it is the window itself.
bool PerformControlAction(HWND window, const Action& a, std::wstring& error) {
    const Verb* verb = FindVerb(a.verb);
    VerbCall c(window, a);
    // Window verbs run before any lookup: their target is a timer id, a menu text or a file and
    // must not be searched as a control.
    if (verb && !verb->onControl) {
        return verb->handler(c, error);
    }
    // An unknown action names itself, whatever follows it.
    if (!verb) {
        return UnknownVerb(a, error);
    }
    if (a.target.empty()) {
        error = L"The action " + a.verb + L" needs a control";
        return false;
    }
    // A dot stands for the window itself, which is exempt from the test for hidden or disabled
    // below.
    c.ctl = a.target == L"." ? window : FindControl(window, a.target);
    if (!c.ctl) {
        error = L"No control " + a.target;
        return false;
    }
    if (c.ctl != window && (!IsWindowVisible(c.ctl) || !IsWindowEnabled(c.ctl))) {
        error = L"Control " + a.target + (IsWindowVisible(c.ctl) ? L" is disabled" : L" is hidden");
        return false;
    }
    c.s = State(c.ctl);
    if (!c.s) {
        error = L"No control " + a.target;
        return false;
    }
    c.words = Words(a.arg);
    c.style = static_cast<DWORD>(GetWindowLongW(c.ctl, GWL_STYLE));
    return verb->handler(c, error);
}

// Prints the window as text: title, system menu, then one line for each control with its rows or
// tree below. The ids, row numbers and tree paths shown are those the actions take. Hidden
// controls appear only with hiddenToo.
std::wstring DescribeWindow(HWND window, bool hiddenToo) {
    std::wstring out = L"\n[" + win::WindowText(window) + L"]\n";
    const auto system = MenuEntries(ExistingSystemMenu(window));
    if (!system.empty()) {
        std::wstring line = L"  system menu:";
        for (const auto& [entry, text] : system)
            line += L" " + std::to_wstring(entry) + L" \"" +
                    WithoutMnemonic(text.substr(0, text.find(L'\t'))) + L"\"";
        out += line + L"\n";
    }
    for (HWND h : win::ChildWindows(window)) {
        ControlState* s = State(h);
        if (!s || (!hiddenToo && !IsWindowVisible(h))) {
            continue;
        }
        const int id = GetDlgCtrlID(h);
        std::wstring line = L"  " + std::to_wstring(id);
        // Pads to column 9 but adds at least one blank, so a long id pushes the rest to the right
        // instead of running into it. The next padding does the same for column 24.
        line.resize(std::max<std::size_t>(line.size() + 1, 9), L' ');
        line += KindName(s->kind);
        line.resize(std::max<std::size_t>(line.size() + 1, 24), L' ');
        const std::wstring text = win::WindowText(h);
        switch (s->kind) {
        case ControlKind::CheckBox:
            // A check value of 2 is the undetermined state of a three-state box.
            line += (s->check == 1 ? L"[x] " : s->check == 2 ? L"[?] " : L"[ ] ") + WithoutMnemonic(text);
            break;
        case ControlKind::RadioButton:
            line += (s->check ? L"(o) " : L"( ) ") + WithoutMnemonic(text);
            break;
        case ControlKind::Edit:
        case ControlKind::ComboBox:
            line += L"= \"" + text + L"\"";
            break;
        case ControlKind::Slider:
        case ControlKind::Spin:
            line += L"= " + std::to_wstring(s->pos) + L" (" + std::to_wstring(s->rangeMin) + L".." +
                    std::to_wstring(s->rangeMax) + L")";
            break;
        case ControlKind::Button:
        case ControlKind::BitmapButton:
            line += L"<" + WithoutMnemonic(text) + L">" + (s->isDefault ? L" (default)" : L"");
            break;
        default:
            line += L"\"" + WithoutMnemonic(text) + L"\"";
            break;
        }
        if (!IsWindowEnabled(h)) {
            line += L" (disabled)";
        }
        if (!s->tooltip.empty()) {
            line += L" (tip: " + s->tooltip + L")";
        }
        out += line + L"\n";
        // What the program drew on the control and no fill has covered since, a line each.
        for (const std::wstring& drawn : win::TextsDrawn(h)) {
            std::size_t start = 0;
            // The text "a\nb" gives two lines: the second search finds nothing, min makes end 3,
            // and start becomes 4, past the size. The <= lets an empty text or a last empty line
            // print as well.
            while (start <= drawn.size()) {
                const std::size_t end = std::min(drawn.find(L'\n', start), drawn.size());
                out += L"        drawn: " + drawn.substr(start, end - start) + L"\n";
                start = end + 1;
            }
        }
        if (s->kind == ControlKind::ListBox || s->kind == ControlKind::ComboBox ||
            s->kind == ControlKind::ListView) {
            if (!s->columns.empty()) {
                std::wstring head = L"        ";
                for (std::size_t c = 0; c < s->columns.size(); ++c) {
                    head += (c ? L" | " : L"") + s->columns[c];
                }
                out += head + L"\n";
            }
            for (std::size_t r = 0; r < s->rows.size(); ++r) {
                const ListRow& row = s->rows[r];
                // A row counts as selected through its own state bit or by being the current row,
                // because list views set the former and single-choice lists and combo boxes use
                // the latter.
                const bool sel = (row.state & LVIS_SELECTED) || static_cast<int>(r) == s->current;
                std::wstring l = L"        " + std::to_wstring(r) + (sel ? L"* " : L"  ");
                for (std::size_t c = 0; c < row.cells.size(); ++c) {
                    l += (c ? L" | " : L"") + row.cells[c];
                }
                out += l + L"\n";
            }
        } else if (s->kind == ControlKind::TreeView) {
            TreeLines(*s, s->roots, L"", 0, out);
        } else if (s->kind == ControlKind::ActiveX) {
            const std::vector<std::wstring> items = ControlItems(h);
            for (std::size_t r = 0; r < items.size(); ++r) {
                // The leading "*" marks the chosen item; it is cut from the text and printed after
                // the row number, as for other lists.
                const bool sel = !items[r].empty() && items[r][0] == L'*';
                out += L"        " + std::to_wstring(r) + (sel ? L"* " : L"  ") +
                       items[r].substr(sel ? 1 : 0) + L"\n";
            }
        }
    }
    return out;
}

// Runs one line on a window and lets the kind of its object decide who handles it. A window
// without a permanent CWnd gives a null object, both casts then give null, and it is treated as a
// plain window.
bool Perform(HWND window, const std::wstring& line, std::wstring* error) {
    Action a;
    std::wstring err;
    bool ok = false;
    CWnd* object = CWnd::FromHandlePermanent(window);
    if (auto* sheet = dynamic_cast<CPropertySheet*>(object)) {
        if (ParseAction(line, a) && a.verb == L"show") {
            ShowText(sheet->Form());
            return true;
        }
        ok = sheet->PerformAction(line, err);
    } else if (auto* bar = dynamic_cast<CAdUiDockControlBar*>(object)) {
        ok = bar->PerformAction(line, err);
    } else if (!ParseAction(line, a)) {
        err = L"Empty action";
    } else if (a.verb == L"show") {
        ShowText(DescribeWindow(window));
        ok = true;
    } else if (a.verb == L"ok" || a.verb == L"cancel" || a.verb == L"help" || a.verb == L"apply") {
        // The word becomes the target of a press, and FindControl turns it into the button's id.
        Action press{L"press", a.verb, L""};
        ok = PerformControlAction(window, press, err);
    } else {
        ok = PerformControlAction(window, a, err);
    }
    // Written on success too, where it is empty, except for show on a property sheet, which
    // returns earlier.
    if (error) {
        *error = err;
    }
    return ok;
}

// --- modal loop ----------------------------------------------------------------------

void RunModalLoop(ModalTarget& target) {
    // The form as it opens, also in a piped run, so that a log shows what the
    // user would have seen.
    ShowText(target.Form());
    // A window that refuses every cancel cannot hold the host: after the
    // input ends it is closed by force.
    while (!target.Ended()) {
        // The title is read for each prompt, so a dialog that renames itself is asked for by its
        // present name.
        UserLine l = AskUser(L"Dialog \"" + target.Title() + L"\" action: ");
        switch (l.kind) {
        case UserLine::Kind::End:
            // The dialog first gets an ordinary cancel, so that its own cleanup can run; ForceEnd
            // follows only if it is still open.
            target.UserCancel();
            if (!target.Ended()) {
                target.ForceEnd();
            }
            return;
        case UserLine::Kind::Cancel:
            // Esc or Ctrl-C: the dialog's Cancel, shown as on the command line.
            ShowText(L"*Cancel*\n");
            // The dialog may refuse to close. Then Ended stays false and the loop asks again.
            target.UserCancel();
            break;
        case UserLine::Kind::Enter:
            target.UserEnter();
            break;
        case UserLine::Kind::Text: {
            Action a;
            // The parse result is kept in a, because the test for tab after the action needs the
            // verb.
            if (ParseAction(l.text, a) && a.verb == L"show") {
                ShowText(target.Form());
                break;
            }
            if (l.text == L"?") {
                // The controls, then what can be done with them.
                ShowText(target.Form());
                ShowText(L"Actions: press <ctl>, ok, cancel, apply, help, set <ctl> <text>, check <ctl>, "
                         L"uncheck <ctl>, select <ctl> <row>, tab <n>, show, labels, picture <file>; "
                         L"<ctl> is a control id, a DCL key or a \"quoted label\"; Enter presses the "
                         L"default button.\n");
                break;
            }
            std::wstring error;
            if (!target.Perform(l.text, error)) {
                // A failed action is only reported; the dialog stays open and the next line is
                // read.
                ReportError(error);
            } else if (a.verb == L"tab" && !target.Ended()) {
                // Another page: shown as it now is.
                ShowText(target.Form());
            }
            break;
        }
        }
    }
}

std::wstring DialogTarget::Title() const {
    return win::WindowText(m_dlg->m_hWnd);
}

namespace {

// A property sheet that a dialog holds as a child window (its pages are reached through it).
CPropertySheet* SheetInside(HWND dialog) {
    for (HWND child : win::ChildWindows(dialog)) {
        if (auto* sheet = dynamic_cast<CPropertySheet*>(CWnd::FromHandlePermanent(child))) {
            return sheet;
        }
    }
    return nullptr;
}

} // namespace

std::wstring DialogTarget::Form() const {
    CPropertySheet* sheet = SheetInside(m_dlg->m_hWnd);
    // The controls of an embedded sheet's pages are added after the dialog's own, from the sheet's
    // own description.
    return DescribeWindow(m_dlg->m_hWnd) + (sheet ? sheet->Form() : std::wstring());
}

// Tries three ways in turn: the standard buttons, the embedded sheet, then the dialog's own
// controls. A blank line does nothing and counts as success.
bool DialogTarget::Perform(const std::wstring& line, std::wstring& error) {
    Action a;
    if (!ParseAction(line, a)) {
        return true;
    }
    HWND h = m_dlg->m_hWnd;
    if (a.verb == L"ok" || a.verb == L"cancel" || a.verb == L"help") {
        const int id = a.verb == L"ok" ? IDOK : a.verb == L"cancel" ? IDCANCEL : IDHELP;
        HWND b = GetDlgItem(h, id);
        if (b) {
            Action press{L"press", std::to_wstring(id), L""};
            // Going through press keeps its checks, so a disabled or hidden button gives an error
            // and is not triggered.
            return PerformControlAction(h, press, error);
        }
        // Without such a button the command is sent directly, because a dialog can handle OK,
        // Cancel or Help with no button for it.
        SendMessageW(h, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
        return true;
    }
    // The tabs and the controls of a sheet inside the dialog.
    if (CPropertySheet* sheet = SheetInside(h);
        sheet && a.verb != L"labels" && a.verb != L"picture" &&
        (a.verb == L"tab" || (a.target != L"." && !FindControl(h, a.target)))) {
        // Only what the dialog itself does not have goes to the sheet, so a control of the dialog
        // wins over one with the same id on a page. A verb without a target also comes here, as
        // FindControl returns null for an empty name. The verbs labels and picture stay with the
        // whole dialog.
        return sheet->PerformAction(line, error);
    }
    return PerformControlAction(h, a, error);
}

bool DialogTarget::Ended() const {
    // Either sign is enough: the dialog ended its modal state, or its window was destroyed without
    // that.
    return m_dlg->IsModalEnded() || !IsWindow(m_dlg->m_hWnd);
}

void DialogTarget::UserCancel() {
    HWND h = m_dlg->m_hWnd;
    // Sent whether or not the dialog has a Cancel button; without one the handle is null. The
    // dialog's handler decides, so the dialog may still be open afterwards.
    SendMessageW(h, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(h, IDCANCEL)));
}

void DialogTarget::UserEnter() {
    HWND h = m_dlg->m_hWnd;
    const int id = static_cast<int>(m_dlg->GetDefID());
    HWND b = GetDlgItem(h, id);
    // A default button that exists but is disabled makes Enter do nothing. The command is sent
    // directly only when no control has the default id.
    if (b && IsWindowEnabled(b)) {
        ClickButton(b);
    } else if (!b) {
        SendMessageW(h, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
    }
}

void DialogTarget::ForceEnd() {
    // Ends the dialog without asking its cancel handler, with the same result a cancel gives.
    m_dlg->EndDialog(IDCANCEL);
}

} // namespace ui
