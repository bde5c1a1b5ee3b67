#include "db/PickDistance.h"

#include <algorithm>
#include <cmath>

#include "CurvePath.h"
#include "EntityGeometry.h"
#include "DbImpl.h"
#include "db/AcDb3dSolid.h"
#include "db/AcDbAttribute.h"
#include "db/AcDbAttributeDefinition.h"
#include "db/AcDbCurve.h"
#include "db/AcDbHatch.h"
#include "db/AcDbMText.h"
#include "db/AcDbPoint.h"
#include "db/AcDbPolyFaceMesh.h"
#include "db/AcDbRegion.h"
#include "db/AcDbSolid.h"
#include "db/AcDbText.h"
#include "db/GiRecorder.h"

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

// A line family of a hatch's pattern as seen along z from whatever plane
// the hatch lies in: a point of one of its lines, the unit normal to its
// lines and their gap in the XY plane. False when the family is seen on edge.
struct FlatFamily {
    double bx = 0, by = 0, nx = 0, ny = 0, gap = 0;
};

bool flatFamily(const AcDbHatch* hatch, int i, FlatFamily& f) {
    double angle = 0, bx = 0, by = 0, ox = 0, oy = 0;
    AcGeDoubleArray dashes;
    if (hatch->getPatternDefinitionAt(i, angle, bx, by, ox, oy, dashes) != Acad::eOk) return false;
    const AcGeVector3d n = hatch->normal();
    const AcGeVector3d along = ocsDirection(angle, n);
    const AcGePoint3d base = ocsToWcs(AcGePoint3d(bx, by, hatch->elevation()), n);
    const AcGeVector3d offset = ocsToWcs(AcGeVector3d(ox, oy, 0.0), n);
    const double len = std::hypot(along.x, along.y);
    if (!(len > 1e-9)) return false;
    f.bx = base.x;
    f.by = base.y;
    f.nx = -along.y / len;
    f.ny = along.x / len;
    f.gap = std::fabs(offset.x * f.nx + offset.y * f.ny);
    return true;
}

// Distance in the XY plane from p to the nearest line of a hatch's pattern
// (dashes taken as drawn through); 0 for a pattern too dense to tell its
// lines apart or seen on edge.
double patternDistance(const AcDbHatch* hatch, const AcGePoint3d& p) {
    double best = kInf;
    for (int i = 0; i < hatch->numPatternDefinitions(); ++i) {
        FlatFamily f;
        if (!flatFamily(hatch, i, f)) return 0.0;
        const double across = (p.x - f.bx) * f.nx + (p.y - f.by) * f.ny;
        best = std::min(best, f.gap > 1e-12 ? std::fabs(std::remainder(across, f.gap)) : 0.0);
    }
    return best;
}

// Distance in the XY plane from p to the lines and circles an entity draws
// (a solid body's edges and outlines): what shows on the screen is what a
// pick meets, not the box about it (a body standing at a slant to the view
// has a box far wider than it). False where it draws none.
bool drawnWires(const AcDbEntity* entity, const AcGePoint3d& p, double& d) {
    cvgi::WorldDraw world;
    cvgi::ViewportDraw viewport(AcGePoint2d(0, 0), AcGePoint2d(1, 1));
    cvgi::drawEntity(const_cast<AcDbEntity*>(entity), world, viewport);
    CurvePath path;
    for (const std::vector<cvgi::Primitive>* list : {&world.primitives(), &viewport.primitives()})
        for (const cvgi::Primitive& prim : *list) {
            if (prim.kind == cvgi::Primitive::Kind::Polyline || prim.kind == cvgi::Primitive::Kind::Polygon) {
                const size_t n = prim.points.size();
                for (size_t i = 0; i + 1 < n; ++i)
                    path.add(CurvePiece::seg(prim.points[i], prim.points[i + 1], 0.0, 1.0));
                if (n == 1) path.add(CurvePiece::seg(prim.points[0], prim.points[0], 0.0, 1.0));
                if (prim.kind == cvgi::Primitive::Kind::Polygon && n > 2)
                    path.add(CurvePiece::seg(prim.points[n - 1], prim.points[0], 0.0, 1.0));
            } else if (prim.kind == cvgi::Primitive::Kind::Circle ||
                       prim.kind == cvgi::Primitive::Kind::Arc) {
                AcGeVector3d n = prim.normal.length() > 1e-12 ? prim.normal.normal() : AcGeVector3d::kZAxis;
                AcGeVector3d u = prim.kind == cvgi::Primitive::Kind::Arc && prim.direction.length() > 1e-12
                                     ? prim.direction.normal()
                                     : n.perpVector().normal();
                const AcGeVector3d v = n.crossProduct(u).normal();
                const double sweep = prim.kind == cvgi::Primitive::Kind::Arc ? prim.sweep : AcGe::kTwoPi;
                path.add(CurvePiece::conic(prim.center, u * prim.radius, v * prim.radius,
                                           std::min(0.0, sweep), std::max(0.0, sweep), 0.0, 1.0));
            }
        }
    if (path.empty()) return false;
    d = pathDistance(path, p);
    return std::isfinite(d);
}

