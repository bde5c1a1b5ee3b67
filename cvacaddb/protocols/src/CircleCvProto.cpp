/*
 * Gives circles their editing behaviour: definition points, moving and stretching by them,
 * tangents, splitting, trimming and the points that dimensions hold on to. Definition points are
 * known by index, and the order in which GetDefiningPoints lists them is the one the move and
 * stretch methods rely on. For a trim, the circle is first cut into arcs, as SplitAtPoints does,
 * and TrimAtPoint then takes the arc nearest the pick out of those pieces, adds the remaining arc
 * to the drawing and erases the circle.
 */
#include <cmath>

#include "cvacaddb/CurveCvProtos.h"
#include "CvCurveProto.h"
#include "db/AcDbArc.h"
#include "db/AcDbCircle.h"
#include "ge/AcGeCircArc3d.h"
#include "ge/AcGePlane.h"

namespace {

using AcGe::kHalfPi;
using AcGe::kTwoPi;

// Definition point k: 0 to 3 the quadrant points counter-clockwise from the
// circle's own x direction, 4 the centre.
AcGePoint3d QuadrantPoint(const AcDbCircle* circle, int k) {
    // With radius 5 and x direction (1,0,0), k = 0 gives centre + (5,0,0) and k = 1 a quarter turn
    // on, centre + (0,5,0).
    AcGeVector3d x = circle->normal().perpVector() * circle->radius();
    x.rotateBy(k * kHalfPi, circle->normal());
    return circle->center() + x;
}

} // namespace

// The length to fit is the circumference, about 62.8 for radius 10.
void CircleCvProto::AdjustLinetypeScale(AcDbEntity* ent) {
    if (AcDbCircle* circle = AcDbCircle::cast(ent))
        cvcurve::FitLinetypeScale(circle, kTwoPi * circle->radius());
}

Acad::ErrorStatus CircleCvProto::GetDefiningPoints(AcDbEntity* ent, AcGePoint3dArray& points) {
    AcDbCircle* circle = AcDbCircle::cast(ent);
    if (!circle) return Acad::eNullEntityPointer;
    for (int k = 0; k < 4; ++k)
        points.append(QuadrantPoint(circle, k));
    // The centre must come last: index 4 means the centre to MoveDefiningPoints. Points are
    // appended, so what the array held before stays.
    points.append(circle->center());
    return Acad::eOk;
}

Acad::ErrorStatus CircleCvProto::MoveDefiningPoints(AcDbEntity* ent, const AcDbIntArray& indices,
                                                    const AcGeVector3d& offset) {
    AcDbCircle* circle = AcDbCircle::cast(ent);
    if (!circle || indices.isEmpty()) return Acad::eOk;
    // Only the first index counts, and the centre is treated as quadrant point 0. The circle keeps
    // its centre and takes a radius through the moved point: from (5,0) around the origin, offset
    // (0,12) leads to (5,12) and radius 13.
    const int k = indices[0] == 4 ? 0 : indices[0];
    const double r = circle->center().distanceTo(QuadrantPoint(circle, k) + offset);
    // A point moved onto the centre leaves no circle.
    if (r < cvcurve::PointTol()) return Acad::eGeometryNotAllowed;
    return circle->setRadius(r);
}

Acad::ErrorStatus CircleCvProto::StretchDefiningPoints(AcDbEntity* ent, const AcDbIntArray& indices,
                                                       const AcGeVector3d& offset) {
    AcDbCircle* circle = AcDbCircle::cast(ent);
    // The circle moves only when five indices come in, the number of its definition points. A
    // partial selection leaves it alone and still reports eOk.
    if (!circle || indices.isEmpty() || offset.isZeroLength() || indices.length() != 5) return Acad::eOk;
    return circle->transformBy(AcGeMatrix3d::translation(offset));
}

bool CircleCvProto::GetTangentPoints(AcDbEntity* ent, AcGePoint3d& from, AcGePoint3d& nearTo,
                                     AcGePoint3d& tangent) {
    AcDbCircle* circle = AcDbCircle::cast(ent);
    if (!circle) return false;
    const AcGePlane plane(circle->center(), circle->normal());
    // Both caller's points are replaced by their projections onto the circle's plane, also when
    // false is returned below.
    from = plane.closestPointTo(from);
    nearTo = plane.closestPointTo(nearTo);
    AcGeVector3d v = circle->center() - from;
    const double d = v.length(), r = circle->radius();
    if (d <= r) return false;
    // The radius to the touching point is perpendicular to the tangent, so sin(alpha) = r / d and
    // the tangent has length d * cos(alpha). With r = 3 and d = 5 that length is 4. Turning v by
    // alpha and then by -2 * alpha reaches the two touching points; on a tie in distance to
    // nearTo, t1 is taken.
    const double alpha = std::asin(r / d);
    v *= std::cos(alpha);
    v.rotateBy(alpha, circle->normal());
    const AcGePoint3d t1 = from + v;
    v.rotateBy(-2.0 * alpha, circle->normal());
    const AcGePoint3d t2 = from + v;
    tangent = nearTo.distanceTo(t2) < nearTo.distanceTo(t1) ? t2 : t1;
    return true;
}

