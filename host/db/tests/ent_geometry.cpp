// Geometry of the entities: intersections between kinds, transformations
// (mirroring, refused non-uniform scaling), stretch points.

#include <functional>
#include <memory>
#include <string>

#include "db/AcDb2dPolyline.h"
#include "db/AcDbArc.h"
#include "db/AcDbCircle.h"
#include "db/AcDbEllipse.h"
#include "db/AcDbExtents.h"
#include "db/AcDbHatch.h"
#include "db/AcDbLine.h"
#include "db/AcDbPolyline.h"
#include "db/AcDbSolid.h"
#include "db/AcDbSpline.h"
#include "db/AcDbText.h"
#include "db/AcDbXline.h"
#include "ent_fixture.h"
#include "ge/AcGeTypes.h"
#include "ge/AcGePlane.h"

using AcGe::kPi;
using enttest::hasPoint;
using enttest::near;

namespace {

using Maker = std::function<AcDbEntity*()>;

// The z of both ends is fixed at 0, so the line lies in the XY plane. The entity comes from new
// and belongs to the caller; the loops below wrap it in a unique_ptr.
AcDbEntity* line(double x0, double y0, double x1, double y1) {
    return new AcDbLine(AcGePoint3d(x0, y0, 0), AcGePoint3d(x1, y1, 0));
}

// One row of the intersection table. It holds makers instead of entities, so a pair is built only
// when its row runs and is freed with it. The entity from a is the one intersectWith is called on
// and b's is the argument, which decides what kExtendThis and kExtendArg refer to. The order of
// expected does not matter.
struct IxCase {
    std::string name;
    Maker a, b;
    AcDb::Intersect mode;
    std::vector<AcGePoint3d> expected;
};

} // namespace

