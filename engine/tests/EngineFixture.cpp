/*
 * Gives a test a prepared installation, one new drawing, a scripted input source and the two
 * loaded modules, and takes them down again in TearDown. A test queues its answers in m_input,
 * which SetUp pushes onto the editor session, and then runs a command that reads them. Results are
 * read back from the transcript or by opening entities by id. The static helpers work on the
 * current drawing and close what they open.
 */
#include "EngineFixture.h"

#include "engine/core/AcApdrafterDocManagerReactor.h"
#include "cvacaddb/AcadDb.h"
#include "install/CorvaneInstall.h"
#include "cvacaddb/CorvaneVars.h"
#include "cvacaddb/CvAcadDbConfig.h"
#include "cvacaddb/CvAccessors.h"
#include "cvacaddb/CvErrorLog.h"
#include "engine/core/EngineCatalog.h"
#include "engine/core/EngineUtilities.h"
#include "db/AcDbAttribute.h"
#include "db/AcDbSymbolTable.h"
#include "db/AcRxAbortException.h"
#include "ed/AcRxApp.h"
#include "ed/aced.h"
#include "testsupport/ResetHooks.h"

namespace {

// What the two modules keep for the whole process, made new around every
// test as in a process of its own.
const cvtest::Reset kConfig([] { CvAcadDbConfig::ResetForTests(); });
const cvtest::Reset kErrorLog([] { InitCvErrorLog(0); });
const cvtest::Reset kSettingsClass([] { CorvaneVars::ResetForTests(); });
// The reactor goes first, then the catalog pointer and the utilities, so the next test builds its
// own engine state instead of finding this one's.
const cvtest::Reset kEngine([] {
    AcApdrafterDocManagerReactor::Destroy();
    SetDrafterCatalog(nullptr);
    ResetEngineUtilitiesForTests();
});

} // namespace

void EngineTest::SetUp() {
    RootTest::SetUp();
    // The default installation, made once in the process and copied.
    ASSERT_TRUE(cvtest::CopyPreparedRoot("installation", [] {
        // Only the outcome Failed stops the test; any other outcome counts as an installation
        // ready to be copied.
        return cvinstall::EnsureDefaultInstallation().outcome != cvinstall::InstallOutcome::Failed;
    }));
    acrxSetAbortTrap(true);
    acDocManager->closeAll();
    m_doc = acDocManager->newDocument();
    ASSERT_NE(m_doc, nullptr);
    // Cleared after the drawing is opened, so Count sees only text printed from here on.
    ed::session().clearTranscript();
    ed::session().resetErrors();
    ed::session().pushInput(&m_input);
    if (m_loadOnSetUp) {
        ASSERT_TRUE(LoadModules());
    }
}

// Undoes SetUp from the inside out: the input source leaves the session, then the drawings close,
// and only then are the modules unloaded.
void EngineTest::TearDown() {
    ed::session().popInput(&m_input);
    acDocManager->closeAll();
    acrxDynamicLinker->unloadAll();
    RootTest::TearDown();
}

// Loads in list order and stops at the first failure, so drafter24 is not tried when cvacaddb24
// did not load.
bool EngineTest::LoadModules() {
    for (const wchar_t* name : {L"cvacaddb24", L"drafter24"}) {
        if (!acrxDynamicLinker->loadModule(name, false)) {
            ADD_FAILURE() << acrxDynamicLinker->lastError();
            return false;
        }
    }
    return true;
}

// Matches do not overlap, because the search goes on behind each hit: "aa" is counted twice in
// "aaaa". The text must not be empty, since its length is what moves the search forward.
int EngineTest::Count(const std::wstring& text) const {
    int n = 0;
    for (std::size_t at = Transcript().find(text); at != std::wstring::npos;
         at = Transcript().find(text, at + text.size()))
        ++n;
    return n;
}

CommandDispatcher* EngineTest::Dispatcher() const {
    return AcApdrafterDocManagerReactor::Instance()->GetCurrentDispatcher();
}

// With samples on, "~5,0" becomes a drag sample at "5,0"; with samples off the same string is
// typed with its tilde. An empty string is queued as an empty typed answer.
void EngineTest::QueueAnswers(const std::vector<std::wstring>& answers, bool samples) {
    for (const std::wstring& a : answers) {
        if (a == L"^C")
            m_input.cancel();
        else if (samples && !a.empty() && a[0] == L'~')
            m_input.sample(a.substr(1));
        else
            m_input.push(a);
    }
}

