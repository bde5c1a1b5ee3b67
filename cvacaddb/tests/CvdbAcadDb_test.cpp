// The drawing access object: the open step, append and erase with the
// histories and their caps, take-back and restore, erased groups, last
// point and limits, the dummy line, and members used outside Open/Close.
#include "cvacaddb/AcadDb.h"
#include "cvacaddb/CorvaneEntityProtocols.h"
#include "CvdbFixture.h"
#include "db/AcDbDictionary.h"
#include "db/AcDbLine.h"
#include "db/AcDbSymbolTable.h"
#include "win/Registry.h"

namespace {

// The helpers check with EXPECT because gtest's ASSERT macros return without a value, which a
// function that returns an id cannot do.
class CvdbAcadDb : public CvdbAcadDbTest {
protected:
    // Each line runs from (x, 0) to (x + 1, 1). With registerIt false the line is in the drawing
    // but not in the created history, which lets a test tell the two apart.
    AcDbObjectId AppendLine(bool registerIt = true, double x = 0.0) {
        AcDbObjectId id;
        auto* line = new AcDbLine(AcGePoint3d(x, 0, 0), AcGePoint3d(x + 1, 1, 0));
        EXPECT_EQ(m_adb.AppendEntity(id, line, registerIt), Acad::eOk);
        return id;
    }
    // A dictionary standing in for a group (groups are dictionaries).
    AcDbObjectId NewDictionary() {
        AcDbDictionary* nod = nullptr;
        EXPECT_EQ(Db()->getNamedObjectsDictionary(nod, AcDb::kForWrite), Acad::eOk);
        AcDbObjectId id;
        auto* dict = new AcDbDictionary;
        // The "*" key asks the dictionary for a generated name, so a second call in the same test
        // does not replace the first entry.
        EXPECT_EQ(nod->setAt(L"*", dict, id), Acad::eOk);
        dict->close();
        nod->close();
        return id;
    }
    static bool IsErased(AcDbObjectId id) { return id.isErased(); }
};

TEST_F(CvdbAcadDb, OpenRegistersTheApplicationAndSetsThePointDisplay) {
    AcDbRegAppTable* apps = nullptr;
    ASSERT_EQ(Db()->getRegAppTable(apps, AcDb::kForRead), Acad::eOk);
    EXPECT_TRUE(apps->has(L"CORVANEQ9Z4"));
    apps->close();
    EXPECT_EQ(Db()->pdmode(), 35);
    EXPECT_EQ(Db()->pdsize(), -2.0);
    EXPECT_EQ(m_adb.GetModelBlockId(), Db()->modelSpaceId());
    EXPECT_EQ(m_adb.GetAcDbDatabase(), Db());

    // A second open of the same drawing adds no second record.
    Db()->setPdmode(0);
    // The point mode was just reset to 0, so reading 35 again shows that the second Open wrote it.
    AcadDb again;
    EXPECT_EQ(again.Open(m_doc), Acad::eOk);
    EXPECT_EQ(Db()->pdmode(), 35);
    again.Close();

    AcadDb none;
    // A null document is answered with 124, the same value AppendEntity gives on an object that
    // has no drawing.
    EXPECT_EQ(none.Open(nullptr), 124);
}

TEST_F(CvdbAcadDb, MembersBeforeOpenAndAfterCloseFindEmptyLists) {
    const AcDbObjectId line = AppendLine();
    // Round 0 works on an object that was never opened, round 1 on the fixture's object after
    // Close. Both must behave alike, and the line was appended beforehand so that its id is real.
    for (int round = 0; round < 2; ++round) {
        AcadDb unopened;
        AcadDb& adb = round == 0 ? unopened : m_adb;
        if (round == 1) m_adb.Close();
        adb.RegisterCreatedEntity(line);
        adb.RegisterErasedEntity(line);
        AcDbObjectIdArray members;
        members.append(line);
        adb.AddToErasedGroupArray(line, members);
        adb.RemoveFromErasedGroupArray(line, &members);
        adb.AddToTmpEntities(line);
        adb.RemoveFromTmpEntities(line);
        // With nothing recorded, take-back and restore report eOk: an empty history is no error.
        EXPECT_EQ(adb.EraseLastCreatedEntity(), Acad::eOk);
        EXPECT_EQ(adb.RecoverLastErasedEntity(), Acad::eOk);
        EXPECT_TRUE(adb.GetCreatedEntities().isEmpty());
        EXPECT_TRUE(adb.GetErasedEntities().isEmpty());
        EXPECT_TRUE(adb.GetErasedGroupArray().isEmpty());
        EXPECT_FALSE(adb.IsInTmpList(line));
        // Appending needs the drawing: the entity stays the caller's.
        AcDbObjectId id;
        auto* extra = new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(1, 0, 0));
        EXPECT_EQ(adb.AppendEntity(id, extra, true), 124);
        EXPECT_TRUE(id.isNull());
        // The refused append took no ownership, so the line has to be deleted here.
        delete extra;
    }
    // The line was passed to both histories, the group record and the temporary list in each
    // round, and none of it may have erased the line.
    EXPECT_FALSE(IsErased(line));
}

