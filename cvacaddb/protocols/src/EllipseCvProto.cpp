/*
 * Geometry edits for ellipses and elliptical arcs: lengthening, splitting, trimming, projecting,
 * and finding the points that other objects attach to. Each method casts the entity first and
 * leaves it alone, or returns an error or a neutral value, when it is no ellipse. Splitting sorts
 * the cuts along the curve before it asks for the pieces. Trimming works on such pieces: it takes
 * out the one nearest the pick, builds what remains from its angles, and erases the ellipse last
 * because the remainders are made from its data.
 */
#include <cmath>

#include "cvacaddb/CurveCvProtos.h"
#include "CvCurveProto.h"
#include "db/AcDbEllipse.h"
#include "ge/AcGeEllipArc3d.h"
#include "ge/AcGePlane.h"

namespace {

using AcGe::kHalfPi;
using AcGe::kTwoPi;

// The point halfway along the curve; the centre when the end cannot be read.
AcGePoint3d Middle(const AcDbEllipse* ellipse) {
    // Halfway is measured along the curve, not by angle: with a length of 10 it is the point at
    // distance 5. A closed ellipse starts and ends on one place, so its end point cannot tell
    // length 0 from the full length; the parameter 2π can.
    AcGePoint3d e, mid;
    if (ellipse->getEndPoint(e) != Acad::eOk) return ellipse->center();
    double length = 0.0;
    Acad::ErrorStatus es =
        ellipse->isClosed() ? ellipse->getDistAtParam(kTwoPi, length) : ellipse->getDistAtPoint(e, length);
    if (es != Acad::eOk || ellipse->getPointAtDist(length / 2.0, mid) != Acad::eOk) return ellipse->center();
    return mid;
}

// A copy of the piece set anew between two angles.
AcDbEllipse* Between(const AcDbEllipse* piece, double startAngle, double endAngle) {
    // The caller owns the copy; null means that cloning failed. Centre, normal, axis and ratio are
    // carried over, so the copy lies on the same full ellipse.
    AcDbEllipse* part = AcDbEllipse::cast(piece->clone());
    if (!part) return nullptr;
    part->set(part->center(), part->normal(), part->majorAxis(), part->radiusRatio(), startAngle, endAngle);
    return part;
}

} // namespace

void EllipseCvProto::ExtendToPoint(AcDbEntity* ent, bool atStart, const AcGePoint3d& p) {
    AcDbEllipse* ellipse = AcDbEllipse::cast(ent);
    if (!ellipse) return;
    const AcGeVector3d n = ellipse->normal();
    const AcGePoint3d c = ellipse->center();
    const AcGePoint3d onPlane = AcGePlane(c, n).closestPointTo(p);
    // The centre gives no direction.
    if (cvcurve::Coincide(onPlane, c)) return;
    // The angle runs from the major axis about the ellipse's own normal, so the point is first
    // brought into the ellipse's plane.
    const double a = ellipse->majorAxis().angleTo(onPlane - c, n);
    const double start = ellipse->startAngle(), end = ellipse->endAngle();
    if (cvcurve::TrimMode() == 0) {
        if (atStart)
            ellipse->setStartAngle(a);
        else
            ellipse->setEndAngle(a);
        return;
    }
    // In the other trim modes both ends move by the same angle in opposite directions, which keeps
    // the middle angle. With start 1, end 2 and a new start of 0.5, the end becomes 2 + (1 - 0.5)
    // = 2.5.
    if (atStart)
        ellipse->set(c, n, ellipse->majorAxis(), ellipse->radiusRatio(), a, end + (start - a));
    else
        ellipse->set(c, n, ellipse->majorAxis(), ellipse->radiusRatio(), start + (end - a), a);
}

Acad::ErrorStatus EllipseCvProto::GetMidPerpendicular(AcDbEntity* ent, AcGePoint3d& mid,
                                                      AcGePoint3d& onPerpendicular) {
    AcDbEllipse* ellipse = AcDbEllipse::cast(ent);
    if (!ellipse) return Acad::eNullEntityPointer;
    // An ellipse seen edge-on in the UCS is refused.
    if (ellipse->normal().isPerpendicularTo(cvcurve::UcsNormal())) return Acad::eGeometryNotAllowed;
    mid = Middle(ellipse);
    AcGeVector3d d;
    // The tangent turned by 90 degrees about the normal stays in the ellipse's plane. The second
    // point lies one tangent length from the middle, so it gives a direction and not a set
    // distance. Without a derivative it keeps the caller's value.
    if (ellipse->getFirstDeriv(mid, d) == Acad::eOk) {
        d.rotateBy(kHalfPi, ellipse->normal());
        onPerpendicular = mid + d;
    }
    return Acad::eOk;
}

