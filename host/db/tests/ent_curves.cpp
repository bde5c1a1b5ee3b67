// Curve interface of the entity classes: parameters, points, distances,
// closest points, derivatives, splitting, offsets, areas and extents.

#include <cmath>
#include <functional>
#include <string>

#include "db/AcDb2dPolyline.h"
#include "db/AcDbArc.h"
#include "db/AcDbCircle.h"
#include "db/AcDbEllipse.h"
#include "db/AcDbExtents.h"
#include "db/AcDbLine.h"
#include "db/AcDbPolyline.h"
#include "db/AcDbSpline.h"
#include "db/AcDbXline.h"
#include "ent_fixture.h"
#include "ge/AcGeTypes.h"

using AcGe::kPi;
using enttest::hasPoint;
using enttest::near;

namespace {

// Square 0,0 .. 10,10 with a half-circle bulge on its top edge (from 10,10 to 0,10, bulging upwards).
AcDbPolyline* bulgedSquare() {
    // A bulge is the tangent of a quarter of the arc's angle, so 1.0 is a half turn; between (10,
    // 10) and (0, 10) that gives centre (5, 10), radius 5 and the top point (5, 15). The caller
    // owns the result.
    AcDbPolyline* p = new AcDbPolyline();
    p->addVertexAt(0, AcGePoint2d(0, 0));
    p->addVertexAt(1, AcGePoint2d(10, 0));
    // A bulge belongs to the edge that starts at its vertex, here the edge that parameters 2 to 3
    // run through.
    p->addVertexAt(2, AcGePoint2d(10, 10), 1.0);
    p->addVertexAt(3, AcGePoint2d(0, 10));
    p->setClosed(true);
    return p;
}

// A curve and the values it has to report. make builds a new curve at each call, owned by the
// caller.
struct CurveCase {
    std::string name;
    std::function<AcDbCurve*()> make;
    // The unit depends on the class: length along a line, angle on circles, arcs and ellipses,
    // vertex number on polylines. An arc whose start angle exceeds its end angle has 2 pi added to
    // the end, so 1.5 pi to 0.5 pi becomes 1.5 pi to 2.5 pi and the range still rises.
    double startParam, endParam;
    AcGePoint3d start, end;
    double midParam;
    AcGePoint3d mid; // point at midParam
    double length;
    bool closed;
};

std::vector<CurveCase> curveCases() {
    // Captured by value, because the lambdas are called after this function has returned.
    const double r = 5.0;
    return {
        {"line",
         [] { return new AcDbLine(AcGePoint3d(1, 1, 0), AcGePoint3d(4, 5, 0)); },
         0.0,
         5.0,
         {1, 1, 0},
         {4, 5, 0},
         2.5,
         {2.5, 3, 0},
         5.0,
         false},
        {"circle",
         [=] { return new AcDbCircle(AcGePoint3d(0, 0, 0), AcGeVector3d::kZAxis, r); },
         0.0,
         2 * kPi,
         {5, 0, 0},
         {5, 0, 0},
         kPi / 2,
         {0, 5, 0},
         2 * kPi * r,
         true},
        // A circle with a -Z normal: angles run from the arbitrary-axis X (-X) the other way round.
        {"circleDown",
         [=] { return new AcDbCircle(AcGePoint3d(0, 0, 0), -AcGeVector3d::kZAxis, r); },
         0.0,
         2 * kPi,
         {-5, 0, 0},
         {-5, 0, 0},
         kPi / 2,
         {0, 5, 0},
         2 * kPi * r,
         true},
        {"arc",
         [=] { return new AcDbArc(AcGePoint3d(0, 0, 0), r, 0.0, kPi); },
         0.0,
         kPi,
         {5, 0, 0},
         {-5, 0, 0},
         kPi / 2,
         {0, 5, 0},
         kPi * r,
         false},
        // Start angle above the end angle: the arc runs through 0.
        {"arcWrap",
         [=] { return new AcDbArc(AcGePoint3d(0, 0, 0), r, 1.5 * kPi, 0.5 * kPi); },
         1.5 * kPi,
         2.5 * kPi,
         {0, -5, 0},
         {0, 5, 0},
         2 * kPi,
         {5, 0, 0},
         kPi * r,
         false},
        {"ellipse",
         [] {
             // Half axes 4 and 4 * 0.5 = 2, so a quarter turn reaches (0, 2, 0). The perimeter of
             // an ellipse has no elementary formula, hence the plain number for the length below.
             return new AcDbEllipse(AcGePoint3d(0, 0, 0), AcGeVector3d::kZAxis, AcGeVector3d(4, 0, 0), 0.5);
         },
         0.0,
         2 * kPi,
         {4, 0, 0},
         {4, 0, 0},
         kPi / 2,
         {0, 2, 0},
         19.376896441095,
         true},
        {"polyline",
         [] { return bulgedSquare(); },
         0.0,
         4.0,
         {0, 0, 0},
         {0, 0, 0},
         2.5,
         {5, 15, 0},
         30.0 + 5.0 * kPi,
         true},
        {"polyline2d",
         [] {
             AcGePoint3dArray pts;
             pts.append(AcGePoint3d(0, 0, 0));
             pts.append(AcGePoint3d(10, 0, 0));
             pts.append(AcGePoint3d(10, 10, 0));
             return new AcDb2dPolyline(AcDb::k2dSimplePoly, pts);
         },
         0.0,
         2.0,
         {0, 0, 0},
         {10, 10, 0},
         1.5,
         {10, 5, 0},
         20.0,
         false},
    };
}

} // namespace

