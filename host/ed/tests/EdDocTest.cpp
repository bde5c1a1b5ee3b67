// Documents: notifications in the host's order, the working database,
// locks and the application context.
#include "EdFixture.h"

namespace {

class DocLog : public AcApDocManagerReactor {
 public:
  void documentCreateStarted(AcApDocument*) override { log += L"createStarted;"; }
  void documentCreated(AcApDocument* d) override { log += L"created:" + std::wstring(d->docTitle()) + L";"; }
  void documentToBeDestroyed(AcApDocument* d) override { log += L"toBeDestroyed:" + std::wstring(d->docTitle()) + L";"; }
  void documentDestroyed(const ACHAR* n) override { log += L"destroyed:" + std::wstring(n) + L";"; }
  void documentBecameCurrent(AcApDocument* d) override { log += L"current:" + std::wstring(d->docTitle()) + L";"; }
  void documentToBeActivated(AcApDocument*) override { log += L"toBeActivated;"; }
  void documentToBeDeactivated(AcApDocument*) override { log += L"toBeDeactivated;"; }
  void documentActivated(AcApDocument*) override { log += L"activated;"; }
  void documentLockModeChangeVetoed(AcApDocument*, const ACHAR*) override { log += L"vetoed;"; }
  std::wstring log;
};

class EdDocs : public EdTest {
 protected:
  void SetUp() override {
    EdTest::SetUp();
    acDocManager->addReactor(&log_);
  }
  void TearDown() override {
    acDocManager->removeReactor(&log_);
    EdTest::TearDown();
  }
  DocLog log_;
};

TEST_F(EdDocs, NewAndCloseInTheHostsOrder) {
  std::wstring first = doc_->docTitle();
  AcApDocument* second = acDocManager->newDocument();
  ASSERT_NE(second, nullptr);
  std::wstring t2 = second->docTitle();
  EXPECT_EQ(log_.log, L"createStarted;created:" + t2 + L";toBeDeactivated;toBeActivated;current:" + t2 + L";activated;");
  EXPECT_EQ(acDocManager->curDocument(), second);
  EXPECT_EQ(acdbHostApplicationServices()->workingDatabase(), second->database());
  EXPECT_EQ(acDocManager->documentCount(), 2);
  EXPECT_EQ(acDocManager->document(doc_->database()), doc_);

  log_.log.clear();
  EXPECT_EQ(acDocManager->closeDocument(second), Acad::eOk);
  EXPECT_EQ(log_.log, L"toBeDestroyed:" + t2 + L";destroyed:" + t2 + L";toBeActivated;current:" + first + L";activated;");
  EXPECT_EQ(acdbHostApplicationServices()->workingDatabase(), doc_->database());

  int n = 0;
  AcApDocumentIterator* it = acDocManager->newAcApDocumentIterator();
  for (; !it->done(); it->step()) ++n;
  delete it;
  EXPECT_EQ(n, 1);
}

TEST_F(EdDocs, OpeningAMissingOrDamagedFileFails) {
  EXPECT_EQ(acDocManager->openDocument((root_ / "missing.dwg").wstring()), nullptr);
  std::filesystem::create_directories(root_);
  std::FILE* f = std::fopen((root_ / "bad.dwg").c_str(), "wb");
  std::fputs("not a drawing", f);
  std::fclose(f);
  EXPECT_EQ(acDocManager->openDocument((root_ / "bad.dwg").wstring()), nullptr);
  EXPECT_FALSE(acDocManager->lastError().empty());
  EXPECT_EQ(acDocManager->documentCount(), 1);
}

TEST_F(EdDocs, LocksCountAndExclusiveLocksRefuseOthers) {
  EXPECT_EQ(acDocManager->lockDocument(doc_, AcAp::kWrite), Acad::eOk);
  EXPECT_EQ(doc_->myLockMode(), AcAp::kWrite);
  EXPECT_NE(acDocManager->lockDocument(doc_, AcAp::kXWrite), Acad::eOk);
  EXPECT_EQ(acDocManager->unlockDocument(doc_), Acad::eOk);
  EXPECT_EQ(acDocManager->lockDocument(doc_, AcAp::kXWrite), Acad::eOk);
  EXPECT_NE(acDocManager->lockDocument(doc_, AcAp::kRead), Acad::eOk);
  EXPECT_EQ(acDocManager->unlockDocument(doc_), Acad::eOk);
  EXPECT_NE(acDocManager->unlockDocument(doc_), Acad::eOk) << "nothing left to unlock";
  EXPECT_EQ(log_.log, L"vetoed;vetoed;");
}

void appContextFn(void* data) {
  auto* seen = static_cast<std::vector<bool>*>(data);
  seen->push_back(acDocManager->isApplicationContext());
  acDocManager->appContextNewDocument(nullptr);
}

TEST_F(EdDocs, ApplicationContextRunsLaterAndMayCreateDocuments) {
  std::vector<bool> seen;
  EXPECT_EQ(acDocManager->executeInApplicationContext(appContextFn, &seen), Acad::eOk);
  EXPECT_TRUE(seen.empty());
  EXPECT_FALSE(acDocManager->isApplicationContext());
  run();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_TRUE(seen[0]);
  EXPECT_EQ(acDocManager->documentCount(), 2);
  EXPECT_NE(acDocManager->curDocument(), doc_);
}

TEST_F(EdDocs, SaveOpenRoundTripThroughCommands) {
  std::filesystem::path file = root_ / "round.dwg";
  input_.push(L"_line").push(L"0,0").push(L"1,1").enter();
  input_.push(L"_saveas").push(file.wstring());
  input_.push(L"_open").push(file.wstring());
  run();
  ASSERT_EQ(acDocManager->documentCount(), 2);
  AcApDocument* opened = acDocManager->curDocument();
  EXPECT_NE(opened, doc_);
  EXPECT_EQ(entityCount(), 1);
  input_.push(L"_close");
  run();
  EXPECT_EQ(acDocManager->documentCount(), 1);
  EXPECT_EQ(acDocManager->curDocument(), doc_);
}

}  // namespace

namespace {

TEST_F(EdDocs, WithoutADrawingOnlyFileCommandsRun) {
  input_.push(L"_close").push(L"_line").push(L"_new").enter().push(L"_circle").push(L"0,0").push(L"1");
  run();
  EXPECT_NE(transcript().find(L"** LINE needs an open drawing **"), std::wstring::npos);
  EXPECT_EQ(acDocManager->documentCount(), 1);
  EXPECT_EQ(entityCount(), 1) << "the new drawing got the circle";
  acDocManager->closeAll();
  EXPECT_EQ(acedCommandS(RTSTR, L"_line", RTNONE), RTREJ);
}

}  // namespace
