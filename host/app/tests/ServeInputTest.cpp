// The serving command line: text typed into it by other processes, and the
// wake for text that a message handled during its wait queues for the
// command line, as a call from another process does.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "ServeInput.h"
#include "ed/AcApDocManager.h"
#include "ed/EdSession.h"
#include "ed/InputSource.h"
#include "ed/aced.h"
#include "testsupport/TempRoot.h"
#include "win/WinWindow.h"
#include "win/WindowRecords.h"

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

TEST_F(ServeInputTest, LineEndsEndInputsAndEscapesCancel) {
    struct Case {
        const wchar_t* text;
        std::vector<std::wstring> inputs; // "<ESC>" for a cancel
    } cases[] = {
        {L"\x1b\x1b", {L"<ESC>", L"<ESC>"}},
        {L"\x1b\x1b._-xref _a \"C:\\d.dwg\"\n", {L"<ESC>", L"<ESC>", L"._-xref _a \"C:\\d.dwg\""}},
        {L"half\033cd\r\nQUIT", {L"<ESC>", L"cd", L"QUIT"}},
        {L"a\n\nb\n", {L"a", L"", L"b"}},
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
    win::SetWindowHandler(h, nullptr);
    DestroyWindow(h);
}

} // namespace