TEST_F(CvdbAcadDb, HistoriesKeepTheLastFiftyAndTakeBackNewestFirst) {
    AcDbObjectIdArray ids;
    // One append more than the cap of 50: ids[0] falls out at the front, which leaves ids[1] to
    // ids[50].
    for (int i = 0; i < 51; ++i)
        ids.append(AppendLine(true, i));
    const AcDbObjectIdArray& created = m_adb.GetCreatedEntities();
    ASSERT_EQ(created.length(), 50);
    EXPECT_EQ(created.first(), ids[1]);
    EXPECT_EQ(created.last(), ids[50]);

    EXPECT_EQ(m_adb.EraseLastCreatedEntity(), Acad::eOk);
    EXPECT_TRUE(IsErased(ids[50]));
    EXPECT_FALSE(IsErased(ids[49]));
    // With the call above this makes 50 take-backs, from ids[50] down to ids[1], and empties the
    // history.
    for (int i = 0; i < 49; ++i)
        EXPECT_EQ(m_adb.EraseLastCreatedEntity(), Acad::eOk);
    EXPECT_TRUE(IsErased(ids[1]));
    EXPECT_FALSE(IsErased(ids[0])) << "dropped from the history: never taken back";
    EXPECT_TRUE(m_adb.GetCreatedEntities().isEmpty());
    EXPECT_EQ(m_adb.EraseLastCreatedEntity(), Acad::eOk) << "empty list: nothing to do";
    // Each entity taken back moves to the erased history. Its oldest entry is therefore ids[50]
    // and its newest ids[1].
    ASSERT_EQ(m_adb.GetErasedEntities().length(), 50);

    // Restore goes the other way: the last erasure (ids[1]) first.
    EXPECT_EQ(m_adb.RecoverLastErasedEntity(), Acad::eOk);
    EXPECT_FALSE(IsErased(ids[1]));
    EXPECT_TRUE(IsErased(ids[2]));
    // A restored entity goes back to the end of the created history, so it could be taken back
    // again.
    EXPECT_EQ(m_adb.GetCreatedEntities().last(), ids[1]);

    // The erased list is capped too: one more erasure drops the oldest.
    EXPECT_EQ(m_adb.EraseEntity(ids[0], true), Acad::eOk);
    EXPECT_EQ(m_adb.GetErasedEntities().length(), 50);
    EXPECT_EQ(m_adb.GetErasedEntities().last(), ids[0]);
}

