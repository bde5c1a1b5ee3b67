/*
 * Gives arc entities the curve editing operations: reading and moving defining points,
 * lengthening, splitting, trimming, tangents and projection onto a plane. Each method casts the
 * entity to an arc first and leaves anything else unchanged. The work is done on angles in
 * radians, measured counterclockwise about the arc's normal, and the helpers for sweep and
 * midpoint feed most of the methods. Lengthening takes two steps that must agree on the trim mode:
 * one method works out the new end point, the other moves the arc to it.
 */
#include <cmath>
#include <limits>

#include "cvacaddb/CurveCvProtos.h"
#include "CvCurveProto.h"
#include "db/AcDbArc.h"
#include "ed/aced.h"
#include "ge/AcGeCircArc3d.h"
#include "ge/AcGePlane.h"

namespace {

using AcGe::kHalfPi;
using AcGe::kPi;
using AcGe::kTwoPi;
constexpr double kDegree = 0.017453292519943295;

// Sweep from start to end in radians. An arc from 350 to 10 degrees gives -340, which the loop
// turns into 20. Equal angles give 0, not a full turn.
double IncludedAngle(const AcDbArc* arc) {
    double a = arc->endAngle() - arc->startAngle();
    while (a < 0.0)
        a += kTwoPi;
    return a;
}

// The point halfway along the arc; the centre when an end cannot be read.
AcGePoint3d Middle(const AcDbArc* arc) {
    AcGePoint3d s, e;
    const AcGePoint3d c = arc->center();
    if (arc->getStartPoint(s) != Acad::eOk || arc->getEndPoint(e) != Acad::eOk) return c;
    AcGeVector3d v = s - c;
    // The angle is measured about the normal, so it runs from 0 to a full turn and arcs longer
    // than a half circle work too: a sweep of 270 degrees turns the start by 135, onto the arc and
    // not opposite it.
    v.rotateBy(v.angleTo(e - c, arc->normal()) * 0.5, arc->normal());
    return c + v;
}

AcGePoint3d TurnedAbout(const AcGePoint3d& c, const AcGePoint3d& p, double angle, const AcGeVector3d& axis) {
    AcGeVector3d v = p - c;
    v.rotateBy(angle, axis);
    return c + v;
}

} // namespace

void ArcCvProto::AdjustLinetypeScale(AcDbEntity* ent) {
    // Radius times sweep in radians is the arc's length, so radius 10 over 90 degrees passes about
    // 15.7.
    if (AcDbArc* arc = AcDbArc::cast(ent)) cvcurve::FitLinetypeScale(arc, arc->radius() * IncludedAngle(arc));
}

Acad::ErrorStatus ArcCvProto::GetDefiningPoints(AcDbEntity* ent, AcGePoint3dArray& points) {
    AcDbArc* arc = AcDbArc::cast(ent);
    if (!arc) return Acad::eNullEntityPointer;
    AcGePoint3d s, e;
    arc->getStartPoint(s);
    arc->getEndPoint(e);
    // The order start, middle, end is what MoveDefiningPoints indexes as 0, 1 and 2. Points are
    // appended, so what the array already holds stays in front.
    points.append(s);
    points.append(Middle(arc));
    points.append(e);
    return Acad::eOk;
}

