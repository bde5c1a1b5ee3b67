// The database reactor: which appended entities become new entities of
// the group manager, the temporary mode, the collection for the drawing
// scale, LIMMAX, and where it stands among the host's own notifications.
#include "cvacaddb/AcadDb.h"
#include "cvacaddb/CorvaneEntityProtocols.h"
#include "CvdbFixture.h"
#include "cvacaddb/DatabaseReactor.h"
#include "cvacaddb/GroupManager.h"
#include "db/AcDbDatabaseReactor.h"
#include "db/AcDbLine.h"
#include "db/AcDbObjectReactor.h"
#include "db/AcDbSymbolTable.h"

namespace {

// Fixture for the reactor tests: the drawing set up by the base class supplies the record, the
// group manager and the reactor. The three pointers are borrowed from the global accessors and are
// not deleted here.
class CvdbReactor : public CvdbTest {
protected:
    void SetUp() override {
        // The base has to run first, because the accessors checked below answer for the drawing it
        // prepares. A failed ASSERT in SetUp keeps the test body from running, so the tests can
        // use the pointers unchecked.
        CvdbTest::SetUp();
        // The record of the drawing comes with its objects.
        ASSERT_NE(TheAcadDb(), nullptr);
        ASSERT_NE(TheGroupMgr(), nullptr);
        ASSERT_NE(TheDatabaseReactor(), nullptr);
        m_adb = TheAcadDb();
        m_gm = TheGroupMgr();
        m_reactor = TheDatabaseReactor();
        // Start from an empty list, so that the exact comparisons in the tests see just the
        // entities they appended themselves.
        m_gm->ClearNewEntities();
    }
    // Appends a line through the record and returns its id. With the default null owner the line
    // lands in model space. A block id as owner sends it there instead.
    AcDbObjectId Append(AcDbObjectId owner = AcDbObjectId()) {
        AcDbObjectId id;
        auto* line = new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(1, 1, 0));
        EXPECT_EQ(m_adb->AppendEntity(id, line, owner, false), Acad::eOk);
        return id;
    }
    static void SetErased(AcDbObjectId id, bool erased) {
        AcDbEntity* ent = nullptr;
        // The last argument also opens erased objects; without it the call that takes an erasure
        // back could not open the entity. A failed ASSERT leaves this helper only, and the calling
        // test goes on.
        ASSERT_EQ(acdbOpenObject(ent, id, AcDb::kForWrite, true), Acad::eOk);
        ent->erase(erased);
        ent->close();
    }
    // Returns the list in the order kept by the group manager, so the comparisons check order as
    // well as content.
    AcDbObjectIdArray NewEntities() const {
        AcDbObjectIdArray ids;
        m_gm->GetNewEntities(ids);
        return ids;
    }
    AcadDb* m_adb = nullptr;
    GroupManager* m_gm = nullptr;
    DatabaseReactor* m_reactor = nullptr;
};

