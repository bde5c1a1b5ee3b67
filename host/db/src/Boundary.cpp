// Boundary detection: the curves near a point are split at their
// intersections and at the end points of the others (overlaps and
// T-junctions), joined into a planar graph, stripped of dangling edges, and
// its faces are traced with the edges in angular order around each vertex.
// The boundary is the smallest counter-clockwise face around the point; the
// islands are the other connected parts of the graph inside it.
#include "db/Boundary.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <numeric>
#include <unordered_map>

#include "DbImpl.h"
#include "entities/CurvePath.h"
#include "entities/EntityGeometry.h"
#include "entities/Nurbs2d.h"
#include "db/AcDbAttributeDefinition.h"
#include "db/AcDbCurve.h"
#include "db/AcDbExtents.h"
#include "db/AcDbMText.h"
#include "db/AcDbSpline.h"
#include "db/AcDbText.h"
#include "db/AcDbSymbolTable.h"

namespace cvdb {

namespace {

struct Box {
    double x0 = kInf, y0 = kInf, x1 = -kInf, y1 = -kInf;
    void add(double x, double y) {
        x0 = std::min(x0, x);
        y0 = std::min(y0, y);
        x1 = std::max(x1, x);
        y1 = std::max(y1, y);
    }
    void add(const Box& b) {
        add(b.x0, b.y0);
        add(b.x1, b.y1);
    }
    bool valid() const { return x0 <= x1 && y0 <= y1; }
    bool overlaps(const Box& b, double tol) const {
        return x0 <= b.x1 + tol && b.x0 <= x1 + tol && y0 <= b.y1 + tol && b.y0 <= y1 + tol;
    }
    bool inside(const Box& outer, double margin) const {
        return x0 > outer.x0 + margin && y0 > outer.y0 + margin && x1 < outer.x1 - margin &&
               y1 < outer.y1 - margin;
    }
    bool contains(const Box& b) const { return b.x0 >= x0 && b.y0 >= y0 && b.x1 <= x1 && b.y1 <= y1; }
};

// Bounding box of a piece (arcs: their extreme points).
Box pieceBox(const CurvePiece& p) {
    Box b;
    if (p.kind == CurvePiece::kSeg) {
        const AcGePoint3d a = p.at(p.t0), c = p.at(p.t1);
        b.add(a.x, a.y);
        b.add(c.x, c.y);
        return b;
    }
    const AcGePoint3d a = p.at(p.t0), c = p.at(p.t1);
    b.add(a.x, a.y);
    b.add(c.x, c.y);
    // Extremes of c + u cos t + v sin t in x and y: tan t = v/u per axis.
    for (int axis = 0; axis < 2; ++axis) {
        const double uu = axis == 0 ? p.u.x : p.u.y, vv = axis == 0 ? p.v.x : p.v.y;
        const double t = std::atan2(vv, uu);
        for (int k = -8; k <= 8; ++k) {
            const double tt = t + k * AcGe::kPi;
            if (tt >= p.t0 && tt <= p.t1) {
                const AcGePoint3d q = p.at(tt);
                b.add(q.x, q.y);
            }
        }
    }
    return b;
}

// The same piece run backwards.
CurvePiece reversed(const CurvePiece& p) {
    if (p.kind == CurvePiece::kSeg) return CurvePiece::seg(p.at(p.t1), p.at(p.t0), p.p1, p.p0);
    return CurvePiece::conic(p.c, p.u, -p.v, -p.t1, -p.t0, p.p1, p.p0);
}

CurvePiece subPiece(const CurvePiece& p, double a, double b) {
    if (p.kind == CurvePiece::kSeg) return CurvePiece::seg(p.at(a), p.at(b), p.toParam(a), p.toParam(b));
    return CurvePiece::conic(p.c, p.u, p.v, a, b, p.toParam(a), p.toParam(b));
}

// A piece flattened onto the XY plane.
CurvePiece flatten(CurvePiece p) {
    p.c.z = 0.0;
    p.u.z = 0.0;
    p.v.z = 0.0;
    return p;
}

double dist(const AcGePoint3d& a, const AcGePoint3d& b) {
    return std::hypot(a.x - b.x, a.y - b.y);
}

// Adds the Green's-theorem integrals of one piece (in its direction); the
// integrands are polynomials in t or in cos t, sin t, which the quadrature
// on short spans integrates to rounding.
void addPiece(const CurvePiece& p, PlaneIntegrals& in) {
    const int spans =
        p.kind == CurvePiece::kSeg ? 1 : std::max(1, static_cast<int>(std::ceil((p.t1 - p.t0) / 0.4)));
    const double h = (p.t1 - p.t0) / spans;
    for (int s = 0; s < spans; ++s) {
        const double a = p.t0 + s * h;
        for (int k = 0; k < 8; ++k) {
            const double t = a + h * (kGx[k] + 1.0) / 2.0;
            const double w = kGw[k] * h / 2.0;
            const AcGePoint3d q = p.at(t);
            const AcGeVector3d d = p.deriv(t);
            const double x = q.x, y = q.y;
            in.area += w * (x * d.y - y * d.x) / 2.0;
            in.sx += w * x * x * d.y / 2.0;
            in.sy -= w * y * y * d.x / 2.0;
            in.iyy += w * x * x * x * d.y / 3.0;
            in.ixx -= w * y * y * y * d.x / 3.0;
            in.ixy += w * x * x * y * d.y / 2.0;
        }
    }
    in.perimeter += p.length(p.t0, p.t1);
}

// Far from the origin the integrands cancel: the pieces are taken about a
// point of their own.
double piecesArea(const std::vector<CurvePiece>& pieces) {
    PlaneIntegrals in;
    if (pieces.empty()) return 0.0;
    const AcGeVector3d o = pieces.front().at(pieces.front().t0).asVector();
    for (CurvePiece p : pieces) {
        p.c -= o;
        addPiece(p, in);
    }
    return in.area;
}

// Polygon through the pieces (arcs sampled every few degrees), for the
// point-in-loop tests.
std::vector<AcGePoint2d> polygonOf(const std::vector<CurvePiece>& pieces) {
    std::vector<AcGePoint2d> poly;
    for (const CurvePiece& p : pieces) {
        const int n = p.kind == CurvePiece::kSeg ? 1 : std::max(2, static_cast<int>((p.t1 - p.t0) / 0.05));
        for (int i = 0; i < n; ++i) {
            const AcGePoint3d q = p.at(p.t0 + (p.t1 - p.t0) * i / n);
            poly.emplace_back(q.x, q.y);
        }
    }
    return poly;
}

bool insidePolygon(const std::vector<AcGePoint2d>& poly, const AcGePoint2d& pt) {
    bool in = false;
    const size_t n = poly.size();
    for (size_t i = 0, j = n - 1; i < n; j = i++) {
        const AcGePoint2d& a = poly[i];
        const AcGePoint2d& b = poly[j];
        if ((a.y > pt.y) != (b.y > pt.y) && pt.x < (b.x - a.x) * (pt.y - a.y) / (b.y - a.y) + a.x) in = !in;
    }
    return in;
}

// A path as polyline vertices with bulges: lines and circular arcs exactly;
// an elliptical piece as circular arcs through the start, middle and end of
// short spans of it (much closer than chords).
void toBulges(const CurvePath& path, std::vector<AcGePoint2d>& pts, std::vector<double>& bulges) {
    for (const CurvePiece& p : path.pieces) {
        if (p.kind == CurvePiece::kSeg) {
            const AcGePoint3d a = p.at(p.t0);
            pts.emplace_back(a.x, a.y);
            bulges.push_back(0.0);
            continue;
        }
        const double lu = p.u.length(), lv = p.v.length();
        const bool circle =
            std::fabs(lu - lv) <= 1e-9 * lu && std::fabs(p.u.dotProduct(p.v)) <= 1e-9 * lu * lv;
        const double sweep = p.t1 - p.t0;
        const int spans = circle ? static_cast<int>(std::ceil(sweep / (AcGe::kPi + 1e-9)))
                                 : std::max(4, static_cast<int>(std::ceil(sweep / AcGe::kTwoPi * 96.0)));
        for (int k = 0; k < spans; ++k) {
            const double ta = p.t0 + sweep * k / spans, tb = p.t0 + sweep * (k + 1) / spans;
            const AcGePoint3d a = p.at(ta), b = p.at(tb), m = p.at((ta + tb) / 2.0);
            const double dx = b.x - a.x, dy = b.y - a.y, len2 = dx * dx + dy * dy;
            // The bulge of the arc through a, m and b: minus twice the sagitta over the chord.
            const double cross = dx * (m.y - a.y) - dy * (m.x - a.x);
            pts.emplace_back(a.x, a.y);
            bulges.push_back(len2 > 0.0 ? -2.0 * cross / len2 : 0.0);
        }
    }
}

// Where a spline meets the curve of a neighbouring piece, near the chord
// cut v and the spline parameter t: alternately the spline's point nearest
// the neighbour's and the neighbour's nearest the spline's. False when it
// does not settle close to v.
bool splineMeets(const Nurbs2d& spline, const CurvePiece& other, const AcGePoint3d& v, double& t,
                 AcGePoint2d& at) {
    const double lo = spline.startParam(), hi = spline.endParam(), h = (hi - lo) * 1e-7;
    auto point = [&](double u) { return nurbsPoint(spline, std::clamp(u, lo, hi)); };
    CurvePath one;
    one.add(other);
    AcGePoint2d q(v.x, v.y);
    double scale = 0.0;
    for (const AcGePoint2d& c : spline.ctrl)
        scale = std::max({scale, std::fabs(c.x), std::fabs(c.y)});
    const double eps = std::max(1e-12, 1e-14 * scale);
    for (int iter = 0; iter < 100; ++iter) {
        for (int j = 0; j < 8; ++j) { // Newton: (S(t) - q) . S'(t) = 0
            const AcGePoint2d s = point(t);
            const AcGeVector2d d = (point(t + h) - point(t - h)) / (2.0 * h);
            const double dd = d.dotProduct(d);
            if (!(dd > 0.0)) return false;
            t = std::clamp(t - (s - q).dotProduct(d) / dd, lo, hi);
        }
        const AcGePoint2d s = point(t);
        CurveHit hit;
        if (!one.closest(AcGePoint3d(s.x, s.y, 0.0), true, hit)) return false;
        q = AcGePoint2d(hit.point.x, hit.point.y);
        if (s.distanceTo(q) <= eps) {
            at = q;
            // Close to the chord's cut (within the chords' distance from the spline).
            return at.distanceTo(AcGePoint2d(v.x, v.y)) <= 1e-2 * std::max(1.0, scale);
        }
    }
    return false;
}

// Moves the start or the end of a line or conic edge to p (on its curve).
void moveEdgeEnd(LoopEdge& e, bool start, const AcGePoint2d& p) {
    if (e.kind == LoopEdge::kLine) {
        const AcGePoint2d a = e.c + e.u * e.t0, b = e.c + e.u * e.t1;
        e.c = start ? p : a;
        e.u = (start ? b : p) - e.c;
        e.t0 = 0.0;
        e.t1 = 1.0;
    } else if (e.kind == LoopEdge::kConic) {
        const AcGeVector2d w = p - e.c;
        const double det = e.u.x * e.v.y - e.u.y * e.v.x;
        if (det == 0.0) return;
        const double c = (w.x * e.v.y - w.y * e.v.x) / det, s = (e.u.x * w.y - e.u.y * w.x) / det;
        double& t = start ? e.t0 : e.t1;
        const double u = std::atan2(s, c);
        t = u + AcGe::kTwoPi * std::round((t - u) / AcGe::kTwoPi);
    }
}

struct Curve {
    AcDbObjectId id;
    std::vector<CurvePiece> pieces;
    std::shared_ptr<const Nurbs2d> spline; // a spline's own definition (its pieces are chords along it)
    double z = 0.0;                        // its height above the tracing plane; NaN when not parallel to it
};

// The tracing plane: world coordinates into the plane's own, by the
// arbitrary-axis rule (the world's XY plane keeps the world's coordinates).
class Plane {
public:
    explicit Plane(const AcGeVector3d& normal) {
        const AcGeVector3d n = unitNormal(normal);
        if (n.x == 0.0 && n.y == 0.0 && n.z > 0.0) return;
        m_world = false;
        AcGeVector3d x, y;
        planeAxes(n, x, y);
        m_toPlane.setCoordSystem(AcGePoint3d::kOrigin, x, y, n);
        m_toPlane.transposeIt();
    }
    void apply(CurvePiece& p) const {
        if (!m_world) p.transformBy(m_toPlane);
    }
    AcGePoint3d apply(const AcGePoint3d& p) const { return m_world ? p : m_toPlane * p; }
    bool world() const { return m_world; }
    // A box of world extents as a box in the plane holding them.
    void addBox(const AcGePoint3d& lo, const AcGePoint3d& hi, Box& box) const {
        for (int k = 0; k < 8; ++k) {
            const AcGePoint3d q =
                apply(AcGePoint3d(k & 1 ? hi.x : lo.x, k & 2 ? hi.y : lo.y, k & 4 ? hi.z : lo.z));
            box.add(q.x, q.y);
        }
    }

private:
    bool m_world = true;
    AcGeMatrix3d m_toPlane;
};

// The one height of pieces that lie in a plane parallel to the tracing
// plane; NaN when they do not.
double commonHeight(const std::vector<CurvePiece>& pieces) {
    double z = std::numeric_limits<double>::quiet_NaN(), size = 1.0;
    for (const CurvePiece& p : pieces)
        size = std::max(
            {size, std::fabs(p.c.x), std::fabs(p.c.y), std::fabs(p.c.z), p.u.length(), p.v.length()});
    const double tol = 1e-9 * size;
    for (const CurvePiece& p : pieces) {
        if (std::fabs(p.u.z) > tol || std::fabs(p.v.z) > tol) return std::numeric_limits<double>::quiet_NaN();
        if (std::isnan(z)) z = p.c.z;
        if (std::fabs(p.c.z - z) > tol) return std::numeric_limits<double>::quiet_NaN();
    }
    return z;
}

struct Source {
    CurvePiece piece;
    size_t curve;
    Box box;
    std::vector<double> cuts;
};

struct GraphEdge {
    int v0, v1;
    CurvePiece piece; // from v0 to v1
    AcDbObjectId id;
    size_t curve = 0;
    bool alive = true;
};

// An exact edge from a line or conic piece.
LoopEdge pieceEdge(const CurvePiece& p) {
    LoopEdge e;
    if (p.kind == CurvePiece::kSeg) {
        const AcGePoint3d a = p.at(p.t0), b = p.at(p.t1);
        e.kind = LoopEdge::kLine;
        e.c = AcGePoint2d(a.x, a.y);
        e.u = AcGeVector2d(b.x - a.x, b.y - a.y);
        e.t0 = 0.0;
        e.t1 = 1.0;
        return e;
    }
    e.kind = LoopEdge::kConic;
    e.c = AcGePoint2d(p.c.x, p.c.y);
    e.u = AcGeVector2d(p.u.x, p.u.y);
    e.v = AcGeVector2d(p.v.x, p.v.y);
    e.t0 = p.t0;
    e.t1 = p.t1;
    return e;
}

// The planar graph of a set of curves and the faces of it.
class Arrangement {
public:
    Arrangement(const std::vector<const Curve*>& curves, double tol) : m_tol(tol) {
        for (size_t c = 0; c < curves.size(); ++c)
            for (const CurvePiece& raw : curves[c]->pieces) {
                CurvePiece p = flatten(raw);
                if (p.kind == CurvePiece::kSeg && (p.extStart || p.extEnd)) continue;
                if (p.kind == CurvePiece::kSeg && p.u.length() * (p.t1 - p.t0) <= tol) continue;
                m_src.push_back({p, c, pieceBox(p), {}});
            }
        m_ids.reserve(curves.size());
        for (const Curve* c : curves) {
            m_ids.push_back(c->id);
            m_splines.push_back(c->spline.get());
            m_heights.push_back(c->z);
        }
        split();
        build();
        prune();
        trace();
    }

