// A fresh stand-in machine, window list and input queue for each test.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "ed/EdSession.h"
#include "ed/InputSource.h"
#include "testsupport/TempRoot.h"
#include "ui/MessageBoxLog.h"
#include "win/WinPath.h"
#include "win/WinWindow.h"

// Gives each test an empty window list, transcript, error count and message box log, with m_input
// as the session's input. A derived SetUp must call this one first. The session is handed the
// address of m_input, so TearDown pops it while the member still exists.
class UiTest : public cvtest::RootTest {
protected:
    void SetUp() override {
        RootTest::SetUp();
        win::ResetWindowsForTests();
        ed::session().clearTranscript();
        ed::session().resetErrors();
        ed::session().pushInput(&m_input);
        ui::ClearMessageBoxLog();
    }
    void TearDown() override {
        ed::session().popInput(&m_input);
        RootTest::TearDown();
    }
    const std::wstring& transcript() const { return ed::session().transcript(); }
    int inputErrors() const { return ed::session().errorCount(); }

    ed::QueueInput m_input;
};