TEST_F(CvdbReactor, ModelSpaceAndTheOneFurtherBlockFeedTheNewEntities) {
    const AcDbObjectId a = Append();
    const AcDbObjectId block = NewBlock(L"SIDE");
    const AcDbObjectId inBlock = Append(block);
    EXPECT_EQ(NewEntities(), AcDbObjectIdArray{a});
    // From here one block counts besides model space. The line put into it earlier is not added
    // afterwards, which is why the next list has inBlock2 but not inBlock.
    m_reactor->SetBlockId(block);
    const AcDbObjectId inBlock2 = Append(block);
    const AcDbObjectId b = Append();
    EXPECT_EQ(NewEntities(), (AcDbObjectIdArray{a, inBlock2, b}));
    // A null id withdraws the block again: the next append into it must leave b as the last new
    // entity.
    m_reactor->SetBlockId(AcDbObjectId());
    Append(block);
    EXPECT_EQ(m_gm->GetLastNewEntity(), b);
    (void)inBlock;

    // The dummy line never counts; erasing takes an entity out, unerasing
    // does not bring it back.
    m_adb->EraseDummyLine();
    // Creating the dummy line appends an entity as well, so b staying the last one shows that it
    // is left out.
    m_adb->CreateDummyLine();
    EXPECT_EQ(m_gm->GetLastNewEntity(), b);
    SetErased(a, true);
    SetErased(a, false);
    EXPECT_EQ(NewEntities(), (AcDbObjectIdArray{inBlock2, b}));

    // Switched off: nothing handed on, removed or collected.
    m_reactor->SetCollectAppended(true);
    // Collecting was switched on just before, so the empty collection below shows that the
    // switched-off reactor overrides that setting.
    m_reactor->TurnReactorOn(false);
    const AcDbObjectId quiet = Append();
    SetErased(b, true);
    // The erased b is still listed, because its erasure went unheard. The list can therefore hold
    // erased ids after a spell with the reactor off.
    EXPECT_EQ(NewEntities(), (AcDbObjectIdArray{inBlock2, b}));
    EXPECT_TRUE(m_reactor->GetAppendedEntities().isEmpty());
    m_reactor->TurnReactorOn(true);
    m_reactor->SetCollectAppended(false);
    (void)quiet;

    m_gm->ClearNewEntities();
    EXPECT_TRUE(NewEntities().isEmpty());
    EXPECT_TRUE(m_gm->GetLastNewEntity().isNull());
}

TEST_F(CvdbReactor, TemporaryModeDivertsToTheTemporaryList) {
    m_reactor->SetToTmpEnts(true);
    const AcDbObjectId t = Append();
    const AcDbObjectId block = NewBlock(L"SIDE");
    const AcDbObjectId other = Append(block);
    m_reactor->SetToTmpEnts(false);
    // t is missing here although it went into model space: in temporary mode an append goes to the
    // record's temporary list instead of the new entities.
    EXPECT_TRUE(NewEntities().isEmpty());
    EXPECT_TRUE(m_adb->IsInTmpList(t));
    EXPECT_FALSE(m_adb->IsInTmpList(other)) << "only model space entities are temporary";

    m_reactor->SetToTmpEnts(true);
    SetErased(t, true);
    EXPECT_FALSE(m_adb->IsInTmpList(t));
    // Unlike the list of new entities, the temporary list takes an entity back when its erasure is
    // undone while the mode is on, and it ends up there just once.
    SetErased(t, false);
    EXPECT_TRUE(m_adb->IsInTmpList(t));
    AcDbObjectIdArray tmp;
    m_adb->GetTmpEntities(tmp);
    EXPECT_EQ(tmp, AcDbObjectIdArray{t});
    m_reactor->SetToTmpEnts(false);
}