TEST(DbEntCurve, ParametersPointsAndDistances) {
    for (const CurveCase& c : curveCases()) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<AcDbCurve> curve(c.make());
        double s = -1, e = -1;
        ASSERT_EQ(curve->getStartParam(s), Acad::eOk);
        ASSERT_EQ(curve->getEndParam(e), Acad::eOk);
        EXPECT_NEAR(s, c.startParam, 1e-9);
        EXPECT_NEAR(e, c.endParam, 1e-9);
        AcGePoint3d p;
        ASSERT_EQ(curve->getStartPoint(p), Acad::eOk);
        EXPECT_TRUE(near(p, c.start));
        ASSERT_EQ(curve->getEndPoint(p), Acad::eOk);
        EXPECT_TRUE(near(p, c.end));
        ASSERT_EQ(curve->getPointAtParam(c.midParam, p), Acad::eOk);
        EXPECT_TRUE(near(p, c.mid));
        EXPECT_EQ(curve->isClosed(), c.closed);

        double len = 0;
        ASSERT_EQ(curve->getDistAtParam(e, len), Acad::eOk);
        EXPECT_NEAR(len, c.length, 1e-6);
        // Distance and parameter are inverse to each other.
        double q = 0, d = 0;
        // For the bulged square, 0.3 of the length 45.708 is 13.712, which lies 3.712 into the
        // second edge, so the parameter there is about 1.371. On the line, parameter and distance
        // are the same number.
        ASSERT_EQ(curve->getParamAtDist(len * 0.3, q), Acad::eOk);
        ASSERT_EQ(curve->getDistAtParam(q, d), Acad::eOk);
        EXPECT_NEAR(d, len * 0.3, 1e-6);
        // A point on the curve gives its parameter back.
        ASSERT_EQ(curve->getPointAtParam(c.midParam, p), Acad::eOk);
        ASSERT_EQ(curve->getParamAtPoint(p, q), Acad::eOk);
        AcGePoint3d back;
        curve->getPointAtParam(q, back);
        EXPECT_TRUE(near(back, p, 1e-7));
        ASSERT_EQ(curve->getDistAtPoint(p, d), Acad::eOk);
        AcGePoint3d atDist;
        ASSERT_EQ(curve->getPointAtDist(d, atDist), Acad::eOk);
        EXPECT_TRUE(near(atDist, p, 1e-6));
        // A parameter outside the curve is refused; so is a point off it.
        if (!c.closed) {
            EXPECT_NE(curve->getPointAtParam(e + 1.0, p), Acad::eOk);
        }
        EXPECT_NE(curve->getParamAtPoint(AcGePoint3d(100, 100, 100), q), Acad::eOk);
    }
}

