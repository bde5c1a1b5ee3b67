// The stand-in's side of windows: creating window records for the dialog
// framework, listing windows, delivering posted messages and timers, and the
// state a driver sets (see WinWindow.h).
#pragma once

#include <cstdint>

#include <functional>
#include <string>
#include <vector>

#include "win/WinWindow.h"

namespace win {

// A window's procedure as a callable: the dialog framework gives each of its
// windows one that reaches the C++ object.
using WindowHandler = std::function<LRESULT(HWND, UINT, WPARAM, LPARAM)>;

struct WindowDesc {
    std::wstring className;
    std::wstring title;
    DWORD style = 0;
    DWORD exStyle = 0;
    RECT rect{0, 0, 0, 0};
    HWND parent = nullptr;
    int id = 0;
    WindowHandler handler; // empty: DefWindowProcW
};

// Creates a window without sending WM_CREATE (the framework sends its own
// initialisation messages).
HWND CreateWindowRecord(const WindowDesc& desc);
void SetWindowHandler(HWND hwnd, WindowHandler handler);

// Every live window (creation order) and the top-level ones in z-order.
std::vector<HWND> AllWindows();
std::vector<HWND> TopLevelWindows();
std::vector<HWND> ChildWindows(HWND parent);
std::wstring WindowText(HWND hwnd);
// Last show command that changed the state: 0 hidden, 1 normal, 2 minimised, 3 maximised.
int ShowState(HWND hwnd);

// Delivers posted messages in order (also those posted while delivering);
// returns how many.
int DispatchPostedMessages();
std::size_t PostedMessageCount();

struct TimerRecord {
    HWND hwnd;
    UINT_PTR id;
    UINT elapse;
    TIMERPROC proc;
    std::uint64_t dueMs = 0; // steady-clock milliseconds when it fires next
};
std::vector<TimerRecord> ActiveTimers();
// Sends the timer's WM_TIMER (or calls its procedure); false when no such timer runs.
bool FireTimer(HWND hwnd, UINT_PTR id);
// Fires every timer whose time has come (each once; its next time is set
// from now); the terminal calls it before each prompt. Returns how many fired.
int FireDueTimers();

// The state mouse messages carry: cursor position (screen) and Ctrl / Shift.
void SetModifierKeys(bool ctrl, bool shift);
// MessageBeep calls, oldest first.
std::vector<UINT> Beeps();

// Test hook: every window, timer and posted message removed (no messages sent).
void ResetWindowsForTests();

} // namespace win