// Runs a table of pairs first, then two checks whose crossings have no handy closed form and are
// therefore tested by the equations of both curves.
TEST(DbEntGeometry, IntersectionsBetweenKinds) {
    // Half the chord that y = 1 cuts from a circle of radius 2 about the origin: sqrt(2*2 - 1*1).
    // The same number serves the two circles of radius 2 with centres 2 apart, which meet at x =
    // 1.
    const double h = std::sqrt(3.0);
    const std::vector<IxCase> cases = {
        {"line-line",
         [] { return line(0, 0, 10, 10); },
         [] { return line(0, 10, 10, 0); },
         AcDb::kOnBothOperands,
         {{5, 5, 0}}},
        {"line-line apart",
         [] { return line(0, 0, 1, 1); },
         [] { return line(0, 10, 10, 0); },
         AcDb::kOnBothOperands,
         {}},
        {"line-line extend this",
         [] { return line(0, 0, 1, 1); },
         [] { return line(0, 10, 10, 0); },
         AcDb::kExtendThis,
         {{5, 5, 0}}},
        {"line-line extend arg only",
         [] { return line(0, 0, 1, 1); },
         [] { return line(0, 10, 10, 0); },
         AcDb::kExtendArg,
         {}},
        {"line-line parallel",
         [] { return line(0, 0, 10, 0); },
         [] { return line(0, 1, 10, 1); },
         AcDb::kExtendBoth,
         {}},
        // The two pieces of a divided line after a turned copy: in one line
        // but for rounding, meeting end to end.
        {"line-line in one line but for rounding",
         [] { return line(78.404672736408372, 111.43065453809027, -36.160189933699556, 136.05061069928826); },
         [] { return line(192.96953540651629, 86.810698376892276, 78.404672736408372, 111.43065453809027); },
         AcDb::kExtendBoth,
         {}},
        {"line-circle",
         [] { return line(-10, 0, 10, 0); },
         [] { return new AcDbCircle(AcGePoint3d(0, 0, 0), AcGeVector3d::kZAxis, 2.0); },
         AcDb::kOnBothOperands,
         {{-2, 0, 0}, {2, 0, 0}}},
        {"line-circle tangent",
         [] { return line(-10, 2, 10, 2); },
         [] { return new AcDbCircle(AcGePoint3d(0, 0, 0), AcGeVector3d::kZAxis, 2.0); },
         AcDb::kOnBothOperands,
         {{0, 2, 0}}},
        // Tangent but for rounding (as drawn in a UCS): dipping into the
        // circle by a rounding it touches once, not twice 1e-7 apart.
        {"line-circle tangent, dipping by a rounding",
         [] { return line(-10, 2 - 4e-15, 10, 2 - 4e-15); },
         [] { return new AcDbCircle(AcGePoint3d(0, 0, 0), AcGeVector3d::kZAxis, 2.0); },
         AcDb::kOnBothOperands,
         {{0, 2, 0}}},
        {"line-arc of a fillet, tangent at its end but for rounding",
         [] { return line(-10, 2 - 4e-15, 0, 2 - 4e-15); },
         [] { return new AcDbArc(AcGePoint3d(0, 0, 0), 2.0, kPi / 2, kPi); },
         AcDb::kOnBothOperands,
         {{0, 2, 0}}},
        {"line through circle plane",
         [] { return new AcDbLine(AcGePoint3d(2, 0, -5), AcGePoint3d(2, 0, 5)); },
         [] { return new AcDbCircle(AcGePoint3d(0, 0, 0), AcGeVector3d::kZAxis, 2.0); },
         AcDb::kOnBothOperands,
         {{2, 0, 0}}},
        {"line-arc bounded",
         [] { return line(-10, 1, 10, 1); },
         [] { return new AcDbArc(AcGePoint3d(0, 0, 0), 2.0, 0.0, kPi / 2); },
         AcDb::kOnBothOperands,
         {{h, 1, 0}}},
        {"line-arc extend arg",
         [] { return line(-10, 1, 10, 1); },
         [] { return new AcDbArc(AcGePoint3d(0, 0, 0), 2.0, 0.0, kPi / 2); },
         AcDb::kExtendArg,
         {{h, 1, 0}, {-h, 1, 0}}},
        {"circle-circle",
         [] { return new AcDbCircle(AcGePoint3d(0, 0, 0), AcGeVector3d::kZAxis, 2.0); },
         [] { return new AcDbCircle(AcGePoint3d(2, 0, 0), AcGeVector3d::kZAxis, 2.0); },
         AcDb::kOnBothOperands,
         {{1, h, 0}, {1, -h, 0}}},
        {"circle-circle touching",
         [] { return new AcDbCircle(AcGePoint3d(0, 0, 0), AcGeVector3d::kZAxis, 1.0); },
         [] { return new AcDbCircle(AcGePoint3d(3, 0, 0), AcGeVector3d::kZAxis, 2.0); },
         AcDb::kOnBothOperands,
         {{1, 0, 0}}},
        {"circle-circle same",
         [] { return new AcDbCircle(AcGePoint3d(0, 0, 0), AcGeVector3d::kZAxis, 1.0); },
         [] { return new AcDbCircle(AcGePoint3d(0, 0, 0), AcGeVector3d::kZAxis, 1.0); },
         AcDb::kOnBothOperands,
         {}},
        {"circle-circle crossed planes",
         [] { return new AcDbCircle(AcGePoint3d(0, 0, 0), AcGeVector3d::kZAxis, 2.0); },
         [] { return new AcDbCircle(AcGePoint3d(0, 0, 0), AcGeVector3d::kXAxis, 2.0); },
         AcDb::kOnBothOperands,
         {{0, 2, 0}, {0, -2, 0}}},
        {"ellipse-line",
         [] {
             // The ratio 0.5 makes the minor half-axis 4 * 0.5 = 2 along Y, so the line x = 0
             // meets the curve at y = 2 and y = -2.
             return new AcDbEllipse(AcGePoint3d(0, 0, 0), AcGeVector3d::kZAxis, AcGeVector3d(4, 0, 0), 0.5);
         },
         [] { return line(0, -10, 0, 10); },
         AcDb::kOnBothOperands,
         {{0, 2, 0}, {0, -2, 0}}},
        {"polyline-line",
         [] {
             // The polyline stays open. Closed, it would have an edge from (10,10) back to (0,0),
             // and the line y = 5 would also hit that at (5,5); as it is, only the arc is crossed.
             auto* p = new AcDbPolyline();
             p->addVertexAt(0, AcGePoint2d(0, 0));
             // A bulge belongs to the segment that starts at its vertex and is the tangent of a
             // quarter of the arc's angle: 1.0 means 180 degrees, here about (10,5) with radius 5.
             p->addVertexAt(1, AcGePoint2d(10, 0), 1.0); // half circle to the right, through (15,5)
             p->addVertexAt(2, AcGePoint2d(10, 10));
             return p;
         },
         [] { return line(-5, 5, 20, 5); },
         AcDb::kOnBothOperands,
         {{15, 5, 0}}},
        {"solid-line",
         [] {
             // The corners of a solid run in zigzag order, so the outline goes first, second,
             // fourth, third and is a square. Read as a plain ring they would give a bow tie,
             // whose slanted edges would add a crossing at (2,2).
             return new AcDbSolid(AcGePoint3d(0, 0, 0), AcGePoint3d(4, 0, 0), AcGePoint3d(0, 4, 0),
                                  AcGePoint3d(4, 4, 0));
         },
         [] { return line(2, -1, 2, 10); },
         AcDb::kOnBothOperands,
         {{2, 0, 0}, {2, 4, 0}}},
        {"xline-circle",
         [] {
             // The base point lies far right of the circle on purpose: an xline runs both ways
             // from it, so both crossings must be found behind the base point without any extend
             // mode.
             auto* x = new AcDbXline();
             x->setBasePoint(AcGePoint3d(100, 0, 0));
             x->setUnitDir(AcGeVector3d(1, 0, 0));
             return x;
         },
         [] { return new AcDbCircle(AcGePoint3d(0, 0, 0), AcGeVector3d::kZAxis, 2.0); },
         AcDb::kOnBothOperands,
         {{-2, 0, 0}, {2, 0, 0}}},
        {"ray-line",
         [] {
             // The ray covers only x >= 0, and the line stands at x = -5. An infinite line through
             // the same base point would be hit at (-5,0), so an empty result shows that the start
             // of the ray is respected.
             auto* r = new AcDbRay();
             r->setBasePoint(AcGePoint3d(0, 0, 0));
             r->setUnitDir(AcGeVector3d(1, 0, 0));
             return r;
         },
         [] { return line(-5, -1, -5, 1); },
         AcDb::kOnBothOperands,
         {}},
    };
    for (const IxCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Both entities are owned before the first ASSERT, which leaves the function on failure
        // and would otherwise leak them.
        std::unique_ptr<AcDbEntity> a(c.a()), b(c.b());
        AcGePoint3dArray pts;
        // Pairs without a crossing go through here too: finding nothing is still eOk, with an
        // empty array.
        ASSERT_EQ(a->intersectWith(b.get(), c.mode, pts), Acad::eOk);
        // The count has to be checked beside the points: hasPoint alone would accept a crossing
        // reported twice or a surplus one.
        EXPECT_EQ(pts.length(), static_cast<int>(c.expected.size()));
        for (const AcGePoint3d& e : c.expected)
            EXPECT_TRUE(hasPoint(pts, e, 1e-6)) << e.x << "," << e.y << "," << e.z;
    }
    // Ellipse and circle: every crossing lies on both curves.
    AcDbEllipse ell(AcGePoint3d(0, 0, 0), AcGeVector3d::kZAxis, AcGeVector3d(4, 0, 0), 0.5);
    // Putting y*y = 4 - x*x/4 into the circle's equation gives 0.75x*x - 8x + 19 = 0, with roots
    // near 3.57 and 7.10. The second lies beyond the ellipse's end at x = 4, so two points remain,
    // about (3.57, 0.90) and (3.57, -0.90).
    AcDbCircle cir(AcGePoint3d(4, 0, 0), AcGeVector3d::kZAxis, 1.0);
    AcGePoint3dArray pts;
    ASSERT_EQ(ell.intersectWith(&cir, AcDb::kOnBothOperands, pts), Acad::eOk);
    EXPECT_EQ(pts.length(), 2);
    for (const AcGePoint3d& p : pts) {
        EXPECT_NEAR(p.distanceTo(AcGePoint3d(4, 0, 0)), 1.0, 1e-9);
        // The equation of the ellipse with half-axes 4 and 2, both squared; with the distance
        // check above it puts the point on both curves.
        EXPECT_NEAR(p.x * p.x / 16 + p.y * p.y / 4, 1.0, 1e-9);
    }
    EXPECT_EQ(ell.intersectWith(nullptr, AcDb::kOnBothOperands, pts), Acad::eNullEntityPointer);
    // A small circle reaching out of a wide curve by a hair crosses it twice
    // within a degree of the wide one; a touch is one point.
    struct Hair {
        const char* name;
        // Typed as a curve, not as a plain entity, because the check below needs
        // getClosestPointTo.
        std::function<AcDbCurve*()> wide;
        AcGePoint3d centre;
        double radius;
        int count;
    };
    // The distance from (0,50) to (345,10), so the wide circle passes through the rightmost point
    // of the small one. The small centre is about 342.345 away; with its radius 5 that reaches
    // 347.345 against wideR of about 347.311, a hair of some 0.034.
    const double wideR = std::hypot(345.0, 40.0);
    const Hair hairs[] = {
        {"circle", [&] { return new AcDbCircle(AcGePoint3d(0, 50, 0), AcGeVector3d::kZAxis, wideR); },
         AcGePoint3d(340, 10, 0), 5.0, 2},
        {"circle, touched inside",
         [&] { return new AcDbCircle(AcGePoint3d(0, 50, 0), AcGeVector3d::kZAxis, 20.0); },
         AcGePoint3d(15, 50, 0), 5.0, 1},
        {"ellipse",
         [] {
             // The half-axes are 400 and 200, so the top is at y = 200. The small circle reaches
             // 195.03 + 5 = 200.03 and pokes out by 0.03, crossing once on either side of x = 0.
             return new AcDbEllipse(AcGePoint3d(0, 0, 0), AcGeVector3d::kZAxis, AcGeVector3d(400, 0, 0), 0.5);
         },
         AcGePoint3d(0, 195.03, 0), 5.0, 2},
    };
    for (const Hair& h : hairs) {
        SCOPED_TRACE(h.name);
        std::unique_ptr<AcDbCurve> wide(h.wide());
        AcDbCircle small(h.centre, AcGeVector3d::kZAxis, h.radius);
        // Both call orders must give the same count and equally exact points, whichever curve is
        // the argument.
        for (bool wideFirst : {true, false}) {
            AcGePoint3dArray hits;
            ASSERT_EQ(wideFirst ? wide->intersectWith(&small, AcDb::kOnBothOperands, hits)
                                : small.intersectWith(wide.get(), AcDb::kOnBothOperands, hits),
                      Acad::eOk);
            ASSERT_EQ(hits.length(), h.count);
            for (const AcGePoint3d& p : hits) {
                EXPECT_NEAR(p.distanceTo(h.centre), h.radius, 1e-9);
                AcGePoint3d on;
                // Going by the closest point keeps this check the same for a wide circle and a
                // wide ellipse, with no equation for either kind.
                ASSERT_EQ(wide->getClosestPointTo(p, on), Acad::eOk);
                EXPECT_NEAR(p.distanceTo(on), 0.0, 1e-9);
            }
        }
    }
}

