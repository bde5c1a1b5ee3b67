#include "CurvePath.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "ge/AcGeTol.h"

namespace cvdb {

namespace {

double tolPt() {
    return std::max(AcGeContext::gTol.equalPoint(), 1e-12);
}

// Coordinates (x, y) of w in the basis (u, v) of a plane: least squares, exact
// when w lies in the plane.
bool planeCoords(const AcGeVector3d& u, const AcGeVector3d& v, const AcGeVector3d& w, double& x, double& y) {
    const double a = u.dotProduct(u), b = u.dotProduct(v), c = v.dotProduct(v);
    const double det = a * c - b * b;
    if (!(std::fabs(det) > 1e-300) || std::fabs(det) <= 1e-24 * a * c) return false;
    const double r1 = w.dotProduct(u), r2 = w.dotProduct(v);
    x = (r1 * c - r2 * b) / det;
    y = (a * r2 - b * r1) / det;
    return true;
}

bool isCircle(const CurvePiece& p) {
    const double lu = p.u.length(), lv = p.v.length();
    return std::fabs(lu - lv) <= 1e-12 * std::max(lu, lv) &&
           std::fabs(p.u.dotProduct(p.v)) <= 1e-12 * lu * lv;
}

// Allowed t-range of a piece inside an intersection or closest-point query.
struct Range {
    double lo, hi;
    bool full; // arc: every angle
};

Range rangeOf(const CurvePiece& p, bool extStart, bool extEnd) {
    if (p.kind == CurvePiece::kSeg)
        return {(p.extStart || extStart) ? -kInf : p.t0, (p.extEnd || extEnd) ? kInf : p.t1, false};
    if (extStart || extEnd || p.isFullConic()) return {p.t0, p.t0 + AcGe::kTwoPi, true};
    return {p.t0, p.t1, false};
}

double pieceScale(const CurvePiece& p) {
    return p.kind == CurvePiece::kSeg ? p.u.length() : std::max(p.u.length(), p.v.length());
}

// Maps t into the range (arcs wrap by 2pi); false when outside.
bool accept(const CurvePiece& p, const Range& r, double& t) {
    const double s = pieceScale(p);
    const double eps = s > 0.0 ? 1e3 * tolPt() / s + 1e-12 : 1e-12;
    if (!std::isfinite(t)) return false;
    if (p.kind == CurvePiece::kSeg) return t >= r.lo - eps && t <= r.hi + eps;
    // The turn of t that starts at the range's start (within eps).
    double a = t - AcGe::kTwoPi * std::floor((t - (r.lo - eps)) / AcGe::kTwoPi);
    if (r.full) {
        t = a;
        return true;
    }
    if (a <= r.hi + eps) {
        t = a;
        return true;
    }
    // Just before the start (wrapped the other way).
    if (a - AcGe::kTwoPi >= r.lo - eps) {
        t = a - AcGe::kTwoPi;
        return true;
    }
    return false;
}

struct PairHit {
    double ta, tb;
};

void segSeg(const CurvePiece& a, const CurvePiece& b, std::vector<PairHit>& out) {
    const AcGeVector3d w = a.c - b.c;
    const double aa = a.u.dotProduct(a.u), bb = a.u.dotProduct(b.u), cc = b.u.dotProduct(b.u);
    const double d = a.u.dotProduct(w), e = b.u.dotProduct(w);
    // |u x v|^2 rather than aa * cc - bb * bb: the same value, but the
    // difference loses all its digits for lines that are parallel but for
    // rounding (collinear pieces of one line, moved copies), which would
    // then cross wherever the rounding puts them.
    const double den = a.u.crossProduct(b.u).lengthSqrd();
    if (den <= 1e-20 * aa * cc) return; // parallel: no single crossing
    const double s = (bb * e - cc * d) / den;
    const double r = (aa * e - bb * d) / den;
    if (a.at(s).distanceTo(b.at(r)) <= tolPt() * 10.0) out.push_back({s, r});
}

// Segment (as a line) against an arc flattened to a stroke: an arc seen
// edge-on (projected along a direction in its plane) runs to and fro along
// one line, c + w * R cos(t - phi). Where the segment meets that stroke the
// arc passes at both angles whose cosine gives the place; a segment lying
// along the stroke meets it at its own ends.
void segStroke(const CurvePiece& s, const CurvePiece& k, std::vector<PairHit>& out) {
    const AcGeVector3d w = (k.u.length() >= k.v.length() ? k.u : k.v).normal();
    const double alpha = k.u.dotProduct(w), beta = k.v.dotProduct(w);
    const double reach = std::hypot(alpha, beta);
    if (!(reach > 0.0)) return;
    const double phi = std::atan2(beta, alpha);
    const double tol = tolPt() * 10.0;
    auto addAt = [&](double sp, const AcGePoint3d& p) {
        const double along = (p - k.c).dotProduct(w);
        if (std::fabs(along) > reach + tol) return;
        const double turn = std::acos(std::clamp(along / reach, -1.0, 1.0));
        out.push_back({sp, phi + turn});
        if (turn > 1e-12 && turn < AcGe::kPi - 1e-12) out.push_back({sp, phi - turn});
    };
    const double uu = s.u.dotProduct(s.u);
    if (!(uu > 0.0)) return;
    const AcGeVector3d across = s.u - w * s.u.dotProduct(w);
    if (across.length() > 1e-10 * std::sqrt(uu)) {
        // Crosses the stroke's line: where the segment comes nearest to it.
        const AcGeVector3d d = s.c - k.c;
        const double aa = uu, bb = s.u.dotProduct(w), e = w.dotProduct(d), f = s.u.dotProduct(d);
        const double den = aa - bb * bb;
        const double sp = (bb * e - f) / den;
        const AcGePoint3d p = s.at(sp);
        const AcGePoint3d onLine = k.c + w * (p - k.c).dotProduct(w);
        if (p.distanceTo(onLine) <= tol) addAt(sp, p);
        return;
    }
    // Along the stroke's line: its ends are where it meets the stroke.
    if ((s.c - k.c).crossProduct(w).length() > tol) return;
    addAt(0.0, s.at(0.0));
    addAt(1.0, s.at(1.0));
}

// Segment (as a line) against an arc.
void segConic(const CurvePiece& s, const CurvePiece& k, std::vector<PairHit>& out) {
    AcGeVector3d n = k.u.crossProduct(k.v);
    const double nl = n.length();
    const double span = std::max(k.u.length(), k.v.length());
    // Axes (nearly) parallel: the arc shows as a stroke, and its plane is no
    // plane to cross.
    if (nl <= 1e-9 * span * span) {
        segStroke(s, k, out);
        return;
    }
    n /= nl;
    const double tol = tolPt() * 10.0;
    const double dn = s.u.dotProduct(n);
    const double ulen = s.u.length();
    if (ulen <= 0.0) return;
    if (std::fabs(dn) > 1e-10 * ulen) {
        // Pierces the plane of the arc in one point.
        const double sp = (k.c - s.c).dotProduct(n) / dn;
        const AcGePoint3d p = s.at(sp);
        double x, y;
        if (!planeCoords(k.u, k.v, p - k.c, x, y)) return;
        const double t = std::atan2(y, x);
        if (k.at(t).distanceTo(p) <= tol) out.push_back({sp, t});
        return;
    }
    if (std::fabs((s.c - k.c).dotProduct(n)) > tol) return; // parallel to the plane, off it
    double x0, y0, dx, dy;
    if (!planeCoords(k.u, k.v, s.c - k.c, x0, y0) || !planeCoords(k.u, k.v, s.u, dx, dy)) return;
    const double qa = dx * dx + dy * dy, qb = 2.0 * (x0 * dx + y0 * dy), qc = x0 * x0 + y0 * y0 - 1.0;
    if (qa <= 0.0) return;
    double disc = qb * qb - 4.0 * qa * qc;
    // A tangent line: a tiny negative discriminant is a touch.
    const double sMid = -qb / (2.0 * qa);
    if (disc < 0.0) {
        const AcGePoint3d p = s.at(sMid);
        double x, y;
        if (!planeCoords(k.u, k.v, p - k.c, x, y)) return;
        const double t = std::atan2(y, x);
        if (k.at(t).distanceTo(p) <= tol) out.push_back({sMid, t});
        return;
    }
    // A line that dips into the arc no deeper than the tolerance touches it:
    // its crossings, a root's worth apart however little it dips (a tangent
    // drawn in a UCS dips by a rounding and crosses twice some 1e-7 apart),
    // are one point where it comes nearest, as for a line exactly tangent.
    {
        const AcGePoint3d p = s.at(sMid);
        double x, y;
        if (planeCoords(k.u, k.v, p - k.c, x, y)) {
            const double t = std::atan2(y, x);
            if (k.at(t).distanceTo(p) <= tol) {
                out.push_back({sMid, t});
                return;
            }
        }
    }
    disc = std::sqrt(disc);
    const double r1 = (-qb - disc) / (2.0 * qa), r2 = (-qb + disc) / (2.0 * qa);
    const bool one = s.at(r1).distanceTo(s.at(r2)) <= tol;
    for (double r : {r1, r2}) {
        const double x = x0 + r * dx, y = y0 + r * dy;
        out.push_back({r, std::atan2(y, x)});
        if (one) {
            out.back().ta = sMid;
            break;
        }
    }
}

// Implicit value of an arc's ellipse at p (0 on it), for points in its plane.
double implicitAt(const CurvePiece& k, const AcGePoint3d& p) {
    double x, y;
    if (!planeCoords(k.u, k.v, p - k.c, x, y)) return 0.0;
    return x * x + y * y - 1.0;
}

// Two circles in one plane cross where the distance of their centres puts
// them, which needs no sampling: a small circle reaching out of a wide one by
// a hair crosses it twice within one degree of the wide one.
void circleCircle(const CurvePiece& a, const CurvePiece& b, std::vector<PairHit>& out) {
    const double ra = a.u.length(), rb = b.u.length();
    const double tol = tolPt() * 10.0;
    const AcGeVector3d n = a.u.crossProduct(a.v).normal();
    AcGeVector3d w = b.c - a.c;
    w -= n * w.dotProduct(n);
    const double d = w.length();
    // Concentric: the same circle (an overlap, no single points) or none.
    if (d <= 1e-12 * std::max(ra, rb) || (d <= tol && std::fabs(ra - rb) <= tol)) return;
    if (d > ra + rb + tol || d < std::fabs(ra - rb) - tol) return;
    const AcGeVector3d e = w / d, side = n.crossProduct(e);
    // From a's centre towards b's to the chord through both crossings, and half that chord.
    const double along = (d * d + ra * ra - rb * rb) / (2.0 * d);
    const double h = std::sqrt(std::max(0.0, ra * ra - along * along));
    auto paramOn = [](const CurvePiece& k, const AcGePoint3d& p, double& t) {
        double x, y;
        if (!planeCoords(k.u, k.v, p - k.c, x, y)) return false;
        t = std::atan2(y, x);
        return true;
    };
    auto add = [&](const AcGeVector3d& dir) {
        const AcGePoint3d p = a.c + dir.normal() * ra;
        double ta, tb;
        if (paramOn(a, p, ta) && paramOn(b, p, tb) && b.at(tb).distanceTo(p) <= tol) out.push_back({ta, tb});
    };
    // Crossings so close that a runs within the tolerance of b between them
    // are one touch (arcs tangent but for a rounding), as for a touch exactly.
    const AcGePoint3d between = a.c + e * (along >= 0.0 ? ra : -ra);
    const double apart = std::fabs(between.distanceTo(b.c) - rb);
    if (h <= 0.0 || (2.0 * h <= 1e3 * tol && apart <= tol)) {
        add(e * along);
        return;
    }
    add(e * along + side * h);
    add(e * along - side * h);
}

void conicConicCoplanar(const CurvePiece& a, const CurvePiece& b, std::vector<PairHit>& out) {
    if (isCircle(a) && isCircle(b)) {
        circleCircle(a, b, out);
        return;
    }
    // The smaller conic is sampled: two crossings close together on the
    // larger one lie further apart along the smaller.
    if (pieceScale(b) < pieceScale(a)) {
        std::vector<PairHit> swapped;
        conicConicCoplanar(b, a, swapped);
        for (const PairHit& h : swapped)
            out.push_back({h.tb, h.ta});
        return;
    }
    constexpr int kN = 360;
    double f[kN + 1];
    double fmax = 0.0;
    for (int i = 0; i <= kN; ++i) {
        f[i] = implicitAt(b, a.at(a.t0 + AcGe::kTwoPi * i / kN));
        fmax = std::max(fmax, std::fabs(f[i]));
    }
    if (fmax < 1e-12) return; // the same ellipse: overlap, no single points
    const double tol = tolPt() * 10.0;
    // Where on b the point of a at t lies (false when farther than tol).
    auto onB = [&](double t, double& tb) {
        const AcGePoint3d p = a.at(t);
        double x, y;
        if (!planeCoords(b.u, b.v, p - b.c, x, y)) return false;
        tb = std::atan2(y, x);
        return b.at(tb).distanceTo(p) <= tol;
    };
    const size_t first = out.size();
    auto addAt = [&](double t) {
        double tb = 0.0;
        if (onB(t, tb)) out.push_back({t, tb});
    };
    auto fa = [&](double t) { return implicitAt(b, a.at(t)); };
    // d/dt of fa: the gradient of b's implicit value along a's tangent.
    auto slope = [&](double t) {
        double x, y, dx, dy;
        if (!planeCoords(b.u, b.v, a.at(t) - b.c, x, y) || !planeCoords(b.u, b.v, a.deriv(t), dx, dy))
            return 0.0;
        return x * dx + y * dy;
    };
    for (int i = 0; i < kN; ++i) {
        const double lo = a.t0 + AcGe::kTwoPi * i / kN, hi = a.t0 + AcGe::kTwoPi * (i + 1) / kN;
        if (f[i] == 0.0) {
            addAt(lo);
            continue;
        }
        if ((f[i] < 0.0) != (f[i + 1] < 0.0) && f[i + 1] != 0.0) {
            double l = lo, h = hi, fl = f[i];
            for (int k = 0; k < 100 && h - l > 1e-16; ++k) {
                const double m = 0.5 * (l + h);
                const double fm = fa(m);
                if ((fm < 0.0) == (fl < 0.0)) {
                    l = m;
                    fl = fm;
                } else {
                    h = m;
                }
            }
            addAt(0.5 * (l + h));
            continue;
        }
        // A touch: |f| has a local minimum near zero without a sign change.
        const int ip = (i == 0) ? kN - 1 : i - 1;
        if (std::fabs(f[i]) < std::fabs(f[ip]) && std::fabs(f[i]) <= std::fabs(f[i + 1]) &&
            std::fabs(f[i]) < 1e-2) {
            double l = lo - AcGe::kTwoPi / kN, h = hi;
            const double g = 0.6180339887498949;
            const double from = l, to = h;
            for (int k = 0; k < 200 && h - l > 1e-15; ++k) {
                const double m1 = h - g * (h - l), m2 = l + g * (h - l);
                if (std::fabs(fa(m1)) < std::fabs(fa(m2)))
                    h = m2;
                else
                    l = m1;
            }
            // The least of |f| lies flat at a touch: found so, it is only good
            // to the root of the rounding (a point some 1e-7 along the curve,
            // which would cut a piece of no length off a fillet's end). The
            // slope of f crosses zero there plainly: bisected, it gives the
            // touch to the last bits.
            double t = 0.5 * (l + h), lo2 = from, hi2 = to;
            double slopeLo = slope(lo2);
            if ((slopeLo < 0.0) != (slope(hi2) < 0.0)) {
                for (int k = 0; k < 200 && hi2 - lo2 > 1e-16; ++k) {
                    const double m = 0.5 * (lo2 + hi2);
                    const double sm = slope(m);
                    if ((sm < 0.0) == (slopeLo < 0.0)) {
                        lo2 = m;
                        slopeLo = sm;
                    } else {
                        hi2 = m;
                    }
                }
                t = 0.5 * (lo2 + hi2);
            }
            addAt(t);
        }
    }
    // Two crossings between which a runs within the tolerance of b are one
    // touch: arcs tangent but for a rounding (a fillet drawn in a UCS) cross
    // twice some 1e-7 apart, which would cut a piece of no length.
    for (size_t i = first; i + 1 < out.size();) {
        const double mid = 0.5 * (out[i].ta + out[i + 1].ta);
        double tb = 0.0;
        if (std::fabs(out[i + 1].ta - out[i].ta) < AcGe::kTwoPi / kN && onB(mid, tb) &&
            a.at(out[i].ta).distanceTo(a.at(out[i + 1].ta)) <= 1e3 * tol) {
            out[i] = {mid, tb};
            out.erase(out.begin() + static_cast<std::ptrdiff_t>(i) + 1);
        } else {
            ++i;
        }
    }
}

// Line where the planes of two arcs meet, as an unbounded segment piece.
bool planeLine(const CurvePiece& a, const CurvePiece& b, CurvePiece& line) {
    const AcGeVector3d na = a.u.crossProduct(a.v).normal(), nb = b.u.crossProduct(b.v).normal();
    const AcGeVector3d dir = na.crossProduct(nb);
    const double dl = dir.length();
    if (dl <= 1e-10) return false;
    const double da = na.dotProduct(a.c.asVector()), db = nb.dotProduct(b.c.asVector());
    // Point on both planes nearest the origin.
    const AcGeVector3d p = (nb.crossProduct(dir) * da + dir.crossProduct(na) * db) / (dl * dl);
    line = CurvePiece::seg(AcGePoint3d::kOrigin + p, AcGePoint3d::kOrigin + p + dir / dl, 0.0, 1.0);
    line.extStart = line.extEnd = true;
    return true;
}

void pieceHits(const CurvePiece& a, const CurvePiece& b, std::vector<PairHit>& out) {
    if (a.kind == CurvePiece::kSeg && b.kind == CurvePiece::kSeg) {
        segSeg(a, b, out);
    } else if (a.kind == CurvePiece::kSeg) {
        segConic(a, b, out);
    } else if (b.kind == CurvePiece::kSeg) {
        std::vector<PairHit> tmp;
        segConic(b, a, tmp);
        for (const PairHit& h : tmp)
            out.push_back({h.tb, h.ta});
    } else {
        const AcGeVector3d na = a.u.crossProduct(a.v).normal(), nb = b.u.crossProduct(b.v).normal();
        const bool coplanar =
            na.crossProduct(nb).length() <= 1e-10 && std::fabs((b.c - a.c).dotProduct(na)) <= tolPt() * 10.0;
        if (coplanar) {
            conicConicCoplanar(a, b, out);
            return;
        }
        CurvePiece line;
        if (!planeLine(a, b, line)) return;
        std::vector<PairHit> ha, hb;
        segConic(line, a, ha);
        segConic(line, b, hb);
        for (const PairHit& x : ha)
            for (const PairHit& y : hb)
                if (line.at(x.ta).distanceTo(line.at(y.ta)) <= tolPt() * 10.0) out.push_back({x.tb, y.tb});
    }
}

void transformPiece(CurvePiece& p, const AcGeMatrix3d& m) {
    if (p.kind == CurvePiece::kSeg) {
        const AcGePoint3d a = m * p.c, b = m * (p.c + p.u);
        p.c = a;
        p.u = b - a;
    } else {
        p.c = m * p.c;
        p.u = m * p.u;
        p.v = m * p.v;
    }
}

} // namespace

double normAngle(double a) {
    if (!std::isfinite(a)) return 0.0;
    a = std::fmod(a, AcGe::kTwoPi);
    if (a < 0.0) a += AcGe::kTwoPi;
    if (a >= AcGe::kTwoPi) a -= AcGe::kTwoPi;
    return a;
}

void planeAxes(const AcGeVector3d& normal, AcGeVector3d& xAxis, AcGeVector3d& yAxis) {
    const AcGeVector3d n = normal.normal();
    xAxis = n.perpVector();
    yAxis = n.crossProduct(xAxis);
}

CurvePiece CurvePiece::seg(const AcGePoint3d& a, const AcGePoint3d& b, double p0, double p1) {
    CurvePiece p;
    p.kind = kSeg;
    p.c = a;
    p.u = b - a;
    p.t0 = 0.0;
    p.t1 = 1.0;
    p.p0 = p0;
    p.p1 = p1;
    return p;
}

CurvePiece CurvePiece::conic(const AcGePoint3d& c, const AcGeVector3d& u, const AcGeVector3d& v, double t0,
                             double t1, double p0, double p1) {
    CurvePiece p;
    p.kind = kConic;
    p.c = c;
    p.u = u;
    p.v = v;
    p.t0 = t0;
    p.t1 = t1;
    p.p0 = p0;
    p.p1 = p1;
    return p;
}

CurvePiece arcPiece(const AcGePoint3d& c, double r, const AcGeVector3d& normal, double a0, double a1) {
    AcGeVector3d x, y;
    planeAxes(normal, x, y);
    return CurvePiece::conic(c, x * r, y * r, a0, a1, a0, a1);
}

CurvePiece bulgePiece(const AcGePoint3d& a, const AcGePoint3d& b, double bulge, const AcGeVector3d& n,
                      double p0, double p1) {
    const AcGeVector3d chord = b - a;
    const double len = chord.length();
    if (std::fabs(bulge) < 1e-12 || len <= tolPt()) return CurvePiece::seg(a, b, p0, p1);
    const double theta = 4.0 * std::atan(bulge);
    const AcGeVector3d nn = n.normal();
    const AcGeVector3d left = nn.crossProduct(chord / len);
    const AcGePoint3d mid = a + chord * 0.5;
    const AcGePoint3d centre = mid + left * (0.5 * len / std::tan(0.5 * theta));
    const AcGeVector3d u = a - centre;
    const AcGeVector3d v = nn.crossProduct(u) * (theta > 0.0 ? 1.0 : -1.0);
    return CurvePiece::conic(centre, u, v, 0.0, std::fabs(theta), p0, p1);
}

AcGePoint3d CurvePiece::at(double t) const {
    if (kind == kSeg) return c + u * t;
    return c + u * std::cos(t) + v * std::sin(t);
}

AcGeVector3d CurvePiece::deriv(double t) const {
    if (kind == kSeg) return u;
    return v * std::cos(t) - u * std::sin(t);
}

double CurvePiece::toParam(double t) const {
    if (t1 == t0) return p0;
    return p0 + (t - t0) * (p1 - p0) / (t1 - t0);
}

double CurvePiece::fromParam(double p) const {
    if (p1 == p0) return t0;
    return t0 + (p - p0) * (t1 - t0) / (p1 - p0);
}

bool CurvePiece::isFullConic() const {
    return kind == kConic && t1 - t0 >= AcGe::kTwoPi - 1e-12;
}

double CurvePiece::length(double a, double b) const {
    if (b <= a) return 0.0;
    if (kind == kSeg) return u.length() * (b - a);
    if (isCircle(*this)) return u.length() * (b - a);
    if (!(b - a <= 64.0 * AcGe::kTwoPi)) return 0.0; // no such arc: damaged data
    const int n = std::max(1, static_cast<int>(std::ceil((b - a) / (AcGe::kPi / 16.0))));
    const double h = (b - a) / n;
    double sum = 0.0;
    for (int i = 0; i < n; ++i) {
        const double m = a + h * (i + 0.5);
        for (int k = 0; k < 8; ++k)
            sum += kGw[k] * deriv(m + 0.5 * h * kGx[k]).length();
    }
    return sum * 0.5 * h;
}

double CurvePiece::tAtLength(double d) const {
    const double total = length(t0, t1);
    if (d <= 0.0) return t0;
    if (d >= total) return t1;
    if (kind == kSeg || isCircle(*this)) return t0 + (t1 - t0) * d / total;
    double t = t0 + (t1 - t0) * d / total;
    for (int i = 0; i < 30; ++i) {
        const double f = length(t0, t) - d;
        const double df = deriv(t).length();
        if (df <= 0.0) break;
        const double step = f / df;
        t = std::clamp(t - step, t0, t1);
        if (std::fabs(step) < 1e-14) break;
    }
    return t;
}

void CurvePiece::transformBy(const AcGeMatrix3d& m) {
    transformPiece(*this, m);
}

CurvePath CurvePath::projected(const AcGePoint3d& origin, const AcGeVector3d& n,
                               const AcGeVector3d& dir) const {
    CurvePath out = *this;
    const double dn = dir.dotProduct(n);
    if (std::fabs(dn) <= 1e-300) return out;
    auto projP = [&](const AcGePoint3d& p) { return p - dir * ((p - origin).dotProduct(n) / dn); };
    auto projV = [&](const AcGeVector3d& v) { return v - dir * (v.dotProduct(n) / dn); };
    for (CurvePiece& p : out.pieces) {
        p.c = projP(p.c);
        p.u = projV(p.u);
        p.v = projV(p.v);
    }
    return out;
}

void CurvePath::transformBy(const AcGeMatrix3d& m) {
    for (CurvePiece& p : pieces)
        transformPiece(p, m);
}

void CurvePath::intersect(const CurvePath& other, bool extendThis, bool extendOther,
                          std::vector<CurveHit>& hits) const {
    const size_t na = pieces.size(), nb = other.pieces.size();
    std::vector<PairHit> tmp;
    for (size_t i = 0; i < na; ++i) {
        const CurvePiece& a = pieces[i];
        const Range ra = rangeOf(a, extendThis && i == 0, extendThis && i + 1 == na);
        for (size_t j = 0; j < nb; ++j) {
            const CurvePiece& b = other.pieces[j];
            const Range rb = rangeOf(b, extendOther && j == 0, extendOther && j + 1 == nb);
            tmp.clear();
            pieceHits(a, b, tmp);
            for (PairHit h : tmp) {
                if (!accept(a, ra, h.ta) || !accept(b, rb, h.tb)) continue;
                const AcGePoint3d p = a.at(h.ta);
                bool dup = false;
                for (const CurveHit& e : hits)
                    if (e.point.distanceTo(p) <= tolPt() * 10.0) dup = true;
                if (!dup) hits.push_back({p, static_cast<unsigned>(i), h.ta});
            }
        }
    }
}

bool CurvePath::closest(const AcGePoint3d& p, bool extend, CurveHit& hit) const {
    bool found = false;
    double best = kInf;
    const size_t n = pieces.size();
    for (size_t i = 0; i < n; ++i) {
        const CurvePiece& a = pieces[i];
        const Range r = rangeOf(a, extend && i == 0, extend && i + 1 == n);
        double t;
        if (a.kind == CurvePiece::kSeg) {
            const double uu = a.u.dotProduct(a.u);
            t = uu > 0.0 ? (p - a.c).dotProduct(a.u) / uu : 0.0;
            t = std::clamp(t, r.lo, r.hi);
        } else {
            // Sample, then Newton on (A(t) - p) . A'(t) = 0.
            const double lo = r.lo, hi = r.full ? r.lo + AcGe::kTwoPi : r.hi;
            constexpr int kN = 64;
            double bt = lo, bd = kInf;
            for (int k = 0; k <= kN; ++k) {
                const double tt = lo + (hi - lo) * k / kN;
                const double d = a.at(tt).distanceTo(p);
                if (d < bd) {
                    bd = d;
                    bt = tt;
                }
            }
            t = bt;
            for (int k = 0; k < 40; ++k) {
                const AcGeVector3d w = a.at(t) - p, d1 = a.deriv(t);
                const AcGeVector3d d2 = a.c - a.at(t); // second derivative of c + u cos + v sin
                const double g = w.dotProduct(d1);
                const double dg = d1.dotProduct(d1) + w.dotProduct(d2);
                if (dg <= 0.0) break;
                double nt = t - g / dg;
                if (!r.full) nt = std::clamp(nt, lo, hi);
                if (std::fabs(nt - t) < 1e-15) {
                    t = nt;
                    break;
                }
                t = nt;
            }
            if (a.at(t).distanceTo(p) > bd) t = bt;
            if (r.full) {
                // Newton runs freely round a whole turn: a point just before
                // the start would get a parameter below it, which no caller
                // can place on the curve. The turn from the start holds it,
                // and its end is the start again.
                t = lo + std::fmod(t - lo, AcGe::kTwoPi);
                if (t < lo) t += AcGe::kTwoPi;
                if (t >= lo + AcGe::kTwoPi - 1e-12) t = lo;
            } else {
                for (double e : {lo, hi})
                    if (a.at(e).distanceTo(p) < a.at(t).distanceTo(p)) t = e;
            }
        }
        const AcGePoint3d q = a.at(t);
        const double d = q.distanceTo(p);
        if (d < best) {
            best = d;
            found = true;
            hit = {q, static_cast<unsigned>(i), t};
        }
    }
    return found;
}

bool CurvePath::extents(AcGePoint3d& lo, AcGePoint3d& hi) const {
    if (pieces.empty()) return false;
    lo = AcGePoint3d(kInf, kInf, kInf);
    hi = AcGePoint3d(-kInf, -kInf, -kInf);
    auto add = [&](const AcGePoint3d& p) {
        for (unsigned k = 0; k < 3; ++k) {
            lo[k] = std::min(lo[k], p[k]);
            hi[k] = std::max(hi[k], p[k]);
        }
    };
    for (const CurvePiece& a : pieces) {
        if (a.kind == CurvePiece::kSeg) {
            if (a.extStart || a.extEnd) return false;
            add(a.c);
            add(a.c + a.u);
            continue;
        }
        add(a.at(a.t0));
        add(a.at(a.t1));
        for (unsigned k = 0; k < 3; ++k) {
            const double base = std::atan2(a.v[k], a.u[k]);
            for (double t : {base, base + AcGe::kPi}) {
                const double tt = t - AcGe::kTwoPi * std::floor((t - a.t0) / AcGe::kTwoPi);
                if (tt <= a.t1) add(a.at(tt));
            }
        }
    }
    return true;
}

bool CurvePath::pieceAtParam(double param, unsigned& piece, double& t) const {
    if (pieces.empty()) return false;
    const double tolp = 1e-9;
    for (size_t i = 0; i < pieces.size(); ++i) {
        const CurvePiece& a = pieces[i];
        const double lo = std::min(a.p0, a.p1), hi = std::max(a.p0, a.p1);
        if (param >= lo - tolp && param <= hi + tolp) {
            piece = static_cast<unsigned>(i);
            t = a.fromParam(std::clamp(param, lo, hi));
            return true;
        }
    }
    return false;
}

double CurvePath::length() const {
    double s = 0.0;
    for (const CurvePiece& a : pieces)
        s += a.length(a.t0, a.t1);
    return s;
}

AcGeVector3d CurvePath::doubleAreaVector() const {
    AcGeVector3d sum;
    for (const CurvePiece& p : pieces) {
        if (p.kind == CurvePiece::kSeg) {
            sum += p.at(p.t0).asVector().crossProduct(p.at(p.t1).asVector());
        } else {
            const AcGeVector3d c = p.c.asVector();
            const double a = p.t0, b = p.t1;
            sum += c.crossProduct(p.v) * (std::sin(b) - std::sin(a)) +
                   c.crossProduct(p.u) * (std::cos(b) - std::cos(a)) + p.u.crossProduct(p.v) * (b - a);
        }
    }
    return sum;
}

} // namespace cvdb
