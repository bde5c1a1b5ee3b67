/*
 * Supplies the editing operations for a line entity: listing and moving its ends, lengthening,
 * extending, splitting, trimming, projecting, and naming the points that dimensions attach to. The
 * methods keep no state of their own; each casts the entity it is given and does no work on one
 * that is not a line. Lengthening and extending also depend on a shared trim mode, which decides
 * whether one end moves or both. Trimming works on pieces that a split has already produced,
 * replaces the line by new entities and refits their linetype scale.
 */
#include <cmath>

#include "cvacaddb/CurveCvProtos.h"
#include "CvCurveProto.h"
#include "db/AcDbLine.h"
#include "ge/AcGeLineSeg3d.h"
#include "ge/AcGePlane.h"

namespace {

using AcGe::kHalfPi;

// Shared by the perpendicular and the dimension point methods, so that a middle recognised by one
// is exactly the point another returns.
AcGePoint3d Middle(const AcDbLine* line) {
    return line->startPoint() + (line->endPoint() - line->startPoint()) * 0.5;
}

// An entity scale read from a drawing may be 0 or negative: it counts as 1.
double UsableScale(double scale) {
    // The result is used as a divisor. NaN already fails the comparison with 0; the finite test is
    // there for infinity.
    return (scale > 0.0 && std::isfinite(scale)) ? scale : 1.0;
}

} // namespace

// The length is read at the time of the call, so this must run after both ends have their final
// place.
void LineCvProto::AdjustLinetypeScale(AcDbEntity* ent) {
    if (AcDbLine* line = AcDbLine::cast(ent))
        cvcurve::FitLinetypeScale(line, line->startPoint().distanceTo(line->endPoint()));
}

Acad::ErrorStatus LineCvProto::GetDefiningPoints(AcDbEntity* ent, AcGePoint3dArray& points) {
    AcDbLine* line = AcDbLine::cast(ent);
    if (!line) return Acad::eNullEntityPointer;
    // The order sets the indices that the move and stretch methods take: 0 is the start, 1 the
    // end. The points are added behind whatever the array already holds.
    points.append(line->startPoint());
    points.append(line->endPoint());
    return Acad::eOk;
}

Acad::ErrorStatus LineCvProto::MoveDefiningPoints(AcDbEntity* ent, const AcDbIntArray& indices,
                                                  const AcGeVector3d& offset) {
    AcDbLine* line = AcDbLine::cast(ent);
    if (!line || indices.isEmpty()) return Acad::eOk;
    // Only the first index decides which end moves; a move of both ends is handled as a
    // translation in StretchDefiningPoints.
    if (indices[0] == 0) return line->setStartPoint(line->startPoint() + offset);
    return line->setEndPoint(line->endPoint() + offset);
}

Acad::ErrorStatus LineCvProto::StretchDefiningPoints(AcDbEntity* ent, const AcDbIntArray& indices,
                                                     const AcGeVector3d& offset) {
    AcDbLine* line = AcDbLine::cast(ent);
    if (!line || indices.isEmpty() || offset.isZeroLength()) return Acad::eOk;
    if (indices.length() == 1) return MoveDefiningPoints(line, indices, offset);
    return line->transformBy(AcGeMatrix3d::translation(offset));
}

void LineCvProto::GetLengthenPoint(AcDbEntity* ent, bool atStart, wchar_t mode, double value,
                                   AcGePoint3d& point) {
    AcDbLine* line = AcDbLine::cast(ent);
    if (!line) return;
    // The base is the end that stays; the result is measured from it through the moving end.
    const AcGePoint3d base = atStart ? line->endPoint() : line->startPoint();
    const AcGePoint3d moving = atStart ? line->startPoint() : line->endPoint();
    const AcGeVector3d v = moving - base;
    const double length = v.length();
    // A line without length has no direction to lengthen along.
    if (length < cvcurve::PointTol()) {
        point = moving;
        return;
    }
    // The value is given in the entity's own scale: 10 at a scale of 2 is 5 drawing units.
    const double s = value / UsableScale(GetEntityScale(line));
    double d = value;
    if (static_cast<Adesk::UInt16>(mode) == L'r') {
        d = length + s;
    } else if (static_cast<Adesk::UInt16>(mode) == L'a') {
        d = s;
        // With both ends moving, this end takes half of the change. A length of 10 brought to 16
        // gives d = 13 here, and the other 3 belong to the opposite end.
        if (cvcurve::TrimMode() != 0) d = length + (s - length) * 0.5;
    }
    // The length is at least the tolerance here, so the division holds. A negative d puts the
    // point on the far side of the base.
    point = base + v * (d / length);
}

