// CVTESTJIG of enginetestplugin for the jigs that only draw (the markers and
// the in-memory curves): what the jig drew at the last cursor sample is the
// host's drag record, which cvhost does not show.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "cvacaddb/CorvaneVars.h"
#include "cvacaddb/CvAccessors.h"
#include "EngineFixture.h"
#include "db/AcDbDatabase.h"
#include "db/GiRecorder.h"
#include "ed/AcRxApp.h"
#include "ed/Display.h"

namespace {

using JigCmdKind = cvgi::Primitive::Kind;

class JigTestCommandTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        ASSERT_TRUE(acrxDynamicLinker->loadModule(L"enginetestplugin", false))
            << acrxDynamicLinker->lastError();
    }
    // Runs CVTESTJIG with the answers; what the jig drew at its last sample.
    std::vector<cvgi::Primitive> Drawn(std::initializer_list<std::wstring> answers) {
        Run(L"CVTESTJIG", answers);
        return ed::dragDrawing();
    }
    double Dimtxt() const { return Db()->dimtxt(); }
};

void JigCmdExpectPoints(const cvgi::Primitive& p, std::initializer_list<AcGePoint3d> points) {
    ASSERT_EQ(p.points.size(), points.size());
    std::size_t i = 0;
    for (const AcGePoint3d& q : points) {
        EXPECT_TRUE(p.points[i].isEqualTo(q))
            << i << ": " << p.points[i].x << "," << p.points[i].y << "," << p.points[i].z;
        ++i;
    }
}

TEST_F(JigTestCommandTest, CoordLeaderTurnsItsShoulderToTheCursorSide) {
    const double s = 2.5 * Dimtxt();
    // Left of the point the shoulder points left.
    std::vector<cvgi::Primitive> drawn = Drawn({L"JigCoord", L"1,1", L"~-5,3", L"-5,3"});
    ASSERT_EQ(drawn.size(), 1u) << cvgi::describe(drawn).c_str();
    EXPECT_EQ(drawn[0].kind, JigCmdKind::Polyline);
    JigCmdExpectPoints(drawn[0], {AcGePoint3d(1, 1, 0), AcGePoint3d(-5, 3, 0), AcGePoint3d(-5 - s, 3, 0)});
    // Straight above it (a quarter turn) it points right.
    drawn = Drawn({L"JigCoord", L"1,1", L"~1,6", L"1,6"});
    ASSERT_EQ(drawn.size(), 1u);
    JigCmdExpectPoints(drawn[0], {AcGePoint3d(1, 1, 0), AcGePoint3d(1, 6, 0), AcGePoint3d(1 + s, 6, 0)});
    // Nothing made: the record holds no id.
    EXPECT_EQ(Count(L"ids=0 points=1,1,0 1,6,0\n"), 1);
}

TEST_F(JigTestCommandTest, PosNrBalloonHasALeaderOnlyOutsideItsCircle) {
    const double r = 1.5 * Dimtxt();
    std::vector<cvgi::Primitive> drawn = Drawn({L"JigPosNr", L"0,0", L"~30,40", L"30,40"});
    ASSERT_EQ(drawn.size(), 2u) << cvgi::describe(drawn).c_str();
    EXPECT_EQ(drawn[0].kind, JigCmdKind::Polyline);
    // The leader ends where it meets the balloon.
    JigCmdExpectPoints(drawn[0], {AcGePoint3d(0, 0, 0), AcGePoint3d(30 - 0.6 * r, 40 - 0.8 * r, 0)});
    EXPECT_EQ(drawn[1].kind, JigCmdKind::Circle);
    EXPECT_TRUE(drawn[1].center.isEqualTo(AcGePoint3d(30, 40, 0)));
    EXPECT_DOUBLE_EQ(drawn[1].radius, r);

    drawn = Drawn({L"JigPosNr", L"0,0", L"~0.5,0.5", L"0.5,0.5"});
    ASSERT_EQ(drawn.size(), 1u) << cvgi::describe(drawn).c_str();
    EXPECT_EQ(drawn[0].kind, JigCmdKind::Circle);
}

