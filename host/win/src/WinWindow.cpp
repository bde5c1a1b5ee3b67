/*
 * Models windows, their stacking order, focus, timers and message queue in process memory and
 * answers the Windows windowing calls from that model. SendMessageW calls a window's handler at
 * once, or DefWindowProcW if it has none, while posted messages wait in a queue until a message
 * loop or DispatchPostedMessages takes them. The message loop calls first serve other processes
 * and fire due timers, and timers call their target directly without entering the queue. Several
 * calls check first whether a handle belongs to another process and pass the request on. Handlers
 * run in the middle of many of these functions and may create or destroy windows, so lists are
 * copied before they are walked.
 */
#include "win/WinWindow.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <cwchar>
#include <deque>
#include <map>
#include <memory>

#include "win/CodePage.h"
#include "win/GdiSurface.h"
#include "win/TextCodec.h"
#include "win/WindowRecords.h"
#include "KernelObjects.h"
#include "WindowsAcross.h"
#include "win/PeerService.h"
#include "win/WinProcess.h"

#include <poll.h>
#include <unistd.h>

namespace win {

namespace {

// A window: what it was created with, and the state it keeps.
struct Window : WindowDesc {
    HWND hwnd = nullptr;
    LONG_PTR userData = 0;
    // 0 hidden, 1 normal, 2 minimised, 3 maximised. ShowWindow keeps it in step with the style
    // bits.
    int showState = 0;
    RECT restoreRect{0, 0, 0, 0};
    bool destroying = false;
    std::uint64_t serial = 0; // its place in the creation order
};

// Holds no time or cursor position; TakePosted fills those in when the message is taken out.
struct Posted {
    HWND hwnd;
    UINT msg;
    WPARAM wp;
    LPARAM lp;
};

struct State {
    std::map<HWND, std::unique_ptr<Window>> windows;
    // Creation order, and each parent's children in it: a window is found,
    // listed and taken out without looking at the others.
    std::map<std::uint64_t, HWND> creation;
    std::map<HWND, std::map<std::uint64_t, HWND>> children;
    // Raised before use, so the first window gets 1. Serials order siblings by creation even after
    // a window changes its parent.
    std::uint64_t nextSerial = 0;
    std::vector<HWND> zorder; // top-level windows, top first
    // Keyed by the folded class name, so lookups ignore case.
    std::map<std::wstring, WNDPROC> classes;
    std::deque<Posted> posted;
    std::vector<TimerRecord> timers;
    // Goes up by 0x10 for each window and is not set back by ResetWindowsForTests, so handles from
    // before a reset do not come to life again.
    std::uintptr_t nextHandle = 0x10000;
    HWND foreground = nullptr;
    HWND focus = nullptr;
    POINT cursor{0, 0};
    bool ctrl = false;
    bool shift = false;
    std::vector<UINT> beeps;
    // A flag and not a queue entry, so that WM_QUIT is delivered only when no matching posted
    // message is left.
    bool quitPosted = false;
    int quitCode = 0;
};

// Lives as long as the process: windows of static objects may still be
// asked about while the process ends.
State& S() {
    static State* s = new State;
    return *s;
}

// Serves as the validity test for handles: null or an unknown handle gives null. The pointer is
// good only until the window is erased, which a handler can bring about.
Window* Find(HWND h) {
    auto& w = S().windows;
    auto it = w.find(h);
    return it == w.end() || it->second->destroying ? nullptr : it->second.get();
}

bool TopMost(const Window& w) {
    return (w.exStyle & WS_EX_TOPMOST) != 0;
}

// A top-level window: one without a parent, or one owned by another that
// is no child window (pop-ups, modeless dialogs, owned frames).
bool IsTopLevel(const WindowDesc& w) {
    return !w.parent || !(w.style & WS_CHILD);
}

// Puts a top-level window at the top of its band (topmost windows stay above the others).
void RaiseInZOrder(HWND h) {
    auto& z = S().zorder;
    // Taken out first, so a window is listed once at most. An unknown window or a child window
    // stays out of the list.
    z.erase(std::remove(z.begin(), z.end(), h), z.end());
    Window* w = Find(h);
    if (!w || !IsTopLevel(*w)) {
        return;
    }
    auto pos = z.begin();
    // A topmost window goes to the very front, another one in front of the first window that is
    // not topmost. With T topmost, raising B in T, A, B gives T, B, A.
    if (!TopMost(*w)) {
        pos = std::find_if(z.begin(), z.end(), [](HWND o) {
            Window* ow = Find(o);
            return ow && !TopMost(*ow);
        });
    }
    z.insert(pos, h);
}

// Puts the window behind all others without looking at its band, so the caller has to clear the
// topmost style first, as SetWindowPos does.
void LowerInZOrder(HWND h) {
    auto& z = S().zorder;
    z.erase(std::remove(z.begin(), z.end(), h), z.end());
    z.push_back(h);
}

std::wstring Folded(std::wstring_view s) {
    return FoldUpper(s);
}

// The windows of list that still exist, in its order.
std::vector<HWND> Existing(const std::vector<HWND>& list) {
    // The result is a snapshot, so a caller may create or destroy windows while walking it.
    std::vector<HWND> out;
    for (HWND h : list) {
        if (Find(h)) {
            out.push_back(h);
        }
    }
    return out;
}

std::vector<HWND> Existing(const std::map<std::uint64_t, HWND>& list) {
    std::vector<HWND> out;
    out.reserve(list.size());
    for (const auto& [serial, h] : list) {
        if (Find(h)) {
            out.push_back(h);
        }
    }
    return out;
}

// Moves a window among the children of another parent.
void Reparent(Window& w, HWND parent) {
    // Changes only the parent links; style and stacking order are left to the caller. The window
    // keeps its serial and so takes its place among the new siblings by age, not at the end.
    auto& children = S().children;
    if (auto it = children.find(w.parent); it != children.end()) {
        it->second.erase(w.serial);
        // Parents without children have no entry, which keeps the map from filling up with empty
        // lists.
        if (it->second.empty()) children.erase(it);
    }
    w.parent = parent;
    if (parent) children[parent][w.serial] = w.hwnd;
}

} // namespace

// Adds the window to all lists but sends no message; CreateWindowExW sends WM_CREATE afterwards.
HWND CreateWindowRecord(const WindowDesc& desc) {
    State& s = S();
    auto w = std::make_unique<Window>();
    // The process id in the upper half makes handles unique among the processes of a root.
    w->hwnd = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(::getpid()) << 32 | s.nextHandle);
    // With process id 5 the first handle is 0x500010000 and the next one 0x500010010.
    s.nextHandle += 0x10;
    // Copies only the description part of the record, so the handle set above stays.
    static_cast<WindowDesc&>(*w) = desc;
    w->showState = (desc.style & WS_VISIBLE) ? 1 : 0;
    // A handler in the description wins over the class. The class procedure is captured now, so
    // unregistering the class later does not affect this window. With neither, messages go to
    // DefWindowProcW.
    if (w->handler == nullptr) {
        auto it = s.classes.find(Folded(desc.className));
        if (it != s.classes.end() && it->second) {
            WNDPROC proc = it->second;
            w->handler = [proc](HWND h, UINT m, WPARAM wp, LPARAM lp) { return proc(h, m, wp, lp); };
        }
    }
    HWND h = w->hwnd;
    w->serial = ++s.nextSerial;
    if (w->parent) s.children[w->parent][w->serial] = h;
    s.creation[w->serial] = h;
    // Leaves w empty, so the serial and parent are used before this line and the handle was copied
    // out.
    s.windows[h] = std::move(w);
    // Comes after the record is stored, because RaiseInZOrder looks the window up by its handle.
    if (IsTopLevel(desc)) {
        RaiseInZOrder(h);
    }
    return h;
}

