// The picking actions: at the last point or by the user, the preselected
// list, whole groups, highlighting and the drawing scale taken from the
// pick; the box and polygon selections; the post-processing of new
// entities; and the four small charts built on them.
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "cvacaddb/AcadDb.h"
#include "engine/input/ActionSelEntity.h"
#include "ChartTestKit.h"
#include "engine/core/CommandDispatcher.h"
#include "cvacaddb/CorvaneEntityProtocols.h"
#include "cvacaddb/CorvaneVars.h"
#include "cvacaddb/CvAccessors.h"
#include "engine/core/EngineCatalog.h"
#include "EngineFixture.h"
#include "engine/core/EngineUtilities.h"
#include "cvacaddb/GroupManager.h"
#include "engine/core/InputData.h"
#include "engine/input/Sampler.h"
#include "engine/input/SelectionCharts.h"
#include "db/AcDbCircle.h"
#include "db/AcDbDatabase.h"
#include "db/AcDbLine.h"
#include "db/AcDbMline.h"
#include "ed/SelectionSets.h"

namespace {

// Draws the entities to pick and sets the drawing variables that the picks depend on. The tests
// either call an action's Perform directly on a hand-made record, or run a whole chart or command
// with its answers queued in m_input.
class Picking : public EngineTest {
protected:
    AcDbObjectId Line(double x1, double y1, double x2, double y2) {
        return Append(new AcDbLine(AcGePoint3d(x1, y1, 0), AcGePoint3d(x2, y2, 0)));
    }
    AcDbObjectId Circle(double x, double y, double r) {
        return Append(new AcDbCircle(AcGePoint3d(x, y, 0), AcGeVector3d::kZAxis, r));
    }
    // The entity's drawing scale, written as the protocol writes it, even
    // values no drawing should hold.
    void SetEntityScale(AcDbObjectId id, double scale) {
        AcDbEntity* ent = nullptr;
        // A fatal assertion leaves only this helper, not the test that called it.
        ASSERT_EQ(acdbOpenObject(ent, id, AcDb::kForWrite), Acad::eOk);
        CorvaneEntityProtocols* proto = EngineProtocolsOf(ent);
        ASSERT_NE(proto, nullptr);
        proto->SetEntityScale(ent, scale);
        ent->close();
    }
    double EntityScale(AcDbObjectId id) {
        AcDbEntity* ent = nullptr;
        // No test expects a scale of -1, so an entity that cannot be opened fails the comparison.
        if (acdbOpenObject(ent, id, AcDb::kForRead) != Acad::eOk) return -1;
        const double s = EngineProtocolsOf(ent)->GetEntityScale(ent);
        ent->close();
        return s;
    }
    double DrawingScale() { return TheCorvaneVars(AcDb::kForRead)->GetScale(true); }
    void SetDrawingScale(double s) { TheCorvaneVars(AcDb::kForWrite)->SetScale(s, true); }
    void SetSelectMode(int mode) {
        TheCorvaneVars(AcDb::kForWrite)->SetSelectMode(static_cast<Adesk::Int16>(mode), true);
    }
    // Copied into a vector so that one comparison checks the number of ids and their order.
    std::vector<AcDbObjectId> Ids(const InputData& rec) {
        return std::vector<AcDbObjectId>(rec.m_ids->begin(), rec.m_ids->end());
    }
    // A record that picks at the given points.
    std::unique_ptr<InputData> AtPoints(std::initializer_list<AcGePoint3d> points, int selectAtPoint = 1) {
        auto rec = std::make_unique<InputData>();
        // With 1 the action picks at the record's last point without asking; with 0 it prompts,
        // and the points already there are not used for the pick.
        rec->m_selectAtPoint = selectAtPoint;
        for (const AcGePoint3d& p : points)
            rec->m_points->append(p);
        return rec;
    }
};

// ---------------------------------------------------------------- at a point

TEST_F(Picking, AtThePointTakesTheNearestEntityOfTheFilter) {
    const AcDbObjectId line = Line(0, 0, 10, 0);
    // The lowest point of the circle is at y = 0.1. From (5, 0.02) the line is 0.02 away and the
    // circle 0.08; from (5, 0.12) the line is 0.12 away and the circle 0.02.
    const AcDbObjectId circle = Circle(5, 0.3, 0.2);
    struct Case {
        const wchar_t* filter;
        AcGePoint3d at;
        int result;
        AcDbObjectId picked;
    };
    // The third case repeats the point of the second, so only the filter makes the line win over
    // the nearer circle. The last two find nothing, once because of the filter and once because of
    // the distance, and both ask for the state to be repeated.
    const Case cases[] = {
        {L"", AcGePoint3d(5, 0.02, 0), kNextState, line},
        {L"", AcGePoint3d(5, 0.12, 0), kNextState, circle}, // the circle passes nearer
        {L"LINE", AcGePoint3d(5, 0.12, 0), kNextState, line},
        {L"ARC", AcGePoint3d(5, 0, 0), kStayState, AcDbObjectId()},
        {L"", AcGePoint3d(300, 300, 0), kStayState, AcDbObjectId()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.filter)) + " " + std::to_string(c.at.y));
        ActionSelEntity action(c.filter, 0, 0, 0, 0);
        auto rec = AtPoints({c.at});
        EXPECT_EQ(action.Perform(rec.get()), c.result);
        // A null id in the table stands for an empty selection.
        EXPECT_EQ(Ids(*rec), c.picked.isNull() ? std::vector<AcDbObjectId>{} : std::vector{c.picked});
        EXPECT_TRUE(rec->m_points->isEmpty()) << "the points are consumed";
    }
    // Kept when asked; and a state that took no point selects nothing.
    ActionSelEntity keep(L"", 0, 0, 0, 1);
    auto rec = AtPoints({AcGePoint3d(5, 0, 0)});
    EXPECT_EQ(keep.Perform(rec.get()), kNextState);
    EXPECT_EQ(rec->m_points->length(), 1);
    // Without a point there is nothing to pick at, yet the result is kNextState: the chart moves
    // on with an empty list instead of staying in the state.
    auto none = AtPoints({});
    EXPECT_EQ(ActionSelEntity(L"", 1, 0, 0, 0).Perform(none.get()), kNextState);
    EXPECT_TRUE(none->m_ids->isEmpty());
}