    BoundaryStatus locate(const AcGePoint2d& pt, bool islands, Boundary& out, Box& faceBox) const {
        const AcGePoint3d p3(pt.x, pt.y, 0.0);
        for (const GraphEdge& e : m_edges) {
            const Box eb = pieceBox(e.piece);
            if (pt.x < eb.x0 - m_tol || pt.x > eb.x1 + m_tol || pt.y < eb.y0 - m_tol || pt.y > eb.y1 + m_tol)
                continue;
            CurvePath one;
            one.add(e.piece);
            CurveHit hit;
            if (one.closest(p3, false, hit) && dist(hit.point, p3) <= m_tol) return BoundaryStatus::kOnCurve;
        }
        int best = -1;
        for (size_t f = 0; f < m_faces.size(); ++f) {
            const Face& face = m_faces[f];
            if (face.area <= m_tol * m_tol) continue;
            if (pt.x < face.box.x0 || pt.x > face.box.x1 || pt.y < face.box.y0 || pt.y > face.box.y1)
                continue;
            if (!insidePolygon(polygon(face), pt)) continue;
            if (best < 0 || face.area < m_faces[best].area) best = static_cast<int>(f);
        }
        if (best < 0) return BoundaryStatus::kNone;
        const Face& face = m_faces[best];
        faceBox = face.box;
        out = Boundary();
        loopOf(face, out.outer);
        if (!islands) return BoundaryStatus::kFound;
        // Other connected parts whose outer cycle lies inside the boundary.
        std::vector<int> outerFace(m_componentCount, -1);
        for (size_t f = 0; f < m_faces.size(); ++f) {
            const int c = m_faces[f].component;
            if (m_faces[f].area < 0 && (outerFace[c] < 0 || m_faces[f].area < m_faces[outerFace[c]].area))
                outerFace[c] = static_cast<int>(f);
        }
        struct Found {
            int face;
            AcGePoint2d probe;
        };
        std::vector<Found> found;
        for (int c = 0; c < m_componentCount; ++c) {
            if (c == face.component || outerFace[c] < 0) continue;
            const Face& isl = m_faces[outerFace[c]];
            if (!face.box.contains(isl.box)) continue;
            const AcGePoint3d probe =
                m_edges[isl.halfEdges.front() / 2].piece.at(m_edges[isl.halfEdges.front() / 2].piece.t0);
            if (!insidePolygon(polygon(face), AcGePoint2d(probe.x, probe.y))) continue;
            BoundaryLoop loop;
            loopOf(isl, loop);
            out.islands.push_back(std::move(loop));
            found.push_back({outerFace[c], AcGePoint2d(probe.x, probe.y)});
        }
        // Nesting: an island inside another island lies one level deeper.
        for (size_t i = 0; i < found.size(); ++i)
            for (size_t j = 0; j < found.size(); ++j)
                if (i != j && m_faces[found[j].face].box.contains(m_faces[found[i].face].box) &&
                    insidePolygon(polygon(m_faces[found[j].face]), found[i].probe))
                    ++out.islands[i].depth;
        return BoundaryStatus::kFound;
    }

private:
    struct Face {
        std::vector<int> halfEdges;
        mutable std::vector<AcGePoint2d> poly; // made when a point is tested against it
        double area = 0.0;
        Box box;
        int component = 0;
    };