void SetWindowHandler(HWND hwnd, WindowHandler handler) {
    if (Window* w = Find(hwnd)) {
        w->handler = std::move(handler);
    }
}

std::vector<HWND> AllWindows() {
    return Existing(S().creation);
}

// Front to back in stacking order, unlike AllWindows, which follows the order of creation.
std::vector<HWND> TopLevelWindows() {
    return Existing(S().zorder);
}

// Lists direct children only, oldest first. Owned pop-ups are included, since their owner is
// stored as their parent.
std::vector<HWND> ChildWindows(HWND parent) {
    if (!parent) {
        // Windows without a parent, in creation order.
        std::vector<HWND> out;
        for (const auto& [serial, h] : S().creation) {
            Window* w = Find(h);
            if (w && !w->parent) out.push_back(h);
        }
        return out;
    }
    const auto& children = S().children;
    const auto it = children.find(parent);
    return it == children.end() ? std::vector<HWND>() : Existing(it->second);
}

// Reads the stored title directly, whereas GetWindowTextW asks the window with a message that its
// handler may answer differently.
std::wstring WindowText(HWND hwnd) {
    Window* w = Find(hwnd);
    return w ? w->title : std::wstring();
}

int ShowState(HWND hwnd) {
    Window* w = Find(hwnd);
    return w ? w->showState : 0;
}

// Returns how many messages were delivered. Those whose window has gone are dropped and not
// counted.
int DispatchPostedMessages() {
    int n = 0;
    // Messages posted while delivering are delivered too, but a procedure that
    // posts to itself on every message cannot keep this loop going forever.
    for (int guard = 0; guard < 100000 && !S().posted.empty(); ++guard) {
        Posted p = S().posted.front();
        // Removed before delivery, so a handler that dispatches messages itself does not receive
        // this one again.
        S().posted.pop_front();
        if (Find(p.hwnd)) {
            SendMessageW(p.hwnd, p.msg, p.wp, p.lp);
            ++n;
        }
    }
    return n;
}

std::size_t PostedMessageCount() {
    return S().posted.size();
}

std::vector<TimerRecord> ActiveTimers() {
    return S().timers;
}

namespace {
std::uint64_t NowMs() {
    // A steady clock, so setting the system time neither fires nor delays timers.
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                          std::chrono::steady_clock::now().time_since_epoch())
                                          .count());
}
} // namespace

// Works in two passes: the first sets the next due time and copies the due timers, the second
// fires them. Handlers run only in the second, when the timer list is no longer being walked.
int FireDueTimers() {
    const std::uint64_t now = NowMs();
    std::vector<TimerRecord> due;
    for (TimerRecord& t : S().timers) {
        if (t.dueMs <= now) {
            // Counts from now and not from the missed time, so late periods are not made up. A 100
            // ms timer due at 1000 and seen at 1350 fires once and is next due at 1450.
            t.dueMs = now + t.elapse;
            due.push_back(t);
        }
    }
    int fired = 0;
    // FireTimer looks each timer up again, so one that an earlier handler killed is neither fired
    // nor counted.
    for (const TimerRecord& t : due) // a handler may kill or set timers meanwhile
        fired += FireTimer(t.hwnd, t.id) ? 1 : 0;
    return fired;
}

// Fires the timer whether or not it is due and leaves its due time alone. Returns false if no such
// timer is set.
bool FireTimer(HWND hwnd, UINT_PTR id) {
    for (const TimerRecord& t : S().timers) {
        if (t.hwnd == hwnd && t.id == id) {
            // A copy, because the handler may change the timer list and move the entry. The
            // function returns right after the call for the same reason and does not resume the
            // loop.
            TimerRecord copy = t;
            if (copy.proc) {
                copy.proc(hwnd, WM_TIMER, id, 0);
            } else {
                SendMessageW(hwnd, WM_TIMER, id, 0);
            }
            return true;
        }
    }
    return false;
}

// Sets the only key state kept here; GetKeyState and GetAsyncKeyState report it.
void SetModifierKeys(bool ctrl, bool shift) {
    S().ctrl = ctrl;
    S().shift = shift;
}

std::vector<UINT> Beeps() {
    return S().beeps;
}

// Drops the records without sending WM_DESTROY. Registered classes and the handle and serial
// counters are kept.
void ResetWindowsForTests() {
    State& s = S();
    s.windows.clear();
    s.creation.clear();
    s.children.clear();
    s.zorder.clear();
    s.posted.clear();
    s.timers.clear();
    s.foreground = nullptr;
    s.focus = nullptr;
    s.cursor = POINT{0, 0};
    s.ctrl = s.shift = false;
    s.beeps.clear();
    s.quitPosted = false;
}

} // namespace win

using win::Find;
using win::S;

BOOL MessageBeep(UINT uType) {
    S().beeps.push_back(uType);
    return TRUE;
}

// The name must be new, compared without case. The result is nonzero on success, 0xC001 for the
// first class; no function here accepts it in place of the name.
WORD RegisterClassW(const WNDCLASSW* wc) {
    if (!wc || !wc->lpszClassName || !*wc->lpszClassName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    auto key = win::FoldUpper(wc->lpszClassName);
    if (S().classes.count(key)) {
        SetLastError(1410); // ERROR_CLASS_ALREADY_EXISTS
        return 0;
    }
    S().classes[key] = wc->lpfnWndProc;
    return static_cast<WORD>(0xC000 + S().classes.size());
}

// Existing windows of the class keep working, as they hold their own copy of the procedure.
BOOL UnregisterClassW(LPCWSTR name, HINSTANCE) {
    return name && S().classes.erase(win::FoldUpper(name)) ? TRUE : FALSE;
}

// The window is fully registered before WM_CREATE goes out, so the handler can already use its
// handle. An unknown parent is refused before anything is created.
HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR title, DWORD style, int x, int y, int w, int h,
                     HWND parent, HMENU menu, HINSTANCE, LPVOID) {
    if (parent && !Find(parent)) {
        SetLastError(1400); // ERROR_INVALID_WINDOW_HANDLE
        return nullptr;
    }
    win::WindowDesc d;
    d.className = className ? className : L"";
    d.title = title ? title : L"";
    d.style = style;
    d.exStyle = exStyle;
    // A negative size becomes zero, which keeps right and bottom from falling below left and top.
    d.rect = RECT{x, y, x + std::max(0, w), y + std::max(0, h)};
    d.parent = parent;
    // For a child window the menu argument carries the control id that GetDlgItem searches for;
    // other windows get 0.
    d.id = (style & WS_CHILD) ? static_cast<int>(reinterpret_cast<std::uintptr_t>(menu)) : 0;
    HWND hwnd = win::CreateWindowRecord(d);
    // A handler cancels the creation by answering -1; the window is then destroyed with the usual
    // messages.
    if (SendMessageW(hwnd, WM_CREATE, 0, 0) == -1) {
        DestroyWindow(hwnd);
        return nullptr;
    }
    return hwnd;
}

