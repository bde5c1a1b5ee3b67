// SelectionSet: the selecting members on a small drawing, the cut to the
// actual group, the pick-first operations, the nearest-entity searches and
// the life-cycle rules (PICKSTYLE, host sets freed).
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "CvdbGroups.h"
#include "cvacaddb/CvMessages.h"
#include "cvacaddb/SelectionSet.h"
#include "db/AcDbCircle.h"
#include "db/AcDbHatch.h"
#include "db/AcDbPoint.h"
#include "ge/AcGeMatrix3d.h"
#include "ed/SelectionSets.h"

namespace {

// Builds small drawings entity by entity, lets SelectionSet choose from them and reads the outcome
// back through ids, the host's pick-first set, the transcript and PICKSTYLE. The Add helpers put
// an entity into model space and return its id; Ids and Pickfirst turn a result into a vector, so
// a comparison checks the order as well as the content. SelectionSet objects are locals of the
// test bodies and are gone before TearDown counts the host sets. Tests that add entities for each
// case erase them again within the pass, because the next pass selects from the same drawing.
class CvdbSelection : public CvdbGroups {
protected:
    // The count comes before the base class's own teardown. The test body has returned by then and
    // its SelectionSet locals are destroyed, so a count above 0 means that a destructor or a
    // reselection did not give its host set back.
    void TearDown() override {
        EXPECT_EQ(ed::selectionSetCount(), 0) << "every host set freed";
        CvdbGroups::TearDown();
    }

    // Takes over the entity: after the append the database owns it and it is only closed here,
    // never deleted. Model space is closed as well, so that later selections and opens for write
    // find nothing held.
    AcDbObjectId Add(AcDbEntity* ent) {
        AcDbBlockTableRecord* ms = nullptr;
        AcDbObjectId id;
        EXPECT_EQ(acdbOpenObject(ms, Db()->modelSpaceId(), AcDb::kForWrite), Acad::eOk);
        // Without the block record nobody would own the entity, so it is deleted here and the
        // caller gets a null id.
        if (!ms) {
            delete ent;
            return id;
        }
        EXPECT_EQ(ms->appendAcDbEntity(id, ent), Acad::eOk);
        ent->close();
        ms->close();
        return id;
    }
    AcDbObjectId AddLine(double x1, double y1, double x2, double y2) {
        return Add(new AcDbLine(AcGePoint3d(x1, y1, 0), AcGePoint3d(x2, y2, 0)));
    }
    AcDbObjectId AddCircle(double x, double y, double r) {
        return Add(new AcDbCircle(AcGePoint3d(x, y, 0), AcGeVector3d::kZAxis, r));
    }
    AcDbObjectId AddPoint(double x, double y) { return Add(new AcDbPoint(AcGePoint3d(x, y, 0))); }

