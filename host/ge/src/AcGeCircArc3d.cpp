/*
 * Keeps a circular arc as a centre, a radius, a unit normal, a unit reference vector in the plane
 * and an angle range counted counter-clockwise from that vector. setAngles stores the start in [0,
 * 2 pi) and the end as start plus a sweep of at most 2 pi, and the range tests rely on that form.
 * Point queries turn a point into an angle with angleOf and hand it to isInAngleRange. The
 * intersections find points on the full circles first and then drop those outside the arcs.
 * Projection onto a tilted plane and the bounding box go through AcGeEllipArc3d.
 */
#include "ge/AcGeCircArc3d.h"

#include <cmath>

#include "AcGeEllipseMath.h"
#include "ge/AcGeEllipArc3d.h"
#include "ge/AcGeLinearEnt3d.h"

using acge_detail::reduceAngle;

AcGeCircArc3d& AcGeCircArc3d::set(const AcGePoint3d& center, const AcGeVector3d& normal, double radius) {
    // The fallback to the z axis has to come first, because the reference vector is derived from
    // n.
    const AcGeVector3d n = normal.isZeroLength() ? AcGeVector3d::kZAxis : normal.normal();
    return set(center, n, n.perpVector(), radius, 0.0, AcGe::kTwoPi);
}

AcGeCircArc3d& AcGeCircArc3d::set(const AcGePoint3d& center, const AcGeVector3d& normal,
                                  const AcGeVector3d& refVec, double radius, double startAngle,
                                  double endAngle) {
    m_center = center;
    m_radius = radius;
    setAxes(normal, refVec);
    return setAngles(startAngle, endAngle);
}

AcGeCircArc3d& AcGeCircArc3d::setAxes(const AcGeVector3d& normal, const AcGeVector3d& refVec) {
    m_normal = normal.isZeroLength() ? AcGeVector3d::kZAxis : normal.normal();
    // Just the part of refVec within the plane counts, so a tilted refVec still gives a unit m_ref
    // perpendicular to the normal. If refVec runs along the normal nothing is left, and angle 0
    // falls on whatever direction perpVector picks.
    const AcGeVector3d r = refVec.orthoProject(m_normal);
    m_ref = r.isZeroLength() ? m_normal.perpVector() : r.normal();
    return *this;
}

AcGeCircArc3d& AcGeCircArc3d::setAngles(double startAngle, double endAngle) {
    double sweep = endAngle - startAngle;
    // From 3 pi/2 to pi/2 the difference is -pi, which reduces to pi, so the arc is stored as 3
    // pi/2 to 5 pi/2.
    if (!(sweep > 0.0) || sweep > AcGe::kTwoPi) {
        // A reversed or over-long range is read the way arc entities read
        // their angles: counter-clockwise from start to end.
        sweep = reduceAngle(sweep);
        // Equal angles, or angles whole turns apart such as 0 and 4 pi, mean the full circle.
        if (sweep == 0.0) sweep = AcGe::kTwoPi;
    }
    m_start = reduceAngle(startAngle);
    // The end is not reduced and may pass 2 pi; this keeps it above m_start, so end minus start is
    // the sweep.
    m_end = m_start + sweep;
    return *this;
}

AcGeCircArc3d& AcGeCircArc3d::set(const AcGePoint3d& startPoint, const AcGePoint3d& pnt,
                                  const AcGePoint3d& endPoint) {
    // The error code is dropped here; after a failure the caller just finds the arc unchanged.
    AcGe::ErrorCondition error;
    return set(startPoint, pnt, endPoint, error);
}