// Rebuilds the arc through its three defining points after shifting the chosen ones. Indices
// outside 0 to 2 are ignored, and one listed twice is shifted twice. The arc is written only after
// the circle has been found, so a failed fit leaves it as it was.
Acad::ErrorStatus ArcCvProto::MoveDefiningPoints(AcDbEntity* ent, const AcDbIntArray& indices,
                                                 const AcGeVector3d& offset) {
    AcDbArc* arc = AcDbArc::cast(ent);
    if (!arc) return Acad::eOk;
    AcGePoint3dArray pts;
    GetDefiningPoints(arc, pts);
    for (int index : indices)
        if (index >= 0 && index <= 2) pts[index] += offset;
    AcGe::ErrorCondition error = AcGe::kOk;
    AcGeCircArc3d through;
    through.set(pts[0], pts[1], pts[2], error);
    // Three points on a line, or two on one place, have no arc through them.
    if (error != AcGe::kOk) return Acad::eGeometryNotAllowed;
    const AcGePoint3d c = through.center();
    arc->setCenter(c);
    arc->setRadius(through.radius());
    const ads_point cp = {c.x, c.y, c.z};
    const ads_point sp = {pts[0].x, pts[0].y, pts[0].z};
    const ads_point ep = {pts[2].x, pts[2].y, pts[2].z};
    double a1 = acutAngle(cp, sp), a2 = acutAngle(cp, ep);
    // An arc runs counterclockwise from start to end. Points at 90, 45 and 0 degrees run
    // clockwise, which gives a normal of -Z; swapping makes the arc 0 to 90, which still passes
    // through 45. Unswapped, it would cover the other 270 degrees.
    if (std::fabs(-1.0 - through.normal().z) < 1e-6) std::swap(a1, a2);
    arc->setStartAngle(a1);
    arc->setEndAngle(a2);
    return Acad::eOk;
}

Acad::ErrorStatus ArcCvProto::StretchDefiningPoints(AcDbEntity* ent, const AcDbIntArray& indices,
                                                    const AcGeVector3d& offset) {
    AcDbArc* arc = AcDbArc::cast(ent);
    if (!arc || indices.isEmpty() || offset.isZeroLength()) return Acad::eOk;
    // Only a full set of three indices moves the arc, and then as a whole. A partial set changes
    // nothing and still reports success.
    if (indices.length() != 3) return Acad::eOk;
    return arc->transformBy(AcGeMatrix3d::translation(offset));
}

void ArcCvProto::GetLengthenPoint(AcDbEntity* ent, bool atStart, wchar_t mode, double value,
                                  AcGePoint3d& point) {
    AcDbArc* arc = AcDbArc::cast(ent);
    if (!arc) return;
    // The change in sweep at the chosen end. It stays in radians unless the mode below says the
    // value is in degrees.
    double a = value;
    if (static_cast<Adesk::UInt16>(mode) == L'r') {
        a = value * kDegree;
    } else if (static_cast<Adesk::UInt16>(mode) == L'a') {
        // Here the value is the wanted total sweep, so the present one is taken off: 90 wanted on
        // a 60 degree arc leaves 30. With a trim mode other than 0 both ends move, so this end
        // takes 15.
        a = value * kDegree - IncludedAngle(arc);
        if (cvcurve::TrimMode() != 0) a *= 0.5;
    }
    AcGePoint3d s, e;
    arc->getStartPoint(s);
    arc->getEndPoint(e);
    // Growing at the start means turning backwards, hence the minus sign. A negative change
    // shortens the arc at either end.
    point = atStart ? TurnedAbout(arc->center(), s, -a, arc->normal())
                    : TurnedAbout(arc->center(), e, a, arc->normal());
}

void ArcCvProto::ExtendToPoint(AcDbEntity* ent, bool atStart, const AcGePoint3d& p) {
    AcDbArc* arc = AcDbArc::cast(ent);
    if (!arc) return;
    const AcGeVector3d n = arc->normal();
    const AcGePoint3d c = arc->center();
    const AcGePoint3d onPlane = AcGePlane(c, n).closestPointTo(p);
    // The centre gives no direction.
    if (cvcurve::Coincide(onPlane, c)) return;
    // The normal's perpVector is the zero direction for the arc's own angles, so the result can be
    // stored directly as a start or end angle.
    const double a = n.perpVector().angleTo(onPlane - c, n);
    const double start = arc->startAngle(), end = arc->endAngle();
    const bool both = cvcurve::TrimMode() != 0;
    if (atStart) {
        // The far end moves as much the other way, keeping the middle in place: a start going from
        // 30 to 10 takes an end at 80 to 100.
        if (both) arc->setEndAngle(end + (start - a));
        arc->setStartAngle(a);
    } else {
        if (both) arc->setStartAngle(start + (end - a));
        arc->setEndAngle(a);
    }
}