// Shows the difference between the overload without a plane, which wants a true meeting in space,
// and the one with a plane, which compares the projections.
TEST(DbEntGeometry, ProjectedIntersectionLiesOnThisEntity) {
    // Two skew lines: seen from above they cross at (5,5); the points come
    // back on this line (z = 0) and, from the other side, on the other (z = 3).
    AcDbLine a(AcGePoint3d(0, 0, 0), AcGePoint3d(10, 10, 0));
    AcDbLine b(AcGePoint3d(0, 10, 3), AcGePoint3d(10, 0, 3));
    AcGePoint3dArray pts;
    // At (5,5) the lines are 3 apart in z, so without a plane they do not meet, and that is
    // reported as eOk with no points.
    ASSERT_EQ(a.intersectWith(&b, AcDb::kOnBothOperands, pts), Acad::eOk);
    EXPECT_EQ(pts.length(), 0);
    const AcGePlane xy(AcGePoint3d(0, 0, 0), AcGeVector3d::kZAxis);
    ASSERT_EQ(a.intersectWith(&b, AcDb::kOnBothOperands, xy, pts), Acad::eOk);
    ASSERT_EQ(pts.length(), 1);
    EXPECT_TRUE(near(pts[0], AcGePoint3d(5, 5, 0)));
    // Emptied so that the count and pts[0] below speak for the next call alone.
    pts.removeAll();
    ASSERT_EQ(b.intersectWith(&a, AcDb::kOnBothOperands, xy, pts), Acad::eOk);
    ASSERT_EQ(pts.length(), 1);
    EXPECT_TRUE(near(pts[0], AcGePoint3d(5, 5, 3)));
    // An arc lifted above the plane against a line in it.
    AcDbArc arc(AcGePoint3d(0, 0, 7), 2.0, 0.0, kPi);
    // Seen from above, y = 1 cuts the half circle of radius 2 at x = sqrt(3) and x = -sqrt(3). The
    // arc is the entity called on, so the points carry its z of 7.
    AcDbLine l(AcGePoint3d(-5, 1, 0), AcGePoint3d(5, 1, 0));
    pts.removeAll();
    ASSERT_EQ(arc.intersectWith(&l, AcDb::kOnBothOperands, xy, pts), Acad::eOk);
    EXPECT_EQ(pts.length(), 2);
    EXPECT_TRUE(hasPoint(pts, AcGePoint3d(std::sqrt(3.0), 1, 7)));
}