// Children go first, then the window receives its last messages, and only then is it taken out of
// the lists. Messages still queued for it stay there and do nothing when dispatched.
BOOL DestroyWindow(HWND hWnd) {
    win::Window* w = Find(hWnd);
    if (!w) {
        SetLastError(1400);
        return FALSE;
    }
    // Walks a copy, because each destroyed child removes itself from the parent's list.
    for (HWND child : win::ChildWindows(hWnd)) {
        DestroyWindow(child);
    }
    // Both messages need the record to be still stored, since SendMessageW finds the handler
    // through it.
    SendMessageW(hWnd, WM_DESTROY, 0, 0);
    SendMessageW(hWnd, WM_NCDESTROY, 0, 0);
    auto& s = S();
    s.timers.erase(std::remove_if(s.timers.begin(), s.timers.end(),
                                  [hWnd](const win::TimerRecord& t) { return t.hwnd == hWnd; }),
                   s.timers.end());
    s.zorder.erase(std::remove(s.zorder.begin(), s.zorder.end(), hWnd), s.zorder.end());
    // Needs the serial from the record, as Reparent does below, so both come before the record is
    // erased.
    s.creation.erase(w->serial);
    // A null parent takes the window out of its parent's child list without adding it to another.
    win::Reparent(*w, nullptr);
    s.children.erase(hWnd);
    if (s.foreground == hWnd) {
        s.foreground = nullptr;
    }
    if (s.focus == hWnd) {
        s.focus = nullptr;
    }
    s.windows.erase(hWnd);
    win::WindowSurface(hWnd); // a gone window's surface is dropped
    return TRUE;
}

BOOL IsWindow(HWND hWnd) {
    if (win::across::IsRemote(hWnd)) return win::across::RemoteIsWindow(hWnd);
    return Find(hWnd) ? TRUE : FALSE;
}

// Default answers for windows without a handler and for handlers that pass a message on. Title,
// closing and system commands have an effect; other messages return a constant.
LRESULT DefWindowProcW(HWND hWnd, UINT msg, WPARAM wp, LPARAM lp) {
    win::Window* w = Find(hWnd);
    if (!w) {
        return 0;
    }
    switch (msg) {
    case WM_SETTEXT:
        // A null text clears the title.
        w->title = lp ? reinterpret_cast<const wchar_t*>(lp) : L"";
        return TRUE;
    case WM_GETTEXTLENGTH:
        return static_cast<LRESULT>(w->title.size());
    case WM_GETTEXT: {
        auto* buf = reinterpret_cast<wchar_t*>(lp);
        if (!buf || wp == 0) {
            return 0;
        }
        // wp is the buffer size with the terminator: for "Hello" and a size of 4 the buffer
        // receives "Hel" and the result is 3.
        const std::size_t n = std::min<std::size_t>(w->title.size(), wp - 1);
        std::wmemcpy(buf, w->title.data(), n);
        buf[n] = L'\0';
        return static_cast<LRESULT>(n);
    }
    case WM_CLOSE:
        // Closing destroys the window by default; a handler that wants to keep it open has to
        // answer WM_CLOSE itself.
        DestroyWindow(hWnd);
        return 0;
    case WM_SYSCOMMAND:
        // The platform uses the low four bits of the command for itself, so they are masked off:
        // 0xF063 counts as SC_CLOSE, 0xF060.
        if ((wp & 0xFFF0) == SC_CLOSE) {
            // Goes through WM_CLOSE and not straight to DestroyWindow, so the handler can still
            // refuse.
            SendMessageW(hWnd, WM_CLOSE, 0, 0);
        } else if ((wp & 0xFFF0) == SC_MINIMIZE) {
            ShowWindow(hWnd, SW_MINIMIZE);
        } else if ((wp & 0xFFF0) == SC_RESTORE) {
            ShowWindow(hWnd, SW_RESTORE);
        } else if ((wp & 0xFFF0) == SC_MAXIMIZE) {
            ShowWindow(hWnd, SW_MAXIMIZE);
        }
        return 0;
    case WM_ERASEBKGND:
        return 1;
    default:
        return 0;
    }
}

BOOL EnumWindows(WNDENUMPROC fn, LPARAM lp) {
    if (!fn) {
        return FALSE;
    }
    for (HWND h : win::TopLevelWindows()) {
        // The list is a snapshot, so windows that an earlier callback destroyed are skipped.
        if (Find(h) && !fn(h, lp)) {
            // A callback that returns FALSE also ends the search before the windows of other
            // processes. The result stays TRUE; only a missing callback gives FALSE.
            return TRUE;
        }
    }
    // Then the windows of the other processes of the root.
    for (HWND h : win::across::PeerTopLevelWindows()) {
        if (!fn(h, lp)) {
            break;
        }
    }
    return TRUE;
}

BOOL EnumChildWindows(HWND parent, WNDENUMPROC fn, LPARAM lp) {
    if (!fn) {
        return FALSE;
    }
    // Descendants depth first, as the platform enumerates them.
    std::vector<HWND> work = win::ChildWindows(parent);
    for (std::size_t i = 0; i < work.size(); ++i) {
        // An earlier callback may have destroyed this window.
        if (!Find(work[i])) {
            continue;
        }
        if (!fn(work[i], lp)) {
            return TRUE;
        }
        // Read after the callback, so children it has just created are visited as well.
        auto kids = win::ChildWindows(work[i]);
        // Inserted right behind their parent, which gives the depth-first order: if A has A1 and
        // A2, the list A, B is visited as A, A1, A2, B.
        work.insert(work.begin() + static_cast<std::ptrdiff_t>(i) + 1, kids.begin(), kids.end());
    }
    return TRUE;
}

