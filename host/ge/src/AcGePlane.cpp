/*
 * Builds planes from several kinds of input and tests points, lines and other planes against them.
 * A plane is an origin, two axes m_u and m_v and a normal; the set() forms keep these in step, and
 * the distance, mirror and intersection formulas rely on the normal having unit length. paramOf()
 * turns a point into plane coordinates, and the convert2d() members at the end build on it.
 */
#include "ge/AcGePlane.h"

#include <cmath>

#include "ge/AcGeLinearEnt3d.h"

AcGePlane& AcGePlane::set(const AcGePoint3d& origin, const AcGeVector3d& normal) {
    AcGe::ErrorCondition flag;
    return set(origin, normal, flag);
}

AcGePlane& AcGePlane::set(const AcGePoint3d& origin, const AcGeVector3d& normal, AcGe::ErrorCondition& flag) {
    m_origin = origin;
    // A zero normal falls back to +Z, so the frame stays usable while the flag reports the
    // failure.
    if (normal.isZeroLength()) {
        flag = AcGe::k0Arg2;
        m_normal = AcGeVector3d::kZAxis;
    } else {
        flag = AcGe::kOk;
        m_normal = normal.normal();
    }
    // Needs the final m_normal: with m_v = normal x m_u the three vectors form a right-handed
    // frame.
    m_u = m_normal.perpVector();
    m_v = m_normal.crossProduct(m_u);
    return *this;
}

AcGePlane& AcGePlane::set(const AcGePoint3d& origin, const AcGeVector3d& uAxis, const AcGeVector3d& vAxis) {
    AcGe::ErrorCondition flag;
    return set(origin, uAxis, vAxis, flag);
}

AcGePlane& AcGePlane::set(const AcGePoint3d& origin, const AcGeVector3d& uAxis, const AcGeVector3d& vAxis,
                          AcGe::ErrorCondition& flag) {
    m_origin = origin;
    if (uAxis.isZeroLength()) {
        flag = AcGe::k0Arg2;
    } else if (vAxis.isZeroLength()) {
        flag = AcGe::k0Arg2;
    } else if (uAxis.isParallelTo(vAxis)) {
        flag = AcGe::kLinearlyDependentArg1Arg2Arg3;
    } else {
        flag = AcGe::kOk;
        // The axes keep their given lengths and just the normal is made unit: (2,0,0) and (1,1,0)
        // have the cross product (0,0,2), so the normal is (0,0,1).
        m_u = uAxis;
        m_v = vAxis;
        m_normal = uAxis.crossProduct(vAxis).normal();
        return *this;
    }
    // Each failed check ends here, with the world XY axes at the new origin.
    m_u = AcGeVector3d::kXAxis;
    m_v = AcGeVector3d::kYAxis;
    m_normal = AcGeVector3d::kZAxis;
    return *this;
}

AcGePlane& AcGePlane::set(const AcGePoint3d& pntU, const AcGePoint3d& org, const AcGePoint3d& pntV) {
    return set(org, pntU - org, pntV - org);
}

// Takes a*x + b*y + c*z + d = 0. For 0, 0, 2, -6 the origin is -(0,0,2) * (-6/4) = (0,0,3).
AcGePlane& AcGePlane::set(double a, double b, double c, double d) {
    const AcGeVector3d n(a, b, c);
    const double l2 = n.lengthSqrd();
    if (l2 == 0.0) return set(AcGePoint3d::kOrigin, AcGeVector3d::kZAxis);
    // The point of the plane nearest the world origin.
    return set(AcGePoint3d::kOrigin - n * (d / l2), n);
}

AcGePoint2d AcGePlanarEnt::paramOf(const AcGePoint3d& p) const {
    // Solve (p - o) = u*U + v*V in the least-squares sense (exact for points
    // on the plane); U and V need not be orthogonal.
    const AcGeVector3d w = p - m_origin;
    const double uu = m_u.dotProduct(m_u), uv = m_u.dotProduct(m_v), vv = m_v.dotProduct(m_v);
    const double wu = w.dotProduct(m_u), wv = w.dotProduct(m_v);
    const double det = uu * vv - uv * uv;
    // Zero or parallel axes leave the system without a unique solution and would divide by zero.
    if (det == 0.0) return {0.0, 0.0};
    return {(wu * vv - wv * uv) / det, (wv * uu - wu * uv) / det};
}

bool AcGePlanarEnt::isParallelTo(const AcGeLinearEnt3d& line, const AcGeTol& tol) const {
    return line.direction().isPerpendicularTo(m_normal, tol);
}