// The derivative is taken by the curve's own parameter, not by length: on the circle of radius 5
// it has length 5, on the line length 1.
TEST(DbEntCurve, FirstDerivativeMatchesDifferenceQuotient) {
    for (const CurveCase& c : curveCases()) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<AcDbCurve> curve(c.make());
        // 0.37 keeps t away from the polylines' vertices, where the direction jumps: 4 * 0.37 =
        // 1.48 and 2 * 0.37 = 0.74. So t - h and t + h lie on the same edge as t.
        const double t = c.startParam + (c.endParam - c.startParam) * 0.37, h = 1e-6;
        AcGeVector3d d;
        ASSERT_EQ(curve->getFirstDeriv(t, d), Acad::eOk);
        AcGePoint3d a, b;
        curve->getPointAtParam(t - h, a);
        curve->getPointAtParam(t + h, b);
        EXPECT_TRUE(near(d, (b - a) / (2 * h), 1e-4));
        AcGePoint3d p;
        curve->getPointAtParam(t, p);
        AcGeVector3d dp;
        ASSERT_EQ(curve->getFirstDeriv(p, dp), Acad::eOk);
        EXPECT_TRUE(near(dp, d, 1e-6));
    }
}

TEST(DbEntCurve, ClosestPointWithAndWithoutExtension) {
    AcDbLine line(AcGePoint3d(0, 0, 0), AcGePoint3d(10, 0, 0));
    AcGePoint3d q;
    ASSERT_EQ(line.getClosestPointTo(AcGePoint3d(15, 3, 0), q), Acad::eOk);
    EXPECT_TRUE(near(q, AcGePoint3d(10, 0, 0)));
    ASSERT_EQ(line.getClosestPointTo(AcGePoint3d(15, 3, 0), q, true), Acad::eOk);
    EXPECT_TRUE(near(q, AcGePoint3d(15, 0, 0)));

    AcDbArc arc(AcGePoint3d(0, 0, 0), 5.0, 0.0, kPi / 2);
    // Seen from the centre this point lies at about 186 degrees, outside the quarter from 0 to 90,
    // so one of the ends must win: (0, 5) is about 11.7 away, (5, 0) about 15.0.
    ASSERT_EQ(arc.getClosestPointTo(AcGePoint3d(-10, -1, 0), q), Acad::eOk);
    EXPECT_TRUE(near(q, AcGePoint3d(0, 5, 0))); // nearest end of the quarter
    ASSERT_EQ(arc.getClosestPointTo(AcGePoint3d(-10, 0, 0), q, true), Acad::eOk);
    EXPECT_TRUE(near(q, AcGePoint3d(-5, 0, 0))); // on the full circle

    AcDbEllipse ell(AcGePoint3d(0, 0, 0), AcGeVector3d::kZAxis, AcGeVector3d(4, 0, 0), 0.5);
    ASSERT_EQ(ell.getClosestPointTo(AcGePoint3d(0, 7, 0), q), Acad::eOk);
    EXPECT_TRUE(near(q, AcGePoint3d(0, 2, 0), 1e-7));

    // Along a projection direction: the line lies 5 above the XY plane, the
    // point is projected along Z.
    AcDbLine high(AcGePoint3d(0, 0, 5), AcGePoint3d(10, 0, 5));
    ASSERT_EQ(high.getClosestPointTo(AcGePoint3d(4, 3, 0), AcGeVector3d(0, 0, 1), q), Acad::eOk);
    EXPECT_TRUE(near(q, AcGePoint3d(4, 0, 5)));
    // Projected along a slanted direction, the nearest point shifts.
    ASSERT_EQ(high.getClosestPointTo(AcGePoint3d(4, 0, 0), AcGeVector3d(1, 0, 1), q), Acad::eOk);
    // From (4, 0, 0) five steps along (1, 0, 1) reach the line's height of 5 at x = 4 + 5 = 9.
    EXPECT_TRUE(near(q, AcGePoint3d(9, 0, 5)));
}

