// Helpers shared by the framework's sources (not part of the public interface).
#pragma once

#include <algorithm>
#include <cwchar>
#include <memory>
#include <string>
#include <string_view>

#include "ui/ControlState.h"
#include "ui/Wnd.h"
#include "win/TextCodec.h"
#include "win/WindowRecords.h"

namespace ui {

// The state of the window a control object is attached to, or null.
inline ControlState* StateOf(const CWnd* w) {
    return w ? StateOf(w->m_hWnd) : nullptr;
}
// Row i of a list, combo, list view or tab control exists.
inline bool RowOk(const ControlState* s, int i) {
    return s && i >= 0 && i < static_cast<int>(s->rows.size());
}
// Reads the text of item i of a combo or list box (getText / its length, n):
// empty for an item that does not exist.
void ReadItemText(const CWnd& box, UINT getText, int i, int n, CString& text);

// What the framework keeps for a window: its state and the object attached
// to it (a temporary wrapper when the window has none of its own).
struct WindowData {
    ControlState state;
    CWnd* object = nullptr;
    std::unique_ptr<CWnd> temporary;
};
WindowData* DataOf(HWND h);
// Frees the system menu of a window that goes.
void DropSystemMenu(HWND h);
WindowData& EnsureData(HWND h);
// The window class of a control kind ("Button", "SysTreeView32" ...).
const wchar_t* ClassNameOf(ControlKind kind);

// WM_COMMAND with a notification code from a control to its parent.
void NotifyCommand(HWND ctl, WORD code);
// WM_NOTIFY from a control to its parent (fills hwndFrom and idFrom).
LRESULT NotifyParent(HWND ctl, NMHDR& hdr);
// A click as the user makes it: auto check boxes toggle, auto radio buttons
// take the group's check, then BN_CLICKED.
void ClickButton(HWND h);
void CheckRadioInGroup(HWND button);
// Sends WM_DRAWITEM for an owner-drawn control (a bitmap button) so that it
// paints on its window surface (pushed or not).
void PaintOwnerDrawn(HWND ctl, bool pushed);
// Finds the handler for a message in a map chain and runs it; false when none.
bool DispatchMessageMap(CCmdTarget* target, const MessageMap* map, UINT message, WPARAM wp, LPARAM lp,
                        LRESULT* result, bool reflected);
// The standard handling of the control messages on the control's state.
LRESULT DefControlProc(HWND h, UINT msg, WPARAM wp, LPARAM lp);
void DropWindowData(HWND h);
// A wrapper object of the control class that matches a control kind.
std::unique_ptr<CWnd> MakeTemporaryWrapper(ControlKind kind);

// Copies as much of `text` as fits into a buffer of `size` characters (at
// least 1) with the terminating null; returns the characters copied.
inline std::size_t CopyTruncated(std::wstring_view text, wchar_t* out, std::size_t size) {
    const std::size_t n = std::min(text.size(), size - 1);
    std::wmemcpy(out, text.data(), n);
    out[n] = L'\0';
    return n;
}

// The text in lower case (verbs and answers are matched without case).
std::wstring Lower(std::wstring s);
// The text without the double quotes around it, if it has them.
std::wstring Unquote(std::wstring s);
// A label as shown: "&" marks dropped, "&&" a single "&".
std::wstring WithoutMnemonic(const std::wstring& s);

// One answer from the editor's input source for a dialog, box or menu.
struct UserLine {
    enum class Kind { Text, Enter, Cancel, End };
    Kind kind;
    std::wstring text;
};
UserLine AskUser(const std::wstring& prompt);
// The tree item at an index path ("0/2/1") of a tree control; null when none.
HTREEITEM TreePath(const ControlState& s, const std::wstring& path);
// Command-line output, and input errors (counted for scripts).
void ShowText(const std::wstring& text);
void ReportError(const std::wstring& text);
bool InputInteractive();
int RunMessageBox(const std::wstring& text, const std::wstring& caption, UINT type);

} // namespace ui
