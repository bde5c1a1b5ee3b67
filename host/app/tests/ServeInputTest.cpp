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
#include "ed/aced.h"
#include "testsupport/TempRoot.h"
#include "win/WinWindow.h"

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
        input.Type(c.text);
        std::vector<std::wstring> got;
        for (std::size_t i = 0; i < c.inputs.size(); ++i) {
            std::optional<ed::InputLine> line = input.next(L"");
            ASSERT_TRUE(line.has_value());
            got.push_back(line->kind == ed::InputLine::Kind::Cancel ? L"<ESC>" : line->text);
        }
        EXPECT_EQ(got, c.inputs) << c.text;
    }
}

} // namespace