    const std::vector<AcGePoint2d>& polygon(const Face& face) const {
        if (face.poly.empty()) {
            std::vector<CurvePiece> pieces;
            for (int h : face.halfEdges)
                pieces.push_back(halfPiece(h));
            face.poly = polygonOf(pieces);
        }
        return face.poly;
    }

    CurvePiece halfPiece(int h) const {
        const GraphEdge& e = m_edges[h / 2];
        return (h % 2) ? reversed(e.piece) : e.piece;
    }
    int origin(int h) const { return (h % 2) ? m_edges[h / 2].v1 : m_edges[h / 2].v0; }
    int target(int h) const { return (h % 2) ? m_edges[h / 2].v0 : m_edges[h / 2].v1; }

    void loopOf(const Face& face, BoundaryLoop& loop) const {
        CurvePath path;
        const size_t n = face.halfEdges.size();
        // A run of chords along one spline starts where the one before is of another curve.
        size_t first = 0;
        auto splineOf = [&](size_t k) { return m_splines[m_edges[face.halfEdges[k % n] / 2].curve]; };
        auto sameRun = [&](size_t k) {
            return splineOf(k) && m_edges[face.halfEdges[k % n] / 2].curve ==
                                      m_edges[face.halfEdges[(k + n - 1) % n] / 2].curve;
        };
        while (first < n && sameRun(first))
            ++first;
        if (first == n) first = 0; // one closed spline
        // Ends of spline edges moved onto the exact meeting points: the edge
        // before (or after) the spline edge at this index.
        struct Meet {
            size_t spline;
            bool before;
            AcGePoint2d at;
        };
        std::vector<Meet> meets;
        for (size_t k = 0; k < n; ++k) {
            const int h = face.halfEdges[(first + k) % n];
            const CurvePiece piece = halfPiece(h);
            const size_t runStart = k;
            path.add(piece);
            const AcDbObjectId id = m_edges[h / 2].id;
            if (std::find(loop.sources.begin(), loop.sources.end(), id) == loop.sources.end())
                loop.sources.push_back(id);
            const double z = m_heights[m_edges[h / 2].curve];
            if (k == 0)
                loop.elevation = z;
            else if (!(std::fabs(z - loop.elevation) <= 1e-9 * std::max(1.0, std::fabs(z))))
                loop.elevation = std::numeric_limits<double>::quiet_NaN();
            const Nurbs2d* spline = splineOf(first + k);
            if (spline == nullptr) {
                // Pieces of one conic that follow each other are one edge (a whole ellipse one).
                LoopEdge e = pieceEdge(piece);
                if (!loop.edges.empty() && k > 0 && e.kind == LoopEdge::kConic) {
                    LoopEdge& prev = loop.edges.back();
                    const size_t prevCurve = m_edges[face.halfEdges[(first + k - 1) % n] / 2].curve;
                    if (prevCurve == m_edges[h / 2].curve && prev.kind == LoopEdge::kConic && prev.c == e.c &&
                        prev.u == e.u && prev.v == e.v && std::fabs(prev.t1 - e.t0) <= 1e-12) {
                        prev.t1 = e.t1;
                        continue;
                    }
                }
                loop.edges.push_back(e);
                continue;
            }
            const AcGePoint3d from = piece.at(piece.t0);
            // The run of chords along the spline: one piece of the spline itself.
            double pa = piece.p0, pb = piece.p1;
            // (A closed spline's run ends where its parameter starts again.)
            while (k + 1 < n && sameRun(first + k + 1)) {
                const CurvePiece next = halfPiece(face.halfEdges[(first + k + 1) % n]);
                if (std::fabs(next.p0 - pb) > 1e-9 * std::max(1.0, std::fabs(pb))) break;
                ++k;
                path.add(next);
                pb = next.p1;
            }
            // The chords cut the spline a little off the curve: each end goes
            // where the neighbouring edge's curve meets the spline itself (else,
            // next to another spline, the clamped end moves onto the cut).
            const CurvePiece& last = path.pieces.back();
            const AcGePoint3d to = last.at(last.t1);
            const CurvePiece before = halfPiece(face.halfEdges[(first + runStart + n - 1) % n]);
            const CurvePiece after = halfPiece(face.halfEdges[(first + k + 1) % n]);
            const bool closedRun = runStart == 0 && k + 1 == n && dist(from, to) <= m_tol;
            AcGePoint2d atA(from.x, from.y), atB(to.x, to.y);
            bool exactA = false, exactB = false;
            if (!closedRun && !splineOf(first + runStart + n - 1))
                exactA = splineMeets(*spline, before, from, pa, atA);
            if (!closedRun && !splineOf(first + k + 1)) exactB = splineMeets(*spline, after, to, pb, atB);
            Nurbs2d part;
            if (nurbsPiece(*spline, std::min(pa, pb), std::max(pa, pb), part)) {
                if (pa > pb) nurbsReverse(part);
                if (!closedRun) {
                    part.ctrl.front() = atA;
                    part.ctrl.back() = atB;
                }
                if (exactA) meets.push_back({loop.edges.size(), true, atA});
                if (exactB) meets.push_back({loop.edges.size(), false, atB});
                LoopEdge e;
                e.kind = LoopEdge::kSpline;
                e.degree = part.degree;
                e.t0 = part.startParam();
                e.t1 = part.endParam();
                e.knots = std::move(part.knots);
                e.ctrl = std::move(part.ctrl);
                e.weights = std::move(part.weights);
                loop.edges.push_back(std::move(e));
            }
        }
        const size_t count = loop.edges.size();
        for (const Meet& m : meets)
            if (count > 1) {
                LoopEdge& e = loop.edges[m.before ? (m.spline + count - 1) % count : (m.spline + 1) % count];
                if (e.kind != LoopEdge::kSpline) moveEdgeEnd(e, !m.before, m.at);
            }
        toBulges(path, loop.pts, loop.bulges);
        loop.area = face.area;
    }

