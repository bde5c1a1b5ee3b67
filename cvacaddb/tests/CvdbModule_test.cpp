// The module frame: start-up through the host's messages, the records of
// the documents, the fatal stop without a record, and the shutdown.
#include <filesystem>
#include <functional>
#include <fstream>

#include "cvacaddb/AcApcvacaddbDocManagerReactor.h"
#include "cvacaddb/CvAcadDbApp.h"
#include "cvacaddb/DatabaseReactor.h"
#include "CvdbFixture.h"
#include "cvacaddb/DimReactorPasses.h"
#include "cvacaddb/GroupManager.h"
#include "db/AcDbLine.h"
#include "db/AcDbSymbolTable.h"
#include "db/AcRxAbortException.h"
#include "db/AcRxClass.h"
#include "ed/AcEdCommandStack.h"
#include "ed/AcadAppInfo.h"
#include "win/Registry.h"

namespace {

class CvdbModule : public CvdbTest {
protected:
    CvdbModule() { m_loadOnSetUp = false; }
};

// Counts the appends it hears of, to show whether it is still attached.
std::wstring AbortText(const std::function<void()>& call) {
    try {
        call();
    } catch (const AcRxAbortException& e) {
        return e.text();
    }
    return L"";
}

TEST_F(CvdbModule, StartUpRegistersCommandClassDemandLoadAndRecords) {
    AcApDocument* before = m_doc; // open before the module: its record comes at load
    ASSERT_TRUE(LoadModule());
    ASSERT_NE(AcApcvacaddbDocManagerReactor::Instance(), nullptr);
    EXPECT_TRUE(DoesAcadDbExist(before));

    AcEdCommand* cmd = acedRegCmds->lookupGlobalCmd(L"CVLWCONVERT");
    ASSERT_NE(cmd, nullptr);
    EXPECT_EQ(std::wstring(cmd->groupName()), L"CRVNACADDB");
    EXPECT_EQ(std::wstring(cmd->localName()), L"_CVLWCONVERT");
    EXPECT_EQ(cmd->commandFlags(), 3);
    // The dialog commands follow it (their order is checked with the Options tab).
    EXPECT_EQ(acedRegCmds->commands(L"CRVNACADDB").front(), cmd);

    AcRxClass* cls = acrxFindAcRxClass(L"CorvaneVars");
    ASSERT_NE(cls, nullptr);
    EXPECT_EQ(cls, CorvaneVars::desc());
    int maint = 0;
    EXPECT_EQ(cls->getDwgVersion(maint), 19);
    EXPECT_EQ(maint, 6);
    EXPECT_EQ(std::wstring(cls->dxfName()), L"CV_VARS");
    EXPECT_EQ(std::wstring(cls->appName()), L"CORVANEQ9Z4");
    EXPECT_EQ(std::wstring(cls->parentName()), L"AcDbObject");
    EXPECT_EQ(cls->proxyFlags(), 0);

    AcadAppInfo info;
    info.setAppName(L"CORVANE2024");
    ASSERT_EQ(info.readFromRegistry(), AcadApp::eOk);
    EXPECT_EQ(std::wstring(info.appDesc()), L"Corvane 2024 Module");
    EXPECT_EQ(static_cast<int>(info.loadReason()), 9); // LOADCTRLS missing
    EXPECT_NE(std::wstring(info.moduleName()).find(L"cvacaddb24"), std::wstring::npos);

    // Loading twice is harmless.
    EXPECT_TRUE(acrxDynamicLinker->loadModule(L"cvacaddb24", false));
}

TEST_F(CvdbModule, LoadReasonsComeFromLoadCtrls) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Wexmoor Software Entwicklungs GmbH\\Q9Z4\\5.30",
                              0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    DWORD two = 2;
    RegSetValueExW(key, L"LOADCTRLS", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&two), sizeof two);
    EXPECT_EQ(CvReadLoadCtrls(), 2);
    // A text is no number of load reasons.
    RegSetValueExW(key, L"LOADCTRLS", 0, REG_SZ, reinterpret_cast<const BYTE*>(L"2"), 4);
    EXPECT_EQ(CvReadLoadCtrls(), 9);
    RegSetValueExW(key, L"LOADCTRLS", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&two), sizeof two);
    RegCloseKey(key);
    ASSERT_TRUE(LoadModule());
    AcadAppInfo info;
    info.setAppName(L"CORVANE2024");
    ASSERT_EQ(info.readFromRegistry(), AcadApp::eOk);
    EXPECT_EQ(static_cast<int>(info.loadReason()), 2);
}

