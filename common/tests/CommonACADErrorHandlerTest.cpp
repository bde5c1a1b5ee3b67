// The host's error handler, where the editor library is linked in.
#if __has_include("ed/EdSession.h")

#include "common/ACADErrorHandler.h"

#include "ed/EdSession.h"

#include <gtest/gtest.h>

#include <string>

TEST(CommonACADErrorHandler, ModuleStartsWithTheHostHandler) {
    EXPECT_NE(dynamic_cast<ACADErrorHandler*>(GetErrorHandler()), nullptr);
}

TEST(CommonACADErrorHandler, AlertsAndCommandLine) {
    ACADErrorHandler handler;
    ed::Session& session = ed::session();
    session.clearTranscript();
    handler.Error(L"disk full");
    EXPECT_NE(session.transcript().find(L"Q9Z4 Error:\n" + std::wstring(74, L'-') + L"\n\ndisk full"),
              std::wstring::npos);
    session.clearTranscript();
    handler.Warning(L"careful");
    EXPECT_NE(session.transcript().find(L"Q9Z4 Warning:\n" + std::wstring(73, L'-') + L"\n\ncareful"),
              std::wstring::npos);
    session.clearTranscript();
    handler.Message(L"100% done %d"); // printed as it is, never as a format
    handler.Trace(L" and traced");
    EXPECT_EQ(session.transcript(), L"100% done %d and traced");
}

TEST(CommonACADErrorHandler, TraceLevels) {
    // The module's own handler: level 0 reaches the command line, level 1 not.
    ed::Session& session = ed::session();
    session.clearTranscript();
    ReportTrace(0, L"x");
    ReportTrace(1, L"y");
    EXPECT_EQ(session.transcript(), L"x");
    session.clearTranscript();
    ReportError(L"code %d", 7);
    EXPECT_NE(session.transcript().find(L"Q9Z4 Error:"), std::wstring::npos);
    EXPECT_NE(session.transcript().find(L"code 7"), std::wstring::npos);
}

#endif
