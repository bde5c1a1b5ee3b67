/*
 * Geometry of lines, rays and segments in space, all held as a base point, a unit direction and a
 * range of lengths along it, infinite where the entity is unbounded. setRaw normalises the
 * direction, and the distance formulas depend on that. Intersections first solve for parameters on
 * the unbounded lines, then test them against both ranges. Questions about planes are passed to
 * AcGePlane. overlap and orthoProject return newly allocated curves that the caller must delete.
 */
#include "ge/AcGeLinearEnt3d.h"

#include <algorithm>
#include <cmath>

#include "ge/AcGePlane.h"

const AcGeLine3d AcGeLine3d::kXAxis(AcGePoint3d::kOrigin, AcGeVector3d::kXAxis);
const AcGeLine3d AcGeLine3d::kYAxis(AcGePoint3d::kOrigin, AcGeVector3d::kYAxis);
const AcGeLine3d AcGeLine3d::kZAxis(AcGePoint3d::kOrigin, AcGeVector3d::kZAxis);

void AcGeLinearEnt3d::setRaw(const AcGePoint3d& p, const AcGeVector3d& dir, double low, double high) {
    m_point = p;
    const double len = dir.length();
    m_dir = len > 0.0 ? dir / len : AcGeVector3d::kIdentity;
    m_low = low;
    m_high = high;
}

// The bounds pass through unscaled, which suits 0 and infinity but not a finite length;
// AcGeLineSeg3d::transformBy therefore works from its end points.
void AcGeLinearEnt3d::transformRaw(const AcGeMatrix3d& m) {
    // Unbounded ends stay unbounded; the direction is made unit again.
    setRaw(m * m_point, m * m_dir, m_low, m_high);
}

AcGeLineSeg3d& AcGeLineSeg3d::transformBy(const AcGeMatrix3d& m) {
    // Transform both end points: a scaling changes the length.
    const AcGePoint3d s = m * startPoint(), e = m * endPoint();
    // Both ends are computed before this call, because set replaces the state they are derived
    // from.
    return set(s, e);
}

AcGePlane AcGeLineSeg3d::getBisector() const {
    return AcGePlane(midPoint(), m_dir);
}

AcGeLine3d AcGeLinearEnt3d::getLine() const {
    return AcGeLine3d(m_point, m_dir);
}

// A point beyond an end gets the parameter of that end, so the result lies within the range.
double AcGeLinearEnt3d::paramOf(const AcGePoint3d& p, const AcGeTol&) const {
    const double t = (p - m_point).dotProduct(m_dir);
    return std::clamp(t, m_low, m_high);
}

bool AcGeLinearEnt3d::isOn(const AcGePoint3d& p, const AcGeTol& tol) const {
    double param;
    return isOn(p, param, tol);
}

// param is written only when the point is on the entity. It is the clamped value, so a point
// within tolerance past an end reports the end itself.
bool AcGeLinearEnt3d::isOn(const AcGePoint3d& p, double& param, const AcGeTol& tol) const {
    const double t = (p - m_point).dotProduct(m_dir);
    if (!isInRange(t, tol)) return false;
    const double tc = std::clamp(t, m_low, m_high);
    if (evalPoint(tc).distanceTo(p) > tol.equalPoint()) return false;
    param = tc;
    return true;
}

bool AcGeLinearEnt3d::isColinearTo(const AcGeLinearEnt3d& other, const AcGeTol& tol) const {
    if (!isParallelTo(other, tol)) return false;
    const AcGeVector3d w = other.m_point - m_point;
    // Removing the part of w along the unit direction leaves the perpendicular offset, whose
    // length is the distance between the lines.
    return (w - m_dir * w.dotProduct(m_dir)).length() <= tol.equalPoint();
}

bool AcGeLinearEnt3d::isParallelTo(const AcGePlane& plane, const AcGeTol& tol) const {
    return plane.isParallelTo(*this, tol);
}

bool AcGeLinearEnt3d::isPerpendicularTo(const AcGePlane& plane, const AcGeTol& tol) const {
    return plane.isPerpendicularTo(*this, tol);
}

namespace {

// Parameters s, t of the closest points P1 + s d1 and P2 + t d2 of two lines
// with any (non-parallel) directions; false when parallel.
bool lineLineParams(const AcGePoint3d& p1, const AcGeVector3d& d1, const AcGePoint3d& p2,
                    const AcGeVector3d& d2, double& s, double& t) {
    // Setting the derivatives of |w + s d1 - t d2|^2 to zero gives a s - b t = -d and b s - c t =
    // -e, solved below by Cramer's rule. With p1 at the origin, d1 = (1,0,0), p2 = (3,-2,5), d2 =
    // (0,1,0): d = -3, e = 2, den = 1, so s = 3 and t = 2.
    const AcGeVector3d w = p1 - p2;
    const double a = d1.dotProduct(d1), b = d1.dotProduct(d2), c = d2.dotProduct(d2);
    const double d = d1.dotProduct(w), e = d2.dotProduct(w);
    const double den = a * c - b * b;
    // den equals |d1 x d2|^2, so it is negative only through rounding; the tiny bound keeps the
    // divisions from blowing up.
    if (den <= 0.0 || den <= 1e-300) return false;
    s = (b * e - c * d) / den;
    t = (a * e - b * d) / den;
    return true;
}

} // namespace