// `lines` is the distance to what the entity draws as lines and points:
// texts, solids and hatches cover an area and draw none.
bool measure(const AcDbEntity* entity, const AcGePoint3d& p, double& d, double& lines, int depth) {
    if (entity == nullptr || depth > kMaxDepth) return false;
    lines = kInf;
    // Invisible attribute definitions and attributes do not show (the groups
    // hide their definitions this way): a pick meets nothing of them, so the
    // box of a group's hidden texts does not take a pick beside its lines.
    const AcDbAttributeDefinition* def = AcDbAttributeDefinition::cast(entity);
    const AcDbAttribute* attribute = AcDbAttribute::cast(entity);
    if ((def && def->isInvisible()) || (attribute && attribute->isInvisible())) {
        d = kInf;
        return true;
    }
    // A mesh shows its visible edges alone, not its extents box, whose
    // corners turn with the drawing; one that shows none (a region that only
    // hides what lies behind it) has nothing a pick can meet.
    if (const AcDbPolyFaceMesh* mesh = AcDbPolyFaceMesh::cast(entity)) {
        CurvePath edges;
        d = lines = AcDbImpl::faceEdges(mesh, edges, false) ? pathDistance(edges, p) : kInf;
        return true;
    }
    if (const AcDbCurve* c = AcDbCurve::cast(entity)) {
        AcGePoint3d on;
        if (c->getClosestPointTo(p, AcGeVector3d::kZAxis, on, false) != Acad::eOk &&
            c->getClosestPointTo(p, on, false) != Acad::eOk)
            return false;
        d = lines = flatDistance(on, p);
        return true;
    }
    if (const AcDbPoint* point = AcDbPoint::cast(entity)) {
        d = lines = flatDistance(point->position(), p);
        return true;
    }
    const bool filled = AcDbText::cast(entity) || AcDbMText::cast(entity) || AcDbSolid::cast(entity);
    const AcDbHatch* hatch = AcDbHatch::cast(entity);
    if (filled || hatch || AcDbRegion::cast(entity)) {
        CurvePath outline;
        if (!entityPath(entity, outline) || outline.empty()) return false;
        d = pathDistance(outline, p);
        if ((filled || hatch) && enclosed(outline, p)) {
            const bool pattern = hatch && !hatch->isSolidFill();
            d = pattern ? std::min(d, patternDistance(hatch, p)) : 0.0;
        }
        if (!filled && !hatch) lines = d;
        return true;
    }
    // Block references, dimensions and the like: the nearest of their parts.
    bool any = false;
    double best = kInf;
    forEachExplodedPart(entity, [&](const AcDbEntity* part) {
        double sub = 0, subLines = kInf;
        if (measure(part, p, sub, subLines, depth + 1)) {
            best = std::min(best, sub);
            lines = std::min(lines, subLines);
            any = true;
        }
    });
    if (any) {
        d = best;
        return true;
    }
    // A solid body is measured by what it draws.
    if (AcDb3dSolid::cast(entity) && drawnWires(entity, p, d)) {
        lines = d;
        return true;
    }
    return false;
}

} // namespace