    // Copies the ids, so the result stays as it was when the set selects again.
    static std::vector<AcDbObjectId> Ids(SelectionSet& sel) {
        const AcDbObjectIdArray* ids = sel.GetEntities();
        return std::vector<AcDbObjectId>(ids->begin(), ids->end());
    }
    static std::vector<AcDbObjectId> Pickfirst() {
        std::vector<AcDbObjectId> out;
        for (const AcDbObjectId& id : ed::pickfirst())
            out.push_back(id);
        return out;
    }
    // The buffer starts zeroed: should the read fail, the expectation reports it and 0 is returned
    // rather than a stray value.
    static int PickStyle() {
        resbuf rb{};
        EXPECT_EQ(acedGetVar(L"PICKSTYLE", &rb), RTNORM);
        return rb.resval.rint;
    }
    // The type has to be RTSHORT to match the short member that is filled. The ASSERT leaves only
    // this helper; the calling test runs on after a failure.
    static void SetPickStyle(int value) {
        resbuf rb{};
        rb.restype = RTSHORT;
        rb.resval.rint = static_cast<short>(value);
        ASSERT_EQ(acedSetVar(L"PICKSTYLE", &rb), RTNORM);
    }
};

TEST_F(CvdbSelection, PickStyleIsOffWhileObjectsLiveAndRestoredInReverseOrder) {
    SetPickStyle(3);
    {
        // Each object saves the PICKSTYLE it finds and sets 0. The value runs 3, 0 (outer), 0
        // (inner saves 0), 0 (inner gone), 3 (outer gone), which works out only when the objects
        // go in the reverse order of their making.
        SelectionSet outer;
        EXPECT_EQ(PickStyle(), 0);
        {
            SelectionSet inner(L'W');
            EXPECT_EQ(PickStyle(), 0);
        }
        EXPECT_EQ(PickStyle(), 0) << "the inner object restores what it found: 0";
    }
    EXPECT_EQ(PickStyle(), 3);
}

TEST_F(CvdbSelection, BoxWindowCrossingAndPolygon) {
    const AcDbObjectId inside = AddLine(1, 1, 4, 1);
    // Runs from x = 4 to x = 20 and so leaves the box at x = 10: a window must refuse it, a
    // crossing selection must take it. The circle at (50, 50) touches neither.
    const AcDbObjectId crossing = AddLine(4, 2, 20, 2);
    AddCircle(50, 50, 2);
    SelectionSet window(L'W');
    ASSERT_EQ(window.SelectByBox(AcGePoint3d(0, 0, 0), AcGePoint3d(10, 10, 0)), RTNORM);
    EXPECT_EQ(Ids(window), (std::vector<AcDbObjectId>{inside}));
    // Without a type letter the set also takes what the box merely touches. The corners are handed
    // over in the opposite order here.
    SelectionSet cross;
    ASSERT_EQ(cross.SelectByBox(AcGePoint3d(10, 10, 0), AcGePoint3d(0, 0, 0)), RTNORM);
    EXPECT_EQ(Ids(cross), (std::vector<AcDbObjectId>{inside, crossing}));

    AcGePoint3dArray poly;
    poly.append(AcGePoint3d(0, 0, 0));
    poly.append(AcGePoint3d(10, 0, 0));
    poly.append(AcGePoint3d(10, 10, 0));
    poly.append(AcGePoint3d(0, 10, 0));
    // The polygon is the same square as the box. Both sets are used again, and a successful
    // selection replaces the former ids instead of adding to them, so the counts stay at 1 and 2.
    ASSERT_EQ(window.SelectByPoly(poly), RTNORM);
    EXPECT_EQ(Ids(window), (std::vector<AcDbObjectId>{inside}));
    ASSERT_EQ(cross.SelectByPoly(poly), RTNORM);
    EXPECT_EQ(window.GetNumEntities(), 1);
    EXPECT_EQ(cross.GetNumEntities(), 2);

    // A failed selection keeps the ids of the last good one.
    EXPECT_EQ(cross.SelectByBox(AcGePoint3d(200, 200, 0), AcGePoint3d(210, 210, 0)), RTERROR);
    EXPECT_EQ(cross.GetNumEntities(), 2);
    // A polygon without points is refused. Which error code comes back is left open; what counts
    // is that the two ids survive.
    AcGePoint3dArray none;
    EXPECT_NE(cross.SelectByPoly(none), RTNORM);
    EXPECT_EQ(cross.GetNumEntities(), 2);
}

TEST_F(CvdbSelection, SelectionsAreCutToTheActualGroupUnlessGroupSelectAll) {
    const AcDbObjectId member = AddLine(0, 0, 10, 0);
    const AcDbObjectId outside = AddLine(0, 5, 10, 5);
    const AcDbObjectId group = Group(L"Welle");
    Join(group, {member});
    {
        SelectionSet all;
        ASSERT_EQ(all.SelectByFilterOnly(), RTNORM);
        EXPECT_EQ(all.GetNumEntities(), 2) << "nothing is cut while the root is actual";
    }
    Gm()->SetNewActualGroup(group, false);
    // The box from (-1, -1) to (11, 6) encloses both lines, so it is the actual group and not the
    // geometry that removes the second one. After SetGroupSelectAll(1) the same box yields both.
    SelectionSet sel;
    ASSERT_EQ(sel.SelectByBox(AcGePoint3d(-1, -1, 0), AcGePoint3d(11, 6, 0)), RTNORM);
    EXPECT_EQ(Ids(sel), (std::vector<AcDbObjectId>{member}));
    sel.SetGroupSelectAll(1);
    ASSERT_EQ(sel.SelectByBox(AcGePoint3d(-1, -1, 0), AcGePoint3d(11, 6, 0)), RTNORM);
    EXPECT_EQ(Ids(sel), (std::vector<AcDbObjectId>{member, outside}));
}

TEST_F(CvdbSelection, PickBoxWidensUpToSixteenTimesWhileTooFewAreFound) {
    // VIEWSIZE 297 and the factor 0.0025: the first half side is 0.7425,
    // the last (16 times) 11.88.
    struct Case {
        double x;
        int minCount;
        int rc;
        int found;
    };
    // The half side doubles with each widening: 0.7425, 1.485, 2.97, 5.94, 11.88. A point at 8.0
    // lies beyond the fourth box and inside the fifth; 11.5 still fits the last one, 12.5 does
    // not.
    const Case cases[] = {
        {0.5, 0, RTNORM, 1},   // in the first box
        {8.0, 0, RTERROR, 0},  // minimum 0: one box only
        {8.0, 1, RTNORM, 1},   // caught by the fourth widening
        {11.5, 1, RTNORM, 1},  // within the last box
        {12.5, 1, RTERROR, 0}, // beyond it
    };
    for (const Case& c : cases) {
        const AcDbObjectId p = AddPoint(c.x, 0);
        SelectionSet sel(L'W'); // the pick box crosses whatever the type
        EXPECT_EQ(sel.SelectByPoint(AcGePoint3d(0, 0, 0), c.minCount), c.rc) << c.x << " min " << c.minCount;
        EXPECT_EQ(sel.GetNumEntities(), c.found) << c.x;
        // The point has to go before the next case: the one at 0.5 would lie in every later first
        // box and turn the expected misses into hits.
        AcDbEntity* ent = nullptr;
        ASSERT_EQ(acdbOpenObject(ent, p, AcDb::kForWrite), Acad::eOk);
        ent->erase();
        ent->close();
    }
    // Widening stops as soon as the minimum is reached.
    AddPoint(1.0, 0);
    AddPoint(4.0, 0);
    AddPoint(9.0, 0);
    SelectionSet two;
    two.SetPickFactor(0.0025);
    // With a minimum of 2 the box of 1.485 finds only the point at 1.0, and the box of 5.94 adds
    // the one at 4.0. The search ends there, so the point at 9.0, which the last box would reach,
    // is not selected.
    ASSERT_EQ(two.SelectByPoint(AcGePoint3d(0, 0, 0), 2), RTNORM);
    EXPECT_EQ(two.GetNumEntities(), 2);
}

// Mode 0 asks for one entity. LWPOLYLINE contains the letters LINE and still must not accept a
// line, while *LINE does so as a pattern. The number of prompts tells a refused pick, which asks
// again, from a pick on empty space, which ends the call.
TEST_F(CvdbSelection, SinglePickComparesWholeTypeNamesOfTheList) {
    const AcDbObjectId line = AddLine(0, 0, 10, 0);
    const AcDbObjectId circle = AddCircle(50, 50, 5);
    struct Case {
        const wchar_t* types; // null: no filter
        std::vector<std::wstring> picks;
        int rc;
        AcDbObjectId picked;
        size_t prompts;
    };
    const Case cases[] = {
        {L"LINE", {L"5,0"}, RTNORM, line, 1},
        {L"line,arc", {L"5,0"}, RTNORM, line, 1}, // case ignored
        {L"LWPOLYLINE", {L"5,0", L"^C"}, RTCAN, AcDbObjectId(), 2},
        {L"CIRCLE", {L"5,0", L"55,50"}, RTNORM, circle, 2}, // the line is refused, the prompt repeats
        {L"*LINE", {L"5,0"}, RTNORM, line, 1},
        {L"", {L"55,50"}, RTNORM, circle, 1},
        {nullptr, {L"55,50"}, RTNORM, circle, 1},
        {L"LINE", {L"300,300"}, RTERROR, AcDbObjectId(), 1}, // a pick on nothing ends it
    };
    for (const Case& c : cases) {
        // A queue of its own for each case makes the prompt count start at zero. The session holds
        // its address, so it must be popped before the end of the pass destroys it.
        ed::QueueInput input;
        for (const std::wstring& pick : c.picks)
            if (pick == L"^C")
                input.cancel();
            else
                input.push(pick);
        ed::session().pushInput(&input);
        SelectionSet sel;
        if (c.types) sel.SetEntityFilter(c.types);
        const int rc = sel.SelectByUser(0, L"\nPick: ");
        ed::session().popInput(&input);
        const std::wstring label = c.types ? c.types : L"(none)";
        EXPECT_EQ(rc, c.rc) << testing::PrintToString(label);
        EXPECT_EQ(input.prompts().size(), c.prompts) << testing::PrintToString(label);
        if (c.rc == RTNORM) {
            EXPECT_EQ(Ids(sel), (std::vector<AcDbObjectId>{c.picked})) << testing::PrintToString(label);
        } else {
            EXPECT_EQ(sel.GetNumEntities(), 0);
        }
    }
    // The pick point is kept in world coordinates.
    m_input.push(L"5,0");
    // A null prompt is allowed in this mode. The input comes from the fixture's own queue again,
    // as the queues of the cases have been popped.
    SelectionSet sel;
    ASSERT_EQ(sel.SelectByUser(0, nullptr), RTNORM);
    EXPECT_TRUE(sel.GetLastPickPoint().isEqualTo(AcGePoint3d(5, 0, 0)));
}

TEST_F(CvdbSelection, PromptedSelectionShowsTheWholePromptWithTheCatalogueWords) {
    AddLine(0, 0, 10, 0);
    AddCircle(50, 50, 5);
    // 300 characters, to show that a long prompt is neither cut nor does it lose the catalogue's
    // word at its end.
    const std::wstring prompt(300, L'x');
    m_input.push(L"ALL").enter();
    SelectionSet sel;
    sel.SetEntityFilter(L"CIRCLE");
    ASSERT_EQ(sel.SelectByUser(1, prompt.c_str()), RTNORM);
    // ALL offers the line and the circle; the type filter leaves the circle.
    EXPECT_EQ(sel.GetNumEntities(), 1);
    ASSERT_FALSE(m_input.prompts().empty());
    EXPECT_EQ(m_input.prompts().front(), prompt + L" (hinzuf\u00fcgen)");
    // Removing shows the second prompt.
    m_input.push(L"ALL").push(L"R").push(L"ALL").enter();
    EXPECT_EQ(sel.SelectByUser(1, L"Elemente"), RTERROR) << "everything removed: nothing selected";
    EXPECT_EQ(m_input.prompts().back(), L"Elemente (entfernen)");
    // The empty result counts as a failed selection, so the circle of the first call is still
    // held.
    EXPECT_EQ(sel.GetNumEntities(), 1);
}

// The blocks depend on their order: the first needs the LISP symbol newtmp to have no value, so
// the block that assigns one comes last.
TEST_F(CvdbSelection, FiltersFromTextChainAndLisp) {
    const AcDbObjectId line = AddLine(0, 0, 10, 0);
    const AcDbObjectId circle = AddCircle(50, 50, 5);
    {
        // "newtmp" without a value leaves the filter as it is.
        SelectionSet sel;
        sel.SetEntityFilter(L"CIRCLE");
        sel.SetAcadFilter();
        ASSERT_EQ(sel.SelectByFilterOnly(), RTNORM);
        EXPECT_EQ(Ids(sel), (std::vector<AcDbObjectId>{circle}));
    }
    {
        // The head of a chain is taken alone: the layer, not the type behind it.
        resbuf* chain = acutBuildList(8, L"0", RTDXF0, L"CIRCLE", 0);
        ASSERT_NE(chain, nullptr);
        // Fetched before SetFilter, which takes the head away from the chain. The head then
        // belongs to the set, and the test releases only the remainder. Both entities lie on layer
        // 0, so finding both shows that the CIRCLE item was not applied.
        resbuf* rest = chain->rbnext;
        SelectionSet sel;
        sel.SetFilter(chain);
        sel.SetFilter(nullptr);
        ASSERT_EQ(sel.SelectByFilterOnly(), RTNORM);
        EXPECT_EQ(Ids(sel), (std::vector<AcDbObjectId>{line, circle}));
        acutRelRb(rest);
    }
    {
        // A list value: its brackets go, the items join the filter.
        resbuf* value = acutBuildList(RTLB, RTSTR, L"CIRCLE", RTLE, 0);
        ASSERT_EQ(acedPutSym(L"newtmp", value), RTNORM);
        // The list can be released at once, since the symbol keeps its own value. The LINE filter
        // set beforehand stays in force next to the items from newtmp, so only the line is found.
        acutRelRb(value);
        SelectionSet sel;
        sel.SetEntityFilter(L"LINE");
        sel.SetAcadFilter();
        ASSERT_EQ(sel.SelectByFilterOnly(), RTNORM);
        EXPECT_EQ(Ids(sel), (std::vector<AcDbObjectId>{line}));
    }
}

// The second argument decides between replacing (0) and adding (1). The set goes from {a} to {a,
// b}, is replaced by {c}, grows to {c, a, b} and shrinks to {b} when c and a are removed.
TEST_F(CvdbSelection, PickfirstAddRemoveAndSelect) {
    const AcDbObjectId a = AddLine(0, 0, 10, 0);
    const AcDbObjectId b = AddLine(0, 5, 10, 5);
    const AcDbObjectId c = AddCircle(50, 50, 5);
    SelectionSet sel;
    AcDbObjectIdArray ids{a};
    EXPECT_EQ(sel.AddToPickfirstSet(ids, 0, 1), RTNORM);
    EXPECT_EQ(Pickfirst(), (std::vector<AcDbObjectId>{a}));
    ids = {b, AcDbObjectId()};
    EXPECT_EQ(sel.AddToPickfirstSet(ids, 1, 1), RTNORM) << "a null id is passed over";
    EXPECT_EQ(Pickfirst(), (std::vector<AcDbObjectId>{a, b}));
    ids = {c};
    EXPECT_EQ(sel.AddToPickfirstSet(ids, 0, 0), RTNORM);
    EXPECT_EQ(Pickfirst(), (std::vector<AcDbObjectId>{c}));
    ids = {a, b};
    EXPECT_EQ(sel.AddToPickfirstSet(ids, 1, 1), RTNORM);
    ids = {c, a};
    EXPECT_EQ(sel.RemoveFromPickfirstSet(ids), RTNORM);
    EXPECT_EQ(Pickfirst(), (std::vector<AcDbObjectId>{b}));

    // Taking the pick-first set empties it, reports and highlights.
    ids = {a, c};
    // The pick-first set is now b, a, c. The LINE filter keeps b and a in that order, and c is
    // dropped from the pick-first set along with the rest, not left behind in it.
    sel.AddToPickfirstSet(ids, 1, 1);
    // Cleared so that the count found below can only come from the next call.
    ed::session().clearTranscript();
    SelectionSet take;
    take.SetEntityFilter(L"LINE");
    ASSERT_EQ(take.SelectPickfirstSet(), RTNORM);
    EXPECT_EQ(Ids(take), (std::vector<AcDbObjectId>{b, a}));
    EXPECT_TRUE(Pickfirst().empty());
    EXPECT_NE(Transcript().find(L"2 found\n"), std::wstring::npos) << testing::PrintToString(Transcript());
    AcDbEntity* ent = nullptr;
    ASSERT_EQ(acdbOpenObject(ent, a, AcDb::kForRead), Acad::eOk);
    EXPECT_TRUE(ent->isHighlighted());
    ent->close();
    SelectionSet empty;
    EXPECT_EQ(empty.SelectPickfirstSet(), RTERROR);
    EXPECT_EQ(Transcript().find(L"0 found\n"), std::wstring::npos) << "no implied selection, no count";
    EXPECT_EQ(empty.RemoveFromPickfirstSet(ids), RTERROR) << "no pick-first set to take";
}

TEST_F(CvdbSelection, UpdatePickfirstSetTakesWholeGroups) {
    SetGroupMode(1);
    const AcDbObjectId a = AddLine(0, 0, 10, 0);
    const AcDbObjectId b = AddLine(0, 5, 10, 5);
    const AcDbObjectId loose = AddCircle(50, 50, 5);
    const AcDbObjectId group = Group(L"Motor");
    // Only a and the loose circle are put into the pick-first set. The update must bring in b
    // through the group it shares with a and keep the circle, which has no group.
    Join(group, {a, b});
    SelectionSet sel;
    EXPECT_EQ(sel.UpdatePickfirstSet(), RTERROR) << "no pick-first set";
    AcDbObjectIdArray ids{a, loose};
    ASSERT_EQ(sel.AddToPickfirstSet(ids, 0, 1), RTNORM);
    ASSERT_EQ(sel.UpdatePickfirstSet(), RTNORM);
    std::vector<AcDbObjectId> now = Pickfirst();
    // Sorted on both sides because the order after the expansion is no part of the rule.
    std::sort(now.begin(), now.end());
    std::vector<AcDbObjectId> expected{a, b, loose};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(now, expected);
    EXPECT_EQ(sel.GetNumEntities(), 0) << "the expansion consumed the ids";
}

TEST_F(CvdbSelection, ClosestEntityToOnePointSortsByDistanceInSelectionOrder) {
    const AcDbObjectId y3 = AddLine(0, 3, 10, 3);
    const AcDbObjectId y1 = AddLine(0, 1, 10, 1);
    const AcDbObjectId y2 = AddPoint(5, 2);
    const AcDbObjectId y1b = AddCircle(5, 2, 1); // nearest point (5, 1)
    SelectionSet sel;
    // From (5, 0) the distances are 3, 1, 2 and 1 in the order of creation. The line at y = 1 and
    // the circle tie, and the line goes first because it was selected first. From (5, 10) the line
    // at y = 3 and the circle's top (5, 3) tie at 7, with the same outcome.
    ASSERT_EQ(sel.SelectByFilterOnly(), RTNORM);
    AcDbObjectIdArray sorted;
    EXPECT_EQ(sel.GetClosestEntity(AcGePoint3d(5, 0, 0), &sorted), y1);
    EXPECT_EQ(std::vector<AcDbObjectId>(sorted.begin(), sorted.end()),
              (std::vector<AcDbObjectId>{y1, y1b, y2, y3}));
    EXPECT_EQ(sel.GetClosestEntity(AcGePoint3d(5, 0, 0), nullptr), y1) << "of equals the earlier one";
    EXPECT_EQ(sel.GetClosestEntity(AcGePoint3d(5, 10, 0), nullptr), y3);

    // One selected entity is the answer without measuring.
    SelectionSet one(L'W');
    // The window between y = 2.5 and 3.5 encloses the line at y = 3 alone.
    ASSERT_EQ(one.SelectByBox(AcGePoint3d(-1, 2.5, 0), AcGePoint3d(11, 3.5, 0)), RTNORM);
    EXPECT_EQ(one.GetClosestEntity(AcGePoint3d(500, 500, 0), &sorted), y3);
    // The array still held four ids from the search above; it is replaced, not extended.
    EXPECT_EQ(sorted.length(), 1);
    // The through point (-7, 7) is not on the line. With a single entity selected, even this test
    // is skipped.
    EXPECT_EQ(one.GetClosestEntity(AcGePoint3d(500, 500, 0), AcGePoint3d(-7, 7, 0)), y3);
}

// Two lines meeting at a corner lie at no distance from it; the last bits of
// a corner carried into a UCS decide nothing, so the earlier one is taken,
// sorted first, and passing through the corner decides the same.
TEST_F(CvdbSelection, ClosestEntityAtASharedCornerIgnoresRounding) {
    // Ends 1e-13 beside the corner, while the second line starts on it exactly. A bare comparison
    // of the distances would prefer the second. At (4.5, 2), further down, the distances are about
    // 1.1 and 0.74, far more than rounding, and the second line wins.
    const AcDbObjectId first = AddLine(0, 0, 4 + 1e-13, 3);
    const AcDbObjectId second = AddLine(4, 3, 9, 1);
    SelectionSet sel;
    ASSERT_EQ(sel.SelectByFilterOnly(), RTNORM);
    AcDbObjectIdArray sorted;
    EXPECT_EQ(sel.GetClosestEntity(AcGePoint3d(4, 3, 0), &sorted), first);
    EXPECT_EQ(std::vector<AcDbObjectId>(sorted.begin(), sorted.end()),
              (std::vector<AcDbObjectId>{first, second}));
    EXPECT_EQ(sel.GetClosestEntity(AcGePoint3d(4, 3, 0), nullptr), first);
    EXPECT_EQ(sel.GetClosestEntity(AcGePoint3d(4, 3, 0), AcGePoint3d(4, 3, 0)), first);
    // A real difference still counts.
    EXPECT_EQ(sel.GetClosestEntity(AcGePoint3d(4.5, 2, 0), nullptr), second);
}

// Seen from above, a line standing over another's middle shows through the
// same point: of the two the view shows equally near, the one lying at the
// pick in space goes first.
TEST_F(CvdbSelection, ClosestEntityOfEqualsSeenIsTheOneAtThePick) {
    // Passes (5, 0) at height 5, the upright line at every height from -5 to 15. From above both
    // are at distance 0 from the pick at height 12, but in space only the upright one contains it,
    // so it wins although it was selected later.
    const AcDbObjectId slanted = Add(new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(10, 0, 10)));
    const AcDbObjectId upright = Add(new AcDbLine(AcGePoint3d(5, 0, -5), AcGePoint3d(5, 0, 15)));
    SelectionSet sel;
    ASSERT_EQ(sel.SelectByFilterOnly(), RTNORM);
    AcDbObjectIdArray sorted;
    const AcGePoint3d above(5, 0, 12);
    EXPECT_EQ(sel.GetClosestEntity(above, nullptr), upright);
    EXPECT_EQ(sel.GetClosestEntity(above, &sorted), upright);
    EXPECT_EQ(std::vector<AcDbObjectId>(sorted.begin(), sorted.end()),
              (std::vector<AcDbObjectId>{upright, slanted}));
    EXPECT_EQ(sel.GetClosestEntity(AcGePoint3d(5, 0, 5), nullptr), slanted) << "where both lie, the first";
}

