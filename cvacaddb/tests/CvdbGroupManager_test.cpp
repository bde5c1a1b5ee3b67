// The group manager's list of new entities.
#include "CvdbFixture.h"
#include "cvacaddb/GroupManager.h"
#include "db/AcDbLine.h"

namespace {

TEST(CvdbGroupManager, NewEntitiesGoToTheRootGroupAsNothing) {
    AcDbDatabase db(true);
    AcDbObjectId id;
    auto* line = new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(1, 0, 0));
    ASSERT_EQ(db.addAcDbObject(id, line), Acad::eOk);
    line->close();
    GroupManager gm;
    gm.AddNewEntitiesToActualGroup(false); // before Init: nothing to do
    ASSERT_EQ(gm.Init(nullptr), Acad::eOk);
    gm.AddToNewEntities(id);
    AcDbObjectIdArray out;
    // Keeping the list leaves it as it was; otherwise it is emptied.
    gm.AddNewEntitiesToActualGroup(true);
    gm.GetNewEntities(out);
    EXPECT_EQ(out.length(), 1);
    gm.AddNewEntitiesToActualGroup(false);
    gm.GetNewEntities(out);
    EXPECT_TRUE(out.isEmpty());
}

TEST(CvdbGroupManager, NewEntityListKeepsOrderAndDuplicates) {
    // Ids of a drawing that is not a document's: the list only holds them.
    AcDbDatabase db(true);
    AcDbObjectIdArray ids;
    for (int i = 0; i < 3; ++i) {
        AcDbObjectId id;
        auto* line = new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(1, i, 0));
        ASSERT_EQ(db.addAcDbObject(id, line), Acad::eOk);
        line->close();
        ids.append(id);
    }
    GroupManager gm;
    AcDbObjectIdArray out = {ids[2]};
    gm.GetNewEntities(out);
    EXPECT_TRUE(out.isEmpty()) << "before Init: an empty list";
    gm.AddToNewEntities(ids[0]);
    EXPECT_TRUE(gm.GetLastNewEntity().isNull());

    ASSERT_EQ(gm.Init(nullptr), Acad::eOk);
    EXPECT_TRUE(gm.GetLastNewEntity().isNull());
    for (int i : {0, 1, 0, 2})
        gm.AddToNewEntities(ids[i]);
    gm.GetNewEntities(out);
    EXPECT_EQ(out, (AcDbObjectIdArray{ids[0], ids[1], ids[0], ids[2]}));
    gm.RemoveFromNewEntities(ids[0]);
    gm.RemoveFromNewEntities(AcDbObjectId());
    gm.GetNewEntities(out);
    EXPECT_EQ(out, (AcDbObjectIdArray{ids[1], ids[0], ids[2]}));
    EXPECT_EQ(gm.GetLastNewEntity(), ids[2]);
    gm.ClearNewEntities();
    gm.GetNewEntities(out);
    EXPECT_TRUE(out.isEmpty());
    gm.AddToNewEntities(ids[1]);
    EXPECT_EQ(gm.GetLastNewEntity(), ids[1]);
}

} // namespace
