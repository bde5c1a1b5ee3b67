/*
 * Checks that planes built from different inputs agree, and that measuring, projecting and
 * intersecting against them give results worked out by hand. Much of it depends on two properties
 * of a plane: the direction of its unit normal, which sets the sign of distances, and its in-plane
 * axes, which set the meaning of 2D parameters. Intersection calls return a bool and write the
 * result through the last argument, so that argument is read only after a success.
 */
#include <gtest/gtest.h>

#include "ge/AcGe.h"
#include "GeTestTol.h"

namespace {}

TEST(GePlane, ConstructionForms) {
    const AcGePlane byNormal(AcGePoint3d(0, 0, 3), AcGeVector3d(0, 0, 2));
    // All forms describe z = 3 with the normal up. The vectors have cross product (0, 0, 3), the
    // middle of the three points serves as origin, and 2z - 6 = 0 reduces to z = 3.
    const AcGePlane byVectors(AcGePoint3d(5, 5, 3), AcGeVector3d(1, 1, 0), AcGeVector3d(-2, 1, 0));
    const AcGePlane byPoints(AcGePoint3d(1, 0, 3), AcGePoint3d(0, 0, 3), AcGePoint3d(0, 1, 3));
    const AcGePlane byCoefficients(0, 0, 2, -6);
    for (const AcGePlane* p : {&byVectors, &byPoints, &byCoefficients}) {
        EXPECT_TRUE(p->isCoplanarTo(byNormal));
        EXPECT_TRUE(p->normal().isCodirectionalTo(AcGeVector3d::kZAxis));
    }
    double a, b, c, d;
    byNormal.getCoefficients(a, b, c, d);
    EXPECT_DOUBLE_EQ(c, 1.0);
    EXPECT_DOUBLE_EQ(d, -3.0);
    // Point + normal: frame by the arbitrary-axis rule.
    AcGePoint3d o;
    AcGeVector3d u, v;
    // World Y cross the normal gives u = (-1, 0, 0), and the normal cross u gives v = (0, 1, 0).
    AcGePlane(AcGePoint3d::kOrigin, AcGeVector3d(0, 0, -1)).getCoordSystem(o, u, v);
    EXPECT_TRUE(u.isEqualTo(AcGeVector3d(-1, 0, 0)));
    EXPECT_TRUE(v.isEqualTo(AcGeVector3d(0, 1, 0)));
    // Degenerate input is reported and leaves a usable plane.
    AcGe::ErrorCondition flag = AcGe::kOk;
    AcGePlane bad;
    bad.set(AcGePoint3d(1, 2, 3), AcGeVector3d(1, 0, 0), AcGeVector3d(2, 0, 0), flag);
    EXPECT_EQ(flag, AcGe::kLinearlyDependentArg1Arg2Arg3);
    EXPECT_TRUE(bad.normal().isEqualTo(AcGeVector3d::kZAxis));
    bad.set(AcGePoint3d(1, 2, 3), AcGeVector3d(), flag);
    EXPECT_NE(flag, AcGe::kOk);
}

