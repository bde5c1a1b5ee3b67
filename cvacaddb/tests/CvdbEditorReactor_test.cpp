// The editor reactor: what host commands, LISP, saves, block writes and deep
// clones do to the suite's data of the current drawing.
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "cvacaddb/CRVNInputPointFilter.h"
#include "cvacaddb/CorvaneEntityProtocols.h"
#include "cvacaddb/CvAcadDbConfig.h"
#include "cvacaddb/CvGroup.h"
#include "cvacaddb/CvMessages.h"
#include "CvdbGroups.h"
#include "CvdbTestRoot.h"
#include "cvacaddb/DatabaseReactor.h"
#include "cvacaddb/DimensionReactors.h"
#include "cvacaddb/DocumentData.h"
#include "cvacaddb/EditorReactor.h"
#include "cvacaddb/KMDInputContextReactor.h"
#include "cvacaddb/SelectionSet.h"
#include "db/AcDbBlockReference.h"
#include "db/AcDbIdMapping.h"
#include "db/AcDbPoint.h"
#include "ed/AcEdInputPointManager.h"
#include "testsupport/ResetHooks.h"
#include "win/Registry.h"

namespace {

// Being at namespace scope, this object hands over its hook during static initialisation, before a
// test body runs.
const cvtest::Reset kEditorReactor([] { EditorReactor::ResetForTests(); });

// The tests reach the reactor in two ways: they call its notifications directly, as the host
// would, or they let the host act through deepCloneObjects, wblock or typed input and look at what
// the reactor made of it. m_map holds the mapping of the latest clone, and CloneOf reads from it,
// so a copy's ids have to be fetched before the next copy is made.
class CvdbEditorReactor : public CvdbGroups {
protected:
    void SetUp() override {
        CvdbGroups::SetUp();
        // The pointer is taken once per test. A test that unloads the module must read the static
        // member again, because unloading deletes the object this one points to.
        m_reactor = EditorReactor::_theEditorReactor;
        ASSERT_NE(m_reactor, nullptr) << "added at start-up";
        // Entities left on the list by the set-up would count as new: beginSave would join them to
        // the actual group, and lispEnded takes the last one for the placed part.
        Gm()->ClearNewEntities();
    }
    // Looks the record up on each call instead of keeping it, so it follows m_doc when a test
    // replaces the drawing.
    DocumentData* Data() const { return CvDocumentDataOrAbort(m_doc); }
    // Copies in model space as the host's COPY does (context 0).
    AcDbIdMapping& Copy(const AcDbObjectIdArray& ids) {
        // A new map for each copy, since a map describes one clone operation. This destroys the
        // previous map, so a reference returned by an earlier call is dead from here on.
        m_map = std::make_unique<AcDbIdMapping>();
        EXPECT_EQ(Db()->deepCloneObjects(ids, Db()->modelSpaceId(), *m_map), Acad::eOk);
        return *m_map;
    }
    // Needs a map, from Copy or set up by the test itself; without one this dereferences a null
    // pointer.
    AcDbObjectId CloneOf(AcDbObjectId id) const { return m_map->translate(id); }
    // The keys of the groups directly below the dictionary.
    std::vector<std::wstring> GroupKeys(AcDbObjectId dict) const {
        std::vector<std::wstring> keys;
        // With start position 0, rfind can match at the front alone, which makes this a prefix
        // test. Entries of the dictionary under other keys are left out of the result.
        for (const std::wstring& k : Keys(dict))
            if (k.rfind(L"$CV$", 0) == 0) keys.push_back(k);
        return keys;
    }
    // A reference of a new block holding one line, as a placed part.
    AcDbObjectId Part(const ACHAR* name) {
        const AcDbObjectId block = NewBlock(name);
        AcDbBlockTableRecord* rec = nullptr;
        EXPECT_EQ(acdbOpenObject(rec, block, AcDb::kForWrite), Acad::eOk);
        if (rec) {
            AcDbObjectId id;
            auto* line = new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(1, 0, 0));
            EXPECT_EQ(rec->appendAcDbEntity(id, line), Acad::eOk);
            // After the append the block owns the line, so it is closed and not deleted. The
            // record is closed after it, before a reference to the block is inserted.
            line->close();
            rec->close();
        }
        const AcDbObjectId ref = Insert(block, AcGePoint3d(5, 5, 0));
        // Puts the reference at the end of the new-entity list, which is where lispEnded looks for
        // the part that was placed.
        Gm()->AddToNewEntities(ref);
        return ref;
    }
    // A reactor in the drawing's dictionary, watching the entities.
    static AcDbObjectId Watch(AcDbObject* reactor, const AcDbObjectIdArray& on) {
        // The caller passes a newly made reactor and gets back its id. The link is stored on the
        // entity's side: each entity in the array lists this id among its persistent reactors.
        AcDbObjectId id;
        EXPECT_EQ(TheAcadDb()->AddDimReactorToDict(reactor, id), Acad::eOk);
        for (const AcDbObjectId& e : on) {
            AcDbEntity* ent = nullptr;
            EXPECT_EQ(acdbOpenObject(ent, e, AcDb::kForWrite), Acad::eOk);
            // An entity that does not open has already been reported by the expectation above; the
            // remaining ones still get their link.
            if (!ent) continue;
            ent->addPersistentReactor(id);
            ent->close();
        }
        return id;
    }
    // A null id counts as erased, so expecting false from this also proves that the id was a real
    // one.
    static bool IsErased(AcDbObjectId id) { return id.isNull() || id.isErased(); }
    // The group records among the entity's persistent reactors.
    static AcDbObjectIdArray GroupRecordsOf(AcDbObjectId ent) {
        AcDbObjectIdArray out;
        AcDbObject* obj = nullptr;
        if (acdbOpenObject(obj, ent, AcDb::kForRead) != Acad::eOk) return out;
        // An entity's persistent reactors can mix group records with dimension reactors, so they
        // are sorted by class. The class is asked of the id, which spares opening the reactor. An
        // entity that does not open gives the same empty array as one that is in no group.
        for (const AcDbObjectId& id : obj->getPersistentReactors())
            if (!id.isNull() && CvGroup::desc() && id.objectClass() &&
                id.objectClass()->isDerivedFrom(CvGroup::desc()))
                out.append(id);
        obj->close();
        return out;
    }
    // Gives a null id both when the named objects dictionary does not open and when the key is not
    // found; the status is not passed on, so callers test the id.
    static AcDbObjectId NamedEntry(AcDbDatabase* db, const ACHAR* key) {
        AcDbDictionary* named = nullptr;
        AcDbObjectId id;
        if (db->getNamedObjectsDictionary(named, AcDb::kForRead) != Acad::eOk) return id;
        named->getAt(key, id);
        named->close();
        return id;
    }

    // Not owned here: the module creates the reactor at start-up and deletes it at unload.
    EditorReactor* m_reactor = nullptr;
    std::unique_ptr<AcDbIdMapping> m_map;
};

// ---------------------------------------------------------------- start and flags