TEST_F(JigTestCommandTest, CurveJigsDrawTheirMemberNotThePlaceholder) {
    std::vector<cvgi::Primitive> drawn = Drawn({L"JigCircle", L"3,4", L"~8,4", L"8,4"});
    ASSERT_EQ(drawn.size(), 1u) << cvgi::describe(drawn).c_str();
    EXPECT_EQ(drawn[0].kind, JigCmdKind::Circle);
    EXPECT_TRUE(drawn[0].center.isEqualTo(AcGePoint3d(3, 4, 0)));
    EXPECT_DOUBLE_EQ(drawn[0].radius, 5);

    // The arc keeps the radius of its second point; only its end follows.
    drawn = Drawn({L"JigArc", L"0,0", L"5,0", L"~0,9", L"0,9"});
    ASSERT_EQ(drawn.size(), 1u) << cvgi::describe(drawn).c_str();
    EXPECT_EQ(drawn[0].kind, JigCmdKind::Arc);
    EXPECT_DOUBLE_EQ(drawn[0].radius, 5);
    EXPECT_NEAR(drawn[0].sweep, AcGe::kPi / 2, 1e-9);

    drawn = Drawn({L"JigCircle3P", L"0,0", L"10,0", L"~5,5", L"5,5"});
    ASSERT_EQ(drawn.size(), 1u) << cvgi::describe(drawn).c_str();
    EXPECT_TRUE(drawn[0].center.isEqualTo(AcGePoint3d(5, 0, 0)));
    EXPECT_NEAR(drawn[0].radius, 5, 1e-9);
    // The cursor at 45 degrees to the first axis: the ellipse is a circle.
    drawn = Drawn({L"JigEllipse", L"0,0", L"10,0", L"~3,3", L"3,3"});
    ASSERT_EQ(drawn.size(), 1u) << cvgi::describe(drawn).c_str();
    ASSERT_EQ(drawn[0].kind, JigCmdKind::Polyline);
    for (const AcGePoint3d& p : drawn[0].points)
        EXPECT_NEAR(p.distanceTo(AcGePoint3d::kOrigin), 3, 1e-9);
    // Half-axis A of 20 (A, 20, Enter): the extent along the first axis
    // stays 20 wherever the cursor is.
    drawn = Drawn({L"JigEllipse", L"0,0", L"10,0", L"A", L"20", L"", L"~5,7", L"5,7"});
    ASSERT_EQ(drawn.size(), 1u) << cvgi::describe(drawn).c_str();
    double maxX = 0, maxY = 0;
    for (const AcGePoint3d& p : drawn[0].points) {
        maxX = std::max(maxX, std::fabs(p.x));
        maxY = std::max(maxY, std::fabs(p.y));
    }
    EXPECT_NEAR(maxX, 20, 1e-9);
    EXPECT_NEAR(maxY, 7, 1e-9);
    EXPECT_EQ(Count(L"TESTREC option=a value=20 ids=1 points=0,0,0 10,0,0 20,7,0\n"), 1);
    EXPECT_EQ(Count(L"TESTREC option=p value=0 ids=1 points="), 4);
}

// The rubber band of the second measured point: straight for an aligned
// dimension; for a rotated one along the extension line first, then the
// dimension line (the UCS dimension angle 0 here). The record holds one id
// per point.
TEST_F(JigTestCommandTest, TwoPointRubberBandFollowsDimType) {
    struct Case {
        CorvaneVars::DimType type;
        AcGePoint3d cursor;
        std::vector<AcGePoint3d> points;
    };
    const Case cases[] = {
        {CorvaneVars::kDimAligned, {10, 5, 0}, {{0, 0, 0}, {10, 5, 0}}},
        {CorvaneVars::kDimRotated, {10, 5, 0}, {{0, 0, 0}, {0, 5, 0}, {10, 5, 0}}},
        {CorvaneVars::kDimRotated, {-4, -3, 0}, {{0, 0, 0}, {0, -3, 0}, {-4, -3, 0}}},
    };
    for (const Case& c : cases) {
        TheCorvaneVars(AcDb::kForWrite)->SetDimType(c.type, true);
        const std::wstring at = std::to_wstring(static_cast<int>(c.cursor.x)) + L"," +
                                std::to_wstring(static_cast<int>(c.cursor.y));
        std::vector<cvgi::Primitive> drawn = Drawn({L"Jig2PointDim1", L"0,0", L"~" + at, at});
        ASSERT_EQ(drawn.size(), 1u) << c.cursor.x << "," << c.cursor.y;
        EXPECT_EQ(drawn[0].kind, JigCmdKind::Polyline);
        ASSERT_EQ(drawn[0].points.size(), c.points.size()) << cvgi::describe(drawn).c_str();
        for (std::size_t i = 0; i < c.points.size(); ++i)
            EXPECT_TRUE(drawn[0].points[i].isEqualTo(c.points[i])) << cvgi::describe(drawn).c_str();
    }
    EXPECT_EQ(Count(L"ids=2 points=0,0,0 10,5,0\n"), 2);
}

} // namespace
