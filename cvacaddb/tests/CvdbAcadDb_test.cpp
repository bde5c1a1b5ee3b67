// The drawing access object: the open step, append and erase with the
// histories and their caps, take-back and restore, erased groups, last
// point and limits, the dummy line, and members used outside Open/Close.
#include "AcadDb.h"
#include "CorvaneEntityProtocols.h"
#include "CvdbFixture.h"
#include "db/AcDbDictionary.h"
#include "db/AcDbLine.h"
#include "db/AcDbSymbolTable.h"
#include "win/Registry.h"

namespace {

class CvdbAcadDb : public CvdbAcadDbTest {
protected:
    AcDbObjectId AppendLine(bool registerIt = true, double x = 0.0) {
        AcDbObjectId id;
        auto* line = new AcDbLine(AcGePoint3d(x, 0, 0), AcGePoint3d(x + 1, 1, 0));
        EXPECT_EQ(adb_.AppendEntity(id, line, registerIt), Acad::eOk);
        return id;
    }
    // A dictionary standing in for a group (groups are dictionaries).
    AcDbObjectId NewDictionary() {
        AcDbDictionary* nod = nullptr;
        EXPECT_EQ(Db()->getNamedObjectsDictionary(nod, AcDb::kForWrite), Acad::eOk);
        AcDbObjectId id;
        auto* dict = new AcDbDictionary;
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
    EXPECT_EQ(adb_.GetModelBlockId(), Db()->modelSpaceId());
    EXPECT_EQ(adb_.GetAcDbDatabase(), Db());

    // A second open of the same drawing adds no second record.
    Db()->setPdmode(0);
    AcadDb again;
    EXPECT_EQ(again.Open(doc_), Acad::eOk);
    EXPECT_EQ(Db()->pdmode(), 35);
    again.Close();

    AcadDb none;
    EXPECT_EQ(none.Open(nullptr), 124);
}

TEST_F(CvdbAcadDb, MembersBeforeOpenAndAfterCloseFindEmptyLists) {
    const AcDbObjectId line = AppendLine();
    for (int round = 0; round < 2; ++round) {
        AcadDb unopened;
        AcadDb& adb = round == 0 ? unopened : adb_;
        if (round == 1) adb_.Close();
        adb.RegisterCreatedEntity(line);
        adb.RegisterErasedEntity(line);
        AcDbObjectIdArray members;
        members.append(line);
        adb.AddToErasedGroupArray(line, members);
        adb.RemoveFromErasedGroupArray(line, &members);
        adb.AddToTmpEntities(line);
        adb.RemoveFromTmpEntities(line);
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
        delete extra;
    }
    EXPECT_FALSE(IsErased(line));
}

TEST_F(CvdbAcadDb, HistoriesKeepTheLastFiftyAndTakeBackNewestFirst) {
    AcDbObjectIdArray ids;
    for (int i = 0; i < 51; ++i)
        ids.append(AppendLine(true, i));
    const AcDbObjectIdArray& created = adb_.GetCreatedEntities();
    ASSERT_EQ(created.length(), 50);
    EXPECT_EQ(created.first(), ids[1]);
    EXPECT_EQ(created.last(), ids[50]);

    EXPECT_EQ(adb_.EraseLastCreatedEntity(), Acad::eOk);
    EXPECT_TRUE(IsErased(ids[50]));
    EXPECT_FALSE(IsErased(ids[49]));
    for (int i = 0; i < 49; ++i)
        EXPECT_EQ(adb_.EraseLastCreatedEntity(), Acad::eOk);
    EXPECT_TRUE(IsErased(ids[1]));
    EXPECT_FALSE(IsErased(ids[0])) << "dropped from the history: never taken back";
    EXPECT_TRUE(adb_.GetCreatedEntities().isEmpty());
    EXPECT_EQ(adb_.EraseLastCreatedEntity(), Acad::eOk) << "empty list: nothing to do";
    ASSERT_EQ(adb_.GetErasedEntities().length(), 50);

    // Restore goes the other way: the last erasure (ids[1]) first.
    EXPECT_EQ(adb_.RecoverLastErasedEntity(), Acad::eOk);
    EXPECT_FALSE(IsErased(ids[1]));
    EXPECT_TRUE(IsErased(ids[2]));
    EXPECT_EQ(adb_.GetCreatedEntities().last(), ids[1]);

    // The erased list is capped too: one more erasure drops the oldest.
    EXPECT_EQ(adb_.EraseEntity(ids[0], true), Acad::eOk);
    EXPECT_EQ(adb_.GetErasedEntities().length(), 50);
    EXPECT_EQ(adb_.GetErasedEntities().last(), ids[0]);
}

TEST_F(CvdbAcadDb, RegistrationFlagAndSkippedEntries) {
    const AcDbObjectId quiet = AppendLine(false);
    EXPECT_TRUE(adb_.GetCreatedEntities().isEmpty());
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

    EXPECT_EQ(adb_.EraseLastCreatedEntity(), Acad::eOk);
    EXPECT_TRUE(IsErased(visible));
    EXPECT_FALSE(IsErased(hidden));
    EXPECT_FALSE(IsErased(quiet));
    EXPECT_TRUE(adb_.GetCreatedEntities().isEmpty());

    // Only the gone entity left, which does not open: its status comes back.
    adb_.RegisterCreatedEntity(gone);
    EXPECT_EQ(adb_.EraseLastCreatedEntity(), Acad::eWasErased);
    // Restoring skips an entity that is not erased and goes on to the next.
    adb_.RegisterErasedEntity(quiet);
    EXPECT_EQ(adb_.RecoverLastErasedEntity(), Acad::eOk);
    EXPECT_EQ(adb_.GetCreatedEntities(), AcDbObjectIdArray{visible});
    EXPECT_FALSE(IsErased(visible));
    EXPECT_TRUE(adb_.GetErasedEntities().isEmpty());
}

TEST_F(CvdbAcadDb, AppendToABlockThatIsNoBlockLeavesTheEntityToTheCaller) {
    AcDbObjectId id;
    auto* line = new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(1, 0, 0));
    EXPECT_NE(adb_.AppendEntity(id, line, Db()->layerZero(), true), Acad::eOk);
    EXPECT_TRUE(id.isNull());
    EXPECT_EQ(line->database(), nullptr);
    EXPECT_TRUE(adb_.GetCreatedEntities().isEmpty());
    delete line;