TEST_F(CvdbEditorReactor, StartFlagsReachTheReactorAndTheFilterAndUnloadRemovesIt) {
    // A fresh start with the flags in the registry.
    acDocManager->closeAll();
    // The drawings are closed first, then the module goes. After that the order is new drawing,
    // configuration reset, registry values, module load, so that the load finds both an open
    // drawing and the flags in place.
    acrxDynamicLinker->unloadAll();
    EXPECT_EQ(EditorReactor::_theEditorReactor, nullptr) << "removed and deleted at unload";
    // closeAll destroyed the drawing the fixture had stored, so m_doc has to name the new one
    // before helpers such as Data() are used again.
    m_doc = acDocManager->newDocument();
    // Drops the configuration of the first start, so that the values checked below stem from the
    // load that follows and not from the one in the set-up.
    CvAcadDbConfig::ResetForTests();
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, cvdbtest::kUserRoot.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &key, nullptr),
              ERROR_SUCCESS);
    for (auto [name, value] : {std::pair<const wchar_t*, DWORD>{L"UseCorvaneScaleForACAD", 3},
                               {L"GroupAuditMode", 2},
                               {L"ShowCorvaneCoordinates", 7},
                               {L"ShowCorvaneGroupnames", 1}})
        RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
    RegCloseKey(key);
    ASSERT_TRUE(LoadModule());
    // Read afresh, because m_reactor still holds the address of the reactor deleted at the unload.
    EditorReactor* reactor = EditorReactor::_theEditorReactor;
    ASSERT_NE(reactor, nullptr);
    EXPECT_EQ(reactor->GetUseCorvaneScale(), 3);
    EXPECT_EQ(reactor->GetAuditGroupMode(), 2);
    // The registry held 7 here and the setting reads back as 1, so it is kept as a switch. The
    // scale and audit values, 3 and 2, arrive unchanged as numbers.
    EXPECT_EQ(TheCorvaneVars(AcDb::kForRead)->GetShowCvCoordinates(true), 1);
    EXPECT_EQ(TheCorvaneVars(AcDb::kForRead)->GetShowGroupNames(true), 1);
    // The group manager purges by the reactor's audit mode.
    reactor->SetAuditGroupMode(1);
    EXPECT_EQ(reactor->GetAuditGroupMode(), 1);
    EXPECT_FALSE(reactor->GetLispActive());
}

// ---------------------------------------------------------------- commands

// A command cancelled or failed after a change (a corner that turned its
// curves into the UCS and back) has its dimensions follow as one that ended:
// left queued they would follow in the next command's undo step.
TEST_F(CvdbEditorReactor, CommandEndCancelOrFailureRunsTheFourPassesExceptAfterFileAndSessionCommands) {
    struct Case {
        const ACHAR* command;
        bool passes;
    };
    // The names are compared exactly, letter case included. QSAVE skips the passes while qsave
    // runs them, and s::startup skips them while S::STARTUP runs them: a spelling that is not on
    // the list counts as an ordinary command.
    const Case cases[] = {
        {L"QUIT", false},    {L"NEW", false},        {L"OPEN", false},      {L"REDRAW", false},
        {L"DOCINIT", false}, {L"s::startup", false}, {L"QSAVE", false},     {L"SAVEAS", false},
        {L"LINE", true},     {L"qsave", true},       {L"S::STARTUP", true}, {L"ZOOM", true},
        {L"FILLET", true},
    };
    using Notify = void (EditorReactor::*)(const ACHAR*);
    const AcDbObjectId line = Line();
    // The three notifications share one signature, so a pointer to member runs the whole table
    // through each of them.
    for (Notify end :
         {&EditorReactor::commandEnded, &EditorReactor::commandCancelled, &EditorReactor::commandFailed}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::wstring(c.command));
            // A command that skips the passes leaves its entries queued. Clearing first keeps them
            // from being counted in the next case.
            Data()->ClearQueues();
            Data()->QueueEntDimReactor(line);
            Data()->QueueDimEntReactor(line);
            Data()->QueueContDimReactor(line);
            Data()->QueueNCDimReactor(line);
            (m_reactor->*end)(c.command);
            // The same count is expected of the four queues, since the passes run or are skipped
            // together: after QUIT the one entry stays in each queue, after LINE none does.
            const int left = c.passes ? 0 : 1;
            EXPECT_EQ(Data()->GetEntDimReactorQueue().length(), left);
            EXPECT_EQ(Data()->GetDimEntReactorQueue().length(), left);
            EXPECT_EQ(Data()->GetContDimReactorQueue().length(), left);
            EXPECT_EQ(Data()->GetNCDimReactorQueue().length(), left);
        }
    }
    Data()->ClearQueues();
}

TEST_F(CvdbEditorReactor, ACommandRunWhileTheDrawingClosesPassesTheReactorBy) {
    // A module that runs a command as the drawing closes (a menu unloaded
    // with its drawing, say) meets a drawing whose record is already gone: the
    // reactor lets the command through instead of stopping the host.
    struct UnloadMenu : AcApDocManagerReactor {
        int ran = 0;
        int rc = 0;
        AcApDocument* cur = nullptr;
        // Called by the document manager in the middle of closing. The results are only stored
        // here and checked once closeDocument has returned.
        void documentToBeDestroyed(AcApDocument*) override {
            const ads_point from{0, 0, 0}, to{5, 5, 0};
            // acedCommandS runs the command to its end before it returns, so the start and end
            // notifications reach the editor reactor while the drawing is still being torn down.
            rc = acedCommandS(RTSTR, L"._line", RTPOINT, from, RTPOINT, to, RTSTR, L"", RTNONE);
            cur = acDocManager->curDocument();
            ++ran;
        }
    } unload;
    // The reactor is a local object and the manager holds its address, so it has to be removed
    // again before the test leaves this scope.
    acDocManager->addReactor(&unload);
    AcApDocument* closing = m_doc;
    EXPECT_NO_THROW(acDocManager->closeDocument(closing));
    acDocManager->removeReactor(&unload);
    EXPECT_EQ(unload.ran, 1);
    EXPECT_EQ(unload.rc, RTNORM) << "the command ran";
    // The drawing is gone by now. Its pointer serves for comparison alone and shows that the
    // closing drawing was still the current one when the command ran.
    EXPECT_EQ(unload.cur, closing);
    EXPECT_FALSE(DoesAcadDbExist(closing));
    m_doc = acDocManager->newDocument();
    ASSERT_NE(m_doc, nullptr);
    EXPECT_TRUE(DoesAcadDbExist(m_doc)) << "the next drawing gets its record";
}

TEST_F(CvdbEditorReactor, UndoOffsetAndBlockWritesSwitchTheDimensionReactors) {
    // From here on the group manager reports changes to GedGroupChanged, which records them in the
    // list that GedCalls returns.
    GroupManager::RegisterGed(GedGroupChanged);
    for (const ACHAR* cmd : {L"U", L"REDO", L"OFFSET"}) {
        SCOPED_TRACE(std::wstring(cmd));
        // Each command is judged by its own calls; without this the call recorded for U would
        // still be there when REDO is checked.
        GedCalls().clear();
        m_reactor->commandWillStart(cmd);
        EXPECT_FALSE(Data()->GetDimReactorsOn());
        m_reactor->commandEnded(cmd);
        EXPECT_TRUE(Data()->GetDimReactorsOn());
        // U and REDO tell the group editor that the whole tree changed.
        const std::vector<GedCall> tree{{m_doc, AcDbObjectId(), GroupManager::kTreeChanged}};
        // The command is turned into a wstring because comparing two ACHAR pointers would compare
        // addresses. U and REDO give exactly one call, with a null dictionary id because no single
        // group is meant; OFFSET gives none.
        EXPECT_EQ(GedCalls(), std::wstring(cmd) == L"OFFSET" ? std::vector<GedCall>{} : tree);
    }
    m_reactor->commandWillStart(L"u");
    EXPECT_TRUE(Data()->GetDimReactorsOn()) << "names compare case-sensitively";
    m_reactor->wblockNotice(Db());
    EXPECT_FALSE(Data()->GetDimReactorsOn());
    // The abort, like the end below, is given a null database, so switching the dimension reactors
    // on again cannot depend on the target of the write.
    m_reactor->abortWblock(nullptr);
    EXPECT_TRUE(Data()->GetDimReactorsOn());
    m_reactor->wblockNotice(Db());
    m_reactor->endWblock(nullptr);
    EXPECT_TRUE(Data()->GetDimReactorsOn());
}

