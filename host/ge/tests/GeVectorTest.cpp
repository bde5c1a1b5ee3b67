/*
 * Checks the geometry value types against results worked out by hand. Compile-time assertions on
 * the types' layout come first, then runtime cases for the axis rule, angles, direction tests,
 * normalising, rotating, mirroring and point arithmetic. Most comparisons use a tolerance, given
 * explicitly where rounding matters and otherwise taken from the global AcGeContext::gTol. That
 * global is the state the cases share, so a test that changes it must put it back.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <type_traits>

#include "ge/AcGe.h"
#include "GeTestTol.h"

// The value types are copied by the million in big drawings: keep them plain.
static_assert(std::is_trivially_copyable_v<AcGePoint3d>);
static_assert(std::is_trivially_copyable_v<AcGeVector3d>);
static_assert(std::is_trivially_copyable_v<AcGeMatrix3d>);
static_assert(std::is_trivially_copyable_v<AcGePoint2d>);
static_assert(std::is_trivially_copyable_v<AcGeVector2d>);
static_assert(std::is_trivially_copyable_v<AcGeMatrix2d>);
static_assert(std::is_trivially_copyable_v<AcGePlane>);
static_assert(std::is_trivially_copyable_v<AcGeScale3d>);
static_assert(sizeof(AcGePoint3d) == 3 * sizeof(double));

namespace {

// Restores the global tolerance after a test changes it.
struct TolGuard {
    // The copy is taken when the guard is constructed, so the guard must stand before the first
    // change to gTol.
    AcGeTol saved = AcGeContext::gTol;
    // Runs on any way out of the scope, so a test that ends early does not pass a loose tolerance
    // on to later tests.
    ~TolGuard() { AcGeContext::gTol = saved; }
};

} // namespace

TEST(GeVector, ArbitraryAxisRuleTable) {
    struct Case {
        AcGeVector3d normal;
        AcGeVector3d xAxis;
    };
    const double s = std::sqrt(0.5);
    // The two values sit on either side of 1/64 = 0.015625 and stay there once the normal is
    // brought to unit length. The side matters: for (big, 0, 1) world Z x N gives (0, 1, 0), while
    // world Y x N would give about (1, 0, -0.03).
    const double tiny = 1.0 / 128.0; // below the 1/64 limit
    const double big = 1.0 / 32.0;   // above it
    const Case cases[] = {
        {{0, 0, 1}, {1, 0, 0}},
        {{0, 0, -1}, {-1, 0, 0}},
        {{0, 0, 5}, {1, 0, 0}}, // length does not matter
        {{1, 0, 0}, {0, 1, 0}},
        {{-1, 0, 0}, {0, -1, 0}},
        {{0, 1, 0}, {-1, 0, 0}},
        {{s, s, 0}, {-s, s, 0}},
        // Near Z with both components under the limit: world Y x N.
        {{tiny, tiny, 1}, AcGeVector3d(0, 1, 0).crossProduct(AcGeVector3d(tiny, tiny, 1).normal()).normal()},
        // One component over the limit: world Z x N.
        {{big, 0, 1}, AcGeVector3d(0, 0, 1).crossProduct(AcGeVector3d(big, 0, 1).normal()).normal()},
        {{0, 0, 0}, {1, 0, 0}},
    };
    for (const Case& c : cases) {
        const AcGeVector3d x = c.normal.perpVector();
        EXPECT_TRUE(x.isEqualTo(c.xAxis, AcGeTol(1e-12, 1e-12)))
            << c.normal.x << "," << c.normal.y << "," << c.normal.z;
        EXPECT_NEAR(x.length(), 1.0, 1e-15);
        // A zero normal must still yield the unit X axis, but being perpendicular to it has no
        // meaning.
        if (!c.normal.isZeroLength()) {
            EXPECT_NEAR(x.dotProduct(c.normal), 0.0, 1e-15);
        }
    }
    // Y axis of the object frame completes a right-handed system.
    const AcGeVector3d n(0.3, -0.2, 0.9);
    // n has a length of about 0.97, so the checks below also show that the frame's axes are
    // normalised; otherwise the determinant would not be 1.
    const AcGeMatrix3d ocs = AcGeMatrix3d::planeToWorld(n);
    AcGePoint3d o;
    AcGeVector3d ax, ay, az;
    ocs.getCoordSystem(o, ax, ay, az);
    EXPECT_TRUE(az.isEqualTo(n.normal()));
    EXPECT_TRUE(ax.isEqualTo(n.perpVector()));
    EXPECT_TRUE(ay.isEqualTo(n.normal().crossProduct(ax)));
    EXPECT_NEAR(ocs.det(), 1.0, 1e-14);
}

TEST(GeVector, AngleToForms) {
    const AcGeVector3d x = AcGeVector3d::kXAxis, z = AcGeVector3d::kZAxis;
    struct Case {
        AcGeVector3d to;
        double unsignedAngle; // 0..pi
        double aboutZ;        // 0..2pi counter-clockwise about +Z
    };
    const Case cases[] = {
        {{1, 0, 0}, 0.0, 0.0},
        {{0, 1, 0}, kPi / 2, kPi / 2},
        {{-1, 0, 0}, kPi, kPi},
        {{0, -1, 0}, kPi / 2, 3 * kPi / 2},
        {{1, -1, 0}, kPi / 4, 7 * kPi / 4},
        {{3, 3, 0}, kPi / 4, kPi / 4},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(x.angleTo(c.to), c.unsignedAngle, 1e-14);
        EXPECT_NEAR(x.angleTo(c.to, z), c.aboutZ, 1e-14);
        // Reversed reference: the other way round.
        const double expected = c.aboutZ == 0.0 ? 0.0 : 2 * kPi - c.aboutZ;
        EXPECT_NEAR(x.angleTo(c.to, -z), expected == 2 * kPi ? 0.0 : expected, 1e-14);
    }
    // Accurate for nearly parallel vectors, where acos would lose digits.
    EXPECT_NEAR(x.angleTo(AcGeVector3d(1, 1e-9, 0)), 1e-9, 1e-20);
    // The 2D form covers the full circle without a reference vector: 3pi/2 here, not pi/2.
    EXPECT_NEAR(AcGeVector2d(1, 0).angleTo(AcGeVector2d(0, -1)), 3 * kPi / 2, 1e-14);
    EXPECT_NEAR(AcGeVector2d(-1, -1).angle(), 5 * kPi / 4, 1e-14);
    EXPECT_NEAR(AcGeVector3d(0, -2, 0).angleOnPlane(z), 3 * kPi / 2, 1e-14);
}

TEST(GeVector, DirectionTestsAndTolerance) {
    const AcGeVector3d a(1, 2, 3);
    EXPECT_TRUE(a.isParallelTo(a * -4.0));
    EXPECT_FALSE(a.isCodirectionalTo(a * -4.0));
    EXPECT_TRUE(a.isCodirectionalTo(a * 0.5));
    EXPECT_TRUE(a.isPerpendicularTo(a.perpVector()));
    // The zero vector has no direction, so it counts as neither parallel nor perpendicular to
    // anything.
    EXPECT_FALSE(a.isParallelTo(AcGeVector3d::kIdentity));
    EXPECT_FALSE(AcGeVector3d::kIdentity.isPerpendicularTo(a));
    // The two lengths bracket the default tolerance for vectors, which must lie between 1e-11 and
    // 1e-9.
    EXPECT_TRUE(AcGeVector3d(1e-11, 0, 0).isZeroLength());
    EXPECT_FALSE(AcGeVector3d(1e-9, 0, 0).isZeroLength());

    // Parallelism is judged on directions, not on sizes.
    const AcGeVector3d off(1000, 1e-6, 0);
    EXPECT_FALSE(off.isParallelTo(AcGeVector3d::kXAxis));
    EXPECT_TRUE(off.isParallelTo(AcGeVector3d::kXAxis, AcGeTol(1e-10, 1e-8)));

    // The global tolerance is what the defaults use.
    TolGuard guard;
    const AcGePoint3d p(1, 1, 1), q(1, 1, 1 + 1e-7);
    EXPECT_FALSE(p.isEqualTo(q));
    EXPECT_FALSE(p == q);
    AcGeContext::gTol.setEqualPoint(1e-6);
    EXPECT_TRUE(p.isEqualTo(q));
    EXPECT_TRUE(p == q);
    // An explicit tolerance wins over the global one: the points are 1e-7 apart, more than 1e-8,
    // though gTol would accept them now.
    EXPECT_FALSE(p.isEqualTo(q, AcGeTol(1e-8, 1e-8)));
}

TEST(GeVector, NormalizeRotateMirror) {
    AcGeVector3d zero;
    AcGe::ErrorCondition flag = AcGe::kOk;
    zero.normalize(AcGeContext::gTol, flag);
    EXPECT_EQ(flag, AcGe::k0This);
    EXPECT_TRUE(zero.isEqualTo(AcGeVector3d::kIdentity)); // no NaN
    EXPECT_TRUE(std::isfinite(AcGeVector3d().normal().x));

    AcGeVector3d v(2, 0, 0);
    // flag still holds k0This from the zero vector, so the next check proves that success is
    // written too.
    v.normalize(AcGeContext::gTol, flag);
    EXPECT_EQ(flag, AcGe::kOk);
    EXPECT_TRUE(v.isEqualTo(AcGeVector3d::kXAxis));

    // Right-hand rule about the axis.
    AcGeVector3d r = AcGeVector3d::kXAxis;
    r.rotateBy(kPi / 2, AcGeVector3d::kZAxis);
    EXPECT_TRUE(r.isEqualTo(AcGeVector3d::kYAxis, AcGeTol(1e-12, 1e-12)));
    AcGePoint3d p(2, 0, 5);
    // Relative to the centre the point is (1, 0, 5); half a turn makes it (-1, 0, 5), which is (0,
    // 0, 5) in world coordinates.
    p.rotateBy(kPi, AcGeVector3d::kZAxis, AcGePoint3d(1, 0, 0));
    EXPECT_TRUE(p.isEqualTo(AcGePoint3d(0, 0, 5), AcGeTol(1e-12, 1e-12)));

    AcGeVector3d m(1, 2, 3);
    // The argument is the normal of the mirror plane, and its length of 2 must not scale the
    // result.
    m.mirror(AcGeVector3d(0, 0, 2));
    EXPECT_TRUE(m.isEqualTo(AcGeVector3d(1, 2, -3)));
    EXPECT_TRUE(AcGeVector3d(1, 2, 3).orthoProject(AcGeVector3d::kZAxis).isEqualTo(AcGeVector3d(1, 2, 0)));
    // Projects along (1, 0, 1) onto the plane with normal Z: (1, 2, 3) - 3 * (1, 0, 1) = (-2, 2,
    // 0).
    EXPECT_TRUE(AcGeVector3d(1, 2, 3)
                    .project(AcGeVector3d::kZAxis, AcGeVector3d(1, 0, 1))
                    .isEqualTo(AcGeVector3d(-2, 2, 0)));

    AcGeVector2d w(1, 0);
    w.rotateBy(kPi / 2);
    EXPECT_TRUE(w.isEqualTo(AcGeVector2d(0, 1), AcGeTol(1e-12, 1e-12)));
    // In 2D the argument is the direction of the mirror line, not a normal, so Y changes sign.
    EXPECT_TRUE(AcGeVector2d(1, 1).mirror(AcGeVector2d::kXAxis).isEqualTo(AcGeVector2d(1, -1)));
}

TEST(GeVector, PointArithmetic) {
    const AcGePoint3d a(1, 2, 3), b(4, 6, 3);
    const AcGeVector3d d = b - a;
    EXPECT_DOUBLE_EQ(d.length(), 5.0);
    EXPECT_DOUBLE_EQ(a.distanceTo(b), 5.0);
    EXPECT_TRUE((a + d).isEqualTo(b));
    EXPECT_TRUE((b - d).isEqualTo(a));
    EXPECT_TRUE((2.0 * d).isEqualTo(d * 2.0));
    EXPECT_TRUE(d.crossProduct(AcGeVector3d::kZAxis).isPerpendicularTo(d));
    EXPECT_DOUBLE_EQ(a[2], 3.0);
    AcGePoint3d c = a;
    // The offset from the centre is (0, 1, 2); doubled and added back it gives (1, 3, 5).
    c.scaleBy(2.0, AcGePoint3d(1, 1, 1));
    EXPECT_TRUE(c.isEqualTo(AcGePoint3d(1, 3, 5)));
    // The result is an index and goes by absolute value, hence -7 at index 1 beats 3.
    EXPECT_EQ(AcGeVector3d(1, -7, 3).largestElement(), 1u);
}