// A mirroring reverses the sense of rotation, while an arc runs counter-clockwise about its
// normal. The checks therefore expect start and end to trade places while the set of points is
// just the mirrored one.
TEST(DbEntGeometry, MirroringTurnsArcsAndKeepsTheirPoints) {
    const AcGeMatrix3d mirrorX =
        AcGeMatrix3d::mirroring(AcGePlane(AcGePoint3d(0, 0, 0), AcGeVector3d::kXAxis));
    // Mirroring in the plane z = 0 leaves each point of this flat arc where it was, yet start and
    // end are still expected to swap, as the loop asks the same of both matrices.
    const AcGeMatrix3d mirrorZ =
        AcGeMatrix3d::mirroring(AcGePlane(AcGePoint3d(0, 0, 0), AcGeVector3d::kZAxis));
    for (const AcGeMatrix3d* m : {&mirrorX, &mirrorZ}) {
        AcDbArc arc(AcGePoint3d(1, 0, 0), 2.0, 0.0, kPi / 2); // from (3,0) to (1,2) counter-clockwise
        // The old ends must be read before transformBy, which changes the arc in place.
        AcGePoint3d s0, e0;
        arc.getStartPoint(s0);
        arc.getEndPoint(e0);
        ASSERT_EQ(arc.transformBy(*m), Acad::eOk);
        AcGePoint3d s1, e1;
        arc.getStartPoint(s1);
        arc.getEndPoint(e1);
        // The mirrored old end is the new start, and the other way round.
        EXPECT_TRUE(near(s1, *m * e0));
        EXPECT_TRUE(near(e1, *m * s0));
        EXPECT_NEAR(arc.totalAngle(), kPi / 2, 1e-12);
        AcGePoint3d mid;
        // The ends alone would also fit the other part of the circle, so the middle is compared
        // too. The parameter of an arc is its angle, counted from the start angle after the
        // mirroring; the old middle at 45 degrees is (1 + sqrt(2), sqrt(2)).
        arc.getPointAtParam(arc.startAngle() + kPi / 4, mid);
        EXPECT_NEAR(mid.distanceTo(arc.center()), 2.0, 1e-12);
        EXPECT_TRUE(near(mid, *m * AcGePoint3d(1 + std::sqrt(2.0), std::sqrt(2.0), 0)));
    }
    // An elliptical arc keeps its shape under a mirroring too.
    AcDbEllipse ell(AcGePoint3d(0, 0, 0), AcGeVector3d::kZAxis, AcGeVector3d(4, 0, 0), 0.5, 0.0, kPi / 2);
    // The quarter runs from (4,0) to (0,2). Mirrored in x = 0 it has to start at (0,2) and end at
    // (-4,0).
    AcGePoint3d es, ee;
    ell.getStartPoint(es);
    ell.getEndPoint(ee);
    ASSERT_EQ(ell.transformBy(mirrorX), Acad::eOk);
    AcGePoint3d s1, e1;
    ell.getStartPoint(s1);
    ell.getEndPoint(e1);
    EXPECT_TRUE(near(s1, mirrorX * ee, 1e-9));
    EXPECT_TRUE(near(e1, mirrorX * es, 1e-9));
    // Polyline bulges change sign: the arc still bulges the same way in space.
    AcDbPolyline pl;
    // A half circle from (0,0) to (2,0), counter-clockwise and so below the chord; parameter 0.5
    // is its middle, (1,-1). Mirrored, that is (-1,-1), while a bulge left at 1.0 about the same
    // normal would pass through (-1,1).
    pl.addVertexAt(0, AcGePoint2d(0, 0), 1.0);
    pl.addVertexAt(1, AcGePoint2d(2, 0));
    AcGePoint3d top;
    pl.getPointAtParam(0.5, top);
    ASSERT_EQ(pl.transformBy(mirrorX), Acad::eOk);
    AcGePoint3d top2;
    pl.getPointAtParam(0.5, top2);
    EXPECT_TRUE(near(top2, mirrorX * top));
}

