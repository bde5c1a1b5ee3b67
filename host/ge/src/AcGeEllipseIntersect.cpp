// Numerical intersection of two ellipses (also circles converted to ellipses).

#include <algorithm>
#include <cmath>
#include <vector>

#include "AcGeEllipseMath.h"
#include "ge/AcGeLinearEnt3d.h"

namespace acge_detail {

namespace {

constexpr int kSamples = 720;

// Implicit value of e2 at the point of e1 with parameter t: zero on e2,
// negative inside, positive outside.
struct Implicit {
    const AcGeEllipArc3d& e1;
    const AcGeEllipArc3d& e2;
    double operator()(double t) const {
        const AcGeVector3d q = e1.evalPoint(t) - e2.center();
        const double u = q.dotProduct(e2.majorAxis()) / e2.majorRadius();
        const double v = q.dotProduct(e2.minorAxis()) / e2.minorRadius();
        return u * u + v * v - 1.0;
    }
    double derivative(double t) const {
        const AcGeVector3d q = e1.evalPoint(t) - e2.center(), dq = e1.evalDerivative(t);
        const double a = e2.majorRadius(), b = e2.minorRadius();
        return 2.0 * (q.dotProduct(e2.majorAxis()) * dq.dotProduct(e2.majorAxis()) / (a * a) +
                      q.dotProduct(e2.minorAxis()) * dq.dotProduct(e2.minorAxis()) / (b * b));
    }
};

double bisect(const Implicit& f, double lo, double hi) {
    double flo = f(lo);
    for (int i = 0; i < 200 && hi - lo > 1e-15 * (1.0 + std::fabs(lo)); ++i) {
        const double mid = 0.5 * (lo + hi);
        const double fm = f(mid);
        if (fm == 0.0) return mid;
        if ((fm < 0.0) == (flo < 0.0)) {
            lo = mid;
            flo = fm;
        } else {
            hi = mid;
        }
    }
    return 0.5 * (lo + hi);
}

// Minimum of sign * f on [lo, hi] by golden-section search.
double goldenMin(const Implicit& f, double sign, double lo, double hi) {
    const double r = 0.5 * (std::sqrt(5.0) - 1.0);
    double a = lo, b = hi;
    double c = b - r * (b - a), d = a + r * (b - a);
    double fc = sign * f(c), fd = sign * f(d);
    for (int i = 0; i < 200 && b - a > 1e-14; ++i) {
        if (fc < fd) {
            b = d;
            d = c;
            fd = fc;
            c = b - r * (b - a);
            fc = sign * f(c);
        } else {
            a = c;
            c = d;
            fc = fd;
            d = a + r * (b - a);
            fd = sign * f(d);
        }
    }
    return 0.5 * (a + b);
}

// The extremum of f in [lo, hi] where sign * f is smallest. The root of the
// derivative is found by bisection when it changes sign over the bracket:
// that pins a touching point to full precision, where a search on f itself
// stops at about the square root of the rounding error.
double extremum(const Implicit& f, double sign, double lo, double hi) {
    const double m = goldenMin(f, sign, lo, hi);
    double a = lo, b = hi;
    double da = sign * f.derivative(a);
    if (!(da < 0.0 && sign * f.derivative(b) > 0.0)) return m;
    for (int i = 0; i < 200 && b - a > 1e-16 * (1.0 + std::fabs(a)); ++i) {
        const double mid = 0.5 * (a + b);
        const double dm = sign * f.derivative(mid);
        if (dm == 0.0) return mid;
        if (dm < 0.0)
            a = mid;
        else
            b = mid;
    }
    const double r = 0.5 * (a + b);
    return sign * f(r) <= sign * f(m) ? r : m;
}

AcGeEllipArc3d fullOf(const AcGeEllipArc3d& e) {
    return AcGeEllipArc3d(e.center(), e.majorAxis(), e.minorAxis(), e.majorRadius(), e.minorRadius());
}

int coplanar(const AcGeEllipArc3d& e1, const AcGeEllipArc3d& e2, const AcGeTol& tol, double out[4],
             bool& overlap) {
    const Implicit f{e1, e2};
    double fs[kSamples + 1];
    double maxAbs = 0.0;
    for (int i = 0; i <= kSamples; ++i) {
        fs[i] = f(AcGe::kTwoPi * i / kSamples);
        maxAbs = std::max(maxAbs, std::fabs(fs[i]));
    }
    const double scale = std::max({e1.majorRadius(), e1.minorRadius(), e2.majorRadius(), e2.minorRadius()});
    const double near = std::max(tol.equalPoint(), 1e-12 * scale);
    if (maxAbs <= 1e-6) {
        bool same = true;
        for (int i = 0; i < 16 && same; ++i)
            same = distanceToFullEllipse(e2, e1.evalPoint(AcGe::kTwoPi * i / 16)) <= near;
        if (same) {
            overlap = true;
            return 0;
        }
    }
    auto ts = [](int i) { return AcGe::kTwoPi * i / kSamples; };
    std::vector<double> roots;
    for (int i = 0; i < kSamples; ++i) {
        if (fs[i] == 0.0)
            roots.push_back(ts(i));
        else if ((fs[i] < 0.0) != (fs[i + 1] < 0.0) && fs[i + 1] != 0.0)
            roots.push_back(bisect(f, ts(i), ts(i + 1)));
    }
    // Local minima of |F| without a sign change: a touching point, or two
    // crossings closer together than the sampling.
    for (int i = 0; i < kSamples; ++i) {
        const int ip = (i + kSamples - 1) % kSamples, in = i + 1;
        const double a = fs[ip], b = fs[i], c = fs[in];
        if (a == 0.0 || b == 0.0 || c == 0.0) continue;
        if ((a < 0.0) != (b < 0.0) || (b < 0.0) != (c < 0.0)) continue;
        if (std::fabs(b) > std::fabs(a) || std::fabs(b) > std::fabs(c)) continue;
        const double sign = b > 0.0 ? 1.0 : -1.0;
        const double lo = ts(i) - AcGe::kTwoPi / kSamples, hi = ts(i) + AcGe::kTwoPi / kSamples;
        const double tm = extremum(f, sign, lo, hi);
        const double fm = f(tm);
        if (fm == 0.0 || (fm < 0.0) != (b < 0.0)) {
            roots.push_back(bisect(f, lo, tm));
            roots.push_back(bisect(f, tm, hi));
        } else if (distanceToFullEllipse(e2, e1.evalPoint(tm)) <= near) {
            roots.push_back(tm);
        }
    }
    for (double& r : roots)
        r = reduceAngle(r);
    std::sort(roots.begin(), roots.end());
    // Merge coincident roots and pairs whose chord middle lies on e2 (a
    // touching within the tolerance, as for a line and a circle).
    std::vector<double> merged;
    for (double r : roots) {
        if (!merged.empty()) {
            const double prev = merged.back();
            const double mid = 0.5 * (prev + r);
            if (e1.evalPoint(prev).distanceTo(e1.evalPoint(r)) <= near ||
                distanceToFullEllipse(e2, e1.evalPoint(mid)) <= tol.equalPoint()) {
                merged.back() = r - prev <= 1e-12 ? prev : extremum(f, f(mid) > 0.0 ? 1.0 : -1.0, prev, r);
                continue;
            }
        }
        merged.push_back(r);
    }
    if (merged.size() > 1) {
        const double first = merged.front(), last = merged.back();
        const double mid = 0.5 * (last + first + AcGe::kTwoPi);
        if (e1.evalPoint(first).distanceTo(e1.evalPoint(last)) <= near ||
            distanceToFullEllipse(e2, e1.evalPoint(mid)) <= tol.equalPoint()) {
            merged.front() = reduceAngle(extremum(f, f(mid) > 0.0 ? 1.0 : -1.0, last, first + AcGe::kTwoPi));
            merged.pop_back();
        }
    }
    int n = 0;
    for (double r : merged) {
        if (n == 4) break;
        out[n++] = r;
    }
    return n;
}

} // namespace

int ellipseEllipseParams(const AcGeEllipArc3d& e1, const AcGeEllipArc3d& e2, const AcGeTol& tol, double t[4],
                         bool& overlap) {
    overlap = false;
    auto finite = [](const AcGeEllipArc3d& e) {
        const AcGePoint3d& c = e.center();
        const AcGeVector3d& u = e.majorAxis();
        const AcGeVector3d& v = e.minorAxis();
        return std::isfinite(c.x + c.y + c.z + u.x + u.y + u.z + v.x + v.y + v.z + e.majorRadius() +
                             e.minorRadius());
    };
    if (!finite(e1) || !finite(e2)) return 0;
    if (e1.majorRadius() <= 0.0 || e1.minorRadius() <= 0.0 || e2.majorRadius() <= 0.0 ||
        e2.minorRadius() <= 0.0)
        return 0;
    const AcGeVector3d n1 = e1.normal(), n2 = e2.normal();
    if (n1.isParallelTo(n2, tol)) {
        if (std::fabs((e2.center() - e1.center()).dotProduct(n1)) > tol.equalPoint()) return 0;
        return coplanar(e1, e2, tol, t, overlap);
    }
    // Different planes: only points of the planes' common line qualify.
    AcGeLine3d common;
    if (!e1.getPlane().intersectWith(e2.getPlane(), common, tol)) return 0;
    int num = 0;
    AcGePoint3d p[2];
    fullOf(e1).intersectWith(common, num, p[0], p[1], tol);
    int n = 0;
    for (int i = 0; i < num; ++i)
        if (distanceToFullEllipse(e2, p[i]) <= tol.equalPoint()) t[n++] = e1.paramOfProjected(p[i]);
    return n;
}

} // namespace acge_detail