    // Cut parameters: intersections, and end points of other pieces lying on a piece.
    void split() {
        std::vector<size_t> order(m_src.size());
        std::iota(order.begin(), order.end(), 0);
        std::sort(order.begin(), order.end(),
                  [&](size_t a, size_t b) { return m_src[a].box.x0 < m_src[b].box.x0; });
        for (size_t oi = 0; oi < order.size(); ++oi) {
            Source& a = m_src[order[oi]];
            for (size_t oj = oi + 1; oj < order.size(); ++oj) {
                Source& b = m_src[order[oj]];
                if (b.box.x0 > a.box.x1 + m_tol) break;
                if (!a.box.overlaps(b.box, m_tol)) continue;
                cutPair(a, b);
            }
        }
    }

    static void endPoints(const CurvePiece& p, AcGePoint3d& s, AcGePoint3d& e) {
        s = p.at(p.t0);
        e = p.at(p.t1);
    }

    void cutAt(Source& s, const AcGePoint3d& q) {
        if (q.x < s.box.x0 - m_tol || q.x > s.box.x1 + m_tol || q.y < s.box.y0 - m_tol ||
            q.y > s.box.y1 + m_tol)
            return;
        CurvePath one;
        one.add(s.piece);
        CurveHit hit;
        if (one.closest(q, false, hit) && dist(hit.point, q) <= m_tol) s.cuts.push_back(hit.t);
    }