TEST_F(CvdbEditorReactor, OffsetCopiesLeaveTheReactorsTheyWereCopiedWith) {
    const AcDbObjectId line = Line();
    AcDbObjectId reactor;
    ASSERT_EQ(TheAcadDb()->AddDimReactorToDict(new EntDimReactor(Line(5), 1, 1), reactor), Acad::eOk);
    AcDbEntity* ent = nullptr;
    ASSERT_EQ(acdbOpenObject(ent, line, AcDb::kForWrite), Acad::eOk);
    // Linked by hand to stand for what OFFSET does, since an offset copy carries the persistent
    // reactors of its source.
    ent->addPersistentReactor(reactor);
    ent->close();
    // An entity listed as new before the OFFSET (the last request's) is
    // none of its copies and keeps its links.
    const AcDbObjectId before = Line(7);
    ASSERT_EQ(acdbOpenObject(ent, before, AcDb::kForWrite), Acad::eOk);
    ent->addPersistentReactor(reactor);
    ent->close();
    // The list is arranged so that one entity is on it when the command starts. At the end it
    // reads before, line, and just the part added since the start, line, loses its reactors.
    Gm()->ClearNewEntities();
    Gm()->AddToNewEntities(before);
    m_reactor->commandWillStart(L"OFFSET");
    Gm()->AddToNewEntities(line);
    m_reactor->commandEnded(L"OFFSET");
    ASSERT_EQ(acdbOpenObject(ent, line, AcDb::kForRead), Acad::eOk);
    EXPECT_TRUE(ent->getPersistentReactors().isEmpty());
    ent->close();
    ASSERT_EQ(acdbOpenObject(ent, before, AcDb::kForRead), Acad::eOk);
    // Both entities carried the same reactor. The one listed before the start still has it, so the
    // links are removed per entity and the reactor itself is not what decides.
    EXPECT_EQ(ent->getPersistentReactors().length(), 1);
    ent->close();
}

TEST_F(CvdbEditorReactor, SaveAsSwitchesTheDatabaseReactorOffUntilItsEndCancelOrFailure) {
    using Notify = void (EditorReactor::*)(const ACHAR*);
    for (Notify end :
         {&EditorReactor::commandEnded, &EditorReactor::commandCancelled, &EditorReactor::commandFailed}) {
        // The three rounds also show that the switch can be used again: each start turns the
        // database reactor off anew after the previous round turned it on.
        m_reactor->commandWillStart(L"SAVEAS");
        EXPECT_FALSE(TheDatabaseReactor()->IsReactorOn());
        (m_reactor->*end)(L"SAVEAS");
        EXPECT_TRUE(TheDatabaseReactor()->IsReactorOn());
    }
}

TEST_F(CvdbEditorReactor, SaveAsWithoutTheSuitesDataErasesItAndReleaseOneConvertsTheGroups) {
    const AcDbObjectId g = Group(L"Motor");
    Join(g, {Line()});
    ASSERT_EQ(TheAcadDb()->CreateDimReactorDict(), Acad::eOk);
    const AcDbObjectId vars = TheCorvaneVarsId();
    ASSERT_FALSE(vars.isNull());
    // The ids are read before the saves, so that the later checks ask about these very objects and
    // not about ones made anew under the same names.
    const AcDbObjectId dimDict = TheAcadDb()->GetDimReactorDictId();

    // Release 1: the groups become what the convert mode says (here: they
    // dissolve); nothing is erased.
    TheCorvaneVars(AcDb::kForWrite)->SetGroupConvertMode(1, true);
    TheCorvaneVars(AcDb::kForWrite)->SetSaveAsReleaseId(1, true);
    m_reactor->commandWillStart(L"SAVEAS");
    m_reactor->commandEnded(L"SAVEAS");
    EXPECT_TRUE(IsErased(g)) << "the group was converted";
    EXPECT_FALSE(IsErased(vars));

    TheCorvaneVars(AcDb::kForWrite)->SetSaveCvData(false, true);
    // The data is already erased when the start notification returns, which is before the host
    // writes the file. That is why the checks stand between the start and the cancel.
    m_reactor->commandWillStart(L"SAVEAS");
    EXPECT_TRUE(IsErased(vars));
    EXPECT_TRUE(IsErased(dimDict));
    EXPECT_TRUE(IsErased(Root()));
    // A cancelled save must still switch the database reactor on, even though the suite's data has
    // been erased by then.
    m_reactor->commandCancelled(L"SAVEAS");
    EXPECT_TRUE(TheDatabaseReactor()->IsReactorOn());
}

TEST_F(CvdbEditorReactor, HostCommandsGiveTheirEntitiesTheDrawingScaleUnlessTheEngineOrAPartMakesThem) {
    TheCorvaneVars(AcDb::kForWrite)->SetScale(2.0, true);
    m_reactor->UseCorvaneScale(1);
    // Reads the scale through the protocol object for the entity's class. The start value -1.0 is
    // returned when the entity does not open and equals neither scale the test expects, so a
    // failed open cannot pass for a result.
    auto scaleOf = [](AcDbObjectId id) {
        AcDbEntity* ent = nullptr;
        double scale = -1.0;
        if (acdbOpenObject(ent, id, AcDb::kForRead) != Acad::eOk) return scale;
        scale = CvEntityProtocolsOf(ent)->GetEntityScale(ent);
        ent->close();
        return scale;
    };
    struct Case {
        const ACHAR* command;
        bool kmd;
        double scale;
    };
    // With the drawing scale at 2, LINE gives its entity 2.0. The suite's own command CV leaves it
    // at 1.0, and so does LINE when it runs inside a part command.
    const Case cases[] = {{L"LINE", false, 2.0}, {L"CV", false, 1.0}, {L"LINE", true, 1.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::wstring(c.command) + (c.kmd ? L" during a part" : L""));
        // Nested as in the host: the LISP expression starts before the command it runs and is
        // finished after that command has ended. In the other order the reactor would not know
        // that a part is being made.
        if (c.kmd) m_reactor->lispWillStart(EditorReactor::kKmdPlace);
        m_reactor->commandWillStart(c.command);
        const AcDbObjectId made = Line();
        m_reactor->commandEnded(c.command);
        // Collecting must have stopped in all three cases, including the two that give no scale;
        // otherwise the next entity appended would be collected for a command that is over.
        EXPECT_FALSE(TheDatabaseReactor()->IsCollectingAppended());
        EXPECT_DOUBLE_EQ(scaleOf(made), c.scale);
        if (c.kmd) m_reactor->lispCancelled();
    }
    // A cancelled or failed command gives the scale too, and stops collecting.
    m_reactor->commandWillStart(L"COPY");
    const AcDbObjectId made = Line();
    m_reactor->commandFailed(L"COPY");
    EXPECT_FALSE(TheDatabaseReactor()->IsCollectingAppended());
    EXPECT_DOUBLE_EQ(scaleOf(made), 2.0);
}

// ---------------------------------------------------------------- LISP