TEST_F(Picking, PreselectedListOffersTheSecondNearest) {
    const AcDbObjectId near = Line(0, 0, 10, 0);
    // Seen from the pick point at y = 0.1, the first line is 0.1 away and this one 0.4. The third,
    // at y = 40, must stay out of reach.
    const AcDbObjectId far = Line(0, 0.5, 10, 0.5);
    Line(0, 40, 10, 40);
    ActionSelEntity action(L"", 1, 0, 0, 1);
    // Two places are reserved, so the pick has to find two candidates, but only the nearest goes
    // into the record.
    action.ReservePreselected(2);
    action.ReservePreselected(5); // an existing list stays
    auto rec = AtPoints({AcGePoint3d(5, 0.1, 0)});
    ASSERT_EQ(action.Perform(rec.get()), kNextState);
    ASSERT_EQ(Ids(*rec), std::vector{near}) << "the pick box grew until two were found";
    // The candidates are counted from 1. Taking the second adds it behind the first pick and does
    // not replace it.
    action.UsePreselected(rec.get(), 2);
    EXPECT_EQ(Ids(*rec), (std::vector{near, far}));
    EXPECT_TRUE(Highlighted(far));
    // Had the call with 5 replaced the list, the line at y = 40 could have become a third
    // candidate here.
    action.UsePreselected(rec.get(), 3); // there is no third
    action.UsePreselected(rec.get(), 0);
    EXPECT_EQ(rec->m_ids->length(), 2);
    // Without a list nothing is offered.
    ActionSelEntity plain;
    plain.UsePreselected(rec.get(), 1);
    EXPECT_EQ(rec->m_ids->length(), 2);
}

// ---------------------------------------------------------------- by the user