    void cutPair(Source& a, Source& b) {
        CurvePath pa, pb;
        pa.add(a.piece);
        pb.add(b.piece);
        std::vector<CurveHit> hits;
        pa.intersect(pb, false, false, hits);
        for (const CurveHit& h : hits) {
            a.cuts.push_back(h.t);
            cutAt(b, h.point);
        }
        AcGePoint3d s, e;
        endPoints(b.piece, s, e);
        cutAt(a, s);
        cutAt(a, e);
        endPoints(a.piece, s, e);
        cutAt(b, s);
        cutAt(b, e);
    }

    int vertexAt(const AcGePoint3d& q) {
        const double cell = m_tol * 4.0;
        // Cells of far points are clamped (no overflowing conversion).
        auto cellOf = [cell](double v) {
            return static_cast<long long>(std::clamp(std::floor(v / cell), -1e15, 1e15));
        };
        const long long cx = cellOf(q.x), cy = cellOf(q.y);
        for (long long dx = -1; dx <= 1; ++dx)
            for (long long dy = -1; dy <= 1; ++dy) {
                auto it = m_grid.find(key(cx + dx, cy + dy));
                if (it == m_grid.end()) continue;
                for (int v : it->second)
                    if (dist(m_verts[v], q) <= m_tol) return v;
            }
        m_verts.push_back(AcGePoint3d(q.x, q.y, 0.0));
        const int v = static_cast<int>(m_verts.size()) - 1;
        m_grid[key(cx, cy)].push_back(v);
        return v;
    }
    static long long key(long long x, long long y) {
        // Wrapping arithmetic: far cells must not overflow.
        const unsigned long long h = static_cast<unsigned long long>(x) * 73856093ULL ^
                                     static_cast<unsigned long long>(y) * 19349663ULL;
        return static_cast<long long>(h);
    }

    void build() {
        for (Source& s : m_src) {
            const CurvePiece& p = s.piece;
            std::vector<double> ts;
            ts.push_back(p.t0);
            for (double t : s.cuts)
                if (t > p.t0 && t < p.t1) ts.push_back(t);
            ts.push_back(p.t1);
            if (p.isFullConic()) ts.push_back(p.t0 + AcGe::kPi); // no edge from a vertex to itself
            std::sort(ts.begin(), ts.end());
            // Cuts closer than the tolerance make one vertex.
            std::vector<double> keep{ts.front()};
            for (size_t i = 1; i < ts.size(); ++i)
                if (dist(p.at(ts[i]), p.at(keep.back())) > m_tol || i + 1 == ts.size()) {
                    if (i + 1 == ts.size() && keep.size() > 1 &&
                        dist(p.at(ts[i]), p.at(keep.back())) <= m_tol)
                        keep.back() = ts[i];
                    else
                        keep.push_back(ts[i]);
                }
            for (size_t i = 0; i + 1 < keep.size(); ++i) {
                const CurvePiece sub = subPiece(p, keep[i], keep[i + 1]);
                const int v0 = vertexAt(sub.at(sub.t0)), v1 = vertexAt(sub.at(sub.t1));
                if (v0 == v1) continue;
                addEdge(v0, v1, sub, s.curve);
            }
        }
    }

    // Overlapping pieces give the same edge twice: it is kept once.
    void addEdge(int v0, int v1, const CurvePiece& piece, size_t curve) {
        const long long k = static_cast<long long>(std::min(v0, v1)) * 1000003LL + std::max(v0, v1);
        const AcGePoint3d mid = piece.at((piece.t0 + piece.t1) / 2.0);
        auto& same = m_pairs[k];
        for (int e : same) {
            const CurvePiece& o = m_edges[e].piece;
            if (dist(o.at((o.t0 + o.t1) / 2.0), mid) <= m_tol * 10.0) return;
        }
        same.push_back(static_cast<int>(m_edges.size()));
        m_edges.push_back({v0, v1, piece, m_ids[curve], curve});
    }

    // Edges that end in a vertex of degree 1 bound no face.
    void prune() {
        std::vector<int> degree(m_verts.size(), 0);
        std::vector<std::vector<int>> at(m_verts.size());
        for (size_t e = 0; e < m_edges.size(); ++e) {
            ++degree[m_edges[e].v0];
            ++degree[m_edges[e].v1];
            at[m_edges[e].v0].push_back(static_cast<int>(e));
            at[m_edges[e].v1].push_back(static_cast<int>(e));
        }
        std::vector<int> work;
        for (size_t v = 0; v < m_verts.size(); ++v)
            if (degree[v] == 1) work.push_back(static_cast<int>(v));
        while (!work.empty()) {
            const int v = work.back();
            work.pop_back();
            for (int e : at[v]) {
                GraphEdge& edge = m_edges[e];
                if (!edge.alive) continue;
                edge.alive = false;
                const int other = edge.v0 == v ? edge.v1 : edge.v0;
                --degree[v];
                if (--degree[other] == 1) work.push_back(other);
            }
        }
    }

    // Direction in which a half-edge leaves its vertex: the tangent's angle,
    // and for tangent edges its signed curvature there (the edge turning more
    // to the left lies further counter-clockwise just after the vertex). A
    // chord at a share of each edge's own span, as a stand-in for the
    // curvature, made a long edge of a wide circle turn more than a short
    // fillet arc tangent to it.
    std::pair<double, double> leaving(int h) const {
        const CurvePiece p = halfPiece(h);
        const AcGeVector3d d = p.deriv(p.t0);
        double curvature = 0.0;
        if (p.kind == CurvePiece::kConic) {
            const AcGeVector3d dd = -(p.u * std::cos(p.t0) + p.v * std::sin(p.t0));
            const double len = std::hypot(d.x, d.y);
            if (len > 0.0) curvature = (d.x * dd.y - d.y * dd.x) / (len * len * len);
        }
        return {std::atan2(d.y, d.x), curvature};
    }