TEST_F(CvdbEditorReactor, VariantPartCommandsWatchTheirPointsAndBecomeGroups) {
    AcEdInputPointManager* points = m_doc->inputPointManager();
    // LISP names know no case: the shipped menu's and the README's spelling
    // start the same commands; another expression is no part command.
    for (const ACHAR* expression : {L"(C:fKelmonda)", L"(c:fkelmondaedit)", L"(C:FKELMONDA)"}) {
        // The full expression is given, parentheses included. The cancel at the end of the round
        // clears the state, so each spelling has to start the command by itself.
        m_reactor->lispWillStart(expression);
        EXPECT_TRUE(m_reactor->IsKmdCommandRunning()) << expression;
        EXPECT_NE(m_reactor->GetKmdInputReactor(), nullptr) << expression;
        m_reactor->lispCancelled();
    }
    // One letter more than the place command. LISP counts as active, yet no part command runs and
    // no input is watched, so the whole name is compared and not its beginning.
    m_reactor->lispWillStart(L"(c:fkelmondax)");
    EXPECT_TRUE(m_reactor->GetLispActive());
    EXPECT_FALSE(m_reactor->IsKmdCommandRunning());
    EXPECT_EQ(m_reactor->GetKmdInputReactor(), nullptr);
    m_reactor->lispEnded();
    EXPECT_FALSE(m_reactor->GetLispActive());

    // At scale 2 the prompts with texts 100 to 102 get the part filter.
    TheCorvaneVars(AcDb::kForWrite)->SetScale(2.0, true);
    m_reactor->lispWillStart(EditorReactor::kKmdPlace);
    KMDInputContextReactor* watch = m_reactor->GetKmdInputReactor();
    ASSERT_NE(watch, nullptr);
    EXPECT_EQ(points->contextReactors().size(), 1u);
    for (int text : {100, 101, 102}) {
        // The text is framed as prompts usually are, with a line feed before and a blank after, so
        // recognising it must not depend on the prompt being the bare text.
        const std::wstring prompt = L"\n" + CvMessageText(text) + L" ";
        watch->beginGetPoint(nullptr, prompt.c_str(), 0, nullptr);
        EXPECT_TRUE(watch->IsFilterRegistered()) << text;
        watch->endGetPoint(RTNORM, AcGePoint3d(), nullptr);
    }
    // No endGetPoint follows this call, so the second start below comes while an input is still
    // open and has to clear up by itself.
    watch->beginGetPoint(nullptr, L"\nSpecify next point: ", 0, nullptr);
    EXPECT_FALSE(watch->IsFilterRegistered());

    // A second start before the end: the first watch goes, only one stays.
    m_reactor->lispWillStart(EditorReactor::kKmdEdit);
    // The second start replaces the first watch, so the pointer in watch is not used after this.
    // Later checks ask the reactor for the current one.
    EXPECT_EQ(points->contextReactors().size(), 1u);
    EXPECT_EQ(points->currentPointFilter(), nullptr);

    // The end makes the placed part (the last new entity) a group.
    Gm()->ClearNewEntities();
    const AcDbObjectId part = Part(L"$KELMON000001");
    TheCorvaneVars(AcDb::kForWrite)->SetKMD2GroupMode(1, true);
    m_reactor->lispEnded();
    EXPECT_EQ(m_reactor->GetKmdInputReactor(), nullptr);
    EXPECT_TRUE(points->contextReactors().empty());
    EXPECT_FALSE(m_reactor->GetLispActive());
    EXPECT_TRUE(IsErased(part)) << "the reference became a group";
    EXPECT_EQ(GroupKeys(Root()).size(), 1u);

    // At scale 1 nothing is filtered; a cancel makes no group.
    TheCorvaneVars(AcDb::kForWrite)->SetScale(1.0, true);
    m_reactor->lispWillStart(EditorReactor::kKmdPlace);
    // The bare text of message 100, one of the prompts that got the filter at scale 2, so it is
    // the scale of 1 that keeps the filter away here.
    m_reactor->GetKmdInputReactor()->beginGetPoint(nullptr, CvMessageText(100).c_str(), 0, nullptr);
    EXPECT_FALSE(m_reactor->GetKmdInputReactor()->IsFilterRegistered());
    const AcDbObjectId cancelled = Part(L"$KELMON000002");
    m_reactor->lispCancelled();
    EXPECT_TRUE(points->contextReactors().empty());
    EXPECT_FALSE(IsErased(cancelled));
    // Still the one group made by lispEnded above; the cancelled part has added none.
    EXPECT_EQ(GroupKeys(Root()).size(), 1u);
}

// ---------------------------------------------------------------- pick-first

TEST_F(CvdbEditorReactor, PickfirstGrowsToWholeGroupsUnlessTheSuiteSetsIt) {
    const AcDbObjectId a = Line(), b = Line(1);
    const AcDbObjectId g = Group(L"Pair");
    Join(g, {a, b});
    // Reads the pick-first set through the host itself, since the option _I returns the implied
    // selection. When there is none, acedSSGet does not return RTNORM and the array is empty, with
    // nothing to free.
    auto pickfirst = [] {
        AcDbObjectIdArray ids;
        resbuf* rb = nullptr;
        ads_name set = {0, 0};
        if (acedSSGet(L"_I", nullptr, nullptr, nullptr, set) != RTNORM) return ids;
        Adesk::Int32 n = 0;
        acedSSLength(set, &n);
        for (Adesk::Int32 i = 0; i < n; ++i) {
            ads_name ent;
            AcDbObjectId id;
            if (acedSSName(set, i, ent) == RTNORM && acdbGetObjectId(id, ent) == Acad::eOk) ids.append(id);
        }
        // The host's selection sets are limited in number and are not freed by leaving the scope,
        // so the set is released once its ids have been copied.
        acedSSFree(set);
        (void)rb;
        return ids;
    };
    SetGroupMode(1);
    AcDbObjectIdArray one{a};
    {
        // The inner scope destroys the SelectionSet before the result is read, so the host's
        // pick-first set has to outlive the object that set it.
        SelectionSet quiet;
        quiet.AddToPickfirstSet(one, 0, 0);
    }
    EXPECT_EQ(pickfirst().length(), 1) << "notify 0: left as the suite set it";
    // Setting the set quietly must not leave the reactor's handling switched off, or the next
    // change would not be widened either.
    EXPECT_TRUE(m_reactor->IsPickfirstOn());
    AcDbObjectIdArray other{b};
    {
        SelectionSet loud;
        loud.AddToPickfirstSet(other, 0, 1);
    }
    EXPECT_EQ(pickfirst().length(), 2) << "widened to the whole group";
    // Group mode 0 at the root: the host's set stays.
    SetGroupMode(0);
    {
        SelectionSet loud;
        loud.AddToPickfirstSet(one, 0, 1);
    }
    EXPECT_EQ(pickfirst().length(), 1);
}

// ---------------------------------------------------------------- saving

TEST_F(CvdbEditorReactor, BeginSaveHandsNewEntitiesToTheActualGroupAndUnmarksIt) {
    const AcDbObjectId g = Group(L"Work");
    Gm()->SetNewActualGroup(g, false);
    const AcDbObjectId made = Line();
    Gm()->AddToNewEntities(made);
    TheCorvaneVars(AcDb::kForWrite)->SetGroupColor(2, true);
    // Empties the transcript so that the two messages looked for below can only come from this
    // save.
    ed::session().clearTranscript();
    m_reactor->beginSave(Db(), L"x.dwg");
    EXPECT_EQ(Members(g), AcDbObjectIdArray{made});
    EXPECT_EQ(Gm()->GetLastNewEntity(), made) << "the list stays";
    // The colour was set to 2 just before and the save puts it back to 1, which is the unmarking.
    EXPECT_EQ(TheCorvaneVars(AcDb::kForRead)->GetGroupColor(true), 1);
    EXPECT_NE(Transcript().find(CvMessageText(321) + L"\n" + CvMessageText(322)), std::wstring::npos);
    // Another drawing's save changes nothing here.
    TheCorvaneVars(AcDb::kForWrite)->SetGroupColor(2, true);
    // A complete database that is not the current drawing's. The reactor has to compare the
    // pointer it is given, or saving this one would reset the colour set just above.
    AcDbDatabase other(true);
    m_reactor->beginSave(&other, L"y.dwg");
    EXPECT_EQ(TheCorvaneVars(AcDb::kForRead)->GetGroupColor(true), 2);
}