void LineCvProto::ExtendToPoint(AcDbEntity* ent, bool atStart, const AcGePoint3d& p) {
    AcDbLine* line = AcDbLine::cast(ent);
    if (!line) return;
    const AcGePoint3d start = line->startPoint(), end = line->endPoint();
    if (cvcurve::Coincide(start, end)) return;
    // The point is taken onto the line's plane first; a line that does not
    // lie in the plane of its normal (one drawn in another UCS) has no such
    // plane, and the point is taken as it is.
    const AcGeVector3d normal = line->normal();
    const bool inPlane = !normal.isZeroLength() && (end - start).isPerpendicularTo(normal);
    const AcGePoint3d onPlane = inPlane ? AcGePlane(start, normal).closestPointTo(p) : p;
    AcGePoint3d q;
    // The last argument lets the line run on past its ends, so q may lie beyond them; without it
    // the line could only be shortened.
    if (line->getClosestPointTo(onPlane, cvcurve::UcsNormal(), q, true) != Acad::eOk) return;
    const AcGePoint3d fixed = atStart ? end : start;
    const AcGePoint3d moving = atStart ? start : end;
    // With the fixed end at 0, the moving end at 10 and q at 14, the both-ends branch puts the
    // other end at -4, and the middle remains 5.
    if (cvcurve::TrimMode() == 0) {
        if (cvcurve::Coincide(fixed, q)) return;
    } else {
        // Both ends move by the same amount, so the middle stays.
        const AcGePoint3d other = moving + (fixed - moving).normal() * fixed.distanceTo(q);
        // A q at the middle would bring both ends together, so the line is left unchanged.
        if (cvcurve::Coincide(other, q)) return;
        if (atStart)
            line->setEndPoint(other);
        else
            line->setStartPoint(other);
    }
    if (atStart)
        line->setStartPoint(q);
    else
        line->setEndPoint(q);
}

Acad::ErrorStatus LineCvProto::GetMidPerpendicular(AcDbEntity* ent, AcGePoint3d& mid,
                                                   AcGePoint3d& onPerpendicular) {
    AcDbLine* line = AcDbLine::cast(ent);
    if (!line) return Acad::eNullEntityPointer;
    const AcGeVector3d n = cvcurve::UcsNormal();
    const AcGeVector3d dir = line->endPoint() - line->startPoint();
    // A line along the UCS normal shrinks to a point in the UCS plane and has no perpendicular
    // there.
    if (dir.isZeroLength() || dir.isParallelTo(n)) return Acad::eGeometryNotAllowed;
    mid = Middle(line);
    // Flattening the start to the height of the middle keeps the perpendicular parallel to the UCS
    // plane. A line from (0,0,0) to (10,0,4) with a Z normal gives mid (5,0,2), s (0,0,2) and a
    // second point of (5,5,2).
    const AcGePoint3d s = AcGePlane(mid, n).closestPointTo(line->startPoint());
    AcGeVector3d v = mid - s;
    v.rotateBy(kHalfPi, n);
    onPerpendicular = mid + v;
    return Acad::eOk;
}

void LineCvProto::SplitAtPoints(AcDbEntity* ent, AcGePoint3dArray& points, AcDbVoidPtrArray& pieces) {
    AcDbLine* line = AcDbLine::cast(ent);
    if (!line) return;
    if (points.length() >= 2) {
        const AcGePoint3d s = line->startPoint();
        AcGePoint3dArray sorted = points;
        // The split needs its points in order along the curve; for points on the line, distance
        // from the start gives that order.
        cvcurve::BubbleSort(sorted, [&](const AcGePoint3d& p) { return p.distanceTo(s); });
        points.setLogicalLength(0);
        for (int i = 0; i < sorted.length(); ++i)
            if (i == 0 || !cvcurve::Coincide(sorted[i], s)) points.append(sorted[i]);
    }
    // The points stay as sorted for the caller; the cut leaves out those on an end.
    AcGePoint3dArray cuts = points;
    cvcurve::DropCutsAtEnds(cuts, line->startPoint(), line->endPoint(),
                            line->startPoint().distanceTo(line->endPoint()));
    // The status is not passed on, so a caller has to judge the outcome by the pieces.
    line->getSplitCurves(cuts, pieces);
}