TEST_F(Picking, ByTheUserWithTheActiveSamplersPrompt) {
    const AcDbObjectId line = Line(0, 0, 10, 0);
    const AcDbObjectId circle = Circle(50, 50, 5);
    Sampler sampler(0);
    InputData samplerRecord;
    // The prompt is set with a leading line break, while the recorded prompts are compared without
    // it.
    sampler.SetInput(&samplerRecord, L"", L"\nWaehle: ");
    Dispatcher()->SetActiveSampler(&sampler);

    // One pick, the pick point kept.
    m_input.push(L"5,0");
    ActionSelEntity one(L"", 0, 0, 0, 1);
    // The point (1, 2, 3) is there beforehand and the record asks for a user pick, so the new pick
    // point must be added behind it, giving two.
    auto rec = AtPoints({AcGePoint3d(1, 2, 3)}, 0);
    EXPECT_EQ(one.Perform(rec.get()), kNextState);
    EXPECT_EQ(Ids(*rec), std::vector{line});
    ASSERT_EQ(rec->m_points->length(), 2);
    EXPECT_TRUE(rec->m_points->last().isEqualTo(AcGePoint3d(5, 0, 0)));
    EXPECT_EQ(m_input.prompts().back(), L"Waehle: ");

    // Several, by the prompted selection.
    const std::size_t asked = m_input.prompts().size();
    m_input.push(L"ALL").enter();
    ActionSelEntity many(L"", 0, 1, 0, 1);
    rec = AtPoints({}, 0);
    EXPECT_EQ(many.Perform(rec.get()), kNextState);
    EXPECT_EQ(rec->m_ids->length(), 2);
    EXPECT_TRUE(rec->m_points->isEmpty()) << "no pick point with a multiple selection";
    ASSERT_GT(m_input.prompts().size(), asked);
    // rfind at position 0 checks only how the prompt begins; the host may put more text after it.
    EXPECT_EQ(m_input.prompts()[asked].rfind(L"Waehle: ", 0), 0u);

    // A miss asks again and adds no pick point; a cancel ends the chart and
    // leaves the points.
    m_input.push(L"300,300");
    // The one point in the record must survive both the miss and the cancel below.
    rec = AtPoints({AcGePoint3d(1, 1, 0)}, 0);
    EXPECT_EQ(one.Perform(rec.get()), kStayState);
    m_input.cancel();
    // This action would consume the points after a successful pick, which is why the single point
    // left after the cancel says something.
    ActionSelEntity consuming(L"", 0, 0, 0, 0);
    EXPECT_EQ(consuming.Perform(rec.get()), kAbortChart);
    EXPECT_EQ(rec->m_points->length(), 1);
    EXPECT_TRUE(rec->m_ids->isEmpty());
    (void)circle;
}

TEST_F(Picking, WithoutAnActiveSamplerThePromptIsTheHostsOwn) {
    Line(0, 0, 10, 0);
    // The test depends on this: a sampler left active would supply its own prompt.
    ASSERT_EQ(Dispatcher()->GetActiveSampler(), nullptr);
    m_input.push(L"5,0");
    auto rec = AtPoints({}, 0);
    EXPECT_EQ(ActionSelEntity().Perform(rec.get()), kNextState);
    EXPECT_EQ(rec->m_ids->length(), 1);
}

// ---------------------------------------------------------------- after the pick

TEST_F(Picking, HighlightsWhatEarlierStatesPickedToo) {
    const AcDbObjectId first = Line(0, 0, 10, 0);
    const AcDbObjectId second = Line(0, 20, 10, 20);
    auto rec = AtPoints({AcGePoint3d(5, 20, 0)});
    // Put in as if an earlier state had picked it. The pick at y = 20 finds only the second line,
    // so the highlight on the first can come only from the action going through the whole list.
    rec->m_ids->append(first);
    ActionSelEntity action(L"", 1, 0, 0, 0);
    ASSERT_EQ(action.Perform(rec.get()), kNextState);
    EXPECT_EQ(Ids(*rec), (std::vector{first, second}));
    EXPECT_TRUE(Highlighted(first));
    EXPECT_TRUE(Highlighted(second));
}