TEST_F(CvdbModule, RecordsFollowTheDocuments) {
    ASSERT_TRUE(LoadModule());
    AcApDocument* second = acDocManager->newDocument();
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(DoesAcadDbExist(second));
    DocumentData* rec = CvDocumentDataOrAbort(second);
    // Becoming current showed its scale and sheet, and let the settings go.
    EXPECT_NE(StringVar(L"MODEMACRO").find(L": 1:1    DIN A3"), std::wstring::npos);
    EXPECT_FALSE(rec->GetVarsId().isNull());
    EXPECT_EQ(rec->GetOpenVars(), nullptr);
    EXPECT_TRUE(rec->GetDimReactorsOn());
    EXPECT_TRUE(rec->IsDatabaseReactorAttached() || rec->GetDatabaseReactor() == nullptr);

    // The queues hold an id once.
    AcDbObjectId id = Db()->layerZero();
    rec->QueueNCDimReactor(id);
    rec->QueueNCDimReactor(id);
    EXPECT_EQ(rec->GetNCDimReactorQueue().length(), 1);

    // Closing a document that is not current while its settings are held
    // open closes that document's settings only.
    acDocManager->setCurDocument(m_doc);
    TheCorvaneVars(AcDb::kForWrite, second, true);
    CorvaneVars* mine = TheCorvaneVars(AcDb::kForWrite);
    ASSERT_NE(CvDocumentDataOrAbort(second)->GetOpenVars(), nullptr);
    EXPECT_EQ(acDocManager->closeDocument(second), Acad::eOk);
    EXPECT_FALSE(DoesAcadDbExist(second));
    EXPECT_EQ(CvDocumentDataOrAbort(m_doc)->GetOpenVars(), mine);
    EXPECT_TRUE(mine->isWriteEnabled());
    CloseTheCorvaneVars();
}

TEST_F(CvdbModule, RefusedLockLeavesNoRecordUntilAccess) {
    // A document locked exclusively while the module starts gets no record;
    // the first accessor call after the lock is gone makes it.
    ASSERT_EQ(acDocManager->lockDocument(m_doc, AcAp::kXWrite), Acad::eOk);
    ASSERT_TRUE(LoadModule());
    EXPECT_FALSE(DoesAcadDbExist(m_doc));
    EXPECT_EQ(acDocManager->unlockDocument(m_doc), Acad::eOk);
    DocumentData* rec = CvDocumentDataOrAbort(nullptr);
    ASSERT_NE(rec, nullptr);
    EXPECT_TRUE(DoesAcadDbExist(m_doc));
    // Creation locked the document and let it go again.
    EXPECT_EQ(m_doc->myLockMode(), AcAp::kNotLocked);
    EXPECT_EQ(CvDocumentDataOrAbort(nullptr), rec);
}

TEST_F(CvdbModule, NoRecordIsFatal) {
    // Without the module's start there is no reactor.
    EXPECT_EQ(AbortText([] { TheAcadDb(nullptr); }), L"Corvane 2024 Error");
    EXPECT_EQ(AbortText([] { TheCorvaneVars(AcDb::kForRead); }), L"Corvane 2024 Error");
    EXPECT_FALSE(DoesAcadDbExist(nullptr));

    // A drawing locked exclusively by someone else while the module starts
    // can have no record: the host keeps running through the notifications,
    // the accessors stop it.
    ASSERT_EQ(acDocManager->lockDocument(m_doc, AcAp::kXWrite), Acad::eOk);
    ASSERT_TRUE(LoadModule());
    AcApDocument* ro = m_doc;
    EXPECT_FALSE(DoesAcadDbExist(ro));
    EXPECT_EQ(AbortText([ro] { TheAcadDb(ro); }), L"Corvane 2024 Error");
    EXPECT_EQ(AbortText([] { TheDatabaseReactor(); }), L"Corvane 2024 Error");
    EXPECT_EQ(AbortText([] { CloseTheCorvaneVars(); }), L"Corvane 2024 Error");
    EXPECT_EQ(AbortText([] { TheCorvaneVarsId(); }), L"Corvane 2024 Error");
    EXPECT_EQ(AbortText([] { EraseTheCorvaneVars(true); }), L"Corvane 2024 Error");
    EXPECT_EQ(AbortText([] { TheGroupMgr(); }), L"Corvane 2024 Error");
    // The dimension reactor passes need the record too; with it they run
    // over empty queues.
    const auto passes = {ExecuteEntDimReactors, ExecuteDimEntReactors, ExecuteContDimReactors,
                         ExecuteNCDimReactors};
    for (void (*pass)() : passes)
        EXPECT_EQ(AbortText(pass), L"Corvane 2024 Error");
    EXPECT_EQ(acDocManager->unlockDocument(m_doc), Acad::eOk);
    ASSERT_NE(acDocManager->newDocument(), nullptr);
    for (void (*pass)() : passes)
        EXPECT_EQ(AbortText(pass), L"");
}

