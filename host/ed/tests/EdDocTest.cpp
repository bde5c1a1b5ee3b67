// Documents: notifications in the host's order, the working database,
// locks and the application context.
#include "EdFixture.h"
#include "ed/EdText.h"

namespace {

// Flattens the notifications into one string, so a test checks their order, their number and the
// titles in a single comparison. An unexpected extra notification fails it just as a missing one
// does.
class DocLog : public AcApDocManagerReactor {
public:
    void documentCreateStarted(AcApDocument*) override { log += L"createStarted;"; }
    void documentCreated(AcApDocument* d) override {
        log += L"created:" + std::wstring(d->docTitle()) + L";";
    }
    void documentToBeDestroyed(AcApDocument* d) override {
        log += L"toBeDestroyed:" + std::wstring(d->docTitle()) + L";";
    }
    // Takes the title as text, where the other callbacks get the document itself.
    void documentDestroyed(const ACHAR* n) override { log += L"destroyed:" + std::wstring(n) + L";"; }
    void documentBecameCurrent(AcApDocument* d) override {
        log += L"current:" + std::wstring(d->docTitle()) + L";";
    }
    void documentToBeActivated(AcApDocument*) override { log += L"toBeActivated;"; }
    void documentToBeDeactivated(AcApDocument*) override { log += L"toBeDeactivated;"; }
    void documentActivated(AcApDocument*) override { log += L"activated;"; }
    void documentLockModeChangeVetoed(AcApDocument*, const ACHAR*) override { log += L"vetoed;"; }
    std::wstring log;
};

class EdDocs : public EdTest {
protected:
    // The reactor goes in after the base class has made the first drawing, so that drawing's own
    // notifications stay out of the log and each test starts with an empty one.
    void SetUp() override {
        EdTest::SetUp();
        acDocManager->addReactor(&m_log);
    }
    // The reactor comes out before the base class closes the drawings, and before m_log dies with
    // the fixture. The manager must not keep a pointer to it.
    void TearDown() override {
        acDocManager->removeReactor(&m_log);
        EdTest::TearDown();
    }
    DocLog m_log;
};

TEST_F(EdDocs, NewAndCloseInTheHostsOrder) {
    // Titles are copied into strings because t2 is compared again after its document has been
    // closed.
    std::wstring first = m_doc->docTitle();
    AcApDocument* second = acDocManager->newDocument();
    ASSERT_NE(second, nullptr);
    std::wstring t2 = second->docTitle();
    // The new drawing exists before the old one is deactivated, and it is current before
    // "activated" arrives.
    EXPECT_EQ(m_log.log, L"createStarted;created:" + t2 + L";toBeDeactivated;toBeActivated;current:" + t2 +
                             L";activated;");
    EXPECT_EQ(acDocManager->curDocument(), second);
    EXPECT_EQ(acdbHostApplicationServices()->workingDatabase(), second->database());
    EXPECT_EQ(acDocManager->documentCount(), 2);
    // The lookup by database also finds a document that is not the current one.
    EXPECT_EQ(acDocManager->document(m_doc->database()), m_doc);

    m_log.log.clear();
    EXPECT_EQ(acDocManager->closeDocument(second), Acad::eOk);
    // Closing the current drawing logs no "toBeDeactivated". It is gone completely before the
    // remaining one is activated.
    EXPECT_EQ(m_log.log, L"toBeDestroyed:" + t2 + L";destroyed:" + t2 + L";toBeActivated;current:" + first +
                             L";activated;");
    EXPECT_EQ(acdbHostApplicationServices()->workingDatabase(), m_doc->database());

    int n = 0;
    // The iterator belongs to the caller, hence the delete after the loop.
    AcApDocumentIterator* it = acDocManager->newAcApDocumentIterator();
    for (; !it->done(); it->step())
        ++n;
    delete it;
    EXPECT_EQ(n, 1);
}

TEST_F(EdDocs, OpeningAMissingOrDamagedFileFails) {
    EXPECT_EQ(acDocManager->openDocument((m_root / "missing.dwg").wstring()), nullptr);
    // The folder must exist before fopen, which creates files but not directories.
    std::filesystem::create_directories(m_root);
    std::FILE* f = std::fopen((m_root / "bad.dwg").c_str(), "wb");
    std::fputs("not a drawing", f);
    std::fclose(f);
    EXPECT_EQ(acDocManager->openDocument((m_root / "bad.dwg").wstring()), nullptr);
    EXPECT_FALSE(acDocManager->lastError().empty());
    // Neither failed open leaves a half-made document behind: the fixture's drawing is still the
    // one document.
    EXPECT_EQ(acDocManager->documentCount(), 1);
}

TEST_F(EdDocs, LocksCountAndExclusiveLocksRefuseOthers) {
    EXPECT_EQ(acDocManager->lockDocument(m_doc, AcAp::kWrite), Acad::eOk);
    EXPECT_EQ(m_doc->myLockMode(), AcAp::kWrite);
    // An exclusive lock is refused while any other lock is held, even one taken by the same
    // caller. The refusal takes nothing, so the single unlock below frees the document.
    EXPECT_NE(acDocManager->lockDocument(m_doc, AcAp::kXWrite), Acad::eOk);
    EXPECT_EQ(acDocManager->unlockDocument(m_doc), Acad::eOk);
    EXPECT_EQ(acDocManager->lockDocument(m_doc, AcAp::kXWrite), Acad::eOk);
    // An exclusive lock keeps out readers too.
    EXPECT_NE(acDocManager->lockDocument(m_doc, AcAp::kRead), Acad::eOk);
    EXPECT_EQ(acDocManager->unlockDocument(m_doc), Acad::eOk);
    EXPECT_NE(acDocManager->unlockDocument(m_doc), Acad::eOk) << "nothing left to unlock";
    // One veto for each refused lock. The failed unlock reports none.
    EXPECT_EQ(m_log.log, L"vetoed;vetoed;");
}

// Notes the context it runs in, then makes a document from there. `data` is the caller's vector,
// which has to outlive the queued call.
void appContextFn(void* data) {
    auto* seen = static_cast<std::vector<bool>*>(data);
    seen->push_back(acDocManager->isApplicationContext());
    acDocManager->appContextNewDocument(nullptr);
}

TEST_F(EdDocs, ApplicationContextRunsLaterAndMayCreateDocuments) {
    std::vector<bool> seen;
    // The call is just queued here: `seen` stays empty until run() works through the queue.
    EXPECT_EQ(acDocManager->executeInApplicationContext(appContextFn, &seen), Acad::eOk);
    EXPECT_TRUE(seen.empty());
    EXPECT_FALSE(acDocManager->isApplicationContext());
    run();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_TRUE(seen[0]);
    EXPECT_EQ(acDocManager->documentCount(), 2);
    EXPECT_NE(acDocManager->curDocument(), m_doc);
}

TEST_F(EdDocs, SaveOpenRoundTripThroughCommands) {
    std::filesystem::path file = m_root / "round.dwg";
    m_input.push(L"_line").push(L"0,0").push(L"1,1").enter();
    m_input.push(L"_saveas").push(file.wstring());
    m_input.push(L"_open").push(file.wstring());
    run();
    ASSERT_EQ(acDocManager->documentCount(), 2);
    AcApDocument* opened = acDocManager->curDocument();
    EXPECT_NE(opened, m_doc);
    // entityCount() looks at the current drawing, now the opened one, so the single line was read
    // back from the file.
    EXPECT_EQ(entityCount(), 1);
    m_input.push(L"_close");
    run();
    EXPECT_EQ(acDocManager->documentCount(), 1);
    EXPECT_EQ(acDocManager->curDocument(), m_doc);
}

// Read-only concerns the file: the drawing locks and works like any other,
// but is never saved over its file; saved under another name it is writable.
TEST_F(EdDocs, ReadOnlyDrawingWorksButKeepsItsFile) {
    const std::filesystem::path file = m_root / "ro.dwg";
    m_input.push(L"_line").push(L"0,0").push(L"1,1").enter();
    m_input.push(L"_saveas").push(file.wstring());
    // "_r" ahead of the path asks for a read-only open.
    m_input.push(L"_open").push(L"_r").push(file.wstring());
    m_input.push(L"_line").push(L"2,2").push(L"3,3").enter();
    run();
    // Measured after the second line was drawn but with that line unsaved, so this is the size of
    // the file holding one line.
    const auto size = std::filesystem::file_size(file);
    AcApDocument* ro = acDocManager->curDocument();
    ASSERT_NE(ro, m_doc);
    EXPECT_TRUE(ro->isReadOnly());
    // One line read from the file and one drawn since.
    EXPECT_EQ(entityCount(), 2);
    EXPECT_EQ(acDocManager->lockDocument(ro, AcAp::kWrite), Acad::eOk);
    EXPECT_EQ(acDocManager->unlockDocument(ro), Acad::eOk);

    for (const wchar_t* save : {L"_qsave", L"_save"}) {
        m_input.push(save);
        if (std::wstring(save) == L"_save") m_input.enter();
        run();
        EXPECT_NE(transcript().find(L"the drawing was opened read-only"), std::wstring::npos) << save;
        EXPECT_EQ(std::filesystem::file_size(file), size) << save;
    }
    EXPECT_TRUE(ro->isReadOnly());

    const std::filesystem::path copy = m_root / "copy.dwg";
    m_input.push(L"_saveas").push(copy.wstring());
    run();
    EXPECT_TRUE(std::filesystem::exists(copy));
    // Saving under another name moves the document to the new file and lifts the read-only state.
    // The first file keeps its size.
    EXPECT_FALSE(ro->isReadOnly());
    EXPECT_EQ(std::filesystem::file_size(file), size);
}

} // namespace

