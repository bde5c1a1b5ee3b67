/*
 * Prepares a fresh environment for each conversion test and offers helpers to run a conversion and
 * look at its results. SetUp copies a prepared installation, opens one new document, connects the
 * scripted input and loads the module before registering the protocols; TearDown takes these down
 * again. Convert runs the view over m_model, after which ModelSpace and Open give access to the
 * entities in the drawing.
 */
#include "ConvFixture.h"

#include <cstdio>

#include "install/CorvaneInstall.h"
#include "cvacaddb/CorvaneVars.h"
#include "cvacaddb/CvAcadDbConfig.h"
#include "cvacaddb/CvErrorLog.h"
#include "cvacaddb/DimensionReactors.h"
#include "engine/tvxconv/HatchPatternDialog.h"
#include "engine/tvxconv/TvxConvProtocols.h"
#include "engine/tvxconv/TvxConvSettings.h"
#include "db/AcDbSymbolTable.h"
#include "db/AcRxAbortException.h"
#include "ed/AcRxApp.h"
#include "ed/SupportPath.h"
#include "testsupport/ResetHooks.h"
#include "win/WinFile.h"

namespace {

// These objects hand their reset functions to cvtest::Reset when they are constructed, so this
// state, which outlives a single test, needs no reset call in SetUp.
const cvtest::Reset kConfig([] { CvAcadDbConfig::ResetForTests(); });
const cvtest::Reset kErrorLog([] { InitCvErrorLog(0); });
const cvtest::Reset kSettingsClass([] { CorvaneVars::ResetForTests(); });
const cvtest::Reset kDimReactorClasses([] { ResetCvDimensionReactorsForTests(); });
const cvtest::Reset kConvSettings([] { TvxConvSettings::ResetForTests(); });
const cvtest::Reset kConvView([] {
    GeomArxView::ResetForTests();
    TvxConvDimProto::ResetArrowCache();
    HatchPatternDialog::ResetForTests();
});

} // namespace

void ConvTest::SetUp() {
    RootTest::SetUp();
    // The default installation, made once in the process and copied.
    ASSERT_TRUE(cvtest::CopyPreparedRoot("installation", [] {
        return cvinstall::EnsureDefaultInstallation().outcome != cvinstall::InstallOutcome::Failed;
    }));
    ed::supportPath().push_back(cvinstall::SupportFolder());
    acrxSetAbortTrap(true);
    acDocManager->closeAll();
    ASSERT_NE(acDocManager->newDocument(), nullptr);
    ed::session().clearTranscript();
    // The session is given the address of a fixture member, so TearDown must pop it before the
    // fixture is destroyed.
    ed::session().pushInput(&m_input);
    ASSERT_TRUE(acrxDynamicLinker->loadModule(L"cvacaddb24", false)) << acrxDynamicLinker->lastError();
    RegisterTvxConvProtocols();
    m_model.scale = 1.0;
    m_model.fileName = L"c:\\zeichnungen\\probe.tvx";
}

void ConvTest::TearDown() {
    m_model.elements.ClearMembers();
    ed::session().popInput(&m_input);
    // Documents are closed before the modules are unloaded, so no open drawing outlives the module
    // code its objects may need.
    acDocManager->closeAll();
    acrxDynamicLinker->unloadAll();
    ed::supportPath().pop_back();
    RootTest::TearDown();
}

// Returns the ids in iterator order, or an empty list if the table or the record cannot be opened.
// The table is closed once the record is open; the iterator is deleted before its record is
// closed.
std::vector<AcDbObjectId> ConvTest::ModelSpace() const {
    std::vector<AcDbObjectId> ids;
    AcDbBlockTable* table = nullptr;
    if (Db()->getBlockTable(table, AcDb::kForRead) != Acad::eOk) return ids;
    AcDbBlockTableRecord* space = nullptr;
    table->getAt(ACDB_MODEL_SPACE, space, AcDb::kForRead);
    table->close();
    if (!space) return ids;
    AcDbBlockTableRecordIterator* it = nullptr;
    space->newIterator(it);
    for (; it && !it->done(); it->step()) {
        AcDbObjectId id;
        it->getEntityId(id);
        ids.push_back(id);
    }
    delete it;
    space->close();
    return ids;
}

ConvTest::Opened::~Opened() {
    if (entity) entity->close();
}

// The holder itself is never null, so callers must test its entity. The entity stays open for
// reading until the holder is destroyed, which can block opening it for write.
std::unique_ptr<ConvTest::Opened> ConvTest::Open(AcDbObjectId id) const {
    auto holder = std::make_unique<Opened>();
    AcDbObject* obj = nullptr;
    if (acdbOpenObject(obj, id, AcDb::kForRead, false) == Acad::eOk) holder->entity = AcDbEntity::cast(obj);
    return holder;
}

// Binary mode keeps line ends and other bytes exactly as stored. A file that cannot be opened
// gives the same empty string as an empty one.
std::string ConvTest::ReportBytes(const wchar_t* name) {
    std::string bytes;
    FILE* f = _wfopen(name, L"rb");
    if (!f) return bytes;
    char buffer[4096];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        bytes.append(buffer, n);
    std::fclose(f);
    return bytes;
}

// Loads the settings on every call, so changes made since the last conversion take effect. The
// result of Load is not checked: without a root key the conversion runs on the built-in answers.
GeomArxView::Statistics ConvTest::Convert(double filter) {
    TvxConvSettings::Instance().Load();
    // Declared before the view, which is given its address, so it is destroyed after the view.
    AcadDb* slot = nullptr;
    GeomArxView view(&m_model);
    view.SetDatabaseSlot(&slot);
    view.Convert(filter, false);
    return view.Stats();
}