TEST_F(Picking, ASinglePickMakesAUsableEntityScaleTheDrawingScale) {
    const AcDbObjectId line = Line(0, 0, 10, 0);
    struct Case {
        double entityScale;
        double drawingScale;
    };
    // Only finite scales above zero are taken over; zero, a negative value, NaN and infinity leave
    // the drawing at 4.
    const Case cases[] = {
        {2.0, 2.0},
        {0.5, 0.5},
        {0.0, 4.0},
        {-2.0, 4.0},
        {std::numeric_limits<double>::quiet_NaN(), 4.0},
        {std::numeric_limits<double>::infinity(), 4.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entityScale);
        // Set back each time, so that a scale taken over in one case cannot carry into the next.
        SetDrawingScale(4.0);
        SetEntityScale(line, c.entityScale);
        auto rec = AtPoints({AcGePoint3d(5, 0, 0)});
        EXPECT_EQ(ActionSelEntity(L"", 0, 0, 0, 0).Perform(rec.get()), kNextState);
        EXPECT_EQ(DrawingScale(), c.drawingScale);
    }
    // A multiple selection leaves the drawing scale alone.
    SetEntityScale(line, 8.0);
    m_input.push(L"ALL").enter();
    auto rec = AtPoints({}, 0);
    EXPECT_EQ(ActionSelEntity(L"", 0, 1, 0, 0).Perform(rec.get()), kNextState);
    EXPECT_EQ(DrawingScale(), 4.0);
}

TEST_F(Picking, WholeGroupsFollowTheGroupMode) {
    TheGroupMgr()->CreateNewGroup(L"Teil", nullptr, false);
    const AcDbObjectId a = Line(0, 0, 10, 0);
    const AcDbObjectId b = Line(0, 5, 10, 5);
    // Both lines were drawn since the group was created and are still listed as new, so this call
    // puts them into it.
    ASSERT_EQ(TheGroupMgr()->AddNewEntitiesToActualGroup(false), Acad::eOk);
    // Leaves the group before the next line is drawn, so that this one stays outside it.
    TheGroupMgr()->SetRootGroup(false);
    const AcDbObjectId loose = Line(0, 30, 10, 30);
    for (int mode : {1, 0}) {
        SCOPED_TRACE(mode);
        TheCorvaneVars(AcDb::kForWrite)->SetGroupMode(static_cast<Adesk::Int16>(mode), true);
        auto rec = AtPoints({AcGePoint3d(5, 0, 0)});
        // Already in the record and in no group, so it must stay first and bring nothing with it.
        rec->m_ids->append(loose);
        ASSERT_EQ(ActionSelEntity(L"", 0, 0, 1, 0).Perform(rec.get()), kNextState);
        // With mode 1 the pick on a brings its group partner b along; with mode 0 it adds a alone.
        EXPECT_EQ(Ids(*rec), (mode ? std::vector{loose, a, b} : std::vector{loose, a}));
    }
}

// ---------------------------------------------------------------- box and polygon

TEST_F(Picking, BoxNeedsExactlyTwoPoints) {
    const AcDbObjectId inside = Line(1, 1, 2, 2);
    Line(50, 50, 60, 60);
    ActionSelEntitiesBox box;
    // With three points the first two, (0, 0) and (5, 5), already enclose the line, so an empty
    // result shows that the number of points is checked and not just the first pair used.
    for (int n : {1, 3}) {
        auto rec = AtPoints({});
        for (int i = 0; i < n; ++i)
            rec->m_points->append(AcGePoint3d(i * 5, i * 5, 0));
        EXPECT_EQ(box.Perform(rec.get()), kNextState);
        EXPECT_TRUE(rec->m_ids->isEmpty()) << n;
    }
    auto rec = AtPoints({AcGePoint3d(0, 0, 0), AcGePoint3d(5, 5, 0)});
    EXPECT_EQ(box.Perform(rec.get()), kNextState);
    EXPECT_EQ(Ids(*rec), std::vector{inside});
    EXPECT_TRUE(Highlighted(inside));
    EXPECT_EQ(rec->m_points->length(), 2) << "the corners stay";
}