TEST(DbEntCurve, SplitAtParametersAndPoints) {
    // The pieces come back as bare pointers, so owned takes each batch before the array is used
    // for the next call.
    enttest::Owned owned;
    AcDbLine line(AcGePoint3d(0, 0, 0), AcGePoint3d(10, 0, 0));
    AcGeDoubleArray params;
    // Given in falling order, 7 before 2, yet the pieces must come back in the curve's order: 0 to
    // 2, 2 to 7 and 7 to 10.
    params.append(7.0);
    params.append(2.0);
    AcDbVoidPtrArray pieces;
    ASSERT_EQ(line.getSplitCurves(params, pieces), Acad::eOk);
    ASSERT_EQ(pieces.length(), 3);
    auto* l0 = static_cast<AcDbLine*>(pieces[0]);
    auto* l2 = static_cast<AcDbLine*>(pieces[2]);
    EXPECT_TRUE(near(l0->endPoint(), AcGePoint3d(2, 0, 0)));
    EXPECT_TRUE(near(l2->startPoint(), AcGePoint3d(7, 0, 0)));
    owned.take(pieces);

    // A closed circle split at two points gives two arcs covering it.
    AcDbCircle circle(AcGePoint3d(0, 0, 0), AcGeVector3d::kZAxis, 2.0);
    AcGePoint3dArray pts;
    // On a closed curve two points give two pieces, not three, because the piece from (0, -2) runs
    // through the start at angle 0 to (0, 2). Each is a half turn.
    pts.append(AcGePoint3d(0, 2, 0));
    pts.append(AcGePoint3d(0, -2, 0));
    ASSERT_EQ(circle.getSplitCurves(pts, pieces), Acad::eOk);
    ASSERT_EQ(pieces.length(), 2);
    double total = 0;
    for (void* p : pieces) {
        auto* a = AcDbArc::cast(static_cast<AcDbEntity*>(p));
        ASSERT_NE(a, nullptr);
        total += a->totalAngle();
    }
    EXPECT_NEAR(total, 2 * kPi, 1e-9);
    owned.take(pieces);

    // The polyline's half-circle edge split in its middle keeps the arc shape.
    std::unique_ptr<AcDbPolyline> pl(bulgedSquare());
    // Opened, the polyline loses its last edge and runs from 0 to 3, so one parameter gives two
    // pieces. 2.5 is the middle of the bulged edge.
    pl->setClosed(false);
    params.removeAll();
    params.append(2.5);
    ASSERT_EQ(pl->getSplitCurves(params, pieces), Acad::eOk);
    ASSERT_EQ(pieces.length(), 2);
    auto* first = static_cast<AcDbPolyline*>(pieces[0]);
    AcGePoint3d e;
    first->getEndPoint(e);
    EXPECT_TRUE(near(e, AcGePoint3d(5, 15, 0)));
    double bulge = 0;
    // The last vertex starts no edge in an open piece, so the bulge of the last edge is on the
    // vertex before it.
    first->getBulgeAt(first->numVerts() - 2, bulge);
    // Half of the half circle turns 90 degrees, and a quarter of that is pi / 8, so the bulge
    // falls from 1 to about 0.414.
    EXPECT_NEAR(bulge, std::tan(kPi / 8), 1e-12);
    owned.take(pieces);

    // A parameter outside the curve is refused and nothing is made.
    params.append(99.0);
    // params still holds 2.5, which is valid on this line of length 10. The one bad value has to
    // refuse the whole call, leaving no piece cut at 2.5 behind.
    EXPECT_EQ(line.getSplitCurves(params, pieces), Acad::eInvalidInput);
    EXPECT_TRUE(pieces.isEmpty());
}

// A point of a closed curve just before its start (the circle's angle 0)
// has its parameter within the curve, near the end of the turn, and splits
// the curve there: Newton, started at the sample on the start, ran below it.
TEST(DbEntCurve, PointJustBeforeTheStartOfAClosedCurve) {
    enttest::Owned owned;
    AcDbCircle circle(AcGePoint3d(57, 270, 0), AcGeVector3d::kZAxis, 25.0);
    AcDbEllipse ellipse(AcGePoint3d(57, 270, 0), AcGeVector3d::kZAxis, AcGeVector3d(25, 0, 0), 0.6);
    for (AcDbCurve* curve : {static_cast<AcDbCurve*>(&circle), static_cast<AcDbCurve*>(&ellipse)}) {
        SCOPED_TRACE(curve->isA()->name());
        double s = 0, e = 0;
        curve->getStartParam(s);
        curve->getEndParam(e);
        // On the circle of radius 25, 1e-7 before the end is just 2.5e-6 away from the start
        // point, and still has to be told from it.
        for (double before : {0.0245, 0.04, 1e-7}) {
            SCOPED_TRACE(before);
            AcGePoint3d p, other;
            ASSERT_EQ(curve->getPointAtParam(e - before, p), Acad::eOk);
            double q = -1;
            ASSERT_EQ(curve->getParamAtPoint(p, q), Acad::eOk);
            // The parameter -before names the same place on the turn but lies below s, so an
            // answer that ran past the start would fail here.
            EXPECT_GE(q, s);
            EXPECT_LE(q, e);
            EXPECT_NEAR(q, e - before, 1e-9);
            curve->getPointAtParam(s + kPi / 2, other);
            AcGePoint3dArray pts;
            pts.append(p);
            pts.append(other);
            AcDbVoidPtrArray pieces;
            ASSERT_EQ(curve->getSplitCurves(pts, pieces), Acad::eOk);
            EXPECT_EQ(pieces.length(), 2);
            owned.take(pieces);
        }
        // The start itself is the start, not the end of the turn.
        AcGePoint3d start;
        curve->getStartPoint(start);
        double q = -1;
        // Start and end are the same point on a closed curve, so two parameters would fit; the
        // lower one, 0, is required.
        ASSERT_EQ(curve->getParamAtPoint(start, q), Acad::eOk);
        EXPECT_NEAR(q, s, 1e-9);
    }
}

