// The dimension charts through CV with queued answers: the links each
// dimension gets (reactors on the measured entities with their kind and
// index, the reactor on the dimension), the scale check, and the picks
// that restart or skip a state.
#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/EngineCatalog.h"
#include "engine/core/RequestTable.h"
#include "engine/dimension/DimensionCharts.h"
#include "LegacyRequests.h"
#include "DimTestKit.h"
#include "db/AcDb2LineAngularDimension.h"
#include "db/AcDb3PointAngularDimension.h"
#include "db/AcDbAlignedDimension.h"
#include "db/AcDbArc.h"
#include "db/AcDbCircle.h"
#include "db/AcDbRotatedDimension.h"
#include "ed/EdSession.h"

namespace {

using AcGe::kPi;

class DimCreate : public dimtest::DimChartTest {};

using dimtest::Links;
using dimtest::Pair;

// The four charts by SubId and by their old pairs, repeating.
TEST_F(DimCreate, ChartsBySubIdAndOldPair) {
    const struct { int subId, oldSubId; } kCharts[] = {{24, 41}, {25, 40}, {27, 104}, {28, 54}};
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
}

// Two-point dimensions: a point on a characteristic point of a line or
// circle links it with that kind and the point's index; any other point
// stays unlinked; the dimension's reactor names both (null where unlinked)
// and is missing when nothing is linked.
TEST_F(DimCreate, TwoPointLinksByCharacteristicPoint) {
    const AcDbObjectId line = Line(AcGePoint3d(0, 0, 0), AcGePoint3d(10, 0, 0));
    const AcDbObjectId circle = Circle(AcGePoint3d(30, 0, 0), 5);
    struct Case {
        const char* what;
        std::vector<std::wstring> answers;
        Links onLine, onCircle;
        Pair dimLinks;
        bool hasDimLinks;
    };
    const AcDbObjectId none;
    const Case cases[] = {
        // the centre is picked on the circle and accepted at its centre
        {"end to centre", {L"10,0", L"~35,0", L"30,0", L"20,8"}, {{2, 1}}, {{3, 2}}, {line, circle}, true},
        {"middle to start", {L"5,0", L"0,0", L"3,-6"}, {{4, 1}, {1, 2}}, {}, {line, line}, true},
        {"nothing to end", {L"0,40", L"10,0", L"5,20"}, {{2, 2}}, {}, {none, line}, true},
        {"arbitrary and nothing", {L"3,0", L"0,40", L"-5,20"}, {}, {}, {}, false},
    };
    for (const Case& c : cases) {
        const std::size_t before = Dimensions().size();
        Cv(24, c.answers);
        const std::vector<AcDbObjectId> dims = Dimensions();
        ASSERT_EQ(dims.size(), before + 1) << c.what;
        const AcDbObjectId dim = dims.back();
        EXPECT_EQ(LinksTo(line, dim), c.onLine) << c.what;
        EXPECT_EQ(LinksTo(circle, dim), c.onCircle) << c.what;
        const auto got = DimLinks(dim);
        ASSERT_EQ(got.size(), c.hasDimLinks ? 1u : 0u) << c.what;
        if (c.hasDimLinks) {
            EXPECT_EQ(got[0], c.dimLinks) << c.what;
        }
    }
}

// Entities of different drawing scales under the two points: alert 81, no
// dimension, and the chart starts again at its first point.
TEST_F(DimCreate, DifferentScalesRestartTheTwoPointChart) {
    ScaledLine(AcGePoint3d(0, 0, 0), AcGePoint3d(10, 0, 0), 2.0);
    ScaledLine(AcGePoint3d(0, 20, 0), AcGePoint3d(10, 20, 0), 3.0);
    // Each pick where the cursor rested.
    Cv(24, {L"~10,0", L"10,0", L"~10,20", L"10,20", L"0,30", L"10,30", L"5,35"});
    EXPECT_EQ(Alerts(81), 1);
    ASSERT_EQ(Dimensions().size(), 1u);
    AcDbDimension* dim = nullptr;
    ASSERT_EQ(acdbOpenObject(dim, Dimensions()[0], AcDb::kForRead), Acad::eOk);
    double value = 0;
    EXPECT_EQ(dim->measurement(value), Acad::eOk);
    EXPECT_NEAR(value, 10.0, 1e-9);
    dim->close();
}

// Exact equality of the two scales; an entity that does not open counts
// with the drawing's scale; a NaN never equals; an entity without a scale
// of the suite (one the host drew) differs from none.
TEST_F(DimCreate, HaveSameScale) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    TheCorvaneVars(AcDb::kForWrite)->SetScale(2.0, true);
    const AcDbObjectId two = ScaledLine(AcGePoint3d(0, 0, 0), AcGePoint3d(1, 0, 0), 2.0);
    const AcDbObjectId twoToo = ScaledLine(AcGePoint3d(0, 1, 0), AcGePoint3d(1, 1, 0), 2.0);
    const AcDbObjectId three = ScaledLine(AcGePoint3d(0, 2, 0), AcGePoint3d(1, 2, 0), 3.0);
    const AcDbObjectId bad = ScaledLine(AcGePoint3d(0, 3, 0), AcGePoint3d(1, 3, 0), nan);
    const AcDbObjectId host = Line(AcGePoint3d(0, 4, 0), AcGePoint3d(1, 4, 0));
    const struct {
        AcDbObjectId a, b;
        bool same;
    } cases[] = {
        {two, twoToo, true},         {two, three, false},
        {two, AcDbObjectId(), true}, {three, AcDbObjectId(), false},
        {bad, bad, false},           {AcDbObjectId(), AcDbObjectId(), true},
        {host, three, true},         {AcDbObjectId(), host, true},
    };
    int i = 0;
    for (const auto& c : cases)
        EXPECT_EQ(Action2PointDim::HaveSameScale(c.a, c.b), c.same) << i++;
}