AcGeCircArc3d& AcGeCircArc3d::set(const AcGePoint3d& startPoint, const AcGePoint3d& pnt,
                                  const AcGePoint3d& endPoint, AcGe::ErrorCondition& error) {
    // The tests for equal and collinear points come before any member is written, so a failed call
    // leaves the old arc intact.
    if (startPoint.isEqualTo(pnt)) {
        error = AcGe::kEqualArg1Arg2;
        return *this;
    }
    if (startPoint.isEqualTo(endPoint)) {
        error = AcGe::kEqualArg1Arg3;
        return *this;
    }
    if (pnt.isEqualTo(endPoint)) {
        error = AcGe::kEqualArg2Arg3;
        return *this;
    }
    const AcGeVector3d a = pnt - startPoint, b = endPoint - startPoint;
    const AcGeVector3d axb = a.crossProduct(b);
    // Collinear points have no circumcircle, and a zero a x b would make the division below fail.
    if (a.isParallelTo(b)) {
        error = AcGe::kLinearlyDependentArg1Arg2Arg3;
        return *this;
    }
    // Circumcentre relative to startPoint: (|a|^2 (b x (a x b)) + |b|^2 ((a x b) x a)) / (2 |a x b|^2).
    const AcGeVector3d rel = (axb.crossProduct(a) * b.lengthSqrd() + b.crossProduct(axb) * a.lengthSqrd()) /
                             (2.0 * axb.lengthSqrd());
    error = AcGe::kOk;
    // For (1,0,0), (0,1,0), (-1,0,0), a x b is (0,0,2) and rel is (-1,0,0): centre at the origin,
    // radius 1, normal +z.
    m_center = startPoint + rel;
    m_radius = rel.length();
    m_normal = axb.normal();
    // Centre, normal and reference must all be in place before angleOf is called, since it reads
    // the three of them.
    m_ref = m_normal.perpVector();
    // The points run counter-clockwise about a x b, so the arc from start to
    // end counter-clockwise passes through pnt.
    const double s = angleOf(startPoint);
    double e = angleOf(endPoint);
    // With s at 3 pi/2 and e at pi/2 the end becomes 5 pi/2, the same form that setAngles stores.
    if (e <= s) e += AcGe::kTwoPi;
    m_start = s;
    m_end = e;
    return *this;
}

// Measures the angle from m_ref towards m_normal x m_ref. Any height above the plane drops out of
// both dot products, so p need not lie in the plane or on the circle. The centre itself gives 0.
double AcGeCircArc3d::angleOf(const AcGePoint3d& p) const {
    const AcGeVector3d v = p - m_center;
    const double a = std::atan2(v.dotProduct(m_normal.crossProduct(m_ref)), v.dotProduct(m_ref));
    return a < 0.0 ? a + AcGe::kTwoPi : a;
}

bool AcGeCircArc3d::isInAngleRange(double angle, const AcGeTol& tol) const {
    const double sweep = m_end - m_start;
    if (sweep >= AcGe::kTwoPi) return true;
    // The point tolerance is a length; divided by the radius it becomes an angle, for example 1e-6
    // at radius 2 gives 5e-7.
    const double angTol = m_radius > 0.0 ? tol.equalPoint() / m_radius : 0.0;
    const double d = reduceAngle(angle - m_start);
    // An angle just before the start wraps round to an offset just below 2 pi, which the second
    // test accepts.
    return d <= sweep + angTol || d >= AcGe::kTwoPi - angTol;
}

// Tests against the whole disk; the angle range plays no part.
bool AcGeCircArc3d::isInside(const AcGePoint3d& p, const AcGeTol& tol) const {
    const AcGeVector3d v = p - m_center;
    if (std::fabs(v.dotProduct(m_normal)) > tol.equalPoint()) return false;
    return v.length() <= m_radius + tol.equalPoint();
}

bool AcGeCircArc3d::isOn(const AcGePoint3d& p, const AcGeTol& tol) const {
    const AcGeVector3d v = p - m_center;
    const double h = v.dotProduct(m_normal);
    if (std::fabs(h) > tol.equalPoint()) return false;
    // The height is taken out first, so the radius is compared within the plane and the height has
    // its own tolerance test.
    const double r = (v - m_normal * h).length();
    if (std::fabs(r - m_radius) > tol.equalPoint()) return false;
    return isInAngleRange(angleOf(p), tol);
}

bool AcGeCircArc3d::isClosed(const AcGeTol& tol) const {
    // The missing angle is multiplied by the radius, so the gap is judged as a length along the
    // circle.
    return (AcGe::kTwoPi - (m_end - m_start)) * m_radius <= tol.equalPoint();
}