    void trace() {
        const int nh = static_cast<int>(m_edges.size()) * 2;
        std::vector<std::vector<int>> out(m_verts.size());
        std::vector<std::pair<double, double>> dir(nh);
        for (int h = 0; h < nh; ++h) {
            if (!m_edges[h / 2].alive) continue;
            dir[h] = leaving(h);
            out[origin(h)].push_back(h);
        }
        std::vector<int> pos(nh, -1);
        for (auto& list : out) {
            std::sort(list.begin(), list.end(), [&](int a, int b) {
                if (std::fabs(dir[a].first - dir[b].first) > 1e-9) return dir[a].first < dir[b].first;
                // Tangent edges: the one curving more to the left after the other.
                return dir[a].second < dir[b].second;
            });
            for (size_t i = 0; i < list.size(); ++i)
                pos[list[i]] = static_cast<int>(i);
        }
        // Connected parts.
        std::vector<int> parent(m_verts.size());
        std::iota(parent.begin(), parent.end(), 0);
        auto find = [&](int v) {
            while (parent[v] != v)
                v = parent[v] = parent[parent[v]];
            return v;
        };
        for (const GraphEdge& e : m_edges)
            if (e.alive) parent[find(e.v0)] = find(e.v1);
        std::unordered_map<int, int> comp;
        std::vector<bool> seen(nh, false);
        for (int h0 = 0; h0 < nh; ++h0) {
            if (seen[h0] || !m_edges[h0 / 2].alive) continue;
            Face face;
            int h = h0;
            for (int steps = 0; steps <= nh && !seen[h]; ++steps) {
                seen[h] = true;
                face.halfEdges.push_back(h);
                // Next: at the target, the edge just clockwise of the way back.
                const int back = h ^ 1;
                const auto& list = out[origin(back)];
                const int i = pos[back];
                h = list[(i + static_cast<int>(list.size()) - 1) % list.size()];
            }
            std::vector<CurvePiece> pieces;
            for (int x : face.halfEdges)
                pieces.push_back(halfPiece(x));
            face.area = piecesArea(pieces);
            for (const CurvePiece& p : pieces)
                face.box.add(pieceBox(p));
            const int root = find(origin(face.halfEdges.front()));
            auto it = comp.find(root);
            if (it == comp.end()) it = comp.emplace(root, static_cast<int>(comp.size())).first;
            face.component = it->second;
            m_faces.push_back(std::move(face));
        }
        m_componentCount = static_cast<int>(comp.size());
    }

