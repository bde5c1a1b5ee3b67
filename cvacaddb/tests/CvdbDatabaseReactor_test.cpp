// The database reactor: which appended entities become new entities of
// the group manager, the temporary mode, the collection for the drawing
// scale, LIMMAX, and where it stands among the host's own notifications.
#include "AcadDb.h"
#include "CorvaneEntityProtocols.h"
#include "CvdbFixture.h"
#include "DatabaseReactor.h"
#include "GroupManager.h"
#include "db/AcDbDatabaseReactor.h"
#include "db/AcDbLine.h"
#include "db/AcDbObjectReactor.h"
#include "db/AcDbSymbolTable.h"

namespace {

class CvdbReactor : public CvdbTest {
protected:
    void SetUp() override {
        CvdbTest::SetUp();
        if (!TheAcadDb() || !TheGroupMgr() || !TheDatabaseReactor()) GTEST_SKIP() << "record without its objects";
        adb_ = TheAcadDb();
        gm_ = TheGroupMgr();
        reactor_ = TheDatabaseReactor();
        gm_->ClearNewEntities();
    }
    AcDbObjectId Append(AcDbObjectId owner = AcDbObjectId()) {
        AcDbObjectId id;
        auto* line = new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(1, 1, 0));
        EXPECT_EQ(adb_->AppendEntity(id, line, owner, false), Acad::eOk);
        return id;
    }
    static void SetErased(AcDbObjectId id, bool erased) {
        AcDbEntity* ent = nullptr;
        ASSERT_EQ(acdbOpenObject(ent, id, AcDb::kForWrite, true), Acad::eOk);
        ent->erase(erased);
        ent->close();
    }
    AcDbObjectIdArray NewEntities() const {
        AcDbObjectIdArray ids;
        gm_->GetNewEntities(ids);
        return ids;
    }
    AcadDb* adb_ = nullptr;
    GroupManager* gm_ = nullptr;
    DatabaseReactor* reactor_ = nullptr;
};

TEST_F(CvdbReactor, ModelSpaceAndTheOneFurtherBlockFeedTheNewEntities) {
    const AcDbObjectId a = Append();
    const AcDbObjectId block = NewBlock(L"SIDE");
    const AcDbObjectId inBlock = Append(block);
    EXPECT_EQ(NewEntities(), AcDbObjectIdArray{a});
    reactor_->SetBlockId(block);
    const AcDbObjectId inBlock2 = Append(block);
    const AcDbObjectId b = Append();
    EXPECT_EQ(NewEntities(), (AcDbObjectIdArray{a, inBlock2, b}));
    reactor_->SetBlockId(AcDbObjectId());
    Append(block);
    EXPECT_EQ(gm_->GetLastNewEntity(), b);
    (void)inBlock;

    // The dummy line never counts; erasing takes an entity out, unerasing
    // does not bring it back.
    adb_->EraseDummyLine();
    adb_->CreateDummyLine();
    EXPECT_EQ(gm_->GetLastNewEntity(), b);
    SetErased(a, true);
    SetErased(a, false);
    EXPECT_EQ(NewEntities(), (AcDbObjectIdArray{inBlock2, b}));

    // Switched off: nothing handed on, removed or collected.
    reactor_->SetCollectAppended(true);
    reactor_->TurnReactorOn(false);
    const AcDbObjectId quiet = Append();
    SetErased(b, true);
    EXPECT_EQ(NewEntities(), (AcDbObjectIdArray{inBlock2, b}));
    EXPECT_TRUE(reactor_->GetAppendedEntities().isEmpty());
    reactor_->TurnReactorOn(true);
    reactor_->SetCollectAppended(false);
    (void)quiet;

    gm_->ClearNewEntities();
    EXPECT_TRUE(NewEntities().isEmpty());
    EXPECT_TRUE(gm_->GetLastNewEntity().isNull());
}

TEST_F(CvdbReactor, TemporaryModeDivertsToTheTemporaryList) {
    reactor_->SetToTmpEnts(true);
    const AcDbObjectId t = Append();
    const AcDbObjectId block = NewBlock(L"SIDE");
    const AcDbObjectId other = Append(block);
    reactor_->SetToTmpEnts(false);
    EXPECT_TRUE(NewEntities().isEmpty());
    EXPECT_TRUE(adb_->IsInTmpList(t));
    EXPECT_FALSE(adb_->IsInTmpList(other)) << "only model space entities are temporary";

    reactor_->SetToTmpEnts(true);
    SetErased(t, true);
    EXPECT_FALSE(adb_->IsInTmpList(t));
    SetErased(t, false);
    EXPECT_TRUE(adb_->IsInTmpList(t));
    AcDbObjectIdArray tmp;
    adb_->GetTmpEntities(tmp);
    EXPECT_EQ(tmp, AcDbObjectIdArray{t});
    reactor_->SetToTmpEnts(false);
}