double AcGeCircArc3d::paramOf(const AcGePoint3d& p, const AcGeTol&) const {
    const AcGeVector3d v = (p - m_center).orthoProject(m_normal);
    // The centre is equally close to every point: take the start.
    if (v.lengthSqrd() == 0.0) return m_start;
    const double a = angleOf(p);
    // With zero tolerances a point slightly past an end goes on to the end point comparison and
    // gets that end's exact parameter.
    if (isInAngleRange(a, AcGeTol(0.0, 0.0))) {
        const double d = reduceAngle(a - m_start);
        // Adding the offset to m_start keeps the result within the stored range: on 3 pi/2 to 5
        // pi/2, an angle of pi/4 gives 9 pi/4.
        return m_start + d;
    }
    // Outside the arc: the nearer end point.
    const AcGePoint3d ps = evalPoint(m_start), pe = evalPoint(m_end);
    // Distance to a point on the circle grows with the angle away from p, so off the arc the
    // nearest point is an end. A tie goes to the start.
    return p.distanceTo(ps) <= p.distanceTo(pe) ? m_start : m_end;
}

bool AcGeCircArc3d::tangent(const AcGePoint3d& p, AcGeLine3d& line, const AcGeTol& tol) const {
    if (!isOn(p, tol)) return false;
    // The line passes through p itself, even if p is off the circle by up to the tolerance.
    line.set(p, evalDerivative(angleOf(p)));
    return true;
}

AcGeCircArc3d& AcGeCircArc3d::transformBy(const AcGeMatrix3d& m) {
    // Taken from the old frame, before m_normal and m_ref are overwritten below.
    const AcGeVector3d y = m_normal.crossProduct(m_ref);
    const AcGeVector3d ref = m * m_ref, yy = m * y;
    if (ref.isZeroLength() || yy.isZeroLength() || ref.isParallelTo(yy)) {
        m_center = m * m_center; // degenerate map: move only
        return *this;
    }
    m_center = m * m_center;
    // m_ref has unit length, so the length of its image is the scale factor: a uniform scale of 3
    // turns radius 2 into 6.
    m_radius *= ref.length();
    // The transformed frame (ref, yy) is right-handed about the new normal
    // ref x yy, so the angles carry over unchanged; a mirror flips the
    // normal instead of the sweep.
    m_normal = ref.crossProduct(yy).normal();
    m_ref = ref.normal();
    return *this;
}

namespace {

// Points of the unbounded line p + t d (d unit) that lie on the circle of
// centre c and radius r in the plane through c with unit normal n, the line
// lying in that plane. Returns the count (0-2) and the line parameters.
int lineCircleInPlane(const AcGePoint3d& p, const AcGeVector3d& d, const AcGePoint3d& c, double r,
                      const AcGeTol& tol, double t[2]) {
    // Parameter of the point of the line nearest to the centre; the formula needs d to be of unit
    // length.
    const double tf = (c - p).dotProduct(d);
    const AcGePoint3d foot = p + d * tf;
    const double dist = foot.distanceTo(c);
    // Tested before the miss below, so that a line passing outside by no more than the tolerance
    // still touches. It also merges two nearly equal hits into one.
    if (std::fabs(dist - r) <= tol.equalPoint()) {
        t[0] = tf;
        return 1;
    }
    if (dist > r) return 0;
    // Half the chord: radius 5 and distance 3 give 4, so the hits lie 4 before and 4 after the
    // foot.
    const double h = std::sqrt(r * r - dist * dist);
    t[0] = tf - h;
    t[1] = tf + h;
    return 2;
}

} // namespace

bool AcGeCircArc3d::intersectWith(const AcGeLinearEnt3d& line, int& num, AcGePoint3d& p1, AcGePoint3d& p2,
                                  const AcGeTol& tol) const {
    num = 0;
    const AcGeVector3d& d = line.direction();
    if (d.isZeroLength(tol)) return false;
    const AcGePoint3d& p = line.pointOnLine();
    AcGePoint3d found[2];
    int count = 0;
    if (std::fabs(d.dotProduct(m_normal)) <= tol.equalVector()) {
        // Parallel to the plane: only a line in the plane meets the circle.
        if (std::fabs((p - m_center).dotProduct(m_normal)) > tol.equalPoint()) return false;
        double t[2];
        const int n = lineCircleInPlane(p, d, m_center, m_radius, tol, t);
        for (int i = 0; i < n; ++i) {
            if (!line.isInRange(t[i], tol)) continue;
            AcGePoint3d q = line.evalPoint(t[i]);
            if (n == 1) {
                // Tangent: report the circle's own point.
                const AcGeVector3d v = (q - m_center).orthoProject(m_normal);
                if (!v.isZeroLength()) q = m_center + v.normal() * m_radius;
            }
            if (isInAngleRange(angleOf(q), tol)) found[count++] = q;
        }
    } else {
        AcGePoint3d q;
        if (getPlane().intersectWith(line, q, tol) && isOn(q, tol)) found[count++] = q;
    }
    num = count;
    // p1 and p2 are written just for the hits found, so the caller must look at num before reading
    // them.
    if (count > 0) p1 = found[0];
    if (count > 1) p2 = found[1];
    return count > 0;
}