// Searches only top-level windows of this process, front to back, and returns the first match. A
// null argument matches anything; the class is compared without case, the title exactly.
HWND FindWindowW(LPCWSTR cls, LPCWSTR title) {
    for (HWND h : win::TopLevelWindows()) {
        win::Window* w = Find(h);
        if ((!cls || win::EqualNoCase(w->className, cls)) && (!title || w->title == title)) {
            return h;
        }
    }
    return nullptr;
}

int GetWindowTextW(HWND hWnd, LPWSTR buf, int max) {
    if (!buf || max <= 0) {
        return 0;
    }
    // Cleared before the handle is checked, so a failed call leaves an empty string and not old
    // contents.
    buf[0] = L'\0';
    if (win::across::IsRemote(hWnd)) {
        const std::wstring text = win::across::RemoteText(hWnd);
        const std::size_t n = std::min<std::size_t>(text.size(), static_cast<std::size_t>(max - 1));
        std::wmemcpy(buf, text.data(), n);
        buf[n] = L'\0';
        return static_cast<int>(n);
    }
    if (!Find(hWnd)) {
        SetLastError(1400);
        return 0;
    }
    // Sent as a message, so a handler that keeps its own text can supply it.
    return static_cast<int>(
        SendMessageW(hWnd, WM_GETTEXT, static_cast<WPARAM>(max), reinterpret_cast<LPARAM>(buf)));
}

int GetWindowTextLengthW(HWND hWnd) {
    if (win::across::IsRemote(hWnd)) return static_cast<int>(win::across::RemoteText(hWnd).size());
    return Find(hWnd) ? static_cast<int>(SendMessageW(hWnd, WM_GETTEXTLENGTH, 0, 0)) : 0;
}

BOOL SetWindowTextW(HWND hWnd, LPCWSTR text) {
    if (!Find(hWnd)) {
        return FALSE;
    }
    // The handler decides the result: one that answers WM_SETTEXT with 0 makes the call report
    // FALSE.
    return SendMessageW(hWnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : L"")) ? TRUE : FALSE;
}

int GetClassNameW(HWND hWnd, LPWSTR buf, int max) {
    win::Window* w = Find(hWnd);
    if (!w || !buf || max <= 0) {
        return 0;
    }
    const std::size_t n = std::min<std::size_t>(w->className.size(), static_cast<std::size_t>(max - 1));
    std::wmemcpy(buf, w->className.data(), n);
    buf[n] = L'\0';
    return static_cast<int>(n);
}

// Returns the owner for an owned pop-up too, since both relations share one field.
HWND GetParent(HWND hWnd) {
    if (win::across::IsRemote(hWnd)) return win::across::RemoteParent(hWnd);
    win::Window* w = Find(hWnd);
    return w ? w->parent : nullptr;
}

HWND SetParent(HWND child, HWND parent) {
    win::Window* w = Find(child);
    if (!w || (parent && !Find(parent))) {
        return nullptr;
    }
    HWND old = w->parent;
    win::Reparent(*w, parent);
    auto& z = S().zorder;
    z.erase(std::remove(z.begin(), z.end(), child), z.end());
    if (!parent) {
        win::RaiseInZOrder(child);
    }
    // A window without a parent reports the desktop as its old parent, so null is left to mean
    // failure.
    return old ? old : GetDesktopWindow();
}

// Looks at direct children only; of several with the same id the oldest is returned.
HWND GetDlgItem(HWND hDlg, int id) {
    for (HWND h : win::ChildWindows(hDlg)) {
        if (Find(h)->id == id) {
            return h;
        }
    }
    return nullptr;
}

int GetDlgCtrlID(HWND hWnd) {
    win::Window* w = Find(hWnd);
    return w ? w->id : 0;
}

LONG_PTR GetWindowLongPtrW(HWND hWnd, int index) {
    win::Window* w = Find(hWnd);
    if (!w) {
        return 0;
    }
    switch (index) {
    case GWL_STYLE:
        return static_cast<LONG_PTR>(w->style);
    case GWL_EXSTYLE:
        return static_cast<LONG_PTR>(w->exStyle);
    case GWL_ID:
        return w->id;
    case GWLP_USERDATA:
        return w->userData;
    default:
        return 0;
    }
}

// Returns the old value and stores the new one without sending a message. Changing the style here
// does not move the window in the stacking order; ShowWindow and SetWindowPos do such work.
LONG_PTR SetWindowLongPtrW(HWND hWnd, int index, LONG_PTR value) {
    win::Window* w = Find(hWnd);
    if (!w) {
        return 0;
    }
    const LONG_PTR old = GetWindowLongPtrW(hWnd, index);
    switch (index) {
    case GWL_STYLE:
        w->style = static_cast<DWORD>(value);
        break;
    case GWL_EXSTYLE:
        w->exStyle = static_cast<DWORD>(value);
        break;
    case GWL_ID:
        w->id = static_cast<int>(value);
        break;
    case GWLP_USERDATA:
        w->userData = value;
        break;
    default:
        break;
    }
    return old;
}

LONG GetWindowLongW(HWND hWnd, int index) {
    // Cuts the value to 32 bits, so a pointer kept as user data needs the Ptr call.
    return static_cast<LONG>(GetWindowLongPtrW(hWnd, index));
}

LONG SetWindowLongW(HWND hWnd, int index, LONG value) {
    // Styles are 32-bit values: keep the bits, not the sign.
    const LONG_PTR v = (index == GWL_STYLE || index == GWL_EXSTYLE)
                           ? static_cast<LONG_PTR>(static_cast<DWORD>(value))
                           : static_cast<LONG_PTR>(value);
    return static_cast<LONG>(SetWindowLongPtrW(hWnd, index, v));
}

namespace {

// Caption and border of a style, for the client rectangle.
void FrameInsets(const win::Window& w, LONG& top, LONG& side) {
    top = 0;
    side = 0;
    // WS_CAPTION consists of two bits, border and dialog frame, so both must be set; a plain
    // border does not count as a caption.
    if ((w.style & WS_CAPTION) == WS_CAPTION) {
        top = 22;
    }
    if (w.style & (WS_BORDER | WS_THICKFRAME | WS_DLGFRAME)) {
        // The width of one edge. Callers apply it to all four sides and add the caption height at
        // the top.
        side = (w.style & WS_THICKFRAME) ? 4 : 1;
    }
}

} // namespace

namespace {
POINT Origin(HWND h);
bool PlacedInParent(const win::Window& w);
} // namespace

// In screen coordinates, child windows too (their rectangle is kept in the
// client coordinates of their parent).
BOOL GetWindowRect(HWND hWnd, LPRECT r) {
    // The desktop has no record, so its rectangle is made from the screen size.
    if (hWnd == GetDesktopWindow() && r) {
        *r = RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
        return TRUE;
    }
    win::Window* w = Find(hWnd);
    if (!w || !r) {
        return FALSE;
    }
    *r = w->rect;
    if (PlacedInParent(*w)) {
        const POINT o = Origin(w->parent);
        OffsetRect(r, o.x, o.y);
    }
    return TRUE;
}

