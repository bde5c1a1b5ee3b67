/*
 * Offsets a plane polyline of lines and bulge arcs. Once repeated points are dropped, each segment
 * is moved sideways on its own, neighbours are then joined where their extended curves cross, and
 * the vertices are written with bulges worked out anew from the trimmed ends. With fewer than two
 * points left, or an arc whose radius vanishes, the result is false and out stays empty.
 */
#include "PolylineOffset.h"

#include <cmath>
#include <limits>

#include "CurvePath.h"

namespace cvdb {

namespace {

struct OffSeg {
    bool arc = false;
    bool ccw = true;
    AcGePoint3d a, b, c;
    double r = 0.0;
};

struct Join {
    AcGePoint3d p1, p2; // p1 ends the previous segment, p2 starts the next
    bool split = false;
};

// The full circle or endless line under a segment, so that a join can lie beyond the segment's own
// ends.
CurvePath extended(const OffSeg& s) {
    CurvePath p;
    if (s.arc) {
        p.add(CurvePiece::conic(s.c, AcGeVector3d(s.r, 0, 0), AcGeVector3d(0, s.r, 0), 0.0, AcGe::kTwoPi, 0.0,
                                AcGe::kTwoPi));
    } else {
        CurvePiece q = CurvePiece::seg(s.a, s.b, 0.0, 1.0);
        q.extStart = q.extEnd = true;
        p.add(q);
    }
    return p;
}

// A bulge is the tangent of a quarter of the sweep, negative for clockwise: a counter-clockwise
// half circle gives tan(pi / 4) = 1.
double bulgeOf(const OffSeg& s, const AcGePoint3d& from, const AcGePoint3d& to) {
    if (!s.arc) return 0.0;
    const double a0 = std::atan2(from.y - s.c.y, from.x - s.c.x), a1 = std::atan2(to.y - s.c.y, to.x - s.c.x);
    const double sweep = s.ccw ? normAngle(a1 - a0) : normAngle(a0 - a1);
    return (s.ccw ? 1.0 : -1.0) * std::tan(sweep / 4.0);
}

} // namespace

bool offsetPolyline(const std::vector<OffsetVertex>& in, bool closed, double dist,
                    std::vector<OffsetVertex>& out) {
    out.clear();
    // Drop repeated points: they make segments without direction.
    std::vector<OffsetVertex> v;
    for (const OffsetVertex& p : in) {
        if (!v.empty() && std::hypot(p.x - v.back().x, p.y - v.back().y) <= 1e-12) {
            // The segment that leaves the merged point is the later one's, so its bulge is kept.
            v.back().bulge = p.bulge;
            continue;
        }
        v.push_back(p);
    }
    if (closed && v.size() > 1 && std::hypot(v.front().x - v.back().x, v.front().y - v.back().y) <= 1e-12)
        v.pop_back();
    const size_t n = v.size();
    if (n < 2) return false;
    const size_t m = closed ? n : n - 1;
    std::vector<OffSeg> segs(m);
    for (size_t i = 0; i < m; ++i) {
        const AcGePoint3d a(v[i].x, v[i].y, 0.0), b(v[(i + 1) % n].x, v[(i + 1) % n].y, 0.0);
        OffSeg& s = segs[i];
        const CurvePiece p = bulgePiece(a, b, v[i].bulge, AcGeVector3d::kZAxis, 0.0, 1.0);
        if (p.kind == CurvePiece::kSeg) {
            const AcGeVector3d d = (b - a).normal();
            const AcGeVector3d right(d.y, -d.x, 0.0);
            s.a = a + right * dist;
            s.b = b + right * dist;
        } else {
            s.arc = true;
            s.ccw = v[i].bulge > 0.0;
            s.c = p.c;
            const double r = p.u.length();
            // The right side of a counter-clockwise arc faces away from its centre: radius 5 and
            // dist 2 give 7, or 3 when clockwise.
            s.r = r + (s.ccw ? dist : -dist);
            if (s.r <= 1e-12) return false;
            s.a = s.c + (a - s.c) * (s.r / r);
            s.b = s.c + (b - s.c) * (s.r / r);
        }
    }
    // Where each segment meets the one before it.
    std::vector<Join> joins(m);
    for (size_t k = 0; k < m; ++k) {
        if (!closed && k == 0) {
            joins[0].p1 = joins[0].p2 = segs[0].a;
            continue;
        }
        const OffSeg& prev = segs[(k + m - 1) % m];
        const OffSeg& cur = segs[k];
        Join& j = joins[k];
        if (prev.b.distanceTo(cur.a) <= 1e-9) {
            j.p1 = j.p2 = prev.b;
            continue;
        }
        std::vector<CurveHit> hits;
        extended(prev).intersect(extended(cur), true, true, hits);
        double best = std::numeric_limits<double>::infinity();
        // A circle can be crossed twice; the crossing nearest to both loose ends wins. For lines
        // ending at (-1, 0) and starting at (0, -1) around a square's corner, it is (-1, -1).
        for (const CurveHit& h : hits) {
            const double d = h.point.distanceTo(prev.b) + h.point.distanceTo(cur.a);
            if (d < best) {
                best = d;
                j.p1 = j.p2 = h.point;
            }
        }
        if (hits.empty()) {
            j.p1 = prev.b;
            j.p2 = cur.a;
            j.split = true;
        }
    }
    for (size_t k = 0; k < m; ++k) {
        const Join& j = joins[k];
        if (j.split && (closed || k > 0)) out.push_back({j.p1.x, j.p1.y, 0.0});
        const AcGePoint3d start = j.p2;
        // The last segment of a closed polyline ends at join 0; that of an open one keeps its own
        // offset end.
        const AcGePoint3d end = (k + 1 < m || closed) ? joins[(k + 1) % m].p1 : segs[k].b;
        out.push_back({start.x, start.y, bulgeOf(segs[k], start, end)});
    }
    if (!closed) out.push_back({segs[m - 1].b.x, segs[m - 1].b.y, 0.0});
    return true;
}

} // namespace cvdb
