// The curves draw themselves through the world draw: a circle as a circle,
// an arc as an arc from its start angle, an ellipse as a closed polyline
// through its axis ends; a curve of no size draws nothing.

#include <cmath>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "db/AcDbArc.h"
#include "db/AcDbCircle.h"
#include "db/AcDbEllipse.h"
#include "db/GiRecorder.h"
#include "ge/AcGeTypes.h"

namespace {

std::wstring Drawn(AcDbEntity* ent) {
    cvgi::WorldDraw world(true);
    EXPECT_TRUE(ent->worldDraw(&world));
    return cvgi::describe(world.primitives());
}

} // namespace

TEST(DbEntWorldDraw, CirclesAndArcsDrawThemselves) {
    AcDbCircle circle(AcGePoint3d(1, 2, 0), AcGeVector3d::kZAxis, 3);
    EXPECT_EQ(Drawn(&circle), L"circle 1,2,0 r3 c256\n");
    AcDbArc arc(AcGePoint3d(0, 0, 0), 2, AcGe::kPi / 2, AcGe::kPi);
    EXPECT_EQ(Drawn(&arc), L"arc 0,0,0 r2 sweep1.5707963267948966 c256\n");
    // The start vector points at the start angle.
    cvgi::WorldDraw world;
    arc.worldDraw(&world);
    ASSERT_EQ(world.primitives().size(), 1u);
    EXPECT_NEAR(world.primitives()[0].direction.x, 0, 1e-12);
    EXPECT_NEAR(world.primitives()[0].direction.y, 1, 1e-12);
    AcDbCircle empty;
    EXPECT_EQ(Drawn(&empty), L"");
}

TEST(DbEntWorldDraw, EllipseDrawsAClosedPolylineThroughItsAxisEnds) {
    AcDbEllipse ellipse(AcGePoint3d(10, 0, 0), AcGeVector3d::kZAxis, AcGeVector3d(4, 0, 0), 0.5);
    cvgi::WorldDraw world;
    ellipse.worldDraw(&world);
    ASSERT_EQ(world.primitives().size(), 1u);
    const cvgi::Primitive& p = world.primitives()[0];
    ASSERT_EQ(p.kind, cvgi::Primitive::Kind::Polyline);
    ASSERT_EQ(p.points.size(), 65u);
    EXPECT_TRUE(p.points.front().isEqualTo(AcGePoint3d(14, 0, 0)));
    EXPECT_TRUE(p.points.back().isEqualTo(AcGePoint3d(14, 0, 0)));
    EXPECT_TRUE(p.points[16].isEqualTo(AcGePoint3d(10, 2, 0)));
    EXPECT_TRUE(p.points[32].isEqualTo(AcGePoint3d(6, 0, 0)));
}
