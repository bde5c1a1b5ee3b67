// How the user drives dialogs and windows: one action per line, from a
// test's queue, a cvhost script or the terminal (the editor's input source).
// A modal dialog reads lines until it closes; on the terminal it first
// shows itself as a text form (title, then each control with its id, kind,
// label and value); "show" prints the form again in any mode.
//
// Action lines (verbs are case-insensitive; <ctl> is a control id, one of
// OK / Cancel / Help / Apply, a DCL tile key, or a "quoted label" with the
// & marks left out; <text> is the rest of the line, quotes around it are
// removed):
//   press <ctl>            click a button (a check box toggles, a radio button is chosen)
//   ok | cancel | help | apply   press that button
//   set <ctl> <text>       type a text into an edit / combo box; a slider or spin
//                          position; a DCL tile's value
//   check <ctl> | uncheck <ctl>
//   select <ctl> <n>...    choose row n (0-based) of a list / combo / list view, or
//                          tree item by index path ("0/2/1"); -1 clears
//   dblclick <ctl> <n>     double-click a row or tree item
//   rclick <ctl> [<n>]     right-click (a popup menu may follow: see choose)
//   key <ctl> <vk>         a key on a control, which takes the focus (number or Delete,
//                          Enter, Escape, F1, Apps; Tab [shift] moves the focus on)
//   focus <ctl>            move the focus to a control (an edit's text all selected, as
//                          by the Tab key)
//   caret <ctl> <n> [<m>]  click into an edit's or combo box's text: the caret at n, or
//                          n to m selected ("end": after the last character)
//   expand <ctl> <path> | collapse <ctl> <path>
//   rename <ctl> <path> <text>   edit a tree item's label
//   drag <ctl> <path>      start dragging a tree item
//   tab <n>                switch a property sheet to page n (0-based)
//   timer <id>             the window's timer fires
//   mouse <ctl|.> <down|up|dblclk|rdown|rup|mdown|mup|move> <x> <y> [ctrl] [shift]
//   close                  the window's close box
//   show                   print the text form
//   labels                 print the labels the window's picture cuts off ("Labels cut
//                          off: none" when every label shows whole)
//   picture <file>         write the window's picture (a PNG file)
// Typing into a field, clicking a button and choosing from a list move the
// focus there first; edit fields and combo boxes tell their parent
// (EN_SETFOCUS / EN_KILLFOCUS, CBN_SETFOCUS / CBN_KILLFOCUS).
// Enter presses the default button, Esc (a "^C" line) cancels, and the end of
// the input cancels (a window that refuses to close is closed with Cancel).
// Message boxes take a button name ("Yes", "answer No"), popup menus a
// command id or item text ("choose 32771"), file dialogs a path.
#pragma once

#include <string>

#include "ui/Dialog.h"

namespace ui {

// A window the input source drives: the modal loop shows its text form and
// applies actions to it (the action lines above).
class ModalTarget {
public:
    virtual ~ModalTarget() = default;
    virtual std::wstring Title() const = 0;
    virtual std::wstring Form() const = 0;
    // Applies one action; false (and a reason) when it does not apply.
    virtual bool Perform(const std::wstring& line, std::wstring& error) = 0;
    virtual bool Ended() const = 0;
    // Esc / end of the input: the cancel path of the window.
    virtual void UserCancel() = 0;
    // Enter: the default button.
    virtual void UserEnter() = 0;
    // The input ended and the window did not close on UserCancel.
    virtual void ForceEnd() = 0;
};

// Runs the modal loop for a target until it ends.
void RunModalLoop(ModalTarget& target);

struct Action {
    std::wstring verb;   // lower case
    std::wstring target; // control reference as written
    std::wstring arg;    // rest of the line
};

// Splits a line into verb, target and argument; false for an empty line.
bool ParseAction(const std::wstring& line, Action& out);

// A control of a window by reference (see above); null when none matches.
HWND FindControl(HWND window, const std::wstring& ref);

// Applies a control action (press, set, check, select ...) to a control
// of `window`. Disabled and hidden controls refuse, as for a user.
bool PerformControlAction(HWND window, const Action& a, std::wstring& error);

// The text form of a window and its controls.
// The text form of a window and its controls (hiddenToo: also the controls of
// a window not shown, such as a sheet's other pages).
std::wstring DescribeWindow(HWND window, bool hiddenToo = false);

// Drives a window that is not modal (a panel, a modeless dialog) with one action line.
bool Perform(HWND window, const std::wstring& line, std::wstring* error = nullptr);

// The modal-loop adapter of a CDialog.
class DialogTarget : public ModalTarget {
public:
    explicit DialogTarget(CDialog* dlg) : m_dlg(dlg) {}
    std::wstring Title() const override;
    std::wstring Form() const override;
    bool Perform(const std::wstring& line, std::wstring& error) override;
    bool Ended() const override;
    void UserCancel() override;
    void UserEnter() override;
    void ForceEnd() override;

private:
    CDialog* m_dlg;
};

} // namespace ui
