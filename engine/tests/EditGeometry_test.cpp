// Stretching, trimming, breaking and dividing: the actions on records as
// their charts fill them, and the charts through CV.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "PointInputKit.h"
#include "engine/core/EngineCatalog.h"
#include "engine/core/RequestTable.h"
#include "common/MessageCatalog.h"
#include "LegacyRequests.h"
#include "engine/core/InputData.h"
#include "engine/edit/EditCharts.h"
#include "db/AcDbAlignedDimension.h"
#include "db/AcDbArc.h"
#include "db/AcDbAttribute.h"
#include "db/AcDbBlockReference.h"
#include "db/AcDbCircle.h"
#include "db/AcDbDatabase.h"
#include "db/AcDbDictionary.h"
#include "db/AcDbEllipse.h"
#include "db/AcDbHatch.h"
#include "db/AcDbPoint.h"
#include "cvacaddb/CvAcadDbConfig.h"
#include "db/resbuf.h"
#include "ed/EdSession.h"
#include "ed/aced.h"

namespace {

using Segment = std::pair<AcGePoint3d, AcGePoint3d>;

class EditGeometry : public PointInputTest {
protected:
    static AcGePoint3d P(double x, double y, double z = 0) { return AcGePoint3d(x, y, z); }
    static CorvaneVars* Vars() { return TheCorvaneVars(AcDb::kForWrite); }
    void Cv(int subId, std::vector<std::wstring> answers) {
        std::vector<std::wstring> all = {L"1000", std::to_wstring(subId), L"x"};
        all.insert(all.end(), answers.begin(), answers.end());
        if (answers.empty() || answers.back() != L"^C") all.push_back(L"^C");
        QueueAnswers(all, false);
        ed::session().runCommand(L"CV");
    }
    // The live lines with their ends rounded to 1e-6, sorted.
    static std::vector<Segment> Lines() {
        std::vector<Segment> out;
        auto round = [](const AcGePoint3d& p) {
            auto r = [](double v) { return std::round(v * 1e6) / 1e6 + 0.0; };
            return AcGePoint3d(r(p.x), r(p.y), r(p.z));
        };
        ForEachModelEntity([&](AcDbEntity* ent) {
            if (auto* line = AcDbLine::cast(ent); line && !ent->isErased())
                out.emplace_back(round(line->startPoint()), round(line->endPoint()));
        });
        std::sort(out.begin(), out.end(), [](const Segment& a, const Segment& b) {
            if (a.first.x != b.first.x) return a.first.x < b.first.x;
            if (a.first.y != b.first.y) return a.first.y < b.first.y;
            return a.second.x < b.second.x;
        });
        return out;
    }
    static void ExpectLines(const std::vector<Segment>& want) {
        const auto got = Lines();
        ASSERT_EQ(got.size(), want.size());
        for (std::size_t i = 0; i < want.size(); ++i) {
            ExpectPoint(got[i].first, want[i].first, "start " + std::to_string(i), 1e-6);
            ExpectPoint(got[i].second, want[i].second, "end " + std::to_string(i), 1e-6);
        }
    }
    template <typename T> static int CountOf() {
        int n = 0;
        ForEachModelEntity([&](AcDbEntity* ent) {
            if (T::cast(ent) && !ent->isErased()) ++n;
        });
        return n;
    }
};

// Every chart of ExeId 1000 by its SubId and its old pair; the catalogue
// holds every prompt of the editing charts.
TEST_F(EditGeometry, EveryChartByItsSubIdAndOldPairAndItsTexts) {
    const struct {
        int subId, oldSubId;
    } kCharts[] = {{18, 34}, {43, 35}, {19, 110}, {44, 108}, {42, 37}, {86, 92}, {69, 117}};
    for (const auto& c : kCharts) {
        ChartAction* chart = CreateChart(c.subId);
        ASSERT_NE(chart, nullptr) << c.subId;
        EXPECT_EQ(chart->RepeatFlag(), 1) << c.subId;
        delete chart;
        int exeId = 0, subId = 0;
        EXPECT_TRUE(FindLegacyRequest(20, c.oldSubId, exeId, subId)) << c.oldSubId;
        EXPECT_EQ(exeId, EngineRequest::kChart);
        EXPECT_EQ(subId, c.subId) << "20/" << c.oldSubId;
    }
    for (int n :
         {6,   35,  36,  37,  38,  39,  40,  41,  42,  43,  44,  45,  46,  47,  48,  49,  50,  51,  52,
          113, 114, 115, 116, 117, 118, 119, 120, 121, 122, 123, 124, 141, 142, 143, 193, 194, 265, 266}) {
        EXPECT_NE(DrafterText(n), MessageCatalog::MissingText(n)) << n;
    }
}

// ---------------------------------------------------------------- stretch

TEST_F(EditGeometry, WindowBecomesARectangleAlongTheUcs) {
    const struct {
        AcGePoint3d c1, c2, q1, q2;
    } cases[] = {
        {P(0, 0), P(10, 5), P(10, 0), P(0, 5)}, // wider than tall
        {P(0, 0), P(3, 8), P(0, 8), P(3, 0)},   // taller than wide
        {P(4, 4), P(-2, 1), P(-2, 4), P(4, 1)}, // drawn backwards
    };
    for (const auto& c : cases) {
        const AcGePoint3dArray polygon = StretchWindow(c.c1, c.c2);
        ASSERT_EQ(polygon.length(), 4);
        ExpectPoint(polygon[0], c.c1, "c1");
        ExpectPoint(polygon[1], c.q1, "q1");
        ExpectPoint(polygon[2], c.c2, "c2");
        ExpectPoint(polygon[3], c.q2, "q2");
    }
}

// Window and polygon stretch by points; with ORTHOMODE on a dragged
// displacement keeps to the UCS X or Y direction.
TEST_F(EditGeometry, WindowAndPolygonStretch) {
    Line(P(0, 0), P(10, 0));
    Cv(StretchBoxChart::kSubId, {L"8,-2", L"12,2", L"0,0", L"3,1"});
    ExpectLines({{P(0, 0), P(13, 1)}});
    // A polygon closed by its last vertex given twice.
    Cv(StretchPolyChart::kSubId, {L"-2,-2", L"2,-2", L"2,2", L"-2,2", L"-2,2", L"0,0", L"-5,0"});
    ExpectLines({{P(-5, 0), P(13, 1)}});

    Db()->setOrthomode(true);
    const AcDbObjectId line = Line(P(0, 20), P(10, 20));
    for (const char option : {'0', 'n', 'x'}) {
        InputData record;
        record.m_ids->append(line);
        for (const AcGePoint3d& p : {P(8, 18), P(12, 40), P(0, 0), P(1, 3)})
            record.m_points->append(p);
        record.m_option = option;
        EXPECT_EQ(ActionStretchBox().Perform(&record), kNextState);
        EXPECT_TRUE(record.m_points->isEmpty());
    }
    // Two snapped moves of (0, 3), then the typed option's (1, 3).
    ExpectPoint(EndsOf(line).second, P(11, 29), "snapped twice, then free");
    ExpectPoint(EndsOf(line).first, P(0, 20), "start outside");
}

// The list grows while it is stretched: a hatch brings its boundaries, a
// block reference its first attribute.
TEST_F(EditGeometry, HatchBoundariesAndFirstAttributesJoinTheStretch) {
    AcDbObjectIdArray loop;
    loop.append(Line(P(0, 0), P(4, 0)));
    loop.append(Line(P(4, 0), P(4, 4)));
    loop.append(Line(P(4, 4), P(0, 4)));
    loop.append(Line(P(0, 4), P(0, 0)));
    auto* hatch = new AcDbHatch;
    hatch->setAssociative(true);
    hatch->setPattern(AcDbHatch::kPreDefined, L"SOLID");
    ASSERT_EQ(hatch->appendLoop(AcDbHatch::kExternal, loop), Acad::eOk);
    const AcDbObjectId hatchId = Append(hatch);

    AcDbObjectId block;
    ASSERT_EQ(TheAcadDb()->CreateBlock(block, P(0, 0)), Acad::eOk);
    const AcDbObjectId refId = Append(new AcDbBlockReference(P(50, 30), block));
    AcDbBlockReference* ref = nullptr;
    ASSERT_EQ(acdbOpenObject(ref, refId, AcDb::kForWrite), Acad::eOk);
    AcDbObjectId firstAtt, secondAtt;
    auto* att = new AcDbAttribute(P(60, 0), L"A", L"TAG1");
    ASSERT_EQ(ref->appendAttribute(firstAtt, att), Acad::eOk);
    att->close();
    att = new AcDbAttribute(P(60, 2), L"B", L"TAG2");
    ASSERT_EQ(ref->appendAttribute(secondAtt, att), Acad::eOk);
    att->close();
    ref->close();

    // The window holds the right side of the square and both attributes,
    // not the reference's insertion point; the reference and the hatch are
    // listed twice.
    AcDbObjectIdArray ids;
    for (const AcDbObjectId& id : {hatchId, refId, refId, hatchId})
        ids.append(id);
    AcGePoint3dArray polygon = StretchWindow(P(3, -1), P(70, 5));
    ActionStretchBox::StretchEntities(ids, AcGeVector3d(2, 0, 0), polygon);

    EXPECT_EQ(ids.length(), 9) << "four boundaries and one attribute, each once";
    ExpectPoint(EndsOf(loop[0]).second, P(6, 0), "boundary end inside");
    ExpectPoint(EndsOf(loop[0]).first, P(0, 0), "boundary start outside");
    ExpectPoint(EndsOf(loop[1]).first, P(6, 0), "right side");
    AcDbAttribute* a = nullptr;
    ASSERT_EQ(acdbOpenObject(a, firstAtt, AcDb::kForRead), Acad::eOk);
    ExpectPoint(a->position(), P(62, 0), "first attribute, once");
    a->close();
    ASSERT_EQ(acdbOpenObject(a, secondAtt, AcDb::kForRead), Acad::eOk);
    ExpectPoint(a->position(), P(60, 2), "second attribute stays");
    a->close();
    ASSERT_EQ(acdbOpenObject(ref, refId, AcDb::kForRead), Acad::eOk);
    ExpectPoint(ref->position(), P(50, 30), "reference outside");
    ref->close();
}

// A dimension's new value: the end in the window moves so that the
// dimension measures it; the measured value moves nothing; Enter asks for
// the dimension again; a cancelled value prompt goes on with the default.
TEST_F(EditGeometry, StretchByADimensionsValue) {
    const AcDbObjectId line = Line(P(0, 0), P(10, 0));
    Append(new AcDbAlignedDimension(P(0, 0), P(10, 0), P(5, 5)));
    const std::vector<std::wstring> window = {L"8,-2", L"12,7"};
    auto run = [&](std::vector<std::wstring> answers) {
        answers.insert(answers.end(), window.begin(), window.end());
        Cv(StretchDimBoxChart::kSubId, answers);
    };
    run({L"5,5", L"10"});
    ExpectPoint(EndsOf(line).second, P(10, 0), "equal value");
    run({L"5,5", L"^C"});
    ExpectPoint(EndsOf(line).second, P(10, 0), "cancelled value");
    // Enter: picked again, then 15.
    run({L"5,5", L"", L"5,5", L"15"});
    ExpectPoint(EndsOf(line).second, P(15, 0), "stretched to 15");
    // By a polygon closed with its last vertex given twice: to 20.
    Cv(StretchDimPolyChart::kSubId, {L"7,5", L"20", L"13,-2", L"17,-2", L"17,7", L"13,7", L"13,7"});
    ExpectPoint(EndsOf(line).second, P(20, 0), "stretched to 20");

    // The value prompt answered with Enter refuses the dimension, with Esc
    // goes on with the measured value.
    auto* record = new InputDataStretchDim;
    record->m_targetValue = 99.0;
    record->m_points->append(P(7, 5));
    QueueAnswers({L""});
    EXPECT_EQ(ActionSelDimToStretch().Perform(record), kStayState);
    EXPECT_TRUE(record->m_ids->isEmpty()) << "the refused dimension is not kept";
    record->m_points->append(P(7, 5));
    QueueAnswers({L"^C"});
    EXPECT_EQ(ActionSelDimToStretch().Perform(record), kNextState);
    EXPECT_EQ(record->m_ids->length(), 1);
    EXPECT_DOUBLE_EQ(record->m_targetValue, 20.0);
    delete record;
}

// ---------------------------------------------------------------- trim

TEST_F(EditGeometry, TrimMovesTheNearerEnd) {
    Line(P(0, 0), P(10, 0));
    Line(P(0, 10), P(10, 10));
    Cv(TrimChart::kSubId, {L"9,0", L"15,0", L"1,10", L"-3,10"});
    ExpectLines({{P(-3, 10), P(10, 10)}, {P(0, 0), P(15, 0)}});
}

// Typed lengths are measured on the curve as it was before the drag.
TEST_F(EditGeometry, TypedLengthOnThePreDragCopy) {
    for (const char option : {'a', 'r'}) {
        const AcDbObjectId line = Line(P(0, 0), P(20, 0));
        auto* record = new InputDataTrim;
        record->m_ids->append(line);
        record->m_points->append(P(19, 0));
        record->m_points->append(P(20, 0));
        record->m_trimAtStart = 0;
        record->SetTrimEntity(new AcDbLine(P(0, 0), P(10, 0)));
        record->m_option = option;
        record->m_optionValue = 4.0;
        EXPECT_EQ(ActionTrim().Perform(record), kNextState);
        EXPECT_TRUE(record->m_points->isEmpty());
        delete record;
        ExpectPoint(EndsOf(line).second, option == 'a' ? P(4, 0) : P(14, 0), std::string(1, option));
    }
}

TEST_F(EditGeometry, ArcClosedByTheDragBecomesACircle) {
    AcDbObjectId layer;
    TheAcadDb()->CreateLayer(L"KONTUR", layer);
    auto* arc = new AcDbArc(P(0, 0), 5.0, 0.0, 1.5707963267948966);
    arc->setLayer(layer);
    const AcDbObjectId id = Append(arc);
    AcDbEntity* ent = nullptr;
    ASSERT_EQ(acdbOpenObject(ent, id, AcDb::kForWrite), Acad::eOk);
    resbuf* xdata = acutBuildList(1001, AcadDb::kAppName, 1000, L"kept", 0);
    ent->setXData(xdata);
    acutRelRb(xdata);
    ent->close();

    auto* record = new InputDataTrim;
    record->m_ids->append(id);
    record->m_points->append(P(0, 5));
    record->m_points->append(P(5, 0));
    record->m_trimAtStart = 0;
    EXPECT_EQ(ActionTrim().Perform(record), kNextState);
    delete record;

    ASSERT_EQ(acdbOpenObject(ent, id, AcDb::kForRead), Acad::eOk);
    auto* circle = AcDbCircle::cast(ent);
    ASSERT_NE(circle, nullptr) << "same id, now a circle";
    EXPECT_DOUBLE_EQ(circle->radius(), 5.0);
    EXPECT_EQ(ent->layerId(), layer);
    resbuf* kept = ent->xData(AcadDb::kAppName);
    EXPECT_NE(kept, nullptr);
    if (kept) acutRelRb(kept);
    ent->close();
    EXPECT_EQ(CountOf<AcDbArc>(), 0);
}

TEST_F(EditGeometry, ClosedCurvesAreNotTrimmed) {
    Append(new AcDbEllipse(P(0, 0), AcGeVector3d::kZAxis, AcGeVector3d(10, 0, 0), 0.5));
    auto* record = new InputDataTrim;
    record->m_points->append(P(10, 0));
    EXPECT_EQ(ActionSelTrimEntity().Perform(record), kStayState);
    EXPECT_TRUE(record->m_ids->isEmpty());
    EXPECT_TRUE(record->m_points->isEmpty());
    delete record;
}

// ---------------------------------------------------------------- break

// Width 5 against a crossing line: a gap of 10 centred on the crossing; a
// smaller width set between two breaks takes effect at the next one.
TEST_F(EditGeometry, BreakAtRightAnglesAndAWidthChange) {
    Vars()->SetBreakWidth(5.0, true);
    Line(P(20, 0), P(20, 40));
    Line(P(0, 20), P(40, 20));
    Line(P(0, 10), P(40, 10));
    QueueAnswers({L"1000", L"86", L"x", L"20,30", L"5,20"}, false);
    // The width changes while the chart waits for the next pick.
    QueueAnswers({L"^C"}, false);
    ed::session().runCommand(L"CV");
    Vars()->SetBreakWidth(2.0, true);
    Cv(BreakEntChart::kSubId, {L"20,30", L"5,10"});
    ExpectLines({{P(0, 10), P(18, 10)},
                 {P(0, 20), P(15, 20)},
                 {P(20, 0), P(20, 40)},
                 {P(22, 10), P(40, 10)},
                 {P(25, 20), P(40, 20)}});
}

// A circle cuts with its outer offset only when its radius is at most the
// width; with a larger radius the gap lies between the offsets at the
// crossing nearest the pick.
TEST_F(EditGeometry, BreakAgainstCircles) {
    Vars()->SetBreakWidth(3.0, true);
    Append(new AcDbCircle(P(20, 20), AcGeVector3d::kZAxis, 2.0));
    Line(P(0, 20), P(40, 20));
    Cv(BreakEntChart::kSubId, {L"20,22", L"5,20"});
    ExpectLines({{P(0, 20), P(15, 20)}, {P(25, 20), P(40, 20)}});

    Vars()->SetBreakWidth(1.0, true);
    Append(new AcDbCircle(P(20, 60), AcGeVector3d::kZAxis, 4.0));
    Line(P(0, 60), P(40, 60));
    Cv(BreakEntChart::kSubId, {L"20,64", L"5,60"});
    const auto lines = Lines();
    ExpectPoint(lines[1].first, P(0, 60), "left piece");
    ExpectPoint(lines[1].second, P(15, 60), "to the outer offset");
    EXPECT_EQ(lines.size(), 4u) << "15..17 goes, 17..25 and 25..40 stay";
}

// An ellipse cuts with the curves offset from it; with a width beyond its
// minor radius only the outer one is left.
TEST_F(EditGeometry, BreakAgainstAnEllipse) {
    Append(new AcDbEllipse(P(20, 20), AcGeVector3d::kZAxis, AcGeVector3d(10, 0, 0), 0.5));
    Line(P(0, 20), P(40, 20));
    Vars()->SetBreakWidth(1.0, true);
    Cv(BreakEntChart::kSubId, {L"20,25", L"5,20"});
    ExpectLines({{P(0, 20), P(9, 20)}, {P(11, 20), P(40, 20)}});

    Append(new AcDbEllipse(P(20, 60), AcGeVector3d::kZAxis, AcGeVector3d(10, 0, 0), 0.5));
    Line(P(0, 60), P(40, 60));
    Vars()->SetBreakWidth(6.0, true);
    Cv(BreakEntChart::kSubId, {L"20,65", L"5,60"});
    // No inner side: the whole inside goes, as for a small circle.
    ExpectLines({{P(0, 20), P(9, 20)}, {P(0, 60), P(4, 60)}, {P(11, 20), P(40, 20)}, {P(36, 60), P(40, 60)}});
}

// An entity that ends in the gap zone without reaching the cutter loses
// the piece inside the zone.
TEST_F(EditGeometry, BreakEndInsideTheGapZone) {
    Vars()->SetBreakWidth(5.0, true);
    Line(P(20, 0), P(20, 40));
    Line(P(0, 5), P(18, 5));
    Cv(BreakEntChart::kSubId, {L"20,30", L"17,5"});
    ExpectLines({{P(0, 5), P(15, 5)}, {P(20, 0), P(20, 40)}});
}

// The offset curves belong to their cutting entity: an action that meets
// another cutter builds them anew. A width of 0 breaks nothing.
TEST_F(EditGeometry, BreakOffsetsFollowTheCuttingEntity) {
    Vars()->SetBreakWidth(1.0, true);
    const AcDbObjectId first = Line(P(10, 0), P(10, 40));
    const AcDbObjectId second = Line(P(30, 0), P(30, 40));
    Line(P(0, 20), P(40, 20));
    ActionBreakEnt action;
    auto breakAt = [&](AcDbObjectId cutter, const AcGePoint3d& pick) {
        InputData record;
        record.m_ids->append(cutter);
        record.m_points->append(pick);
        return action.Perform(&record);
    };
    EXPECT_EQ(breakAt(first, P(2, 20)), kStayState);
    EXPECT_EQ(breakAt(second, P(38, 20)), kStayState);
    ExpectLines({{P(0, 20), P(9, 20)},
                 {P(10, 0), P(10, 40)},
                 {P(11, 20), P(29, 20)},
                 {P(30, 0), P(30, 40)},
                 {P(31, 20), P(40, 20)}});
    Vars()->SetBreakWidth(0.0, true);
    EXPECT_EQ(breakAt(first, P(20, 20)), kStayState);
    EXPECT_EQ(Lines().size(), 5u);
}

// ---------------------------------------------------------------- divide

// Point mode: points on the construction layer in pen 1's colour, the curve
// stays; a closed curve does not repeat its first point. 1 or 0 parts keep
// the stored number; a stored number out of range counts as 2.
TEST_F(EditGeometry, DivideInPointMode) {
    Vars()->SetDivideMode(1, true);
    const AcDbObjectId line = Line(P(0, 0), P(20, 0));
    Cv(DivideEntChart::kSubId, {L"10,0", L"4"});
    std::vector<AcGePoint3d> points;
    ForEachModelEntity([&](AcDbEntity* ent) {
        if (auto* p = AcDbPoint::cast(ent)) {
            points.push_back(p->position());
            EXPECT_EQ(ent->layerName(), AcadDb::kConstructionLayerName);
            EXPECT_EQ(ent->colorIndex(), TheConfigMgr()->GetPenColor(1));
        }
    });
    ASSERT_EQ(points.size(), 5u);
    for (int i = 0; i < 5; ++i)
        ExpectPoint(points[static_cast<std::size_t>(i)], P(5.0 * i, 0), "point " + std::to_string(i), 1e-9);
    EXPECT_FALSE(IsErased(line));
    EXPECT_EQ(TheCorvaneVars(AcDb::kForRead)->GetDivideNumParts(true), 4);

    Append(new AcDbCircle(P(0, 50), AcGeVector3d::kZAxis, 10.0));
    // One part is refused and asked again; Enter keeps the stored count.
    Cv(DivideEntChart::kSubId, {L"10,50", L"1", L""});
    EXPECT_EQ(CountOf<AcDbPoint>(), 5 + 4);
    EXPECT_EQ(TheCorvaneVars(AcDb::kForRead)->GetDivideNumParts(true), 4);

    for (const int stored : {0, 100000, -3}) {
        Vars()->SetDivideNumParts(stored, true);
        const int before = CountOf<AcDbPoint>();
        Cv(DivideEntChart::kSubId, {L"10,0", L""});
        EXPECT_EQ(CountOf<AcDbPoint>(), before + 3) << stored;
    }
}

// Split mode: the parts replace the curve in a new group "CV_TEILE"; the
// actual group is the one before.
TEST_F(EditGeometry, DivideInSplitMode) {
    Vars()->SetDivideMode(0, true);
    const AcDbObjectId line = Line(P(0, 0), P(30, 0));
    const AcDbObjectId actual = TheGroupMgr()->GetActualGroupDictId();
    Cv(DivideEntChart::kSubId, {L"10,0", L"3"});
    EXPECT_TRUE(IsErased(line));
    ExpectLines({{P(0, 0), P(10, 0)}, {P(10, 0), P(20, 0)}, {P(20, 0), P(30, 0)}});
    EXPECT_EQ(TheGroupMgr()->GetActualGroupDictId(), actual);
    AcDbDictionary* group = nullptr;
    ASSERT_EQ(acdbOpenObject(group, actual, AcDb::kForRead), Acad::eOk);
    AcDbObjectIdArray children;
    int members = 0;
    TheGroupMgr()->GetChildGroups(group, children, members);
    group->close();
    ASSERT_EQ(children.length(), 1);
    ACHAR* name = TheGroupMgr()->GetGroupName(children[0]);
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(std::wstring(name), L"CV_TEILE");
    delete[] name;
}

} // namespace
