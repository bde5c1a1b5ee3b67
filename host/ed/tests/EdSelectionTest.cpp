// Selection sets, filters, the pick-first set and entity picks.
#include "EdFixture.h"
#include "ed/SelectionSets.h"

namespace {

// A group-0 type filter.
resbuf* typeFilter(const wchar_t* types) {
    // A 0 in the code position ends the argument list of acutBuildList, so group 0 cannot be
    // passed directly. The string is built as RTSTR and relabelled afterwards. The caller releases
    // the list with acutRelRb.
    resbuf* f = acutBuildList(RTSTR, types, 0);
    f->restype = 0;
    return f;
}

// Counts notifications only. The editor is given a pointer to it, so a test has to remove it
// before the object goes out of scope.
class PickfirstLog : public AcEditorReactor {
public:
    void pickfirstModified() override { ++count; }
    int count = 0;
};

// Every test starts from three entities in this order: the line (0,0)-(10,0), the circle of radius
// 5 around (50,50), and the line (100,100)-(110,100). The expected counts, the snap results and
// the first and last entity names depend on both places and order.
class EdSelection : public EdTest {
protected:
    void SetUp() override {
        EdTest::SetUp();
        // LINE goes on asking for points until Enter, while CIRCLE ends by itself with the radius.
        m_input.push(L"_line").push(L"0,0").push(L"10,0").enter();
        m_input.push(L"_circle").push(L"50,50").push(L"5");
        m_input.push(L"_line").push(L"100,100").push(L"110,100").enter();
        run();
        ASSERT_EQ(entityCount(), 3);
    }
};

TEST_F(EdSelection, ModesAndFilters) {
    ads_name ss;
    Adesk::Int32 n = 0;
    ASSERT_EQ(acedSSGet(L"_X", nullptr, nullptr, nullptr, ss), RTNORM);
    acedSSLength(ss, &n);
    EXPECT_EQ(n, 3);
    acedSSFree(ss);

    // Two of the three entities are lines, so the filter drops just the circle.
    resbuf* filter = typeFilter(L"LINE");
    ASSERT_EQ(acedSSGet(L"_X", nullptr, nullptr, filter, ss), RTNORM);
    acedSSLength(ss, &n);
    EXPECT_EQ(n, 2);
    acedSSFree(ss);
    acutRelRb(filter);
    // The comma separates alternatives. Neither kind is in the drawing, and as no set is made
    // there is none to free.
    filter = typeFilter(L"ARC,ELLIPSE");
    EXPECT_EQ(acedSSGet(L"_X", nullptr, nullptr, filter, ss), RTERROR) << "nothing selected: no set";
    acutRelRb(filter);

    // The window from -1 to 60 holds the first line and the whole circle, which spans 45 to 55.
    // The line at 100 is outside.
    ads_point a = {-1, -1, 0}, b = {60, 60, 0};
    ASSERT_EQ(acedSSGet(L"_W", a, b, nullptr, ss), RTNORM);
    acedSSLength(ss, &n);
    EXPECT_EQ(n, 2);
    acedSSFree(ss);
    // The corner (48,48) is about 2.8 from the circle's centre, less than the radius of 5, so the
    // circle's curve runs through the box. The line is inside it from x = 5 to 10.
    ads_point c = {5, -1, 0}, d = {48, 48, 0};
    ASSERT_EQ(acedSSGet(L"_C", c, d, nullptr, ss), RTNORM);
    acedSSLength(ss, &n);
    EXPECT_EQ(n, 2) << "crossing takes the line and the circle it touches";
    acedSSFree(ss);
    // Each successful query above was paired with a free, so a count above zero means a set
    // leaked, perhaps from the query that found nothing.
    EXPECT_EQ(ed::selectionSetCount(), 0);
}

// Polygon selections: a window polygon takes what lies inside; a crossing
// polygon also what runs through it with no end inside (the line (0,0)-(10,0)
// through a square whose corners are all off the line).
TEST_F(EdSelection, PolygonWindowAndCrossing) {
    // Returns how many entities the mode finds for these corners, 0 also when no set comes back.
    // The corners travel as a chain of RT3DPOINT buffers in place of the first point.
    auto select = [](const wchar_t* mode, std::initializer_list<std::pair<double, double>> corners) {
        resbuf* points = nullptr;
        resbuf** link = &points;
        for (const auto& [x, y] : corners) {
            resbuf* item = acutNewRb(RT3DPOINT);
            item->resval.rpoint[0] = x;
            item->resval.rpoint[1] = y;
            item->resval.rpoint[2] = 0;
            *link = item;
            // The link moves on to the new tail, so the corners keep their order. On the first
            // pass it points at the list head itself.
            link = &item->rbnext;
        }
        ads_name ss;
        Adesk::Int32 n = 0;
        // Only a successful call yields a set to measure and free; otherwise n stays 0.
        if (acedSSGet(mode, points, nullptr, nullptr, ss) == RTNORM) {
            acedSSLength(ss, &n);
            acedSSFree(ss);
        }
        acutRelRb(points);
        return n;
    };
    // Rows count from 0. In row 2 the square starts at y = 1, above the line. In row 4 the corner
    // (52,52) is about 2.8 from the centre, so the edge crosses the circle. In row 6 the corner
    // (46,46) is about 5.7 away, outside the radius of 5 though inside the circle's box. In row 8
    // the fence passes about 6.4 from the centre.
    const struct {
        const wchar_t* mode;
        std::initializer_list<std::pair<double, double>> corners;
        int found;
    } kCases[] = {
        {L"_WP", {{2, -2}, {8, -2}, {8, 2}, {2, 2}}, 0},
        {L"_CP", {{2, -2}, {8, -2}, {8, 2}, {2, 2}}, 1},
        {L"_CP", {{2, 1}, {8, 1}, {8, 3}, {2, 3}}, 0},
        {L"_WP", {{-1, -1}, {60, -1}, {60, 60}, {-1, 60}}, 2},
        {L"_CP", {{20, 20}, {52, 20}, {52, 52}, {20, 52}}, 1},
        // The line lies on the window polygon's top edge: inside.
        {L"_WP", {{-5, -10}, {15, -10}, {15, 0}, {-5, 0}}, 1},
        // The square holds a corner of the circle's box, not the circle.
        {L"_CP", {{40, 40}, {46, 40}, {46, 46}, {40, 46}}, 0},
        // A fence across the line; one across the circle's box beside it.
        {L"_F", {{-1, -1}, {11, 1}}, 1},
        {L"_F", {{44, 47}, {47, 44}}, 0},
    };
    int row = 0;
    for (const auto& c : kCases) {
        EXPECT_EQ(select(c.mode, c.corners), c.found) << "row " << row;
        ++row;
    }
}

TEST_F(EdSelection, InteractiveSelectionWithRemove) {
    // Takes everything, switches to removing, and picks the circle at its rightmost point (55,50).
    // Enter ends the selection with the two lines left.
    m_input.push(L"all").push(L"r").push(L"55,50").enter();
    ads_name ss;
    ASSERT_EQ(acedSSGet(nullptr, nullptr, nullptr, nullptr, ss), RTNORM);
    Adesk::Int32 n = 0;
    acedSSLength(ss, &n);
    EXPECT_EQ(n, 2);
    for (Adesk::Int32 i = 0; i < n; ++i) {
        ads_name e;
        ASSERT_EQ(acedSSName(ss, i, e), RTNORM);
        resbuf* data = acdbEntGet(e);
        ASSERT_NE(data, nullptr);
        // The list opens with the entity name under -1, and the type string follows in the second
        // buffer.
        EXPECT_EQ(data->restype, -1);
        EXPECT_STREQ(data->rbnext->resval.rstring, L"LINE");
        acutRelRb(data);
    }
    ads_name e;
    // Members are numbered from 0, so n is one past the last.
    EXPECT_EQ(acedSSName(ss, n, e), RTERROR);
    acedSSFree(ss);
    EXPECT_EQ(acedSSFree(ss), RTERROR) << "a freed set is gone";
    // The queued cancel answers the next selection prompt, which must report RTCAN and not an
    // empty result.
    m_input.cancel();
    EXPECT_EQ(acedSSGet(nullptr, nullptr, nullptr, nullptr, ss), RTCAN);
}

TEST_F(EdSelection, AddDelAndPickfirst) {
    PickfirstLog log;
    acedEditor->addReactor(&log);
    ads_name ss, line;
    // With neither an entity nor a set given, the call makes a new empty set. Starting n at -1
    // shows that the length of 0 was really written.
    ASSERT_EQ(acedSSAdd(nullptr, nullptr, ss), RTNORM);
    Adesk::Int32 n = -1;
    acedSSLength(ss, &n);
    EXPECT_EQ(n, 0);
    ASSERT_EQ(acdbEntLast(line), RTNORM);
    // The same name serves as source and result, so the set grows in place. The second add of the
    // line succeeds as well but must not raise the length.
    EXPECT_EQ(acedSSAdd(line, ss, ss), RTNORM);
    EXPECT_EQ(acedSSAdd(line, ss, ss), RTNORM);
    acedSSLength(ss, &n);
    EXPECT_EQ(n, 1) << "no duplicates";
    EXPECT_EQ(acedSSMemb(line, ss), RTNORM);
    EXPECT_EQ(acedSSSetFirst(ss, ss), RTNORM);
    EXPECT_EQ(log.count, 1);
    // The implied set gets its own name and is freed on its own; ss stays usable afterwards.
    ads_name implied;
    ASSERT_EQ(acedSSGet(L"_I", nullptr, nullptr, nullptr, implied), RTNORM);
    acedSSFree(implied);
    // ERASE takes the pick-first set at once.
    m_input.push(L"_erase");
    run();
    EXPECT_EQ(entityCount(), 2);
    // The second notification comes while ERASE runs.
    EXPECT_EQ(log.count, 2);
    // Erasing the line did not take it out of ss, so the first removal succeeds. The second finds
    // no such member.
    EXPECT_EQ(acedSSDel(line, ss), RTNORM);
    EXPECT_EQ(acedSSDel(line, ss), RTERROR);
    acedSSFree(ss);
    // The reactor is a local variable, so it has to be unregistered before the test returns.
    acedEditor->removeReactor(&log);
}

TEST_F(EdSelection, EntSelPicksTheNearestWithinThePickBox) {
    // The first point is 0.1 above the circle's top at (50,55), close enough to pick it. The
    // second has nothing near.
    m_input.push(L"50,55.1").push(L"200,200");
    ads_name e;
    ads_point p;
    ASSERT_EQ(acedEntSel(L"\nSelect: ", e, p), RTNORM);
    resbuf* data = acdbEntGet(e);
    EXPECT_STREQ(data->rbnext->resval.rstring, L"CIRCLE");
    acutRelRb(data);
    EXPECT_EQ(acedEntSel(L"\nSelect: ", e, p), RTERROR) << "a pick on nothing";
}

TEST_F(EdSelection, ObjectSnaps) {
    // The cursor is close to the end (10,0) but not on it, so an exact 10 proves that the point
    // was snapped.
    ads_point p = {9.9, 0.2, 0}, r;
    ASSERT_EQ(acedOsnap(p, L"_END", r), RTNORM);
    EXPECT_DOUBLE_EQ(r[0], 10);
    ads_point q = {5.2, 0.1, 0};
    ASSERT_EQ(acedOsnap(q, L"_MID", r), RTNORM);
    EXPECT_DOUBLE_EQ(r[0], 5);
    // The cursor is near the circle's curve, not its centre. The snap finds the circle by its
    // curve and answers with the centre.
    ads_point c = {55, 50.1, 0};
    ASSERT_EQ(acedOsnap(c, L"_CEN", r), RTNORM);
    EXPECT_DOUBLE_EQ(r[0], 50);
    // No entity is near this point, so there is nothing to snap to.
    ads_point far = {300, 300, 0};
    EXPECT_EQ(acedOsnap(far, L"_END", r), RTERROR);
}

} // namespace