TEST(GePlane, DistanceProjectionAndFrames) {
    const AcGePlane plane(AcGePoint3d(1, 1, 1), AcGeVector3d(1, 1, 1));
    const AcGePoint3d p(3, 3, 3);
    // The offset (2, 2, 2) dotted with the unit normal is 6 / sqrt(3), or 2 * sqrt(3). The origin
    // lies on the other side, hence the negative distance.
    EXPECT_NEAR(plane.signedDistanceTo(p), 2.0 * std::sqrt(3.0), 1e-14);
    EXPECT_NEAR(plane.signedDistanceTo(AcGePoint3d::kOrigin), -std::sqrt(3.0), 1e-14);
    const AcGePoint3d foot = plane.closestPointTo(p);
    EXPECT_TRUE(foot.isEqualTo(AcGePoint3d(1, 1, 1), kTight));
    EXPECT_TRUE(plane.isOn(foot));
    EXPECT_FALSE(plane.isOn(foot + plane.normal() * 1e-9));
    EXPECT_TRUE(plane.isOn(foot + plane.normal() * 1e-9, AcGeTol(1e-8, 1e-8)));
    EXPECT_TRUE(p.orthoProject(plane).isEqualTo(foot, kTight));
    // Projection along a direction.
    const AcGePoint3d along = AcGePoint3d(0, 0, 5).project(AcGePlane::kXYPlane, AcGeVector3d(1, 0, -1));
    EXPECT_TRUE(along.isEqualTo(AcGePoint3d(5, 0, 0), kTight));
    // In-plane coordinates round trip, also with a skewed frame.
    const AcGePlane skew(AcGePoint3d(1, 2, 3), AcGeVector3d(1, 0, 0), AcGeVector3d(1, 1, 0));
    const AcGePoint3d q = skew.evalPoint(AcGePoint2d(2, -3));
    EXPECT_TRUE(q.isEqualTo(AcGePoint3d(0, -1, 3), kTight));
    // The axes are not perpendicular, so plain dot products would fail: the offset (-1, -3, 0)
    // dotted with the first axis is -1, not the parameter 2.
    EXPECT_TRUE(skew.paramOf(q).isEqualTo(AcGePoint2d(2, -3), kTight));
    EXPECT_TRUE(AcGePoint3d(skew, AcGePoint2d(2, -3)).isEqualTo(q));
    AcGePoint3d m(1, 2, 7);
    m.mirror(skew);
    EXPECT_TRUE(m.isEqualTo(AcGePoint3d(1, 2, -1), kTight));
}

TEST(GePlane, Intersections) {
    const AcGePlane xy = AcGePlane::kXYPlane;
    AcGePoint3d p;
    EXPECT_TRUE(xy.intersectWith(AcGeLine3d(AcGePoint3d(1, 1, 5), AcGeVector3d(1, 0, -1)), p));
    EXPECT_TRUE(p.isEqualTo(AcGePoint3d(6, 1, 0), kTight));
    // Parallel, and lying in the plane: no single point.
    EXPECT_FALSE(xy.intersectWith(AcGeLine3d(AcGePoint3d(0, 0, 1), AcGeVector3d::kXAxis), p));
    EXPECT_FALSE(xy.intersectWith(AcGeLine3d(AcGePoint3d(0, 0, 0), AcGeVector3d::kXAxis), p));
    // A segment that stops short, a ray that points away.
    EXPECT_FALSE(xy.intersectWith(AcGeLineSeg3d(AcGePoint3d(0, 0, 5), AcGePoint3d(0, 0, 1)), p));
    // Ending exactly on the plane counts as a hit.
    EXPECT_TRUE(xy.intersectWith(AcGeLineSeg3d(AcGePoint3d(0, 0, 5), AcGePoint3d(0, 0, 0)), p));
    EXPECT_FALSE(xy.intersectWith(AcGeRay3d(AcGePoint3d(0, 0, 5), AcGeVector3d::kZAxis), p));
    EXPECT_TRUE(AcGeRay3d(AcGePoint3d(0, 0, 5), -AcGeVector3d::kZAxis).intersectWith(xy, p));

    AcGeLine3d common;
    const AcGePlane tilted(AcGePoint3d(0, 0, 2), AcGeVector3d(0, 1, 1));
    // Setting z = 0 in y + z = 2 gives the line y = 2 along X. The ASSERT stops the test here on
    // failure, since the checks below read common.
    ASSERT_TRUE(xy.intersectWith(tilted, common));
    EXPECT_TRUE(common.direction().isParallelTo(AcGeVector3d::kXAxis));
    EXPECT_TRUE(xy.isOn(common.pointOnLine()));
    EXPECT_TRUE(tilted.isOn(common.pointOnLine()));
    EXPECT_FALSE(xy.intersectWith(AcGePlane(AcGePoint3d(0, 0, 1), AcGeVector3d::kZAxis), common));

    AcGePlane moved = xy;
    moved.transformBy(AcGeMatrix3d::rotation(AcGe::kHalfPi, AcGeVector3d::kXAxis, AcGePoint3d(0, 0, 1)));
    // The quarter turn about X takes +Z to -Y and the origin to (0, 1, 1), so the moved plane is y
    // = 1.
    EXPECT_TRUE(moved.normal().isEqualTo(AcGeVector3d(0, -1, 0), kTight));
    EXPECT_TRUE(moved.isOn(AcGePoint3d(0, 1, 5)));
}
