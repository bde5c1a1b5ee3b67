// The construction charts through CV with queued answers: what each leaves
// in the drawing, the alerts of its refusals, the settings it follows, and
// the host variables it changes only for the time of a host command.
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "cvacaddb/AcadDb.h"
#include "cvacaddb/CorvaneVars.h"
#include "cvacaddb/CvAccessors.h"
#include "engine/construct/ConstructCharts.h"
#include "engine/core/EngineCatalog.h"
#include "engine/core/EngineUtilities.h"
#include "engine/core/InputData.h"
#include "engine/core/RequestTable.h"
#include "common/MessageCatalog.h"
#include "LegacyRequests.h"
#include "PointInputKit.h"
#include "db/AcDbArc.h"
#include "db/AcDbCircle.h"
#include "db/AcDbDatabase.h"
#include "db/AcDbEllipse.h"
#include "db/AcDbLine.h"
#include "db/AcDbMText.h"
#include "db/AcDbPoint.h"
#include "db/AcDbSymbolTable.h"
#include "db/AcDbText.h"
#include "db/AcDbXline.h"
#include "ed/EdSession.h"
#include "ed/aced.h"

namespace {

struct DrawnSegment {
    AcGePoint3d a, b;
};

class Construct : public PointInputTest {
protected:
    // CV 1000 <subId> with the answers; a cancel ends the chart.
    void Cv(int subId, std::vector<std::wstring> answers) {
        std::vector<std::wstring> all = {std::to_wstring(EngineRequest::kChart), std::to_wstring(subId),
                                         L"x"};
        all.insert(all.end(), answers.begin(), answers.end());
        if (answers.empty() || answers.back() != L"^C") all.push_back(L"^C");
        QueueAnswers(all, false);
        ed::session().runCommand(L"CV");
    }
    int Alerts(int number) const { return Count(L"** " + DrafterText(number) + L" **"); }

