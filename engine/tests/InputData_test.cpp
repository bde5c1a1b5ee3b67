// The input records: defaults, resets, and what the destructor does to the
// picked entities in which document and when.
#include <algorithm>

#include "cvacaddb/AcadDb.h"
#include "cvacaddb/CvAccessors.h"
#include "cvacaddb/GroupManager.h"
#include "EngineFixture.h"
#include "engine/core/InputData.h"
#include "db/AcDbDatabase.h"
#include "db/AcDbDictionary.h"
#include "db/AcDbLine.h"
#include "ed/AcEdCommandStack.h"

namespace {

// Carries a record from a test body into DropRecordCommand, which takes no arguments. A test sets
// it, then runs TESTDROP or calls the function directly; the delete there puts the record's
// destructor in the wanted context. TearDown frees a record that was never dropped.
InputData* gDoomed = nullptr;
bool gQuiet = false;

void DropRecordCommand() {
    if (gQuiet) {
        // As the document manager's notifications drop records.
        const InputDataQuietScope quiet;
        // The quiet scope lives until the closing brace, so the whole destructor runs under it.
        delete gDoomed;
    } else {
        delete gDoomed;
    }
    // Without this, TearDown would delete the same record a second time.
    gDoomed = nullptr;
}

class InputRecords : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        acedRegCmds->addCommand(L"ENGINETESTS", L"TESTDROP", L"TESTDROP", ACRX_CMD_MODAL, DropRecordCommand);
    }
    void TearDown() override {
        acedRegCmds->removeGroup(L"ENGINETESTS");
        gQuiet = false;
        // Still set when a failed assertion left the test before the drop; deleted while the base
        // fixture is still up.
        delete gDoomed;
        gDoomed = nullptr;
        EngineTest::TearDown();
    }
    // Uses EXPECT_EQ because the ASSERT macros return void and cannot stand in a function that
    // returns an id.
    AcDbObjectId HighlightedLine() {
        const AcDbObjectId id = Append(new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(2, 0, 0)));
        AcDbEntity* ent = nullptr;
        EXPECT_EQ(acdbOpenObject(ent, id, AcDb::kForRead), Acad::eOk);
        ent->highlight();
        ent->close();
        return id;
    }
    // Counts started commands by substring and without regard to case, so a prefixed name such as
    // "_.redraw" counts too.
    static int Redraws(const CommandLog& log) {
        return static_cast<int>(
            std::count_if(log.m_started.begin(), log.m_started.end(), [](const std::wstring& n) {
                std::wstring up = n;
                for (wchar_t& ch : up)
                    ch = static_cast<wchar_t>(std::towupper(ch));
                return up.find(L"REDRAW") != std::wstring::npos;
            }));
    }
};

TEST_F(InputRecords, Defaults) {
    InputData plain;
    EXPECT_EQ(plain.m_points->length(), 0);
    EXPECT_EQ(plain.m_ids->length(), 0);
    EXPECT_EQ(plain.m_option, '0');
    EXPECT_EQ(plain.m_optionValue, 0.0);
    EXPECT_EQ(plain.m_selectAtPoint, 1);
    EXPECT_EQ(plain.Document(), m_doc);
    // The arguments are the copy flag and then the extra value. InputDataSymbol below takes the
    // copy flag alone and has 1 as its extra value.
    InputDataTrans trans(1, 0);
    EXPECT_EQ(trans.m_copyFlag, 1);
    EXPECT_EQ(trans.m_extraValue, 0);
    InputDataSymbol symbol(0);
    EXPECT_EQ(symbol.m_copyFlag, 0);
    EXPECT_EQ(symbol.m_extraValue, 1);
    InputDataTrim trim;
    EXPECT_EQ(trim.m_trimAtStart, 1);
    EXPECT_EQ(trim.m_entityCopy, nullptr);
    trim.SetTrimEntity(new AcDbLine);
    trim.SetTrimEntity(new AcDbLine); // the first copy is freed
}

TEST_F(InputRecords, ResetAllClearsListsOnly) {
    InputDataTrans record(1, 7);
    record.m_points->append(AcGePoint3d(1, 2, 3));
    record.m_ids->append(HighlightedLine());
    // This and the next two values differ from the defaults ('0', 0.0 and 1), so a reset that also
    // restored defaults would fail the checks below.
    record.m_option = 'w';
    record.m_optionValue = 1.5;
    record.m_selectAtPoint = 0;
    record.ResetAll();
    EXPECT_EQ(record.m_points->length(), 0);
    EXPECT_EQ(record.m_ids->length(), 0);
    EXPECT_EQ(record.m_option, 'w');
    EXPECT_EQ(record.m_optionValue, 1.5);
    EXPECT_EQ(record.m_selectAtPoint, 0);
    EXPECT_EQ(record.m_extraValue, 7);
}

TEST_F(InputRecords, ClearIdsLeavesHighlightDestructionRemovesIt) {
    const AcDbObjectId id = HighlightedLine();
    auto* record = new InputData;
    record->m_ids->append(id);
    record->ClearIds();
    EXPECT_TRUE(Highlighted(id));
    // ClearIds has emptied the list, so the id must go in again for the destructor to find it.
    record->m_ids->append(id);
    delete record;
    EXPECT_FALSE(Highlighted(id));
}

