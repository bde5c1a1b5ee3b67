/*
 * Finds circles and lines tangent to picked lines, arcs and circles, working flat in the xy plane
 * of the current UCS. An entity is first reduced to a TangentTarget, with a line taken as endless
 * and an arc as its full circle. Each solver then lists its candidate solutions and keeps the one
 * whose touch points lie nearest the picks, measured as a sum of distances. Picks therefore have
 * to be in the same UCS coordinates as the targets. An empty optional means that no candidate
 * exists or that the input does not suit the solver.
 */
#include "ed/Tangency.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "db/AcDbArc.h"
#include "db/AcDbCircle.h"
#include "db/AcDbLine.h"
#include "ed/SelectionSets.h"
#include "ed/Ucs.h"

namespace ed {

namespace {

// Only the fields of the kind named by isLine carry meaning; the others are filled with zeros. The
// direction of a line must have unit length, because the line-circle case of intersect relies on
// it.
struct Curve2 { // an offset: a line (p, d) or a circle (c, r)
    bool isLine;
    double px, py, dx, dy;
    double cx, cy, r;
};

// Appends the common points of two offsets to out and leaves earlier entries alone. Curves that
// merely touch yield the same point twice, which does no harm to a search for the best score.
void intersect(const Curve2& a, const Curve2& b, std::vector<AcGePoint3d>& out) {
    if (a.isLine && b.isLine) {
        double den = a.dx * b.dy - a.dy * b.dx;
        // For unit directions this is the sine of the angle between the lines, so parallel and
        // coincident lines add nothing.
        if (std::fabs(den) < 1e-12) return;
        double t = ((b.px - a.px) * b.dy - (b.py - a.py) * b.dx) / den;
        out.emplace_back(a.px + t * a.dx, a.py + t * a.dy, 0);
        return;
    }
    // Swapping the arguments leaves a single mixed case, with the line as a.
    if (!a.isLine && b.isLine) return intersect(b, a, out);
    if (a.isLine) {
        // Line through p along unit d against the circle.
        double fx = a.px - b.cx, fy = a.py - b.cy;
        // With d of unit length the points satisfy t^2 + 2 bq t + cq = 0. For p = (-5, 3), d = (1,
        // 0) and a circle of radius 5 at the origin, bq = -5 and cq = 9, so disc = 16 and t is 1
        // or 9, giving x = -4 and x = 4.
        double bq = fx * a.dx + fy * a.dy;
        double cq = fx * fx + fy * fy - b.r * b.r;
        double disc = bq * bq - cq;
        // A slightly negative value is taken as rounding on a line that just touches the circle,
        // and is raised to zero before the root.
        if (disc < -1e-12) return;
        disc = std::sqrt(std::max(disc, 0.0));
        for (double t : {-bq - disc, -bq + disc})
            out.emplace_back(a.px + t * a.dx, a.py + t * a.dy, 0);
        return;
    }
    double dx = b.cx - a.cx, dy = b.cy - a.cy;
    double d = std::hypot(dx, dy);
    // No points for concentric circles, circles too far apart, or one lying wholly inside the
    // other. The slack of 1e-9 keeps pairs that just touch.
    if (d < 1e-12 || d > a.r + b.r + 1e-9 || d < std::fabs(a.r - b.r) - 1e-9) return;
    // Distance from a's centre towards b's at which the common chord crosses; h is half that
    // chord. Two radii of 5 with centres 8 apart give along = 64 / 16 = 4 and h = 3.
    double along = (a.r * a.r - b.r * b.r + d * d) / (2 * d);
    double h = std::sqrt(std::max(a.r * a.r - along * along, 0.0));
    double mx = a.cx + along * dx / d, my = a.cy + along * dy / d;
    out.emplace_back(mx - h * dy / d, my + h * dx / d, 0);
    out.emplace_back(mx + h * dy / d, my - h * dx / d, 0);
}

// The curves on which the centre of a circle of radius r must lie to touch the target: two
// parallels of a line, or two circles concentric with a circle. A target of radius 5 and r = 2
// give radii 7 (outside) and 3 (inside).
std::vector<Curve2> offsets(const TangentTarget& t, double r) {
    std::vector<Curve2> out;
    if (t.isLine) {
        double nx = -t.d.y, ny = t.d.x;
        for (double s : {r, -r})
            out.push_back(Curve2{true, t.p.x + s * nx, t.p.y + s * ny, t.d.x, t.d.y, 0, 0, 0});
    } else {
        out.push_back(Curve2{false, 0, 0, 0, 0, t.c.x, t.c.y, t.r + r});
        // With equal radii the inner offset shrinks to the target's own centre, where the circle
        // would coincide with the target instead of touching it.
        if (std::fabs(t.r - r) > 1e-12)
            out.push_back(Curve2{false, 0, 0, 0, 0, t.c.x, t.c.y, std::fabs(t.r - r)});
    }
    return out;
}

AcGePoint3d touch(const TangentTarget& t, const AcGePoint3d& centre) {
    if (t.isLine) {
        // Because d is a unit vector, this product is the length along the line to the foot of the
        // perpendicular.
        double s = (centre.x - t.p.x) * t.d.x + (centre.y - t.p.y) * t.d.y;
        return {t.p.x + s * t.d.x, t.p.y + s * t.d.y, 0};
    }
    double dx = centre.x - t.c.x, dy = centre.y - t.c.y, len = std::hypot(dx, dy);
    if (len < 1e-12) return t.c;
    return {t.c.x + t.r * dx / len, t.c.y + t.r * dy / len, 0};
}

} // namespace

// Gives no target when the entity cannot be opened, is of another type, or is a line without
// length in the UCS plane.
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
        // Dropping z projects the line onto the UCS plane, so a line parallel to the UCS z axis
        // ends up with zero length and is refused below.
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

// A centre at distance r from both targets is a common point of one offset of each, so all pairs
// of offsets are intersected. Two crossing lines give four centres, one in each sector, and the
// picks decide between them.
std::optional<AcGePoint3d> tangentCircle(const TangentTarget& a, const AcGePoint3d& pickA,
                                         const TangentTarget& b, const AcGePoint3d& pickB, double r) {
    // Written as a negation so that NaN is refused along with zero and negative radii.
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
        // The strict comparison keeps the first of equally good centres and lets a NaN score never
        // win.
        if (score < bestScore) {
            bestScore = score;
            best = c;
        }
    }
    return best;
}