// Takes the frame off the window size and starts at 0, 0. A 300 by 200 window with a caption and
// thin border has a client area of 298 by 176: 200 less 22 for the caption and 2 for the edges.
BOOL GetClientRect(HWND hWnd, LPRECT r) {
    if (hWnd == GetDesktopWindow()) {
        return GetWindowRect(hWnd, r);
    }
    win::Window* w = Find(hWnd);
    if (!w || !r) {
        return FALSE;
    }
    LONG top = 0;
    LONG side = 0;
    FrameInsets(*w, top, side);
    const LONG width = std::max<LONG>(0, w->rect.right - w->rect.left - 2 * side);
    const LONG height = std::max<LONG>(0, w->rect.bottom - w->rect.top - top - 2 * side);
    *r = RECT{0, 0, width, height};
    return TRUE;
}

// Stores the new rectangle, then the stacking order, then the visibility, and only afterwards
// reports the move and the size, so a handler sees the finished state.
BOOL SetWindowPos(HWND hWnd, HWND after, int x, int y, int cx, int cy, UINT flags) {
    win::Window* w = Find(hWnd);
    if (!w) {
        return FALSE;
    }
    RECT r = w->rect;
    if (!(flags & SWP_NOMOVE)) {
        const LONG width = r.right - r.left;
        const LONG height = r.bottom - r.top;
        // A move keeps the size; the size step below then starts from the moved corner.
        r = RECT{x, y, x + width, y + height};
    }
    if (!(flags & SWP_NOSIZE)) {
        r.right = r.left + std::max(0, cx);
        r.bottom = r.top + std::max(0, cy);
    }
    // Compared before the new rectangle is stored, so that WM_MOVE and WM_SIZE are sent only for
    // real changes.
    const bool moved = r.left != w->rect.left || r.top != w->rect.top;
    const bool sized = (r.right - r.left) != (w->rect.right - w->rect.left) ||
                       (r.bottom - r.top) != (w->rect.bottom - w->rect.top);
    w->rect = r;
    if (!(flags & SWP_NOZORDER) && win::IsTopLevel(*w)) {
        // The special values are tested before the last branch, which takes after for a real
        // window handle.
        if (after == HWND_TOPMOST) {
            w->exStyle |= WS_EX_TOPMOST;
            win::RaiseInZOrder(hWnd);
        } else if (after == HWND_NOTOPMOST) {
            w->exStyle &= ~WS_EX_TOPMOST;
            win::RaiseInZOrder(hWnd);
        } else if (after == HWND_BOTTOM) {
            // Without this a topmost window would stand behind the ordinary ones while still being
            // marked as topmost.
            w->exStyle &= ~WS_EX_TOPMOST;
            win::LowerInZOrder(hWnd);
        } else if (after == HWND_TOP) {
            win::RaiseInZOrder(hWnd);
        } else if (Find(after)) {
            auto& z = S().zorder;
            z.erase(std::remove(z.begin(), z.end(), hWnd), z.end());
            // Looked up after the removal, which may have shifted positions. The window lands
            // directly behind after: placing C behind A in A, B, C gives A, C, B. If after is not
            // in the list, the window goes to the end.
            auto it = std::find(z.begin(), z.end(), after);
            z.insert(it == z.end() ? z.end() : it + 1, hWnd);
        }
    }
    if (flags & SWP_SHOWWINDOW) {
        // SW_SHOWNA makes the window visible without raising it or making it the foreground
        // window.
        ShowWindow(hWnd, SW_SHOWNA);
    } else if (flags & SWP_HIDEWINDOW) {
        ShowWindow(hWnd, SW_HIDE);
    }
    if (moved) {
        SendMessageW(hWnd, WM_MOVE, 0, MAKELPARAM(r.left, r.top));
    }
    if (sized) {
        // Stays zero if the WM_MOVE handler destroyed the window; sending to the gone handle then
        // does nothing.
        RECT c{};
        GetClientRect(hWnd, &c);
        SendMessageW(hWnd, WM_SIZE, 0, MAKELPARAM(c.right, c.bottom));
    }
    return TRUE;
}

BOOL MoveWindow(HWND hWnd, int x, int y, int w, int h, BOOL) {
    return SetWindowPos(hWnd, nullptr, x, y, w, h, SWP_NOZORDER | SWP_NOACTIVATE);
}

// Returns whether the window was visible before, not whether the call worked. Style bits and
// showState are changed together, and the minimised and maximised bits exclude each other.
BOOL ShowWindow(HWND hWnd, int cmd) {
    if (win::across::IsRemote(hWnd)) return win::across::RemoteShowWindow(hWnd, cmd);
    win::Window* w = Find(hWnd);
    if (!w) {
        return FALSE;
    }
    const BOOL wasVisible = (w->style & WS_VISIBLE) ? TRUE : FALSE;
    switch (cmd) {
    case SW_HIDE:
        w->style &= ~WS_VISIBLE;
        w->showState = 0;
        break;
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE:
    case SW_SHOWMINNOACTIVE:
        w->style |= WS_VISIBLE | WS_MINIMIZE;
        w->style &= ~WS_MAXIMIZE;
        w->showState = 2;
        break;
    case SW_SHOWMAXIMIZED:
        w->style |= WS_VISIBLE | WS_MAXIMIZE;
        w->style &= ~WS_MINIMIZE;
        w->showState = 3;
        break;
    case SW_SHOWNORMAL:
    case SW_RESTORE:
        w->style |= WS_VISIBLE;
        w->style &= ~(WS_MINIMIZE | WS_MAXIMIZE);
        w->showState = 1;
        break;
    default: // SW_SHOW, SW_SHOWNA, SW_SHOWNOACTIVATE keep minimised / maximised
        w->style |= WS_VISIBLE;
        // Hiding leaves the minimised and maximised bits set, so a window hidden while minimised
        // comes back with state 2 and not 1.
        if (w->showState == 0) {
            w->showState = (w->style & WS_MINIMIZE) ? 2 : (w->style & WS_MAXIMIZE) ? 3 : 1;
        }
        break;
    }
    // These commands also activate, so a window without a parent goes to the front. The foreground
    // changes without WM_ACTIVATE, which only SetForegroundWindow sends.
    if (cmd == SW_SHOWNORMAL || cmd == SW_SHOW || cmd == SW_RESTORE || cmd == SW_SHOWMAXIMIZED) {
        if (!w->parent) {
            win::RaiseInZOrder(hWnd);
            S().foreground = hWnd;
        }
    }
    const bool nowVisible = (w->style & WS_VISIBLE) != 0;
    // Sent only when the visibility changes; minimising a visible window, for example, does not
    // send it.
    if (nowVisible != (wasVisible != 0)) {
        SendMessageW(hWnd, WM_SHOWWINDOW, nowVisible ? TRUE : FALSE, 0);
    }
    return wasVisible;
}

