/*
 * Checks 2D lines, segments, rays and arcs, mainly that the bounds of a curve are respected on top
 * of its underlying line or circle. Intersections report success as a bool and write points
 * through reference arguments, which is why ASSERT guards most reads of them.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "ge/AcGe.h"
#include "GeTestTol.h"

namespace {}

TEST(GeTwoD, LinesAndSegments) {
    const AcGeLineSeg2d a(AcGePoint2d(0, 0), AcGePoint2d(4, 4));
    const AcGeLineSeg2d b(AcGePoint2d(0, 4), AcGePoint2d(4, 0));
    AcGePoint2d p;
    ASSERT_TRUE(a.intersectWith(b, p));
    EXPECT_TRUE(p.isEqualTo(AcGePoint2d(2, 2), kTight));
    EXPECT_FALSE(a.intersectWith(AcGeLineSeg2d(AcGePoint2d(5, 0), AcGePoint2d(5, 9)), p));
    EXPECT_FALSE(a.intersectWith(AcGeLine2d(AcGePoint2d(5, 0), AcGePoint2d(5, 9)), p));
    // The segment ends at x = 4 and misses x = 5, but the unbounded line through its ends reaches
    // the ray at (5, 5).
    EXPECT_TRUE(AcGeLine2d(a.startPoint(), a.endPoint())
                    .intersectWith(AcGeRay2d(AcGePoint2d(5, 0), AcGeVector2d(0, 1)), p));
    EXPECT_TRUE(p.isEqualTo(AcGePoint2d(5, 5), kTight));
    EXPECT_FALSE(a.intersectWith(AcGeLine2d(AcGePoint2d(0, 1), AcGeVector2d(1, 1)), p)); // parallel
    EXPECT_TRUE(a.isColinearTo(AcGeRay2d(AcGePoint2d(-1, -1), AcGeVector2d(2, 2))));
    EXPECT_TRUE(a.closestPointTo(AcGePoint2d(0, 4)).isEqualTo(AcGePoint2d(2, 2), kTight));
    // Beyond the end the closest point clamps to (4, 4), although (9, 9) is on the extended line.
    EXPECT_TRUE(a.closestPointTo(AcGePoint2d(9, 9)).isEqualTo(AcGePoint2d(4, 4)));
    EXPECT_TRUE(a.isOn(AcGePoint2d(1, 1)));
    EXPECT_FALSE(a.isOn(AcGePoint2d(5, 5)));
    AcGeLineSeg2d m = a;
    m.transformBy(AcGeMatrix2d::scaling(0.5));
    EXPECT_NEAR(m.length(), std::sqrt(8.0), 1e-12);
}

TEST(GeTwoD, ArcsClockwiseAndIntersections) {
    // Three points turning clockwise give a clockwise arc through them.
    const AcGeCircArc2d cw(AcGePoint2d(-1, 0), AcGePoint2d(0, 1), AcGePoint2d(1, 0));
    EXPECT_TRUE(cw.isClockWise());
    EXPECT_TRUE(cw.startPoint().isEqualTo(AcGePoint2d(-1, 0), kTight));
    EXPECT_TRUE(cw.endPoint().isEqualTo(AcGePoint2d(1, 0), kTight));
    EXPECT_TRUE(cw.isOn(AcGePoint2d(0, 1)));
    EXPECT_FALSE(cw.isOn(AcGePoint2d(0, -1)));
    // Same half circle with the points reversed: the middle point picks the half, the order picks
    // the sense.
    const AcGeCircArc2d ccw(AcGePoint2d(1, 0), AcGePoint2d(0, 1), AcGePoint2d(-1, 0));
    EXPECT_FALSE(ccw.isClockWise());
    EXPECT_TRUE(ccw.isOn(AcGePoint2d(0, 1)));

    int num = 0;
    AcGePoint2d p1, p2;
    ASSERT_TRUE(cw.intersectWith(AcGeLine2d(AcGePoint2d(0, 0), AcGeVector2d(0, 1)), num, p1, p2));
    ASSERT_EQ(num, 1); // only the upper half belongs to the arc
    EXPECT_TRUE(p1.isEqualTo(AcGePoint2d(0, 1), kTight));
    // Unit circles with centres 2 apart touch at (1, 0), and tangency counts as one intersection,
    // not two.
    ASSERT_TRUE(AcGeCircArc2d(AcGePoint2d(0, 0), 1.0)
                    .intersectWith(AcGeCircArc2d(AcGePoint2d(2, 0), 1.0), num, p1, p2));
    EXPECT_EQ(num, 1);
    EXPECT_TRUE(p1.isEqualTo(AcGePoint2d(1, 0)));

    // A mirror turns the sense and keeps the points.
    AcGeCircArc2d m = ccw;
    // Mirroring in the x axis moves the arc to the lower half, (0, 1) to (0, -1), while the start
    // (1, 0) lies on the axis and stays.
    m.transformBy(AcGeMatrix2d::mirroring(AcGePoint2d(0, 0), AcGeVector2d(1, 0)));
    EXPECT_TRUE(m.isClockWise());
    EXPECT_TRUE(m.isOn(AcGePoint2d(0, -1)));
    EXPECT_TRUE(m.startPoint().isEqualTo(AcGePoint2d(1, 0), kTight));
}