TEST_F(InputRecords, RedrawOnlyWithIdsAndInsideACommandOfItsDocument) {
    struct Case {
        const char* name;
        bool withIds;
        bool inCommand;
        bool quiet;
        int redraws;
    };
    for (const Case& c :
         {Case{"no ids", false, true, false, 0}, Case{"ids in a command", true, true, false, 1},
          Case{"ids outside a command", true, false, false, 0},
          Case{"ids in a notification during a command", true, true, true, 0}}) {
        SCOPED_TRACE(c.name);
        gQuiet = c.quiet;
        const AcDbObjectId id = HighlightedLine();
        gDoomed = new InputData;
        if (c.withIds) gDoomed->m_ids->append(id);
        CommandLog log;
        // Both branches end in the same function; only the first has a command active while the
        // destructor runs.
        if (c.inCommand)
            Run(L"TESTDROP");
        else
            DropRecordCommand();
        EXPECT_EQ(Redraws(log), c.redraws);
        // The highlight goes whenever the record holds the id, even in the two cases with ids
        // where no redraw is started.
        EXPECT_EQ(Highlighted(id), !c.withIds);
    }
}

TEST_F(InputRecords, TheWorkListShowsAgainAfterThePickedEntitiesAreUnhighlighted) {
    const AcDbObjectId listed = HighlightedLine();
    const AcDbObjectId picked = HighlightedLine();
    const AcDbObjectIdArray workList{listed};
    TheAcadDb()->AddToWorkList(&workList);
    gDoomed = new InputData;
    // This entity is in both the work list and the record. If the work list were shown before the
    // picked entities are unhighlighted, it would end up dark.
    gDoomed->m_ids->append(listed);
    gDoomed->m_ids->append(picked);
    Run(L"TESTDROP");
    EXPECT_TRUE(Highlighted(listed));
    EXPECT_FALSE(Highlighted(picked));
}

TEST_F(InputRecords, PickedGroupsAreUnhighlightedAndStillRedrawOnce) {
    GroupManager* groups = TheGroupMgr(nullptr);
    ASSERT_EQ(groups->CreateNewGroup(L"Welle", nullptr, false), Acad::eOk);
    const AcDbObjectId group = groups->GetActualGroupDictId();
    groups->SetRootGroup(false);
    const AcDbObjectId member = HighlightedLine();
    AcDbObjectIdArray members{member};
    ASSERT_EQ(groups->AssignEntitiesToGroup(members, group), Acad::eOk);
    groups->HighlightGroup(group, true);
    // Without this precondition the last check would also pass for a member that was never
    // highlighted.
    ASSERT_TRUE(Highlighted(member));

    gDoomed = new InputData;
    // The record holds the group's id and not the member's, so the member can only lose its
    // highlight by way of the group.
    gDoomed->m_ids->append(group);
    gDoomed->m_ids->append(Db()->namedObjectsDictionaryId()); // a dictionary that is no group
    gDoomed->m_ids->append(AcDbObjectId());                   // an id that opens as nothing is skipped
    CommandLog log;
    Run(L"TESTDROP");
    // Three ids and one redraw: the command is started once for the record, not once for each id.
    EXPECT_EQ(Redraws(log), 1);
    EXPECT_FALSE(Highlighted(member));
}

TEST_F(InputRecords, ARecordCleansUpOnlyItsOwnLiveDocument) {
    const AcDbObjectId id = HighlightedLine();
    auto* record = new InputData;
    record->m_ids->append(id);
    // Copy flag 0 makes this record erase its entities on destruction, so it has the most to do to
    // a document that is gone. Both records are created before newDocument changes the current
    // document, which ties them to m_doc.
    auto* orphan = new InputDataSymbol(0);
    orphan->m_ids->append(id);
    AcApDocument* other = acDocManager->newDocument();
    ASSERT_NE(other, nullptr);
    ASSERT_EQ(acDocManager->curDocument(), other);
    CommandLog log;
    delete record; // its document is not current: unhighlight, no command
    EXPECT_FALSE(Highlighted(id));
    EXPECT_EQ(Redraws(log), 0);

    // A record that outlives its document touches nothing of it (its ids
    // belong to a database that is gone).
    acDocManager->closeDocument(m_doc);
    // The closed document must not be reached through the fixture's pointer any more.
    m_doc = nullptr;
    delete orphan;
    EXPECT_EQ(Redraws(log), 0);
}

// The constructor argument is the copy flag: with 0 the destructor erases the listed entity, with
// 1 it stays in the drawing. The delete runs outside a command, so erasing does not depend on one.
TEST_F(InputRecords, SymbolRecordErasesUnplacedEntities) {
    for (int keep : {0, 1}) {
        SCOPED_TRACE(keep);
        const AcDbObjectId id = HighlightedLine();
        auto* record = new InputDataSymbol(keep);
        record->m_ids->append(id);
        delete record;
        EXPECT_EQ(id.isErased(), keep == 0);
    }
}

} // namespace