// Stretching along X alone turns a circle into an ellipse. A line takes that in place; circle,
// arc, ellipse and text must refuse it, and for circle and arc getTransformedCopy is the way to
// get the stretched shape.
TEST(DbEntGeometry, NonUniformScalingRefusedWhereTheHostRefuses) {
    AcGeMatrix3d stretch;
    // A new matrix is the identity, so this one entry doubles x and leaves y and z alone.
    stretch.entry[0][0] = 2.0;
    AcDbLine l(AcGePoint3d(1, 1, 0), AcGePoint3d(2, 2, 0));
    EXPECT_EQ(l.transformBy(stretch), Acad::eOk);
    EXPECT_TRUE(near(l.endPoint(), AcGePoint3d(4, 2, 0)));
    AcDbCircle c(AcGePoint3d(0, 0, 0), AcGeVector3d::kZAxis, 1.0);
    AcDbArc a(AcGePoint3d(0, 0, 0), 1.0, 0.0, 1.0);
    AcDbEllipse e(AcGePoint3d(0, 0, 0), AcGeVector3d::kZAxis, AcGeVector3d(2, 0, 0), 0.5);
    AcDbText t(AcGePoint3d(0, 0, 0), L"x");
    // The list type is spelled out because pointers to four different classes give no common
    // element type to deduce.
    for (AcDbEntity* ent : std::initializer_list<AcDbEntity*>{&c, &a, &e, &t})
        EXPECT_NE(ent->transformBy(stretch), Acad::eOk) << ent->isA()->name();
    EXPECT_NEAR(c.radius(), 1.0, 0.0); // unchanged after the refusal
    // A transformed copy of a circle is then an ellipse; a text has none.
    AcDbEntity* copy = nullptr;
    ASSERT_EQ(c.getTransformedCopy(stretch, copy), Acad::eOk);
    // Takes ownership before the ASSERT on the cast, which may leave the test early. The raw
    // pointer in copy still refers to the same entity.
    std::unique_ptr<AcDbEntity> owned(copy);
    auto* ell = AcDbEllipse::cast(copy);
    ASSERT_NE(ell, nullptr);
    // The circle of radius 1 becomes 2 wide along X and stays 1 along Y: major half-axis 2, ratio
    // 1/2.
    EXPECT_NEAR(ell->majorAxis().length(), 2.0, 1e-12);
    EXPECT_NEAR(ell->radiusRatio(), 0.5, 1e-12);
    AcDbEntity* arcCopy = nullptr;
    ASSERT_EQ(a.getTransformedCopy(stretch, arcCopy), Acad::eOk);
    std::unique_ptr<AcDbEntity> ownedArc(arcCopy);
    AcGePoint3d s0, s1;
    // Despite the names, s0 and s1 both hold end points. The arc ends at (cos 1, sin 1), stretched
    // to (2 cos 1, sin 1), whose direction from the centre is about 0.66 radians and no longer 1;
    // the ellipse must end at that point, not at the old direction.
    a.getEndPoint(s0);
    AcDbCurve::cast(arcCopy)->getEndPoint(s1);
    EXPECT_TRUE(near(s1, stretch * s0, 1e-9));
    // Needed before the next call: copy still points to the ellipse that owned will delete, and
    // the delete below would free it a second time. With null, that delete does nothing unless the
    // call hands back an entity.
    copy = nullptr;
    EXPECT_NE(t.getTransformedCopy(stretch, copy), Acad::eOk);
    delete copy;
    // A uniform scale about a point works and scales the radius.
    ASSERT_EQ(c.transformBy(AcGeMatrix3d::scaling(3.0, AcGePoint3d(1, 0, 0))), Acad::eOk);
    EXPECT_NEAR(c.radius(), 3.0, 1e-12);
    // The centre moves away from the fixed point (1,0,0) as well: 1 + 3 * (0 - 1) = -2.
    EXPECT_TRUE(near(c.center(), AcGePoint3d(-2, 0, 0)));
}

