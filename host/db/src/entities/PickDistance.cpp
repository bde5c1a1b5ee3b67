#include "db/PickDistance.h"

#include <algorithm>
#include <cmath>

#include "CurvePath.h"
#include "EntityGeometry.h"
#include "db/AcDbCurve.h"
#include "db/AcDbHatch.h"
#include "db/AcDbMText.h"
#include "db/AcDbPoint.h"
#include "db/AcDbRegion.h"
#include "db/AcDbSolid.h"
#include "db/AcDbText.h"

namespace cvdb {

namespace {

constexpr int kMaxDepth = 8;

double flatDistance(const AcGePoint3d& a, const AcGePoint3d& p) {
    return std::hypot(a.x - p.x, a.y - p.y);
}

// Distance in the XY plane from p to the pieces of a path.
double pathDistance(const CurvePath& path, const AcGePoint3d& p) {
    const CurvePath flat = path.projected(AcGePoint3d(0, 0, p.z), AcGeVector3d::kZAxis, AcGeVector3d::kZAxis);
    CurveHit hit;
    if (!flat.closest(p, false, hit)) return kInf;
    return flatDistance(hit.point, p);
}

// Whether p lies in the area the closed loops of a path enclose, seen along
// z (even-odd: a loop inside another is a hole).
bool enclosed(const CurvePath& path, const AcGePoint3d& p) {
    bool in = false;
    for (const CurvePiece& piece : path.pieces) {
        const int steps = piece.kind == CurvePiece::kSeg ? 1 : 64;
        AcGePoint3d a = piece.at(piece.t0);
        for (int k = 1; k <= steps; ++k) {
            const AcGePoint3d b = piece.at(piece.t0 + (piece.t1 - piece.t0) * k / steps);
            if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) in = !in;
            a = b;
        }
    }
    return in;
}

// Distance from p to the nearest line of a hatch's pattern (dashes taken as
// drawn through); 0 for a pattern too dense to tell its lines apart.
double patternDistance(const AcDbHatch* hatch, const AcGePoint3d& p) {
    double best = kInf;
    for (int i = 0; i < hatch->numPatternDefinitions(); ++i) {
        double angle = 0, bx = 0, by = 0, ox = 0, oy = 0;
        AcGeDoubleArray dashes;
        if (hatch->getPatternDefinitionAt(i, angle, bx, by, ox, oy, dashes) != Acad::eOk) continue;
        const double nx = -std::sin(angle), ny = std::cos(angle);
        const double gap = std::fabs(ox * nx + oy * ny);
        const double across = (p.x - bx) * nx + (p.y - by) * ny;
        best = std::min(best, gap > 1e-12 ? std::fabs(std::remainder(across, gap)) : 0.0);
    }
    return best;
}

bool measure(const AcDbEntity* entity, const AcGePoint3d& p, double& d, int depth) {
    if (entity == nullptr || depth > kMaxDepth) return false;
    if (const AcDbCurve* c = AcDbCurve::cast(entity)) {
        AcGePoint3d on;
        if (c->getClosestPointTo(p, AcGeVector3d::kZAxis, on, false) != Acad::eOk &&
            c->getClosestPointTo(p, on, false) != Acad::eOk)
            return false;
        d = flatDistance(on, p);
        return true;
    }
    if (const AcDbPoint* point = AcDbPoint::cast(entity)) {
        d = flatDistance(point->position(), p);
        return true;
    }
    const bool filled = AcDbText::cast(entity) || AcDbMText::cast(entity) || AcDbSolid::cast(entity);
    const AcDbHatch* hatch = AcDbHatch::cast(entity);
    if (filled || hatch || AcDbRegion::cast(entity)) {
        CurvePath outline;
        if (!entityPath(entity, outline) || outline.empty()) return false;
        d = pathDistance(outline, p);
        if ((filled || hatch) && enclosed(outline, p)) {
            const bool pattern =
                hatch && !hatch->isSolidFill() && hatch->normal().isCodirectionalTo(AcGeVector3d::kZAxis);
            d = pattern ? std::min(d, patternDistance(hatch, p)) : 0.0;
        }
        return true;
    }
    // Block references, dimensions and the like: the nearest of their parts.
    bool any = false;
    double best = kInf;
    forEachExplodedPart(entity, [&](const AcDbEntity* part) {
        double sub = 0;
        if (measure(part, p, sub, depth + 1)) {
            best = std::min(best, sub);
            any = true;
        }
    });
    if (any) d = best;
    return any;
}

} // namespace

bool drawnDistance(const AcDbEntity* entity, const AcGePoint3d& p, double& d) {
    return measure(entity, p, d, 0);
}

} // namespace cvdb
