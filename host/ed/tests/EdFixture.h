// A fresh editor for each test: a new stand-in machine root, one new
// drawing, a clean transcript and a queue of the user's answers.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "db/AcDbDatabase.h"
#include "db/AcDbHostApplicationServices.h"
#include "ed/AcApDocManager.h"
#include "ed/EdSession.h"
#include "ed/InputSource.h"
#include "ed/aced.h"
#include "testsupport/TempRoot.h"
#include "win/WinPath.h"

class EdTest : public cvtest::RootTest {
protected:
    void SetUp() override {
        RootTest::SetUp();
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
        RootTest::TearDown();
    }
    AcDbDatabase* db() const { return acdbHostApplicationServices()->workingDatabase(); }
    const std::wstring& transcript() const { return ed::session().transcript(); }
    // Runs typed command-line entries until the queue is empty.
    void run() { ed::session().runCommandLoop(); }

    AcApDocument* m_doc = nullptr;
    ed::QueueInput m_input;
};

// Counts the live entities of the current space.
int entityCount();