BOOL IsWindowVisible(HWND hWnd) {
    // Visible only when every ancestor is visible too.
    for (win::Window* w = Find(hWnd); w; w = w->parent ? Find(w->parent) : nullptr) {
        if (!(w->style & WS_VISIBLE)) {
            return FALSE;
        }
        if (!w->parent) {
            return TRUE;
        }
    }
    // Reached for an unknown handle or when a parent in the chain no longer exists.
    return FALSE;
}

BOOL IsIconic(HWND hWnd) {
    if (win::across::IsRemote(hWnd)) return win::across::RemoteIsIconic(hWnd);
    win::Window* w = Find(hWnd);
    return w && (w->style & WS_MINIMIZE) ? TRUE : FALSE;
}

BOOL IsZoomed(HWND hWnd) {
    win::Window* w = Find(hWnd);
    return w && (w->style & WS_MAXIMIZE) ? TRUE : FALSE;
}

BOOL EnableWindow(HWND hWnd, BOOL enable) {
    win::Window* w = Find(hWnd);
    if (!w) {
        return FALSE;
    }
    const BOOL wasDisabled = (w->style & WS_DISABLED) ? TRUE : FALSE;
    if (enable) {
        w->style &= ~WS_DISABLED;
    } else {
        w->style |= WS_DISABLED;
    }
    // Equal values mean a change: a window that was disabled and is now enabled, or the reverse.
    // The result tells whether it was disabled before.
    if ((wasDisabled != 0) == (enable != 0)) {
        SendMessageW(hWnd, WM_ENABLE, enable ? TRUE : FALSE, 0);
    }
    return wasDisabled;
}

BOOL IsWindowEnabled(HWND hWnd) {
    win::Window* w = Find(hWnd);
    return w && !(w->style & WS_DISABLED) ? TRUE : FALSE;
}

// Changes only the stacking order, not the foreground window, and sends no message.
BOOL BringWindowToTop(HWND hWnd) {
    if (!Find(hWnd)) {
        return FALSE;
    }
    win::RaiseInZOrder(hWnd);
    return TRUE;
}

BOOL SetForegroundWindow(HWND hWnd) {
    if (win::across::IsRemote(hWnd)) return win::across::RemoteSetForeground(hWnd);
    if (!Find(hWnd)) {
        return FALSE;
    }
    HWND old = S().foreground;
    // A child's top-level window becomes the foreground window.
    HWND top = hWnd;
    while (GetParent(top)) {
        top = GetParent(top);
    }
    win::RaiseInZOrder(top);
    S().foreground = top;
    // Making the same window the foreground again sends nothing. The new state is stored before
    // the messages, so a handler asking GetForegroundWindow gets the new window. The old window
    // hears of it first.
    if (old != top) {
        if (Find(old)) {
            SendMessageW(old, WM_ACTIVATE, WA_INACTIVE, reinterpret_cast<LPARAM>(top));
        }
        SendMessageW(top, WM_ACTIVATE, WA_ACTIVE, reinterpret_cast<LPARAM>(old));
    }
    return TRUE;
}

HWND GetForegroundWindow() {
    return Find(S().foreground) ? S().foreground : nullptr;
}

HWND GetActiveWindow() {
    return GetForegroundWindow();
}

// Returns the window that had the focus; null may mean that none had it or that the handle is
// unknown. Passing null takes the focus away.
HWND SetFocus(HWND hWnd) {
    HWND old = Find(S().focus) ? S().focus : nullptr;
    if (hWnd && !Find(hWnd)) {
        return nullptr;
    }
    if (old == hWnd) {
        return old;
    }
    // Stored before the messages, so GetFocus gives the new window even inside the WM_KILLFOCUS
    // handler.
    S().focus = hWnd;
    if (old) {
        SendMessageW(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hWnd), 0);
    }
    if (hWnd) {
        SendMessageW(hWnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
    }
    return old;
}

HWND GetFocus() {
    return Find(S().focus) ? S().focus : nullptr;
}

// Handles of real windows carry the process id in their upper half and so cannot equal this one.
// Find does not know it, so functions that accept the desktop have to test for it.
HWND GetDesktopWindow() {
    // A fixed handle outside the window list: its rectangle is the screen.
    return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(0x10));
}

namespace {

// Whether the window's rectangle is kept in its parent's client coordinates:
// a window with a parent that is not a pop-up (a pop-up's parent is its
// owner, and its rectangle is in screen coordinates).
bool PlacedInParent(const win::Window& w) {
    return w.parent && !(w.style & WS_POPUP) && Find(w.parent);
}

// Screen position of the client area's top left corner, summed up through the parents. A top-level
// window at 100, 50 with a caption and thin border gives 101, 73: one pixel for the edge and 22
// for the caption.
POINT Origin(HWND h) {
    POINT p{0, 0};
    for (win::Window* w = Find(h); w; w = PlacedInParent(*w) ? Find(w->parent) : nullptr) {
        LONG top = 0;
        LONG side = 0;
        FrameInsets(*w, top, side);
        p.x += w->rect.left + side;
        p.y += w->rect.top + top + side;
    }
    return p;
}

} // namespace

// With a client origin of 101, 73 the client point 10, 10 becomes 111, 83 on the screen;
// ScreenToClient takes the same origin off again.
BOOL ClientToScreen(HWND hWnd, LPPOINT pt) {
    if (!pt || !Find(hWnd)) {
        return FALSE;
    }
    const POINT o = Origin(hWnd);
    pt->x += o.x;
    pt->y += o.y;
    return TRUE;
}

BOOL ScreenToClient(HWND hWnd, LPPOINT pt) {
    if (!pt || !Find(hWnd)) {
        return FALSE;
    }
    const POINT o = Origin(hWnd);
    pt->x -= o.x;
    pt->y -= o.y;
    return TRUE;
}

// Checks only the handle: no region is remembered and no WM_PAINT follows.
BOOL InvalidateRect(HWND hWnd, const RECT*, BOOL) {
    return Find(hWnd) ? TRUE : FALSE;
}

BOOL UpdateWindow(HWND hWnd) {
    if (!Find(hWnd)) {
        return FALSE;
    }
    // Sent on each call, whether or not anything was invalidated before.
    SendMessageW(hWnd, WM_PAINT, 0, 0);
    return TRUE;
}