// The counterpart to transformBy: the result is a new entity of the same class, owned by the
// caller, and the source keeps its place.
TEST(DbEntGeometry, TransformedCopyLeavesTheOriginal) {
    AcDbLine l(AcGePoint3d(0, 0, 0), AcGePoint3d(1, 0, 0));
    AcDbEntity* copy = nullptr;
    ASSERT_EQ(l.getTransformedCopy(AcGeMatrix3d::translation(AcGeVector3d(0, 5, 0)), copy), Acad::eOk);
    std::unique_ptr<AcDbEntity> owned(copy);
    ASSERT_NE(AcDbLine::cast(copy), nullptr);
    EXPECT_TRUE(near(AcDbLine::cast(copy)->startPoint(), AcGePoint3d(0, 5, 0)));
    EXPECT_TRUE(near(l.startPoint(), AcGePoint3d(0, 0, 0)));
}

TEST(DbEntGeometry, StretchPoints) {
    AcDbLine l(AcGePoint3d(0, 0, 0), AcGePoint3d(10, 0, 0));
    AcGePoint3dArray sp;
    ASSERT_EQ(l.getStretchPoints(sp), Acad::eOk);
    ASSERT_EQ(sp.length(), 2);
    AcDbIntArray idx;
    // Indices refer to the order of getStretchPoints; for a line, 1 is the end point.
    idx.append(1);
    ASSERT_EQ(l.moveStretchPointsAt(idx, AcGeVector3d(0, 3, 0)), Acad::eOk);
    EXPECT_TRUE(near(l.endPoint(), AcGePoint3d(10, 3, 0)));

    // Stretching one end of an arc keeps it through its old middle point.
    AcDbArc arc(AcGePoint3d(0, 0, 0), 5.0, 0.0, kPi);
    AcGePoint3d mid;
    arc.getPointAtParam(kPi / 2, mid);
    // Without this the index 1 from the line would remain and move the arc's other end as well.
    idx.removeAll();
    idx.append(0);
    ASSERT_EQ(arc.moveStretchPointsAt(idx, AcGeVector3d(1, 0, 0)), Acad::eOk);
    AcGePoint3d s, q;
    arc.getStartPoint(s);
    EXPECT_TRUE(near(s, AcGePoint3d(6, 0, 0), 1e-9));
    // After the stretch the old middle (0,5) need not be at the middle parameter any more, so the
    // test asks only that it still lies on the arc.
    ASSERT_EQ(arc.getClosestPointTo(mid, q), Acad::eOk);
    EXPECT_TRUE(near(q, mid, 1e-9));

    AcDbHatch hatch;
    AcGePoint2dArray v;
    v.append(AcGePoint2d(0, 0));
    v.append(AcGePoint2d(4, 0));
    v.append(AcGePoint2d(4, 4));
    // The empty bulge array gives straight edges: a right triangle with legs of 4 and an area of 4
    // * 4 / 2 = 8. The first point is not repeated at the end, hence three stretch points.
    ASSERT_EQ(hatch.appendLoop(AcDbHatch::kExternal, v, AcGeDoubleArray()), Acad::eOk);
    // The array still holds the two points of the line, which would spoil the count of three.
    sp.removeAll();
    ASSERT_EQ(hatch.getStretchPoints(sp), Acad::eOk);
    EXPECT_EQ(sp.length(), 3);
    double area = 0;
    hatch.getArea(area);
    EXPECT_NEAR(area, 8.0, 1e-12);
    EXPECT_EQ(hatch.evaluateHatch(), Acad::eOk);
}