void EngineTest::Run(const std::wstring& command, std::initializer_list<std::wstring> answers) {
    QueueAnswers(answers, false);
    ed::session().runCommand(command);
}

AcDbObjectId EngineTest::Append(AcDbEntity* ent, bool registerIt) {
    AcDbObjectId id;
    EXPECT_EQ(TheAcadDb()->AppendEntity(id, ent, registerIt), Acad::eOk);
    return id;
}

bool EngineTest::IsErased(AcDbObjectId id) {
    AcDbEntity* ent = nullptr;
    // The last argument lets erased entities be opened too; without it they would fail to open and
    // be reported as not erased.
    if (acdbOpenObject(ent, id, AcDb::kForRead, true) != Acad::eOk) return false;
    const bool erased = ent->isErased();
    ent->close();
    return erased;
}

bool EngineTest::Highlighted(AcDbObjectId id) {
    AcDbEntity* ent = nullptr;
    // Erased entities are not opened here, so one that was erased counts as not highlighted.
    if (acdbOpenObject(ent, id, AcDb::kForRead) != Acad::eOk) return false;
    const bool on = ent->isHighlighted();
    ent->close();
    return on;
}

void EngineTest::SetShort(const wchar_t* name, int value) {
    resbuf rb{};
    rb.restype = RTSHORT;
    rb.resval.rint = static_cast<short>(value);
    ASSERT_EQ(acedSetVar(name, &rb), RTNORM) << name;
}

// The visitor may upgrade an entity to write, as a test that erases does, but must leave it open,
// because it is closed here after the call. Entities that cannot be opened are skipped without
// changing the returned status.
Acad::ErrorStatus EngineTest::ForEachModelEntity(const std::function<void(AcDbEntity*)>& visit) {
    AcDbBlockTableRecord* ms = nullptr;
    const Acad::ErrorStatus es = TheAcadDb()->OpenModelBlock(ms);
    if (es != Acad::eOk) return es;
    AcDbBlockTableRecordIterator* it = nullptr;
    ms->newIterator(it);
    for (; !it->done(); it->step()) {
        AcDbEntity* ent = nullptr;
        if (it->getEntity(ent, AcDb::kForRead) != Acad::eOk) continue;
        visit(ent);
        ent->close();
    }
    delete it;
    ms->close();
    return Acad::eOk;
}

// The caller keeps the reference open. If its block cannot be opened the name stays empty, yet the
// attributes are still visited, since they hang on the reference and not on the block.
std::wstring EngineTest::VisitReference(AcDbBlockReference* ref,
                                        const std::function<void(AcDbEntity*)>& entity,
                                        const std::function<void(AcDbAttribute*)>& attribute) {
    std::wstring name;
    AcDbBlockTableRecord* block = nullptr;
    if (acdbOpenObject(block, ref->blockTableRecord(), AcDb::kForRead) == Acad::eOk) {
        const ACHAR* text = nullptr;
        block->getName(text);
        // Copied while the block is open, because the pointer refers to the record's own text.
        name = text ? text : L"";
        AcDbBlockTableRecordIterator* it = nullptr;
        block->newIterator(it);
        for (; entity && it && !it->done(); it->step()) {
            AcDbEntity* e = nullptr;
            if (it->getEntity(e, AcDb::kForRead) != Acad::eOk) continue;
            entity(e);
            e->close();
        }
        delete it;
        block->close();
    }
    AcDbObjectIterator* atts = attribute ? ref->attributeIterator() : nullptr;
    for (; atts && !atts->done(); atts->step()) {
        AcDbAttribute* a = nullptr;
        if (acdbOpenObject(a, atts->objectId(), AcDb::kForRead) != Acad::eOk) continue;
        attribute(a);
        a->close();
    }
    delete atts;
    return name;
}

// The tolerance holds for each axis by itself, not for the distance between the points.
void EngineTest::ExpectPoint(const AcGePoint3d& got, const AcGePoint3d& want, const std::string& what,
                             double tol) {
    EXPECT_NEAR(got.x, want.x, tol) << what;
    EXPECT_NEAR(got.y, want.y, tol) << what;
    EXPECT_NEAR(got.z, want.z, tol) << what;
}

CommandLog::CommandLog() {
    acedEditor->addReactor(this);
}
// Unregisters, so the editor does not call a log that no longer exists.
CommandLog::~CommandLog() {
    acedEditor->removeReactor(this);
}