bool drawnDistance(const AcDbEntity* entity, const AcGePoint3d& p, double& d, double* toLines) {
    double lines = kInf;
    const bool found = measure(entity, p, d, lines, 0);
    if (toLines) *toLines = found ? lines : kInf;
    return found;
}

namespace {

// A selection window flattened onto z = 0, with the tolerance within which a
// point counts as on its edge (corners typed in a turned UCS are rounded).
struct Window {
    std::vector<AcGePoint3d> pts;
    bool closed = true;
    double tol = 0;
    CurvePath path;
};

// What a look at an entity found: some of it inside or on the window, some
// of it outside.
struct Seen {
    bool in = false;
    bool out = false;
};

double edgeDistance(const Window& w, const AcGePoint3d& p) {
    const size_t n = w.pts.size();
    if (n == 1) return flatDistance(w.pts[0], p);
    double best = kInf;
    const size_t edges = w.closed ? n : n - 1;
    for (size_t i = 0; i < edges; ++i) {
        const AcGePoint3d& a = w.pts[i];
        const AcGePoint3d& b = w.pts[(i + 1) % n];
        const double dx = b.x - a.x, dy = b.y - a.y, len2 = dx * dx + dy * dy;
        const double t = len2 > 0 ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / len2, 0.0, 1.0) : 0.0;
        best = std::min(best, std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy)));
    }
    return best;
}

// Inside the polygon or on its edge; on the line for a fence.
bool covers(const Window& w, const AcGePoint3d& p) {
    if (edgeDistance(w, p) <= w.tol) return true;
    if (!w.closed) return false;
    bool in = false;
    for (size_t i = 0, j = w.pts.size() - 1; i < w.pts.size(); j = i++) {
        const AcGePoint3d& a = w.pts[i];
        const AcGePoint3d& b = w.pts[j];
        if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) in = !in;
    }
    return in;
}

// Looks along a flat path. Between two points where a piece meets the
// window's edge it lies wholly inside or wholly outside, so the piece's ends,
// those points and one point between each two of them tell all.
void look(const Window& w, const CurvePath& flat, Seen& seen) {
    std::vector<CurveHit> hits;
    flat.intersect(w.path, false, false, hits);
    if (!hits.empty()) seen.in = true;
    std::vector<std::vector<double>> cuts(flat.pieces.size());
    for (const CurveHit& h : hits)
        cuts[h.piece].push_back(h.t);
    for (size_t i = 0; i < flat.pieces.size(); ++i) {
        const CurvePiece& piece = flat.pieces[i];
        // A construction line or a ray runs on beyond any window.
        if (piece.extStart || piece.extEnd) seen.out = true;
        const double lo = std::min(piece.t0, piece.t1), hi = std::max(piece.t0, piece.t1);
        std::vector<double>& ts = cuts[i];
        for (double& t : ts)
            t = std::clamp(t, lo, hi);
        ts.push_back(lo);
        ts.push_back(hi);
        std::sort(ts.begin(), ts.end());
        auto probe = [&](double t) { (covers(w, piece.at(t)) ? seen.in : seen.out) = true; };
        for (size_t k = 0; k < ts.size(); ++k) {
            probe(ts[k]);
            if (k > 0) probe((ts[k - 1] + ts[k]) / 2);
        }
    }
    // A fence lying along a curve meets it without crossing it.
    if (!w.closed && !seen.in) {
        for (const AcGePoint3d& v : w.pts) {
            CurveHit hit;
            if (flat.closest(v, false, hit) && flatDistance(hit.point, v) <= w.tol) seen.in = true;
        }
    }
}