TEST(DbEntGeometry, SplineCrossingsLieOnTheSpline) {
    AcGePoint3dArray fit;
    fit.append(AcGePoint3d(0, 0, 0));
    fit.append(AcGePoint3d(4, 6, 0));
    fit.append(AcGePoint3d(8, -2, 0));
    fit.append(AcGePoint3d(12, 3, 0));
    // Order 4 is a cubic, and a fit tolerance of 0 makes the curve pass through the fit points
    // themselves.
    AcDbSpline sp(fit, 4, 0.0);
    // The fit points have y = 0, 6, -2 and 3, so the curve has to pass y = 1 between each pair of
    // neighbours: three crossings.
    AcDbLine l(AcGePoint3d(-1, 1, 0), AcGePoint3d(13, 1, 0));
    AcGePoint3dArray pts;
    ASSERT_EQ(sp.intersectWith(&l, AcDb::kOnBothOperands, pts), Acad::eOk);
    ASSERT_EQ(pts.length(), 3);
    for (const AcGePoint3d& p : pts) {
        EXPECT_NEAR(p.y, 1.0, 1e-9);
        double param = 0;
        // Exactly on the spline: its parameter is found and gives the point back.
        ASSERT_EQ(sp.getParamAtPoint(p, param), Acad::eOk);
        AcGePoint3d back;
        sp.getPointAtParam(param, back);
        EXPECT_TRUE(near(back, p, 1e-8));
    }
    // Split at the crossings: four pieces.
    AcDbVoidPtrArray pieces;
    ASSERT_EQ(sp.getSplitCurves(pts, pieces), Acad::eOk);
    // An EXPECT and not an ASSERT, so that a wrong count still reaches take() below, which hands
    // the pieces to unique_ptrs and empties the array.
    EXPECT_EQ(pieces.length(), 4);
    enttest::Owned owned;
    owned.take(pieces);
}