TEST_F(CvdbReactor, CollectedEntitiesGetTheDrawingScale) {
    m_reactor->SetCollectAppended(true);
    const AcDbObjectId a = Append();
    // A side database (a block write) is collected but brings no new entity.
    AcDbDatabase side(true);
    // The reactor has to be attached to the side database by hand, and is detached below before
    // that local database is destroyed.
    side.addReactor(m_reactor);
    AcDbBlockTableRecord* ms = nullptr;
    ASSERT_EQ(acdbOpenObject(ms, side.modelSpaceId(), AcDb::kForWrite), Acad::eOk);
    auto* sideLine = new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(1, 0, 0));
    AcDbObjectId sideId;
    ASSERT_EQ(ms->appendAcDbEntity(sideId, sideLine), Acad::eOk);
    sideLine->close();
    ms->close();
    side.removeReactor(m_reactor);
    const AcDbObjectId b = Append();
    m_reactor->SetCollectAppended(false);
    // The collection keeps the order of appending across both databases, while the new entities
    // checked next leave out the one from the side database.
    EXPECT_EQ(m_reactor->GetAppendedEntities(), (AcDbObjectIdArray{a, sideId, b}));
    EXPECT_EQ(NewEntities(), (AcDbObjectIdArray{a, b}));

    // Gives 0.0 for an entity without the application's extended data, so that "never scaled"
    // differs from a stored scale. An entity with data but no protocol gives -1.
    auto scaleOf = [](AcDbObjectId id) {
        AcDbEntity* ent = nullptr;
        EXPECT_EQ(acdbOpenObject(ent, id, AcDb::kForRead), Acad::eOk);
        double s = CvEntityProtocolsOf(ent) ? CvEntityProtocolsOf(ent)->GetEntityScale(ent) : -1.0;
        resbuf* xd = ent->xData(L"CORVANEQ9Z4");
        const bool hasData = xd != nullptr;
        // The list returned by xData belongs to the caller. Only whether it existed is needed
        // afterwards.
        acutRelRb(xd);
        ent->close();
        return hasData ? s : 0.0;
    };
    // Scale 1: the list is emptied without touching an entity.
    m_reactor->ApplyScaleToAppended();
    EXPECT_TRUE(m_reactor->GetAppendedEntities().isEmpty());
    EXPECT_EQ(scaleOf(a), 0.0);

    ASSERT_NE(CorvaneEntityProtocols::desc(), nullptr) << "protocol not registered by the module";
    m_reactor->SetCollectAppended(true);
    const AcDbObjectId c = Append();
    m_reactor->SetCollectAppended(false);
    // The scale changes after c was collected, so the 5.0 expected on c is the scale in force when
    // it is applied, not when the entity was appended.
    TheCorvaneVars(AcDb::kForWrite)->SetScale(5.0, true);
    m_reactor->ApplyScaleToAppended();
    EXPECT_EQ(scaleOf(c), 5.0);
    // b was collected earlier, but the first application emptied the list, so the new scale no
    // longer reaches it.
    EXPECT_EQ(scaleOf(b), 0.0);
    EXPECT_TRUE(m_reactor->GetAppendedEntities().isEmpty());
}

TEST_F(CvdbReactor, LimmaxChangesAreNoticed) {
    m_reactor->SetLimitsChanged(0);
    Db()->setLimmin(AcGePoint2d(1, 1));
    EXPECT_EQ(m_reactor->GetLimitsChanged(), 0);
    // The reactor is called directly with the success flag false, which must leave the mark at 0.
    // The real change below goes through the host.
    m_reactor->headerSysVarChanged(Db(), L"LIMMAX", false);
    EXPECT_EQ(m_reactor->GetLimitsChanged(), 0) << "a failed change";
    Db()->setLimmax(AcGePoint2d(841, 594));
    EXPECT_EQ(m_reactor->GetLimitsChanged(), 1);
}

// The host tells an object's own reactors of an erasure before the database
// reactors, and reactors of the database in the order they were added: the
// record's reactor (added when the document was made) before later ones.
class Probe : public AcDbDatabaseReactor, public AcDbObjectReactor {
public:
    explicit Probe(GroupManager* gm) : m_gm(gm) {}
    void objectAppended(const AcDbDatabase*, const AcDbObject* obj) override {
        // Runs inside the host's append notification. It is true only if the group manager already
        // lists the new entity, that is, if the record's reactor was told first.
        appendedAfterUs = m_gm->GetLastNewEntity() == obj->objectId();
    }
    void erased(const AcDbObject* obj, Adesk::Boolean) override {
        AcDbObjectIdArray ids;
        m_gm->GetNewEntities(ids);
        // The length is tested first because last() needs a non-empty array. A match means the
        // database reactor has not yet removed the entity.
        stillListedWhenObjectHears = ids.length() > 0 && ids.last() == obj->objectId();
    }
    GroupManager* m_gm;
    bool appendedAfterUs = false;
    bool stillListedWhenObjectHears = false;
};

TEST_F(CvdbReactor, OrderAmongTheHostsNotifications) {
    Probe probe(m_gm);
    // The probe is a local object, so it is taken off the database, and later off the entity,
    // before it goes out of scope.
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
    // Once the entity is closed the erasure has reached the database reactor too, and the list is
    // empty.
    EXPECT_TRUE(NewEntities().isEmpty());
}

} // namespace
