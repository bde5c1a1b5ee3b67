/*
 * Checks lines, circular arcs and elliptical arcs one curve at a time and in pairs: closest
 * points, parameters, lengths, transforms, projections onto a plane and bounding boxes. Expected
 * values are mostly worked out by hand from simple coordinates; where no closed form is handy, a
 * test samples the curve densely and compares. Each test builds its own curves, so they can run in
 * any order. Calls that return a new curve through a raw pointer hand over ownership, which the
 * tests put into a unique_ptr at once.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "ge/AcGe.h"
#include "GeTestTol.h"

namespace {
// For results that pass through longer calculations, such as curve-to-curve closest points and
// transformed ellipses, where rounding adds up.
const AcGeTol kNumeric(1e-8, 1e-8);
} // namespace

TEST(GeLinear, ColinearParallelOverlap) {
    const AcGeLineSeg3d a(AcGePoint3d(0, 0, 0), AcGePoint3d(4, 0, 0));
    // Runs backwards, from x = 6 to x = 2, so the overlap test below also shows that the common
    // part takes the direction of a, not of b.
    const AcGeLineSeg3d b(AcGePoint3d(6, 0, 0), AcGePoint3d(2, 0, 0));
    const AcGeLine3d shifted(AcGePoint3d(0, 1e-6, 0), AcGeVector3d::kXAxis);
    EXPECT_TRUE(a.isColinearTo(b));
    EXPECT_TRUE(a.isParallelTo(b));
    // The lines are 1e-6 apart. That is too far for the default tolerance but within the point
    // tolerance of 1e-5 used on the next line.
    EXPECT_FALSE(a.isColinearTo(shifted));
    EXPECT_TRUE(a.isColinearTo(shifted, AcGeTol(1e-5, 1e-10)));
    EXPECT_TRUE(a.isPerpendicularTo(AcGeRay3d(AcGePoint3d(9, 9, 9), AcGeVector3d(0, 0, -3))));

    AcGeLinearEnt3d* common = nullptr;
    ASSERT_TRUE(a.overlap(b, common));
    // The caller owns the segment that overlap() creates. Holding it here also lets the raw
    // pointer be reused below without losing the object.
    std::unique_ptr<AcGeLinearEnt3d> owned(common);
    ASSERT_EQ(common->type(), AcGe::kLineSeg3d);
    const auto* seg = static_cast<const AcGeLineSeg3d*>(common);
    // a covers x from 0 to 4 and b covers 2 to 6, so they share 2 to 4.
    EXPECT_TRUE(seg->startPoint().isEqualTo(AcGePoint3d(2, 0, 0)));
    EXPECT_TRUE(seg->endPoint().isEqualTo(AcGePoint3d(4, 0, 0)));
    EXPECT_FALSE(a.overlap(AcGeLineSeg3d(AcGePoint3d(5, 0, 0), AcGePoint3d(7, 0, 0)), common));
    // A failed overlap must clear the output pointer, or a caller could go on using, or free
    // twice, the result of an earlier call.
    EXPECT_EQ(common, nullptr);
    // The ray starts at x = 1 and runs towards -X, so it shares x from 0 to 1 with the segment, a
    // length of 1.
    ASSERT_TRUE(a.overlap(AcGeRay3d(AcGePoint3d(1, 0, 0), AcGeVector3d(-1, 0, 0)), common));
    owned.reset(common);
    EXPECT_DOUBLE_EQ(static_cast<const AcGeLineSeg3d*>(common)->length(), 1.0);
}

TEST(GeLinear, ClosestPointsAndParams) {
    const AcGeLineSeg3d seg(AcGePoint3d(1, 1, 0), AcGePoint3d(5, 1, 0));
    struct Case {
        AcGePoint3d query;
        AcGePoint3d closest;
    };
    const Case cases[] = {
        {{3, 4, 0}, {3, 1, 0}},  // foot inside
        {{-2, 5, 1}, {1, 1, 0}}, // before the start
        {{9, -3, 0}, {5, 1, 0}}, // past the end
        {{5, 1, 0}, {5, 1, 0}},  // on the end
    };
    for (const Case& c : cases)
        EXPECT_TRUE(seg.closestPointTo(c.query).isEqualTo(c.closest, kTight));
    // The foot of the perpendicular is (3, 1, 0), so the distance is 4 - 1 = 3.
    EXPECT_DOUBLE_EQ(seg.distanceTo(AcGePoint3d(3, 4, 0)), 3.0);
    // The parameter is measured along the segment in length units, not from 0 to 1. The foot is
    // (2, 1, 0), one unit from the start at x = 1.
    EXPECT_DOUBLE_EQ(seg.paramOf(AcGePoint3d(2, 7, 0)), 1.0); // distance from the start
    EXPECT_TRUE(seg.evalPoint(2.0).isEqualTo(AcGePoint3d(3, 1, 0)));
    EXPECT_TRUE(seg.midPoint().isEqualTo(AcGePoint3d(3, 1, 0)));
    EXPECT_TRUE(seg.isOn(AcGePoint3d(5, 1, 0)));
    // Overshooting the end by 1e-9 already counts as off the segment, so the default point
    // tolerance must be smaller than that.
    EXPECT_FALSE(seg.isOn(AcGePoint3d(5 + 1e-9, 1, 0)));
    EXPECT_TRUE(AcGeLine3d(seg.startPoint(), seg.endPoint()).isOn(AcGePoint3d(-100, 1, 0)));
    // The bisector is the plane x = 3 through the midpoint, so y and z of the tested point do not
    // matter.
    EXPECT_TRUE(seg.getBisector().isOn(AcGePoint3d(3, 8, -2)));

    // Closest points between linear entities (skew, clamped, parallel).
    AcGePoint3d onOther;
    const AcGeLine3d skew(AcGePoint3d(3, 0, 5), AcGeVector3d::kYAxis);
    EXPECT_TRUE(seg.closestPointTo(skew, onOther).isEqualTo(AcGePoint3d(3, 1, 0), kTight));
    EXPECT_TRUE(onOther.isEqualTo(AcGePoint3d(3, 1, 5), kTight));
    const AcGeLineSeg3d past(AcGePoint3d(8, -1, 0), AcGePoint3d(8, 3, 2));
    // The other segment lies beyond the end at x = 5, so the answer is clamped to that end. From
    // there the foot on the other segment is 0.4 of the way along (0, 4, 2), which is (8, 0.6,
    // 0.8); the squared distance is 9 + 0.16 + 0.64 = 9.8.
    EXPECT_TRUE(seg.closestPointTo(past, onOther).isEqualTo(AcGePoint3d(5, 1, 0), kTight));
    EXPECT_TRUE(onOther.isEqualTo(AcGePoint3d(8, 0.6, 0.8), kTight));
    EXPECT_NEAR(seg.distanceTo(past), std::sqrt(9.8), 1e-12);
    const AcGeLine3d parallel(AcGePoint3d(0, 3, 0), AcGeVector3d::kXAxis);
    // Parallel lines have no unique closest pair, so just the distance is checked.
    EXPECT_DOUBLE_EQ(seg.distanceTo(parallel), 2.0);
    EXPECT_DOUBLE_EQ(AcGeLine3d(AcGePoint3d(0, 0, 1), AcGeVector3d::kXAxis).distanceTo(parallel),
                     std::sqrt(10.0));

    AcGeLineSeg3d moved = seg;
    moved.transformBy(AcGeMatrix3d::scaling(2.0));
    // Scaling about the world origin doubles the length from 4 to 8 and also moves the end from
    // (5, 1, 0) to (10, 2, 0).
    EXPECT_DOUBLE_EQ(moved.length(), 8.0);
    EXPECT_TRUE(moved.endPoint().isEqualTo(AcGePoint3d(10, 2, 0)));
}

TEST(GeCircArc, FromThreePoints) {
    struct Case {
        AcGePoint3d a, b, c;
        AcGePoint3d center;
        double radius;
        AcGeVector3d normal;
    };
    // The order of the points decides the normal: the arc has to run counter-clockwise about it
    // from a through b to c. The last row lies in a tilted plane; its centre (1, -0.5, 1) is
    // sqrt(1 + 0.25 + 1) = 1.5 away from each of the three points.
    const Case cases[] = {
        {{1, 0, 0}, {0, 1, 0}, {-1, 0, 0}, {0, 0, 0}, 1.0, {0, 0, 1}},  // ccw half circle
        {{-1, 0, 0}, {0, 1, 0}, {1, 0, 0}, {0, 0, 0}, 1.0, {0, 0, -1}}, // the same points clockwise
        {{3, 0, 2}, {0, 3, 2}, {0, -3, 2}, {0, 0, 2}, 3.0, {0, 0, 1}},  // more than a half
        {{0, 0, 0}, {1, 1, 1}, {2, 0, 2}, {1, -0.5, 1}, 1.5, AcGeVector3d(1, 0, -1).normal()},
    };
    for (const Case& c : cases) {
        // Starts as an error value so that the check below passes only if set() really writes kOk.
        AcGe::ErrorCondition err = AcGe::k0This;
        AcGeCircArc3d arc;
        arc.set(c.a, c.b, c.c, err);
        ASSERT_EQ(err, AcGe::kOk);
        EXPECT_TRUE(arc.center().isEqualTo(c.center, kTight));
        EXPECT_NEAR(arc.radius(), c.radius, 1e-12);
        EXPECT_TRUE(arc.normal().isEqualTo(c.normal, kTight));
        EXPECT_TRUE(arc.startPoint().isEqualTo(c.a, kTight));
        EXPECT_TRUE(arc.endPoint().isEqualTo(c.c, kTight));
        EXPECT_TRUE(arc.isOn(c.b, kTight)); // passes through the middle point
        // The reference vector depends on the normal alone and need not point at the start, so the
        // start angle is in general not zero.
        EXPECT_TRUE(arc.refVec().isEqualTo(arc.normal().perpVector()));
    }
    AcGe::ErrorCondition err = AcGe::kOk;
    AcGeCircArc3d arc;
    // Points on one line have no circle through them. Two equal points get their own error code,
    // tested next.
    arc.set(AcGePoint3d(0, 0, 0), AcGePoint3d(1, 1, 1), AcGePoint3d(2, 2, 2), err);
    EXPECT_EQ(err, AcGe::kLinearlyDependentArg1Arg2Arg3);
    arc.set(AcGePoint3d(0, 0, 0), AcGePoint3d(0, 0, 0), AcGePoint3d(2, 2, 2), err);
    EXPECT_EQ(err, AcGe::kEqualArg1Arg2);
    // The default arc has radius 1, and neither failed call may change it.
    EXPECT_DOUBLE_EQ(arc.radius(), 1.0); // left as it was
}

TEST(GeCircArc, PointsAnglesAndClosest) {
    // Quarter arc from 0 to 90 degrees about -Z: its X axis is -X.
    const AcGeCircArc3d arc(AcGePoint3d(1, 1, 0), AcGeVector3d(0, 0, -1), AcGeVector3d(0, 0, -1).perpVector(),
                            2.0, 0.0, kPi / 2);
    EXPECT_TRUE(arc.startPoint().isEqualTo(AcGePoint3d(-1, 1, 0), kTight));
    EXPECT_TRUE(arc.endPoint().isEqualTo(AcGePoint3d(1, 3, 0), kTight)); // Y = N x X = (0,1,0)
    // Halfway along, at 45 degrees, the offset from the centre (1, 1, 0) is 2 * cos 45 = sqrt(2)
    // along both arc axes, here -X and +Y.
    EXPECT_TRUE(arc.isOn(AcGePoint3d(1 - std::sqrt(2.0), 1 + std::sqrt(2.0), 0), kTight));
    EXPECT_FALSE(arc.isOn(AcGePoint3d(3, 1, 0)));    // on the circle, off the arc
    EXPECT_FALSE(arc.isOn(AcGePoint3d(1, 3, 1e-6))); // off the plane
    // Radius 2 times a sweep of pi / 2.
    EXPECT_NEAR(arc.length(), kPi, 1e-14);
    EXPECT_TRUE(arc.closestPointTo(AcGePoint3d(-4, 6, 7))
                    .isEqualTo(AcGePoint3d(1 - std::sqrt(2.0), 1 + std::sqrt(2.0), 0), kTight));
    EXPECT_TRUE(arc.closestPointTo(AcGePoint3d(3, 0, 0)).isEqualTo(arc.endPoint()) ||
                arc.closestPointTo(AcGePoint3d(3, 0, 0)).isEqualTo(arc.startPoint()));
    // This point is off the arc's range, so the nearer end wins: the end is sqrt(10) away, the
    // start sqrt(26).
    EXPECT_TRUE(arc.closestPointTo(AcGePoint3d(4, 2, 0)).isEqualTo(arc.endPoint()));
    // Here the start is nearer, at sqrt(29) against 7 for the end.
    EXPECT_TRUE(arc.closestPointTo(AcGePoint3d(1, -4, 0)).isEqualTo(arc.startPoint()));

    // Angles given out of range are read counter-clockwise from start to end.
    AcGeCircArc3d wrapped(AcGePoint3d::kOrigin, AcGeVector3d::kZAxis, AcGeVector3d::kXAxis, 1.0, 3 * kPi / 2,
                          kPi / 2);
    // The end angle pi / 2 is smaller than the start, so a full turn is added to it. The arc then
    // runs from 3 pi / 2 to 5 pi / 2, which takes in (1, 0, 0) at 2 pi but not (-1, 0, 0) at pi.
    EXPECT_NEAR(wrapped.startAng(), 3 * kPi / 2, 1e-15);
    EXPECT_NEAR(wrapped.endAng(), 5 * kPi / 2, 1e-15);
    EXPECT_TRUE(wrapped.isOn(AcGePoint3d(1, 0, 0)));
    EXPECT_FALSE(wrapped.isOn(AcGePoint3d(-1, 0, 0)));
    EXPECT_FALSE(wrapped.isClosed());
    EXPECT_TRUE(AcGeCircArc3d(AcGePoint3d::kOrigin, AcGeVector3d::kZAxis, 3.0).isClosed());

    // Mirroring keeps the points and flips the normal.
    AcGeCircArc3d m = arc;
    m.transformBy(AcGeMatrix3d::mirroring(AcGePlane(AcGePoint3d::kOrigin, AcGeVector3d::kXAxis)));
    // The mirror plane is x = 0, so (-1, 1, 0) goes to (1, 1, 0) and stays the start. With an
    // unflipped normal the arc would sweep the other way round between the same ends.
    EXPECT_TRUE(m.startPoint().isEqualTo(AcGePoint3d(1, 1, 0), kTight));
    EXPECT_TRUE(m.endPoint().isEqualTo(AcGePoint3d(-1, 3, 0), kTight));
    EXPECT_TRUE(m.normal().isEqualTo(AcGeVector3d::kZAxis, kTight));
    AcGeCircArc3d s = arc;
    s.transformBy(AcGeMatrix3d::scaling(2.0));
    EXPECT_DOUBLE_EQ(s.radius(), 4.0);
}

TEST(GeEllipArc, ClosestLengthAndTransform) {
    const AcGeEllipArc3d e(AcGePoint3d(1, 2, 3), AcGeVector3d(1, 0, 0), AcGeVector3d(0, 1, 0), 4.0, 1.0);
    // The parameter is that of centre + 4 cos t X + 1 sin t Y, which differs from the polar angle
    // except on the axes.
    EXPECT_TRUE(e.evalPoint(kPi / 2).isEqualTo(AcGePoint3d(1, 3, 3)));
    EXPECT_TRUE(e.isOn(AcGePoint3d(1 + 4 * std::cos(1.0), 2 + std::sin(1.0), 3), kTight));
    // Closest points: on an axis, near the flat side (two minima), from the centre.
    EXPECT_TRUE(e.closestPointTo(AcGePoint3d(9, 2, 3)).isEqualTo(AcGePoint3d(5, 2, 3), kTight));
    EXPECT_TRUE(e.closestPointTo(AcGePoint3d(1, 2.5, 3)).isEqualTo(AcGePoint3d(1, 3, 3), kTight));
    // From the centre both ends of the minor axis are equally near, so the test checks the
    // distance and not which point is returned.
    EXPECT_NEAR(e.distanceTo(AcGePoint3d(1, 2, 3)), 1.0, 1e-12);
    // A generic point: the foot satisfies (q - p) . tangent = 0.
    const AcGePoint3d q(3, 4, 3);
    const double t = e.paramOf(q);
    // A zero dot product holds at the farthest point and at other turning points of the distance
    // too. The loop below, 64 steps around the full ellipse, makes sure that this is the smallest
    // one.
    EXPECT_NEAR((e.evalPoint(t) - q).dotProduct(e.evalDerivative(t)), 0.0, 1e-10);
    for (int i = 0; i < 64; ++i)
        EXPECT_LE(e.evalPoint(t).distanceTo(q), e.evalPoint(i * kPi / 32).distanceTo(q) + 1e-12);

    // On an arc whose range excludes the global foot, the best point of the arc.
    const AcGeEllipArc3d upper(AcGePoint3d::kOrigin, AcGeVector3d::kXAxis, AcGeVector3d::kYAxis, 4.0, 1.0,
                               0.2, kPi - 0.2);
    // The nearest point of the full ellipse is on its lower half, outside the arc's range, so that
    // foot cannot simply be returned.
    const AcGePoint3d below(0.5, -0.5, 0);
    const double tu = upper.paramOf(below);
    for (int i = 0; i <= 100; ++i)
        EXPECT_LE(upper.evalPoint(tu).distanceTo(below),
                  upper.evalPoint(0.2 + (kPi - 0.4) * i / 100).distanceTo(below) + 1e-12);

    // Circumference of a circle and the known value for a = 2, b = 1.
    EXPECT_NEAR(AcGeEllipArc3d(AcGeCircArc3d(AcGePoint3d::kOrigin, AcGeVector3d::kZAxis, 3.0)).length(),
                6 * kPi, 1e-9);
    EXPECT_NEAR(
        AcGeEllipArc3d(AcGePoint3d::kOrigin, AcGeVector3d::kXAxis, AcGeVector3d::kYAxis, 2.0, 1.0).length(),
        9.688448220547675, 1e-9);

    // Parameter and angle conversions are inverse to each other.
    for (double a : {0.1, 1.2, 2.5, 4.0, 6.0})
        EXPECT_NEAR(e.angleFromParam(e.paramFromAngle(a)), a, 1e-12);

    // Any affine map: points map to points; axes stay perpendicular, major first.
    const AcGeMatrix3d m = AcGeMatrix3d::rotation(0.4, AcGeVector3d(1, 1, 0)) * AcGeMatrix3d::scaling(0.5) *
                           AcGeMatrix3d::mirroring(AcGePlane(AcGePoint3d(2, 0, 0), AcGeVector3d(1, 2, 0)));
    // A shear turns perpendicular axes into slanted ones. The images of the old axes then no
    // longer serve as major and minor axes, and transformBy() has to find new ones.
    AcGeMatrix3d shear;
    shear(0, 1) = 0.7;
    const AcGeEllipArc3d arc(AcGePoint3d(1, 2, 3), AcGeVector3d(1, 0, 0), AcGeVector3d(0, 1, 0), 4.0, 1.0,
                             0.5, 2.0);
    for (const AcGeMatrix3d& x : {m, shear * m}) {
        AcGeEllipArc3d moved = arc;
        moved.transformBy(x);
        EXPECT_TRUE(moved.majorAxis().isPerpendicularTo(moved.minorAxis()));
        EXPECT_GE(moved.majorRadius(), moved.minorRadius());
        // The new axes shift the parameters, so the start and end parameters must be recomputed
        // for the ends to land on the mapped ends.
        EXPECT_TRUE(moved.startPoint().isEqualTo(x * arc.startPoint(), kNumeric));
        EXPECT_TRUE(moved.endPoint().isEqualTo(x * arc.endPoint(), kNumeric));
        EXPECT_TRUE(moved.isOn(x * arc.evalPoint(1.0), kNumeric));
    }
}

TEST(GeCurve, CurveCurveClosestPoints) {
    AcGePoint3d onOther;
    // Disjoint circles in one plane: along the centre line.
    const AcGeCircArc3d c1(AcGePoint3d(0, 0, 0), AcGeVector3d::kZAxis, 1.0);
    const AcGeCircArc3d c2(AcGePoint3d(5, 0, 0), AcGeVector3d::kZAxis, 2.0);
    // The gap is 5 - 1 - 2 = 2, between x = 1 and x = 3.
    EXPECT_TRUE(c1.closestPointTo(c2, onOther).isEqualTo(AcGePoint3d(1, 0, 0), kNumeric));
    EXPECT_TRUE(onOther.isEqualTo(AcGePoint3d(3, 0, 0), kNumeric));
    EXPECT_NEAR(c1.distanceTo(c2), 2.0, 1e-9);
    // A line above a circle.
    const AcGeLine3d above(AcGePoint3d(0, 3, 0), AcGeVector3d::kXAxis);
    EXPECT_TRUE(above.closestPointTo(c1, onOther).isEqualTo(AcGePoint3d(0, 3, 0), kNumeric));
    EXPECT_TRUE(onOther.isEqualTo(AcGePoint3d(0, 1, 0), kNumeric));
    // Intersecting curves: distance zero at a common point.
    const AcGeLineSeg3d through(AcGePoint3d(-3, 0.5, 0), AcGePoint3d(3, 0.5, 0));
    // The line crosses the circle twice, at x = +-sqrt(0.75), and either crossing is a correct
    // answer. So the test asks that both returned points agree and lie on the circle.
    const AcGePoint3d hit = through.closestPointTo(c1, onOther);
    EXPECT_TRUE(hit.isEqualTo(onOther));
    EXPECT_TRUE(c1.isOn(hit));
    // An ellipse and a circle out of its plane.
    const AcGeEllipArc3d e(AcGePoint3d(0, 0, 4), AcGeVector3d::kXAxis, AcGeVector3d::kYAxis, 3.0, 1.0);
    // At (0, 1) and (0, -1) the ellipse lies straight above the circle, which leaves just the
    // height of 4.
    EXPECT_NEAR(e.distanceTo(c1), 4.0, 1e-9);
}

TEST(GeCurve, OrthoProjectOntoPlane) {
    const AcGePlane xy = AcGePlane::kXYPlane;
    std::unique_ptr<AcGeCurve3d> c(
        AcGeLineSeg3d(AcGePoint3d(1, 2, 3), AcGePoint3d(4, 6, -1)).orthoProject(xy));
    // Checking the pointer and type first makes the static_cast below valid; ASSERT leaves the
    // test if either is wrong.
    ASSERT_TRUE(c && c->type() == AcGe::kLineSeg3d);
    EXPECT_TRUE(static_cast<AcGeLineSeg3d&>(*c).endPoint().isEqualTo(AcGePoint3d(4, 6, 0)));
    // Perpendicular to the plane: a point, no curve.
    EXPECT_EQ(AcGeLine3d(AcGePoint3d(1, 2, 3), AcGeVector3d::kZAxis).orthoProject(xy), nullptr);

    // A circle in a parallel plane stays a circle.
    const AcGeCircArc3d circle(AcGePoint3d(1, 1, 7), AcGeVector3d::kZAxis, 2.0);
    c.reset(circle.orthoProject(xy));
    ASSERT_TRUE(c && c->type() == AcGe::kCircArc3d);
    EXPECT_TRUE(static_cast<AcGeCircArc3d&>(*c).center().isEqualTo(AcGePoint3d(1, 1, 0)));

    // Tilted by 60 degrees: an ellipse with minor radius r cos 60.
    const double a = AcGe::kPi / 3;
    const AcGeCircArc3d tilted(AcGePoint3d(0, 0, 1), AcGeVector3d(0, std::sin(a), std::cos(a)), 2.0);
    c.reset(tilted.orthoProject(xy));
    ASSERT_TRUE(c && c->type() == AcGe::kEllipArc3d);
    const auto& e = static_cast<AcGeEllipArc3d&>(*c);
    EXPECT_NEAR(e.majorRadius(), 2.0, 1e-12);
    EXPECT_NEAR(e.minorRadius(), 1.0, 1e-12);
    EXPECT_TRUE(e.center().isEqualTo(AcGePoint3d::kOrigin));
    EXPECT_TRUE(e.isOn(tilted.evalPoint(0.3).orthoProject(xy), kNumeric));

    // Edge-on: a segment over the projected range of the arc.
    const AcGeCircArc3d quarter(AcGePoint3d::kOrigin, -AcGeVector3d::kYAxis, AcGeVector3d::kXAxis, 1.0, 0.0,
                                AcGe::kHalfPi);
    // Confirms the setup: the arc's second axis is normal x X = -Y x X = +Z, so the quarter rises
    // from (1, 0, 0) to (0, 0, 1) and its shadow covers x from 0 to 1.
    ASSERT_TRUE(quarter.evalPoint(AcGe::kHalfPi).isEqualTo(AcGePoint3d(0, 0, 1), kTight));
    c.reset(quarter.orthoProject(xy));
    ASSERT_TRUE(c && c->type() == AcGe::kLineSeg3d);
    const auto& seg = static_cast<AcGeLineSeg3d&>(*c);
    // The direction of the resulting segment is left open, so both orders pass.
    EXPECT_TRUE((seg.startPoint().isEqualTo(AcGePoint3d(0, 0, 0), kNumeric) &&
                 seg.endPoint().isEqualTo(AcGePoint3d(1, 0, 0), kNumeric)) ||
                (seg.startPoint().isEqualTo(AcGePoint3d(1, 0, 0), kNumeric) &&
                 seg.endPoint().isEqualTo(AcGePoint3d(0, 0, 0), kNumeric)));
    // A full circle starts and ends at one point, so its shadow must come from its extent: the
    // diameter, 2 * 3 = 6.
    c.reset(AcGeCircArc3d(AcGePoint3d::kOrigin, AcGeVector3d::kYAxis, 3.0).orthoProject(xy));
    ASSERT_TRUE(c && c->type() == AcGe::kLineSeg3d);
    EXPECT_NEAR(static_cast<AcGeLineSeg3d&>(*c).length(), 6.0, 1e-12);

    // A plane known only as a planar entity converts to a plane with its frame.
    const AcGePlanarEnt& planar = xy;
    EXPECT_TRUE(AcGePlane(planar).isEqualTo(xy));
}

TEST(GeCurve, BoundBlocks) {
    AcGePoint3d lo, hi;
    AcGeCircArc3d(AcGePoint3d(1, 2, 3), AcGeVector3d::kZAxis, 2.0).boundBlock().getMinMaxPoints(lo, hi);
    EXPECT_TRUE(lo.isEqualTo(AcGePoint3d(-1, 0, 3), kTight));
    EXPECT_TRUE(hi.isEqualTo(AcGePoint3d(3, 4, 3), kTight));
    // A quarter arc: the ends only.
    AcGeCircArc3d(AcGePoint3d::kOrigin, AcGeVector3d::kZAxis, AcGeVector3d::kXAxis, 1.0, 0.1, 1.2)
        .boundBlock()
        .getMinMaxPoints(lo, hi);
    // The axis directions at 0 and pi / 2 lie outside 0.1 to 1.2. Over this range cosine falls and
    // sine rises, so each corner mixes one coordinate from each end.
    EXPECT_TRUE(lo.isEqualTo(AcGePoint3d(std::cos(1.2), std::sin(0.1), 0), kTight));
    EXPECT_TRUE(hi.isEqualTo(AcGePoint3d(std::cos(0.1), std::sin(1.2), 0), kTight));
    // A tilted ellipse: every point inside, and the box touched.
    const AcGeEllipArc3d e(AcGePoint3d(0, 0, 0), AcGeVector3d(1, 1, 1), AcGeVector3d(-1, 1, 0), 3.0, 1.0, 0.5,
                           4.0);
    const AcGeBoundBlock3d box = e.boundBlock();
    double maxX = -1e9;
    for (int i = 0; i <= 1000; ++i) {
        const AcGePoint3d p = e.evalPoint(0.5 + 3.5 * i / 1000);
        EXPECT_TRUE(box.contains(p, AcGeTol(1e-12, 1e-12)));
        maxX = std::max(maxX, p.x);
    }
    // Containing the samples is not enough, as a far too large box would pass. The top x must also
    // match the largest sampled x.
    EXPECT_NEAR(box.maxPoint().x, maxX, 1e-5);
    // A ray along +X from (1, 2, 3).
    const AcGeBoundBlock3d ray = AcGeRay3d(AcGePoint3d(1, 2, 3), AcGeVector3d::kXAxis).boundBlock();
    // The box of a ray has no limit in the ray's direction, yet stays closed behind the start and
    // to the sides.
    EXPECT_TRUE(ray.contains(AcGePoint3d(1e300, 2, 3)));
    EXPECT_FALSE(ray.contains(AcGePoint3d(0, 2, 3)));
    EXPECT_FALSE(ray.contains(AcGePoint3d(5, 2.1, 3)));

    AcGeBoundBlock3d empty;
    EXPECT_TRUE(empty.isEmpty());
    // An empty box is not a box at the origin: otherwise extending it by (1, 1, 1) would take in
    // everything between the two.
    EXPECT_FALSE(empty.contains(AcGePoint3d::kOrigin));
    empty.extend(AcGePoint3d(1, 1, 1));
    EXPECT_FALSE(empty.isEmpty());
    // Turning the unit cube by 45 degrees moves its edge at (0, 1) to (-sqrt(0.5), sqrt(0.5)).
    // That lies right on the border of the new box, hence the tolerance.
    EXPECT_TRUE(AcGeBoundBlock3d(AcGePoint3d(0, 0, 0), AcGePoint3d(1, 1, 1))
                    .transformBy(AcGeMatrix3d::rotation(AcGe::kPi / 4, AcGeVector3d::kZAxis))
                    .contains(AcGePoint3d(-std::sqrt(0.5), std::sqrt(0.5), 0.5), AcGeTol(1e-12, 1e-12)));
    // A gap along one axis is enough: x ends at 1 and starts again at 2, though the y and z ranges
    // are the same.
    EXPECT_TRUE(AcGeBoundBlock3d(AcGePoint3d(0, 0, 0), AcGePoint3d(1, 1, 1))
                    .isDisjoint(AcGeBoundBlock3d(AcGePoint3d(2, 0, 0), AcGePoint3d(3, 1, 1))));
}

TEST(GeCurve, ClosestPointAlongProjectionDirection) {
    // Seen from above, the point (0, 0, 9) lies on the segment's shadow.
    const AcGeLineSeg3d seg(AcGePoint3d(-2, 0, 0), AcGePoint3d(2, 0, 4));
    // The plain closest point would be the end (2, 0, 4). Along Z just x and y count, and the
    // segment passes x = 0 at height 2.
    EXPECT_TRUE(seg.projClosestPointTo(AcGePoint3d(0, 0, 9), AcGeVector3d::kZAxis)
                    .isEqualTo(AcGePoint3d(0, 0, 2), kTight));
    EXPECT_TRUE(seg.projClosestPointTo(AcGePoint3d(5, 1, 0), AcGeVector3d::kZAxis).isEqualTo(seg.endPoint()));
    // A circle in a vertical plane seen from the side: the point of the circle
    // behind the given point.
    const AcGeCircArc3d c(AcGePoint3d::kOrigin, AcGeVector3d::kYAxis, 1.0);
    // Without y the point (0.6, 0.8) has length 1, so it falls exactly on the circle.
    const AcGePoint3d behind = c.projClosestPointTo(AcGePoint3d(0.6, 7, 0.8), AcGeVector3d::kYAxis);
    EXPECT_TRUE(behind.isEqualTo(AcGePoint3d(0.6, 0, 0.8), kNumeric));
    // No direction: the ordinary closest point.
    EXPECT_TRUE(
        c.projClosestPointTo(AcGePoint3d(3, 0, 0), AcGeVector3d()).isEqualTo(AcGePoint3d(1, 0, 0), kTight));
}
