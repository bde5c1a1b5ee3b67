/*
 * Tests the draw order of model space, the groups kept in the group dictionary, and the class tree
 * of two dimension kinds. The draw order tests share four points whose x equals their index, so an
 * order can be written as a string of digits: ids turns digits into object ids, the sort table
 * moves them, and orderIn reads the result back as digits. A table from openTable must be closed
 * before the order is read. Draw orders and groups are also checked after a save and a reread into
 * a second database.
 */
#include <map>
#include <string>
#include <vector>

#include "DbTestClasses.h"
#include "db/AcDbDictionary.h"
#include "db/AcDbDimension.h"
#include "db/AcDbGroup.h"
#include "db/AcDbSortentsTable.h"
#include "db/DbDatabase.h"

namespace {

class DbDrawOrder : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        // Point i lies at x = i and is stored at m_ids[i], so one digit serves as index,
        // coordinate and printed name.
        for (int i = 0; i < 4; ++i)
            m_ids.push_back(addPoint(i, 0));
    }
    // The model space's draw order as the x of each entity ("0123" for the creation order).
    static std::string orderIn(AcDbDatabase* d) {
        AcDbBlockTableRecord* ms = nullptr;
        if (acdbOpenObject(ms, d->modelSpaceId(), AcDb::kForRead) != Acad::eOk) return "no space";
        AcDbSortentsTable* table = nullptr;
        const Acad::ErrorStatus es = ms->getSortentsTable(table, AcDb::kForRead);
        ms->close();
        // A failure comes back as its error name in place of the digits, which lets a test compare
        // with "eKeyNotFound" as if it were an order.
        if (es != Acad::eOk) return acadErrorText(es);
        AcDbObjectIdArray order;
        table->getFullDrawOrder(order);
        table->close();
        std::string text;
        // An x of 2.0 becomes the character '2'; this holds for x from 0 to 9.
        for (const AcDbObjectId& id : order)
            text += static_cast<char>('0' + static_cast<int>(xOf(id)));
        return text;
    }
    static std::string acadErrorText(Acad::ErrorStatus es) {
        std::string s;
        for (const wchar_t* p = acadErrorStatusText(es); *p; ++p)
            s += static_cast<char>(*p);
        return s;
    }
    // Opens the sort table of model space and makes it if it is missing, which is why the block is
    // opened for write. The caller must close the table. Failures are recorded with EXPECT and do
    // not stop the test, so callers still check the pointer for null.
    AcDbSortentsTable* openTable(AcDb::OpenMode mode) {
        AcDbBlockTableRecord* ms = nullptr;
        EXPECT_EQ(acdbOpenObject(ms, db->modelSpaceId(), AcDb::kForWrite), Acad::eOk);
        AcDbSortentsTable* table = nullptr;
        EXPECT_EQ(ms->getSortentsTable(table, mode, true), Acad::eOk);
        ms->close();
        return table;
    }
    // "31" gives the ids of points 3 and 1, in that order. Each character must be a digit from 0
    // to 3, as the index is not checked.
    AcDbObjectIdArray ids(const std::string& which) const {
        AcDbObjectIdArray out;
        for (char c : which)
            out.append(m_ids[static_cast<size_t>(c - '0')]);
        return out;
    }
    std::vector<AcDbObjectId> m_ids;
};

