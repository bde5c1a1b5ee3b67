/*
 * Checks where lines, circles and ellipses meet, mostly through tables of named cases with
 * hand-computed points. Most cases are solved by more than one route, such as a circle as itself
 * and as an ellipse, or a pair in both orders, and expectPoints() compares each result with the
 * same expected set regardless of order. The last tests cover broken input, random ellipse pairs
 * checked against dense sampling, and the effect of a looser tolerance.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "ge/AcGe.h"
#include "GeTestTol.h"

namespace {

// Used to compare found with expected points and, for ellipses, to check that a found point lies
// on both curves.
const AcGeTol kCheck(1e-8, 1e-8);

// A full circle in the plane z = 0 with its normal along +Z.
AcGeCircArc3d circle(double x, double y, double r) {
    return AcGeCircArc3d(AcGePoint3d(x, y, 0), AcGeVector3d::kZAxis, r);
}

// An ellipse in z = 0 with a along X and b along Y; without angles it is the full ellipse.
AcGeEllipArc3d ellipse(double x, double y, double a, double b, double start = 0.0, double end = 2 * kPi) {
    return AcGeEllipArc3d(AcGePoint3d(x, y, 0), AcGeVector3d::kXAxis, AcGeVector3d::kYAxis, a, b, start, end);
}

// Every expected point must be among the found ones and vice versa.
void expectPoints(const std::string& name, std::vector<AcGePoint3d> found,
                  const std::vector<AcGePoint3d>& expected) {
    // Equal counts plus a match for each expected point rule out extra points and doubles, since
    // the expected points of a case are distinct. ASSERT leaves this helper alone, so the calling
    // test goes on with its next case.
    ASSERT_EQ(found.size(), expected.size()) << name;
    for (const AcGePoint3d& e : expected) {
        bool hit = false;
        for (const AcGePoint3d& f : found)
            hit = hit || f.isEqualTo(e, kCheck);
        EXPECT_TRUE(hit) << name << ": missing " << e.x << "," << e.y << "," << e.z;
    }
}

} // namespace

TEST(GeIntersect, LinearTable) {
    struct Case {
        std::string name;
        std::shared_ptr<AcGeLinearEnt3d> a, b;
        std::vector<AcGePoint3d> expected;
    };
    using Seg = AcGeLineSeg3d;
    using Line = AcGeLine3d;
    using Ray = AcGeRay3d;
    // The shallow case can be traced by hand: the first segment climbs 6.1 over 1101.1 in x, so it
    // reaches y = 10 at 0.1 + 5 * 1101.1 / 6.1 = 902.64. In "crossing in space" the line passes
    // exactly through the ray's starting point, which must count as a hit.
    const std::vector<Case> cases = {
        {"crossing lines",
         std::make_shared<Line>(AcGePoint3d(0, 0, 0), AcGeVector3d(1, 1, 0)),
         std::make_shared<Line>(AcGePoint3d(4, 0, 0), AcGeVector3d(0, 1, 0)),
         {{4, 4, 0}}},
        {"segments meeting at ends",
         std::make_shared<Seg>(AcGePoint3d(0, 0, 0), AcGePoint3d(2, 0, 0)),
         std::make_shared<Seg>(AcGePoint3d(2, 0, 0), AcGePoint3d(2, 5, 0)),
         {{2, 0, 0}}},
        {"segment too short",
         std::make_shared<Seg>(AcGePoint3d(0, 0, 0), AcGePoint3d(1.9, 0, 0)),
         std::make_shared<Seg>(AcGePoint3d(2, -1, 0), AcGePoint3d(2, 5, 0)),
         {}},
        // Far from the origin and nearly parallel: rounding is no skewness.
        {"shallow crossing far out",
         std::make_shared<Seg>(AcGePoint3d(0.1, 5, 0), AcGePoint3d(1101.2, 11.1, 0)),
         std::make_shared<Seg>(AcGePoint3d(1001, 10, 0), AcGePoint3d(-1, 10, 0)),
         {{902.6409836065574, 10, 0}}},
        {"skew lines",
         std::make_shared<Line>(AcGePoint3d(0, 0, 0), AcGeVector3d::kXAxis),
         std::make_shared<Line>(AcGePoint3d(0, 0, 1), AcGeVector3d::kYAxis),
         {}},
        {"crossing in space",
         std::make_shared<Line>(AcGePoint3d(1, 1, 1), AcGeVector3d(1, 2, 3)),
         std::make_shared<Ray>(AcGePoint3d(2, 3, 4), AcGeVector3d(-1, 0, 1)),
         {{2, 3, 4}}},
        {"ray pointing away",
         std::make_shared<Ray>(AcGePoint3d(0, 1, 0), AcGeVector3d(0, 1, 0)),
         std::make_shared<Line>(AcGePoint3d(0, 0, 0), AcGeVector3d::kXAxis),
         {}},
        {"parallel",
         std::make_shared<Line>(AcGePoint3d(0, 0, 0), AcGeVector3d::kXAxis),
         std::make_shared<Line>(AcGePoint3d(0, 1, 0), AcGeVector3d(-2, 0, 0)),
         {}},
        {"colinear",
         std::make_shared<Seg>(AcGePoint3d(0, 0, 0), AcGePoint3d(2, 0, 0)),
         std::make_shared<Seg>(AcGePoint3d(1, 0, 0), AcGePoint3d(3, 0, 0)),
         {}},
    };
    for (const Case& c : cases) {
        std::vector<AcGePoint3d> found;
        AcGePoint3d p;
        if (c.a->intersectWith(*c.b, p)) found.push_back(p);
        expectPoints(c.name, found, c.expected);
        // The general intersector agrees.
        const AcGeCurveCurveInt3d cc(*c.a, *c.b);
        // The vector still holds the point of the first route, which would spoil the count.
        found.clear();
        for (int i = 0; i < cc.numIntPoints(); ++i)
            found.push_back(cc.intPoint(i));
        expectPoints(c.name + " (curve-curve)", found, c.expected);
    }
    // The segments share x from 1 to 2. Such a stretch has no single meeting point, so the table
    // expects none and overlap() reports it instead.
    const AcGeCurveCurveInt3d colinear(Seg(AcGePoint3d(0, 0, 0), AcGePoint3d(2, 0, 0)),
                                       Seg(AcGePoint3d(1, 0, 0), AcGePoint3d(3, 0, 0)));
    EXPECT_TRUE(colinear.overlap());
    const AcGeCurveCurveInt3d touching(Seg(AcGePoint3d(0, 0, 0), AcGePoint3d(2, 0, 0)),
                                       Seg(AcGePoint3d(2, 0, 0), AcGePoint3d(3, 0, 0)));
    // Sharing just the end x = 2 is a meeting point, not an overlap.
    EXPECT_FALSE(touching.overlap());
    EXPECT_EQ(touching.numIntPoints(), 1);

    // Projected intersection of skew lines along Z.
    AcGePoint3d onA, onB;
    // The lines are 5 apart in z but cross when seen along Z. Each output is the point on its own
    // line, so they agree in x and y and differ in z.
    ASSERT_TRUE(Line(AcGePoint3d(0, 0, 0), AcGeVector3d::kXAxis)
                    .projIntersectWith(Line(AcGePoint3d(3, -1, 5), AcGeVector3d::kYAxis),
                                       AcGeVector3d::kZAxis, onA, onB));
    EXPECT_TRUE(onA.isEqualTo(AcGePoint3d(3, 0, 0)));
    EXPECT_TRUE(onB.isEqualTo(AcGePoint3d(3, 0, 5)));
}

TEST(GeIntersect, LineCircleAndArcTable) {
    // On a circle of radius 2 the line y = 1 or x = 1 meets the other coordinate at sqrt(4 - 1).
    const double s = std::sqrt(3.0);
    struct Case {
        std::string name;
        AcGeCircArc3d arc;
        std::shared_ptr<AcGeLinearEnt3d> line;
        std::vector<AcGePoint3d> expected;
    };
    // Spans the angles 0 to pi. The line x = 1 cuts the full circle at y = +-sqrt(3), and the
    // lower crossing must be dropped.
    const AcGeCircArc3d upperHalf(AcGePoint3d::kOrigin, AcGeVector3d::kZAxis, AcGeVector3d::kXAxis, 2.0, 0.0,
                                  kPi);
    const std::vector<Case> cases = {
        {"secant",
         circle(0, 0, 2),
         std::make_shared<AcGeLine3d>(AcGePoint3d(0, 1, 0), AcGeVector3d::kXAxis),
         {{-s, 1, 0}, {s, 1, 0}}},
        {"tangent",
         circle(0, 0, 2),
         std::make_shared<AcGeLine3d>(AcGePoint3d(5, 2, 0), AcGeVector3d::kXAxis),
         {{0, 2, 0}}},
        {"tangent within tolerance",
         circle(0, 0, 2),
         std::make_shared<AcGeLine3d>(AcGePoint3d(5, 2 + 5e-11, 0), AcGeVector3d::kXAxis),
         {{0, 2, 0}}},
        {"disjoint",
         circle(0, 0, 2),
         std::make_shared<AcGeLine3d>(AcGePoint3d(5, 2.001, 0), AcGeVector3d::kXAxis),
         {}},
        {"segment inside",
         circle(0, 0, 2),
         std::make_shared<AcGeLineSeg3d>(AcGePoint3d(-1, 0, 0), AcGePoint3d(1, 0, 0)),
         {}},
        {"segment from inside",
         circle(0, 0, 2),
         std::make_shared<AcGeLineSeg3d>(AcGePoint3d(0, 0, 0), AcGePoint3d(5, 0, 0)),
         {{2, 0, 0}}},
        {"arc keeps its half",
         upperHalf,
         std::make_shared<AcGeLine3d>(AcGePoint3d(1, 0, 0), AcGeVector3d::kYAxis),
         {{1, s, 0}}},
        {"through the plane",
         circle(0, 0, 2),
         std::make_shared<AcGeLine3d>(AcGePoint3d(0, 2, 5), AcGeVector3d::kZAxis),
         {{0, 2, 0}}},
        {"through the plane inside",
         circle(0, 0, 2),
         std::make_shared<AcGeLine3d>(AcGePoint3d(0, 1, 5), AcGeVector3d::kZAxis),
         {}},
        {"parallel above the plane",
         circle(0, 0, 2),
         std::make_shared<AcGeLine3d>(AcGePoint3d(0, 0, 1), AcGeVector3d::kXAxis),
         {}},
    };
    for (const Case& c : cases) {
        // An impossible start value shows whether intersectWith() sets the count even when nothing
        // is found.
        int num = -1;
        AcGePoint3d p1, p2;
        c.arc.intersectWith(*c.line, num, p1, p2);
        std::vector<AcGePoint3d> found;
        // p1 and p2 are read just as far as the count says they are filled.
        if (num > 0) found.push_back(p1);
        if (num > 1) found.push_back(p2);
        expectPoints(c.name, found, c.expected);
        for (const AcGePoint3d& f : found)
            EXPECT_TRUE(c.arc.isOn(f)) << c.name; // a tangent point is on the circle
        // The same line against the circle as an ellipse.
        const AcGeEllipArc3d asEllipse(c.arc);
        asEllipse.intersectWith(*c.line, num, p1, p2);
        found.clear();
        if (num > 0) found.push_back(p1);
        if (num > 1) found.push_back(p2);
        expectPoints(c.name + " (as ellipse)", found, c.expected);
    }
    // Points come in the line's direction.
    int num = 0;
    AcGePoint3d p1, p2;
    circle(0, 0, 2).intersectWith(AcGeLine3d(AcGePoint3d(0, 1, 0), AcGeVector3d(-1, 0, 0)), num, p1, p2);
    ASSERT_EQ(num, 2);
    // The line y = 1 runs towards -X, so the crossing at x = sqrt(3) comes before the one at
    // -sqrt(3).
    EXPECT_GT(p1.x, p2.x);
}

TEST(GeIntersect, CircleCircleTable) {
    // Unit circles with centres 1 apart cross at x = 0.5, where y is sqrt(1 - 0.25).
    const double h = std::sqrt(3.0) / 2.0;
    struct Case {
        std::string name;
        AcGeCircArc3d a, b;
        std::vector<AcGePoint3d> expected;
    };
    // In "arcs missing each other" the full circles would cross at +-pi / 3, about 1.047, just
    // past the arc's end at 1 radian. Coincident circles yield no points here; the overlap check
    // after the loop covers them.
    const std::vector<Case> cases = {
        {"secant", circle(0, 0, 1), circle(1, 0, 1), {{0.5, h, 0}, {0.5, -h, 0}}},
        {"touching outside", circle(0, 0, 1), circle(3, 0, 2), {{1, 0, 0}}},
        {"touching inside", circle(0, 0, 3), circle(1, 0, 2), {{3, 0, 0}}},
        {"touching inside, small first", circle(1, 0, 2), circle(0, 0, 3), {{3, 0, 0}}},
        {"touching within tolerance", circle(0, 0, 1), circle(3 + 5e-11, 0, 2), {{1, 0, 0}}},
        {"disjoint", circle(0, 0, 1), circle(3.001, 0, 2), {}},
        {"nested", circle(0, 0, 3), circle(0.5, 0, 1), {}},
        {"concentric", circle(0, 0, 3), circle(0, 0, 1), {}},
        {"coincident", circle(0, 0, 3), circle(0, 0, 3), {}},
        {"arcs missing each other",
         AcGeCircArc3d(AcGePoint3d::kOrigin, AcGeVector3d::kZAxis, AcGeVector3d::kXAxis, 1, 0, 1),
         circle(1, 0, 1),
         {}},
        {"touching across perpendicular planes",
         circle(0, 0, 1),
         AcGeCircArc3d(AcGePoint3d(1, 0, 1), AcGeVector3d::kYAxis, 1.0),
         {{1, 0, 0}}},
        {"crossing planes",
         circle(0, 0, 1),
         AcGeCircArc3d(AcGePoint3d(0, 0, 0), AcGeVector3d::kXAxis, 1.0),
         {{0, 1, 0}, {0, -1, 0}}},
        {"parallel planes",
         circle(0, 0, 1),
         AcGeCircArc3d(AcGePoint3d(0, 0, 1), AcGeVector3d::kZAxis, 1.0),
         {}},
    };
    for (const Case& c : cases) {
        int num = -1;
        AcGePoint3d p1, p2;
        c.a.intersectWith(c.b, num, p1, p2);
        std::vector<AcGePoint3d> found;
        if (num > 0) found.push_back(p1);
        if (num > 1) found.push_back(p2);
        expectPoints(c.name, found, c.expected);
        // The numerical conic solver agrees with the closed form.
        AcGePoint3d pts[4];
        // Turning just the first circle into an ellipse is enough to leave the circle-circle
        // formula. This route fills an array of four, the most points in which two different
        // ellipses can cross.
        AcGeEllipArc3d(c.a).intersectWith(c.b, num, pts);
        found.assign(pts, pts + num);
        expectPoints(c.name + " (numerical)", found, c.expected);
    }
    // Same centre and radius means one shared curve, while circles that merely share a centre do
    // not touch.
    EXPECT_TRUE(AcGeCurveCurveInt3d(circle(0, 0, 3), circle(0, 0, 3)).overlap());
    EXPECT_FALSE(AcGeCurveCurveInt3d(circle(0, 0, 3), circle(0, 0, 1)).overlap());
}

TEST(GeIntersect, EllipseTable) {
    const double r2 = std::sqrt(0.5);
    // Ellipse x^2/4 + y^2 = 1 against the unit circle rotated by 90 degrees:
    // x^2 + y^2/4 = 1; they cross where x^2 = y^2 = 4/5.
    const double q = std::sqrt(0.8);
    // The major axis points along Y, so this is the first ellipse turned by a quarter.
    const AcGeEllipArc3d turned(AcGePoint3d::kOrigin, AcGeVector3d::kYAxis, -AcGeVector3d::kXAxis, 2.0, 1.0);
    struct Case {
        std::string name;
        AcGeEllipArc3d a, b;
        std::vector<AcGePoint3d> expected;
    };
    // Points follow from solving both equations. For the two shifted ellipses symmetry gives x =
    // 1, so 1/4 + y^2 = 1 and y = +-sqrt(0.75). For the circle with r^2 = 2.5, subtracting the
    // equations leaves 3/4 x^2 = 1.5, so x^2 = 2 and y^2 = 0.5.
    const std::vector<Case> cases = {
        {"four crossings", ellipse(0, 0, 2, 1), turned, {{q, q, 0}, {-q, q, 0}, {q, -q, 0}, {-q, -q, 0}}},
        {"circle touching twice inside",
         ellipse(0, 0, 2, 1),
         AcGeEllipArc3d(circle(0, 0, 1)),
         {{0, 1, 0}, {0, -1, 0}}},
        {"circle touching once outside", ellipse(0, 0, 2, 1), AcGeEllipArc3d(circle(3, 0, 1)), {{2, 0, 0}}},
        {"two crossings",
         ellipse(0, 0, 2, 1),
         ellipse(2, 0, 2, 1),
         {{1, std::sqrt(0.75), 0}, {1, -std::sqrt(0.75), 0}}},
        {"disjoint", ellipse(0, 0, 2, 1), ellipse(5, 0, 2, 1), {}},
        {"nested", ellipse(0, 0, 2, 1), ellipse(0, 0, 1.5, 0.5), {}},
        {"arc limits", ellipse(0, 0, 2, 1, 0, kPi), turned, {{q, q, 0}, {-q, q, 0}}},
        {"circle through the axes ends",
         ellipse(0, 0, 2, 1),
         AcGeEllipArc3d(circle(0, 0, std::sqrt(2.5))),
         {{std::sqrt(2.0), r2, 0},
          {-std::sqrt(2.0), r2, 0},
          {std::sqrt(2.0), -r2, 0},
          {-std::sqrt(2.0), -r2, 0}}},
        {"crossing planes",
         ellipse(0, 0, 2, 1),
         AcGeEllipArc3d(AcGePoint3d(2, 0, 1), AcGeVector3d::kZAxis, AcGeVector3d::kYAxis, 1.0, 0.5),
         {{2, 0, 0}}},
    };
    for (const Case& c : cases) {
        int num = -1;
        AcGePoint3d pts[4];
        c.a.intersectWith(c.b, num, pts);
        expectPoints(c.name, std::vector<AcGePoint3d>(pts, pts + num), c.expected);
        // Symmetric in its arguments.
        c.b.intersectWith(c.a, num, pts);
        expectPoints(c.name + " (swapped)", std::vector<AcGePoint3d>(pts, pts + num), c.expected);
        // Runs over the points of the swapped call, since that call has overwritten both num and
        // pts.
        for (int i = 0; i < num; ++i) {
            EXPECT_TRUE(c.a.isOn(pts[i], kCheck)) << c.name;
            EXPECT_TRUE(c.b.isOn(pts[i], kCheck)) << c.name;
        }
    }
    // Identical ellipses share the whole curve, so the answer is an overlap rather than a list of
    // points.
    EXPECT_TRUE(AcGeCurveCurveInt3d(ellipse(1, 1, 3, 2), ellipse(1, 1, 3, 2)).overlap());

    // Line and ellipse: secant, tangent at the end of the minor axis, rotated frame.
    int num = 0;
    AcGePoint3d p1, p2;
    ellipse(0, 0, 2, 1).intersectWith(AcGeLine3d(AcGePoint3d(0, 0, 0), AcGeVector3d(1, 0, 0)), num, p1, p2);
    ASSERT_EQ(num, 2);
    // As with circles, the points follow the line's direction, so x = -2 comes first.
    EXPECT_TRUE(p1.isEqualTo(AcGePoint3d(-2, 0, 0)));
    EXPECT_TRUE(p2.isEqualTo(AcGePoint3d(2, 0, 0)));
    ellipse(0, 0, 2, 1).intersectWith(AcGeLine3d(AcGePoint3d(7, 1, 0), AcGeVector3d(1, 0, 0)), num, p1, p2);
    ASSERT_EQ(num, 1);
    EXPECT_TRUE(p1.isEqualTo(AcGePoint3d(0, 1, 0)));
    // A line touching at a generic point: x/2 cos t + y sin t = 1 at t = 1.
    const double t = 1.0;
    // The point at parameter 1. The tangent below is the derivative of (2 cos t, sin t) there.
    const AcGePoint3d foot(2 * std::cos(t), std::sin(t), 0);
    const AcGeVector3d tangent(-2 * std::sin(t), std::cos(t), 0);
    // Starting the line three tangent lengths away from the foot makes the solver find the
    // touching point instead of meeting it at parameter 0.
    ellipse(0, 0, 2, 1).intersectWith(AcGeLine3d(foot + tangent * 3.0, tangent), num, p1, p2);
    ASSERT_EQ(num, 1);
    EXPECT_TRUE(p1.isEqualTo(foot, AcGeTol(1e-9, 1e-9)));
    // Lifting the line by 1e-6 moves it clear of the ellipse by more than the default tolerance,
    // so the touching point must vanish.
    ellipse(0, 0, 2, 1).intersectWith(AcGeLine3d(foot + AcGeVector3d(0, 1e-6, 0), tangent), num, p1, p2);
    EXPECT_EQ(num, 0);
}

TEST(GeIntersect, DegenerateAndNonFiniteInputEndQuietly) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const AcGeEllipArc3d good = ellipse(0, 0, 2, 1);
    // In turn a centre that is not a number, an infinite major radius, a zero minor radius, and
    // both radii zero. The first three results have no defined value, so the loop asks that the
    // calls return and that the count fits the array of four.
    const AcGeEllipArc3d bad[] = {ellipse(nan, 0, 2, 1), ellipse(0, 0, inf, 1), ellipse(0, 0, 2, 0),
                                  ellipse(0, 0, 0, 0)};
    for (const AcGeEllipArc3d& b : bad) {
        int num = -1;
        AcGePoint3d pts[4];
        good.intersectWith(b, num, pts);
        EXPECT_LE(num, 4);
        b.intersectWith(good, num, pts);
        EXPECT_LE(num, 4);
        (void)b.length();
        (void)b.closestPointTo(AcGePoint3d(1, 1, 0));
        AcGePoint3d on;
        (void)b.closestPointTo(good, on);
    }
    // Zero-length segments and zero radius circles meet nothing but do not fail.
    const AcGeLineSeg3d dot(AcGePoint3d(1, 0, 0), AcGePoint3d(1, 0, 0));
    int num = -1;
    AcGePoint3d p1, p2;
    // The zero-length segment sits exactly on the unit circle and still counts as no intersection,
    // with num set to 0.
    EXPECT_FALSE(circle(0, 0, 1).intersectWith(dot, num, p1, p2));
    EXPECT_EQ(num, 0);
    // Membership and distance go on working for such a segment, which then acts as a plain point.
    EXPECT_TRUE(dot.isOn(AcGePoint3d(1, 0, 0)));
    EXPECT_EQ(AcGeCurveCurveInt3d(dot, AcGeLine3d(AcGePoint3d::kOrigin, AcGeVector3d::kXAxis)).numIntPoints(),
              0);
    EXPECT_NEAR(dot.distanceTo(AcGeLine3d(AcGePoint3d(0, 2, 0), AcGeVector3d::kXAxis)), 2.0, 1e-12);
    const AcGeCircArc3d point(AcGePoint3d(3, 0, 0), AcGeVector3d::kZAxis, 0.0);
    // The zero-radius circle is a point 3 away from the other centre, well outside that unit
    // circle.
    EXPECT_FALSE(point.intersectWith(circle(0, 0, 1), num, p1, p2));
    EXPECT_TRUE(point.isOn(AcGePoint3d(3, 0, 0)));
}

TEST(GeIntersect, RandomEllipsePairsAgreeWithDenseSampling) {
    // Crossings of two full ellipses are the sign changes of e2's implicit
    // function along e1; a dense walk counts them independently. Some pairs
    // sit far from the origin, as drawings do.
    std::mt19937 rng(20240611);
    // Each ellipse is drawn from this range of -1 to 1. The generator has a fixed seed, so a
    // failing iteration number can be reproduced with the same library.
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    for (int iter = 0; iter < 150; ++iter) {
        // Every third pair is moved 1e5 along x and y, where coordinates keep fewer digits after
        // the point.
        const double off = iter % 3 == 0 ? 1e5 : 0.0;
        auto make = [&] {
            // Gives 0.2 to 6.2. The next line takes b as 0.05 to 1 times a, so b does not exceed a
            // and shapes range from very flat to round.
            const double a = 0.2 + 3.0 * (u(rng) + 1.0);
            const double b = a * (0.05 + 0.475 * (u(rng) + 1.0));
            // Slightly more than half a turn each way, so every orientation can occur.
            const double ang = 3.2 * u(rng);
            return AcGeEllipArc3d(AcGePoint3d(off + 3.0 * u(rng), off + 3.0 * u(rng), 0.0),
                                  AcGeVector3d(std::cos(ang), std::sin(ang), 0.0),
                                  AcGeVector3d(-std::sin(ang), std::cos(ang), 0.0), a, b);
        };
        const AcGeEllipArc3d e1 = make(), e2 = make();
        int num = -1;
        AcGePoint3d pts[4];
        e1.intersectWith(e2, num, pts);
        for (int i = 0; i < num; ++i) {
            EXPECT_TRUE(e1.isOn(pts[i], kCheck)) << iter;
            EXPECT_TRUE(e2.isOn(pts[i], kCheck)) << iter;
        }
        // Measures a point of e1 in e2's own axes, in units of its radii: negative inside e2, zero
        // on it, positive outside. With radii 2 and 1, an offset of 1 along the major axis gives
        // 0.25 - 1 = -0.75.
        auto implicit = [&](double t) {
            const AcGeVector3d q = e1.evalPoint(t) - e2.center();
            const double x = q.dotProduct(e2.majorAxis()) / e2.majorRadius();
            const double y = q.dotProduct(e2.minorAxis()) / e2.minorRadius();
            return x * x + y * y - 1.0;
        };
        int changes = 0;
        double prev = implicit(0.0);
        // The last step, k = 4000, returns to the starting point, so a crossing in the final
        // stretch is counted too.
        for (int k = 1; k <= 4000; ++k) {
            const double f = implicit(2.0 * kPi * k / 4000);
            // Two crossings within one step, or a mere touch, leave the sign unchanged and are not
            // counted. The comparison relies on the drawn pairs not containing such a case.
            if ((f < 0.0) != (prev < 0.0)) ++changes;
            prev = f;
        }
        EXPECT_EQ(num, changes) << iter;
    }
}

TEST(GeIntersect, ToleranceDecidesNearMisses) {
    const AcGeTol loose(1e-6, 1e-6);
    // Lies between the default tolerance and the loose one, so each pair of checks below must give
    // no for the first and yes for the second.
    const double gap = 1e-7;
    AcGePoint3d p, p1, p2;
    int num = 0;
    // Lines passing each other at a small height.
    const AcGeLine3d lx(AcGePoint3d::kOrigin, AcGeVector3d::kXAxis);
    const AcGeLine3d ly(AcGePoint3d(0, 0, gap), AcGeVector3d::kYAxis);
    EXPECT_FALSE(lx.intersectWith(ly, p));
    EXPECT_TRUE(lx.intersectWith(ly, p, loose));
    // A segment ending just short of a line.
    const AcGeLineSeg3d shortSeg(AcGePoint3d(-1, 1, 0), AcGePoint3d(-1, gap, 0));
    // The segment stops 1e-7 above the line, so the loose tolerance has to extend its range as
    // well as relax the distance test.
    EXPECT_FALSE(shortSeg.intersectWith(lx, p));
    EXPECT_TRUE(shortSeg.intersectWith(lx, p, loose));
    // A line passing just outside a circle: one touching point when loose.
    const AcGeLine3d outside(AcGePoint3d(0, 1 + gap, 0), AcGeVector3d::kXAxis);
    EXPECT_FALSE(circle(0, 0, 1).intersectWith(outside, num, p1, p2));
    EXPECT_TRUE(circle(0, 0, 1).intersectWith(outside, num, p1, p2, loose));
    EXPECT_EQ(num, 1);
    // Compared with the default tolerance, so the reported point has to be on the circle at y = 1
    // and not on the line at 1 + 1e-7.
    EXPECT_TRUE(p1.isEqualTo(AcGePoint3d(0, 1, 0)));
    // Circles a hair apart; ellipses likewise through the numerical solver.
    EXPECT_FALSE(circle(0, 0, 1).intersectWith(circle(2 + gap, 0, 1), num, p1, p2));
    // The radii add up to 2 and the centres are 2 + 1e-7 apart, which the loose tolerance treats
    // as touching.
    EXPECT_TRUE(circle(0, 0, 1).intersectWith(circle(2 + gap, 0, 1), num, p1, p2, loose));
    EXPECT_EQ(num, 1);
    AcGePoint3d pts[4];
    EXPECT_FALSE(ellipse(0, 0, 2, 1).intersectWith(ellipse(4 + gap, 0, 2, 1), num, pts));
    EXPECT_TRUE(ellipse(0, 0, 2, 1).intersectWith(ellipse(4 + gap, 0, 2, 1), num, pts, loose));
    EXPECT_EQ(num, 1);
    // The touching point may sit anywhere within the gap, so this comparison uses the loose
    // tolerance.
    EXPECT_TRUE(pts[0].isEqualTo(AcGePoint3d(2, 0, 0), loose));
    // An arc end just short of a crossing point.
    const AcGeCircArc3d arc(AcGePoint3d::kOrigin, AcGeVector3d::kZAxis, AcGeVector3d::kXAxis, 1.0, 0.0,
                            kPi / 2 - gap);
    const AcGeLine3d vertical(AcGePoint3d::kOrigin, AcGeVector3d::kYAxis);
    // The Y axis meets the full circle at angle pi / 2, and the arc ends 1e-7 before it. The loose
    // tolerance must therefore also reach past the ends of an arc.
    EXPECT_FALSE(arc.intersectWith(vertical, num, p1, p2));
    EXPECT_TRUE(arc.intersectWith(vertical, num, p1, p2, loose));
}