// ---------------------------------------------------------------- deep clones

TEST_F(CvdbEditorReactor, GroupDisplayNamesNeverReadPastAShortKey) {
    struct Case {
        const ACHAR* key;
        const ACHAR* name;
    };
    // A group key is the prefix $CV$, four more characters and then the name, so eight characters
    // are cut: $CV$AAAAMotor gives Motor. $CV$AB has only six and gives an empty name instead of
    // reading past its end. $CVG lacks the second dollar sign, so it is no group key and comes
    // back whole.
    const Case cases[] = {{L"$CV$AAAAMotor", L"Motor"}, {L"$CV$AB", L""},   {L"$CV$AAAA", L""},
                          {L"Motor", L"Motor"},         {L"$CVG", L"$CVG"}, {L"", L""}};
    for (const Case& c : cases)
        EXPECT_STREQ(EditorReactor::GroupDisplayName(c.key), c.name) << c.key;
    // A null key gives an empty string and not a null pointer, so the result can be used as text
    // without a test.
    EXPECT_STREQ(EditorReactor::GroupDisplayName(nullptr), L"");
}

TEST_F(CvdbEditorReactor, CopyingGroupedEntitiesCopiesTheirGroupsUnderFreshKeys) {
    const AcDbObjectId a = Line(), b = Line(1), loose = Line(2);
    const AcDbObjectId g = Group(L"Motor");
    Join(g, {a, b});
    const std::wstring key = KeyOf(g);
    ASSERT_EQ(key.substr(0, 4), L"$CV$");
    SetGroupMode(1);
    // Three entities but only one group between them, so one group is added; the loose line has
    // none to bring along.
    Copy({a, b, loose});
    const std::vector<std::wstring> keys = GroupKeys(Root());
    ASSERT_EQ(keys.size(), 2u) << "the group and its copy";
    AcDbObjectId copy;
    for (const std::wstring& k : keys)
        if (k != key && k.substr(0, 4) == L"$CV$") {
            // Cuts the prefix and the four characters after it. Had the copy's key been built from
            // the whole old key, the old prefix would show up here in front of Motor.
            EXPECT_EQ(k.substr(8), L"Motor") << "a fresh key from the name alone";
            AcDbDictionary* root = nullptr;
            ASSERT_EQ(acdbOpenObject(root, Root(), AcDb::kForRead), Acad::eOk);
            root->getAt(k.c_str(), copy);
            root->close();
        }
    ASSERT_FALSE(copy.isNull());
    EXPECT_EQ(Members(copy), (AcDbObjectIdArray{CloneOf(a), CloneOf(b)}));
    EXPECT_EQ(Members(g), (AcDbObjectIdArray{a, b})) << "the original keeps its members";
    // The clone is linked to the new group's record and no longer to the original's, although a
    // clone starts out with the persistent reactors of its source.
    EXPECT_EQ(GroupRecordsOf(CloneOf(a)), AcDbObjectIdArray{RecordOf(copy)});

    // With group mode 0 the copies leave every group.
    SetGroupMode(0);
    Copy({a});
    EXPECT_TRUE(GroupRecordsOf(CloneOf(a)).isEmpty());
    EXPECT_EQ(GroupKeys(Root()).size(), 2u);

    // The suite's own clones that are to copy no groups pass untouched.
    SetGroupMode(1);
    m_reactor->SetDeepCloneOn(false);
    Copy({a});
    m_reactor->SetDeepCloneOn(true);
    // With the handling off, the clone keeps the reactor it was cloned with, the record of the
    // original group, and no group is added.
    EXPECT_EQ(GroupRecordsOf(CloneOf(a)), AcDbObjectIdArray{RecordOf(g)});
    EXPECT_EQ(GroupKeys(Root()).size(), 2u);
}

TEST_F(CvdbEditorReactor, ACopyOfSomeOfAPartsMembersNoLongerNamesThePartsBlock) {
    const AcDbObjectId a = Line(), b = Line(1);
    const AcDbObjectId g = Group(L"Flange");
    Join(g, {a, b});
    {
        const AcDbObjectId ref = Insert(NewBlock(L"Flange"), AcGePoint3d(10, 20, 0));
        AcDbBlockReference* model = nullptr;
        ASSERT_EQ(acdbOpenObject(model, ref, AcDb::kForRead), Acad::eOk);
        CvGroup* rec = nullptr;
        ASSERT_EQ(acdbOpenObject(rec, RecordOf(g), AcDb::kForWrite), Acad::eOk);
        rec->SetBlockNameAndOrigin(L"Flange", model);
        rec->close();
        model->close();
    }
    const AcDbObjectId origin = OriginOf(g);
    ASSERT_FALSE(origin.isNull());
    SetGroupMode(1);
    // The group's record is itself in the id map, although only entities were handed to Copy. A
    // record that does not open gives a question mark, which matches none of the expected names.
    const auto blockNameOfCopy = [this, g] {
        CvGroup* rec = nullptr;
        if (acdbOpenObject(rec, CloneOf(RecordOf(g)), AcDb::kForRead) != Acad::eOk) return std::wstring(L"?");
        const ACHAR* name = rec->GetBlockName();
        // Copied while the record is open, because the pointer belongs to the record. A null name
        // counts as an empty one.
        std::wstring out = name ? name : L"";
        rec->close();
        return out;
    };
    // (what is copied, the block name its group's copy keeps)
    const std::vector<std::pair<AcDbObjectIdArray, std::wstring>> cases = {
        {{a}, L""},
        {{a, origin}, L""},
        {{a, b}, L""},
        {{a, b, origin}, L"Flange"},
    };
    // Only the last case copies the whole part, both lines and the origin marker, and keeps the
    // name Flange. Leaving out just the marker, as in the third case, is enough to lose it.
    for (const auto& [ids, name] : cases) {
        Copy(ids);
        EXPECT_EQ(blockNameOfCopy(), name) << ids.length() << " copied";
    }
    CvGroup* rec = nullptr;
    ASSERT_EQ(acdbOpenObject(rec, RecordOf(g), AcDb::kForRead), Acad::eOk);
    EXPECT_STREQ(rec->GetBlockName(), L"Flange") << "the part keeps its block";
    rec->close();
}

