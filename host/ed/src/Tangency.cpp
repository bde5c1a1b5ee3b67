#include "ed/Tangency.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "db/AcDbArc.h"
#include "db/AcDbCircle.h"
#include "db/AcDbLine.h"
#include "ed/Ucs.h"

namespace ed {

namespace {

struct Curve2 { // an offset: a line (p, d) or a circle (c, r)
    bool isLine;
    double px, py, dx, dy;
    double cx, cy, r;
};

void intersect(const Curve2& a, const Curve2& b, std::vector<AcGePoint3d>& out) {
    if (a.isLine && b.isLine) {
        double den = a.dx * b.dy - a.dy * b.dx;
        if (std::fabs(den) < 1e-12) return;
        double t = ((b.px - a.px) * b.dy - (b.py - a.py) * b.dx) / den;
        out.emplace_back(a.px + t * a.dx, a.py + t * a.dy, 0);
        return;
    }
    if (!a.isLine && b.isLine) return intersect(b, a, out);
    if (a.isLine) {
        // Line through p along unit d against the circle.
        double fx = a.px - b.cx, fy = a.py - b.cy;
        double bq = fx * a.dx + fy * a.dy;
        double cq = fx * fx + fy * fy - b.r * b.r;
        double disc = bq * bq - cq;
        if (disc < -1e-12) return;
        disc = std::sqrt(std::max(disc, 0.0));
        for (double t : {-bq - disc, -bq + disc})
            out.emplace_back(a.px + t * a.dx, a.py + t * a.dy, 0);
        return;
    }
    double dx = b.cx - a.cx, dy = b.cy - a.cy;
    double d = std::hypot(dx, dy);
    if (d < 1e-12 || d > a.r + b.r + 1e-9 || d < std::fabs(a.r - b.r) - 1e-9) return;
    double along = (a.r * a.r - b.r * b.r + d * d) / (2 * d);
    double h = std::sqrt(std::max(a.r * a.r - along * along, 0.0));
    double mx = a.cx + along * dx / d, my = a.cy + along * dy / d;
    out.emplace_back(mx - h * dy / d, my + h * dx / d, 0);
    out.emplace_back(mx + h * dy / d, my - h * dx / d, 0);
}

std::vector<Curve2> offsets(const TangentTarget& t, double r) {
    std::vector<Curve2> out;
    if (t.isLine) {
        double nx = -t.d.y, ny = t.d.x;
        for (double s : {r, -r})
            out.push_back(Curve2{true, t.p.x + s * nx, t.p.y + s * ny, t.d.x, t.d.y, 0, 0, 0});
    } else {
        out.push_back(Curve2{false, 0, 0, 0, 0, t.c.x, t.c.y, t.r + r});
        if (std::fabs(t.r - r) > 1e-12)
            out.push_back(Curve2{false, 0, 0, 0, 0, t.c.x, t.c.y, std::fabs(t.r - r)});
    }
    return out;
}

AcGePoint3d touch(const TangentTarget& t, const AcGePoint3d& centre) {
    if (t.isLine) {
        double s = (centre.x - t.p.x) * t.d.x + (centre.y - t.p.y) * t.d.y;
        return {t.p.x + s * t.d.x, t.p.y + s * t.d.y, 0};
    }
    double dx = centre.x - t.c.x, dy = centre.y - t.c.y, len = std::hypot(dx, dy);
    if (len < 1e-12) return t.c;
    return {t.c.x + t.r * dx / len, t.c.y + t.r * dy / len, 0};
}

} // namespace

std::optional<TangentTarget> tangentTarget(const AcDbObjectId& id) {
    Ucs u = currentUcs();
    AcDbEntity* ent = nullptr;
    if (acdbOpenObject(ent, id, AcDb::kForRead) != Acad::eOk) return std::nullopt;
    std::optional<TangentTarget> out;
    if (auto* l = AcDbLine::cast(ent)) {
        TangentTarget t;
        t.isLine = true;
        t.p = u.toUcs(l->startPoint());
        AcGePoint3d e = u.toUcs(l->endPoint());
        AcGeVector3d d(e.x - t.p.x, e.y - t.p.y, 0);
        if (d.length() > 1e-12) {
            t.d = d / d.length();
            out = t;
        }
    } else if (auto* a = AcDbArc::cast(ent)) {
        out = TangentTarget{false, {}, u.toUcs(a->center()), {}, a->radius()};
    } else if (auto* c = AcDbCircle::cast(ent)) {
        out = TangentTarget{false, {}, u.toUcs(c->center()), {}, c->radius()};
    }
    ent->close();
    return out;
}

std::optional<AcGePoint3d> tangentCircle(const TangentTarget& a, const AcGePoint3d& pickA,
                                         const TangentTarget& b, const AcGePoint3d& pickB, double r) {
    if (!(r > 0)) return std::nullopt;
    std::vector<AcGePoint3d> centres;
    for (const Curve2& oa : offsets(a, r))
        for (const Curve2& ob : offsets(b, r))
            intersect(oa, ob, centres);
    std::optional<AcGePoint3d> best;
    double bestScore = std::numeric_limits<double>::infinity();
    for (const AcGePoint3d& c : centres) {
        AcGePoint3d ta = touch(a, c), tb = touch(b, c);
        double score =
            std::hypot(ta.x - pickA.x, ta.y - pickA.y) + std::hypot(tb.x - pickB.x, tb.y - pickB.y);
        if (score < bestScore) {
            bestScore = score;
            best = c;
        }
    }
    return best;
}

std::optional<std::pair<AcGePoint3d, AcGePoint3d>> tangentLine(const TangentTarget& a,
                                                               const AcGePoint3d& pickA,
                                                               const TangentTarget& b,
                                                               const AcGePoint3d& pickB) {
    if (a.isLine || b.isLine) return std::nullopt;
    double dx = b.c.x - a.c.x, dy = b.c.y - a.c.y, dist = std::hypot(dx, dy);
    if (dist < 1e-12) return std::nullopt;
    double ux = dx / dist, uy = dy / dist;
    std::optional<std::pair<AcGePoint3d, AcGePoint3d>> best;
    double bestScore = std::numeric_limits<double>::infinity();
    // Lines with signed distances R1 from the first centre and +-R2 from the
    // second: unit normals n with n.(c2 - c1) = r2 - R1.
    for (double s2 : {1.0, -1.0}) {
        double r2 = s2 * b.r;
        double cosT = (r2 - a.r) / dist;
        if (std::fabs(cosT) > 1 + 1e-12) continue;
        cosT = std::clamp(cosT, -1.0, 1.0);
        double sinT = std::sqrt(1 - cosT * cosT);
        for (double sg : {1.0, -1.0}) {
            double nx = ux * cosT - uy * sg * sinT, ny = uy * cosT + ux * sg * sinT;
            AcGePoint3d ta(a.c.x - a.r * nx, a.c.y - a.r * ny, 0), tb(b.c.x - r2 * nx, b.c.y - r2 * ny, 0);
            double score =
                std::hypot(ta.x - pickA.x, ta.y - pickA.y) + std::hypot(tb.x - pickB.x, tb.y - pickB.y);
            if (score < bestScore) {
                bestScore = score;
                best = std::make_pair(ta, tb);
            }
        }
    }
    return best;
}

} // namespace ed