TEST(DbEntCurve, OffsetCurves) {
    enttest::Owned owned;
    AcDbVoidPtrArray out;
    AcDbLine line(AcGePoint3d(0, 0, 0), AcGePoint3d(10, 0, 0));
    // A positive distance offsets to the right of the curve's direction: this line runs along +X,
    // so it moves to y = -2. For counter-clockwise curves the right side is outside, so positive
    // grows and negative shrinks them.
    ASSERT_EQ(line.getOffsetCurves(2.0, out), Acad::eOk);
    ASSERT_EQ(out.length(), 1);
    EXPECT_TRUE(near(static_cast<AcDbLine*>(out[0])->startPoint(), AcGePoint3d(0, -2, 0)));
    owned.take(out);

    AcDbArc arc(AcGePoint3d(0, 0, 0), 5.0, 0.0, kPi);
    ASSERT_EQ(arc.getOffsetCurves(-1.0, out), Acad::eOk);
    EXPECT_NEAR(static_cast<AcDbArc*>(out[0])->radius(), 4.0, 1e-12);
    owned.take(out);
    EXPECT_NE(arc.getOffsetCurves(-5.0, out), Acad::eOk); // radius would vanish

    AcDbCircle circle(AcGePoint3d(1, 1, 0), AcGeVector3d::kZAxis, 3.0);
    ASSERT_EQ(circle.getOffsetCurves(1.5, out), Acad::eOk);
    EXPECT_NEAR(static_cast<AcDbCircle*>(out[0])->radius(), 4.5, 1e-12);
    owned.take(out);

    // A counter-clockwise square grows outwards; its corners move diagonally.
    AcDbPolyline sq;
    sq.addVertexAt(0, AcGePoint2d(0, 0));
    sq.addVertexAt(1, AcGePoint2d(10, 0));
    sq.addVertexAt(2, AcGePoint2d(10, 10));
    sq.addVertexAt(3, AcGePoint2d(0, 10));
    sq.setClosed(true);
    // Each side moves out by 1, giving a 12 by 12 square with area 144, and corner (0, 0) goes to
    // (-1, -1). There are still four vertices, so the corners stay sharp and gain no extra edges.
    ASSERT_EQ(sq.getOffsetCurves(1.0, out), Acad::eOk);
    auto* grown = static_cast<AcDbPolyline*>(out[0]);
    ASSERT_EQ(grown->numVerts(), 4u);
    AcGePoint2d v;
    grown->getPointAt(0, v);
    EXPECT_NEAR(v.x, -1.0, 1e-9);
    EXPECT_NEAR(v.y, -1.0, 1e-9);
    double area = 0;
    grown->getArea(area);
    EXPECT_NEAR(area, 144.0, 1e-9);
    owned.take(out);

    // The bulged square: the half circle keeps its centre, radius 5 + 1.
    std::unique_ptr<AcDbPolyline> bs(bulgedSquare());
    ASSERT_EQ(bs->getOffsetCurves(1.0, out), Acad::eOk);
    auto* bg = static_cast<AcDbPolyline*>(out[0]);
    AcGePoint3d top;
    bg->getPointAtParam(2.5, top);
    EXPECT_TRUE(near(top, AcGePoint3d(5, 16, 0), 1e-9));
    owned.take(out);

    // An ellipse offsets to a spline through offset points.
    AcDbEllipse ell(AcGePoint3d(0, 0, 0), AcGeVector3d::kZAxis, AcGeVector3d(4, 0, 0), 0.5);
    ASSERT_EQ(ell.getOffsetCurves(1.0, out), Acad::eOk);
    ASSERT_EQ(out.length(), 1);
    auto* sp = AcDbSpline::cast(static_cast<AcDbEntity*>(out[0]));
    ASSERT_NE(sp, nullptr);
    AcGePoint3d onSp;
    // Looking from far up the Y axis finds the top of the curve, at the minor half axis 2 plus 1.
    // The tolerance is wide because between its fit points the spline just approximates the true
    // offset.
    sp->getClosestPointTo(AcGePoint3d(0, 10, 0), onSp);
    EXPECT_NEAR(onSp.y, 3.0, 1e-3);
    owned.take(out);

    // Inwards: a 10 by 5 half-axis ellipse (smallest radius of curvature
    // 2.5). At 4 the raw offset points near the ends of the major axis fold
    // over into loops reaching x = +-6; the offset keeps none of them and
    // meets the major axis where the points at distance 4 do, at
    // +-sqrt(27). At the minor radius nothing is left.
    AcDbEllipse wide(AcGePoint3d(0, 0, 0), AcGeVector3d::kZAxis, AcGeVector3d(10, 0, 0), 0.5);
    // reach is the largest |x| a fit point may have. An offset of 1 stays below the smallest
    // radius of curvature, so the end moves from 10 to 9. For 4, a point (x, 0) with |x| up to 7.5
    // is sqrt(25 - x * x / 3) from the ellipse, which equals 4 at x * x = 27, about 5.196.
    const struct { double d, reach; } inward[] = {{1.0, 9.0}, {4.0, std::sqrt(27.0)}};
    for (const auto& c : inward) {
        SCOPED_TRACE(c.d);
        ASSERT_EQ(wide.getOffsetCurves(-c.d, out), Acad::eOk);
        ASSERT_EQ(out.length(), 1);
        auto* inner = AcDbSpline::cast(static_cast<AcDbEntity*>(out[0]));
        ASSERT_NE(inner, nullptr);
        // Guards the loop below, which would pass with no fit points to look at.
        ASSERT_GT(inner->numFitPoints(), 8);
        for (int i = 0; i < inner->numFitPoints(); ++i) {
            AcGePoint3d p;
            inner->getFitPointAt(i, p);
            EXPECT_LE(std::fabs(p.x), c.reach + 1e-6) << i;
        }
        owned.take(out);
    }
    EXPECT_NE(wide.getOffsetCurves(-5.0, out), Acad::eOk);
    EXPECT_TRUE(out.isEmpty());
}