void CircleCvProto::SplitAtPoints(AcDbEntity* ent, AcGePoint3dArray& points, AcDbVoidPtrArray& pieces) {
    AcDbCircle* circle = AcDbCircle::cast(ent);
    if (!circle || points.length() < 2) return;
    const AcGePoint3d c = circle->center();
    const AcGeVector3d ref = points[0] - c, n = circle->normal();
    // Angles run from the first point given, which has angle 0 and so stays in front.
    // getSplitCurves needs its points in order along the curve.
    cvcurve::BubbleSort(points, [&](const AcGePoint3d& p) { return ref.angleTo(p - c, n); });
    // Cuts on one place are one: they would leave an arc of no length. A
    // circle cut at one place only is not cut.
    AcGePoint3dArray cuts = points;
    // Any point on the circle will do: with the centre it tells CutTol how large the coordinates
    // are. The caller's points come back sorted but complete, as just the copy is thinned.
    const AcGePoint3d on = c + n.perpVector() * circle->radius();
    cvcurve::DropRepeatedCuts(cuts, cvcurve::CutTol(kTwoPi * circle->radius(), c, on), true);
    if (cuts.length() < 2) return;
    AcDbVoidPtrArray arcs;
    circle->getSplitCurves(cuts, arcs);
    const double scale = GetEntityScale(circle);
    for (void* p : arcs) {
        if (AcDbArc* arc = AcDbArc::cast(static_cast<AcRxObject*>(p))) {
            arc->setPropertiesFrom(circle, true);
            if (CorvaneEntityProtocols* proto = CvEntityProtocolsOf(arc)) {
                proto->SetEntityScale(arc, scale);
                proto->RemoveEntityPen(arc);
            }
        }
        // The new arcs now belong to the caller through pieces; none of them is in the drawing
        // yet.
        pieces.append(p);
    }
}

Acad::ErrorStatus CircleCvProto::TrimAtPoint(AcDbEntity* ent, const AcGePoint3d& pick,
                                             AcDbVoidPtrArray& pieces) {
    AcDbCircle* circle = AcDbCircle::cast(ent);
    if (!circle) return Acad::eNullEntityPointer;
    // A curve on a locked layer stays as it is: no pieces of it are added.
    if (const Acad::ErrorStatus es = cvcurve::MayReplace(circle); es != Acad::eOk) return es;
    // The nearest arc is the part to be removed. The other arcs are deleted by this call, since
    // the remainder is built afresh below.
    AcDbArc* piece = static_cast<AcDbArc*>(cvcurve::TakeNearestPiece(pieces, AcDbArc::desc(), pick));
    AcDbObjectIdArray made;
    if (piece) {
        const AcDbObjectId group = GetEntityGroup(circle);
        RemoveAllPersistentReactors(piece);
        CorvaneEntityProtocols* arcProto = CvEntityProtocolsOf(piece);
        if (arcProto) arcProto->AdjustLinetypeScale(piece);
        // What stays of the circle is the one arc around the other way.
        if (AcDbArc* rest = AcDbArc::cast(piece->clone())) {
            // Swapped angles give the complement: a piece from 30 to 120 degrees leaves an arc
            // from 120 round to 30, which is 270 degrees. Its length differs from the piece's, so
            // the linetype scale is fitted again.
            rest->setStartAngle(piece->endAngle());
            rest->setEndAngle(piece->startAngle());
            if (arcProto) arcProto->AdjustLinetypeScale(rest);
            cvcurve::AppendPiece(rest, circle, made);
        }
        // Must follow AppendPiece, because the entities added so far join the group here.
        // FinishTrim may delete piece, so afterwards it serves only for the null test.
        cvcurve::FinishTrim(piece, circle, group);
    }
    return cvcurve::EraseTrimmed(circle, piece == nullptr, made);
}

Acad::ErrorStatus CircleCvProto::ProjectToPlane(AcDbEntity* ent, const AcGePlanarEnt& plane) {
    AcDbCircle* circle = AcDbCircle::cast(ent);
    if (!circle) return Acad::eNullEntityPointer;
    const AcGePlane target(plane);
    // On a tilted plane the projection would be an ellipse. Parallel planes need just a new
    // centre, and the radius stays.
    if (!circle->normal().isParallelTo(target.normal())) return Acad::eGeometryNotAllowed;
    circle->setCenter(target.closestPointTo(circle->center()));
    return Acad::eOk;
}

int CircleCvProto::GetDefPointKind(AcDbEntity* ent, const AcGePoint3d& p) {
    AcDbCircle* circle = AcDbCircle::cast(ent);
    if (circle && cvcurve::Coincide(p, circle->center())) return kCvDefCenter;
    // A circle has no start or end, so anything but its centre counts as the whole curve.
    return kCvDefWhole;
}

void CircleCvProto::GetDefPoint(AcDbEntity* ent, AcGePoint3d& first, AcGePoint3d& second, int kind,
                                int index) {
    AcDbCircle* circle = AcDbCircle::cast(ent);
    if (!circle) return;
    const AcGePoint3d c = circle->center();
    if (kind == kCvDefCenter) {
        (index == 1 ? first : second) = c;
        return;
    }
    // The points are shifted until their middle is the centre, then moved out or in to the radius.
    // For radius 5 around the origin, (-3,1) and (3,1) become (-3,0) and (3,0), then (-5,0) and
    // (5,0).
    if (kind == kCvDefWhole) cvcurve::OntoDiameter(c, circle->radius(), first, second);
}

AcGeCurve3d* CircleCvProto::GetGeCurve(AcDbEntity* ent) {
    AcDbCircle* circle = AcDbCircle::cast(ent);
    if (!circle) return nullptr;
    // The caller owns the returned curve and must delete it.
    return new AcGeCircArc3d(circle->center(), circle->normal(), circle->radius());
}
