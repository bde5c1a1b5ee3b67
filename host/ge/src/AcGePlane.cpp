#include "ge/AcGePlane.h"

#include <cmath>

#include "ge/AcGeLinearEnt3d.h"

AcGePlane& AcGePlane::set(const AcGePoint3d& origin, const AcGeVector3d& normal) {
    AcGe::ErrorCondition flag;
    return set(origin, normal, flag);
}

AcGePlane& AcGePlane::set(const AcGePoint3d& origin, const AcGeVector3d& normal, AcGe::ErrorCondition& flag) {
    mOrigin = origin;
    if (normal.isZeroLength()) {
        flag = AcGe::k0Arg2;
        mNormal = AcGeVector3d::kZAxis;
    } else {
        flag = AcGe::kOk;
        mNormal = normal.normal();
    }
    mU = mNormal.perpVector();
    mV = mNormal.crossProduct(mU);
    return *this;
}

AcGePlane& AcGePlane::set(const AcGePoint3d& origin, const AcGeVector3d& uAxis, const AcGeVector3d& vAxis) {
    AcGe::ErrorCondition flag;
    return set(origin, uAxis, vAxis, flag);
}

AcGePlane& AcGePlane::set(const AcGePoint3d& origin, const AcGeVector3d& uAxis, const AcGeVector3d& vAxis,
                          AcGe::ErrorCondition& flag) {
    mOrigin = origin;
    if (uAxis.isZeroLength()) {
        flag = AcGe::k0Arg2;
    } else if (vAxis.isZeroLength()) {
        flag = AcGe::k0Arg2;
    } else if (uAxis.isParallelTo(vAxis)) {
        flag = AcGe::kLinearlyDependentArg1Arg2Arg3;
    } else {
        flag = AcGe::kOk;
        mU = uAxis;
        mV = vAxis;
        mNormal = uAxis.crossProduct(vAxis).normal();
        return *this;
    }
    mU = AcGeVector3d::kXAxis;
    mV = AcGeVector3d::kYAxis;
    mNormal = AcGeVector3d::kZAxis;
    return *this;
}

AcGePlane& AcGePlane::set(const AcGePoint3d& pntU, const AcGePoint3d& org, const AcGePoint3d& pntV) {
    return set(org, pntU - org, pntV - org);
}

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
    const AcGeVector3d w = p - mOrigin;
    const double uu = mU.dotProduct(mU), uv = mU.dotProduct(mV), vv = mV.dotProduct(mV);
    const double wu = w.dotProduct(mU), wv = w.dotProduct(mV);
    const double det = uu * vv - uv * uv;
    if (det == 0.0) return {0.0, 0.0};
    return {(wu * vv - wv * uv) / det, (wv * uu - wu * uv) / det};
}

bool AcGePlanarEnt::isParallelTo(const AcGeLinearEnt3d& line, const AcGeTol& tol) const {
    return line.direction().isPerpendicularTo(mNormal, tol);
}

bool AcGePlanarEnt::isPerpendicularTo(const AcGeLinearEnt3d& line, const AcGeTol& tol) const {
    return line.direction().isParallelTo(mNormal, tol);
}

bool AcGePlanarEnt::intersectWith(const AcGeLinearEnt3d& line, AcGePoint3d& pnt, const AcGeTol& tol) const {
    const AcGeVector3d& d = line.direction();
    const double dn = d.dotProduct(mNormal);
    if (d.isZeroLength(tol) || std::fabs(dn) <= tol.equalVector()) return false;
    const double t = -signedDistanceTo(line.pointOnLine()) / dn;
    if (!line.isInRange(t, tol)) return false;
    pnt = line.evalPoint(t);
    return true;
}

bool AcGePlane::intersectWith(const AcGePlane& other, AcGeLine3d& line, const AcGeTol& tol) const {
    const AcGeVector3d dir = mNormal.crossProduct(other.mNormal);
    if (dir.length() <= tol.equalVector()) return false;
    // The point of the line nearest to this plane's origin o: x = o + a n1 + b n2
    // with n1.x = n1.o (on this plane) and n2.x on the other plane, i.e.
    // a + b n12 = 0 and a n12 + b = h, h the other plane's distance to o.
    const double h = -other.signedDistanceTo(mOrigin);
    const double n12 = mNormal.dotProduct(other.mNormal);
    const double den = 1.0 - n12 * n12;
    const double a = -h * n12 / den;
    const double b = h / den;
    line.set(mOrigin + mNormal * a + other.mNormal * b, dir);
    return true;
}

AcGePlane& AcGePlane::transformBy(const AcGeMatrix3d& m) {
    const AcGePoint3d o = m * mOrigin;
    const AcGeVector3d u = m * mU, v = m * mV;
    AcGe::ErrorCondition flag;
    AcGePlane moved;
    moved.set(o, u, v, flag);
    if (flag == AcGe::kOk)
        *this = moved;
    else
        mOrigin = o; // a degenerate map keeps the frame and moves the point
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
    const AcGePoint2d a = plane.paramOf(plane.pointOnPlane() + *this);
    return {a.x, a.y};
}