TEST_F(CvdbEditorReactor, CopyingWhileAnInnerGroupIsActualNeverClonesAGroupIntoItself) {
    // An entity of the root, and one of the actual group's parent, copied
    // while a group inside them is actual; and the group editor naming the
    // root or the actual group's parent. Each copy leaves the tree as it was.
    const AcDbObjectId rootLine = Line();
    const AcDbObjectId outer = Group(L"Outer");
    const AcDbObjectId inner = Group(L"Inner", outer);
    const AcDbObjectId outerLine = Line(10);
    Join(outer, {outerLine});
    Gm()->SetNewActualGroup(inner, false);
    SetGroupMode(1);
    // The keys of the three levels are taken before the first copy. A group cloned into itself or
    // its parent would show as an additional key in one of them.
    const auto rootKeys = Keys(Root()), outerKeys = Keys(outer), innerKeys = Keys(inner);
    struct Case {
        AcDbObjectId entity;
        // A null id means that the group editor names no group; the first two cases rest on the
        // actual group alone.
        AcDbObjectId editorGroup;
    } cases[] = {{rootLine, {}}, {outerLine, {}}, {rootLine, Root()}, {outerLine, outer}};
    for (const Case& c : cases) {
        Gm()->SetEditorGroupDictId(c.editorGroup);
        Copy({c.entity});
        // The entity is really copied. Without this check a copy that did nothing would also leave
        // the three lists of keys unchanged.
        EXPECT_FALSE(CloneOf(c.entity).isNull());
        EXPECT_EQ(Keys(Root()), rootKeys);
        EXPECT_EQ(Keys(outer), outerKeys);
        EXPECT_EQ(Keys(inner), innerKeys);
    }
    Gm()->SetEditorGroupDictId(AcDbObjectId());
}

TEST_F(CvdbEditorReactor, TheGroupEditorsGroupIsCopiedAloneAndForgottenAfterCopy) {
    const AcDbObjectId a = Line(), b = Line(1);
    const AcDbObjectId g1 = Group(L"One"), g2 = Group(L"Two");
    Join(g1, {a});
    Join(g2, {b});
    SetGroupMode(1);
    Gm()->SetEditorGroupDictId(g2);
    Copy({a, b});
    std::vector<std::wstring> names;
    for (const std::wstring& k : Keys(Root()))
        if (k.substr(0, 4) == L"$CV$") names.push_back(k.substr(8));
    // Both entities were copied, but One appears once and Two twice: naming a group in the editor
    // limits the copying to that group.
    EXPECT_EQ(names, (std::vector<std::wstring>{L"One", L"Two", L"Two"}));
    m_reactor->commandEnded(L"COPY");
    EXPECT_TRUE(Gm()->GetEditorGroupDictId().isNull());
}

TEST_F(CvdbEditorReactor, CopiedDimensionReactorsWatchTheCopiesOfWhatWasCopiedWithThem) {
    const AcDbObjectId line = Line(), dim = Line(5);
    AcDbObjectId reactor;
    ASSERT_EQ(TheAcadDb()->AddDimReactorToDict(new EntDimReactor(dim, 1, 1), reactor), Acad::eOk);
    AcDbEntity* ent = nullptr;
    ASSERT_EQ(acdbOpenObject(ent, line, AcDb::kForWrite), Acad::eOk);
    ent->addPersistentReactor(reactor);
    ent->close();
    // Returns the dimension id held by an entity's EntDimReactor. The reactor ids are copied first
    // so that the entity can be closed before they are opened. Reactors of other classes fail the
    // typed open and are skipped. A null result means that there is no such reactor or that it
    // watches nothing.
    auto watched = [](AcDbObjectId copyOfLine) {
        AcDbEntity* e = nullptr;
        AcDbObjectId out;
        if (acdbOpenObject(e, copyOfLine, AcDb::kForRead) != Acad::eOk) return out;
        const AcDbObjectIdArray reactors = e->getPersistentReactors();
        e->close();
        for (const AcDbObjectId& r : reactors) {
            EntDimReactor* er = nullptr;
            if (acdbOpenObject(er, r, AcDb::kForRead) != Acad::eOk) continue;
            out = er->GetDimensionId();
            er->close();
        }
        return out;
    };
    auto reactorCount = [&] {
        AcDbDictionary* dict = nullptr;
        if (acdbOpenObject(dict, TheAcadDb()->GetDimReactorDictId(), AcDb::kForRead) != Acad::eOk) return 0u;
        const unsigned n = dict->numEntries();
        dict->close();
        return n;
    };
    Copy({line, dim});
    // The original reactor and its copy. The copy names the copied dimension, so the two pairs are
    // independent of each other.
    EXPECT_EQ(reactorCount(), 2u);
    EXPECT_EQ(watched(CloneOf(line)), CloneOf(dim));
    // Copied without the dimension, the copy's reactor watches nothing.
    Copy({line});
    EXPECT_EQ(reactorCount(), 3u);
    EXPECT_TRUE(watched(CloneOf(line)).isNull());

    // A chain copied in part: the copy's chain is the copies of the copied links.
    const AcDbObjectId d1 = Line(10), d2 = Line(11), d3 = Line(12);
    auto* chain = new ContDimReactor;
    chain->SetIds({d1, d2, d3});
    Watch(chain, {d1, d2, d3});
    Copy({d1, d3});
    AcDbEntity* copy = nullptr;
    ASSERT_EQ(acdbOpenObject(copy, CloneOf(d1), AcDb::kForRead), Acad::eOk);
    const AcDbObjectIdArray reactors = copy->getPersistentReactors();
    copy->close();
    // Both copied links belong to one chain, so the copy has a single reactor and not one for each
    // entity copied.
    ASSERT_EQ(reactors.length(), 1);
    ContDimReactor* copied = nullptr;
    ASSERT_EQ(acdbOpenObject(copied, reactors[0], AcDb::kForRead), Acad::eOk);
    // d2 was not copied. It is left out of the copied chain, neither kept as a null entry nor
    // replaced by the original link.
    EXPECT_EQ(copied->GetIds(), (AcDbObjectIdArray{CloneOf(d1), CloneOf(d3)}));
    copied->close();
    // The list serves one clone operation. Entries left in it would be handled again at the next
    // copy.
    EXPECT_TRUE(m_reactor->GetClonedChainReactors().isEmpty());
}

TEST_F(CvdbEditorReactor, BlockWriteTakesGroupsDimensionReactorsAndSettingsAlong) {
    const AcDbObjectId a = Line(), b = Line(1), other = Line(2);
    const AcDbObjectId g = Group(L"Motor"), g2 = Group(L"Other");
    Join(g, {a, b});
    Join(g2, {other});
    // Two reactors are set up, and only this one links entities that are both written; the one on
    // other has to stay behind.
    Watch(new EntDimReactor(b, 1, 1), {a});
    Watch(new EntDimReactor(other, 1, 1), {other});
    SetGroupMode(1);
    TheCorvaneVars(AcDb::kForWrite)->SetScale(5.0, true);
    AcDbDatabase* out = nullptr;
    ASSERT_EQ(Db()->wblock(out, AcDbObjectIdArray{a, b}, AcGePoint3d::kOrigin), Acad::eOk);
    // wblock creates the database and leaves it to the caller. Ids and objects read from it are
    // valid only as long as this pointer lives.
    std::unique_ptr<AcDbDatabase> written(out);
    EXPECT_TRUE(Data()->GetDimReactorsOn());

    const AcDbObjectId vars = NamedEntry(out, L"CV_VARS");
    ASSERT_FALSE(vars.isNull());
    CorvaneVars* copiedVars = nullptr;
    ASSERT_EQ(acdbOpenObject(copiedVars, vars, AcDb::kForRead), Acad::eOk);
    EXPECT_DOUBLE_EQ(copiedVars->GetScale(false), 5.0);
    copiedVars->close();
    // The reactors of the written entities, and no other.
    AcDbDictionary* reactors = nullptr;
    ASSERT_EQ(acdbOpenObject(reactors, NamedEntry(out, L"CV_OBJREACTOR_DICT"), AcDb::kForRead), Acad::eOk);
    EXPECT_EQ(reactors->numEntries(), 1u);
    reactors->close();

    const AcDbObjectId root = NamedEntry(out, GroupManager::kRootKey);
    ASSERT_FALSE(root.isNull());
    const std::vector<std::wstring> keys = Keys(root);
    // The key is carried over unchanged, whereas a copy within the same drawing gets a fresh one.
    ASSERT_EQ(keys, std::vector<std::wstring>{KeyOf(g)}) << "only the group of the written entities";
    AcDbDictionary* rootDict = nullptr;
    AcDbObjectId copy;
    ASSERT_EQ(acdbOpenObject(rootDict, root, AcDb::kForRead), Acad::eOk);
    rootDict->getAt(keys[0].c_str(), copy);
    rootDict->close();
    const AcDbObjectIdArray members = Members(copy);
    ASSERT_EQ(members.length(), 2);
    for (const AcDbObjectId& id : members)
        EXPECT_EQ(id.database(), out) << "members are the written copies";
    // The source tree is left as it was: not hard, its members kept.
    AcDbDictionary* src = nullptr;
    ASSERT_EQ(acdbOpenObject(src, g, AcDb::kForRead), Acad::eOk);
    // Hard ownership is what makes a block write follow a dictionary's entries. A mark left behind
    // would make later writes take this group along.
    EXPECT_FALSE(src->isTreatElementsAsHard());
    src->close();
    EXPECT_EQ(Members(g), (AcDbObjectIdArray{a, b}));
}