TEST_F(Picking, PolygonClosesOnARepeatedVertex) {
    // In the last case the polygon is the triangle (0, 0), (10, 10), (0, 10), and this line lies
    // on its diagonal edge; it is still expected to be selected.
    const AcDbObjectId inside = Line(1, 1, 2, 2);
    Line(50, 50, 60, 60);
    const AcGePoint3d a(0, 0, 0), b(10, 0, 0), c(10, 10, 0), d(0, 10, 0);
    struct Case {
        std::vector<AcGePoint3d> points;
        int result;
        int pointsAfter;
        int ids;
    };
    // A last vertex equal to the one before it closes the polygon and is dropped, so five points
    // leave four. Closing needs at least three vertices: a, b, b loses the repeat and stays in the
    // state with two.
    const Case cases[] = {
        {{a, b}, kStayState, 2, 0}, // the next vertex, please
        {{a, b, c}, kStayState, 3, 0},
        {{a, b, b}, kStayState, 2, 0}, // closed after two vertices: keeps asking
        {{a, b, c, d, d}, kNextState, 4, 1},
        {{a, c, d, d + AcGeVector3d(1e-12, 0, 0)}, kNextState, 3, 1}, // equal within the tolerance
    };
    // One action serves all cases, so it must carry nothing over from one polygon to the next.
    ActionSelEntitiesPoly poly;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.points.size());
        auto rec = AtPoints({});
        for (const AcGePoint3d& p : k.points)
            rec->m_points->append(p);
        EXPECT_EQ(poly.Perform(rec.get()), k.result);
        EXPECT_EQ(rec->m_points->length(), k.pointsAfter);
        EXPECT_EQ(rec->m_ids->length(), k.ids);
        if (k.ids) {
            EXPECT_TRUE(Highlighted(inside));
        }
    }
}

// ---------------------------------------------------------------- new entities

TEST_F(Picking, PostProcessingGivesNewEntitiesTheCurrentPropertiesByPropMode) {
    // With no new entities listed there is nothing to process, and the count is 0.
    EXPECT_EQ(PostProcessNewEntities(), 0);
    TheGroupMgr()->CreateNewGroup(L"Neu", nullptr, false);
    const AcDbObjectId group = TheGroupMgr()->GetActualGroupDictId();
    // Colour 1, a line weight of 0.50 and scale 2 are now current; each line below gets colour 5
    // and 0.13, so the two sources can be told apart.
    AcCmColor red;
    red.setColorIndex(1);
    Db()->setCecolor(red);
    Db()->setCelweight(AcDb::kLnWt050);
    SetDrawingScale(2.0);
    for (int mode : {1, 0}) {
        SCOPED_TRACE(mode);
        TheCorvaneVars(AcDb::kForWrite)->SetPropMode(static_cast<Adesk::Int16>(mode), true);
        // Clears the list so that the one entry expected below is this round's line.
        TheGroupMgr()->ClearNewEntities();
        auto* line = new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(1, 0, 0));
        line->setColorIndex(5);
        line->setLineWeight(AcDb::kLnWt013);
        const AcDbObjectId id = Append(line);
        AcDbObjectIdArray listed;
        TheGroupMgr()->GetNewEntities(listed);
        ASSERT_EQ(listed.length(), 1) << "the database reactor lists it";

        EXPECT_EQ(PostProcessNewEntities(), 1);
        AcDbEntity* ent = nullptr;
        ASSERT_EQ(acdbOpenObject(ent, id, AcDb::kForRead), Acad::eOk);
        // Mode 1 replaces the line's own colour and weight by the current ones; mode 0 leaves
        // them. The scale and the group below are set in both modes.
        EXPECT_EQ(ent->colorIndex(), mode ? 1 : 5);
        EXPECT_EQ(ent->lineWeight(), mode ? AcDb::kLnWt050 : AcDb::kLnWt013);
        ent->close();
        EXPECT_EQ(EntityScale(id), 2.0) << "the protocol's new-entity set-up ran";
        // The processed entity has left the list, so a second call would not treat it again.
        TheGroupMgr()->GetNewEntities(listed);
        EXPECT_TRUE(listed.isEmpty());
        EXPECT_EQ(TheGroupMgr()->GetGroup(id), group);
        // Erasing the last created entity must hit this very line, which also removes it before
        // the next round.
        EXPECT_EQ(TheAcadDb()->EraseLastCreatedEntity(), Acad::eOk);
        EXPECT_TRUE(IsErased(id)) << "registered as created";
    }
}

// ---------------------------------------------------------------- charts