// Two lines crossing at the pick are as near wherever the crossing lies and
// however it is turned: the selection order decides, not rounding. Of two
// lines shown on one stroke (one behind the other, seen edge-on), the one
// through the point typed goes first.
TEST_F(CvdbSelection, ClosestEntitiesAsNearKeepTheSelectionOrderWhereverTheyLie) {
    for (int degrees = 0; degrees < 360; degrees += 5) {
        // The right factor acts first: the lines are turned about the origin and then moved. The
        // sine, the cosine and the offsets leave a different rounding error in each of the 72
        // positions.
        const AcGeMatrix3d placed = AcGeMatrix3d::translation(AcGeVector3d(440, -25, 12)) *
                                    AcGeMatrix3d::rotation(degrees * M_PI / 180, AcGeVector3d::kZAxis);
        auto line = [&](double x1, double y1, double x2, double y2) {
            return Add(new AcDbLine(placed * AcGePoint3d(x1, y1, 0), placed * AcGePoint3d(x2, y2, 0)));
        };
        const AcDbObjectId first = line(-14.6, 0, 84, 0), second = line(0, 13, 0, -13);
        SelectionSet sel;
        ASSERT_EQ(sel.SelectByFilterOnly(), RTNORM);
        AcDbObjectIdArray sorted;
        EXPECT_EQ(sel.GetClosestEntity(placed * AcGePoint3d::kOrigin, &sorted), first) << degrees;
        EXPECT_EQ(std::vector<AcDbObjectId>(sorted.begin(), sorted.end()),
                  (std::vector<AcDbObjectId>{first, second}))
            << degrees;
        EXPECT_EQ(sel.GetClosestEntity(placed * AcGePoint3d::kOrigin, placed * AcGePoint3d::kOrigin), first)
            << degrees;
        // Both lines go before the next angle, or the following selection would hold more than its
        // own pair.
        for (const AcDbObjectId& id : {first, second}) {
            AcDbEntity* ent = nullptr;
            ASSERT_EQ(acdbOpenObject(ent, id, AcDb::kForWrite), Acad::eOk);
            ent->erase();
            ent->close();
        }
    }
    const AcDbObjectId low = Add(new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(10, 0, 0)));
    // Covers the lower line exactly when seen from above. A pick at height 20 must take it
    // although the lower one comes first in the selection.
    const AcDbObjectId high = Add(new AcDbLine(AcGePoint3d(0, 0, 20), AcGePoint3d(10, 0, 20)));
    SelectionSet sel;
    ASSERT_EQ(sel.SelectByFilterOnly(), RTNORM);
    EXPECT_EQ(sel.GetClosestEntity(AcGePoint3d(7, 0, 20), nullptr), high);
    EXPECT_EQ(sel.GetClosestEntity(AcGePoint3d(7, 0, 0), nullptr), low);
}

