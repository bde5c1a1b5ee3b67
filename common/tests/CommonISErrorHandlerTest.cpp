/*
 * Tests the Report functions, which format a text and pass it to the module's current
 * ISErrorHandler. The fixture installs a RecordingHandler before each test; it writes the texts it
 * gets into a Recorded, with a letter for the method that was called. The tests compare these
 * lines, and use the destroyed flag to see when SetErrorHandler deletes a handler.
 */
#include "common/ISErrorHandler.h"

#include <gtest/gtest.h>

#if __has_include("ed/aced.h")
#include "common/ACADErrorHandler.h"
#define COMMON_TEST_HOST_HANDLER 1
#endif

#include <string>
#include <vector>

namespace {

// Kept apart from the handler, so that the destroyed flag can be read once the handler is gone.
struct Recorded {
    std::vector<std::wstring> lines;
    bool destroyed = false;
};

class RecordingHandler : public ISErrorHandler {
public:
    explicit RecordingHandler(Recorded* out) : m_out(out) {}
    ~RecordingHandler() override { m_out->destroyed = true; }
    void Error(const wchar_t* t) override { m_out->lines.push_back(L"E:" + std::wstring(t)); }
    void Warning(const wchar_t* t) override { m_out->lines.push_back(L"W:" + std::wstring(t)); }
    void Message(const wchar_t* t) override { m_out->lines.push_back(L"M:" + std::wstring(t)); }
    void Trace(const wchar_t* t) override { m_out->lines.push_back(L"T:" + std::wstring(t)); }

private:
    Recorded* m_out;
};

// Each test starts with a recording handler and leaves a handler of the
// module's own kind behind (SetErrorHandler destroys the one it replaces).
class CommonISErrorHandler : public ::testing::Test {
protected:
    // SetErrorHandler takes ownership, so the fixture does not delete the handler itself.
    void SetUp() override { SetErrorHandler(new RecordingHandler(&m_first)); }
    void TearDown() override {
#ifdef COMMON_TEST_HOST_HANDLER
        SetErrorHandler(new ACADErrorHandler);
#else
        SetErrorHandler(nullptr);
#endif
    }
    Recorded m_first;
};

} // namespace

TEST_F(CommonISErrorHandler, ReportsReachTheHandler) {
    ReportError(L"e%d", 1);
    ReportWarning(L"w%ls", L"x");
    ReportMessage(L"m");
    ReportTrace(0, L"t%d", 0);
    // Only level 0 gets through; levels 1 and 2 leave no line.
    ReportTrace(1, L"hidden");
    ReportTrace(2, L"hidden");
    EXPECT_EQ(m_first.lines, (std::vector<std::wstring>{L"E:e1", L"W:wx", L"M:m", L"T:t0"}));
}

// Catalogue texts are written for the platform: %s takes a wide text.
TEST_F(CommonISErrorHandler, CatalogueTextsTakeWideTextsForPercentS) {
    ReportError(L"Teil %s: %s", L"Welle", L"Gr\u00F6\u00DFe unbekannt");
    // %S is the opposite of %s and takes a narrow text; %c takes a wide character.
    ReportWarning(L"%S/%c", "narrow", L'\u00DF');
    const std::wstring longText(2000, L'x');
    ReportMessage(L"%s", longText.c_str());
    ASSERT_EQ(m_first.lines.size(), 3u);
    EXPECT_EQ(m_first.lines[0], L"E:Teil Welle: Gr\u00F6\u00DFe unbekannt");
    EXPECT_EQ(m_first.lines[1], L"W:narrow/\u00DF");
    // One place of the buffer is kept for the terminator, so at most kReportBufferSize - 1
    // characters arrive. The limit is on the formatted text, before the handler adds its M: in
    // front.
    EXPECT_EQ(m_first.lines[2], L"M:" + std::wstring(kReportBufferSize - 1, L'x'));
}

TEST_F(CommonISErrorHandler, SetErrorHandlerDestroysTheOldOne) {
    Recorded second;
    SetErrorHandler(new RecordingHandler(&second));
    EXPECT_TRUE(m_first.destroyed);
    ReportMessage(L"after");
    // The message went to the new handler alone.
    EXPECT_TRUE(m_first.lines.empty());
    EXPECT_EQ(second.lines, std::vector<std::wstring>{L"M:after"});
    // Setting the current handler again keeps it alive.
    SetErrorHandler(GetErrorHandler());
    EXPECT_FALSE(second.destroyed);
    ReportMessage(L"again");
    EXPECT_EQ(second.lines.size(), 2u);
}

TEST_F(CommonISErrorHandler, LongTextsAreCutOutsideTextIsNotAFormat) {
    std::wstring longText(5000, L'a');
    ReportMessage(L"%ls", longText.c_str());
    ASSERT_EQ(m_first.lines.size(), 1u);
    EXPECT_EQ(m_first.lines[0], L"M:" + std::wstring(kReportBufferSize - 1, L'a'));

    // Format directives inside an argument are printed, not interpreted.
    ReportMessage(L"%ls", L"%s%n%d");
    EXPECT_EQ(m_first.lines[1], L"M:%s%n%d");
    // A null format is ignored: the count stays at 2.
    ReportMessage(nullptr);
    EXPECT_EQ(m_first.lines.size(), 2u);
}

TEST_F(CommonISErrorHandler, NoHandlerMeansNoReport) {
    SetErrorHandler(nullptr);
    EXPECT_TRUE(m_first.destroyed);
    EXPECT_EQ(GetErrorHandler(), nullptr);
    // With no handler set, each call must return without using it.
    ReportError(L"x");
    ReportWarning(L"x");
    ReportMessage(L"x");
    ReportTrace(0, L"x");
    EXPECT_TRUE(m_first.lines.empty());
}