namespace {

TEST_F(EdSelection, EntityDataListsGeometry) {
    ads_name first, next;
    // A null name starts at the first entity, here the line from the set-up; passing a name gives
    // the one after it.
    ASSERT_EQ(acdbEntNext(nullptr, first), RTNORM);
    resbuf* data = acdbEntGet(first);
    std::vector<int> codes;
    for (resbuf* rb = data; rb; rb = rb->rbnext)
        codes.push_back(rb->restype);
    // The order counts as well as the codes: name, type, handle, layer, start, end and normal. No
    // 62 appears for this line, which was given no colour of its own.
    EXPECT_EQ(codes, (std::vector<int>{-1, 0, 5, 8, 10, 11, 210}));
    for (resbuf* rb = data; rb; rb = rb->rbnext) {
        if (rb->restype == 11) {
            EXPECT_EQ(rb->resval.rpoint[0], 10);
        }
    }
    acutRelRb(data);
    ASSERT_EQ(acdbEntNext(first, next), RTNORM);
    data = acdbEntGet(next);
    // Starts false, so the check also fails when the list has no group 40 at all.
    bool radius = false;
    for (resbuf* rb = data; rb; rb = rb->rbnext)
        if (rb->restype == 40) radius = rb->resval.rreal == 5;
    EXPECT_TRUE(radius);
    acutRelRb(data);
    // Deleting by name, and deleting again brings it back.
    EXPECT_EQ(acdbEntDel(next), RTNORM);
    EXPECT_EQ(entityCount(), 2);
    // The name stays valid for the erased entity, which is what lets the second call restore it.
    EXPECT_EQ(acdbEntDel(next), RTNORM);
    EXPECT_EQ(entityCount(), 3);
}

} // namespace