void EllipseCvProto::SplitAtPoints(AcDbEntity* ent, AcGePoint3dArray& points, AcDbVoidPtrArray& pieces) {
    AcDbEllipse* ellipse = AcDbEllipse::cast(ent);
    if (!ellipse || points.isEmpty()) return;
    const bool closed = ellipse->isClosed();
    if (closed && points.length() == 1) return;
    const AcGePoint3d c = ellipse->center();
    AcGePoint3d s, e;
    ellipse->getStartPoint(s);
    ellipse->getEndPoint(e);
    // An open ellipse measures from its start point, so the cuts sort in the curve's direction
    // even across the major axis. On an arc from 300 to 60 degrees, cuts at 350 and 20 sort as 50
    // and 80; measured from the major axis, 20 would come first.
    const AcGeVector3d ref = closed ? ellipse->majorAxis() : s - c, n = ellipse->normal();
    cvcurve::BubbleSort(points, [&](const AcGePoint3d& p) { return ref.angleTo(p - c, n); });
    double endParam = 0.0, length = 0.0;
    if (ellipse->getEndParam(endParam) != Acad::eOk || ellipse->getDistAtParam(endParam, length) != Acad::eOk)
        length = 0.0;
    if (!closed) {
        // An open ellipse is not cut at its own ends, nor twice on one place.
        cvcurve::DropCutsAtEnds(points, s, e, length);
        if (points.isEmpty()) return;
    } else {
        // Cuts on one place are one; a closed ellipse cut at one place only is not cut.
        cvcurve::DropRepeatedCuts(points, cvcurve::CutTol(length, c, s), true);
        if (points.length() < 2) return;
    }
    // The caller's points are by now sorted and thinned in place. The new pieces are not in the
    // drawing and belong to the caller.
    ellipse->getSplitCurves(points, pieces);
}

Acad::ErrorStatus EllipseCvProto::TrimAtPoint(AcDbEntity* ent, const AcGePoint3d& pick,
                                              AcDbVoidPtrArray& pieces) {
    AcDbEllipse* ellipse = AcDbEllipse::cast(ent);
    if (!ellipse) return Acad::eNullEntityPointer;
    // A curve on a locked layer stays as it is: no pieces of it are added.
    if (const Acad::ErrorStatus es = cvcurve::MayReplace(ellipse); es != Acad::eOk) return es;
    auto* piece = static_cast<AcDbEllipse*>(cvcurve::TakeNearestPiece(pieces, AcDbEllipse::desc(), pick));
    AcDbObjectIdArray made;
    if (piece) {
        const AcDbObjectId group = GetEntityGroup(ellipse);
        RemoveAllPersistentReactors(piece);
        // A closed ellipse leaves one remainder, the way round from the piece's end to its start:
        // a piece from 30 to 90 degrees leaves 90 to 30, through 0.
        if (ellipse->isClosed()) {
            cvcurve::AppendPiece(Between(piece, piece->endAngle(), piece->startAngle()), ellipse, made);
        } else {
            AcGePoint3d es, ee, ps, pe;
            ellipse->getStartPoint(es);
            ellipse->getEndPoint(ee);
            piece->getStartPoint(ps);
            piece->getEndPoint(pe);
            // An open ellipse leaves up to two remainders. From 0 to 180 degrees, a piece from 60
            // to 100 leaves 0 to 60 and 100 to 180. A piece that reaches an end leaves nothing
            // there, and this test prevents an arc of no length.
            if (!cvcurve::Coincide(es, ps))
                cvcurve::AppendPiece(Between(piece, ellipse->startAngle(), piece->startAngle()), ellipse,
                                     made);
            if (!cvcurve::Coincide(ee, pe))
                cvcurve::AppendPiece(Between(piece, piece->endAngle(), ellipse->endAngle()), ellipse, made);
        }
        cvcurve::FinishTrim(piece, ellipse, group);
    }
    return cvcurve::EraseTrimmed(ellipse, piece == nullptr, made);
}

Acad::ErrorStatus EllipseCvProto::ProjectToPlane(AcDbEntity* ent, const AcGePlanarEnt& plane) {
    AcDbEllipse* ellipse = AcDbEllipse::cast(ent);
    if (!ellipse) return Acad::eNullEntityPointer;
    const AcGePlane target(plane);
    // Moving the centre is enough only because the planes are parallel; the axes and angles stay
    // as they are.
    if (!ellipse->normal().isParallelTo(target.normal())) return Acad::eGeometryNotAllowed;
    ellipse->setCenter(target.closestPointTo(ellipse->center()));
    return Acad::eOk;
}

int EllipseCvProto::GetDefPointKind(AcDbEntity* ent, const AcGePoint3d& p) {
    AcDbEllipse* ellipse = AcDbEllipse::cast(ent);
    if (!ellipse) return kCvDefWhole;
    return cvcurve::DefPointKindAt(ellipse, ellipse->center(), Middle(ellipse), p);
}

void EllipseCvProto::GetDefPoint(AcDbEntity* ent, AcGePoint3d& first, AcGePoint3d& second, int kind,
                                 int index) {
    AcDbEllipse* ellipse = AcDbEllipse::cast(ent);
    AcGePoint3d p;
    // Index 1 fills the first point, any other index the second. The point not addressed keeps its
    // value, as do both when no point of this kind is found.
    if (ellipse && cvcurve::DefPointOfKind(ellipse, ellipse->center(), Middle(ellipse), kind, p))
        (index == 1 ? first : second) = p;
}

AcGeCurve3d* EllipseCvProto::GetGeCurve(AcDbEntity* ent) {
    AcDbEllipse* ellipse = AcDbEllipse::cast(ent);
    if (!ellipse) return nullptr;
    const AcGeVector3d major = ellipse->majorAxis(), minor = ellipse->minorAxis();
    // These defaults describe the full ellipse and stand when a parameter cannot be read. The
    // caller owns the returned curve.
    double startParam = 0.0, endParam = kTwoPi;
    ellipse->getStartParam(startParam);
    ellipse->getEndParam(endParam);
    // The geometry library's range is in parameters, which is what the
    // ellipse's angles stand for there.
    return new AcGeEllipArc3d(ellipse->center(), major, minor, major.length(), minor.length(), startParam,
                              endParam);
}