// A closed simple 2D polyline made only for a computation (never in a
// database), as a cut boundary: its crossings with lines, arcs, circles and
// ellipses, neither extended.
TEST(DbEntGeometry, Boundary2dPolylineCrossings) {
    AcGePoint3dArray square;
    for (const AcGePoint3d& p :
         {AcGePoint3d(0, 0, 0), AcGePoint3d(10, 0, 0), AcGePoint3d(10, 10, 0), AcGePoint3d(0, 10, 0)})
        square.append(p);
    // The closed flag supplies the edge from (0,10) back to (0,0). The square lists only four
    // corners, and the crossings expected on x = 0 lie on that edge.
    AcDb2dPolyline boundary(AcDb::k2dSimplePoly, square, 0.0, Adesk::kTrue);
    const struct {
        std::string name;
        Maker other;
        std::vector<AcGePoint3d> expected;
    } kCases[] = {
        {"line through", [] { return line(-5, 5, 15, 5); }, {AcGePoint3d(0, 5, 0), AcGePoint3d(10, 5, 0)}},
        {"line ending inside", [] { return line(5, 5, 15, 5); }, {AcGePoint3d(10, 5, 0)}},
        {"line outside, touching when extended", [] { return line(11, 0, 11, 10); }, {}},
        {"circle at a corner",
         [] { return new AcDbCircle(AcGePoint3d(10, 10, 0), AcGeVector3d::kZAxis, 2); },
         {AcGePoint3d(8, 10, 0), AcGePoint3d(10, 8, 0)}},
        {"upper half arc over the bottom edge",
         [] { return new AcDbArc(AcGePoint3d(5, 0, 0), 3, 0, kPi); },
         {AcGePoint3d(2, 0, 0), AcGePoint3d(8, 0, 0)}},
        {"ellipse across the left edge",
         [] {
             // Half-axes 4 along X and 2 along Y about (0,5): x = 0 is met at y = 5 + 2 and 5 - 2,
             // and the curve stays clear of the top and bottom edges.
             return new AcDbEllipse(AcGePoint3d(0, 5, 0), AcGeVector3d::kZAxis, AcGeVector3d(4, 0, 0), 0.5);
         },
         {AcGePoint3d(0, 7, 0), AcGePoint3d(0, 3, 0)}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<AcDbEntity> other(c.other());
        AcGePoint3dArray points;
        ASSERT_EQ(boundary.intersectWith(other.get(), AcDb::kOnBothOperands, points), Acad::eOk);
        EXPECT_EQ(points.length(), static_cast<int>(c.expected.size()));
        for (const AcGePoint3d& p : c.expected)
            EXPECT_TRUE(hasPoint(points, p)) << p.x << "," << p.y;
    }
}

// Arcs that touch (a fillet and the arc it rounds), at a slant so that
// their centres lie a rounding off the touch: one crossing, found to the
// last bits, not two some 1e-7 apart nor one as far off the touch; a piece
// cut there would have no length.
TEST(DbEntGeometry, TouchingArcsMeetOnceAtTheTouch) {
    for (double degrees : {17.0, 101.3, 233.9}) {
        SCOPED_TRACE(degrees);
        const double a = degrees * kPi / 180.0;
        const AcGeVector3d dir(std::cos(a), std::sin(a), 0.0);
        const AcGePoint3d big(120.3, 77.1, 0.0);
        // The known answer: the point on the big circle in direction dir, from which both arcs are
        // laid out.
        const AcGePoint3d touch = big + dir * 71.0;
        AcDbArc outer(big, 71.0, a - 0.5, a + 0.5);
        // The centre is 71 + 5 = 76 out, so the circles touch from outside. Seen from there the
        // touch lies in direction a + kPi, which is exactly the end angle; a rounding must not
        // push it off the arc. For 233.9 degrees that angle is 413.9, past a full turn.
        AcDbArc fillet(big + dir * 76.0, 5.0, a + kPi - 1.0, a + kPi);
        AcGePoint3dArray pts;
        ASSERT_EQ(outer.intersectWith(&fillet, AcDb::kOnBothOperands, pts), Acad::eOk);
        ASSERT_EQ(pts.length(), 1);
        // Near a touch an error grows to its square root: centres too close by 1e-14 shift the
        // crossings sideways by sqrt(2 * 1e-14 * 71 * 5 / 76), about 3e-7. The bound of 1e-9
        // therefore fails a point computed as an ordinary crossing with such an error.
        EXPECT_LT(pts[0].distanceTo(touch), 1e-9);
    }
}
