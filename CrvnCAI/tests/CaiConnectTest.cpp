#include <chrono>
#include <map>
#include <thread>

#include "CaiTestFixture.h"
#include "common/CVApplicationManager.h"
#include "win/Registry.h"

namespace {

using caitest::CaiTest;
using Strings = std::vector<std::wstring>;

// What each host window received by WM_COPYDATA: its type and its text.
std::map<HWND, Strings> g_copied;

LRESULT HostWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_COPYDATA) {
        const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
        g_copied[window].push_back(std::to_wstring(data->dwData) + L":" + std::to_wstring(data->cbData) +
                                   L":" + std::wstring(static_cast<const wchar_t*>(data->lpData)));
        return TRUE;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

class Connection : public CaiTest {
protected:
    // Waits (at most a few seconds) until the waiting thread has ended.
    static bool ThreadsEnded() {
        for (int i = 0; i < 500 && CAIWaitingThreads() > 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return CAIWaitingThreads() == 0;
    }
};

TEST_F(Connection, ApplicationFromThePdmBecomesTheCurrentOne) {
    Pdm();
    CApplicationManager fromPdm;
    EXPECT_EQ(fromPdm.DisplayName(), L"Instance:Kunde");
    EXPECT_EQ(CVApplicationManager().GetName(), L"Kunde");

    m_callback->macros.erase(L"#(Appl:CorvaneAppName)");
    CApplicationManager fromStore;
    EXPECT_EQ(fromStore.DisplayName(), L"Instance:Kunde");
}

TEST_F(Connection, BindsARunningHostWithoutStartingOne) {
    caitest::FakeApplication& host = Host();
    Pdm();
    CApplicationManager manager;
    IUnknown* bound = nullptr;
    EXPECT_EQ(manager.Connect(&bound, true), S_OK);
    ASSERT_NE(bound, nullptr);
    EXPECT_EQ(bound, host.Identity());
    bound->Release();
    EXPECT_TRUE(m_callback->Calls(L"FUNC").empty());
    EXPECT_TRUE(m_waits.sleeps.empty());
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(Connection, NoHostAndNoStartWarnsOnce) {
    Host(L"Andere"); // a host of another application is not bound
    Pdm();
    CApplicationManager manager;
    IUnknown* bound = nullptr;
    EXPECT_EQ(manager.Connect(&bound, false), S_OK);
    EXPECT_EQ(bound, nullptr);
    EXPECT_EQ(Boxes(), (Strings{L"<CRVN001>: <CRVN007>"}));
    EXPECT_EQ(ui::MessageBoxLog()[0].type, MB_OK | MB_ICONWARNING);
    EXPECT_TRUE(m_callback->Calls(L"FUNC").empty());
    EXPECT_TRUE(m_waits.sleeps.empty());
}

TEST_F(Connection, StartsTheHostAndBindsItOnceItRuns) {
    m_callback->macros[L"Shellexecute(open '#(Appl:ExeFileName)' '#(Appl:OpenArgument)' '$(WSPATH:|-)' )"] =
        L"Shellexecute(open 'cvhost' '' 'C:\\ws' )";
    m_waits.onSleep = [this](size_t n) {
        if (n == 3) Host();
    };
    Pdm();
    CApplicationManager manager;
    IUnknown* bound = nullptr;
    EXPECT_EQ(manager.Connect(&bound, true), S_OK);
    ASSERT_NE(bound, nullptr);
    bound->Release();
    EXPECT_EQ(m_waits.sleeps, (std::vector<DWORD>{1000, 1000, 1000}));
    EXPECT_EQ(m_callback->Calls(L"FUNC"), (Strings{L"___Shell Shellexecute(open 'cvhost' '' 'C:\\ws' )"}));
    // The waiting thread's texts were fetched on this thread, before the start.
    const Strings texts = m_callback->Calls(L"TEXT");
    EXPECT_EQ(texts, (Strings{L"CRVN001", L"CRVN002", L"CRVN003"}));
    EXPECT_TRUE(ThreadsEnded());
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(Connection, UserStopsWaitingForTheStart) {
    m_waits.timeouts = 1; // the first 30 seconds pass
    m_waits.onSleep = [](size_t) { ThreadsEnded(); };
    m_input.push(L"No");
    Pdm();
    CApplicationManager manager;
    IUnknown* bound = nullptr;
    EXPECT_EQ(manager.Connect(&bound, true), S_OK);
    EXPECT_EQ(bound, nullptr);
    EXPECT_EQ(m_waits.sleeps.size(), 1u);
    EXPECT_EQ(Boxes(), (Strings{L"<CRVN001>: <CRVN002>"}));
    EXPECT_EQ(m_callback->Calls(L"FUNC").size(), 1u);
}

// Each 30 seconds without the host the user is asked, first with CRVN002,
// then with CRVN003; Yes waits on, No gives up.
TEST_F(Connection, WaitingThreadAsksEveryThirtySeconds) {
    struct Row {
        int timeouts;
        Strings answers;
        Strings asked;
        bool gaveUp;
    };
    const Row rows[] = {
        {2, {L"Yes", L"Yes"}, {L"zwei", L"drei"}, false},
        {3, {L"Yes", L"Yes", L"No"}, {L"zwei", L"drei", L"drei"}, true},
        {1, {L"No"}, {L"zwei"}, true},
        {0, {}, {}, false},
    };
    for (const Row& r : rows) {
        ui::ClearMessageBoxLog();
        for (const auto& a : r.answers)
            m_input.push(a);
        CAIStartWait wait;
        wait.caption = L"eins";
        wait.firstAsk = L"zwei";
        wait.laterAsk = L"drei";
        wait.event = CreateEventW(nullptr, FALSE, TRUE, nullptr); // the host runs after the time-outs
        m_waits.timeouts = r.timeouts;
        CAIStartupWait(wait);
        Strings asked;
        for (const auto& b : ui::MessageBoxLog()) {
            asked.push_back(b.text);
            EXPECT_EQ(b.caption, L"eins");
            EXPECT_EQ(b.type, MB_YESNO | MB_ICONQUESTION | MB_TOPMOST | MB_SETFOREGROUND);
        }
        EXPECT_EQ(asked, r.asked) << r.timeouts;
        EXPECT_EQ(wait.giveUp.load(), r.gaveUp) << r.timeouts;
        EXPECT_EQ(m_input.remaining(), 0u);
    }
}

TEST_F(Connection, WaitUntilQuiescentPollsEveryTwoSecondsForThirty) {
    struct Row {
        const char* what;
        bool document;
        std::vector<bool> answers;
        size_t sleeps;
    };
    const Row rows[] = {
        {"quiescent", true, {true}, 0},
        {"after two polls", true, {false, false, true}, 2},
        {"never", true, {false}, 15},
        {"active document unreadable", false, {false}, 0},
    };
    for (const Row& r : rows) {
        caitest::FakeApplication* app = new caitest::FakeApplication;
        if (r.document)
            app->active = app->documents->Make(L"C:\\a.dwg", false);
        else
            app->activeFails = true;
        app->state->answers = r.answers;
        m_waits.sleeps.clear();
        WaitUntilQuiescent(app);
        EXPECT_EQ(m_waits.sleeps.size(), r.sleeps) << r.what;
        for (DWORD s : m_waits.sleeps)
            EXPECT_EQ(s, 2000u) << r.what;
        if (!r.document) {
            EXPECT_EQ(app->state->asked, 0u);
        }
        app->Release();
    }
}

// Every running host gets two ESC once, however many panels it shows; only
// the panels of the wanted application name the host window.
TEST_F(Connection, CancelReachesEveryHostAndFindsTheOneOfTheApplication) {
    WNDCLASSW cls{};
    cls.lpfnWndProc = HostWindowProc;
    cls.lpszClassName = L"CaiTestHost";
    ASSERT_NE(RegisterClassW(&cls), 0);
    g_copied.clear();
    HWND a = CreateWindowExW(0, L"CaiTestHost", L"cvhost", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr,
                             nullptr, nullptr, nullptr);
    HWND b = CreateWindowExW(0, L"CaiTestHost", L"cvhost", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr,
                             nullptr, nullptr, nullptr);
    auto panel = [](HWND owner, const wchar_t* title) {
        return CreateWindowExW(0, L"Static", title, WS_POPUP, 0, 0, 10, 10, owner, nullptr, nullptr, nullptr);
    };
    const HWND windows[] = {
        panel(b, L"CV2007 Menu (Andere): [std.cvm]"),
        panel(a, L"CV2007 Menu (Kunde): [std.cvm]"),
        panel(a, L"CV2007 Menu (Kunde): [sub.cvm] *"),
        panel(a, L"Menu (Kunde)"),
        CreateWindowExW(0, L"Static", L"", WS_OVERLAPPEDWINDOW, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                        nullptr),
    };
    BeginHostSearch(L"Kunde");
    for (HWND w : windows)
        EXPECT_TRUE(CancelAndFindWindow(w, 0));
    // Two ESC and the terminator (6 bytes where a wide character has two).
    const Strings escape{L"1:" + std::to_wstring(3 * sizeof(wchar_t)) + L":\x1b\x1b"};
    EXPECT_EQ(g_copied[a], escape);
    EXPECT_EQ(g_copied[b], escape);
    EXPECT_EQ(CAIHostWindow(), a);

    // The host is known now: bringing it to the front needs no search.
    ShowWindow(a, SW_MINIMIZE);
    BringHostToFront();
    EXPECT_FALSE(IsIconic(a));
    EXPECT_EQ(GetForegroundWindow(), a);

    // Another application's panel title only begins like it.
    g_copied.clear();
    BeginHostSearch(L"Kun");
    for (HWND w : windows)
        CancelAndFindWindow(w, 0);
    EXPECT_EQ(CAIHostWindow(), nullptr);
    EXPECT_EQ(g_copied[a], escape);

    for (HWND w : windows)
        DestroyWindow(w);
    DestroyWindow(a);
    DestroyWindow(b);
    UnregisterClassW(L"CaiTestHost", nullptr);
}

} // namespace
