// A fresh stand-in machine, window list and input queue for each test.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "ed/EdSession.h"
#include "ed/InputSource.h"
#include "ui/MessageBoxLog.h"
#include "win/WinPath.h"
#include "win/WinWindow.h"

class UiTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_root = std::filesystem::temp_directory_path() /
                 ("cv-ui-" + std::to_string(::getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(m_root);
        win::ResetForTests(m_root);
        win::ResetWindowsForTests();
        ed::session().clearTranscript();
        ed::session().resetErrors();
        ed::session().pushInput(&m_input);
        ui::ClearMessageBoxLog();
    }
    void TearDown() override {
        ed::session().popInput(&m_input);
        std::error_code ec;
        std::filesystem::remove_all(m_root, ec);
    }
    const std::wstring& transcript() const { return ed::session().transcript(); }
    int inputErrors() const { return ed::session().errorCount(); }

    std::filesystem::path m_root;
    ed::QueueInput m_input;
};