// Runs the handler inside the call and returns its answer. An unknown window gives 0, which cannot
// be told from a handler's 0; SendMessageTimeoutW reports the difference.
LRESULT SendMessageW(HWND hWnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (win::across::IsRemote(hWnd)) {
        LRESULT result = 0;
        win::across::RemoteSend(hWnd, msg, wp, lp, win::across::kSendWaitMs, result);
        return result;
    }
    win::Window* w = nullptr;
    auto it = S().windows.find(hWnd);
    if (it != S().windows.end()) {
        w = it->second.get(); // destroying windows still get WM_DESTROY / WM_NCDESTROY
    }
    if (!w) {
        return 0;
    }
    if (w->handler) {
        // Replacing the handler during the call would otherwise destroy the function that is
        // running, too.
        win::WindowHandler h = w->handler; // the window may go away during the call
        return h(hWnd, msg, wp, lp);
    }
    return DefWindowProcW(hWnd, msg, wp, lp);
}

// Returns 1 if the message was delivered and 0 with a last error if not; the handler's answer goes
// to result, which is set to 0 first. The timeout matters only for windows of other processes,
// since a local handler runs to its end.
LRESULT SendMessageTimeoutW(HWND hWnd, UINT msg, WPARAM wp, LPARAM lp, UINT, UINT timeout,
                            PDWORD_PTR result) {
    if (result) {
        *result = 0;
    }
    LRESULT value = 0;
    if (win::across::IsRemote(hWnd)) {
        // The limit of 1u << 30 ms keeps a large value such as INFINITE from turning negative as
        // an int.
        switch (win::across::RemoteSend(hWnd, msg, wp, lp,
                                        static_cast<int>(std::min<UINT>(timeout, 1u << 30)), value)) {
        case win::across::SendResult::kTimeout:
            SetLastError(ERROR_TIMEOUT);
            return 0;
        case win::across::SendResult::kNoWindow:
            SetLastError(1400);
            return 0;
        case win::across::SendResult::kNotSent:
            SetLastError(ERROR_INVALID_PARAMETER);
            return 0;
        case win::across::SendResult::kDelivered:
            break;
        }
    } else {
        if (!Find(hWnd)) {
            SetLastError(1400);
            return 0;
        }
        value = SendMessageW(hWnd, msg, wp, lp);
    }
    if (result) {
        *result = static_cast<DWORD_PTR>(value);
    }
    return 1;
}

// Queues the message and returns at once. Without a window the call reports success but queues
// nothing, and a handle unknown to this process is refused.
BOOL PostMessageW(HWND hWnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (!hWnd) {
        return TRUE;
    }
    if (!Find(hWnd)) {
        SetLastError(1400);
        return FALSE;
    }
    S().posted.push_back(win::Posted{hWnd, msg, wp, lp});
    return TRUE;
}

UINT_PTR SetTimer(HWND hWnd, UINT_PTR id, UINT elapse, TIMERPROC proc) {
    auto& timers = S().timers;
    if (hWnd && !Find(hWnd)) {
        return 0;
    }
    if (!hWnd) {
        // Thread timers get an id of their own.
        id = 0x7FFF0000u + timers.size() + 1;
    }
    // Setting a timer with the same window and id changes the existing one and starts its period
    // anew, so no second entry appears.
    for (auto& t : timers) {
        if (t.hwnd == hWnd && t.id == id) {
            t.elapse = elapse;
            t.proc = proc;
            t.dueMs = win::NowMs() + elapse;
            return id == 0 ? 1 : id;
        }
    }
    timers.push_back(win::TimerRecord{hWnd, id, elapse, proc, win::NowMs() + elapse});
    // 0 would mean failure, so id 0 is reported as 1. The timer itself keeps id 0, and that is the
    // id WM_TIMER carries.
    return id == 0 ? 1 : id;
}

BOOL KillTimer(HWND hWnd, UINT_PTR id) {
    auto& timers = S().timers;
    auto it = std::find_if(timers.begin(), timers.end(),
                           [&](const win::TimerRecord& t) { return t.hwnd == hWnd && t.id == id; });
    if (it == timers.end()) {
        return FALSE;
    }
    timers.erase(it);
    return TRUE;
}

BOOL GetCursorPos(LPPOINT pt) {
    if (!pt) {
        return FALSE;
    }
    *pt = S().cursor;
    return TRUE;
}

// Only stores the position that GetCursorPos and fetched messages report; no mouse message is
// sent.
BOOL SetCursorPos(int x, int y) {
    S().cursor = POINT{x, y};
    return TRUE;
}

SHORT GetKeyState(int vk) {
    const bool down = (vk == VK_CONTROL && S().ctrl) || (vk == VK_SHIFT && S().shift);
    // The platform marks a pressed key by the top bit, so callers may test for a negative value.
    return down ? static_cast<SHORT>(0x8000) : 0;
}

SHORT GetAsyncKeyState(int vk) {
    return GetKeyState(vk);
}

int GetSystemMetrics(int index) {
    switch (index) {
    case SM_CXSCREEN:
        return 1920;
    case SM_CYSCREEN:
        return 1080;
    case SM_CXICON:
    case SM_CYICON:
        return 32;
    // Must agree with the caption height in FrameInsets, or sizes worked out by callers will not
    // fit GetClientRect.
    case SM_CYCAPTION:
        return 22;
    default:
        return 0;
    }
}

DWORD GetSysColor(int index) {
    // The classic scheme's values (COLORREF, 0x00BBGGRR).
    switch (index) {
    case COLOR_WINDOW:
        return 0x00FFFFFF;
    case COLOR_WINDOWTEXT:
    case COLOR_BTNTEXT:
    case COLOR_INFOTEXT:
        return 0x00000000;
    case COLOR_BTNFACE:
        return 0x00C0C0C0;
    case COLOR_BTNSHADOW:
        return 0x00808080;
    case COLOR_BTNHIGHLIGHT:
        return 0x00FFFFFF;
    case COLOR_3DDKSHADOW:
        return 0x00404040;
    case COLOR_3DLIGHT:
        return 0x00E0E0E0;
    // Read as blue E1, green FF and red FF, a pale yellow.
    case COLOR_INFOBK:
        return 0x00E1FFFF;
    default:
        return 0x00C0C0C0;
    }
}

BOOL SetRect(LPRECT r, int l, int t, int rr, int b) {
    if (!r) {
        return FALSE;
    }
    *r = RECT{l, t, rr, b};
    return TRUE;
}

// Left and top belong to the rectangle, right and bottom do not: from 0 to 10 the point 9 is
// inside and 10 is outside. An empty rectangle therefore contains no point.
BOOL PtInRect(const RECT* r, POINT p) {
    return r && p.x >= r->left && p.x < r->right && p.y >= r->top && p.y < r->bottom ? TRUE : FALSE;
}

BOOL OffsetRect(LPRECT r, int dx, int dy) {
    if (!r) {
        return FALSE;
    }
    r->left += dx;
    r->right += dx;
    r->top += dy;
    r->bottom += dy;
    return TRUE;
}

// Moves each side, so the width grows by twice dx. Negative values shrink the rectangle, and
// nothing stops the sides from crossing.
BOOL InflateRect(LPRECT r, int dx, int dy) {
    if (!r) {
        return FALSE;
    }
    r->left -= dx;
    r->right += dx;
    r->top -= dy;
    r->bottom += dy;
    return TRUE;
}