Acad::ErrorStatus ArcCvProto::GetMidPerpendicular(AcDbEntity* ent, AcGePoint3d& mid,
                                                  AcGePoint3d& onPerpendicular) {
    AcDbArc* arc = AcDbArc::cast(ent);
    if (!arc) return Acad::eNullEntityPointer;
    if (arc->normal().isPerpendicularTo(cvcurve::UcsNormal())) return Acad::eGeometryNotAllowed;
    mid = Middle(arc);
    AcGeVector3d d;
    if (arc->getFirstDeriv(mid, d) == Acad::eOk) {
        // A quarter turn about the normal takes the tangent at the midpoint to the direction of
        // the centre.
        d.rotateBy(kHalfPi, arc->normal());
        onPerpendicular = mid + d;
    }
    return Acad::eOk;
}

// Finds the tangent point on the arc seen from a point outside its circle, taking the one closer
// to nearTo if both lie on the arc. Both input points are replaced by their projections onto the
// arc's plane.
bool ArcCvProto::GetTangentPoints(AcDbEntity* ent, AcGePoint3d& from, AcGePoint3d& nearTo,
                                  AcGePoint3d& tangent) {
    AcDbArc* arc = AcDbArc::cast(ent);
    if (!arc) return false;
    const AcGePlane plane(arc->center(), arc->normal());
    from = plane.closestPointTo(from);
    nearTo = plane.closestPointTo(nearTo);
    AcGeVector3d v = arc->center() - from;
    const double d = v.length(), r = arc->radius();
    // Inside or on the circle there is no pair of tangents, and the asin below needs a ratio under
    // 1.
    if (d <= r) return false;
    const double alpha = std::asin(r / d);
    // Shortens the vector to the tangent's length: with distance 5 and radius 3 the cosine is 0.8,
    // giving 4. Turning it by alpha to either side then lands on the two tangent points.
    v *= std::cos(alpha);
    auto onArc = [&](const AcGePoint3d& t) {
        AcGePoint3d c;
        // Without extension, the closest point to a place on the missing part of the circle is an
        // arc end, so the comparison rejects it.
        return arc->getClosestPointTo(t, c, false) == Acad::eOk && cvcurve::Coincide(c, t);
    };
    bool taken = false;
    double best = std::numeric_limits<double>::infinity();
    v.rotateBy(alpha, arc->normal());
    const AcGePoint3d t1 = from + v;
    if (onArc(t1)) {
        tangent = t1;
        best = nearTo.distanceTo(t1);
        taken = true;
    }
    v.rotateBy(-2.0 * alpha, arc->normal());
    const AcGePoint3d t2 = from + v;
    if (onArc(t2) && nearTo.distanceTo(t2) < best) {
        tangent = t2;
        taken = true;
    }
    return taken;
}

void ArcCvProto::SplitAtPoints(AcDbEntity* ent, AcGePoint3dArray& points, AcDbVoidPtrArray& pieces) {
    AcDbArc* arc = AcDbArc::cast(ent);
    if (!arc || points.isEmpty()) return;
    AcGePoint3d s, e;
    arc->getStartPoint(s);
    arc->getEndPoint(e);
    const AcGePoint3d c = arc->center();
    const AcGeVector3d ref = s - c, n = arc->normal();
    // Splitting needs the points in order along the curve. Measuring from the start point keeps
    // that order across the zero direction: on an arc starting at 350, points at 355 and 5 sort as
    // 5 and 15.
    cvcurve::BubbleSort(points, [&](const AcGePoint3d& p) { return ref.angleTo(p - c, n); });
    // The points stay as sorted for the caller; the cut leaves out those on an end.
    AcGePoint3dArray cuts = points;
    cvcurve::DropCutsAtEnds(cuts, s, e, arc->radius() * IncludedAngle(arc));
    arc->getSplitCurves(cuts, pieces);
}