TEST_F(CvdbAcadDb, RegistrationFlagAndSkippedEntries) {
    const AcDbObjectId quiet = AppendLine(false);
    EXPECT_TRUE(m_adb.GetCreatedEntities().isEmpty());
    const AcDbObjectId visible = AppendLine();
    // An invisible entity at the end of the history is dropped, not erased.
    const AcDbObjectId hidden = AppendLine();
    AcDbEntity* ent = nullptr;
    ASSERT_EQ(acdbOpenObject(ent, hidden, AcDb::kForWrite), Acad::eOk);
    ent->setVisibility(AcDb::kInvisible);
    ent->close();
    // An entity erased behind the history's back cannot be opened: skipped.
    const AcDbObjectId gone = AppendLine();
    ASSERT_EQ(acdbOpenObject(ent, gone, AcDb::kForWrite), Acad::eOk);
    ent->erase();
    ent->close();

    // The walk starts at the newest entry: gone does not open, hidden is invisible, and visible is
    // the first that can be erased. The skipped entries leave the history too, which is why it is
    // empty afterwards.
    EXPECT_EQ(m_adb.EraseLastCreatedEntity(), Acad::eOk);
    EXPECT_TRUE(IsErased(visible));
    EXPECT_FALSE(IsErased(hidden));
    EXPECT_FALSE(IsErased(quiet));
    EXPECT_TRUE(m_adb.GetCreatedEntities().isEmpty());

    // Only the gone entity left, which does not open: its status comes back.
    m_adb.RegisterCreatedEntity(gone);
    EXPECT_EQ(m_adb.EraseLastCreatedEntity(), Acad::eWasErased);
    // Restoring skips an entity that is not erased and goes on to the next.
    m_adb.RegisterErasedEntity(quiet);
    // The erased history now holds visible, then quiet. Quiet is the newest but still alive, so it
    // is passed over and visible comes back.
    EXPECT_EQ(m_adb.RecoverLastErasedEntity(), Acad::eOk);
    EXPECT_EQ(m_adb.GetCreatedEntities(), AcDbObjectIdArray{visible});
    EXPECT_FALSE(IsErased(visible));
    EXPECT_TRUE(m_adb.GetErasedEntities().isEmpty());
}

TEST_F(CvdbAcadDb, AppendToABlockThatIsNoBlockLeavesTheEntityToTheCaller) {
    AcDbObjectId id;
    auto* line = new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(1, 0, 0));
    // The id of a layer stands where a block's id belongs, so the append fails. The line must then
    // have no id, no database and no place in the history, and it remains for the test to delete.
    EXPECT_NE(m_adb.AppendEntity(id, line, Db()->layerZero(), true), Acad::eOk);
    EXPECT_TRUE(id.isNull());
    EXPECT_EQ(line->database(), nullptr);
    EXPECT_TRUE(m_adb.GetCreatedEntities().isEmpty());
    delete line;

    // A block the caller holds open stays open.
    AcDbBlockTableRecord* ms = nullptr;
    ASSERT_EQ(m_adb.OpenModelBlock(ms), Acad::eOk);
    auto* fast = new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(2, 0, 0));
    // This form takes a block that is already open and closes only the new entity. The line now
    // belongs to the drawing, so the test does not delete it.
    EXPECT_EQ(m_adb.FastAppendEntity(id, fast, ms, true), Acad::eOk);
    EXPECT_TRUE(ms->isWriteEnabled());
    ms->close();
    EXPECT_EQ(m_adb.GetCreatedEntities().last(), id);
    EXPECT_FALSE(fast->isWriteEnabled()) << "closed after the append";
}

TEST_F(CvdbAcadDb, ErasedGroupsKeepTheirRecordsUntilRestoredOrDropped) {
    const AcDbObjectId a = AppendLine(), b = AppendLine();
    const AcDbObjectId group = NewDictionary();
    // The group is taken back: its members are erased, the group keeps its dictionary.
    for (AcDbObjectId id : {a, b})
        ASSERT_EQ(m_adb.EraseEntity(id, false), Acad::eOk);
    AcDbObjectIdArray members;
    members.append(a);
    members.append(b);
    m_adb.RegisterErasedEntity(group);
    m_adb.AddToErasedGroupArray(group, members);
    // A record is the group's id, its members, and the group's id again as the end mark. Two
    // members make four entries.
    const AcDbObjectIdArray expected = {group, a, b, group};
    EXPECT_EQ(m_adb.GetErasedGroupArray(), expected);

    // A group without a record changes nothing.
    AcDbObjectIdArray got;
    // The id of a fresh line serves as a group that has no record. Neither the output array nor
    // the stored record may change.
    m_adb.RemoveFromErasedGroupArray(AppendLine(), &got);
    EXPECT_TRUE(got.isEmpty());
    EXPECT_EQ(m_adb.GetErasedGroupArray(), expected);

    // The group's dictionary was never erased, yet it is not skipped as a living entity would be:
    // its record brings a and b back and is then removed.
    EXPECT_EQ(m_adb.RecoverLastErasedEntity(), Acad::eOk);
    EXPECT_FALSE(IsErased(a));
    EXPECT_FALSE(IsErased(b));
    EXPECT_TRUE(m_adb.GetErasedGroupArray().isEmpty());
    EXPECT_EQ(m_adb.GetCreatedEntities().last(), group);

    // When the oldest entry dropped from a full erased list is a group, its
    // record goes too; other records stay.
    const AcDbObjectId other = NewDictionary();
    m_adb.RegisterErasedEntity(group);
    m_adb.AddToErasedGroupArray(group, members);
    m_adb.RegisterErasedEntity(other);
    m_adb.AddToErasedGroupArray(other, AcDbObjectIdArray{a});
    // Two groups and 48 further entries fill the erased history to exactly 50. The two records
    // hold 4 and 3 ids, which gives the 7 checked below.
    for (int i = 0; i < 48; ++i)
        m_adb.RegisterErasedEntity(a);
    EXPECT_EQ(m_adb.GetErasedGroupArray().length(), 7);
    // The 51st entry pushes out the oldest, which is group. Its four ids leave the record array,
    // and the three ids of other remain.
    m_adb.RegisterErasedEntity(b);
    const AcDbObjectIdArray left = {other, a, other};
    EXPECT_EQ(m_adb.GetErasedGroupArray(), left);
    EXPECT_EQ(m_adb.GetErasedEntities().first(), other);
}