bool AcGeLinearEnt3d::intersectWith(const AcGeLinearEnt3d& other, AcGePoint3d& intPt,
                                    const AcGeTol& tol) const {
    if (m_dir.isZeroLength(tol) || other.m_dir.isZeroLength(tol) || isParallelTo(other, tol)) return false;
    double s, t;
    if (!lineLineParams(m_point, m_dir, other.m_point, other.m_dir, s, t)) return false;
    // Skew lines miss each other. Their distance is measured along the common
    // normal: comparing the two nearest points would mistake rounding, which
    // grows as the lines near parallel far from the origin, for skewness.
    const AcGeVector3d across = m_dir.crossProduct(other.m_dir);
    // The triple product is the gap times the length of across; scaling the tolerance by that
    // length avoids a division.
    if (std::fabs((other.m_point - m_point).dotProduct(across)) > tol.equalPoint() * across.length())
        return false;
    if (!isInRange(s, tol) || !other.isInRange(t, tol)) return false;
    const AcGePoint3d a = evalPoint(s), b = other.evalPoint(t);
    // The midpoint splits whatever gap the tolerance let through evenly between the two entities.
    intPt = a + (b - a) * 0.5;
    return true;
}

bool AcGeLinearEnt3d::intersectWith(const AcGePlane& plane, AcGePoint3d& intPt, const AcGeTol& tol) const {
    return plane.intersectWith(*this, intPt, tol);
}

bool AcGeLinearEnt3d::projIntersectWith(const AcGeLinearEnt3d& other, const AcGeVector3d& projDir,
                                        AcGePoint3d& pntOnThis, AcGePoint3d& pntOnOther,
                                        const AcGeTol& tol) const {
    if (projDir.isZeroLength(tol)) return false;
    const AcGeVector3d n = projDir.normal();
    // The projected directions must not be made unit: a line at 60 degrees to the projection plane
    // gets one of length 0.5, and only then does s still count length along the original.
    const AcGeVector3d d1 = m_dir.orthoProject(n), d2 = other.m_dir.orthoProject(n);
    if (d1.isZeroLength(tol) || d2.isZeroLength(tol) || d1.isParallelTo(d2, tol)) return false;
    const AcGePoint3d p1 = m_point - n * m_point.asVector().dotProduct(n);
    const AcGePoint3d p2 = other.m_point - n * other.m_point.asVector().dotProduct(n);
    double s, t;
    if (!lineLineParams(p1, d1, p2, d2, s, t)) return false;
    // Projection is linear, so the parameters carry over to the originals.
    if (!isInRange(s, tol) || !other.isInRange(t, tol)) return false;
    pntOnThis = evalPoint(s);
    pntOnOther = other.evalPoint(t);
    return true;
}

// Returns the shared stretch, clipped in this entity's parameter. If this covers 0 to 10 and the
// other starts at 12 and runs back 6, then base = 12, sign = -1, the bounds 12 and 6 are swapped,
// and clipping leaves 6 to 10. common is null whenever the result is false.
bool AcGeLinearEnt3d::overlap(const AcGeLinearEnt3d& other, AcGeLinearEnt3d*& common,
                              const AcGeTol& tol) const {
    common = nullptr;
    if (!isColinearTo(other, tol)) return false;
    // The other's bounds in this entity's parameter.
    const double base = (other.m_point - m_point).dotProduct(m_dir);
    const double sign = other.m_dir.dotProduct(m_dir) > 0.0 ? 1.0 : -1.0;
    double lo = base + sign * other.m_low, hi = base + sign * other.m_high;
    if (lo > hi) std::swap(lo, hi);
    lo = std::max(lo, m_low);
    hi = std::min(hi, m_high);
    if (lo > hi + tol.equalPoint()) return false;
    // A gap within the tolerance counts as contact and collapses to its middle, giving a segment
    // of no length.
    if (lo > hi) lo = hi = 0.5 * (lo + hi);
    const bool loInf = std::isinf(lo), hiInf = std::isinf(hi);
    if (loInf && hiInf)
        common = new AcGeLine3d(m_point, m_dir);
    else if (loInf)
        common = new AcGeRay3d(evalPoint(hi), -m_dir);
    else if (hiInf)
        common = new AcGeRay3d(evalPoint(lo), m_dir);
    else
        common = new AcGeLineSeg3d(evalPoint(lo), evalPoint(hi));
    return true;
}

AcGeCurve3d* AcGeLinearEnt3d::orthoProject(const AcGePlane& plane, const AcGeTol& tol) const {
    const AcGePoint3d p = plane.closestPointTo(m_point);
    const AcGeVector3d d = m_dir.orthoProject(plane.normal());
    if (d.isZeroLength(tol)) return nullptr; // perpendicular to the plane: a point
    switch (type()) {
    case AcGe::kLineSeg3d: {
        const AcGePoint3d e = plane.closestPointTo(evalPoint(m_high));
        // A short segment can pass the direction test above and still project to coinciding ends,
        // which also yields null.
        return p.isEqualTo(e, tol) ? nullptr : new AcGeLineSeg3d(p, e);
    }
    case AcGe::kRay3d:
        return new AcGeRay3d(p, d);
    default:
        return new AcGeLine3d(p, d);
    }
}

AcGeBoundBlock3d AcGeLinearEnt3d::boundBlock() const {
    // An infinite end reaches infinity only along the axes the line moves on.
    auto endPoint = [&](double t) {
        if (std::isfinite(t)) return evalPoint(t);
        AcGePoint3d p = m_point;
        // Evaluating at an infinite parameter would compute 0 * infinity, a NaN, on axes with no
        // movement. Those axes keep the base point's coordinate: direction (0,-1,0) with t =
        // +infinity changes only y, to -infinity.
        for (unsigned i = 0; i < 3; ++i)
            if (m_dir[i] != 0.0) p[i] = (m_dir[i] > 0.0) == (t > 0.0) ? kInf : -kInf;
        return p;
    };
    return AcGeBoundBlock3d(endPoint(m_low), endPoint(m_high));
}