    // A block the caller holds open stays open.
    AcDbBlockTableRecord* ms = nullptr;
    ASSERT_EQ(adb_.OpenModelBlock(ms), Acad::eOk);
    auto* fast = new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(2, 0, 0));
    EXPECT_EQ(adb_.FastAppendEntity(id, fast, ms, true), Acad::eOk);
    EXPECT_TRUE(ms->isWriteEnabled());
    ms->close();
    EXPECT_EQ(adb_.GetCreatedEntities().last(), id);
    EXPECT_FALSE(fast->isWriteEnabled()) << "closed after the append";
}

TEST_F(CvdbAcadDb, ErasedGroupsKeepTheirRecordsUntilRestoredOrDropped) {
    const AcDbObjectId a = AppendLine(), b = AppendLine();
    const AcDbObjectId group = NewDictionary();
    // The group is taken back: its members are erased, the group keeps its dictionary.
    for (AcDbObjectId id : {a, b})
        ASSERT_EQ(adb_.EraseEntity(id, false), Acad::eOk);
    AcDbObjectIdArray members;
    members.append(a);
    members.append(b);
    adb_.RegisterErasedEntity(group);
    adb_.AddToErasedGroupArray(group, members);
    const AcDbObjectIdArray expected = {group, a, b, group};
    EXPECT_EQ(adb_.GetErasedGroupArray(), expected);

    // A group without a record changes nothing.
    AcDbObjectIdArray got;
    adb_.RemoveFromErasedGroupArray(AppendLine(), &got);
    EXPECT_TRUE(got.isEmpty());
    EXPECT_EQ(adb_.GetErasedGroupArray(), expected);

    EXPECT_EQ(adb_.RecoverLastErasedEntity(), Acad::eOk);
    EXPECT_FALSE(IsErased(a));
    EXPECT_FALSE(IsErased(b));
    EXPECT_TRUE(adb_.GetErasedGroupArray().isEmpty());
    EXPECT_EQ(adb_.GetCreatedEntities().last(), group);

    // When the oldest entry dropped from a full erased list is a group, its
    // record goes too; other records stay.
    const AcDbObjectId other = NewDictionary();
    adb_.RegisterErasedEntity(group);
    adb_.AddToErasedGroupArray(group, members);
    adb_.RegisterErasedEntity(other);
    adb_.AddToErasedGroupArray(other, AcDbObjectIdArray{a});
    for (int i = 0; i < 48; ++i)
        adb_.RegisterErasedEntity(a);
    EXPECT_EQ(adb_.GetErasedGroupArray().length(), 7);
    adb_.RegisterErasedEntity(b);
    const AcDbObjectIdArray left = {other, a, other};
    EXPECT_EQ(adb_.GetErasedGroupArray(), left);
    EXPECT_EQ(adb_.GetErasedEntities().first(), other);
}