// Returns the touch points on a and on b, in that order. Both targets must be circles or arcs with
// distinct centres.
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
        // A positive r2 puts both circles on the same side of the line (outer tangents), a
        // negative one on opposite sides (crossing tangents). With radii 3 at (0, 0) and (10, 0),
        // s2 = 1 gives cosT = 0 and a tangent from (0, -3) to (10, -3); s2 = -1 gives cosT = -0.6
        // and one from (1.8, -2.4) to (8.2, 2.4).
        double r2 = s2 * b.r;
        double cosT = (r2 - a.r) / dist;
        // No such tangent exists: one circle lies inside the other, or, for the crossing pair, the
        // circles overlap.
        if (std::fabs(cosT) > 1 + 1e-12) continue;
        cosT = std::clamp(cosT, -1.0, 1.0);
        double sinT = std::sqrt(1 - cosT * cosT);
        for (double sg : {1.0, -1.0}) {
            // The normal is the unit vector between the centres turned by the angle T, one way for
            // each sg.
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

namespace {

// A linear equation a . (x, y, R) = b.
struct Linear {
    double a[3];
    double b;
};

double Dot3(const double* u, const double* v) {
    return u[0] * v[0] + u[1] * v[1] + u[2] * v[2];
}

// Where the circle (centre x, radius rad) touches the target.
AcGePoint3d TouchPoint(const TangentTarget& t, const AcGePoint3d& x, double rad) {
    if (t.isLine) {
        const double along = (x.x - t.p.x) * t.d.x + (x.y - t.p.y) * t.d.y;
        return AcGePoint3d(t.p.x + along * t.d.x, t.p.y + along * t.d.y, 0);
    }
    double ux = x.x - t.c.x, uy = x.y - t.c.y;
    const double len = std::hypot(ux, uy);
    // Concentric circles have no line of centres, so a fixed point of the target stands for the
    // touch point.
    if (len < 1e-12) return AcGePoint3d(t.c.x + t.r, t.c.y, 0);
    ux /= len;
    uy /= len;
    // Of the two points of the target on the line of the centres, the one on
    // the solution circle.
    const AcGePoint3d p1(t.c.x + t.r * ux, t.c.y + t.r * uy, 0);
    const AcGePoint3d p2(t.c.x - t.r * ux, t.c.y - t.r * uy, 0);
    const AcGePoint3d flat(x.x, x.y, 0);
    // The far point wins when the solution encloses the target. For a target of radius 2 at the
    // origin and a circle of radius 5 at (3, 0), p1 is 1 away from that centre and p2 = (-2, 0) is
    // 5 away, so p2 is taken.
    return std::fabs(p1.distanceTo(flat) - rad) <= std::fabs(p2.distanceTo(flat) - rad) ? p1 : p2;
}

// Whether the circle touches the target.
bool Touches(const TangentTarget& t, const AcGePoint3d& x, double rad) {
    // Candidates come out of determinants and roots, so the tolerance grows with the radius once
    // that exceeds 1.
    const double tol = 1e-7 * std::max(1.0, rad);
    if (t.isLine) {
        const double dist = std::fabs((x.x - t.p.x) * -t.d.y + (x.y - t.p.y) * t.d.x);
        return std::fabs(dist - rad) <= tol;
    }
    const double dist = std::hypot(x.x - t.c.x, x.y - t.c.y);
    // The centres are the sum of the radii apart when the circles touch from outside, and the
    // difference when one lies within the other.
    return std::fabs(dist - (t.r + rad)) <= tol || std::fabs(dist - std::fabs(t.r - rad)) <= tol;
}

} // namespace

// Returns centre and radius of the circle touching all three targets. Every candidate passes
// through consider, which checks it against the targets themselves before scoring it.
std::optional<std::pair<AcGePoint3d, double>> tangentCircle3(const TangentTarget (&targets)[3],
                                                             const AcGePoint3d (&picks)[3]) {
    std::optional<std::pair<AcGePoint3d, double>> best;
    double bestScore = std::numeric_limits<double>::infinity();
    auto consider = [&](double x, double y, double rad) {
        // Nothing is lost with the negative radii: flipping all three signs together with R leaves
        // the equations unchanged, so the same circle turns up with a positive radius under the
        // opposite signs.
        if (!(rad > 1e-10) || !std::isfinite(x) || !std::isfinite(y) || !std::isfinite(rad)) return;
        const AcGePoint3d centre(x, y, 0);
        double score = 0;
        for (int i = 0; i < 3; ++i) {
            if (!Touches(targets[i], centre, rad)) return;
            score += TouchPoint(targets[i], centre, rad).distanceTo(AcGePoint3d(picks[i].x, picks[i].y, 0));
        }
        if (score < bestScore) {
            bestScore = score;
            best = std::make_pair(centre, rad);
        }
    };
    // Each target on one of its two sides: a line n . X - n . p = s R, a
    // circle |X - c|^2 = (r + s R)^2. The circles share the quadratic part,
    // so all but one become linear; the solutions lie on the line the two
    // linear equations leave, cut with the one quadratic.
    for (int signs = 0; signs < 8; ++signs) {
        double s[3];
        for (int i = 0; i < 3; ++i)
            s[i] = (signs >> i) & 1 ? -1.0 : 1.0;
        // The first circle keeps its quadratic equation and is subtracted from the equations of
        // the other circles.
        int quad = -1;
        for (int i = 0; i < 3 && quad < 0; ++i)
            if (!targets[i].isLine) quad = i;
        std::vector<Linear> eqs;
        for (int i = 0; i < 3; ++i) {
            const TangentTarget& t = targets[i];
            if (t.isLine) {
                const double nx = -t.d.y, ny = t.d.x;
                eqs.push_back(Linear{{nx, ny, -s[i]}, nx * t.p.x + ny * t.p.y});
            } else if (i != quad) {
                const TangentTarget& q = targets[quad];
                const double kj = t.c.x * t.c.x + t.c.y * t.c.y - t.r * t.r;
                const double ki = q.c.x * q.c.x + q.c.y * q.c.y - q.r * q.r;
                // The difference of the two circle equations. With q of radius 1 at the origin, t
                // of radius 1 at (4, 0) and equal signs, it reads -8 x = -16, so the centre lies
                // on x = 2.
                eqs.push_back(
                    Linear{{-2 * (t.c.x - q.c.x), -2 * (t.c.y - q.c.y), -2 * (t.r * s[i] - q.r * s[quad])},
                           -(kj - ki)});
            }
        }
        if (quad < 0) {
            // Three lines: one linear system.
            const double* r0 = eqs[0].a;
            const double* r1 = eqs[1].a;
            const double* r2 = eqs[2].a;
            const double det = r0[0] * (r1[1] * r2[2] - r1[2] * r2[1]) -
                               r0[1] * (r1[0] * r2[2] - r1[2] * r2[0]) +
                               r0[2] * (r1[0] * r2[1] - r1[1] * r2[0]);
            // Happens, for example, when two parallel lines with the same direction are both asked
            // to have the circle at the same signed distance.
            if (std::fabs(det) < 1e-12) continue;
            // Cramer's rule: column col is replaced by the right-hand sides, for x, y and R in
            // turn.
            auto solve = [&](int col) {
                double m[3][3];
                for (int r = 0; r < 3; ++r)
                    for (int c = 0; c < 3; ++c)
                        m[r][c] = c == col ? eqs[r].b : eqs[r].a[c];
                return (m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                        m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                        m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0])) /
                       det;
            };
            consider(solve(0), solve(1), solve(2));
            continue;
        }
        if (eqs.size() != 2) continue;
        const double* a1 = eqs[0].a;
        const double* a2 = eqs[1].a;
        // The cross product of the two rows is the direction of their common line in (x, y, R)
        // space.
        const double v[3] = {a1[1] * a2[2] - a1[2] * a2[1], a1[2] * a2[0] - a1[0] * a2[2],
                             a1[0] * a2[1] - a1[1] * a2[0]};
        // The point of the line nearest the origin: p0 = A^T (A A^T)^-1 b.
        const double g11 = Dot3(a1, a1), g12 = Dot3(a1, a2), g22 = Dot3(a2, a2);
        const double gdet = g11 * g22 - g12 * g12;
        // Dependent equations do not fix a single line, and the divisions by gdet below would
        // fail.
        if (std::fabs(gdet) < 1e-18 || Dot3(v, v) < 1e-24) continue;
        const double w1 = (g22 * eqs[0].b - g12 * eqs[1].b) / gdet;
        const double w2 = (g11 * eqs[1].b - g12 * eqs[0].b) / gdet;
        const double p0[3] = {w1 * a1[0] + w2 * a2[0], w1 * a1[1] + w2 * a2[1], w1 * a1[2] + w2 * a2[2]};
        const TangentTarget& q = targets[quad];
        // x^2 + y^2 - R^2 - 2 c . X - 2 r s R + |c|^2 - r^2 = 0 along p0 + t v.
        auto form = [](const double* u, const double* w) { return u[0] * w[0] + u[1] * w[1] - u[2] * w[2]; };
        const double lin[3] = {-2 * q.c.x, -2 * q.c.y, -2 * q.r * s[quad]};
        const double k = q.c.x * q.c.x + q.c.y * q.c.y - q.r * q.r;
        const double qa = form(v, v);
        const double qb = 2 * form(p0, v) + Dot3(lin, v);
        const double qc = form(p0, p0) + Dot3(lin, p0) + k;
        std::vector<double> ts;
        // The quadratic term vanishes, so the line meets the surface at one point at most and the
        // usual formula would divide by zero.
        if (std::fabs(qa) < 1e-15) {
            if (std::fabs(qb) > 1e-15) ts.push_back(-qc / qb);
        } else {
            const double disc = qb * qb - 4 * qa * qc;
            if (disc < -1e-12 * std::max(1.0, qb * qb)) continue;
            const double root = std::sqrt(std::max(disc, 0.0));
            ts.push_back((-qb + root) / (2 * qa));
            ts.push_back((-qb - root) / (2 * qa));
        }
        for (double t : ts)
            consider(p0[0] + t * v[0], p0[1] + t * v[1], p0[2] + t * v[2]);
    }
    return best;
}

// Offers pickEntity only entities that tangentTarget can reduce. With lines false, straight lines
// are passed over as well, which suits tangentLine, since it takes circles and arcs only.
AcDbObjectId pickTangentEntity(const AcGePoint3d& wcsPick, bool lines) {
    return pickEntity(wcsPick, [lines](const AcDbObjectId& id) {
        const auto t = tangentTarget(id);
        return t && (lines || !t->isLine);
    });
}

} // namespace ed
