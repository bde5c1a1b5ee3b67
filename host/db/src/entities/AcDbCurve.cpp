/*
 * Answers general curve questions, such as points, parameters, distances, closest points, splits
 * and intersections, for curve types that can describe themselves as a CurvePath. The path is
 * built afresh by buildPath for each query and then dropped, so nothing is cached between calls. A
 * piece carries two ranges: t0 to t1 for evaluating its geometry, and p0 to p1 for the parameters
 * callers see. Queries that pair points with distances are chained through the parameter.
 * Splitting depends on subCurve, which a derived class must override.
 */
#include "db/AcDbCurve.h"

#include <algorithm>
#include <cmath>

#include "CurvePath.h"
#include "EntityGeometry.h"

using cvdb::CurveHit;
using cvdb::CurvePath;
using cvdb::CurvePiece;

AcDbCurve::AcDbCurve() = default;
AcDbCurve::~AcDbCurve() = default;

// Closed means that the end points coincide within tolerance; a curve without a usable path counts
// as open. getSplitCurves picks its strategy from this answer.
Adesk::Boolean AcDbCurve::isClosed() const {
    AcGePoint3d a, b;
    if (getStartPoint(a) != Acad::eOk || getEndPoint(b) != Acad::eOk) return false;
    return a.isEqualTo(b);
}

Adesk::Boolean AcDbCurve::isPeriodic() const {
    return false;
}

Acad::ErrorStatus AcDbCurve::getStartParam(double& param) const {
    CurvePath p;
    if (!buildPath(p) || p.empty()) return cvdb::kErrDegenerate;
    param = p.pieces.front().p0;
    return Acad::eOk;
}

Acad::ErrorStatus AcDbCurve::getEndParam(double& param) const {
    CurvePath p;
    if (!buildPath(p) || p.empty()) return cvdb::kErrDegenerate;
    param = p.pieces.back().p1;
    return Acad::eOk;
}

Acad::ErrorStatus AcDbCurve::getStartPoint(AcGePoint3d& point) const {
    CurvePath p;
    if (!buildPath(p) || p.empty()) return cvdb::kErrDegenerate;
    // Points are evaluated at t0, not p0, because at() works in the piece's own range.
    point = p.pieces.front().at(p.pieces.front().t0);
    return Acad::eOk;
}

Acad::ErrorStatus AcDbCurve::getEndPoint(AcGePoint3d& point) const {
    CurvePath p;
    if (!buildPath(p) || p.empty()) return cvdb::kErrDegenerate;
    point = p.pieces.back().at(p.pieces.back().t1);
    return Acad::eOk;
}

Acad::ErrorStatus AcDbCurve::getPointAtParam(double param, AcGePoint3d& point) const {
    CurvePath p;
    if (!buildPath(p)) return cvdb::kErrDegenerate;
    unsigned i;
    double t;
    if (!p.pieceAtParam(param, i, t)) return Acad::eInvalidInput;
    point = p.pieces[i].at(t);
    return Acad::eOk;
}

Acad::ErrorStatus AcDbCurve::getParamAtPoint(const AcGePoint3d& point, double& param) const {
    CurvePath p;
    if (!buildPath(p)) return cvdb::kErrDegenerate;
    CurveHit h;
    if (!p.closest(point, false, h)) return Acad::eInvalidInput;
    // The closest point always lies on the curve, so the distance decides whether the given point
    // does too. The limit is ten times the larger of the point tolerance and 1e-9: a tolerance of
    // 1e-6 accepts points up to 1e-5 away.
    if (h.point.distanceTo(point) > std::max(AcGeContext::gTol.equalPoint(), 1e-9) * 10.0)
        return Acad::eInvalidInput;
    param = p.pieces[h.piece].toParam(h.t);
    return Acad::eOk;
}

Acad::ErrorStatus AcDbCurve::getDistAtParam(double param, double& dist) const {
    CurvePath p;
    if (!buildPath(p)) return cvdb::kErrDegenerate;
    unsigned i;
    double t;
    if (!p.pieceAtParam(param, i, t)) return Acad::eInvalidInput;
    // Adds the full length of the pieces before i, then the part of piece i up to t. With lengths
    // 3 and 4, a parameter one unit into the second piece gives 3 + 1 = 4.
    double d = 0.0;
    for (unsigned k = 0; k < i; ++k)
        d += p.pieces[k].length(p.pieces[k].t0, p.pieces[k].t1);
    d += p.pieces[i].length(p.pieces[i].t0, t);
    dist = d;
    return Acad::eOk;
}