TEST_F(CvdbAcadDb, LastPointLimitsAndTextSize) {
    adb_.SetLastPoint(AcGePoint3d(3, 4, 5));
    EXPECT_TRUE(adb_.GetLastPoint().isEqualTo(AcGePoint3d(3, 4, 5)));
    // With the UCS moved, the WCS forms convert.
    Db()->setUcsorg(AcGePoint3d(10, 0, 0));
    EXPECT_TRUE(adb_.GetWcsLastPoint().isEqualTo(AcGePoint3d(13, 4, 5)));
    adb_.SetWcsLastPoint(AcGePoint3d(10, 1, 0));
    EXPECT_TRUE(adb_.GetLastPoint().isEqualTo(AcGePoint3d(0, 1, 0)));

    adb_.SetLimits(AcGePoint2d(0, 0), AcGePoint2d(594, 420));
    AcGePoint2d lo, hi;
    adb_.GetLimits(lo, hi);
    EXPECT_TRUE(hi.isEqualTo(AcGePoint2d(594, 420)));
    EXPECT_EQ(adb_.GetActualTextSize(), Db()->textsize());
}

TEST_F(CvdbAcadDb, DummyLineIsInvisibleAndDoesNotCountAsContent) {
    EXPECT_TRUE(adb_.IsModelSpaceEmpty());
    const AcDbObjectId dummy = adb_.CreateDummyLine();
    ASSERT_FALSE(dummy.isNull());
    EXPECT_EQ(adb_.CreateDummyLine(), dummy);
    EXPECT_TRUE(adb_.GetCreatedEntities().isEmpty());
    AcDbEntity* ent = nullptr;
    ASSERT_EQ(acdbOpenObject(ent, dummy, AcDb::kForRead), Acad::eOk);
    EXPECT_EQ(ent->visibility(), AcDb::kInvisible);
    ent->close();
    EXPECT_TRUE(adb_.IsModelSpaceEmpty());
    AppendLine();
    EXPECT_FALSE(adb_.IsModelSpaceEmpty());

    // An erased dummy line is made anew.
    adb_.EraseDummyLine();
    EXPECT_TRUE(IsErased(dummy));
    EXPECT_TRUE(adb_.GetDummyLineId().isNull());
    EXPECT_NE(adb_.CreateDummyLine(), dummy);
}

TEST_F(CvdbAcadDb, LastPointMovesTheUcsOriginOnlyWhenAsked) {
    Db()->setUcsorg(AcGePoint3d(0, 0, 0));
    adb_.SetLastPoint(AcGePoint3d(2, 3, 0));
    EXPECT_TRUE(Db()->ucsorg().isEqualTo(AcGePoint3d(0, 0, 0)));
    TheCorvaneVars(AcDb::kForWrite)->SetAutoUCSOrig(1, true);
    adb_.SetLastPoint(AcGePoint3d(2, 3, 0));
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
    EXPECT_EQ(adb_.GetDatabaseProperties(ref), Acad::eOk);
    int color = 0;
    AcDb::LineWeight lw = AcDb::kLnWtByLayer;
    double scale = 0.0;
    read(color, lw, scale);
    EXPECT_EQ(color, 1);
    EXPECT_EQ(lw, AcDb::kLnWt050);
    EXPECT_EQ(scale, 2.0);

    // Mask 1: the colour only, the other way round.
    HKEY key = nullptr;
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
    EXPECT_EQ(adb_.SetDatabaseProperties(ref), Acad::eOk);
    EXPECT_EQ(Db()->cecolor().colorIndex(), 1);
    EXPECT_EQ(Db()->celweight(), AcDb::kLnWt100);
    EXPECT_EQ(TheCorvaneVars(AcDb::kForRead)->GetScale(true), 3.0);

    AcDbObjectId missing;
    EXPECT_NE(adb_.GetDatabaseProperties(missing), Acad::eOk);
}

} // namespace
