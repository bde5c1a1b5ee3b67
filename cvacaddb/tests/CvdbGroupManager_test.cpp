// The group manager's list of new entities.
#include <algorithm>
#include <random>

#include "CvdbFixture.h"
#include "cvacaddb/GroupManager.h"
#include "db/AcDbLine.h"

namespace {

// n lines added to a drawing that is not a document's: the list only holds
// their ids.
AcDbObjectIdArray Lines(AcDbDatabase& db, int n) {
    AcDbObjectIdArray ids;
    for (int i = 0; i < n; ++i) {
        AcDbObjectId id;
        auto* line = new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(1, i, 0));
        if (db.addAcDbObject(id, line) != Acad::eOk) {
            // The database takes ownership only when the add succeeds; after a failure the line is
            // still ours to delete.
            delete line;
            // A failed line is skipped, so the result can be shorter than n; callers check the
            // length first.
            continue;
        }
        line->close();
        ids.append(id);
    }
    return ids;
}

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
    // The root group is actual here, so nothing is assigned and only the flag decides whether the
    // list survives.
    EXPECT_EQ(out.length(), 1);
    gm.AddNewEntitiesToActualGroup(false);
    gm.GetNewEntities(out);
    EXPECT_TRUE(out.isEmpty());
}

TEST(CvdbGroupManager, NewEntityListKeepsOrderAndDuplicates) {
    AcDbDatabase db(true);
    const AcDbObjectIdArray ids = Lines(db, 3);
    ASSERT_EQ(ids.length(), 3);
    GroupManager gm;
    // Filled beforehand so that an empty result proves the call replaces the output instead of
    // appending to it.
    AcDbObjectIdArray out = {ids[2]};
    gm.GetNewEntities(out);
    EXPECT_TRUE(out.isEmpty()) << "before Init: an empty list";
    gm.AddToNewEntities(ids[0]);
    EXPECT_TRUE(gm.GetLastNewEntity().isNull());

    ASSERT_EQ(gm.Init(nullptr), Acad::eOk);
    // Still null after Init: the id added before it was dropped, not held back.
    EXPECT_TRUE(gm.GetLastNewEntity().isNull());
    for (int i : {0, 1, 0, 2})
        gm.AddToNewEntities(ids[i]);
    gm.GetNewEntities(out);
    EXPECT_EQ(out, (AcDbObjectIdArray{ids[0], ids[1], ids[0], ids[2]}));
    gm.RemoveFromNewEntities(ids[0]);
    gm.RemoveFromNewEntities(AcDbObjectId());
    gm.GetNewEntities(out);
    // Only the first occurrence goes: 0, 1, 0, 2 becomes 1, 0, 2. The null id matches nothing and
    // changes nothing.
    EXPECT_EQ(out, (AcDbObjectIdArray{ids[1], ids[0], ids[2]}));
    EXPECT_EQ(gm.GetLastNewEntity(), ids[2]);
    gm.ClearNewEntities();
    gm.GetNewEntities(out);
    EXPECT_TRUE(out.isEmpty());
    gm.AddToNewEntities(ids[1]);
    EXPECT_EQ(gm.GetLastNewEntity(), ids[1]);
}

// Long lists are counted and compacted at their next read: the result must
// stay what searching the list for each removal gives (the first occurrence
// goes), through appends, removals, reads, batch removals and clears in any
// order.
TEST(CvdbGroupManager, LongNewEntityListsMatchSearchingTheList) {
    AcDbDatabase db(true);
    const AcDbObjectIdArray ids = Lines(db, 300);
    ASSERT_EQ(ids.length(), 300);
    GroupManager gm;
    ASSERT_EQ(gm.Init(nullptr), Acad::eOk);
    // A plain vector that does each change at once, the reference for the manager's list.
    std::vector<AcDbObjectId> model;
    auto removeFirst = [&](const AcDbObjectId& id) {
        const auto at = std::find(model.begin(), model.end(), id);
        // An id that isn't listed is ignored, which the manager must do as well.
        if (at != model.end()) model.erase(at);
    };
    // A fixed seed repeats the same sequence, so a failing step can be reached again.
    std::mt19937 random(7);
    // About 11000 appends draw on 300 ids, so duplicates are common and the choice of occurrence
    // matters.
    auto any = [&] { return ids[static_cast<int>(random() % ids.length())]; };
    for (int step = 0; step < 20000; ++step) {
        const unsigned kind = random() % 100;
        if (kind < 55) {
            const AcDbObjectId id = any();
            gm.AddToNewEntities(id);
            model.push_back(id);
        } else if (kind < 90) {
            const AcDbObjectId id = any();
            gm.RemoveFromNewEntities(id);
            removeFirst(id);
        } else if (kind < 95) {
            AcDbObjectIdArray batch;
            for (int i = 0; i < 5; ++i)
                batch.append(any());
            // A batch may name an id twice; each mention takes out one occurrence, as the loop
            // over the model does.
            gm.RemoveFromNewEntities(batch);
            for (const AcDbObjectId& id : batch)
                removeFirst(id);
        } else if (kind < 99) {
            // Only about 4 steps in 100 read the list, so many changes pile up between reads.
            AcDbObjectIdArray out;
            gm.GetNewEntities(out);
            ASSERT_EQ(std::vector<AcDbObjectId>(out.begin(), out.end()), model) << "step " << step;
            EXPECT_EQ(gm.GetLastNewEntity(), model.empty() ? AcDbObjectId() : model.back());
        } else if (step % 7 == 0) {
            gm.ClearNewEntities();
            model.clear();
        }
    }
    // Covers the changes made since the last read inside the loop.
    AcDbObjectIdArray out;
    gm.GetNewEntities(out);
    EXPECT_EQ(std::vector<AcDbObjectId>(out.begin(), out.end()), model);
    // Makes sure the final comparison was of a long list; a run that ended short would pass
    // without testing much.
    EXPECT_GT(model.size(), 64u) << "the list should end long";
}

} // namespace
