// CApplicationManager: finds the running host of the PDM's application
// profile, or starts it, and binds its application object through the
// running object table under "Instance:<application>". Besides it the
// module-wide operations on that host: the cancel of running commands and
// the search for its main window by its panels' title, bringing it to the
// front and waiting until it is quiescent.
#pragma once

#include <atomic>
#include <string>

#include "com/AcadAutomation.h"
#include "com/ObjIdl.h"
#include "win/WinProcess.h"
#include "win/WinWindow.h"

// The waits of a connection: one second between two binding attempts, the
// waiting thread's slices of 30 seconds, the polls of the host's state every
// 2 seconds. Tests put a clock of their own in their place.
class CAIWaits {
public:
    virtual ~CAIWaits() = default;
    virtual void Sleep(DWORD milliseconds) { ::Sleep(milliseconds); }
    virtual DWORD Wait(HANDLE handle, DWORD milliseconds) {
        return ::WaitForSingleObject(handle, milliseconds);
    }
};
// The waits in use; SetCAIWaits(nullptr) gives the real ones back.
CAIWaits& CurrentCAIWaits();
void SetCAIWaits(CAIWaits* waits);

// What the waiting thread of a start shares with the connecting thread: the
// start event, the texts it asks with (fetched from the PDM on the calling
// thread before it starts) and the give-up flag. It lives as long as either
// thread holds it.
struct CAIStartWait {
    HANDLE event = nullptr;
    std::wstring caption;  // CRVN001
    std::wstring firstAsk; // CRVN002, after the first 30 seconds
    std::wstring laterAsk; // CRVN003, after every later slice
    std::atomic<bool> giveUp{false};
    ~CAIStartWait();
};
// The body of the waiting thread: waits for the start event in slices of 30
// seconds and asks the user after each whether to go on waiting; a No sets
// the give-up flag.
void CAIStartupWait(CAIStartWait& wait);
// Waiting threads still running (the module cannot be unloaded meanwhile).
long CAIWaitingThreads();

class CApplicationManager {
public:
    // Takes the application profile from the PDM, else the current one of
    // the profiles, and forms the display name "Instance:<application>".
    CApplicationManager();
    ~CApplicationManager() = default;
    CApplicationManager(const CApplicationManager&) = delete;
    CApplicationManager& operator=(const CApplicationManager&) = delete;

    // Binds `object` (null on entry) to the host's application object;
    // with `start` the drafting program is started when none runs.
    HRESULT Connect(IUnknown** object, bool start);

    const std::wstring& ApplicationName() const { return m_application; }
    const std::wstring& DisplayName() const { return m_displayName; }

private:
    std::wstring m_application;
    std::wstring m_displayName;
};

// The panel title's beginning, "CV2007 Menu (".
extern const wchar_t* const kCAIPanelTitle;

// Starts the search for the host of `application`: the panel title prefix
// "CV2007 Menu (<application>):", no host window and no cancelled one yet.
void BeginHostSearch(const std::wstring& application);
// EnumWindows callback: cancels the command of each running host once
// (two ESC by WM_COPYDATA) and takes the host window of the application.
BOOL CancelAndFindWindow(HWND window, LPARAM);
// True when the host window is known, else after one enumeration that found it.
bool FindHostWindow();
// The host window found, or null.
HWND CAIHostWindow();
// Restores the host window when minimised and makes it the foreground window.
void BringHostToFront();
// Lets the host finish its start-up: polls its state for at most 30 seconds.
void WaitUntilQuiescent(IAcadApplication* application);