TEST_F(CvdbAcadDb, LastPointLimitsAndTextSize) {
    m_adb.SetLastPoint(AcGePoint3d(3, 4, 5));
    EXPECT_TRUE(m_adb.GetLastPoint().isEqualTo(AcGePoint3d(3, 4, 5)));
    // With the UCS moved, the WCS forms convert.
    Db()->setUcsorg(AcGePoint3d(10, 0, 0));
    // The last point is kept in UCS coordinates: (3, 4, 5) with the origin at (10, 0, 0) is (13,
    // 4, 5) in the world.
    EXPECT_TRUE(m_adb.GetWcsLastPoint().isEqualTo(AcGePoint3d(13, 4, 5)));
    // The way back subtracts the origin: world (10, 1, 0) becomes (0, 1, 0) in the UCS.
    m_adb.SetWcsLastPoint(AcGePoint3d(10, 1, 0));
    EXPECT_TRUE(m_adb.GetLastPoint().isEqualTo(AcGePoint3d(0, 1, 0)));

    m_adb.SetLimits(AcGePoint2d(0, 0), AcGePoint2d(594, 420));
    AcGePoint2d lo, hi;
    m_adb.GetLimits(lo, hi);
    EXPECT_TRUE(hi.isEqualTo(AcGePoint2d(594, 420)));
    EXPECT_EQ(m_adb.GetActualTextSize(), Db()->textsize());
}

TEST_F(CvdbAcadDb, DummyLineIsInvisibleAndDoesNotCountAsContent) {
    EXPECT_TRUE(m_adb.IsModelSpaceEmpty());
    const AcDbObjectId dummy = m_adb.CreateDummyLine();
    ASSERT_FALSE(dummy.isNull());
    // As long as the dummy line exists, a further call returns the same id instead of adding
    // another line.
    EXPECT_EQ(m_adb.CreateDummyLine(), dummy);
    // The dummy line stays out of the created history, so a take-back cannot hit it.
    EXPECT_TRUE(m_adb.GetCreatedEntities().isEmpty());
    AcDbEntity* ent = nullptr;
    ASSERT_EQ(acdbOpenObject(ent, dummy, AcDb::kForRead), Acad::eOk);
    EXPECT_EQ(ent->visibility(), AcDb::kInvisible);
    ent->close();
    EXPECT_TRUE(m_adb.IsModelSpaceEmpty());
    AppendLine();
    EXPECT_FALSE(m_adb.IsModelSpaceEmpty());

    // An erased dummy line is made anew.
    m_adb.EraseDummyLine();
    EXPECT_TRUE(IsErased(dummy));
    EXPECT_TRUE(m_adb.GetDummyLineId().isNull());
    // The erased line still has its id, so a different id shows that a new line was made.
    EXPECT_NE(m_adb.CreateDummyLine(), dummy);
}