Acad::ErrorStatus AcDbCurve::getParamAtDist(double dist, double& param) const {
    CurvePath p;
    if (!buildPath(p) || p.empty()) return cvdb::kErrDegenerate;
    // Tiny negative distances count as rounding noise and are clamped to the start.
    if (dist < -1e-9) return Acad::eInvalidInput;
    double rest = std::max(dist, 0.0);
    for (const CurvePiece& c : p.pieces) {
        const double len = c.length(c.t0, c.t1);
        // The slack lets a distance equal to the total length still land on the end despite
        // rounding, and min keeps it inside the piece. With lengths 3 and 4, distance 5 leaves 2
        // for the second piece, while 8 runs off the end and fails.
        if (rest <= len + 1e-9) {
            param = c.toParam(c.tAtLength(std::min(rest, len)));
            return Acad::eOk;
        }
        rest -= len;
    }
    return Acad::eInvalidInput;
}

Acad::ErrorStatus AcDbCurve::getDistAtPoint(const AcGePoint3d& point, double& dist) const {
    double param;
    const Acad::ErrorStatus es = getParamAtPoint(point, param);
    if (es != Acad::eOk) return es;
    return getDistAtParam(param, dist);
}

Acad::ErrorStatus AcDbCurve::getPointAtDist(double dist, AcGePoint3d& point) const {
    double param;
    const Acad::ErrorStatus es = getParamAtDist(dist, param);
    if (es != Acad::eOk) return es;
    return getPointAtParam(param, point);
}

Acad::ErrorStatus AcDbCurve::getFirstDeriv(double param, AcGeVector3d& firstDeriv) const {
    CurvePath p;
    if (!buildPath(p)) return cvdb::kErrDegenerate;
    unsigned i;
    double t;
    if (!p.pieceAtParam(param, i, t)) return Acad::eInvalidInput;
    const CurvePiece& c = p.pieces[i];
    // Chain rule: deriv is taken with respect to t, but callers expect the rate per parameter. A
    // piece with t from 0 to 10 and parameters from 0 to 1 scales by 10. Equal p0 and p1 would
    // divide by zero, hence the fallback of 1.
    const double scale = (c.p1 != c.p0) ? (c.t1 - c.t0) / (c.p1 - c.p0) : 1.0;
    firstDeriv = c.deriv(t) * scale;
    return Acad::eOk;
}

Acad::ErrorStatus AcDbCurve::getFirstDeriv(const AcGePoint3d& point, AcGeVector3d& firstDeriv) const {
    double param;
    const Acad::ErrorStatus es = getParamAtPoint(point, param);
    if (es != Acad::eOk) return es;
    return getFirstDeriv(param, firstDeriv);
}

Acad::ErrorStatus AcDbCurve::getClosestPointTo(const AcGePoint3d& givenPoint, AcGePoint3d& pointOnCurve,
                                               Adesk::Boolean extend) const {
    CurvePath p;
    if (!buildPath(p)) return cvdb::kErrDegenerate;
    CurveHit h;
    if (!p.closest(givenPoint, extend, h)) return cvdb::kErrDegenerate;
    pointOnCurve = h.point;
    return Acad::eOk;
}

Acad::ErrorStatus AcDbCurve::getClosestPointTo(const AcGePoint3d& givenPoint, const AcGeVector3d& direction,
                                               AcGePoint3d& pointOnCurve, Adesk::Boolean extend) const {
    if (direction.isZeroLength()) return Acad::eInvalidInput;
    CurvePath p;
    if (!buildPath(p)) return cvdb::kErrDegenerate;
    const AcGeVector3d n = direction.normal();
    // Flattens the path along the direction onto a plane through the given point, so that
    // closeness is judged as seen along that direction.
    const CurvePath flat = p.projected(givenPoint, n, n);
    CurveHit h;
    if (!flat.closest(givenPoint, extend, h)) return cvdb::kErrDegenerate;
    // The hit's piece index and t are reused on the original path, so projected must keep pieces
    // and their t values in step with the source.
    pointOnCurve = p.pieces[h.piece].at(h.t);
    return Acad::eOk;
}

Acad::ErrorStatus AcDbCurve::getOrthoProjectedCurve(const AcGePlane& plane,
                                                    AcDbCurve*& projectedCurve) const {
    // Cleared first so that the caller holds null on each failure return.
    projectedCurve = nullptr;
    CurvePath p;
    if (!buildPath(p) || p.empty()) return cvdb::kErrDegenerate;
    const AcGeVector3d n = plane.normal().normal();
    const CurvePath flat = p.projected(plane.pointOnPlane(), n, n);
    projectedCurve = cvdb::curveFromPath(flat, n);
    if (projectedCurve == nullptr) return Acad::eNotApplicable;
    projectedCurve->setPropertiesFrom(this);
    return Acad::eOk;
}

Acad::ErrorStatus AcDbCurve::getOffsetCurves(double, AcDbVoidPtrArray&) const {
    return Acad::eNotImplemented;
}

// Null tells getSplitCurves that this curve type cannot be cut, which it reports as
// eNotApplicable.
AcDbCurve* AcDbCurve::subCurve(double, double) const {
    return nullptr;
}