    double m_tol;
    std::vector<AcDbObjectId> m_ids;
    std::vector<const Nurbs2d*> m_splines; // per curve: its spline, or null
    std::vector<double> m_heights;         // per curve: its height above the plane (NaN: none)
    std::vector<Source> m_src;
    std::vector<AcGePoint3d> m_verts;
    std::unordered_map<long long, std::vector<int>> m_grid;
    std::unordered_map<long long, std::vector<int>> m_pairs;
    std::vector<GraphEdge> m_edges;
    std::vector<Face> m_faces;
    int m_componentCount = 0;
};

bool curveOf(const AcDbEntity* ent, const Plane& plane, Curve& c) {
    const AcDbCurve* curve = AcDbCurve::cast(ent);
    if (curve == nullptr) return false;
    CurvePath path;
    if (!AcDbImpl::curvePath(curve, path) || path.empty()) return false;
    c.id = ent->objectId();
    c.pieces = std::move(path.pieces);
    for (CurvePiece& p : c.pieces)
        plane.apply(p);
    c.z = commonHeight(c.pieces);
    // In a plane of a UCS only the curves drawn parallel to it bound an
    // area: those of another view (the world's plan below a front view)
    // would only cross it. The world's plane takes every curve seen from above.
    if (!plane.world() && std::isnan(c.z)) return false;
    if (const AcDbSpline* sp = AcDbSpline::cast(ent)) {
        int degree = 0;
        Adesk::Boolean rational = false, closed = false, periodic = false;
        AcGePoint3dArray ctrl;
        AcGeDoubleArray knots, weights;
        double tol1 = 0, tol2 = 0;
        if (sp->getNurbsData(degree, rational, closed, periodic, ctrl, knots, weights, tol1, tol2) ==
            Acad::eOk) {
            auto n = std::make_shared<Nurbs2d>();
            n->degree = degree;
            for (const AcGePoint3d& q : ctrl) {
                const AcGePoint3d o = plane.apply(q);
                n->ctrl.emplace_back(o.x, o.y);
            }
            n->knots.assign(knots.begin(), knots.end());
            if (rational) n->weights.assign(weights.begin(), weights.end());
            if (n->valid()) c.spline = std::move(n);
        }
    }
    return true;
}

// A text the drawing shows: an invisible attribute definition (the groups
// hide their definitions so) shows nothing and keeps no hatch clear.
bool isText(const AcDbEntity* ent) {
    if (const AcDbAttributeDefinition* def = AcDbAttributeDefinition::cast(ent); def && def->isInvisible())
        return false;
    return AcDbText::cast(ent) != nullptr || AcDbMText::cast(ent) != nullptr;
}

// A loop's polygon (arcs sampled) for the point-in-loop tests.
std::vector<AcGePoint2d> loopPolygon(const BoundaryLoop& loop) {
    std::vector<CurvePiece> pieces;
    const size_t n = loop.pts.size();
    for (size_t i = 0; i < n; ++i) {
        const AcGePoint2d& a = loop.pts[i];
        const AcGePoint2d& b = loop.pts[(i + 1) % n];
        pieces.push_back(bulgePiece(AcGePoint3d(a.x, a.y, 0.0), AcGePoint3d(b.x, b.y, 0.0), loop.bulges[i],
                                    AcGeVector3d::kZAxis, 0.0, 1.0));
    }
    return polygonOf(pieces);
}

// Whether the segments ab and cd meet (touching counts).
bool segmentsMeet(const AcGePoint2d& a, const AcGePoint2d& b, const AcGePoint2d& c, const AcGePoint2d& d) {
    auto side = [](const AcGePoint2d& p, const AcGePoint2d& q, const AcGePoint2d& r) {
        const double v = (q.x - p.x) * (r.y - p.y) - (q.y - p.y) * (r.x - p.x);
        return (v > 0.0) - (v < 0.0);
    };
    auto within = [](const AcGePoint2d& p, const AcGePoint2d& q, const AcGePoint2d& r) {
        return std::min(p.x, q.x) <= r.x && r.x <= std::max(p.x, q.x) && std::min(p.y, q.y) <= r.y &&
               r.y <= std::max(p.y, q.y);
    };
    const int s1 = side(a, b, c), s2 = side(a, b, d), s3 = side(c, d, a), s4 = side(c, d, b);
    if (s1 != s2 && s3 != s4) return true;
    return (s1 == 0 && within(a, b, c)) || (s2 == 0 && within(a, b, d)) || (s3 == 0 && within(c, d, a)) ||
           (s4 == 0 && within(c, d, b));
}

// Whether the outlines of two polygons cross or touch.
bool outlinesMeet(const std::vector<AcGePoint2d>& p, const std::vector<AcGePoint2d>& q) {
    for (size_t i = 0; i < p.size(); ++i)
        for (size_t j = 0; j < q.size(); ++j)
            if (segmentsMeet(p[i], p[(i + 1) % p.size()], q[j], q[(j + 1) % q.size()])) return true;
    return false;
}

// The boxes of the texts that lie inside the boundary and clear of its
// islands, as islands of their own. A text that reaches across the
// boundary or into an island (or holds one) is left to the hatch: the
// loops fill by parity, so its box would fill what lies outside the
// boundary or inside the island. Whether a box lies inside is a question of
// the loops, not of boxes along the axes of the plane, so that a UCS that
// turns the plane turns nothing of the answer.
void addTextIslands(const std::vector<AcDbObjectId>& texts, const Plane& plane, Boundary& out) {
    if (texts.empty()) return;
    const std::vector<AcGePoint2d> outer = loopPolygon(out.outer);
    std::vector<std::vector<AcGePoint2d>> holes;
    for (const BoundaryLoop& isl : out.islands)
        if (isl.depth == 1) holes.push_back(loopPolygon(isl));
    for (const AcDbObjectId& id : texts) {
        AcDbEntity* ent = nullptr;
        if (acdbOpenObject(ent, id, AcDb::kForRead) != Acad::eOk) continue;
        CurvePath path;
        const bool ok = entityPath(ent, path) && path.pieces.size() >= 3;
        ent->close();
        if (!ok) continue;
        for (CurvePiece& p : path.pieces) {
            plane.apply(p);
            p = flatten(p);
        }
        Box box;
        for (const CurvePiece& p : path.pieces)
            box.add(pieceBox(p));
        if (!box.valid()) continue;
        const std::vector<AcGePoint2d> own = polygonOf(path.pieces);
        const AcGePoint2d mid((box.x0 + box.x1) / 2.0, (box.y0 + box.y1) / 2.0);
        if (own.size() < 3 || !insidePolygon(outer, mid) || outlinesMeet(own, outer)) continue;
        if (std::any_of(holes.begin(), holes.end(), [&](const auto& h) {
                return h.size() >= 3 &&
                       (insidePolygon(h, mid) || insidePolygon(own, h.front()) || outlinesMeet(own, h));
            }))
            continue;
        BoundaryLoop loop;
        toBulges(path, loop.pts, loop.bulges);
        for (const CurvePiece& p : path.pieces)
            loop.edges.push_back(pieceEdge(p));
        loop.sources.push_back(id);
        loop.area = piecesArea(path.pieces);
        loop.textBox = true;
        out.islands.push_back(std::move(loop));
    }
}

double tolFor(const Box& b) {
    const double size = b.valid() ? std::max({std::fabs(b.x0), std::fabs(b.x1), std::fabs(b.y0),
                                              std::fabs(b.y1), b.x1 - b.x0, b.y1 - b.y0})
                                  : 1.0;
    // Points closer than this are one: well above the rounding at the drawing's size.
    return std::max(1e-7, 1e-12 * size);
}

} // namespace

BoundaryStatus traceBoundaryAmong(const std::vector<AcDbObjectId>& ids, const AcGePoint2d& pt, bool islands,
                                  Boundary& out, const AcGeVector3d& normal) {
    if (!std::isfinite(pt.x) || !std::isfinite(pt.y)) return BoundaryStatus::kNone;
    const Plane plane(normal);
    std::vector<Curve> curves;
    std::vector<AcDbObjectId> texts;
    Box all;
    for (const AcDbObjectId& id : ids) {
        AcDbEntity* ent = nullptr;
        if (acdbOpenObject(ent, id, AcDb::kForRead) != Acad::eOk) continue;
        if (isText(ent)) texts.push_back(id);
        Curve c;
        if (curveOf(ent, plane, c)) {
            for (const CurvePiece& p : c.pieces)
                all.add(pieceBox(flatten(p)));
            curves.push_back(std::move(c));
        }
        ent->close();
    }
    if (curves.empty()) return BoundaryStatus::kNone;
    std::vector<const Curve*> use;
    for (const Curve& c : curves)
        use.push_back(&c);
    Arrangement arr(use, tolFor(all));
    Box faceBox;
    const BoundaryStatus s = arr.locate(pt, islands, out, faceBox);
    if (s == BoundaryStatus::kFound && islands) addTextIslands(texts, plane, out);
    return s;
}

BoundaryStatus traceBoundary(AcDbObjectId spaceId, const AcGePoint2d& pt, bool islands, Boundary& out,
                             BoundaryStats* stats, const AcGeVector3d& normal) {
    const Plane plane(normal);
    BoundaryStats local;
    BoundaryStats& st = stats ? *stats : local;
    if (!std::isfinite(pt.x) || !std::isfinite(pt.y)) return BoundaryStatus::kNone;
    // Extents of every visible curve of the space, once.
    struct Item {
        AcDbObjectId id;
        Box box;
        int state = 0; // 0 geometry not read yet, 1 read, 2 no curve
        Curve curve;
    };
    std::vector<Item> items;
    std::vector<std::pair<AcDbObjectId, Box>> texts; // visible texts: islands of their own
    Box all;
    {
        AcDbBlockTableRecord* space = nullptr;
        if (acdbOpenObject(space, spaceId, AcDb::kForRead) != Acad::eOk) return BoundaryStatus::kNone;
        const std::vector<AcDbObjectId> ents = space->entityIds();
        space->close();
        items.reserve(ents.size());
        for (const AcDbObjectId& id : ents) {
            AcDbEntity* ent = nullptr;
            if (id.isErased() || acdbOpenObject(ent, id, AcDb::kForRead) != Acad::eOk) continue;
            ++st.curvesScanned;
            AcDbExtents ext;
            const bool curve = AcDbCurve::cast(ent) != nullptr;
            const bool text = !curve && islands && isText(ent);
            const bool use = (curve || text) && ent->visibility() == AcDb::kVisible &&
                             !AcDbImpl::layerHidden(ent->layerId()) && ent->getGeomExtents(ext) == Acad::eOk;
            ent->close();
            if (!use) continue;
            Box b;
            plane.addBox(ext.minPoint(), ext.maxPoint(), b);
            if (text) {
                if (b.valid()) texts.emplace_back(id, b);
                continue;
            }
            if (!std::isfinite(b.x0) || !std::isfinite(b.y0) || !std::isfinite(b.x1) || !std::isfinite(b.y1))
                continue; // damaged geometry takes no part
            all.add(b);
            items.push_back({id, b, 0, {}});
        }
    }
    if (items.empty()) return BoundaryStatus::kNone;
    const double tol = tolFor(all);
    // Start with the smallest box around the point, else the distance to the nearest curve.
    double half = kInf;
    for (const Item& it : items) {
        const double dx = std::max({it.box.x0 - pt.x, pt.x - it.box.x1, 0.0});
        const double dy = std::max({it.box.y0 - pt.y, pt.y - it.box.y1, 0.0});
        const double d = std::hypot(dx, dy);
        const double r = d > 0 ? d : std::min(it.box.x1 - it.box.x0, it.box.y1 - it.box.y0) / 2.0;
        half = std::min(half, std::max(d, r));
    }
    half = std::max(half * 2.0, tol * 1000.0);
    // The window grows fourfold each pass; within a few dozen passes it holds the drawing.
    for (int pass = 0; pass < 128 && std::isfinite(half); ++pass) {
        Box window;
        window.add(pt.x - half, pt.y - half);
        window.add(pt.x + half, pt.y + half);
        const bool everything = window.contains(all);
        // Each curve's geometry is read once, the first time a window reaches it.
        std::vector<const Curve*> curves;
        for (Item& it : items) {
            if (!it.box.overlaps(window, tol)) continue;
            if (it.state == 0) {
                it.state = 2;
                AcDbEntity* ent = nullptr;
                if (acdbOpenObject(ent, it.id, AcDb::kForRead) == Acad::eOk) {
                    if (curveOf(ent, plane, it.curve)) it.state = 1;
                    ent->close();
                }
            }
            if (it.state == 1) curves.push_back(&it.curve);
        }
        ++st.passes;
        st.curvesExamined += curves.size();
        if (!curves.empty()) {
            Arrangement arr(curves, tol);
            Box faceBox;
            Boundary found;
            const BoundaryStatus s = arr.locate(pt, islands, found, faceBox);
            if (s == BoundaryStatus::kOnCurve) return s;
            // Curves outside the window cannot cut a face that lies inside it.
            if (s == BoundaryStatus::kFound && (everything || faceBox.inside(window, tol))) {
                out = std::move(found);
                if (islands) {
                    // Which texts lie inside is addTextIslands' question of
                    // the loops: every text the face's box touches goes
                    // there. Whether a text's box lies inside the face's
                    // box depends on the axes the boxes are taken along,
                    // which a UCS turns.
                    std::vector<AcDbObjectId> inside;
                    for (const auto& [id, box] : texts)
                        if (faceBox.overlaps(box, tol)) inside.push_back(id);
                    addTextIslands(inside, plane, out);
                }
                return s;
            }
        }
        if (everything) return BoundaryStatus::kNone;
        half *= 4.0;
    }
    return BoundaryStatus::kNone;
}

int settleAssociativeHatches(AcDbDatabase* db) {
    return AcDbImpl::settleHatches(db);
}

namespace {
// Integrals taken about (x0, y0) moved back to the origin.
void moveIntegrals(PlaneIntegrals& in, double x0, double y0) {
    const double a = in.area, sx = in.sx, sy = in.sy;
    in.sx = sx + a * x0;
    in.sy = sy + a * y0;
    in.iyy += 2.0 * x0 * sx + a * x0 * x0;
    in.ixx += 2.0 * y0 * sy + a * y0 * y0;
    in.ixy += x0 * sy + y0 * sx + a * x0 * y0;
    in.lo = AcGePoint2d(in.lo.x + x0, in.lo.y + y0);
    in.hi = AcGePoint2d(in.hi.x + x0, in.hi.y + y0);
}
} // namespace

PlaneIntegrals loopIntegrals(const std::vector<AcGePoint2d>& pts, const std::vector<double>& bulges) {
    const size_t n = pts.size();
    if (n < 2) return PlaneIntegrals();
    // About the first vertex (no cancellation far from the origin), then moved back.
    const double x0 = pts.front().x, y0 = pts.front().y;
    std::vector<CurvePiece> pieces;
    for (size_t i = 0; i < n; ++i) {
        const AcGePoint2d& a = pts[i];
        const AcGePoint2d& b = pts[(i + 1) % n];
        pieces.push_back(bulgePiece(AcGePoint3d(a.x - x0, a.y - y0, 0.0),
                                    AcGePoint3d(b.x - x0, b.y - y0, 0.0), i < bulges.size() ? bulges[i] : 0.0,
                                    AcGeVector3d::kZAxis, 0.0, 1.0));
    }
    PlaneIntegrals in = pieceIntegrals(pieces);
    moveIntegrals(in, x0, y0);
    return in;
}

PlaneIntegrals pieceIntegrals(const std::vector<CurvePiece>& pieces) {
    PlaneIntegrals in;
    if (pieces.empty()) return in;
    const AcGePoint3d first = pieces.front().at(pieces.front().t0);
    const double x0 = first.x, y0 = first.y;
    Box box;
    for (CurvePiece p : pieces) {
        p = flatten(p);
        p.c -= AcGeVector3d(x0, y0, 0.0);
        addPiece(p, in);
        box.add(pieceBox(p));
    }
    in.lo = AcGePoint2d(box.x0, box.y0);
    in.hi = AcGePoint2d(box.x1, box.y1);
    moveIntegrals(in, x0, y0);
    return in;
}

} // namespace cvdb