TEST_F(CvdbAcadDb, LastPointMovesTheUcsOriginOnlyWhenAsked) {
    Db()->setUcsorg(AcGePoint3d(0, 0, 0));
    m_adb.SetLastPoint(AcGePoint3d(2, 3, 0));
    // The setting has not been switched on yet, so setting the last point leaves the origin alone.
    // The same call after SetAutoUCSOrig moves it to (2, 3, 0).
    EXPECT_TRUE(Db()->ucsorg().isEqualTo(AcGePoint3d(0, 0, 0)));
    TheCorvaneVars(AcDb::kForWrite)->SetAutoUCSOrig(1, true);
    m_adb.SetLastPoint(AcGePoint3d(2, 3, 0));
    EXPECT_TRUE(Db()->ucsorg().isEqualTo(AcGePoint3d(2, 3, 0))) << Transcript();
    resbuf rb{};
    ASSERT_EQ(acedGetVar(L"UCSICON", &rb), RTNORM);
    EXPECT_EQ(rb.resval.rint, 3);
}

TEST_F(CvdbAcadDb, CurrentPropertiesFollowTheMask) {
    const AcDbObjectId id = AppendLine(false);
    AcCmColor red;
    red.setColorIndex(1);
    Db()->setCecolor(red);
    Db()->setCelweight(AcDb::kLnWt050);
    TheCorvaneVars(AcDb::kForWrite)->SetScale(2.0, true);
    // The ASSERT inside leaves only this lambda, not the test. The outputs then keep their old
    // values, and the checks after the call report the failure. A scale of -1 marks an entity
    // without protocols.
    auto read = [&](int& color, AcDb::LineWeight& lw, double& scale) {
        AcDbEntity* ent = nullptr;
        ASSERT_EQ(acdbOpenObject(ent, id, AcDb::kForRead), Acad::eOk);
        color = ent->colorIndex();
        lw = ent->lineWeight();
        scale = CvEntityProtocolsOf(ent) ? CvEntityProtocolsOf(ent)->GetEntityScale(ent) : -1.0;
        ent->close();
    };
    // Without ACTPROPSMASK all five properties are copied.
    AcDbObjectId ref = id;
    // This direction copies the drawing's current values onto the entity: colour 1, line weight
    // 0.50 and scale 2.
    EXPECT_EQ(m_adb.GetDatabaseProperties(ref), Acad::eOk);
    int color = 0;
    AcDb::LineWeight lw = AcDb::kLnWtByLayer;
    double scale = 0.0;
    read(color, lw, scale);
    EXPECT_EQ(color, 1);
    EXPECT_EQ(lw, AcDb::kLnWt050);
    EXPECT_EQ(scale, 2.0);

    // Mask 1: the colour only, the other way round.
    HKEY key = nullptr;
    // The mask is written only now, after the unmasked call has run, so the next call has to pick
    // up a value set in between.
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Wexmoor Software Entwicklungs GmbH\\Q9Z4\\5.30",
                              0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    const DWORD mask = 1;
    ASSERT_EQ(
        RegSetValueExW(key, L"ACTPROPSMASK", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&mask), sizeof mask),
        ERROR_SUCCESS);
    RegCloseKey(key);
    AcCmColor blue;
    blue.setColorIndex(5);
    Db()->setCecolor(blue);
    Db()->setCelweight(AcDb::kLnWt100);
    TheCorvaneVars(AcDb::kForWrite)->SetScale(3.0, true);
    // The entity still has colour 1, weight 0.50 and scale 2, while the drawing has 5, 1.00 and 3.
    // With mask 1 only the colour goes over to the drawing, so weight and scale keep the drawing's
    // values.
    EXPECT_EQ(m_adb.SetDatabaseProperties(ref), Acad::eOk);
    EXPECT_EQ(Db()->cecolor().colorIndex(), 1);
    EXPECT_EQ(Db()->celweight(), AcDb::kLnWt100);
    EXPECT_EQ(TheCorvaneVars(AcDb::kForRead)->GetScale(true), 3.0);

    // A null id names no entity, and the call has to report that rather than return eOk.
    AcDbObjectId missing;
    EXPECT_NE(m_adb.GetDatabaseProperties(missing), Acad::eOk);
}

} // namespace
