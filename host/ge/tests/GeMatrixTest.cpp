/*
 * Pins the conventions callers of the 3D and 2D matrices rely on: each test builds a transform,
 * applies it to points whose images can be worked out by hand, and compares within a tolerance.
 * Points act as column vectors, so the factor nearest the point works first. The sign of the
 * determinant backs this up by telling reflections from rotations. The tests share no mutable
 * state and can run in any order.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "ge/AcGe.h"
#include "GeTestTol.h"

namespace {

// Read right to left: scale, rotate, translate. The off-origin centres and oblique axis couple the
// linear and translation parts, which a plain axis-aligned matrix would leave untested.
AcGeMatrix3d someMatrix() {
    return AcGeMatrix3d::translation(AcGeVector3d(3, -2, 7)) *
           AcGeMatrix3d::rotation(0.7, AcGeVector3d(1, 2, 3), AcGePoint3d(1, 1, 1)) *
           AcGeMatrix3d::scaling(2.5, AcGePoint3d(-4, 0, 2));
}

} // namespace

TEST(GeMatrix, ProductOrderAppliesRightFactorFirst) {
    const AcGeMatrix3d move = AcGeMatrix3d::translation(AcGeVector3d(10, 0, 0));
    const AcGeMatrix3d turn = AcGeMatrix3d::rotation(kPi / 2, AcGeVector3d::kZAxis);
    // A quarter turn takes p to (0, 1, 0) and the move gives (10, 1, 0). Moving first gives (11,
    // 0, 0), which turns to (0, 11, 0), so a swapped product cannot pass.
    const AcGePoint3d p(1, 0, 0);
    // turn first, then move
    EXPECT_TRUE(((move * turn) * p).isEqualTo(AcGePoint3d(10, 1, 0), kTight));
    EXPECT_TRUE((move * (turn * p)).isEqualTo(AcGePoint3d(10, 1, 0), kTight));
    // move first, then turn
    EXPECT_TRUE(((turn * move) * p).isEqualTo(AcGePoint3d(0, 11, 0), kTight));

    AcGeMatrix3d m = move;
    m.postMultBy(turn); // move * turn
    EXPECT_TRUE(m.isEqualTo(move * turn));
    m = move;
    m.preMultBy(turn); // turn * move
    EXPECT_TRUE(m.isEqualTo(turn * move));

    AcGePoint3d q = p;
    q.transformBy(move * turn);
    EXPECT_TRUE(q.isEqualTo(AcGePoint3d(10, 1, 0), kTight));
    // Vectors ignore the translation.
    EXPECT_TRUE(((move * turn) * AcGeVector3d::kXAxis).isEqualTo(AcGeVector3d::kYAxis, kTight));
}

TEST(GeMatrix, InverseRoundTripAndSingular) {
    const AcGeMatrix3d m = someMatrix();
    EXPECT_TRUE((m * m.inverse()).isEqualTo(AcGeMatrix3d::kIdentity, AcGeTol(1e-12, 1e-12)));
    EXPECT_TRUE((m.inverse() * m).isEqualTo(AcGeMatrix3d::kIdentity, AcGeTol(1e-12, 1e-12)));
    const AcGePoint3d p(5, -6, 7);
    EXPECT_TRUE((m.inverse() * (m * p)).isEqualTo(p, AcGeTol(1e-11, 1e-11)));
    // Rotation and translation each contribute 1, so only the scaling counts: 2.5 cubed, or
    // 15.625.
    EXPECT_NEAR(m.det(), 2.5 * 2.5 * 2.5, 1e-12);
    EXPECT_FALSE(m.isSingular());

    // A projection cannot be inverted: invert() leaves it alone, inverse(out)
    // says so.
    const AcGeMatrix3d flat = AcGeMatrix3d::projection(AcGePlane::kXYPlane, AcGeVector3d(0, 1, 1));
    // Points that differ by a multiple of (0, 1, 1) share one image, so the linear part loses a
    // dimension and its determinant is 0.
    EXPECT_TRUE(flat.isSingular());
    AcGeMatrix3d copy = flat;
    copy.invert();
    EXPECT_TRUE(copy.isEqualTo(flat));
    AcGeMatrix3d out = AcGeMatrix3d::kIdentity;
    // The return value must be tested before out is used: out equals the identity here, which
    // would also be a valid inverse of some matrix.
    EXPECT_FALSE(flat.inverse(out, 1e-10));
    EXPECT_TRUE(out.isEqualTo(AcGeMatrix3d::kIdentity));
    EXPECT_TRUE((flat * AcGePoint3d(1, 2, 3)).isEqualTo(AcGePoint3d(1, -1, 0), kTight));

    // Scale does not fool the singularity test: a tiny but regular matrix is invertible.
    EXPECT_FALSE(AcGeMatrix3d::scaling(1e-6).isSingular());
    // The determinant is 1e-18, so an absolute threshold such as 1e-10 would reject this matrix.
    // Its inverse scales by 1e6.
    EXPECT_TRUE(
        (AcGeMatrix3d::scaling(1e-6).inverse() * AcGePoint3d(1e-6, 0, 0)).isEqualTo(AcGePoint3d(1, 0, 0)));
    EXPECT_TRUE(someMatrix().transpose().transpose().isEqualTo(someMatrix()));
}

TEST(GeMatrix, MirroringRotationScaling) {
    const AcGePlane plane(AcGePoint3d(0, 0, 2), AcGeVector3d(0, 0, 1));
    const AcGeMatrix3d mirror = AcGeMatrix3d::mirroring(plane);
    EXPECT_NEAR(mirror.det(), -1.0, 1e-15);
    EXPECT_TRUE((mirror * AcGePoint3d(1, 2, 5)).isEqualTo(AcGePoint3d(1, 2, -1)));
    EXPECT_TRUE((mirror * mirror).isEqualTo(AcGeMatrix3d::kIdentity));

    const AcGeMatrix3d slanted =
        AcGeMatrix3d::mirroring(AcGePlane(AcGePoint3d(1, 0, 0), AcGeVector3d(1, 1, 0)));
    // The point (2, 1, 3) is offset from the plane's origin by (1, 1, 3), whose part along the
    // normal is (1, 1, 0). Subtracting that twice gives (0, -1, 3).
    EXPECT_NEAR(slanted.det(), -1.0, 1e-15);
    EXPECT_TRUE((slanted * AcGePoint3d(1, 0, 0)).isEqualTo(AcGePoint3d(1, 0, 0)));
    EXPECT_TRUE((slanted * AcGePoint3d(2, 1, 3)).isEqualTo(AcGePoint3d(0, -1, 3), kTight));

    const AcGeMatrix3d pointMirror = AcGeMatrix3d::mirroring(AcGePoint3d(1, 1, 1));
    EXPECT_NEAR(pointMirror.det(), -1.0, 1e-15);
    EXPECT_TRUE((pointMirror * AcGePoint3d(0, 0, 0)).isEqualTo(AcGePoint3d(2, 2, 2)));

    // Reflection in a line is a half turn: determinant +1.
    const AcGeMatrix3d lineMirror =
        AcGeMatrix3d::mirroring(AcGeLine3d(AcGePoint3d(0, 1, 0), AcGeVector3d::kXAxis));
    EXPECT_NEAR(lineMirror.det(), 1.0, 1e-15);
    // The axis is y = 1, z = 0, so the half turn sends y to 2 - y: 3 becomes -1.
    EXPECT_TRUE((lineMirror * AcGePoint3d(5, 3, 0)).isEqualTo(AcGePoint3d(5, -1, 0), kTight));

    const AcGeMatrix3d rot = AcGeMatrix3d::rotation(kPi / 2, AcGeVector3d::kZAxis, AcGePoint3d(1, 1, 0));
    EXPECT_TRUE((rot * AcGePoint3d(1, 1, 4)).isEqualTo(AcGePoint3d(1, 1, 4), kTight)); // centre fixed
    EXPECT_TRUE((rot * AcGePoint3d(2, 1, 0)).isEqualTo(AcGePoint3d(1, 2, 0), kTight));
    EXPECT_TRUE(rot.isUniScaledOrtho());

    const AcGeMatrix3d sc = AcGeMatrix3d::scaling(3.0, AcGePoint3d(1, 0, 0));
    EXPECT_TRUE((sc * AcGePoint3d(2, 0, 0)).isEqualTo(AcGePoint3d(4, 0, 0)));
    EXPECT_DOUBLE_EQ(sc.scale(), 3.0);
    EXPECT_TRUE(sc.isUniScaledOrtho());
    AcGeMatrix3d nonUniform;
    AcGeScale3d(1, 2, 3).getMatrix(nonUniform);
    EXPECT_FALSE(nonUniform.isUniScaledOrtho());
    EXPECT_TRUE(nonUniform.isScaledOrtho());
    // The product has diagonal 1, 2, -3. The negative sign is reported on x although z was
    // mirrored, because axis lengths alone cannot tell which axis was flipped.
    EXPECT_TRUE(AcGeScale3d().extractScale(nonUniform * mirror).isEqualTo(AcGeScale3d(-1, 2, 3)));
}

TEST(GeMatrix, AlignCoordSysAndPlaneFrames) {
    const AcGePoint3d fromO(1, 2, 3), toO(-5, 0, 10);
    const AcGeVector3d fx(0, 1, 0), fy(-1, 0, 0), fz(0, 0, 1);
    const AcGeVector3d tx(1, 0, 0), ty(0, 0, 1), tz(0, -1, 0);
    const AcGeMatrix3d a = AcGeMatrix3d::alignCoordSys(fromO, fx, fy, fz, toO, tx, ty, tz);
    EXPECT_TRUE((a * fromO).isEqualTo(toO, kTight));
    EXPECT_TRUE((a * fx).isEqualTo(tx, kTight));
    EXPECT_TRUE((a * fy).isEqualTo(ty, kTight));
    EXPECT_TRUE((a * fz).isEqualTo(tz, kTight));
    // A point keeps its frame coordinates: 2 along x and 3 along z is (1, 4, 6) in the source
    // frame and (-3, -3, 10) in the target.
    EXPECT_TRUE((a * (fromO + fx * 2.0 + fz * 3.0)).isEqualTo(toO + tx * 2.0 + tz * 3.0, kTight));
    // Aligning back is the inverse.
    const AcGeMatrix3d back = AcGeMatrix3d::alignCoordSys(toO, tx, ty, tz, fromO, fx, fy, fz);
    EXPECT_TRUE((a * back).isEqualTo(AcGeMatrix3d::kIdentity, kTight));
    // From the world frame it is the frame matrix itself.
    AcGeMatrix3d frame;
    frame.setCoordSystem(toO, tx, ty, tz);
    EXPECT_TRUE(AcGeMatrix3d()
                    .setToAlignCoordSys(AcGePoint3d::kOrigin, AcGeVector3d::kXAxis, AcGeVector3d::kYAxis,
                                        AcGeVector3d::kZAxis, toO, tx, ty, tz)
                    .isEqualTo(frame));
    // A degenerate "from" frame gives the identity rather than garbage.
    EXPECT_TRUE(
        AcGeMatrix3d::alignCoordSys(fromO, fx, fx, fz, toO, tx, ty, tz).isEqualTo(AcGeMatrix3d::kIdentity));

    const AcGeVector3d n(1, 1, 1);
    const AcGeMatrix3d p2w = AcGeMatrix3d::planeToWorld(n), w2p = AcGeMatrix3d::worldToPlane(n);
    // The choice of x axis matters as well as the normal: any other perpendicular to n would turn
    // stored plane coordinates about n.
    EXPECT_TRUE((p2w * w2p).isEqualTo(AcGeMatrix3d::kIdentity, kTight));
    EXPECT_TRUE((p2w * AcGeVector3d::kZAxis).isEqualTo(n.normal(), kTight));
    EXPECT_TRUE((p2w * AcGeVector3d::kXAxis).isEqualTo(n.perpVector(), kTight));
    // With a plane the origin moves too.
    const AcGePlane pl(AcGePoint3d(0, 0, 4), AcGeVector3d(0, 0, -1));
    EXPECT_TRUE(
        (AcGeMatrix3d::planeToWorld(pl) * AcGePoint3d(1, 0, 0)).isEqualTo(AcGePoint3d(-1, 0, 4), kTight));
    EXPECT_TRUE(
        (AcGeMatrix3d::worldToPlane(pl) * AcGePoint3d(-1, 0, 4)).isEqualTo(AcGePoint3d(1, 0, 0), kTight));
}

TEST(GeMatrix, EqualityEntriesAndTwoD) {
    AcGeMatrix3d m;
    EXPECT_TRUE(m.isEqualTo(AcGeMatrix3d::kIdentity));
    // Both m(0, 3) and entry[0][3] reach the x translation. Under the default tolerance a
    // difference of 1e-11 counts as equal and 1e-9 does not.
    m(0, 3) = 1e-11;
    EXPECT_TRUE(m.isEqualTo(AcGeMatrix3d::kIdentity));
    m.entry[0][3] = 1e-9;
    EXPECT_FALSE(m == AcGeMatrix3d::kIdentity);
    EXPECT_TRUE(m.isEqualTo(AcGeMatrix3d::kIdentity, AcGeTol(1e-8, 1e-10)));
    EXPECT_TRUE(m.translation().isEqualTo(AcGeVector3d(1e-9, 0, 0)));

    const AcGeMatrix2d r = AcGeMatrix2d::rotation(kPi / 2, AcGePoint2d(1, 0));
    EXPECT_TRUE((r * AcGePoint2d(2, 0)).isEqualTo(AcGePoint2d(1, 1), kTight));
    EXPECT_TRUE((r * r.inverse()).isEqualTo(AcGeMatrix2d::kIdentity, kTight));
    const AcGeMatrix2d m2 = AcGeMatrix2d::translation(AcGeVector2d(1, 0)) * AcGeMatrix2d::scaling(2.0);
    // 2D products follow the same order: doubling gives (2, 2) and the shift (3, 2). Shifting
    // first would give (4, 2).
    EXPECT_TRUE((m2 * AcGePoint2d(1, 1)).isEqualTo(AcGePoint2d(3, 2)));
    EXPECT_NEAR(AcGeMatrix2d::mirroring(AcGePoint2d(0, 0), AcGeVector2d(1, 1)).det(), -1.0, 1e-15);
    EXPECT_TRUE((AcGeMatrix2d::mirroring(AcGePoint2d(0, 1), AcGeVector2d(1, 0)) * AcGePoint2d(3, 3))
                    .isEqualTo(AcGePoint2d(3, -1), kTight));
}