Acad::ErrorStatus LineCvProto::TrimAtPoint(AcDbEntity* ent, const AcGePoint3d& pick,
                                           AcDbVoidPtrArray& pieces) {
    AcDbLine* line = AcDbLine::cast(ent);
    if (!line) return Acad::eNullEntityPointer;
    // A curve on a locked layer stays as it is: no pieces of it are added.
    if (const Acad::ErrorStatus es = cvcurve::MayReplace(line); es != Acad::eOk) return es;
    // Read before the array is handed to TakeNearestPiece, which may change it.
    const bool noPieces = pieces.isEmpty();
    AcDbObjectIdArray made;
    if (AcDbCurve* chosen = cvcurve::TakeNearestPiece(pieces, AcDbLine::desc(), pick)) {
        auto* piece = static_cast<AcDbLine*>(chosen);
        const AcDbObjectId group = GetEntityGroup(line);
        // Done before the cloning below, so that the rest lines are copied from a piece already
        // cleared of reactors.
        RemoveAllPersistentReactors(piece);
        AdjustLinetypeScale(piece);
        // The rest of the line: at most one line before the piece and one after.
        if (!cvcurve::Coincide(line->startPoint(), piece->startPoint())) {
            // The rest is built from the line's own end rather than from the other pieces, so
            // several cuts leave no extra joints: cuts at 2, 4 and 6 on a line from 0 to 10,
            // picked at 5, give 0 to 4 and 6 to 10.
            if (AcDbLine* rest = AcDbLine::cast(piece->clone())) {
                rest->setStartPoint(line->startPoint());
                rest->setEndPoint(piece->startPoint());
                AdjustLinetypeScale(rest);
                cvcurve::AppendPiece(rest, line, made);
            }
        }
        if (!cvcurve::Coincide(line->endPoint(), piece->endPoint())) {
            if (AcDbLine* rest = AcDbLine::cast(piece->clone())) {
                rest->setStartPoint(piece->endPoint());
                rest->setEndPoint(line->endPoint());
                // The clone carries the scale fitted to the piece's length, so it is fitted again
                // to its own.
                AdjustLinetypeScale(rest);
                cvcurve::AppendPiece(rest, line, made);
            }
        }
        cvcurve::FinishTrim(piece, line, group);
    }
    // Reached with or without a chosen piece; noPieces and made tell the two cases apart.
    return cvcurve::EraseTrimmed(line, noPieces, made);
}

Acad::ErrorStatus LineCvProto::ProjectToPlane(AcDbEntity* ent, const AcGePlanarEnt& plane) {
    AcDbLine* line = AcDbLine::cast(ent);
    if (!line) return Acad::eNullEntityPointer;
    AcDbCurve* projected = nullptr;
    Acad::ErrorStatus es = line->getOrthoProjectedCurve(AcGePlane(plane), projected);
    if (es != Acad::eOk) return es;
    // The geometry is copied into the existing entity, which thereby keeps its object id and its
    // links.
    if (AcDbLine* other = AcDbLine::cast(projected)) {
        line->setStartPoint(other->startPoint());
        line->setEndPoint(other->endPoint());
        line->setNormal(other->normal());
    }
    // The projected curve is a new object outside the database, so it is released here.
    delete projected;
    return Acad::eOk;
}

int LineCvProto::GetDefPointKind(AcDbEntity* ent, const AcGePoint3d& p) {
    AcDbLine* line = AcDbLine::cast(ent);
    if (!line) return kCvDefWhole;
    // The order matters on a line shorter than the tolerance, where all three points coincide and
    // the start wins.
    if (cvcurve::Coincide(p, line->startPoint())) return kCvDefStart;
    if (cvcurve::Coincide(p, line->endPoint())) return kCvDefEnd;
    if (cvcurve::Coincide(p, Middle(line))) return kCvDefMiddle;
    return kCvDefWhole;
}

void LineCvProto::GetDefPoint(AcDbEntity* ent, AcGePoint3d& first, AcGePoint3d& second, int kind, int index) {
    AcDbLine* line = AcDbLine::cast(ent);
    if (!line) return;
    AcGePoint3d p;
    // The whole kind writes both points, a single point kind just one. The other keeps the
    // caller's value, which is why the dimension updates fill both with their current origins
    // first.
    switch (kind) {
    case kCvDefWhole:
        first = index == 0 ? line->startPoint() : line->endPoint();
        second = index == 0 ? line->endPoint() : line->startPoint();
        return;
    case kCvDefStart:
        p = line->startPoint();
        break;
    case kCvDefEnd:
        p = line->endPoint();
        break;
    case kCvDefMiddle:
        p = Middle(line);
        break;
    default:
        return;
    }
    (index == 1 ? first : second) = p;
}

AcGeCurve3d* LineCvProto::GetGeCurve(AcDbEntity* ent) {
    AcDbLine* line = AcDbLine::cast(ent);
    if (!line) return nullptr;
    // The caller owns the new segment, a copy that does not follow later changes to the line.
    return new AcGeLineSeg3d(line->startPoint(), line->endPoint());
}