Acad::ErrorStatus AcDbCurve::getSplitCurves(const AcGeDoubleArray& params,
                                            AcDbVoidPtrArray& curveSegments) const {
    double s, e;
    if (getStartParam(s) != Acad::eOk || getEndParam(e) != Acad::eOk) return cvdb::kErrDegenerate;
    std::vector<double> cuts;
    // The tolerance grows with the parameter range but never drops below 1e-10; a range of 1000
    // gives 1e-7.
    const double eps = 1e-10 * std::max(1.0, std::fabs(e - s));
    for (int i = 0; i < params.length(); ++i) {
        const double q = params[i];
        if (q < s - eps || q > e + eps) return Acad::eInvalidInput;
        // Cuts that overshoot an end by no more than eps are pulled back onto it.
        cuts.push_back(std::clamp(q, s, e));
    }
    std::sort(cuts.begin(), cuts.end());
    std::vector<double> bounds;
    const bool closed = isClosed();
    // A closed curve without cuts falls through to the open case and comes back as one piece from
    // s to e.
    if (closed && !cuts.empty()) {
        // A closed curve starts over at its first cut: n cuts give n pieces.
        for (double c : cuts)
            if (bounds.empty() || c - bounds.back() > eps) bounds.push_back(c);
        // The start and end of a closed curve are the same point, so cuts at both count once.
        if (bounds.size() > 1 && bounds.front() - s <= eps && e - bounds.back() <= eps) bounds.pop_back();
        // One cut gives one piece: the curve from there all the way round.
        const size_t n = bounds.size();
        // Pieces are held here until all of them exist, so a failure frees them and leaves the
        // caller's array untouched.
        std::vector<AcDbCurve*> made;
        for (size_t i = 0; i < n; ++i) {
            const double a = bounds[i];
            // The last piece runs through the seam to the first cut, one full range later. On a
            // range of 0 to 6.28, cuts at 1 and 4 give 1 to 4 and 4 to 7.28, so subCurve must
            // accept an end beyond e.
            double b = (i + 1 < n) ? bounds[i + 1] : bounds[0] + (e - s);
            AcDbCurve* c = subCurve(a, b);
            if (c == nullptr) {
                for (AcDbCurve* m : made)
                    delete m;
                return Acad::eNotApplicable;
            }
            made.push_back(c);
        }
        for (AcDbCurve* m : made)
            curveSegments.append(m);
        return Acad::eOk;
    }
    // Cuts within eps of an end or of the previous bound are skipped, which avoids empty pieces.
    // On 0 to 10, cuts at 0, 4 and 4 leave the bounds 0, 4, 10 and so two pieces.
    bounds.push_back(s);
    for (double c : cuts)
        if (c - bounds.back() > eps && e - c > eps) bounds.push_back(c);
    bounds.push_back(e);
    std::vector<AcDbCurve*> made;
    for (size_t i = 0; i + 1 < bounds.size(); ++i) {
        AcDbCurve* c = subCurve(bounds[i], bounds[i + 1]);
        if (c == nullptr) {
            for (AcDbCurve* m : made)
                delete m;
            return Acad::eNotApplicable;
        }
        made.push_back(c);
    }
    for (AcDbCurve* m : made)
        curveSegments.append(m);
    return Acad::eOk;
}

// One point off the curve fails the whole call before anything is cut. The points may come in any
// order, since the parameter overload sorts them.
Acad::ErrorStatus AcDbCurve::getSplitCurves(const AcGePoint3dArray& points,
                                            AcDbVoidPtrArray& curveSegments) const {
    AcGeDoubleArray params;
    for (int i = 0; i < points.length(); ++i) {
        double q;
        const Acad::ErrorStatus es = getParamAtPoint(points[i], q);
        if (es != Acad::eOk) return es;
        params.append(q);
    }
    return getSplitCurves(params, curveSegments);
}

Acad::ErrorStatus AcDbCurve::getArea(double& area) const {
    CurvePath p;
    if (!buildPath(p) || p.empty()) return cvdb::kErrDegenerate;
    area = cvdb::pathArea(p);
    return Acad::eOk;
}

Acad::ErrorStatus AcDbCurve::getGeomExtents(AcDbExtents& extents) const {
    CurvePath p;
    if (!buildPath(p)) return Acad::eInvalidExtents;
    return cvdb::pathExtents(p, extents);
}

Acad::ErrorStatus AcDbCurve::intersectWith(const AcDbEntity* entity, AcDb::Intersect intType,
                                           AcGePoint3dArray& points, Adesk::GsMarker, Adesk::GsMarker) const {
    // The null plane stands for an intersection without a projection plane; the overload below
    // passes a real one.
    return cvdb::intersectEntities(this, entity, intType, nullptr, points);
}

Acad::ErrorStatus AcDbCurve::intersectWith(const AcDbEntity* entity, AcDb::Intersect intType,
                                           const AcGePlane& projPlane, AcGePoint3dArray& points,
                                           Adesk::GsMarker, Adesk::GsMarker) const {
    return cvdb::intersectEntities(this, entity, intType, &projPlane, points);
}