TEST_F(Picking, SetScaleChartAsksOnceAndTakesThePickedScale) {
    const AcDbObjectId line = Line(0, 0, 10, 0);
    // A multiline is not in the chart's filter, and its scale of 7 differs from the line's, so the
    // expected 5 can come only from the picked line.
    const AcDbObjectId mline = Append(new AcDbMline);
    SetEntityScale(line, 5.0);
    SetEntityScale(mline, 7.0);
    // The first three answers go to the CV command and start the chart; the last one is the pick.
    Run(L"CV", {L"20", L"72", L"x", L"5,0"});
    EXPECT_EQ(DrawingScale(), 5.0);
    EXPECT_EQ(Count(DrafterText(140)), 1);
    EXPECT_EQ(Dispatcher()->GetRepeatChart(), nullptr) << "it runs once";
    EXPECT_EQ(m_input.remaining(), 0u);
}

TEST_F(Picking, SetScaleChartRunsOnceAndTakesTheRememberedChartsPlace) {
    Line(0, 0, 10, 0);
    enginetest::CallLog log;
    // A repeating chart that is cancelled in its first state stays remembered. The second scripted
    // cancel is there in case it is run again, which the log would then show.
    Dispatcher()->RunChart(
        enginetest::MakeChart(&log, 1, {{-1}}, {{GetPointBase::kCancelled, GetPointBase::kCancelled}}));
    ASSERT_NE(Dispatcher()->GetRepeatChart(), nullptr);
    // The first run has already written to the log; from here on an entry would mean that the old
    // chart came back.
    log.calls.clear();
    m_input.push(L"5,0");
    Dispatcher()->Dispatch(1000, 49, L"x");
    EXPECT_EQ(m_input.remaining(), 0u);
    EXPECT_EQ(log.Joined(), "") << "another chart's request brings nothing back";
    // Nor does a service after it.
    Dispatcher()->Dispatch(1002, 0, L"x");
    EXPECT_EQ(log.Joined(), "");
    Dispatcher()->DropRepeatChart(); // its actions write to the log
}

TEST_F(Picking, CvSetScaleSetsThePickFirstOrSelectedEntities) {
    const AcDbObjectId a = Line(0, 0, 10, 0);
    const AcDbObjectId b = Line(0, 5, 10, 5);
    // With a pick-first set the command goes straight to the scale, so one answer is enough, and a
    // must keep its 1.0.
    ed::setPickfirst({b});
    Run(L"CVSETSCALE", {L"3"});
    EXPECT_EQ(EntityScale(a), 1.0);
    EXPECT_EQ(EntityScale(b), 3.0);
    // This prompt shows no current value in angle brackets, unlike the one of ScaleEntChart.
    EXPECT_NE(Transcript().find(L"\n" + DrafterText(137) + L": 3"), std::wstring::npos) << Transcript();
    // Without a pick-first set the user selects; a cancel changes nothing.
    Run(L"CVSETSCALE", {L"5,0", L"", L"4"});
    EXPECT_EQ(EntityScale(a), 4.0);
    // The first cancel comes at the selection, the second at the scale prompt after a complete
    // selection; both must leave the scales as they are.
    Run(L"CVSETSCALE", {L"^C"});
    Run(L"CVSETSCALE", {L"5,0", L"", L"^C"});
    EXPECT_EQ(EntityScale(a), 4.0);
    EXPECT_EQ(EntityScale(b), 3.0);
    EXPECT_EQ(m_input.remaining(), 0u);
}