TEST_F(CvdbModule, ReadOnlyDrawingGetsItsRecord) {
    ASSERT_TRUE(LoadModule());
    std::filesystem::path file = m_root / "ro.dwg";
    ASSERT_EQ(Db()->saveAs(file.wstring().c_str()), Acad::eOk);
    AcApDocument* ro = acDocManager->openDocument(file.wstring(), true);
    ASSERT_NE(ro, nullptr);
    ASSERT_TRUE(ro->isReadOnly());
    EXPECT_TRUE(DoesAcadDbExist(ro));
    EXPECT_NE(CvDocumentDataOrAbort(ro), nullptr);
    EXPECT_EQ(AbortText([ro] { TheAcadDb(ro); }), L"");
}

TEST_F(CvdbModule, ForeignClassOfTheSameNameStopsTheHost) {
    // Every test starts without the class, as a new process does.
    ASSERT_EQ(acrxFindAcRxClass(L"CorvaneVars"), nullptr);
    ASSERT_EQ(CorvaneVars::desc(), nullptr);
    newAcRxClass(L"CorvaneVars", L"AcDbObject");
    EXPECT_EQ(AbortText([] { CorvaneVars::RegisterClass(); }), L"Class mismatch");
}

TEST_F(CvdbModule, UnloadRemovesCommandsReactorAndDetachesDatabaseReactors) {
    ASSERT_TRUE(LoadModule());
    DocumentData* rec = CvDocumentDataOrAbort(nullptr);
    // The record's own database reactor feeds its group manager while attached.
    ASSERT_TRUE(rec->IsDatabaseReactorAttached());
    GroupManager* groups = rec->GetGroupManager();
    ASSERT_NE(groups, nullptr);
    auto appendToModel = [this] {
        AcDbBlockTableRecord* model = nullptr;
        ASSERT_EQ(acdbOpenObject(model, Db()->modelSpaceId(), AcDb::kForWrite), Acad::eOk);
        auto* line = new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(1, 1, 0));
        AcDbObjectId id;
        ASSERT_EQ(model->appendAcDbEntity(id, line), Acad::eOk);
        line->close();
        model->close();
    };
    groups->ClearNewEntities();
    appendToModel();
    AcDbObjectIdArray fresh;
    groups->GetNewEntities(fresh);
    EXPECT_EQ(fresh.length(), 1);

    acrxDynamicLinker->unloadAll();
    EXPECT_EQ(AcApcvacaddbDocManagerReactor::Instance(), nullptr);
    EXPECT_EQ(acedRegCmds->lookupGlobalCmd(L"CVLWCONVERT"), nullptr);
    EXPECT_FALSE(rec->IsDatabaseReactorAttached());
    // The database no longer calls into the record.
    appendToModel();
    groups->GetNewEntities(fresh);
    EXPECT_EQ(fresh.length(), 1);
    // The class stays registered: drawings keep reading their settings.
    EXPECT_NE(acrxFindAcRxClass(L"CorvaneVars"), nullptr);
    EXPECT_EQ(AbortText([] { TheAcadDb(nullptr); }), L"Corvane 2024 Error");
    // The records stay with the module going away with the host.
    rec->Release();
    delete rec;
}

} // namespace