namespace {

TEST_F(EdSelection, IntersectionAndPerpendicularSnaps) {
    // The vertical line crosses the first line of the set-up at (5,0), the one intersection near
    // the cursor below.
    m_input.push(L"_line").push(L"5,-5").push(L"5,5").enter();
    run();
    ads_point p = {5.3, 0.2, 0}, r;
    ASSERT_EQ(acedOsnap(p, L"_INT", r), RTNORM);
    EXPECT_NEAR(r[0], 5, 1e-9);
    EXPECT_NEAR(r[1], 0, 1e-9);
    m_input.push(L"3,7"); // the last point
    ads_point last;
    // Reading the queued point makes (3,7) the last point, from which the perpendicular snap below
    // is measured.
    ASSERT_EQ(acedGetPoint(nullptr, L"", last), RTNORM);
    // The foot of the perpendicular from (3,7) on x = 5 is (5,7), beyond the line's end at y = 5.
    ads_point q = {4.9, 3, 0}; // nearer to the vertical line than to the horizontal one
    ASSERT_EQ(acedOsnap(q, L"_PER", r), RTNORM);
    EXPECT_NEAR(r[0], 5, 1e-9);
    EXPECT_NEAR(r[1], 7, 1e-9) << "extended to meet the perpendicular";
}

} // namespace