// A group brought in from a written drawing is marked hard; writing it out
// again leaves every group's mark as it was, and still takes its members.
TEST_F(CvdbEditorReactor, BlockWriteLeavesTheGroupsMarksAsTheyWere) {
    const AcDbObjectId a = Line(), b = Line(1);
    const AcDbObjectId hard = Group(L"Symbol"), soft = Group(L"Other");
    Join(hard, {a});
    Join(soft, {b});
    AcDbDictionary* dict = nullptr;
    ASSERT_EQ(acdbOpenObject(dict, hard, AcDb::kForWrite), Acad::eOk);
    dict->setTreatElementsAsHard(true);
    dict->close();
    SetGroupMode(1);
    // The first round writes the member of the hard group alone, the second the members of both,
    // so the marks are checked for a group that is written and for one that is not.
    for (const AcDbObjectIdArray& written : {AcDbObjectIdArray{a}, AcDbObjectIdArray{a, b}}) {
        AcDbDatabase* out = nullptr;
        ASSERT_EQ(Db()->wblock(out, written, AcGePoint3d::kOrigin), Acad::eOk);
        std::unique_ptr<AcDbDatabase> file(out);
        const AcDbObjectId root = NamedEntry(out, GroupManager::kRootKey);
        ASSERT_FALSE(root.isNull());
        // Each line is in a group of its own, so the number of groups written equals the number of
        // entities: one for {a}, two for {a, b}.
        EXPECT_EQ(Keys(root).size(), static_cast<size_t>(written.length()));
        for (const auto& [group, mark] : {std::pair{hard, true}, std::pair{soft, false}}) {
            ASSERT_EQ(acdbOpenObject(dict, group, AcDb::kForRead), Acad::eOk);
            EXPECT_EQ(dict->isTreatElementsAsHard(), mark) << written.length();
            dict->close();
        }
        // The root above the groups is checked too, since a hard root would take its whole tree
        // into the next write.
        ASSERT_EQ(acdbOpenObject(dict, TheGroupMgr()->GetRootGroupDictId(), AcDb::kForRead), Acad::eOk);
        EXPECT_FALSE(dict->isTreatElementsAsHard());
        dict->close();
    }
}

TEST_F(CvdbEditorReactor, ExplodeAndBlockClonesLeaveTheirGroups) {
    const AcDbObjectId a = Line();
    const AcDbObjectId g = Group(L"Motor");
    Join(g, {a});
    SetGroupMode(1);
    for (AcDb::DeepCloneType context :
         {AcDb::kDcExplode, AcDb::kDcBlock, AcDb::kDcInsert, AcDb::kDcObjects}) {
        SCOPED_TRACE(static_cast<int>(context));
        m_map = std::make_unique<AcDbIdMapping>();
        // The context has to be on the map before the clone begins, as the notifications read it
        // from there. This is why Copy, which leaves the map at its default, is not used.
        m_map->setDeepCloneContext(context);
        ASSERT_EQ(Db()->deepCloneObjects({a}, Db()->modelSpaceId(), *m_map), Acad::eOk);
        EXPECT_TRUE(GroupRecordsOf(CloneOf(a)).isEmpty());
    }
    // Object clones copy groups while the caller asks for it.
    m_reactor->SetDeepCloneGroups(true);
    m_map = std::make_unique<AcDbIdMapping>();
    m_map->setDeepCloneContext(AcDb::kDcObjects);
    ASSERT_EQ(Db()->deepCloneObjects({a}, Db()->modelSpaceId(), *m_map), Acad::eOk);
    // The flag stays on until the caller clears it, so it is reset right after the clone it was
    // meant for.
    m_reactor->SetDeepCloneGroups(false);
    EXPECT_EQ(GroupRecordsOf(CloneOf(a)).length(), 1);
    // One record alone would also fit a clone still linked to the original group; that it differs
    // from the original's shows that a new group was made.
    EXPECT_NE(GroupRecordsOf(CloneOf(a))[0], RecordOf(g));
}

TEST_F(CvdbEditorReactor, StyleCommandsAndTextStyleChangesRenewTheTextSettings) {
    // A narrow text style made current behind the settings' back.
    AcDbTextStyleTable* table = nullptr;
    ASSERT_EQ(Db()->getTextStyleTable(table, AcDb::kForWrite), Acad::eOk);
    auto* style = new AcDbTextStyleTableRecord;
    style->setName(L"NARROW");
    style->setXScale(0.7);
    AcDbObjectId styleId;
    ASSERT_EQ(table->add(styleId, style), Acad::eOk);
    style->close();
    table->close();
    Db()->setTextstyle(styleId);
    // Sets a width that differs from the style's 0.7, so that a later 0.7 can only come from the
    // reactor reading the current style.
    TheCorvaneVars(AcDb::kForWrite)->SetTextWidth(1.0, true);
    m_reactor->sysVarChanged(L"TEXTSTYLE", false);
    EXPECT_DOUBLE_EQ(TheCorvaneVars(AcDb::kForRead)->GetTextWidth(true), 1.0) << "a failed change";
    m_reactor->sysVarChanged(L"TEXTSTYLE", true);
    EXPECT_DOUBLE_EQ(TheCorvaneVars(AcDb::kForRead)->GetTextWidth(true), 0.7);
    for (const ACHAR* cmd : {L"STYLE", L"DDSTYLE"}) {
        // Put back to 1.0 in each round; otherwise DDSTYLE would pass on the value that STYLE had
        // renewed.
        TheCorvaneVars(AcDb::kForWrite)->SetTextWidth(1.0, true);
        m_reactor->commandEnded(cmd);
        EXPECT_DOUBLE_EQ(TheCorvaneVars(AcDb::kForRead)->GetTextWidth(true), 0.7) << cmd;
    }
}

} // namespace