// The entity dimension links the line, circle or arc as a whole (kind 0,
// index 0); the circle's dimension spans a diameter.
TEST_F(DimCreate, EntityDimensionLinksTheWholeEntity) {
    const AcDbObjectId line = Line(AcGePoint3d(0, 0, 0), AcGePoint3d(10, 0, 0));
    const AcDbObjectId circle = Circle(AcGePoint3d(30, 0, 0), 5);
    const AcDbObjectId arc = Append(new AcDbArc(AcGePoint3d(60, 0, 0), 5, 0, kPi / 2));
    TheCorvaneVars(AcDb::kForWrite)->SetDimBow(1, true);
    const struct {
        AcDbObjectId id;
        std::wstring pick, at;
        AcRxClass* kind;
        double value;
    } cases[] = {
        {line, L"5,0", L"5,8", nullptr, 10.0},
        {circle, L"35,0", L"30,12", nullptr, 10.0},
        {arc, L"65,0", L"68,8", AcDb3PointAngularDimension::desc(), kPi / 2},
    };
    for (const auto& c : cases) {
        Cv(25, {c.pick, c.at});
        const AcDbObjectId dim = Dimensions().back();
        EXPECT_EQ(LinksTo(c.id, dim), (Links{{0, 0}}));
        const auto links = DimLinks(dim);
        ASSERT_EQ(links.size(), 1u);
        EXPECT_EQ(links[0], Pair(c.id, AcDbObjectId()));
        AcDbDimension* d = nullptr;
        ASSERT_EQ(acdbOpenObject(d, dim, AcDb::kForRead), Acad::eOk);
        if (c.kind) {
            EXPECT_EQ(d->isA(), c.kind);
        }
        double value = 0;
        EXPECT_EQ(d->measurement(value), Acad::eOk);
        EXPECT_NEAR(value, c.value, 1e-9);
        d->close();
    }
}

// Two lines: parallel ones alert 87 and restart; meeting ones are linked as
// a whole with the index of their extension line.
TEST_F(DimCreate, TwoLineAngle) {
    const AcDbObjectId a = Line(AcGePoint3d(0, 0, 0), AcGePoint3d(10, 0, 0));
    Line(AcGePoint3d(0, 5, 0), AcGePoint3d(10, 5, 0));
    const AcDbObjectId c = Line(AcGePoint3d(0, 0, 0), AcGePoint3d(0, 10, 0));
    Cv(27, {L"5,0", L"5,5", L"5,0", L"0,7", L"3,3"});
    EXPECT_EQ(Alerts(87), 1);
    ASSERT_EQ(Dimensions().size(), 1u);
    const AcDbObjectId dim = Dimensions()[0];
    EXPECT_EQ(LinksTo(a, dim), (Links{{0, 1}}));
    EXPECT_EQ(LinksTo(c, dim), (Links{{0, 2}}));
    ASSERT_EQ(DimLinks(dim).size(), 1u);
    EXPECT_EQ(DimLinks(dim)[0], Pair(a, c));
}

// The three-point angle: an arc skips the second pick; in the same
// repeating chart two lines then make a dimension of their own, linked at
// their far ends; a line out of the UCS plane stays unlinked.
TEST_F(DimCreate, ThreePointAngleOfArcThenLines) {
    const AcDbObjectId arc = Append(new AcDbArc(AcGePoint3d(60, 0, 0), 5, 0, kPi / 2));
    const AcDbObjectId a = Line(AcGePoint3d(0, 0, 0), AcGePoint3d(10, 0, 0));
    const AcDbObjectId b = Line(AcGePoint3d(0, 10, 0), AcGePoint3d(0, 1, 0));
    const AcDbObjectId raised = Line(AcGePoint3d(20, 0, 4), AcGePoint3d(20, 10, 4));
    Cv(28, {L"65,0", L"68,8", L"5,0", L"0,5", L"3,3", L"5,0", L"20,5", L"25,3"});
    const std::vector<AcDbObjectId> dims = Dimensions();
    ASSERT_EQ(dims.size(), 3u);
    EXPECT_EQ(LinksTo(arc, dims[0]), (Links{{0, 0}}));
    // The first line's end is the first extension line point.
    EXPECT_EQ(LinksTo(a, dims[1]), (Links{{2, 1}}));
    EXPECT_EQ(LinksTo(b, dims[1]), (Links{{1, 2}}));
    AcDb3PointAngularDimension* dim = nullptr;
    ASSERT_EQ(acdbOpenObject(dim, dims[1], AcDb::kForRead), Acad::eOk);
    double value = 0;
    EXPECT_EQ(dim->measurement(value), Acad::eOk);
    EXPECT_NEAR(value, kPi / 2, 1e-9);
    dim->close();
    // Crossing in plan view: accepted; refitted to the lines, the first
    // extension line point is the first line's end; the raised line is not
    // linked.
    EXPECT_EQ(LinksTo(a, dims[2]), (Links{{2, 1}}));
    EXPECT_TRUE(LinksTo(raised, dims[2]).empty());
    ASSERT_EQ(DimLinks(dims[2]).size(), 1u);
    EXPECT_EQ(DimLinks(dims[2])[0], Pair(a, AcDbObjectId()));
}

} // namespace