    // The live entities of model space of type T, in drawing order.
    template <typename T> void Visit(const std::function<void(T*)>& each) {
        ForEachModelEntity([&](AcDbEntity* ent) {
            if (T* t = T::cast(ent); t && !ent->isErased()) each(t);
        });
    }
    static void EraseAll() {
        AcDbObjectIdArray ids;
        ForEachModelEntity([&](AcDbEntity* ent) { ids.append(ent->objectId()); });
        for (const AcDbObjectId& id : ids) {
            AcDbEntity* ent = nullptr;
            if (acdbOpenObject(ent, id, AcDb::kForWrite) != Acad::eOk) continue;
            ent->erase();
            ent->close();
        }
    }
    std::vector<DrawnSegment> Lines() {
        std::vector<DrawnSegment> out;
        Visit<AcDbLine>([&](AcDbLine* l) { out.push_back({l->startPoint(), l->endPoint()}); });
        return out;
    }
    template <typename T> int CountOf() {
        int n = 0;
        Visit<T>([&](T*) { ++n; });
        return n;
    }
    static void ExpectSegments(const std::vector<DrawnSegment>& got, const std::vector<DrawnSegment>& want) {
        ASSERT_EQ(got.size(), want.size());
        for (std::size_t i = 0; i < want.size(); ++i) {
            ExpectPoint(got[i].a, want[i].a, "start " + std::to_string(i), 1e-7);
            ExpectPoint(got[i].b, want[i].b, "end " + std::to_string(i), 1e-7);
        }
    }
    static AcGePoint3d P(double x, double y, double z = 0) { return AcGePoint3d(x, y, z); }
    static CorvaneVars* Vars() { return TheCorvaneVars(AcDb::kForWrite); }
    AcDbTextStyleTableRecord* Style() {
        AcDbTextStyleTableRecord* style = nullptr;
        EXPECT_EQ(acdbOpenObject(style, Db()->textstyle(), AcDb::kForWrite), Acad::eOk);
        return style;
    }
};

// Every chart by its SubId and by its old pair; the catalogue holds every
// text the charts use.
TEST_F(Construct, EveryChartByItsSubIdAndOldPairAndItsTexts) {
    const struct {
        int subId, oldSubId;
    } kCharts[] = {{1, 2},    {2, 4},    {4, 3},   {14, 5},  {21, 6},   {55, 195}, {56, 73}, {57, 27},
                   {15, 7},   {16, 8},   {22, 9},  {23, 1},  {50, 63},  {58, 10},  {70, 23}, {80, -1},
                   {59, 148}, {60, 149}, {65, 30}, {66, 31}, {32, 187}, {35, 49}};
    for (const auto& c : kCharts) {
        ChartAction* chart = CreateChart(c.subId);
        EXPECT_NE(chart, nullptr) << c.subId;
        if (chart) {
            EXPECT_EQ(chart->RepeatFlag(), 1) << c.subId;
        }
        delete chart;
        if (c.oldSubId < 0) continue;
        int exeId = 0, subId = 0;
        EXPECT_TRUE(FindLegacyRequest(20, c.oldSubId, exeId, subId)) << c.oldSubId;
        EXPECT_EQ(exeId, EngineRequest::kChart);
        EXPECT_EQ(subId, c.subId) << "20/" << c.oldSubId;
    }
    for (int n : {0,   1,   2,   3,   10,  24,  25,  26,  27,  28,  29,  58,  59,  60,  61,  62,
                  63,  64,  65,  66,  67,  88,  89,  90,  91,  92,  95,  96,  97,  144, 162, 163,
                  164, 165, 166, 167, 168, 169, 186, 187, 188, 189, 190, 195, 235, 279, 320}) {
        EXPECT_FALSE(DrafterText(n).empty()) << n;
        EXPECT_NE(DrafterText(n), MessageCatalog::MissingText(n)) << n;
    }
}

// Lines and chains in the current colour; coincident points are refused
// with alert 10 and leave nothing, a chain goes on from the same point.
TEST_F(Construct, LinesChainsAndRectangles) {
    Run(L"SETVAR", {L"CECOLOR", L"3"});
    Cv(1, {L"0,0", L"10,0", L"5,5", L"5,5", L"0,10", L"20,10"});
    ExpectSegments(Lines(), {{P(0, 0), P(10, 0)}, {P(0, 10), P(20, 10)}});
    EXPECT_EQ(Alerts(10), 1);
    Visit<AcDbLine>([](AcDbLine* l) { EXPECT_EQ(l->colorIndex(), 3); });

    EraseAll();
    Cv(4, {L"0,0", L"10,0", L"10,0", L"10,10", L"0,10"});
    ExpectSegments(Lines(), {{P(0, 0), P(10, 0)}, {P(10, 0), P(10, 10)}, {P(10, 10), P(0, 10)}});
    EXPECT_EQ(Alerts(10), 2);

    // In a UCS turned by 90 degrees the sides run along its axes.
    EraseAll();
    Run(L"_ucs", {L"_z", L"90"});
    Cv(2, {L"0,0", L"10,5"});
    ExpectSegments(Lines(),
                   {{P(0, 0), P(0, 10)}, {P(0, 10), P(-5, 10)}, {P(-5, 10), P(-5, 0)}, {P(-5, 0), P(0, 0)}});
}

// A rectangle or polygon whose first line cannot be opened still lies in a
// plane: the UCS plane, onto which its corner is projected.
TEST_F(Construct, RectangleAndPolygonWithoutTheirFirstLineUseTheUcsPlane) {
    for (int polygon = 0; polygon < 2; ++polygon) {
        EraseAll();
        SetShort(L"POLYSIDES", 4);
        InputData record;
        record.m_points->append(P(0, 0));
        record.m_points->append(P(10, 5, 7));
        record.m_ids->append(AcDbObjectId());
        for (int i = 1; i < 4; ++i)
            record.m_ids->append(Line(P(0, 0), P(0, 0)));
        if (polygon) {
            ActionPolygon().Perform(&record);
        } else {
            ActionRect().Perform(&record);
        }
        const std::vector<DrawnSegment> lines = Lines();
        ASSERT_EQ(lines.size(), 3u);
        for (const DrawnSegment& s : lines) {
            EXPECT_NEAR(s.a.z, 0, 1e-9) << polygon;
            EXPECT_NEAR(s.b.z, 0, 1e-9) << polygon;
            EXPECT_TRUE(std::isfinite(s.a.x) && std::isfinite(s.b.y)) << polygon;
        }
        EXPECT_EQ(record.m_points->length(), 0);
    }
}

// Circles by centre and radius point, through three points, through two
// points with a radius typed in scaled units; the refusals.
TEST_F(Construct, Circles) {
    struct Row {
        const char* what;
        int subId;
        std::vector<std::wstring> answers;
        double scale, dimlfac;
        int circles;
        AcGePoint3d center;
        double radius;
        int alert, alerts;
    };
    const Row rows[] = {
        {"centre and radius", 14, {L"0,0", L"5,0"}, 1, 1, 1, P(0, 0), 5, 10, 0},
        {"radius 0", 14, {L"0,0", L"0,0"}, 1, 1, 0, P(0, 0), 0, 10, 1},
        {"three points, the second asked again",
         21,
         {L"0,0", L"0,0", L"10,0", L"5,5"},
         1,
         1,
         1,
         P(5, 0),
         5,
         10,
         1},
        {"three points on a line", 21, {L"0,0", L"10,0", L"20,0"}, 1, 1, 0, P(0, 0), 0, 61, 1},
        {"third point on the second", 21, {L"0,0", L"10,0", L"10,0"}, 1, 1, 0, P(0, 0), 0, 10, 1},
        {"scaled default", 56, {L"0,0", L"10,0", L""}, 2, 1, 1, P(5, 0), 5, 163, 0},
        {"scaled value", 56, {L"0,0", L"0,10", L"20"}, 2, 1, 1, P(0, 5) /*either side*/, 10, 163, 0},
        {"too small, asked again", 56, {L"0,0", L"10,0", L"3", L"5"}, 1, 1, 1, P(5, 0), 5, 163, 1},
        {"coincident points", 56, {L"3,3", L"3,3"}, 1, 1, 0, P(0, 0), 0, 61, 1},
        {"cancel at the radius", 56, {L"0,0", L"10,0", L"^C"}, 1, 1, 0, P(0, 0), 0, 61, 0},
        // DIMLFAC 0, as a drawing may carry it, counts as 1.
        {"DIMLFAC 0", 56, {L"0,0", L"10,0", L""}, 1, 0, 1, P(5, 0), 5, 61, 0},
    };
    for (const Row& r : rows) {
        EraseAll();
        ed::session().clearTranscript();
        SetUnitFactor(r.scale, r.dimlfac);
        Cv(r.subId, r.answers);
        std::vector<std::pair<AcGePoint3d, double>> circles;
        Visit<AcDbCircle>([&](AcDbCircle* c) { circles.emplace_back(c->center(), c->radius()); });
        ASSERT_EQ(static_cast<int>(circles.size()), r.circles) << r.what << Transcript();
        if (r.circles) {
            EXPECT_NEAR(circles[0].second, r.radius, 1e-9) << r.what;
            if (r.subId == 56 && r.scale == 2 && r.answers[2] == L"20") {
                EXPECT_NEAR(std::fabs(circles[0].first.x), std::sqrt(75.0), 1e-9) << r.what;
            } else {
                ExpectPoint(circles[0].first, r.center, r.what, 1e-9);
            }
        }
        EXPECT_EQ(Alerts(r.alert), r.alerts) << r.what;
    }
    // The least radius is offered in scaled units.
    EraseAll();
    SetUnitFactor(2, 1);
    Cv(56, {L"0,0", L"10,0", L""});
    EXPECT_EQ(Count(L"<10.000000>"), 1) << Transcript();
}

// With the axis mode on, two axes cross at the centre, the first along the
// UCS X axis, each reaching 1.3 R to both sides; the marker mode adds a
// point at the centre.
TEST_F(Construct, CentreMarksFollowTheModes) {
    Vars()->SetCreateAxisMode(1, true);
    Vars()->SetCreateMarkerMode(1, true);
    Cv(14, {L"0,0", L"10,0"});
    const std::vector<DrawnSegment> axes = Lines();
    ASSERT_EQ(axes.size(), 2u);
    EXPECT_NEAR(std::fabs(axes[0].a.x), 13, 1e-9);
    ExpectPoint(axes[0].a + (axes[0].b - axes[0].a) / 2, P(0, 0), "first axis about the centre", 1e-9);
    EXPECT_NEAR(axes[0].a.y, axes[0].b.y, 1e-9) << "along the UCS X axis";
    EXPECT_NEAR(axes[1].a.distanceTo(axes[1].b), 26, 1e-9);
    EXPECT_NEAR(axes[1].a.x, 0, 1e-9);
    EXPECT_EQ(CountOf<AcDbPoint>(), 1);
}

// Tangent circles through the host's circle command: APERTURE is 1 only
// while it runs; a missed pick is dropped and asked again; no solution
// gives alert 165.
TEST_F(Construct, TangentCircles) {
    Line(P(0, 0), P(100, 0));
    Line(P(0, 0), P(0, 100));
    SetShort(L"APERTURE", 7);
    Cv(57, {L"10,0", L"50,50", L"0,10", L"5"});
    std::vector<std::pair<AcGePoint3d, double>> circles;
    Visit<AcDbCircle>([&](AcDbCircle* c) { circles.emplace_back(c->center(), c->radius()); });
    ASSERT_EQ(circles.size(), 1u) << Transcript();
    ExpectPoint(circles[0].first, P(5, 5), "tangent to both axes", 1e-7);
    EXPECT_EQ(ShortVar(L"APERTURE", 0), 7);

    // A circle touching both axes and the first circle, nearest the picks.
    Cv(55, {L"50,0", L"0,50", L"5,10"});
    EXPECT_EQ(CountOf<AcDbCircle>(), 2) << Transcript();
    EXPECT_EQ(ShortVar(L"APERTURE", 0), 7);

    // Three parallel lines: no circle touches them all.
    Line(P(0, 20), P(100, 20));
    Line(P(0, 40), P(100, 40));
    Cv(55, {L"50,0", L"50,20", L"50,40"});
    EXPECT_EQ(CountOf<AcDbCircle>(), 2);
    EXPECT_EQ(Alerts(165), 1);
    EXPECT_EQ(ShortVar(L"APERTURE", 0), 7);
}

// Arcs by centre, start and end; three-point arcs picked either way give
// the same arc; ellipses by their extent point, the square one refused.
TEST_F(Construct, ArcsAndEllipses) {
    Cv(15, {L"0,0", L"10,0", L"0,20"});
    Cv(16, {L"10,0", L"0,10", L"-10,0", L"-10,0", L"0,10", L"10,0"});
    struct ArcGeo {
        AcGePoint3d c;
        double r, start, end;
    };
    std::vector<ArcGeo> arcs;
    Visit<AcDbArc>([&](AcDbArc* a) {
        arcs.push_back({a->center(), a->radius(), a->startAngle(), a->endAngle()});
    });
    ASSERT_EQ(arcs.size(), 3u);
    for (const ArcGeo& a : arcs) {
        ExpectPoint(a.c, P(0, 0), "arc centre", 1e-9);
        EXPECT_NEAR(a.r, 10, 1e-9);
    }
    EXPECT_NEAR(arcs[0].end, M_PI / 2, 1e-9) << "the end point only gives the direction";
    EXPECT_NEAR(arcs[1].start, 0, 1e-9);
    EXPECT_NEAR(arcs[1].end, M_PI, 1e-9);
    EXPECT_NEAR(arcs[2].start, 0, 1e-9);
    EXPECT_NEAR(arcs[2].end, M_PI, 1e-9);

    struct Row {
        const char* what;
        std::vector<std::wstring> answers;
        bool made;
        AcGeVector3d major;
        double ratio;
    };
    const Row rows[] = {
        {"45 degrees", {L"0,0", L"10,0", L"5,5"}, true, AcGeVector3d(5, 0, 0), 1},
        {"nearer the axis", {L"0,0", L"10,0", L"8,6"}, true, AcGeVector3d(8, 0, 0), 0.75},
        {"nearer the perpendicular", {L"0,0", L"10,0", L"6,8"}, true, AcGeVector3d(0, 8, 0), 0.75},
        {"on the axis", {L"0,0", L"10,0", L"20,0"}, false, {}, 0},
        {"square to the axis", {L"0,0", L"10,0", L"0,5"}, false, {}, 0},
        {"a rounding off square", {L"0,0", L"10,0", L"1e-13,5"}, false, {}, 0},
    };
    for (const Row& r : rows) {
        EraseAll();
        ed::session().clearTranscript();
        Cv(22, r.answers);
        std::vector<std::pair<AcGeVector3d, double>> got;
        Visit<AcDbEllipse>([&](AcDbEllipse* e) { got.emplace_back(e->majorAxis(), e->radiusRatio()); });
        ASSERT_EQ(got.size(), r.made ? 1u : 0u) << r.what;
        EXPECT_EQ(Alerts(61), r.made ? 0 : 1) << r.what;
        if (!r.made) continue;
        EXPECT_NEAR(got[0].first.x, r.major.x, 1e-9) << r.what;
        EXPECT_NEAR(std::fabs(got[0].first.y), r.major.y, 1e-9) << r.what;
        EXPECT_NEAR(got[0].second, r.ratio, 1e-9) << r.what;
    }

    // With ORTHOMODE on the axis runs along the UCS X axis, not asked for.
    EraseAll();
    ed::session().clearTranscript();
    SetShort(L"ORTHOMODE", 1);
    Cv(22, {L"0,0", L"8,6"});
    EXPECT_EQ(Count(DrafterText(63)), 0);
    EXPECT_EQ(CountOf<AcDbEllipse>(), 1);
}

// The side count is asked per polygon request and kept only from 3 to
// 1024; a polygon type other than 0 puts the point in the middle of a side.
TEST_F(Construct, Polygons) {
    SetShort(L"POLYSIDES", 4);
    // A count outside 3 to 1024 is refused and asked again; Enter keeps the count.
    Cv(23, {L"2", L"", L"0,0", L"10,0"});
    EXPECT_EQ(ShortVar(L"POLYSIDES", 0), 4);
    EraseAll();
    Cv(23, {L"1025", L"", L"0,0", L"10,0"});
    EXPECT_EQ(ShortVar(L"POLYSIDES", 0), 4);
    EXPECT_EQ(Count(L"Value out of range."), 2);
    ExpectSegments(
        Lines(),
        {{P(10, 0), P(0, 10)}, {P(0, 10), P(-10, 0)}, {P(-10, 0), P(0, -10)}, {P(0, -10), P(10, 0)}});

    EraseAll();
    Vars()->SetPolygonType(1, true);
    Cv(23, {L"", L"0,0", L"10,0"});
    const std::vector<DrawnSegment> square = Lines();
    ASSERT_EQ(square.size(), 4u);
    for (const DrawnSegment& s : square)
        EXPECT_NEAR(s.a.distanceTo(s.b), 20, 1e-9);
    ExpectPoint(square[3].a + (square[3].b - square[3].a) / 2, P(10, 0), "side middle", 1e-9);

    EraseAll();
    Cv(23, {L"6", L"0,0", L"10,0"});
    EXPECT_EQ(ShortVar(L"POLYSIDES", 0), 6);
    EXPECT_EQ(Lines().size(), 6u);
}

// Single-line texts through the host's command: the justify keyword unless
// "_l", the height unless the style fixes it, running snaps off and back,
// the style's look changed only while the command runs.
TEST_F(Construct, Texts) {
    AcDbTextStyleTableRecord* style = Style();
    style->setObliquingAngle(0);
    style->setXScale(1);
    style->close();
    Vars()->SetTextOblique(0.25, true);
    Vars()->SetTextWidth(0.8, true);
    SetShort(L"OSMODE", 0x4000 | 5);
    Cv(50, {L"0,0", L"Eins", L"Zwei", L""});
    EXPECT_EQ(Count(L"_j\n"), 1) << Transcript();
    EXPECT_EQ(Count(L"_bl\n"), 1);
    EXPECT_EQ(ShortVar(L"OSMODE", 0), 5);
    std::vector<std::wstring> texts;
    Visit<AcDbText>([&](AcDbText* t) {
        texts.push_back(t->textStringConst());
        EXPECT_NEAR(t->oblique(), 0.25, 1e-12);
        EXPECT_NEAR(t->widthFactor(), 0.8, 1e-12);
    });
    EXPECT_EQ(texts, (std::vector<std::wstring>{L"Eins", L"Zwei"}));
    style = Style();
    EXPECT_EQ(style->obliquingAngle(), 0);
    EXPECT_EQ(style->xScale(), 1);
    style->setTextSize(5);
    style->close();

    ed::session().clearTranscript();
    Vars()->SetTextJustification(L"_l", true);
    Cv(50, {L"0,20", L"Drei", L""});
    EXPECT_EQ(Count(L"_j\n"), 0) << Transcript();
    EXPECT_EQ(Count(L"height"), 0) << "the style fixes the height";
    EXPECT_EQ(CountOf<AcDbText>(), 3);
}

// Multiline texts: the width along the text direction, doubled for a
// centred attachment; the format prefix only for what differs from the
// style, however large; a variable-height style keeps the default height;
// empty or cancelled texts are not added.
TEST_F(Construct, MultilineTexts) {
    AcDbTextStyleTableRecord* style = Style();
    style->setObliquingAngle(0);
    style->setXScale(1);
    style->setTextSize(0);
    style->close();
    Vars()->SetTextJustification(L"_mc", true);
    Vars()->SetTextWidth(1e300, true);
    Cv(80, {L"0,0", L"30,7", L"Mitte"});
    Vars()->SetTextWidth(1, true);
    Cv(70, {L"0,50", L"", L"0,60", L"^C", L"0,70", L"Ohne"});
    std::vector<std::wstring> contents;
    std::vector<double> widths, heights;
    Visit<AcDbMText>([&](AcDbMText* t) {
        contents.push_back(t->contentsConst());
        widths.push_back(t->width());
        heights.push_back(t->textHeight());
    });
    ASSERT_EQ(contents.size(), 2u) << Transcript();
    EXPECT_EQ(contents[0].rfind(L"\\W1", 0), 0u) << "the prefix is kept before the text";
    EXPECT_EQ(contents[0].size(), std::wstring(L"\\W;Mitte").size() + 301 + 3);
    EXPECT_NEAR(widths[0], 60, 1e-9);
    EXPECT_EQ(contents[1], L"Ohne") << "nothing differs from the style";
    for (double h : heights)
        EXPECT_GT(h, 0);
}

// Construction lines and the stretch of one between its neighbouring
// crossings. The construction layer is made switched off: its lines are
// picked once the user shows it.
TEST_F(Construct, ConstructionLines) {
    Cv(59, {L"0,0", L"0,0", L"0,0", L"10,0", L"10,-5", L"10,5", L"20,-5", L"20,5", L"0,-5", L"0,5"});
    EXPECT_EQ(Alerts(10), 1);
    EXPECT_EQ(CountOf<AcDbXline>(), 4);
    Cv(60, {L"15,0"});
    EXPECT_TRUE(Lines().empty()) << "a hidden construction line is not picked";
    TheAcadDb()->TurnConstructionLayerOff(false);
    // Of the crossings at x 10 and 20, equally near the first pick, the one
    // found first starts the stretch; none lies beyond the last one.
    Cv(60, {L"15,0", L"13,0.001", L"-5,0"});
    ExpectSegments(Lines(), {{P(10, 0), P(20, 0)}, {P(10, 0), P(20, 0)}});
}

// Tangents, bisectors and centre axes: the preview line cut to what was
// picked, or erased with the refusal's alert.
TEST_F(Construct, TangentsBisectorsAndCentreAxes) {
    Append(new AcDbCircle(P(0, 0), AcGeVector3d::kZAxis, 10));
    Cv(65, {L"0,10", L"30,0", L"0,10", L"2,0"});
    std::vector<DrawnSegment> lines = Lines();
    ASSERT_EQ(lines.size(), 1u);
    ExpectPoint(lines[0].a, P(30, 0), "from the free point", 1e-9);
    ExpectPoint(lines[0].b, P(10.0 / 3, std::sqrt(800.0) / 3), "to the touching point", 1e-7);
    EXPECT_EQ(Alerts(190), 1) << "from inside the circle";
    EraseAll();
    ed::session().clearTranscript();

    Line(P(0, 0), P(100, 0));
    Line(P(0, 0), P(0, 100));
    Line(P(0, 10), P(100, 10));
    Cv(32, {L"50,0", L"0,50", L"10,10", L"40,40", L"50,0", L"50,10"});
    Cv(35, {L"50,0", L"50,-10", L"50,20", L"50,0", L"50,5", L"50,5"});
    lines = Lines();
    ASSERT_EQ(lines.size(), 5u) << Transcript();
    ExpectSegments({lines[3], lines[4]}, {{P(10, 10), P(40, 40)}, {P(50, -10), P(50, 20)}});
    EXPECT_EQ(Alerts(92), 1) << "parallel lines";
    EXPECT_EQ(Alerts(10), 1) << "an axis of no length";
}

} // namespace
