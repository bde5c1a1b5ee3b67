/*
 * Builds and takes down the host session the drawing tests run in. SetUp copies the prepared
 * installation, opens one new document, empties the transcript and error state, and then loads the
 * module, so output from loading stays readable. TearDown removes the input source, documents,
 * modules and support folder before the base class drops the root. The derived fixture opens its
 * access object last and closes it first, while its document still exists.
 */
#include "CvdbFixture.h"

#include "install/CorvaneInstall.h"
#include "db/AcRxAbortException.h"
#include "db/AcRxClass.h"
#include "db/AcDbSymbolTable.h"
#include "ed/AcRxApp.h"
#include "ed/SupportPath.h"

void CvdbTest::SetUp() {
    RootTest::SetUp();
    // The default installation, made once in the process and copied.
    ASSERT_TRUE(cvtest::CopyPreparedRoot("installation", [] {
        return cvinstall::EnsureDefaultInstallation().outcome != cvinstall::InstallOutcome::Failed;
    }));
    // As cvhost does: the installation's support folder is on the host's support path.
    ed::supportPath().push_back(cvinstall::SupportFolder());
    acrxSetAbortTrap(true);
    acDocManager->closeAll();
    m_doc = acDocManager->newDocument();
    ASSERT_NE(m_doc, nullptr);
    ed::session().clearTranscript();
    ed::session().resetErrors();
    ed::session().pushInput(&m_input);
    if (m_loadOnSetUp) {
        ASSERT_TRUE(LoadModule());
    }
}

void CvdbTest::TearDown() {
    ed::session().popInput(&m_input);
    // Documents first, as the host ends: their records go with them.
    acDocManager->closeAll();
    acrxDynamicLinker->unloadAll();
    // Takes off the folder SetUp pushed, so a test must leave the path's end as it found it.
    ed::supportPath().pop_back();
    RootTest::TearDown();
}

bool CvdbTest::LoadModule() {
    bool ok = acrxDynamicLinker->loadModule(L"cvacaddb24", false);
    EXPECT_TRUE(ok) << acrxDynamicLinker->lastError();
    return ok;
}

std::wstring CvdbTest::StringVar(const ACHAR* name) {
    resbuf* rb = acutNewRb(RTSHORT);
    std::wstring value;
    // The buffer starts as RTSHORT, so the type is tested after the call: a numeric variable gives
    // "".
    if (acedGetVar(name, rb) == RTNORM && rb->restype == RTSTR && rb->resval.rstring)
        value = rb->resval.rstring;
    acutRelRb(rb);
    return value;
}

AcDbObjectId CvdbTest::NewBlock(const ACHAR* name) const {
    AcDbBlockTable* table = nullptr;
    EXPECT_EQ(Db()->getBlockTable(table, AcDb::kForWrite), Acad::eOk);
    AcDbObjectId id;
    if (!table) return id;
    auto* rec = new AcDbBlockTableRecord;
    rec->setName(name);
    EXPECT_EQ(table->add(id, rec), Acad::eOk);
    // The table owns the record once it is added, so it is closed, not deleted.
    rec->close();
    table->close();
    return id;
}

void CvdbAcadDbTest::SetUp() {
    CvdbTest::SetUp();
    ASSERT_EQ(m_adb.Open(m_doc), Acad::eOk);
}

void CvdbAcadDbTest::TearDown() {
    m_adb.Close();
    CvdbTest::TearDown();
}
