/*
 * Connects to a running host through COM, starting it if wanted, and finds its main window.
 * Connect first sends a cancel to the hosts, then tries to bind to "Instance:" plus the
 * application's name until it gets an object, while a second thread asks the user now and then
 * whether to go on waiting. Both threads share a CAIStartWait: its event ends the waiting thread,
 * its giveUp flag ends the binding loop. The window search keeps its state in g_hostSearch, which
 * BeginHostSearch resets for each connection.
 */
#include "ApplicationManager.h"

#include <memory>
#include <new>

#include "CAICallbackManager.h"
#include "CaiText.h"
#include "common/CVApplicationManager.h"
#include "ui/MessageBox.h"
#include "ui/UiTypes.h"

const wchar_t* const kCAIPanelTitle = L"CV2007 Menu (";

namespace {

// The host of one connection: the panel title prefix of its application,
// its main window once found, and the window that received the latest
// cancel during an enumeration. One connection runs at a time.
struct HostSearch {
    std::wstring applicationText;
    HWND hostWindow = nullptr;
    HWND lastCancelled = nullptr;
};
HostSearch g_hostSearch;

CAIWaits g_realWaits;
CAIWaits* g_waits = &g_realWaits;
std::atomic<long> g_waitingThreads{0};

// Time to wait for a host that takes the cancel (a hung one is passed over).
constexpr UINT kCancelTimeout = 5000;
constexpr DWORD kBindInterval = 1000;
constexpr DWORD kStartSlice = 30000;
constexpr DWORD kQuiescentPoll = 2000;
constexpr DWORD kQuiescentLimit = 30000;

bool StartsWith(const std::wstring& text, const std::wstring& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

// The parameter is a heap copy of the shared pointer, owned by this thread, so the wait data lives
// until both threads have let go of it. An exception must not leave a thread function. The count
// drops after the delete, so a count of 0 means that no thread holds wait data any more.
DWORD StartupWaitThread(LPVOID parameter) {
    auto* hold = static_cast<std::shared_ptr<CAIStartWait>*>(parameter);
    try {
        CAIStartupWait(**hold);
    } catch (...) {
        (*hold)->giveUp = true; // nobody is left to ask: stop waiting
    }
    delete hold;
    --g_waitingThreads;
    return 0;
}

// Ends the waiting thread of a connection whichever way the connection ends.
struct StartWaitEnd {
    // A reference, because Connect creates this object while the pointer is still empty and fills
    // it later. It is declared after the pointer and so destroyed before it. The event resets
    // itself only when a wait takes it, so a thread busy with its question still sees it
    // afterwards.
    std::shared_ptr<CAIStartWait>& wait;
    ~StartWaitEnd() {
        if (wait && wait->event) SetEvent(wait->event);
    }
};

} // namespace

CAIWaits& CurrentCAIWaits() {
    return *g_waits;
}

void SetCAIWaits(CAIWaits* waits) {
    // Null goes back to the real waits, so g_waits can be used without a check.
    g_waits = waits ? waits : &g_realWaits;
}

CAIStartWait::~CAIStartWait() {
    if (event) CloseHandle(event);
}

void CAIStartupWait(CAIStartWait& wait) {
    bool first = true;
    for (;;) {
        // Only a full slice of 30 seconds without the event leads to a question; the event or a
        // failed wait ends the thread.
        if (CurrentCAIWaits().Wait(wait.event, kStartSlice) != WAIT_TIMEOUT) return;
        const std::wstring& ask = first ? wait.firstAsk : wait.laterAsk;
        first = false;
        const int answer = MessageBoxW(nullptr, ask.c_str(), wait.caption.c_str(),
                                       MB_YESNO | MB_ICONQUESTION | MB_TOPMOST | MB_SETFOREGROUND);
        if (answer == IDNO) {
            wait.giveUp = true;
            return;
        }
    }
}

long CAIWaitingThreads() {
    return g_waitingThreads;
}

CApplicationManager::CApplicationManager() {
    CVApplicationManager profiles;
    m_application = CCAICallbackManager::Instance().ApplicationName();
    // A name from the callback manager also becomes the current application of the profiles;
    // without one the profiles supply the name.
    if (!m_application.empty())
        profiles.SetCurrentApplication(m_application);
    else
        m_application = profiles.GetName();
    m_displayName = L"Instance:" + m_application;
}

HRESULT CApplicationManager::Connect(IUnknown** object, bool start) {
    if (m_displayName.empty()) return E_FAIL;
    if (!object) return E_POINTER;
    // Without the reset, a window found for an earlier connection would make FindHostWindow return
    // at once, and no host would get its cancel.
    BeginHostSearch(m_application);
    FindHostWindow();

    IBindCtx* context = nullptr;
    HRESULT hr = CreateBindCtx(0, &context);
    if (FAILED(hr)) return hr;

    CCAICallbackManager& pdm = CCAICallbackManager::Instance();
    std::shared_ptr<CAIStartWait> wait;
    const StartWaitEnd end{wait};
    bool started = false;
    try {
        // giveUp is looked at once in each round, so a "no" takes effect after the current attempt
        // and its sleep.
        while (!*object && !(wait && wait->giveUp)) {
            IMoniker* moniker = nullptr;
            ULONG eaten = 0;
            hr = MkParseDisplayName(context, m_displayName.c_str(), &eaten, &moniker);
            if (SUCCEEDED(hr)) {
                hr = moniker->BindToObject(context, nullptr, IID_IUnknown, reinterpret_cast<void**>(object));
                moniker->Release();
                // The instance moniker says MK_E_UNAVAILABLE when nothing is
                // registered under its name: not bound, as a success without
                // an object.
                if (hr == MK_E_UNAVAILABLE) hr = S_OK;
                if (FAILED(hr) && *object) {
                    (*object)->Release();
                    *object = nullptr;
                }
            }
            if (SUCCEEDED(hr) && *object) break; // the waiting thread ends with the start event
            if (!start) {
                const std::wstring message = pdm.GetText(L"CRVN007");
                const std::wstring caption = pdm.GetText(L"CRVN001");
                MessageBoxW(nullptr, message.c_str(), caption.c_str(), MB_OK | MB_ICONWARNING);
                break;
            }
            // Runs once per connection: later rounds only try to bind again, or each would start
            // another host.
            if (!started) {
                // The thread gets its texts now: the callback belongs to this thread.
                wait = std::make_shared<CAIStartWait>();
                wait->caption = pdm.GetText(L"CRVN001");
                wait->firstAsk = pdm.GetText(L"CRVN002");
                wait->laterAsk = pdm.GetText(L"CRVN003");
                wait->event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
                if (!wait->event) break;
                auto* hold = new std::shared_ptr<CAIStartWait>(wait);
                // Raised before the thread exists, as the thread could end and lower the count
                // before CreateThread returns.
                ++g_waitingThreads;
                HANDLE thread = CreateThread(nullptr, 0, StartupWaitThread, hold, 0, nullptr);
                if (!thread) {
                    --g_waitingThreads;
                    delete hold;
                    break;
                }
                // Closing the handle does not end the thread, which finishes by itself on the
                // event or a "no".
                CloseHandle(thread);
                pdm.CallFunction(L"___Shell", pdm.StartCommand());
                started = true;
            }
            CurrentCAIWaits().Sleep(kBindInterval);
        }
    } catch (...) {
        context->Release();
        throw;
    }
    context->Release();
    // hr can be a success while *object is still null, after a "no" or when starting is not
    // wanted, so a caller has to test the object too.
    return hr;
}

void BeginHostSearch(const std::wstring& application) {
    // For "Demo" the prefix is "CV2007 Menu (Demo):". The closing part keeps "Demo" from matching
    // a panel of "Demo2".
    g_hostSearch.applicationText = kCAIPanelTitle + application + L"):";
    g_hostSearch.hostWindow = nullptr;
    g_hostSearch.lastCancelled = nullptr;
}

// Called for each top-level window. It returns TRUE even after a match, so that the hosts of other
// applications get their cancel too. The panel's parent is taken as the host's window.
BOOL CancelAndFindWindow(HWND window, LPARAM) {
    wchar_t title[512];
    const int length = GetWindowTextW(window, title, 512);
    if (length <= 0) return TRUE;
    const std::wstring text(title, static_cast<std::size_t>(length));
    if (!StartsWith(text, kCAIPanelTitle)) return TRUE;
    HWND host = GetParent(window);
    // Panels of one host that follow each other in the enumeration lead to a single cancel.
    if (host != g_hostSearch.lastCancelled) {
        // Two ESC with their terminator, typed into the host's command line.
        static const wchar_t kEscapes[] = L"\x1b\x1b";
        COPYDATASTRUCT data{1, sizeof kEscapes, const_cast<wchar_t*>(kEscapes)};
        DWORD_PTR result = 0;
        SendMessageTimeoutW(host, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data), SMTO_ABORTIFHUNG,
                            kCancelTimeout, &result);
        g_hostSearch.lastCancelled = host;
    }
    // The first matching panel decides; later ones do not replace the window.
    if (!g_hostSearch.hostWindow && !g_hostSearch.applicationText.empty() &&
        StartsWith(text, g_hostSearch.applicationText))
        g_hostSearch.hostWindow = host;
    return TRUE;
}

