// Acting on a group's members at once: the zoom window, the draw order, the
// origin from the first curve, and the whole-tree redraw that a reactor may
// ask for again while it runs.
#include <gtest/gtest.h>

#include "CvdbGroups.h"
#include "db/AcDbDictionary.h"
#include "db/AcDbObjectReactor.h"
#include "db/AcDbSortentsTable.h"
#include "db/DbDatabase.h"
#include "ed/DocState.h"

namespace {

// Checks what group-wide display calls leave behind, each test building its groups and lines in
// the fixture's drawing and then calling the group manager on them. Results are read back where
// they land: command strings queued on the document, the model space's sort table, the origin
// marker, entity colours, and a running count of graphics requests. The helpers only read that
// state, except the one that makes lines. Several tests are sequences in which each expected value
// builds on the calls before it, so steps can't be reordered freely.
class CvdbGroupDisplay : public CvdbGroups {
protected:
    // Copies the texts without emptying the queue, so a string queued early in a test still shows
    // in later calls.
    std::vector<std::wstring> Queued() const {
        std::vector<std::wstring> out;
        for (const ed::QueuedString& q : ed::DocAccess::state(*m_doc).queued)
            out.push_back(q.text);
        return out;
    }
    // The sort table reorders a copy of the ids in place. Passing false means no table is created,
    // so with none present the ids come back in the order given.
    AcDbObjectIdArray DrawOrder(const AcDbObjectIdArray& ids) const {
        AcDbObjectIdArray order = ids;
        AcDbBlockTableRecord* ms = nullptr;
        EXPECT_EQ(acdbOpenObject(ms, Db()->modelSpaceId(), AcDb::kForRead), Acad::eOk);
        AcDbSortentsTable* table = nullptr;
        if (ms && ms->getSortentsTable(table, AcDb::kForRead, false) == Acad::eOk) {
            table->getRelativeDrawOrder(order);
            table->close();
        }
        if (ms) ms->close();
        return order;
    }
    AcDbObjectId LineFrom(const AcGePoint3d& a, const AcGePoint3d& b) {
        const AcDbObjectId id = Line();
        AcDbLine* line = nullptr;
        // EXPECT rather than ASSERT, because a fatal gtest assertion can't be used in a function
        // that returns a value.
        EXPECT_EQ(acdbOpenObject(line, id, AcDb::kForWrite), Acad::eOk);
        line->setStartPoint(a);
        line->setEndPoint(b);
        line->close();
        return id;
    }
};

TEST_F(CvdbGroupDisplay, ZoomWindowWithMargin) {
    const AcDbObjectId g = Group(L"G");
    Join(g, {LineFrom(AcGePoint3d(0, 0, 0), AcGePoint3d(100, 50, 0))});
    const AcDbObjectId empty = Group(L"E");
    AcDbDictionary* dict = nullptr;
    ASSERT_EQ(acdbOpenObject(dict, empty, AcDb::kForRead), Acad::eOk);
    // An empty group is no error: the call returns eOk but queues nothing.
    EXPECT_EQ(Gm()->ZoomGroup(dict, 5), Acad::eOk);
    dict->close();
    EXPECT_TRUE(Queued().empty());
    ASSERT_EQ(acdbOpenObject(dict, g, AcDb::kForRead), Acad::eOk);
    EXPECT_EQ(Gm()->ZoomGroup(dict, 5), Acad::eOk);
    dict->close();
    // The whole queue is compared, so this also proves the empty group added nothing. The line's
    // box 0,0 to 100,50 grows by the margin 5 on each side: 0 - 5 = -5, 100 + 5 = 105, 50 + 5 =
    // 55. The trailing space acts as Enter on the command line.
    EXPECT_EQ(Queued(), std::vector<std::wstring>({L"'_zoom _w -5.000000,-5.000000 105.000000,55.000000 "}));
}

TEST_F(CvdbGroupDisplay, DrawOrderAboveAndBelowAnotherGroup) {
    SetGroupMode(1);
    const AcDbObjectId h1 = Line(1), h2 = Line(2), x = Line(3), g1 = Line(4), g2 = Line(5);
    const AcDbObjectId g = Group(L"G"), h = Group(L"H");
    Join(g, {g1, g2});
    Join(h, {h1, h2});
    // Always passed in creation order, so a different order in the result comes from the sort
    // table.
    const AcDbObjectIdArray all{h1, h2, x, g1, g2};
    ASSERT_EQ(Gm()->ChangeDrawOrder(g, h, true), Acad::eOk);
    // With true the members of g move directly before those of h and keep their own order; x stays
    // behind both.
    EXPECT_EQ(DrawOrder(all), (AcDbObjectIdArray{g1, g2, h1, h2, x}));
    ASSERT_EQ(Gm()->ChangeDrawOrder(g, h, false), Acad::eOk);
    // With false g lands directly after h but still before x, so it was placed relative to h and
    // not sent to the end.
    EXPECT_EQ(DrawOrder(all), (AcDbObjectIdArray{h1, h2, g1, g2, x}));
    // No other group while the root is actual: the very top or bottom.
    ASSERT_EQ(Gm()->ChangeDrawOrder(h, AcDbObjectId(), false), Acad::eOk);
    EXPECT_EQ(DrawOrder(all), (AcDbObjectIdArray{g1, g2, x, h1, h2}));
    // x is a single line and not a group; a plain entity id is accepted too, and true puts it
    // first.
    ASSERT_EQ(Gm()->ChangeDrawOrder(x, AcDbObjectId(), true), Acad::eOk);
    EXPECT_EQ(DrawOrder(all).first(), x);
}

TEST_F(CvdbGroupDisplay, OriginFromTheFirstCurve) {
    const AcDbObjectId g = Group(L"G"), k = Group(L"K", g);
    Join(k, {LineFrom(AcGePoint3d(10, 20, 0), AcGePoint3d(30, 40, 0))});
    // Starts away from zero so that the next check proves the call writes the point even when no
    // origin has been set.
    AcGePoint3d at(9, 9, 9);
    ASSERT_EQ(Gm()->GetGroupOrigin(g, at), Acad::eOk);
    EXPECT_EQ(at, AcGePoint3d::kOrigin);
    // The child's line serves when the group has no curve of its own.
    ASSERT_EQ(Gm()->SetGroupOrigin(g, nullptr, nullptr), Acad::eOk);
    ASSERT_EQ(Gm()->GetGroupOrigin(g, at), Acad::eOk);
    // The line's start point, not its end at 30,40,0.
    EXPECT_EQ(at, AcGePoint3d(10, 20, 0));
    AcDbObjectId marker;
    ASSERT_EQ(Gm()->GetGroupBlockRef(g, marker), Acad::eOk);
    EXPECT_EQ(marker, OriginOf(g));
    const AcDbObjectId none = Group(L"N");
    // Without a curve in the group the call fails and leaves no marker behind.
    EXPECT_EQ(Gm()->SetGroupOrigin(none, nullptr, nullptr), Acad::eNoCurveFound);
    EXPECT_TRUE(OriginOf(none).isNull());
}

// A reactor that asks for a whole-tree redraw when its entity changes, as
// one that the redraw itself triggers would.
class RedrawAgain : public AcDbObjectReactor {
public:
    explicit RedrawAgain(GroupManager* gm) : m_gm(gm) {}
    void modified(const AcDbObject*) override {
        ++calls;
        // The result is stored for the test to check later. If the running redraw did not turn
        // this call away, the nested redraw could change the entity again and come back here
        // without end.
        results.push_back(m_gm->RedrawGroups(nullptr));
    }
    int calls = 0;
    std::vector<Acad::ErrorStatus> results;

private:
    // Not owned; the manager must outlive the time the reactor is attached.
    GroupManager* m_gm;
};

TEST_F(CvdbGroupDisplay, RedrawDrawsEachMemberOnceAndIsNotReentered) {
    const AcDbObjectId g = Group(L"G"), k = Group(L"K", g);
    const AcDbObjectId a = Line(1), b = Line(2);
    Join(g, {a});
    Join(k, {b});
    // The graphics requests of one whole-tree redraw, without the reactor.
    int before = cvdb::graphicsRequestCount(Db());
    ASSERT_EQ(Gm()->RedrawGroups(nullptr), Acad::eOk);
    // The counter keeps running, so one redraw's cost is a difference of two readings.
    const int once = cvdb::graphicsRequestCount(Db()) - before;
    // At least one request each for a and b, which means the child group is drawn too.
    EXPECT_GE(once, 2);

    RedrawAgain reactor(Gm());
    AcDbEntity* ent = nullptr;
    ASSERT_EQ(acdbOpenObject(ent, a, AcDb::kForWrite), Acad::eOk);
    ent->addReactor(&reactor);
    ent->close();
    // Read again after attaching, so requests caused by opening and closing the entity are not
    // counted.
    before = cvdb::graphicsRequestCount(Db());
    ASSERT_EQ(Gm()->RedrawGroups(nullptr), Acad::eOk);
    EXPECT_EQ(cvdb::graphicsRequestCount(Db()) - before, once);
    // Without at least one notification, the equal counts above would prove nothing about nested
    // calls.
    EXPECT_GE(reactor.calls, 1);
    for (Acad::ErrorStatus es : reactor.results)
        EXPECT_EQ(es, Acad::eOk);
    ASSERT_EQ(acdbOpenObject(ent, a, AcDb::kForWrite), Acad::eOk);
    // The entity holds a bare pointer to a reactor on this stack, so it must be detached before
    // the test returns.
    ent->removeReactor(&reactor);
    ent->close();
}

TEST_F(CvdbGroupDisplay, MarkingAndBack) {
    const AcDbObjectId a = Line(1), b = Line(2);
    AcDbEntity* ent = nullptr;
    ASSERT_EQ(acdbOpenObject(ent, a, AcDb::kForWrite), Acad::eOk);
    // A known colour of its own makes both the marking and the return visible.
    ent->setColorIndex(4);
    ent->close();
    auto colorOf = [](AcDbObjectId id) {
        AcDbEntity* e = nullptr;
        // Not a valid colour index, so a failed open can't pass for the expected 4.
        int color = -1;
        if (acdbOpenObject(e, id, AcDb::kForRead) == Acad::eOk) {
            color = e->colorIndex();
            e->close();
        }
        return color;
    };
    EXPECT_EQ(Gm()->BlinkEntities(nullptr, true), Acad::eNullObjectPointer);
    TheCorvaneVars(AcDb::kForWrite, m_doc)->SetGroupColor(0, true);
    AcDbObjectIdArray ids{a, b};
    Gm()->BlinkEntities(&ids, true);
    EXPECT_NE(colorOf(a), 4);
    // Marking gives both entities one colour, although a was set to 4 beforehand.
    EXPECT_EQ(colorOf(a), colorOf(b));
    // Back by the display the setting GroupColor gives.
    Gm()->BlinkEntities(&ids, false);
    EXPECT_EQ(colorOf(a), 4);
}

} // namespace