namespace {

TEST_F(EdDocs, WithoutADrawingOnlyFileCommandsRun) {
    // The queue closes the only drawing, tries LINE without one, then makes a new drawing and
    // draws a circle of radius 1 in it. LINE is refused before it asks for points, so none are
    // queued for it.
    m_input.push(L"_close").push(L"_line").push(L"_new").enter().push(L"_circle").push(L"0,0").push(L"1");
    run();
    EXPECT_NE(transcript().find(L"** LINE needs an open drawing **"), std::wstring::npos);
    EXPECT_EQ(acDocManager->documentCount(), 1);
    EXPECT_EQ(entityCount(), 1) << "the new drawing got the circle";
    acDocManager->closeAll();
    // The same rule holds for a command called from code: with no drawing open it is rejected.
    EXPECT_EQ(acedCommandS(RTSTR, L"_line", RTNONE), RTREJ);
}

TEST_F(EdDocs, NewWithoutATemplateByEnterOrADot) {
    m_input.push(L"_new").enter().push(L"_new").push(L".");
    run();
    // The fixture's drawing and the two new ones.
    EXPECT_EQ(acDocManager->documentCount(), 3);
    EXPECT_EQ(ed::session().errorCount(), 0) << ed::toUtf8(transcript());
}

// Ending the process with drawings open tears nothing down twice: the
// sanitizer build reports a use after free as a failed exit.
TEST_F(EdDocs, ProcessEndsWithDrawingsOpen) {
    // The statement runs in a child process. std::exit there runs the static destructors but not
    // the fixture's TearDown, so both drawings are still open when the globals go.
    EXPECT_EXIT(
        {
            acDocManager->newDocument();
            std::exit(0);
        },
        testing::ExitedWithCode(0), "");
}

} // namespace