TEST_F(CvdbReactor, CollectedEntitiesGetTheDrawingScale) {
    reactor_->SetCollectAppended(true);
    const AcDbObjectId a = Append();
    // A side database (a block write) is collected but brings no new entity.
    AcDbDatabase side(true);
    side.addReactor(reactor_);
    AcDbBlockTableRecord* ms = nullptr;
    ASSERT_EQ(acdbOpenObject(ms, side.modelSpaceId(), AcDb::kForWrite), Acad::eOk);
    auto* sideLine = new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(1, 0, 0));
    AcDbObjectId sideId;
    ASSERT_EQ(ms->appendAcDbEntity(sideId, sideLine), Acad::eOk);
    sideLine->close();
    ms->close();
    side.removeReactor(reactor_);
    const AcDbObjectId b = Append();
    reactor_->SetCollectAppended(false);
    EXPECT_EQ(reactor_->GetAppendedEntities(), (AcDbObjectIdArray{a, sideId, b}));
    EXPECT_EQ(NewEntities(), (AcDbObjectIdArray{a, b}));

    auto scaleOf = [](AcDbObjectId id) {
        AcDbEntity* ent = nullptr;
        EXPECT_EQ(acdbOpenObject(ent, id, AcDb::kForRead), Acad::eOk);
        double s = CvEntityProtocolsOf(ent) ? CvEntityProtocolsOf(ent)->GetEntityScale(ent) : -1.0;
        resbuf* xd = ent->xData(L"CORVANEQ9Z4");
        const bool hasData = xd != nullptr;
        acutRelRb(xd);
        ent->close();
        return hasData ? s : 0.0;
    };
    // Scale 1: the list is emptied without touching an entity.
    reactor_->ApplyScaleToAppended();
    EXPECT_TRUE(reactor_->GetAppendedEntities().isEmpty());
    EXPECT_EQ(scaleOf(a), 0.0);

    if (!CorvaneEntityProtocols::desc()) GTEST_SKIP() << "protocol not registered by the module";
    reactor_->SetCollectAppended(true);
    const AcDbObjectId c = Append();
    reactor_->SetCollectAppended(false);
    TheCorvaneVars(AcDb::kForWrite)->SetScale(5.0, true);
    reactor_->ApplyScaleToAppended();
    EXPECT_EQ(scaleOf(c), 5.0);
    EXPECT_EQ(scaleOf(b), 0.0);
    EXPECT_TRUE(reactor_->GetAppendedEntities().isEmpty());
}

TEST_F(CvdbReactor, LimmaxChangesAreNoticed) {
    reactor_->m_limitsChanged = 0;
    Db()->setLimmin(AcGePoint2d(1, 1));
    EXPECT_EQ(reactor_->m_limitsChanged, 0);
    reactor_->headerSysVarChanged(Db(), L"LIMMAX", false);
    EXPECT_EQ(reactor_->m_limitsChanged, 0) << "a failed change";
    Db()->setLimmax(AcGePoint2d(841, 594));
    EXPECT_EQ(reactor_->m_limitsChanged, 1);
}

// The host tells an object's own reactors of an erasure before the database
// reactors, and reactors of the database in the order they were added: the
// record's reactor (added when the document was made) before later ones.
class Probe : public AcDbDatabaseReactor, public AcDbObjectReactor {
public:
    explicit Probe(GroupManager* gm) : gm_(gm) {}
    void objectAppended(const AcDbDatabase*, const AcDbObject* obj) override {
        appendedAfterUs = gm_->GetLastNewEntity() == obj->objectId();
    }
    void erased(const AcDbObject* obj, Adesk::Boolean) override {
        AcDbObjectIdArray ids;
        gm_->GetNewEntities(ids);
        stillListedWhenObjectHears = ids.length() > 0 && ids.last() == obj->objectId();
    }
    GroupManager* gm_;
    bool appendedAfterUs = false;
    bool stillListedWhenObjectHears = false;
};

TEST_F(CvdbReactor, OrderAmongTheHostsNotifications) {
    Probe probe(gm_);
    Db()->addReactor(&probe);
    const AcDbObjectId id = Append();
    Db()->removeReactor(&probe);
    EXPECT_TRUE(probe.appendedAfterUs);

    AcDbEntity* ent = nullptr;
    ASSERT_EQ(acdbOpenObject(ent, id, AcDb::kForWrite), Acad::eOk);
    ent->addReactor(&probe);
    ent->erase();
    ent->removeReactor(&probe);
    ent->close();
    EXPECT_TRUE(probe.stillListedWhenObjectHears);
    EXPECT_TRUE(NewEntities().isEmpty());
}

}  // namespace
