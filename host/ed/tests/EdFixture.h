// A fresh editor for each test: a new stand-in machine root, one new
// drawing, a clean transcript and a queue of the user's answers.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "db/AcDbDatabase.h"
#include "db/AcDbHostApplicationServices.h"
#include "ed/AcApDocManager.h"
#include "ed/EdSession.h"
#include "ed/InputSource.h"
#include "ed/aced.h"
#include "win/WinPath.h"

class EdTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        m_root = std::filesystem::temp_directory_path() /
                 ("cv-ed-" + std::to_string(::getpid()) + "-" + info->test_suite_name() + "-" + info->name());
        std::filesystem::remove_all(m_root);
        win::ResetForTests(m_root);
        acDocManager->closeAll();
        m_doc = acDocManager->newDocument();
        ASSERT_NE(m_doc, nullptr);
        ed::session().clearTranscript();
        ed::session().resetErrors();
        ed::session().pushInput(&m_input);
    }
    void TearDown() override {
        ed::session().popInput(&m_input);
        acDocManager->closeAll();
        std::error_code ec;
        std::filesystem::remove_all(m_root, ec);
    }
    AcDbDatabase* db() const { return acdbHostApplicationServices()->workingDatabase(); }
    const std::wstring& transcript() const { return ed::session().transcript(); }
    // Runs typed command-line entries until the queue is empty.
    void run() { ed::session().runCommandLoop(); }

    std::filesystem::path m_root;
    AcApDocument* m_doc = nullptr;
    ed::QueueInput m_input;
};

// Counts the live entities of the current space.
int entityCount();