namespace {

using EdAdsLists = EdTest;

TEST_F(EdAdsLists, EntMakeEntModAndTables) {
    ads_point a = {0, 0, 0}, b = {10, 5, 0};
    // RTDXF0 stands for group 0, since a plain 0 would end the list. The rest sets layer 0, colour
    // 1 and the two end points.
    resbuf* line = acutBuildList(RTDXF0, L"LINE", 8, L"0", 62, 1, 10, a, 11, b, 0);
    ASSERT_EQ(acdbEntMake(line), RTNORM);
    acutRelRb(line);
    ads_name last;
    ASSERT_EQ(acdbEntLast(last), RTNORM);
    resbuf* data = acdbEntGet(last);
    int color = 0;
    for (resbuf* rb = data; rb; rb = rb->rbnext)
        if (rb->restype == 62) color = rb->resval.rint;
    EXPECT_EQ(color, 1);
    // Move the end point through the data list.
    for (resbuf* rb = data; rb; rb = rb->rbnext)
        if (rb->restype == 11) rb->resval.rpoint[0] = 20;
    // The list is only a copy of the entity's data. The edit reaches the drawing through this
    // call, and the list is then read afresh to prove it.
    EXPECT_EQ(acdbEntMod(data), RTNORM);
    acutRelRb(data);
    data = acdbEntGet(last);
    for (resbuf* rb = data; rb; rb = rb->rbnext) {
        if (rb->restype == 11) {
            EXPECT_EQ(rb->resval.rpoint[0], 20);
        }
    }
    acutRelRb(data);

    // An unknown type and an invalid value must both be rejected by the call itself. The lists
    // remain the test's to release either way.
    resbuf* bad = acutBuildList(RTDXF0, L"NOSUCHTHING", 0);
    EXPECT_EQ(acdbEntMake(bad), RTREJ);
    acutRelRb(bad);
    resbuf* noRadius = acutBuildList(RTDXF0, L"CIRCLE", 10, a, 40, -1.0, 0);
    EXPECT_EQ(acdbEntMake(noRadius), RTREJ) << "a negative radius";
    acutRelRb(noRadius);

    // The 1 rewinds the table, so this is its first entry whatever was read before.
    resbuf* layer = acdbTblNext(L"LAYER", 1);
    ASSERT_NE(layer, nullptr);
    EXPECT_STREQ(layer->resval.rstring, L"LAYER");
    EXPECT_STREQ(layer->rbnext->resval.rstring, L"0");
    acutRelRb(layer);
    // The search is given the name in lower case and must still find the block. Its record carries
    // group -2, the name of the first entity in it.
    resbuf* ms = acdbTblSearch(L"BLOCK", L"*model_space", 0);
    ASSERT_NE(ms, nullptr);
    bool firstEntity = false;
    for (resbuf* rb = ms; rb; rb = rb->rbnext)
        if (rb->restype == -2) firstEntity = true;
    EXPECT_TRUE(firstEntity);
    acutRelRb(ms);
    EXPECT_EQ(acdbTblSearch(L"LAYER", L"NOSUCH", 0), nullptr);
    EXPECT_EQ(acdbTblNext(L"NOSUCHTABLE", 1), nullptr);
}

} // namespace