namespace {

// A group's origin marker carries the group's extended data and attribute
// values. Erased alone by a user's command it comes back at the command's
// end, in its undo step; erased with the group's members, or by the group's
// own dissolve, it stays erased. EXPLODE leaves it whole.
TEST_F(CvdbEditorReactor, AnOriginMarkerErasedAloneComesBackAtTheCommandsEnd) {
    // In group mode 0 a pick is not widened to the group. Otherwise picking the marker would
    // select the members as well, and it would no longer be erased alone.
    SetGroupMode(0);
    const AcDbObjectId a = Line(), b = Line(1), c = Line(2);
    const AcDbObjectId g = Group(L"Motor"), g2 = Group(L"Pumpe");
    Join(g, {a, b});
    Join(g2, {c});
    // Places of their own for the two markers, so that the point typed at the selection prompt
    // picks the first one.
    AcGePoint3d at(50, 50, 0), at2(80, 80, 0);
    ASSERT_EQ(Gm()->SetGroupOrigin(g, &at, nullptr), Acad::eOk);
    ASSERT_EQ(Gm()->SetGroupOrigin(g2, &at2, nullptr), Acad::eOk);
    const AcDbObjectId marker = OriginOf(g), marker2 = OriginOf(g2);
    ASSERT_FALSE(marker.isNull());
    ASSERT_FALSE(marker2.isNull());

    // Typed as a user would: the command, a pick at the marker's place, then an empty answer to
    // end the selection. The real command loop is needed because the marker comes back in the end
    // notification.
    m_input.push(L"._erase").push(L"50,50").enter();
    ed::session().runCommandLoop();
    EXPECT_FALSE(marker.isErased()) << Transcript();
    EXPECT_TRUE(Members(g).contains(marker));
    EXPECT_EQ(OriginOf(g), marker);
    m_input.push(L"._explode").push(L"50,50").enter();
    ed::session().runCommandLoop();
    EXPECT_NE(Transcript().find(L"1 could not be exploded."), std::wstring::npos) << Transcript();
    EXPECT_FALSE(marker.isErased());
    // U takes back the erase and the marker's return together.
    m_input.push(L"._u").push(L"._u");
    // Two commands ran since the marker was set, ERASE and EXPLODE, hence two U.
    ed::session().runCommandLoop();
    EXPECT_FALSE(marker.isErased());
    EXPECT_TRUE(Members(g).contains(marker));

    // With every member of its group it goes.
    m_input.push(L"._erase").push(L"ALL").enter();
    ed::session().runCommandLoop();
    EXPECT_TRUE(marker.isErased());
    EXPECT_TRUE(a.isErased());
    // Brings the entities back, because the rest of the test needs the first marker alive as a
    // counterpart to the dissolved one.
    m_input.push(L"._u");
    ed::session().runCommandLoop();
    ASSERT_FALSE(marker.isErased());

    // The group's own dissolve erases it, and the next command's end
    // leaves it so.
    ASSERT_EQ(Gm()->ExplodeGroup(g2, false), Acad::eOk);
    ASSERT_TRUE(marker2.isErased());
    // An unrelated command, run for its end notification: a marker wrongly noted as erased alone
    // would come back here.
    m_input.push(L"._line").push(L"0,100").push(L"10,100").enter();
    ed::session().runCommandLoop();
    EXPECT_TRUE(marker2.isErased());
    EXPECT_FALSE(marker.isErased());
}

// The marker blocks of an older drawing inserted into this one cannot be
// exploded once the INSERT has ended (the drawing's own were made so when
// it was opened).
TEST_F(CvdbEditorReactor, MarkerBlocksOfAnInsertedOlderDrawingCannotBeExploded) {
    const std::filesystem::path file = m_root / "older.dwg";
    {
        // The inner scope destroys this database once the file is saved, so the insert below works
        // from the file alone.
        AcDbDatabase older(true);
        AcDbBlockTable* table = nullptr;
        ASSERT_EQ(older.getBlockTable(table, AcDb::kForWrite), Acad::eOk);
        auto* block = new AcDbBlockTableRecord;
        block->setName(L"CV_GRPATTBLK9");
        AcDbObjectId blockId;
        ASSERT_EQ(table->add(blockId, block), Acad::eOk);
        auto* point = new AcDbPoint(AcGePoint3d::kOrigin);
        ASSERT_EQ(block->appendAcDbEntity(point), Acad::eOk);
        point->close();
        // A new block can be exploded by default. This confirms it, so that the opposite found
        // after the INSERT is known to be the reactor's work.
        EXPECT_TRUE(block->explodable());
        block->close();
        table->close();
        AcDbBlockTableRecord* model = nullptr;
        ASSERT_EQ(acdbOpenObject(model, older.modelSpaceId(), AcDb::kForWrite), Acad::eOk);
        // A reference in model space, so that the marker block is in use in the drawing being
        // inserted.
        auto* ref = new AcDbBlockReference(AcGePoint3d(5, 5, 0), blockId);
        ASSERT_EQ(model->appendAcDbEntity(ref), Acad::eOk);
        ref->close();
        model->close();
        ASSERT_EQ(older.saveAs(file.wstring().c_str()), Acad::eOk);
    }
    // The answers follow the command-line form of INSERT: the file, the insertion point, the X and
    // Y scales and the rotation.
    m_input.push(L"._-insert").push(file.wstring()).push(L"0,0").push(L"1").push(L"1").push(L"0");
    ed::session().runCommandLoop();
    AcDbBlockTable* table = nullptr;
    ASSERT_EQ(Db()->getBlockTable(table, AcDb::kForRead), Acad::eOk);
    AcDbBlockTableRecord* block = nullptr;
    ASSERT_EQ(table->getAt(L"CV_GRPATTBLK9", block, AcDb::kForRead), Acad::eOk) << Transcript();
    table->close();
    EXPECT_FALSE(block->explodable());
    block->close();
}

TEST_F(CvdbEditorReactor, PastedDrawingsBringTheirGroupsWhenAsked) {
    const AcDbObjectId a = Line(), b = Line(1);
    const AcDbObjectId g = Group(L"Motor");
    Join(g, {a, b});
    SetGroupMode(1);
    m_input.push(L"._copyclip").push(L"ALL").enter();
    ed::session().runCommandLoop();
    // Taken after COPYCLIP, so that writing the clipboard drawing is also shown to leave the tree
    // with its one group.
    const std::vector<std::wstring> before = GroupKeys(Root());
    ASSERT_EQ(before.size(), 1u);

    // Without the request the pasted lines join no group.
    m_input.push(L"._pasteclip").push(L"0,100");
    ed::session().runCommandLoop();
    EXPECT_EQ(GroupKeys(Root()), before);

    m_reactor->SetDeepCloneGroups(true);
    m_input.push(L"._pasteclip").push(L"0,200");
    ed::session().runCommandLoop();
    m_reactor->SetDeepCloneGroups(false);
    const std::vector<std::wstring> after = GroupKeys(Root());
    ASSERT_EQ(after.size(), 2u) << Transcript();
    // The key that was not there before is the pasted group's, whatever order the dictionary lists
    // the two in.
    const std::wstring pasted = after[0] == before[0] ? after[1] : after[0];
    EXPECT_EQ(pasted.substr(8), L"Motor");
    AcDbDictionary* root = nullptr;
    AcDbObjectId copy;
    ASSERT_EQ(acdbOpenObject(root, Root(), AcDb::kForRead), Acad::eOk);
    root->getAt(pasted.c_str(), copy);
    root->close();
    const AcDbObjectIdArray members = Members(copy);
    ASSERT_EQ(members.length(), 2);
    for (const AcDbObjectId& id : members) {
        AcDbLine* line = nullptr;
        ASSERT_EQ(acdbOpenObject(line, id, AcDb::kForRead), Acad::eOk);
        // The second paste went to y 200, the first to y 100. A start point at 200 or above
        // therefore shows that the members are the lines of this paste, not those of the first and
        // not the originals.
        EXPECT_GE(line->startPoint().y, 200.0);
        line->close();
    }
}

} // namespace
