// The serving command line: text typed into it by other processes, and the
// wake for text that a message handled during its wait queues for the
// command line, as a call from another process does.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <thread>

#include <optional>
#include <string>
#include <vector>

#include "ServeInput.h"
#include "ed/AcApDocManager.h"
#include "ed/EdSession.h"
#include "ed/InputSource.h"
#include "ed/aced.h"
#include "testsupport/TempRoot.h"
#include "win/PeerService.h"
#include "win/WinPath.h"
#include "win/WinWindow.h"
#include "win/WindowRecords.h"

extern char** environ;

namespace {

class ServeInputTest : public cvtest::RootTest {
protected:
    void SetUp() override {
        RootTest::SetUp();
        acDocManager->closeAll();
        m_doc = acDocManager->newDocument();
        ASSERT_NE(m_doc, nullptr);
    }
    void TearDown() override {
        acDocManager->closeAll();
        ed::session().clearQuit();
        RootTest::TearDown();
    }
    AcApDocument* m_doc = nullptr;
};

AcApDocument* g_target = nullptr;

// WM_USER queues an answer as a served call does; WM_TIMER ends a wait that
// did not wake, so that a failure is a failed test, not a hang.
LRESULT QueueingProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_USER) {
        acDocManager->sendStringToExecute(g_target, L"sent\n", false, false, false);
        return 0;
    }
    if (msg == WM_TIMER) {
        ed::session().requestQuit();
        return 0;
    }
    return DefWindowProcW(h, msg, wp, lp);
}

TEST_F(ServeInputTest, TextQueuedDuringTheWaitIsReadAtOnce) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = QueueingProc;
    wc.lpszClassName = L"ServeInputTest";
    RegisterClassW(&wc);
    HWND h =
        CreateWindowExW(0, L"ServeInputTest", L"serve", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(h, nullptr);
    g_target = m_doc;
    SetTimer(h, 1, 10000, nullptr);
    PostMessageW(h, WM_USER, 0, 0);

    ServeInput input(false);
    ed::session().pushInput(&input);
    ACHAR answer[64] = {};
    const int rc = acedGetString(0, L"\nName: ", answer);
    ed::session().popInput(&input);
    KillTimer(h, 1);
    DestroyWindow(h);
    EXPECT_FALSE(ed::session().quitRequested()) << "the wait did not end for the queued text";
    EXPECT_EQ(rc, RTNORM);
    EXPECT_STREQ(answer, L"sent");
}

// A window whose timer ends a wait that did not wake, so that an input
// missing from the queue is a failed test, not a hang.
class WaitGuard {
public:
    WaitGuard() {
        WNDCLASSW wc{};
        wc.lpfnWndProc = QueueingProc;
        wc.lpszClassName = L"ServeInputGuard";
        RegisterClassW(&wc);
        m_window = CreateWindowExW(0, L"ServeInputGuard", L"guard", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr,
                                   nullptr);
        SetTimer(m_window, 1, 10000, nullptr);
    }
    ~WaitGuard() {
        KillTimer(m_window, 1);
        DestroyWindow(m_window);
    }
    WaitGuard(const WaitGuard&) = delete;
    WaitGuard& operator=(const WaitGuard&) = delete;

private:
    HWND m_window = nullptr;
};

TEST_F(ServeInputTest, LineEndsEndInputsAndEscapesCancel) {
    WaitGuard guard;
    struct Case {
        const wchar_t* text;
        std::vector<std::wstring> inputs; // "<ESC>" for a cancel
    } cases[] = {
        {L"\x1b\x1b", {L"<ESC>", L"<ESC>"}},
        {L"\x1b\x1b._-xref _a \"C:\\d.dwg\"\n", {L"<ESC>", L"<ESC>", L"._-xref _a \"C:\\d.dwg\""}},
        {L"half\033cd\r\nQUIT", {L"<ESC>", L"cd", L"QUIT"}},
        {L"a\n\nb\n", {L"a", L"", L"b"}},
        // A menu's ^M and ^C: a carriage return is Enter, Ctrl+C cancels.
        {L"_line\r0,0\r10,10\r\r", {L"_line", L"0,0", L"10,10", L""}},
        {L"\x03\x03_circle\r\n\rx", {L"<ESC>", L"<ESC>", L"_circle", L"", L"x"}},
    };
    for (const Case& c : cases) {
        ServeInput input(false);
        std::string error;
        ASSERT_TRUE(input.Type(c.text, error)) << error;
        std::vector<std::wstring> got;
        for (std::size_t i = 0; i < c.inputs.size(); ++i) {
            std::optional<ed::InputLine> line = input.next(L"");
            ASSERT_TRUE(line.has_value());
            got.push_back(line->kind == ed::InputLine::Kind::Cancel ? L"<ESC>" : line->text);
        }
        EXPECT_EQ(got, c.inputs) << c.text;
    }
}