TEST(DbEntCurve, AreaAndExtents) {
    AcDbCircle c(AcGePoint3d(1, 2, 0), AcGeVector3d::kZAxis, 2.0);
    double a = 0;
    ASSERT_EQ(c.getArea(a), Acad::eOk);
    EXPECT_NEAR(a, 4 * kPi, 1e-12);
    std::unique_ptr<AcDbPolyline> pl(bulgedSquare());
    ASSERT_EQ(pl->getArea(a), Acad::eOk);
    EXPECT_NEAR(a, 100.0 + 12.5 * kPi, 1e-9);

    struct ExtCase {
        const char* name;
        AcDbEntity* ent;
        AcGePoint3d lo, hi;
    };
    // The end points or vertices alone would give wrong boxes: the arc from 45 to 135 degrees has
    // its ends at y = 1.414 but rises to 2, and the polyline's bulge reaches y = 15 above vertices
    // at 10. The loop below takes ownership of each entity.
    ExtCase cases[] = {
        {"arc",
         new AcDbArc(AcGePoint3d(0, 0, 0), 2.0, kPi / 4, 3 * kPi / 4),
         {-std::sqrt(2.0), std::sqrt(2.0), 0},
         {std::sqrt(2.0), 2, 0}},
        {"tiltedCircle",
         new AcDbCircle(AcGePoint3d(0, 0, 0), AcGeVector3d(1, 0, 0), 1.0),
         {0, -1, -1},
         {0, 1, 1}},
        {"ellipse",
         new AcDbEllipse(AcGePoint3d(0, 0, 0), AcGeVector3d::kZAxis, AcGeVector3d(0, 3, 0), 0.5),
         {-1.5, -3, 0},
         {1.5, 3, 0}},
        {"polyline", bulgedSquare(), {0, 0, 0}, {10, 15, 0}},
    };
    for (ExtCase& ec : cases) {
        SCOPED_TRACE(ec.name);
        std::unique_ptr<AcDbEntity> e(ec.ent);
        AcDbExtents ext;
        ASSERT_EQ(e->getGeomExtents(ext), Acad::eOk);
        EXPECT_TRUE(near(ext.minPoint(), ec.lo, 1e-9));
        EXPECT_TRUE(near(ext.maxPoint(), ec.hi, 1e-9));
    }
    AcDbXline x;
    AcDbExtents ext;
    EXPECT_EQ(x.getGeomExtents(ext), Acad::eInvalidExtents);
}