TEST_F(CvdbSelection, ClosestEntityThroughAPointTakesOnlyWhatPassesThere) {
    const AcDbObjectId circle = AddCircle(0, 0, 5);
    const AcDbObjectId nearPick = AddLine(10, 10, 20, 10);
    const AcDbObjectId vertical = AddLine(5, -10, 5, 10);
    const AcDbObjectId across = AddLine(0, 8, 10, 8);
    SelectionSet sel;
    ASSERT_EQ(sel.SelectByFilterOnly(), RTNORM);
    struct Case {
        AcGePoint3d pick, through;
        AcDbObjectId expected;
    };
    // The last cases follow from the distances too. Through (5, 0), the pick (-6, 0) is 1 from the
    // circle and 11 from the vertical line. Through (5, 8), the origin is 5 from the vertical line
    // and 8 from the one across. Nothing passes (30, 30), so the id is null.
    const Case cases[] = {
        // Through the origin: only the circle, by its centre; the line nearest
        // to the pick does not pass there.
        {AcGePoint3d(12, 10, 0), AcGePoint3d(0, 0, 0), circle},
        // On the circle and the vertical line: the nearer of the two to the pick.
        {AcGePoint3d(5, 8, 0), AcGePoint3d(5, 0, 0), vertical},
        {AcGePoint3d(-6, 0, 0), AcGePoint3d(5, 0, 0), circle},
        {AcGePoint3d(15, 10, 0), AcGePoint3d(15, 10, 0), nearPick},
        {AcGePoint3d(0, 0, 0), AcGePoint3d(5, 8, 0), vertical}, // crossing point of two lines
        {AcGePoint3d(0, 0, 0), AcGePoint3d(30, 30, 0), AcDbObjectId()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sel.GetClosestEntity(c.pick, c.through), c.expected)
            << c.through.x << "," << c.through.y << " pick " << c.pick.x << "," << c.pick.y;
    (void)across;
    // A set that never selected anything answers with a null id as well.
    SelectionSet none;
    EXPECT_TRUE(none.GetClosestEntity(AcGePoint3d(0, 0, 0), AcGePoint3d(0, 0, 0)).isNull());
}

TEST_F(CvdbSelection, ThroughAHatchTheUserIsToldWhenThePointIsNoCharacteristicPoint) {
    // The hatch answers its first boundary point, the origin.
    auto* hatch = new AcDbHatch();
    hatch->setPattern(AcDbHatch::kPreDefined, L"ANSI31");
    hatch->appendLoop(AcDbHatch::kExternal,
                      AcGePoint2dArray{AcGePoint2d(0, 0), AcGePoint2d(10, 0), AcGePoint2d(10, 10)},
                      AcGeDoubleArray{0, 0, 0});
    Add(hatch);
    const std::wstring message = CvMessageText(SelectionSet::kMsgNoDefPoint);
    struct Case {
        double from, to; // a line along the x axis through the origin
        bool alert;
    };
    // The origin is no end and no midpoint of the line from -2 to 8 (its middle is 3), hence the
    // message. It is the midpoint of the line from -4 to 4 and the start of the one from 0 to 8,
    // so both stay silent.
    const Case cases[] = {{-2, 8, true}, {-4, 4, false}, {0, 8, false}};
    for (const Case& c : cases) {
        const AcDbObjectId line = AddLine(c.from, 0, c.to, 0);
        // Without this a message from an earlier case would still be found in the transcript.
        ed::session().clearTranscript();
        SelectionSet sel;
        ASSERT_EQ(sel.SelectByFilterOnly(), RTNORM);
        EXPECT_EQ(sel.GetClosestEntity(AcGePoint3d(4, 1, 0), AcGePoint3d(0, 0, 0)), line)
            << "hatches are not measured";
        EXPECT_EQ(Transcript().find(message) != std::wstring::npos, c.alert) << c.from << " " << c.to;
        AcDbEntity* ent = nullptr;
        ASSERT_EQ(acdbOpenObject(ent, line, AcDb::kForWrite), Acad::eOk);
        ent->erase();
        ent->close();
    }
}

} // namespace