// Text sent to the main window has the line bound of scripts.
TEST_F(ServeInputTest, SentTextWithALineTooLongIsRefusedWhole) {
    WaitGuard guard;
    HWND h = CreateWindowExW(0, L"Static", L"cvhost", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(h, nullptr);
    ServeInput input(false);
    WireMainWindow(h, input);
    auto send = [h](const std::wstring& text) {
        COPYDATASTRUCT cds{1, static_cast<DWORD>(text.size() * sizeof(wchar_t)),
                           const_cast<wchar_t*>(text.data())};
        return SendMessageW(h, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds));
    };
    const std::wstring longest(ed::kMaxInputLine, L'x');
    testing::internal::CaptureStderr();
    EXPECT_EQ(send(L"a\n" + longest + L"x\nb"), FALSE);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "cvhost: text sent to the command line: line 2 is longer than 1048576 characters\n");
    // The longest line there may be is taken; nothing of the refused text is.
    EXPECT_EQ(send(L"ok\n" + longest + L"\r\n"), TRUE);
    std::vector<std::wstring> got;
    for (int i = 0; i < 2; ++i) {
        std::optional<ed::InputLine> line = input.next(L"");
        ASSERT_TRUE(line.has_value());
        got.push_back(line->text);
    }
    EXPECT_EQ(got, (std::vector<std::wstring>{L"ok", longest}));

    // A text is bounded as a whole too, in characters and in lines (a cancel
    // counts as a line); so is what waits to be read.
    struct Refused {
        std::wstring text;
        const char* why;
    } refused[] = {
        {std::wstring(ServeInput::kMaxSentText + 1, L'x'), "the text is longer than 2097152 characters"},
        {std::wstring(ServeInput::kMaxSentLines + 1, L'\n'), "the text has more than 65536 lines"},
        {std::wstring(ServeInput::kMaxSentLines, L'\r') + L"\x1b", "the text has more than 65536 lines"},
    };
    for (const Refused& r : refused) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(send(r.text), FALSE);
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  std::string("cvhost: text sent to the command line: ") + r.why + "\n");
    }
    const std::wstring most(ServeInput::kMaxSentLines - 1, L'\n');
    EXPECT_EQ(send(most + L"last"), TRUE);
    testing::internal::CaptureStderr();
    EXPECT_EQ(send(L"more"), FALSE);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "cvhost: text sent to the command line: the command line has too much text waiting already\n");
    for (std::size_t i = 0; i + 1 < ServeInput::kMaxSentLines; ++i)
        ASSERT_TRUE(input.next(L"").has_value());
    std::optional<ed::InputLine> last = input.next(L"");
    ASSERT_TRUE(last.has_value());
    EXPECT_EQ(last->text, L"last");
    EXPECT_EQ(send(L"more"), TRUE) << "taken once the waiting text was read";
    win::SetWindowHandler(h, nullptr);
    DestroyWindow(h);
}

// Another program is served between the lines of a long text, not after it:
// what it sends waits behind the text.
TEST_F(ServeInputTest, OtherProgramsAreServedWhileALongTextRuns) {
    WaitGuard guard;
    std::string error;
    ASSERT_TRUE(win::ipc::Start(error)) << error;
    HWND h = CreateWindowExW(0, L"Static", L"cvhost", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(h, nullptr);
    ServeInput input(false);
    WireMainWindow(h, input);
    constexpr std::size_t kLines = 30000;
    const std::wstring text = std::wstring(kLines - 1, L'\n') + L"end\n";
    COPYDATASTRUCT cds{1, static_cast<DWORD>(text.size() * sizeof(wchar_t)),
                       const_cast<wchar_t*>(text.data())};
    ASSERT_EQ(SendMessageW(h, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds)), TRUE);

    const std::string program = (win::ExecutableFolder() / "win_peer_child").string();
    char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>("send"),
                    const_cast<char*>("cvhost"), const_cast<char*>("peer"), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    ASSERT_EQ(::posix_spawn(&child, program.c_str(), &actions, nullptr, argv, environ), 0);
    posix_spawn_file_actions_destroy(&actions);

    // The sender ends once its text is taken; the long text still runs then.
    std::vector<std::wstring> read;
    int status = -1;
    bool ended = false;
    while (!ended && read.size() < kLines) {
        std::optional<ed::InputLine> line = input.next(L"");
        ASSERT_TRUE(line.has_value());
        read.push_back(line->text);
        ended = ::waitpid(child, &status, WNOHANG) == child;
        if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (!ended) {
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
    }
    ASSERT_TRUE(ended) << "not served before the text's end";
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "its text was not taken";
    EXPECT_LT(read.size(), kLines);
    while (read.empty() || read.back() != L"peer") {
        std::optional<ed::InputLine> line = input.next(L"");
        ASSERT_TRUE(line.has_value());
        read.push_back(line->text);
    }
    EXPECT_EQ(read.size(), kLines + 1);
    EXPECT_EQ(read[read.size() - 2], L"end");
    win::SetWindowHandler(h, nullptr);
    DestroyWindow(h);
    win::ipc::Stop();
}

} // namespace