// Whether a line of a hatch's pattern runs through a window that lies
// within the hatch's area: the window's corners, measured across a family of
// lines, span one of its lines.
bool meetsPattern(const AcDbHatch* hatch, const Window& w) {
    for (int i = 0; i < hatch->numPatternDefinitions(); ++i) {
        FlatFamily f;
        if (!flatFamily(hatch, i, f) || !(f.gap > 1e-12)) return true;
        double lo = kInf, hi = -kInf;
        for (const AcGePoint3d& p : w.pts) {
            const double across = ((p.x - f.bx) * f.nx + (p.y - f.by) * f.ny) / f.gap;
            lo = std::min(lo, across);
            hi = std::max(hi, across);
        }
        if (std::floor(hi) >= std::ceil(lo)) return true;
    }
    return false;
}

bool fit(const AcDbEntity* entity, const Window& w, Seen& seen, int depth) {
    if (entity == nullptr || depth > kMaxDepth) return false;
    if (const AcDbPoint* point = AcDbPoint::cast(entity)) {
        (covers(w, point->position()) ? seen.in : seen.out) = true;
        return true;
    }
    // A mesh by the edges of its faces, shown or hidden, so that a window
    // takes a region that hides what lies behind it by where it lies.
    if (const AcDbPolyFaceMesh* mesh = AcDbPolyFaceMesh::cast(entity)) {
        CurvePath edges;
        if (!AcDbImpl::faceEdges(mesh, edges, true)) return false;
        look(w, edges.projected(AcGePoint3d::kOrigin, AcGeVector3d::kZAxis, AcGeVector3d::kZAxis), seen);
        return true;
    }
    const bool filled = AcDbText::cast(entity) || AcDbMText::cast(entity) || AcDbSolid::cast(entity);
    const AcDbHatch* hatch = AcDbHatch::cast(entity);
    if (AcDbCurve::cast(entity) || filled || hatch || AcDbRegion::cast(entity)) {
        CurvePath path;
        if (!entityPath(entity, path) || path.empty()) return false;
        const CurvePath flat =
            path.projected(AcGePoint3d::kOrigin, AcGeVector3d::kZAxis, AcGeVector3d::kZAxis);
        Seen own;
        look(w, flat, own);
        // A window within a filled area (or a fence drawn within it) lies
        // over the fill; within a pattern only where a line of it runs.
        if (!own.in && (filled || hatch) && enclosed(flat, w.pts.front())) {
            const bool pattern = hatch && !hatch->isSolidFill();
            if (!pattern || meetsPattern(hatch, w)) own.in = true;
        }
        seen.in = seen.in || own.in;
        seen.out = seen.out || own.out;
        return true;
    }
    // Block references, dimensions and the like: by their parts.
    bool any = false;
    forEachExplodedPart(entity, [&](const AcDbEntity* part) {
        if (fit(part, w, seen, depth + 1)) any = true;
    });
    return any;
}

} // namespace

bool drawnInWindow(const AcDbEntity* entity, const std::vector<AcGePoint3d>& window, bool closed,
                   WindowFit& result) {
    if (entity == nullptr || window.empty()) return false;
    Window w;
    w.closed = closed && window.size() >= 3;
    double size = 0;
    for (const AcGePoint3d& p : window) {
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) return false;
        w.pts.emplace_back(p.x, p.y, 0.0);
        size = std::max({size, std::fabs(p.x), std::fabs(p.y)});
    }
    w.tol = 1e-9 * (1 + size);
    const size_t n = w.pts.size(), edges = w.closed ? n : n - 1;
    for (size_t i = 0; i < edges; ++i)
        w.path.add(CurvePiece::seg(w.pts[i], w.pts[(i + 1) % n], 0.0, 1.0));
    Seen seen;
    if (!fit(entity, w, seen, 0)) return false;
    result = !seen.in                  ? WindowFit::Outside
             : (seen.out || !w.closed) ? WindowFit::Crossing
                                       : WindowFit::Inside;
    return true;
}

} // namespace cvdb