namespace {

// What other processes ask and the timers that are due: served before a look
// at the queue, as the platform runs sent messages inside the loop's calls.
void ServeWaiting() {
    win::ipc::Pump(0);
    win::FireDueTimers();
}

bool Matches(const win::Posted& p, HWND hwnd, UINT low, UINT high) {
    // A null window matches any window, and 0 for both limits means no message filter; otherwise
    // both limits are included.
    return (!hwnd || p.hwnd == hwnd) && ((low == 0 && high == 0) || (p.msg >= low && p.msg <= high));
}

// Gives the oldest matching message. Time and cursor position are those of this call, not of the
// posting.
bool TakePosted(LPMSG out, HWND hwnd, UINT low, UINT high, bool remove) {
    auto& q = S().posted;
    for (auto it = q.begin(); it != q.end(); ++it) {
        if (!Matches(*it, hwnd, low, high)) continue;
        *out = MSG{it->hwnd, it->msg, it->wp, it->lp, static_cast<DWORD>(win::NowMs()), S().cursor};
        // The message has been copied out already, and the return follows at once because erasing
        // invalidates the iterator.
        if (remove) q.erase(it);
        return true;
    }
    // Comes after the queue, so matching posted messages are handled before the loop ends. The
    // window filter does not apply to it, only the message range.
    if (S().quitPosted && (low == 0 || (WM_QUIT >= low && WM_QUIT <= high))) {
        *out = MSG{nullptr,   WM_QUIT, static_cast<WPARAM>(S().quitCode), 0, static_cast<DWORD>(win::NowMs()),
                   S().cursor};
        // Without removal the flag stays set and the next look finds WM_QUIT again.
        if (remove) S().quitPosted = false;
        return true;
    }
    return false;
}

// Sleeps until a request of another process may wait (or a queued reply may
// leave) or `ms` have passed.
void WaitForInput(int ms) {
    // With no descriptors poll simply sleeps for the time given. It may also return early on a
    // signal, which does no harm because the callers loop and check again.
    std::vector<pollfd> fds = win::ipc::WaitDescriptors();
    ::poll(fds.data(), fds.size(), ms);
}

// How long until the next timer is due (at most `cap`).
int UntilNextTimer(int cap) {
    // Overdue timers are counted as due now, since the unsigned subtraction would otherwise wrap.
    // At 1000 with a cap of 100, a timer due at 1040 gives 40 and one due at 900 gives 0.
    const std::uint64_t now = win::NowMs();
    std::uint64_t next = now + static_cast<std::uint64_t>(cap);
    for (const win::TimerRecord& t : S().timers)
        next = std::min(next, std::max(t.dueMs, now));
    return static_cast<int>(next - now);
}

} // namespace

BOOL PeekMessageW(LPMSG msg, HWND hWnd, UINT low, UINT high, UINT remove) {
    if (!msg) {
        return FALSE;
    }
    // Runs even if the message is only looked at, so timer handlers and requests of other
    // processes can execute inside a peek.
    ServeWaiting();
    return TakePosted(msg, hWnd, low, high, (remove & PM_REMOVE) != 0) ? TRUE : FALSE;
}

// Blocks until a message matches. Returns FALSE for WM_QUIT, which ends the usual loop, and -1 for
// a null pointer, so a caller testing only for nonzero would go on.
BOOL GetMessageW(LPMSG msg, HWND hWnd, UINT low, UINT high) {
    if (!msg) {
        return -1;
    }
    for (;;) {
        ServeWaiting();
        if (TakePosted(msg, hWnd, low, high, true)) {
            return msg->message == WM_QUIT ? FALSE : TRUE;
        }
        // Sleeps until the next timer, but 100 ms at most, and then looks at everything again.
        WaitForInput(UntilNextTimer(100));
    }
}

BOOL TranslateMessage(const MSG*) {
    return FALSE; // no keyboard messages to translate
}

LRESULT DispatchMessageW(const MSG* msg) {
    // WM_QUIT and other messages without a window end here.
    if (!msg || !msg->hwnd) {
        return 0;
    }
    return SendMessageW(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

// Takes effect only when a loop fetches WM_QUIT. A second call before that replaces the code.
void PostQuitMessage(int code) {
    S().quitPosted = true;
    S().quitCode = code;
}

// Returns the index of a set object, or count if input of a wanted kind is waiting, so the caller
// can tell the two apart. One bad handle fails the whole call before any waiting.
DWORD MsgWaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD ms, DWORD wakeMask) {
    std::vector<std::shared_ptr<win::kernel::Object>> objects;
    for (DWORD i = 0; i < count; ++i) {
        auto o = handles ? win::kernel::Get(handles[i]) : nullptr;
        if (!o) {
            SetLastError(6); // ERROR_INVALID_HANDLE
            return WAIT_FAILED;
        }
        // Keeps the object alive for the whole wait, even if its handle is closed by a request
        // served meanwhile.
        objects.push_back(std::move(o));
    }
    // INFINITE becomes the largest time value, which the clock does not reach.
    const std::uint64_t end = ms == INFINITE ? UINT64_MAX : win::NowMs() + ms;
    for (;;) {
        // With no objects this stays false, so a wait for all does not succeed at once and goes on
        // to wait for input or the timeout.
        bool all = count > 0;
        for (DWORD i = 0; i < count; ++i) {
            // An auto-reset event is reset by a wait that sees it: with
            // fWaitAll the others are only looked at once all are known set.
            const bool set = objects[i]->Wait(0);
            if (set && !waitAll) return WAIT_OBJECT_0 + i;
            all = all && set;
        }
        if (waitAll && all) return WAIT_OBJECT_0;
        if (wakeMask & (QS_SENDMESSAGE | QS_POSTMESSAGE | QS_TIMER)) {
            MSG m;
            // The posted message is only looked at and stays for the next PeekMessageW or
            // GetMessageW. Pump, on the other hand, already serves the requests it counts. A due
            // timer only ends the wait; the caller's message loop fires it.
            if (((wakeMask & QS_POSTMESSAGE) && TakePosted(&m, nullptr, 0, 0, false)) ||
                ((wakeMask & QS_SENDMESSAGE) && win::ipc::Pump(0) > 0) ||
                ((wakeMask & QS_TIMER) && UntilNextTimer(1) == 0 && !S().timers.empty())) {
                return WAIT_OBJECT_0 + count;
            }
        }
        const std::uint64_t now = win::NowMs();
        // Tested after the objects and the input, so a timeout of 0 still checks everything once.
        if (now >= end) return WAIT_TIMEOUT;
        // At most 10 ms at a time, so that an object set in the meantime is noticed soon.
        WaitForInput(static_cast<int>(std::min<std::uint64_t>(end - now, 10)));
    }
}