Acad::ErrorStatus ArcCvProto::TrimAtPoint(AcDbEntity* ent, const AcGePoint3d& pick,
                                          AcDbVoidPtrArray& pieces) {
    AcDbArc* arc = AcDbArc::cast(ent);
    if (!arc) return Acad::eNullEntityPointer;
    // A curve on a locked layer stays as it is: no pieces of it are added.
    if (const Acad::ErrorStatus es = cvcurve::MayReplace(arc); es != Acad::eOk) return es;
    AcDbArc* piece = static_cast<AcDbArc*>(cvcurve::TakeNearestPiece(pieces, AcDbArc::desc(), pick));
    AcDbObjectIdArray made;
    if (piece) {
        const AcDbObjectId group = GetEntityGroup(arc);
        RemoveAllPersistentReactors(piece);
        AdjustLinetypeScale(piece);
        const double tol = cvcurve::PointTol();
        // What the piece nearest the pick does not cover is rebuilt as up to two clones. With an
        // arc from 0 to 90 and a piece from 30 to 60, they span 0 to 30 and 60 to 90. A side where
        // the angles already match gets none.
        if (std::fabs(arc->startAngle() - piece->startAngle()) > tol) {
            if (AcDbArc* rest = AcDbArc::cast(arc->clone())) {
                rest->setStartAngle(arc->startAngle());
                rest->setEndAngle(piece->startAngle());
                AdjustLinetypeScale(rest);
                cvcurve::AppendPiece(rest, arc, made);
            }
        }
        if (std::fabs(arc->endAngle() - piece->endAngle()) > tol) {
            if (AcDbArc* rest = AcDbArc::cast(arc->clone())) {
                rest->setStartAngle(piece->endAngle());
                rest->setEndAngle(arc->endAngle());
                AdjustLinetypeScale(rest);
                cvcurve::AppendPiece(rest, arc, made);
            }
        }
        cvcurve::FinishTrim(piece, arc, group);
    }
    return cvcurve::EraseTrimmed(arc, piece == nullptr, made);
}

Acad::ErrorStatus ArcCvProto::ProjectToPlane(AcDbEntity* ent, const AcGePlanarEnt& plane) {
    AcDbArc* arc = AcDbArc::cast(ent);
    if (!arc) return Acad::eNullEntityPointer;
    const AcGePlane target(plane);
    if (!arc->normal().isParallelTo(target.normal())) return Acad::eGeometryNotAllowed;
    // With parallel planes, moving the centre is enough: radius, normal and angles still hold.
    // Opposite normals also count as parallel.
    arc->setCenter(target.closestPointTo(arc->center()));
    return Acad::eOk;
}

int ArcCvProto::GetDefPointKind(AcDbEntity* ent, const AcGePoint3d& p) {
    AcDbArc* arc = AcDbArc::cast(ent);
    if (!arc) return kCvDefWhole;
    return cvcurve::DefPointKindAt(arc, arc->center(), Middle(arc), p);
}

void ArcCvProto::GetDefPoint(AcDbEntity* ent, AcGePoint3d& first, AcGePoint3d& second, int kind, int index) {
    AcDbArc* arc = AcDbArc::cast(ent);
    if (!arc) return;
    // An arc left of a circle carries the circle's diameter points.
    if (kind == kCvDefWhole) {
        cvcurve::OntoDiameter(arc->center(), arc->radius(), first, second);
        return;
    }
    AcGePoint3d p;
    // The point goes to first for index 1 and to second otherwise. If none of that kind is found,
    // both keep their values.
    if (cvcurve::DefPointOfKind(arc, arc->center(), Middle(arc), kind, p)) (index == 1 ? first : second) = p;
}

AcGeCurve3d* ArcCvProto::GetGeCurve(AcDbEntity* ent) {
    AcDbArc* arc = AcDbArc::cast(ent);
    if (!arc) return nullptr;
    AcGePoint3d s, e;
    arc->getStartPoint(s);
    arc->getEndPoint(e);
    // The caller owns the new curve. Its direction follows the three points, from start through
    // middle to end.
    return new AcGeCircArc3d(s, Middle(arc), e);
}
