// A fresh stand-in machine with the default installation, one new drawing
// and cvacaddb24 loaded through the host, as cvhost loads it.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "cvacaddb/AcadDb.h"
#include "cvacaddb/CorvaneVars.h"
#include "cvacaddb/CvAccessors.h"
#include "cvacaddb/DocumentData.h"
#include "db/AcDbDatabase.h"
#include "ed/AcApDocManager.h"
#include "ed/EdSession.h"
#include "ed/InputSource.h"
#include "ed/aced.h"
#include "testsupport/TempRoot.h"

class CvdbTest : public cvtest::RootTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Loads the module; false with the reason in the failure message.
    bool LoadModule();
    const std::wstring& Transcript() const { return ed::session().transcript(); }
    AcDbDatabase* Db() const { return acDocManager->curDocument()->database(); }
    // The value of a string system variable ("" when unknown).
    static std::wstring StringVar(const ACHAR* name);
    // A new empty block definition of that name in the current drawing.
    AcDbObjectId NewBlock(const ACHAR* name) const;

    AcApDocument* m_doc = nullptr;
    ed::QueueInput m_input;
    bool m_loadOnSetUp = true;
};

// A drawing access object of its own, opened on the test's drawing.
class CvdbAcadDbTest : public CvdbTest {
protected:
    void SetUp() override;
    void TearDown() override;
    AcadDb m_adb;
};
