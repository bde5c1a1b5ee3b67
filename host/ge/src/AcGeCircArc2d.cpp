/*
 * Lifts planar arcs, points and lines to z = 0, runs the matching AcGeCircArc3d operation and
 * drops z from the answer. A temporary 3D arc is built for each operation, so the 2D members
 * remain the only lasting state. Operations that change the arc must write back centre, radius,
 * reference vector, both angles and the clockwise flag together, since these describe one arc
 * jointly.
 */
#include "ge/AcGeCircArc2d.h"

#include <memory>

#include "ge/AcGeCircArc3d.h"
#include "ge/AcGeLinearEnt3d.h"

// The 2D arc is the 3D arc in the XY plane with normal +Z (counter-clockwise)
// or -Z (clockwise); the work is done there.
namespace {

AcGePoint3d to3d(const AcGePoint2d& p) {
    return {p.x, p.y, 0.0};
}
AcGePoint2d to2d(const AcGePoint3d& p) {
    return {p.x, p.y};
}

// The angles pass through unchanged; the sense of rotation is carried by the sign of the normal
// alone.
AcGeCircArc3d arc3d(const AcGeCircArc2d& a) {
    return AcGeCircArc3d(to3d(a.center()), a.isClockWise() ? -AcGeVector3d::kZAxis : AcGeVector3d::kZAxis,
                         AcGeVector3d(a.refVec().x, a.refVec().y, 0.0), a.radius(), a.startAng(), a.endAng());
}

// Returned by pointer because the concrete class depends on the type of l; the caller owns the new
// object.
std::unique_ptr<AcGeLinearEnt3d> line3d(const AcGeLinearEnt2d& l) {
    const AcGePoint3d p = to3d(l.pointOnLine());
    const AcGeVector3d d(l.direction().x, l.direction().y, 0.0);
    double lo, hi;
    // Only hi is used, and only for a segment; lo is there because the call fills both.
    l.getInterval(lo, hi);
    switch (l.type()) {
    case AcGe::kLineSeg2d:
        // The end point is hi times the direction away from p: p (1, 1), direction (1, 0) and hi 3
        // give (4, 1).
        return std::make_unique<AcGeLineSeg3d>(p, p + d * hi);
    case AcGe::kRay2d:
        return std::make_unique<AcGeRay3d>(p, d);
    // Any type other than a segment or a ray is treated as an unbounded line.
    default:
        return std::make_unique<AcGeLine3d>(p, d);
    }
}

} // namespace

AcGeCircArc2d& AcGeCircArc2d::set(const AcGePoint2d& center, double radius, double startAngle,
                                  double endAngle, const AcGeVector2d& refVec, bool isClockWise) {
    const AcGeCircArc3d a(to3d(center), isClockWise ? -AcGeVector3d::kZAxis : AcGeVector3d::kZAxis,
                          AcGeVector3d(refVec.x, refVec.y, 0.0), radius, startAngle, endAngle);
    m_center = center;
    m_radius = radius;
    // The reference vector and angles are read back from the 3D arc, not taken from the arguments,
    // so they match whatever form its constructor settled on.
    m_ref = AcGeVector2d(a.refVec().x, a.refVec().y);
    m_start = a.startAng();
    m_end = a.endAng();
    m_clockWise = isClockWise;
    return *this;
}

AcGeCircArc2d& AcGeCircArc2d::set(const AcGePoint2d& startPoint, const AcGePoint2d& pnt,
                                  const AcGePoint2d& endPoint) {
    // The outcome is dropped here; a caller that must know whether the points defined an arc needs
    // the overload with error.
    AcGe::ErrorCondition error;
    return set(startPoint, pnt, endPoint, error);
}

AcGeCircArc2d& AcGeCircArc2d::set(const AcGePoint2d& startPoint, const AcGePoint2d& pnt,
                                  const AcGePoint2d& endPoint, AcGe::ErrorCondition& error) {
    AcGeCircArc3d a;
    a.set(to3d(startPoint), to3d(pnt), to3d(endPoint), error);
    // Leave before any member is written, so a failed call keeps the previous arc intact.
    if (error != AcGe::kOk) return *this;
    m_center = to2d(a.center());
    m_radius = a.radius();
    m_ref = AcGeVector2d(a.refVec().x, a.refVec().y);
    m_start = a.startAng();
    m_end = a.endAng();
    // The caller gives no direction, so it follows from the computed normal: a negative z means
    // clockwise.
    m_clockWise = a.normal().z < 0.0;
    return *this;
}

bool AcGeCircArc2d::isOn(const AcGePoint2d& p, const AcGeTol& tol) const {
    return arc3d(*this).isOn(to3d(p), tol);
}

double AcGeCircArc2d::paramOf(const AcGePoint2d& p, const AcGeTol& tol) const {
    return arc3d(*this).paramOf(to3d(p), tol);
}

AcGeCircArc2d& AcGeCircArc2d::transformBy(const AcGeMatrix2d& m) {
    // Embeds the 2D matrix in a 3D one. The upper 2x2 part keeps its place, but the translation
    // moves from column 2 to column 3, so m(0, 2) lands in m3(0, 3). Entries not assigned keep
    // their default values.
    AcGeMatrix3d m3;
    m3(0, 0) = m(0, 0);
    m3(0, 1) = m(0, 1);
    m3(0, 3) = m(0, 2);
    m3(1, 0) = m(1, 0);
    m3(1, 1) = m(1, 1);
    m3(1, 3) = m(1, 2);
    AcGeCircArc3d a = arc3d(*this);
    a.transformBy(m3);
    m_center = to2d(a.center());
    m_radius = a.radius();
    m_ref = AcGeVector2d(a.refVec().x, a.refVec().y);
    m_start = a.startAng();
    m_end = a.endAng();
    // Taken from the transformed normal instead of being kept, so a transform that turns the
    // normal over also flips the flag.
    m_clockWise = a.normal().z < 0.0;
    return *this;
}

bool AcGeCircArc2d::intersectWith(const AcGeLinearEnt2d& line, int& num, AcGePoint2d& p1, AcGePoint2d& p2,
                                  const AcGeTol& tol) const {
    AcGePoint3d q1, q2;
    // The temporary line lives until the end of this full expression, so the dereferenced object
    // is valid throughout the call.
    const bool hit = arc3d(*this).intersectWith(*line3d(line), num, q1, q2, tol);
    // p1 and p2 are written only as far as num reaches; with one intersection p2 keeps the
    // caller's value, so check num before reading either.
    if (num > 0) p1 = to2d(q1);
    if (num > 1) p2 = to2d(q2);
    return hit;
}

bool AcGeCircArc2d::intersectWith(const AcGeCircArc2d& arc, int& num, AcGePoint2d& p1, AcGePoint2d& p2,
                                  const AcGeTol& tol) const {
    AcGePoint3d q1, q2;
    // Both arcs are lifted into the same plane, each with its own normal, so arcs of opposite
    // sense can be intersected directly.
    const bool hit = arc3d(*this).intersectWith(arc3d(arc), num, q1, q2, tol);
    if (num > 0) p1 = to2d(q1);
    if (num > 1) p2 = to2d(q2);
    return hit;
}