TEST(DbEntCurve, ExtentsNeverTakeANonFiniteCoordinate) {
    // A circle whose reach overflows beside a line: the extents keep the
    // line's end, never an infinite or undefined number.
    AcDbCircle huge(AcGePoint3d(1e308, 1e308, 0), AcGeVector3d::kZAxis, 1e308);
    AcDbLine line(AcGePoint3d(0, 0, 0), AcGePoint3d(400, 300, 0));
    AcDbExtents all, e;
    // The reach 1e308 + 1e308 is more than a double holds. The circle may refuse its extents or
    // return some; either way they must not spoil the box.
    if (huge.getGeomExtents(e) == Acad::eOk) all.addExt(e);
    ASSERT_EQ(line.getGeomExtents(e), Acad::eOk);
    all.addExt(e);
    // The whole point has to be ignored, not just its x: taking the valid z = 1 would lift the
    // maximum above the z = 0 expected at the end.
    all.addPoint(AcGePoint3d(std::nan(""), 1, 1));
    for (double v : {all.minPoint().x, all.minPoint().y, all.maxPoint().x, all.maxPoint().y})
        EXPECT_TRUE(std::isfinite(v)) << v;
    EXPECT_TRUE(near(all.maxPoint(), AcGePoint3d(400, 300, 0), 1e-9));
}

TEST(DbEntCurve, ConstructionLinesAndRays) {
    AcDbXline x;
    x.setBasePoint(AcGePoint3d(1, 1, 0));
    EXPECT_EQ(x.setUnitDir(AcGeVector3d(0, 0, 0)), Acad::eInvalidInput);
    ASSERT_EQ(x.setUnitDir(AcGeVector3d(0, 3, 0)), Acad::eOk);
    EXPECT_TRUE(near(x.unitDir(), AcGeVector3d(0, 1, 0)));
    AcGePoint3d p;
    // With a unit direction the parameter is the signed distance from the base point: 1 - 4 = -3
    // along Y.
    ASSERT_EQ(x.getPointAtParam(-4.0, p), Acad::eOk);
    EXPECT_TRUE(near(p, AcGePoint3d(1, -3, 0)));
    double s;
    EXPECT_NE(x.getStartParam(s), Acad::eOk);
    AcGePoint3d q;
    ASSERT_EQ(x.getClosestPointTo(AcGePoint3d(5, 100, 0), q), Acad::eOk);
    EXPECT_TRUE(near(q, AcGePoint3d(1, 100, 0)));

    AcDbRay ray;
    ray.setBasePoint(AcGePoint3d(0, 0, 0));
    ray.setUnitDir(AcGeVector3d(1, 0, 0));
    ASSERT_EQ(ray.getStartParam(s), Acad::eOk);
    EXPECT_EQ(s, 0.0);
    EXPECT_NE(ray.getPointAtParam(-1.0, p), Acad::eOk);
    // The foot of the perpendicular would be at x = -5, behind the base point, so the base point
    // is the answer.
    ASSERT_EQ(ray.getClosestPointTo(AcGePoint3d(-5, 2, 0), q), Acad::eOk);
    EXPECT_TRUE(near(q, AcGePoint3d(0, 0, 0)));
}