bool AcGePlanarEnt::isPerpendicularTo(const AcGeLinearEnt3d& line, const AcGeTol& tol) const {
    return line.direction().isParallelTo(m_normal, tol);
}

bool AcGePlanarEnt::intersectWith(const AcGeLinearEnt3d& line, AcGePoint3d& pnt, const AcGeTol& tol) const {
    const AcGeVector3d& d = line.direction();
    const double dn = d.dotProduct(m_normal);
    if (d.isZeroLength(tol) || std::fabs(dn) <= tol.equalVector()) return false;
    // The signed distance along the line is its value at pointOnLine() plus t * dn, which is zero
    // at this t.
    const double t = -signedDistanceTo(line.pointOnLine()) / dn;
    if (!line.isInRange(t, tol)) return false;
    pnt = line.evalPoint(t);
    return true;
}

bool AcGePlane::intersectWith(const AcGePlane& other, AcGeLine3d& line, const AcGeTol& tol) const {
    const AcGeVector3d dir = m_normal.crossProduct(other.m_normal);
    if (dir.length() <= tol.equalVector()) return false;
    // The point of the line nearest to this plane's origin o: x = o + a n1 + b n2
    // with n1.x = n1.o (on this plane) and n2.x on the other plane, i.e.
    // a + b n12 = 0 and a n12 + b = h, h the other plane's distance to o.
    const double h = -other.signedDistanceTo(m_origin);
    const double n12 = m_normal.dotProduct(other.m_normal);
    // Equals the squared sine of the angle between the normals, since both are unit vectors.
    const double den = 1.0 - n12 * n12;
    const double a = -h * n12 / den;
    const double b = h / den;
    line.set(m_origin + m_normal * a + other.m_normal * b, dir);
    return true;
}

AcGePlane& AcGePlane::transformBy(const AcGeMatrix3d& m) {
    const AcGePoint3d o = m * m_origin;
    // Mapping the axes and rebuilding the normal from them keeps it perpendicular to the plane
    // even under shear.
    const AcGeVector3d u = m * m_u, v = m * m_v;
    AcGe::ErrorCondition flag;
    // Built aside because a failed set() would replace the old frame with the world axes.
    AcGePlane moved;
    moved.set(o, u, v, flag);
    if (flag == AcGe::kOk)
        *this = moved;
    else
        m_origin = o; // a degenerate map keeps the frame and moves the point
    return *this;
}

// Plane-dependent members of the point and vector classes.

AcGePoint3d::AcGePoint3d(const AcGePlanarEnt& plane, const AcGePoint2d& pnt2d) {
    set(plane, pnt2d);
}

AcGePoint3d& AcGePoint3d::set(const AcGePlanarEnt& plane, const AcGePoint2d& pnt2d) {
    return *this = plane.evalPoint(pnt2d);
}

AcGePoint3d& AcGePoint3d::mirror(const AcGePlane& plane) {
    return *this = *this - plane.normal() * (2.0 * plane.signedDistanceTo(*this));
}

AcGePoint3d AcGePoint3d::orthoProject(const AcGePlane& plane) const {
    return plane.closestPointTo(*this);
}

AcGePoint3d AcGePoint3d::project(const AcGePlane& plane, const AcGeVector3d& projectDirection) const {
    const double dn = projectDirection.dotProduct(plane.normal());
    if (dn == 0.0) return *this;
    // The direction's length cancels out: from (0,0,4) along (1,0,-2) onto z = 0 the factor is
    // 4/-2 = -2, giving (2,0,0).
    return *this - projectDirection * (plane.signedDistanceTo(*this) / dn);
}

AcGePoint2d AcGePoint3d::convert2d(const AcGePlanarEnt& plane) const {
    return plane.paramOf(*this);
}

AcGeVector3d::AcGeVector3d(const AcGePlanarEnt& plane, const AcGeVector2d& vec2d) {
    AcGePoint3d o;
    AcGeVector3d u, v;
    plane.getCoordSystem(o, u, v);
    *this = u * vec2d.x + v * vec2d.y;
}

AcGeVector2d AcGeVector3d::convert2d(const AcGePlanarEnt& plane) const {
    // paramOf() takes a point and subtracts the plane's origin, so the vector is first added to a
    // point of the plane.
    const AcGePoint2d a = plane.paramOf(plane.pointOnPlane() + *this);
    return {a.x, a.y};
}