bool FindHostWindow() {
    if (g_hostSearch.hostWindow) return true;
    EnumWindows(CancelAndFindWindow, 0);
    return g_hostSearch.hostWindow != nullptr;
}

HWND CAIHostWindow() {
    return g_hostSearch.hostWindow;
}

void BringHostToFront() {
    if (!FindHostWindow()) return;
    // A minimised window would stay minimised when only brought to the foreground.
    if (IsIconic(g_hostSearch.hostWindow)) ShowWindow(g_hostSearch.hostWindow, SW_RESTORE);
    SetForegroundWindow(g_hostSearch.hostWindow);
}

void WaitUntilQuiescent(IAcadApplication* application) {
    if (!application) return;
    CaiPtr<IAcadDocument> document;
    // The document itself is not used further: a host that cannot name an active one is not waited
    // for.
    if (FAILED(application->get_ActiveDocument(document.out()))) return;
    CaiPtr<IAcadState> state;
    if (FAILED(application->GetAcadState(state.out())) || !state) return;
    VARIANT_BOOL quiescent = VARIANT_FALSE;
    if (FAILED(state->get_IsQuiescent(&quiescent)) || quiescent == VARIANT_TRUE) return;
    // Up to 15 polls, with waited going from 0 to 28000, which makes 30 seconds of sleep. The
    // function then returns without telling the caller whether the host became quiescent.
    for (DWORD waited = 0; waited < kQuiescentLimit; waited += kQuiescentPoll) {
        CurrentCAIWaits().Sleep(kQuiescentPoll);
        if (FAILED(state->get_IsQuiescent(&quiescent)) || quiescent != VARIANT_FALSE) return;
    }
}
