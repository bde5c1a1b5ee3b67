#include "CvdbFixture.h"

#include "CorvaneInstall.h"
#include "db/AcRxClass.h"
#include "db/AcDbSymbolTable.h"
#include "ed/AcRxApp.h"
#include "win/WinPath.h"

void CvdbTest::SetUp() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    root_ = std::filesystem::temp_directory_path() /
            ("cv-cvdb-" + std::string(info->test_suite_name()) + "-" + info->name());
    std::filesystem::remove_all(root_);
    win::ResetForTests(root_);
    cvinstall::EnsureDefaultInstallation();
    acrxSetAbortTrap(true);
    acDocManager->closeAll();
    doc_ = acDocManager->newDocument();
    ASSERT_NE(doc_, nullptr);
    ed::session().clearTranscript();
    ed::session().resetErrors();
    ed::session().pushInput(&input_);
    if (loadOnSetUp_) {
        ASSERT_TRUE(LoadModule());
    }
}

void CvdbTest::TearDown() {
    ed::session().popInput(&input_);
    // Documents first, as the host ends: their records go with them.
    acDocManager->closeAll();
    acrxDynamicLinker->unloadAll();
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
}

bool CvdbTest::LoadModule() {
    bool ok = acrxDynamicLinker->loadModule(L"cvacaddb24", false);
    EXPECT_TRUE(ok) << acrxDynamicLinker->lastError();
    return ok;
}

std::wstring CvdbTest::StringVar(const ACHAR* name) {
    resbuf* rb = acutNewRb(RTSHORT);
    std::wstring value;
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
    rec->close();
    table->close();
    return id;
}

void CvdbAcadDbTest::SetUp() {
    CvdbTest::SetUp();
    ASSERT_EQ(adb_.Open(doc_), Acad::eOk);
}

void CvdbAcadDbTest::TearDown() {
    adb_.Close();
    CvdbTest::TearDown();
}