bool AcGeCircArc3d::intersectWith(const AcGeCircArc3d& arc, int& num, AcGePoint3d& p1, AcGePoint3d& p2,
                                  const AcGeTol& tol) const {
    num = 0;
    AcGePoint3d cand[2];
    int n = 0;
    if (m_normal.isParallelTo(arc.m_normal, tol)) {
        if (std::fabs((arc.m_center - m_center).dotProduct(m_normal)) > tol.equalPoint()) return false;
        // Removes the small height the plane test let through, so that u lies exactly in this
        // arc's plane.
        const AcGeVector3d cc = (arc.m_center - m_center).orthoProject(m_normal);
        const double d = cc.length();
        if (d <= tol.equalPoint()) return false; // concentric (or coincident)
        const double r1 = m_radius, r2 = arc.m_radius;
        const AcGeVector3d u = cc / d;
        // The two touching cases come before the crossing case, which would otherwise give two
        // points almost on top of each other.
        if (std::fabs(d - (r1 + r2)) <= tol.equalPoint()) {
            cand[n++] = m_center + u * r1; // touching from outside
        } else if (std::fabs(d - std::fabs(r1 - r2)) <= tol.equalPoint()) {
            // With r1 = 2, r2 = 5 and d = 3 the circles touch at -2 along u, on the far side from
            // the larger circle's centre.
            cand[n++] = m_center + u * (r1 >= r2 ? r1 : -r1); // touching from inside
        } else if (d < r1 + r2 && d > std::fabs(r1 - r2)) {
            // Distance along u to the common chord: r1 = 3, r2 = 4, d = 5 give a = 1.8 and h =
            // 2.4.
            const double a = (d * d + r1 * r1 - r2 * r2) / (2.0 * d);
            const double h = std::sqrt(std::fmax(r1 * r1 - a * a, 0.0));
            const AcGeVector3d w = m_normal.crossProduct(u);
            cand[n++] = m_center + u * a - w * h;
            cand[n++] = m_center + u * a + w * h;
        }
    } else {
        // Different planes: the circles can only meet on the planes' common line.
        AcGeLine3d common;
        if (!getPlane().intersectWith(arc.getPlane(), common, tol)) return false;
        double t[2];
        const int k = lineCircleInPlane(common.pointOnLine(), common.direction(), m_center, m_radius, tol, t);
        for (int i = 0; i < k; ++i) {
            const AcGePoint3d q = common.evalPoint(t[i]);
            const AcGeVector3d v2 = (q - arc.m_center).orthoProject(arc.m_normal);
            // q already lies on this circle and in both planes, so its distance from the other
            // centre decides.
            if (std::fabs(v2.length() - arc.m_radius) <= tol.equalPoint()) cand[n++] = q;
        }
    }
    for (int i = 0; i < n; ++i) {
        // Each arc counts angles from its own m_ref, so the candidate's angle is worked out once
        // per arc.
        if (!isInAngleRange(angleOf(cand[i]), tol) || !arc.isInAngleRange(arc.angleOf(cand[i]), tol))
            continue;
        (num == 0 ? p1 : p2) = cand[i];
        ++num;
    }
    return num > 0;
}

AcGeCurve3d* AcGeCircArc3d::orthoProject(const AcGePlane& plane, const AcGeTol& tol) const {
    if (m_normal.isParallelTo(plane.normal(), tol)) {
        auto* arc = new AcGeCircArc3d(*this);
        // A parallel plane leaves the shape as it is, so moving the centre is enough. The new arc
        // belongs to the caller.
        arc->m_center = plane.closestPointTo(m_center);
        return arc;
    }
    return AcGeEllipArc3d(*this).orthoProject(plane, tol);
}

AcGeBoundBlock3d AcGeCircArc3d::boundBlock() const {
    // The ellipse made from a circle takes the circle's angles as its parameters, so its box
    // covers the same arc.
    return AcGeEllipArc3d(*this).boundBlock();
}