TEST_F(DbDrawOrder, MovesReorderAndSurviveSaveAndReopen) {
    enum Move { kTop, kBottom, kAbove, kBelow };
    struct Case {
        Move move;
        const char* moved;
        int target;
        const char* order; // after the move, from first drawn to last
    };
    // Moved entities keep their order among themselves, whatever order the call lists them in:
    // moving "31" below 0 takes 1 and 3 out of 0123, leaves 02 and puts 13 in front, giving 1302.
    // Moving "20" to the top also gives 1302, with 0 still under 2.
    const Case cases[] = {
        {kTop, "0", -1, "1230"},   {kBottom, "3", -1, "3012"},    {kAbove, "0", 2, "1203"},
        {kBelow, "31", 0, "1302"}, {kTop, "20", -1, "1302"},      {kAbove, "13", 2, "0213"},
        {kBelow, "2", 0, "2013"},  {kBottom, "0123", -1, "0123"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.moved) + " -> " + c.order);
        AcDbSortentsTable* table = openTable(AcDb::kForWrite);
        ASSERT_NE(table, nullptr);
        // Each case starts from the creation order.
        ASSERT_EQ(table->setRelativeDrawOrder(ids("0123")), Acad::eOk);
        const AcDbObjectId target = c.target < 0 ? AcDbObjectId() : m_ids[static_cast<size_t>(c.target)];
        Acad::ErrorStatus es = Acad::eOk;
        switch (c.move) {
        case kTop:
            es = table->moveToTop(ids(c.moved));
            break;
        case kBottom:
            es = table->moveToBottom(ids(c.moved));
            break;
        case kAbove:
            es = table->moveAbove(ids(c.moved), target);
            break;
        case kBelow:
            es = table->moveBelow(ids(c.moved), target);
            break;
        }
        ASSERT_EQ(es, Acad::eOk);
        // The sort handles are the block's own handles handed out again.
        std::vector<Adesk::UInt64> handles, own;
        for (const AcDbObjectId& id : m_ids) {
            AcDbHandle h;
            ASSERT_EQ(table->getSortHandle(id, h), Acad::eOk);
            handles.push_back(h.value());
            own.push_back(id.handle().value());
        }
        // The list of own handles is not sorted but stays in creation order, so the comparison
        // also relies on handles rising as points are added. Equality means that no handle was
        // lost, doubled or newly made.
        std::sort(handles.begin(), handles.end());
        EXPECT_EQ(handles, own);
        // The table is open for write and has to be closed before orderIn can open it for read.
        table->close();
        EXPECT_EQ(orderIn(db), c.order);

        std::vector<unsigned char> bytes;
        ASSERT_EQ(cvdb::writeDwgBytes(db, bytes), Acad::eOk);
        AcDbDatabase reread(false);
        ASSERT_EQ(cvdb::readDwgBytes(&reread, bytes), Acad::eOk);
        EXPECT_EQ(orderIn(&reread), c.order);
    }
}

TEST_F(DbDrawOrder, TableIsMadeOnlyWhenAskedAndRefusesForeignIds) {
    EXPECT_EQ(orderIn(db), "eKeyNotFound");
    AcDbBlockTableRecord* ms = nullptr;
    ASSERT_EQ(acdbOpenObject(ms, db->modelSpaceId(), AcDb::kForRead), Acad::eOk);
    AcDbSortentsTable* table = nullptr;
    EXPECT_EQ(ms->getSortentsTable(table, AcDb::kForWrite, true), Acad::eNotOpenForWrite);
    ms->close();

    table = openTable(AcDb::kForWrite);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->blockId(), db->modelSpaceId());
    const AcDbObjectId other = addCustom(L"NOT_AN_ENTITY");
    EXPECT_EQ(table->moveToTop(AcDbObjectIdArray{other}), Acad::eInvalidInput);
    EXPECT_EQ(table->moveAbove(ids("1"), m_ids[1]), Acad::eInvalidInput); // target among the moved
    bool before = false;
    ASSERT_EQ(table->moveToBottom(ids("2")), Acad::eOk);
    ASSERT_EQ(table->firstEntityIsDrawnBeforeSecond(m_ids[2], m_ids[0], before), Acad::eOk);
    EXPECT_TRUE(before);
    const AcDbObjectId tableId = table->objectId();
    table->close();
    // The two refused moves left no trace: 0123 with 2 sent to the bottom is 2013.
    EXPECT_EQ(orderIn(db), "2013");

    // The table lies in the block's extension dictionary under its key.
    ASSERT_EQ(acdbOpenObject(ms, db->modelSpaceId(), AcDb::kForRead), Acad::eOk);
    AcDbDictionary* dict = nullptr;
    ASSERT_EQ(acdbOpenObject(dict, ms->extensionDictionary(), AcDb::kForRead), Acad::eOk);
    AcDbObjectId found;
    EXPECT_EQ(dict->getAt(L"ACAD_SORTENTS", found), Acad::eOk);
    EXPECT_EQ(found, tableId);
    dict->close();
    ms->close();

    // An erased entity drops out of the order and of the filed table.
    DbTestEntity* e = nullptr;
    ASSERT_EQ(acdbOpenObject(e, m_ids[2], AcDb::kForWrite), Acad::eOk);
    e->erase();
    e->close();
    EXPECT_EQ(orderIn(db), "013");
}