TEST_F(Picking, DestroyMLineReplacesItByItsLinesInItsGroup) {
    TheGroupMgr()->CreateNewGroup(L"Teil", nullptr, false);
    auto* m = new AcDbMline;
    m->appendSeg(AcGePoint3d(0, 0, 0));
    m->appendSeg(AcGePoint3d(20, 0, 0));
    const AcDbObjectId mline = Append(m);
    auto* kept = new AcDbMline;
    kept->appendSeg(AcGePoint3d(0, 50, 0));
    kept->appendSeg(AcGePoint3d(20, 50, 0));
    const AcDbObjectId keptId = Append(kept);
    TheGroupMgr()->AddNewEntitiesToActualGroup(false);
    // Read while the group is still the actual one; the next call switches away from it.
    const AcDbObjectId group = TheGroupMgr()->GetActualGroupDictId();
    TheGroupMgr()->SetRootGroup(false);
    const AcDbObjectId line = Line(0, 30, 20, 30); // not a multiline: the pick repeats
    SetSelectMode(0);

    // After the three answers that start the chart, 10,30 hits the plain line, which the filter
    // refuses, so the pick is asked again. 10,0 takes the first multiline and the empty answer
    // accepts the default yes. The chart repeats, 10,50 takes the second multiline, text 33
    // answers no, and ^C ends the run.
    Run(L"CV", {L"1000", L"96", L"x", L"10,30", L"10,0", L"", L"10,50", DrafterText(33), L"^C"});
    EXPECT_EQ(m_input.remaining(), 0u);
    // One question for each multiline picked; the refused line raises none.
    EXPECT_EQ(Count(DrafterText(312)), 2);
    EXPECT_NE(Dispatcher()->GetRepeatChart(), nullptr);
    EXPECT_TRUE(IsErased(mline));
    EXPECT_FALSE(IsErased(keptId));
    EXPECT_FALSE(Highlighted(keptId)) << "unhighlighted after no";
    TheCorvaneVars(AcDb::kForWrite)->SetGroupMode(1, true);
    AcDbObjectIdArray members;
    TheGroupMgr()->GetGroupEntities(group, members);
    int lines = 0;
    for (const AcDbObjectId& id : members) {
        AcDbEntity* ent = nullptr;
        // Members that can no longer be opened, such as erased ones, are passed over.
        if (acdbOpenObject(ent, id, AcDb::kForRead) != Acad::eOk) continue;
        lines += AcDbLine::cast(ent) != nullptr;
        ent->close();
    }
    EXPECT_GE(lines, 2) << "the element lines joined the multiline's group";
    AcDbObjectIdArray fresh;
    // The parts were listed as new when they were appended; joining the group must have taken them
    // off the list again.
    TheGroupMgr()->GetNewEntities(fresh);
    EXPECT_TRUE(fresh.isEmpty());
    (void)line;
}

TEST_F(Picking, ScaleEntChartShowsMixedScalesAndSetsTheNewOne) {
    // Both carry a scale of the suite's: an entity without one differs from none.
    const AcDbObjectId a = Line(0, 0, 10, 0);
    const AcDbObjectId b = Line(0, 5, 10, 5);
    SetEntityScale(a, 1.0);
    SetEntityScale(b, 2.0);
    SetSelectMode(0);
    // Round one selects both lines and sets 3, round two keeps the scales with Enter, and round
    // three offers -1 and then cancels the repeated question.
    m_input.push(L"ALL").enter().push(L"3");
    m_input.push(L"ALL").enter().enter(); // the chart repeats: Enter keeps the scales
    m_input.push(L"ALL").enter().push(L"-1");
    m_input.cancel();
    Dispatcher()->RunChart(new ScaleEntChart);
    EXPECT_EQ(m_input.remaining(), 0u);
    // Only round one meets two different scales, 1 and 2. Afterwards both are 3, so the number is
    // shown once in round two and twice in round three.
    EXPECT_EQ(Count(DrafterText(137) + L" <" + DrafterText(138) + L">: "), 1);
    // -1 is refused and asked again; the cancel then keeps the scales.
    EXPECT_EQ(Count(DrafterText(137) + L" <3.000000>: "), 3);
    EXPECT_EQ(Count(L"Value must be positive and nonzero."), 1);
    EXPECT_EQ(EntityScale(a), 3.0);
    EXPECT_EQ(EntityScale(b), 3.0);
    // The action has to remove the highlight after a cancel as well as after a change.
    EXPECT_FALSE(Highlighted(a));
    EXPECT_FALSE(Highlighted(b));
}

TEST_F(Picking, PropEntChartEndsAfterTheFirstSelection) {
    Line(0, 0, 10, 0);
    SetSelectMode(0);
    // Answers for a single round only; a second round of this chart, whose repeat flag is 1, would
    // have to prompt again, and the count below would show it.
    m_input.push(L"ALL").enter();
    CommandLog commands;
    Dispatcher()->RunChart(new PropEntChart);
    EXPECT_EQ(m_input.remaining(), 0u) << "no second prompt";
    EXPECT_EQ(Count(DrafterText(136)), 2) << "asked for ALL and for Enter, and not again";
    EXPECT_NE(Transcript().find(L"PROPERTIES"), std::wstring::npos) << Transcript();
}

} // namespace