TEST(DbEntCurve, SplineThroughFitPoints) {
    AcGePoint3dArray fit;
    fit.append(AcGePoint3d(0, 0, 0));
    fit.append(AcGePoint3d(3, 4, 0));
    fit.append(AcGePoint3d(7, 1, 0));
    fit.append(AcGePoint3d(10, 5, 0));
    for (int order : {3, 4}) {
        SCOPED_TRACE(order);
        AcDbSpline sp(fit, order, 0.0);
        EXPECT_EQ(sp.degree(), order - 1);
        // Passes through every fit point.
        for (const AcGePoint3d& f : fit) {
            AcGePoint3d q;
            ASSERT_EQ(sp.getClosestPointTo(f, q), Acad::eOk);
            EXPECT_TRUE(near(q, f, 1e-8));
        }
        AcGePoint3d s, e;
        sp.getStartPoint(s);
        sp.getEndPoint(e);
        EXPECT_TRUE(near(s, fit[0]));
        EXPECT_TRUE(near(e, fit[3]));
        AcDbExtents ext;
        ASSERT_EQ(sp.getGeomExtents(ext), Acad::eOk);
        // Bounds on one side only: the box must hold the fit points, but a spline can swing out
        // past them, so it may be larger.
        EXPECT_LE(ext.minPoint().x, 0.0 + 1e-9);
        EXPECT_GE(ext.maxPoint().y, 5.0 - 1e-9);
    }
    // Too few points, or a bad order, are refused.
    AcGePoint3dArray one;
    one.append(AcGePoint3d(1, 1, 1));
    AcDbSpline bad;
    EXPECT_EQ(bad.setFitData(one, 3, 0.0), Acad::eInvalidInput);
    // The fit points are good here, and order 3 was accepted above, so each of the two calls has
    // one reason to fail: too few points, then the order.
    EXPECT_EQ(bad.setFitData(fit, 7, 0.0), Acad::eInvalidInput);
}

TEST(DbEntCurve, OrthoProjectedCurves) {
    enttest::Owned owned;
    const AcGePlane xy(AcGePoint3d(0, 0, 0), AcGeVector3d::kZAxis);
    // A circle standing at 60 degrees projects to an ellipse of ratio 0.5.
    AcDbCircle tilted(AcGePoint3d(0, 0, 3), AcGeVector3d(0, std::sin(kPi / 3), std::cos(kPi / 3)), 2.0);
    AcDbCurve* proj = nullptr;
    // The normal is 60 degrees from Z, so the diameter along the slope shrinks by cos 60 = 0.5,
    // while the one along X lies level and keeps its half length of 2.
    ASSERT_EQ(tilted.getOrthoProjectedCurve(xy, proj), Acad::eOk);
    owned.add(proj);
    auto* ell = AcDbEllipse::cast(proj);
    ASSERT_NE(ell, nullptr);
    EXPECT_NEAR(ell->radiusRatio(), 0.5, 1e-9);
    EXPECT_NEAR(ell->majorAxis().length(), 2.0, 1e-9);
    EXPECT_TRUE(near(ell->center(), AcGePoint3d(0, 0, 0)));
    // A line projects to a line in the plane.
    AcDbLine l(AcGePoint3d(0, 0, 1), AcGePoint3d(3, 4, 9));
    ASSERT_EQ(l.getOrthoProjectedCurve(xy, proj), Acad::eOk);
    owned.add(proj);
    EXPECT_TRUE(near(AcDbLine::cast(proj)->endPoint(), AcGePoint3d(3, 4, 0)));
    // A vertical line seen from above is a point: no curve.
    AcDbLine v(AcGePoint3d(1, 1, 0), AcGePoint3d(1, 1, 5));
    EXPECT_NE(v.getOrthoProjectedCurve(xy, proj), Acad::eOk);
}

TEST(DbEntCurve, LineOfNoLengthKeepsItsPoint) {
    // Start and end coincide, so the length, and with it the end parameter, is 0 and the line has
    // no direction. Point queries have to answer with the point itself.
    AcDbLine dot(AcGePoint3d(2, 3, 0), AcGePoint3d(2, 3, 0));
    double e = -1;
    ASSERT_EQ(dot.getEndParam(e), Acad::eOk);
    EXPECT_EQ(e, 0.0);
    AcGePoint3d p, q;
    ASSERT_EQ(dot.getPointAtParam(0.0, p), Acad::eOk);
    EXPECT_TRUE(near(p, AcGePoint3d(2, 3, 0)));
    ASSERT_EQ(dot.getClosestPointTo(AcGePoint3d(9, 9, 9), q), Acad::eOk);
    EXPECT_TRUE(near(q, AcGePoint3d(2, 3, 0)));
    AcDbLine other(AcGePoint3d(0, 0, 0), AcGePoint3d(5, 5, 0));
    AcGePoint3dArray pts;
    // Success with no points: without a direction there is nothing to extend, and (2, 3) is not on
    // the line y = x.
    EXPECT_EQ(dot.intersectWith(&other, AcDb::kExtendBoth, pts), Acad::eOk);
    EXPECT_TRUE(pts.isEmpty());
    AcDbVoidPtrArray offs;
    EXPECT_NE(dot.getOffsetCurves(1.0, offs), Acad::eOk);
}