TEST_F(DbDrawOrder, DxfCarriesTheSortHandles) {
    AcDbSortentsTable* table = openTable(AcDb::kForWrite);
    ASSERT_NE(table, nullptr);
    // The order becomes 1230. With own handles h0 < h1 < h2 < h3, the first drawn gets the
    // smallest: 1 takes h0, 2 takes h1, 3 takes h2 and 0 takes h3.
    ASSERT_EQ(table->moveToTop(ids("0")), Acad::eOk);
    table->close();
    std::string dxf;
    ASSERT_EQ(cvdb::dxfOutString(db, dxf), Acad::eOk);
    // The searches below start here, so an equal pair earlier in the export cannot satisfy them.
    const size_t at = dxf.find("SORTENTSTABLE\n");
    ASSERT_NE(at, std::string::npos);
    auto hex = [](AcDbObjectId id) {
        std::string s;
        for (wchar_t c : id.handle().text())
            s += static_cast<char>(c);
        return s;
    };
    // Entity 0 takes the last handle; the others move down by one.
    const std::string pairs = "331\n" + hex(m_ids[0]) + "\n  5\n" + hex(m_ids[3]) + "\n";
    const size_t block = dxf.find("330\n" + hex(db->modelSpaceId()) + "\n", at);
    EXPECT_NE(block, std::string::npos);
    EXPECT_NE(dxf.find(pairs, at), std::string::npos) << dxf.substr(at, 400);
}

class DbLegacyGroup : public DbTest {
protected:
    // Files the group under the name and closes both objects. The drawing owns the group once
    // setAt has taken it, but it is still open, so it is closed here and not deleted.
    AcDbObjectId addGroup(const ACHAR* name, AcDbGroup* group) {
        AcDbDictionary* groups = nullptr;
        AcDbObjectId id;
        EXPECT_EQ(db->getGroupDictionary(groups, AcDb::kForWrite), Acad::eOk);
        EXPECT_EQ(groups->setAt(name, group, id), Acad::eOk);
        groups->close();
        group->close();
        return id;
    }
    // Lists the members in the order the group's iterator gives them. The iterator is the caller's
    // to delete. A group that cannot be opened gives an empty list, the same as one without
    // members.
    static std::vector<AcDbObjectId> members(AcDbObjectId groupId) {
        std::vector<AcDbObjectId> out;
        AcDbGroup* g = nullptr;
        if (acdbOpenObject(g, groupId, AcDb::kForRead) != Acad::eOk) return out;
        AcDbGroupIterator* it = g->newIterator();
        for (; !it->done(); it->next())
            out.push_back(it->objectId());
        delete it;
        g->close();
        return out;
    }
};

TEST_F(DbLegacyGroup, MembersAreEditedInOrderAndFiled) {
    const AcDbObjectId a = addPoint(1, 0), b = addPoint(2, 0), c = addPoint(3, 0);
    // The constructor takes the description; the name that getName reports below is the dictionary
    // key.
    const AcDbObjectId groupId = addGroup(L"TEILE", new AcDbGroup(L"Alte Gruppe"));
    const AcDbObjectId notEntity = addCustom(L"NOT_AN_ENTITY");

    AcDbGroup* g = nullptr;
    ASSERT_EQ(acdbOpenObject(g, groupId, AcDb::kForWrite), Acad::eOk);
    struct Step {
        const char* what;
        Acad::ErrorStatus status;
    };
    // The calls run while the array is built, and a braced list is evaluated from left to right,
    // so the rows happen in the order written. The group grows from a to a c and then a b c; four
    // refused calls change nothing; removing c leaves a b, its second removal is refused, and
    // prepending gives c a b.
    const Step steps[] = {
        {"append a", g->append(a)},
        {"append c", g->append(c)},
        {"insert b before c", g->insertAt(1, b)},
        {"append a again", g->append(a)},
        {"append a non-entity", g->append(notEntity)},
        {"append the null id", g->append(AcDbObjectId())},
        {"insert past the end", g->insertAt(9, b)},
        {"remove c", g->remove(c)},
        {"remove c again", g->remove(c)},
        {"prepend c", g->prepend(c)},
    };
    // Matched to steps by index, so a new row there needs its status at the same place here.
    const Acad::ErrorStatus expected[] = {
        Acad::eOk,           Acad::eOk,           Acad::eOk, Acad::eAlreadyInGroup, Acad::eNotAnEntity,
        Acad::eInvalidInput, Acad::eInvalidIndex, Acad::eOk, Acad::eNotInGroup,     Acad::eOk};
    for (size_t i = 0; i < std::size(steps); ++i)
        EXPECT_EQ(steps[i].status, expected[i]) << steps[i].what;
    EXPECT_EQ(g->numEntities(), 3u);
    Adesk::UInt32 index = 0;
    EXPECT_EQ(g->getIndex(b, index), Acad::eOk);
    EXPECT_EQ(index, 2u);
    ACHAR* name = nullptr;
    ASSERT_EQ(g->getName(name), Acad::eOk);
    EXPECT_STREQ(name, L"TEILE");
    delete[] name;
    g->close();
    EXPECT_EQ(members(groupId), (std::vector<AcDbObjectId>{c, a, b}));

    // Erased members are not counted or visited.
    DbTestEntity* e = nullptr;
    ASSERT_EQ(acdbOpenObject(e, a, AcDb::kForWrite), Acad::eOk);
    e->erase();
    e->close();
    EXPECT_EQ(members(groupId), (std::vector<AcDbObjectId>{c, b}));

    std::vector<unsigned char> bytes;
    ASSERT_EQ(cvdb::writeDwgBytes(db, bytes), Acad::eOk);
    AcDbDatabase reread(false);
    ASSERT_EQ(cvdb::readDwgBytes(&reread, bytes), Acad::eOk);
    AcDbDictionary* groups = nullptr;
    ASSERT_EQ(reread.getGroupDictionary(groups, AcDb::kForRead), Acad::eOk);
    AcDbObjectId again;
    ASSERT_EQ(groups->getAt(L"TEILE", again), Acad::eOk);
    groups->close();
    // Object ids belong to one database, so the reread members are compared by handle, which the
    // file keeps.
    std::vector<Adesk::UInt64> handles;
    for (const AcDbObjectId& id : members(again))
        handles.push_back(id.handle().value());
    EXPECT_EQ(handles, (std::vector<Adesk::UInt64>{c.handle().value(), b.handle().value()}));
    ASSERT_EQ(acdbOpenObject(g, again, AcDb::kForRead), Acad::eOk);
    EXPECT_STREQ(g->description(), L"Alte Gruppe");
    EXPECT_TRUE(g->isSelectable());
    g->close();

    std::string dxf;
    ASSERT_EQ(cvdb::dxfOutString(db, dxf), Acad::eOk);
    const size_t at = dxf.find("\nGROUP\n");
    ASSERT_NE(at, std::string::npos);
    EXPECT_NE(dxf.find("AcDbGroup\n300\nAlte Gruppe\n 70\n0\n 71\n1\n340\n", at), std::string::npos)
        << dxf.substr(at, 300);
}

// The rotated dimension is a kind of its own beside the aligned one.
TEST(DbDimensionTree, RotatedIsNoAlignedDimension) {
    // Both kinds derive straight from AcDbDimension, so the cast below must give null although
    // both objects are dimensions.
    EXPECT_EQ(AcDbRotatedDimension::desc()->myParent(), AcDbDimension::desc());
    EXPECT_EQ(AcDbAlignedDimension::desc()->myParent(), AcDbDimension::desc());
    AcDbRotatedDimension rotated(0.0, AcGePoint3d(0, 0, 0), AcGePoint3d(30, 40, 0), AcGePoint3d(0, 50, 0));
    EXPECT_EQ(AcDbAlignedDimension::cast(&rotated), nullptr);
    double m = 0;
    ASSERT_EQ(rotated.measurement(m), Acad::eOk);
    // At rotation 0 the length is taken along x, from 0 to 30.
    EXPECT_DOUBLE_EQ(m, 30.0);
    AcDbAlignedDimension aligned(AcGePoint3d(0, 0, 0), AcGePoint3d(30, 40, 0), AcGePoint3d(0, 50, 0));
    ASSERT_EQ(aligned.measurement(m), Acad::eOk);
    // Here it is the distance between the two points, the root of 900 + 1600.
    EXPECT_DOUBLE_EQ(m, 50.0);
}

} // namespace
