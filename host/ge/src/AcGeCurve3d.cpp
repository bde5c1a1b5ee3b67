/*
 * Answers general questions about a curve through getInterval, evalPoint and the point version of
 * closestPointTo. For two curves, closestPointTo solves linear pairs directly, then looks for an
 * intersection, and falls back on sampling one curve and refining each low spot. distanceTo
 * measures between the two points this yields. projClosestPointTo has its own closed form for
 * linear entities and its own sampling for the rest, with distances measured across the projection
 * direction.
 */
#include "ge/AcGeCurve3d.h"

#include <cmath>

// An end without limit shows up as an infinite parameter.
bool AcGeCurve3d::isBounded() const {
    double s, e;
    getInterval(s, e);
    return std::isfinite(s) && std::isfinite(e);
}

bool AcGeCurve3d::hasStartPoint(AcGePoint3d& p) const {
    double s, e;
    getInterval(s, e);
    // On failure p is left untouched.
    if (!std::isfinite(s)) return false;
    p = evalPoint(s);
    return true;
}

bool AcGeCurve3d::hasEndPoint(AcGePoint3d& p) const {
    double s, e;
    getInterval(s, e);
    if (!std::isfinite(e)) return false;
    p = evalPoint(e);
    return true;
}

#include <algorithm>
#include <limits>

#include "ge/AcGeCurveCurveInt3d.h"
#include "ge/AcGeLinearEnt3d.h"

namespace {

// Closest points of two linear entities. The squared distance is convex in
// the two parameters, so its minimum over the parameter box is the free
// minimum when that lies inside, else on an edge of the box, i.e. at a
// bound of one entity and the closest point of the other to it.
void linearClosest(const AcGeLinearEnt3d& l1, const AcGeLinearEnt3d& l2, AcGePoint3d& p1, AcGePoint3d& p2) {
    const AcGeVector3d d1 = l1.direction(), d2 = l2.direction();
    const AcGeVector3d w = l1.pointOnLine() - l2.pointOnLine();
    const double b = d1.dotProduct(d2);
    // For unit directions this is the squared sine of the angle between them, so the limit 1e-24
    // below treats lines within about 1e-12 radians as parallel and avoids dividing by almost
    // nothing.
    const double den = d1.lengthSqrd() * d2.lengthSqrd() - b * b;
    double lo1, hi1, lo2, hi2;
    l1.getInterval(lo1, hi1);
    l2.getInterval(lo2, hi2);
    if (den > 1e-24) {
        // Both derivatives of the squared distance are zero at s and t. With the x axis and a line
        // through (3,1,2) along y, w is (-3,-1,-2), so s = 3 and t = -1: the points (3,0,0) and
        // (3,0,2).
        const double s = (b * d2.dotProduct(w) - d2.lengthSqrd() * d1.dotProduct(w)) / den;
        const double t = (d1.lengthSqrd() * d2.dotProduct(w) - b * d1.dotProduct(w)) / den;
        if (s >= lo1 && s <= hi1 && t >= lo2 && t <= hi2) {
            p1 = l1.evalPoint(s);
            p2 = l2.evalPoint(t);
            return;
        }
    }
    // Stays infinite if no entity has a finite bound, which the test after the loops uses to spot
    // that case.
    double best = std::numeric_limits<double>::infinity();
    auto consider = [&](const AcGePoint3d& a, const AcGePoint3d& c) {
        const double d = a.distanceTo(c);
        if (d < best) {
            best = d;
            p1 = a;
            p2 = c;
        }
    };
    for (double s : {lo1, hi1})
        if (std::isfinite(s)) {
            const AcGePoint3d a = l1.evalPoint(s);
            consider(a, l2.closestPointTo(a));
        }
    for (double t : {lo2, hi2})
        if (std::isfinite(t)) {
            const AcGePoint3d c = l2.evalPoint(t);
            consider(l1.closestPointTo(c), c);
        }
    if (!std::isfinite(best)) { // two parallel unbounded lines
        p1 = l1.pointOnLine();
        p2 = l2.closestPointTo(p1);
    }
}

// Minimum over the parameter range of the driver of the distance to the
// other curve: dense sampling, then golden-section refinement of every local
// minimum.
void drivenClosest(const AcGeCurve3d& driver, const AcGeCurve3d& other, const AcGeTol& tol, AcGePoint3d& pd,
                   AcGePoint3d& po) {
    // The range must be finite, because the sample parameters are interpolated between lo and hi.
    double lo, hi;
    driver.getInterval(lo, hi);
    auto dist = [&](double t) {
        const AcGePoint3d a = driver.evalPoint(t);
        return a.distanceTo(other.closestPointTo(a, tol));
    };
    constexpr int kSteps = 96;
    double ds[kSteps + 1];
    for (int i = 0; i <= kSteps; ++i)
        ds[i] = dist(lo + (hi - lo) * i / kSteps);
    double bestT = lo, bestD = ds[0];
    for (int i = 0; i <= kSteps; ++i) {
        // A missing neighbour counts as higher, so minima at the ends are refined too. Equal
        // neighbours pass, so a flat stretch is not skipped.
        const bool leftOk = i == 0 || ds[i] <= ds[i - 1];
        const bool rightOk = i == kSteps || ds[i] <= ds[i + 1];
        if (!leftOk || !rightOk) continue;
        // The bracket reaches one sample to either side but is held inside the range.
        double a = lo + (hi - lo) * std::max(i - 1, 0) / kSteps;
        double b = lo + (hi - lo) * std::min(i + 1, kSteps) / kSteps;
        // The golden ratio, about 0.618, lets one inner point of the old bracket serve as an inner
        // point of the new one, so a round costs one call of dist.
        const double r = 0.5 * (std::sqrt(5.0) - 1.0);
        double c = b - r * (b - a), d = a + r * (b - a);
        double fc = dist(c), fd = dist(d);
        // The width limit scales with the parameter; the count of 200 ends the loop where rounding
        // keeps the width above it.
        for (int k = 0; k < 200 && b - a > 1e-13 * (1.0 + std::fabs(a)); ++k) {
            if (fc < fd) {
                b = d;
                d = c;
                fd = fc;
                c = b - r * (b - a);
                fc = dist(c);
            } else {
                a = c;
                c = d;
                fc = fd;
                d = a + r * (b - a);
                fd = dist(d);
            }
        }
        const double tm = 0.5 * (a + b);
        const double dm = dist(tm);
        if (dm < bestD) {
            bestD = dm;
            bestT = tm;
        }
        // The sample itself also competes, since the refinement may settle on a slightly higher
        // value.
        const double ti = lo + (hi - lo) * i / kSteps;
        if (ds[i] < bestD) {
            bestD = ds[i];
            bestT = ti;
        }
    }
    pd = driver.evalPoint(bestT);
    po = other.closestPointTo(pd, tol);
}

} // namespace

AcGePoint3d AcGeCurve3d::closestPointTo(const AcGeCurve3d& other, AcGePoint3d& pntOnOther,
                                        const AcGeTol& tol) const {
    AcGePoint3d p;
    if (isKindOf(AcGe::kLinearEnt3d) && other.isKindOf(AcGe::kLinearEnt3d)) {
        linearClosest(static_cast<const AcGeLinearEnt3d&>(*this), static_cast<const AcGeLinearEnt3d&>(other),
                      p, pntOnOther);
        return p;
    }
    // Where the curves meet the distance is zero and both results are the same point. Overlapping
    // or unsupported pairs report no points and go on to sampling.
    const AcGeCurveCurveInt3d ints(*this, other, tol);
    if (ints.numIntPoints() > 0) {
        pntOnOther = ints.intPoint(0);
        return pntOnOther;
    }
    // The first argument of drivenClosest is the curve that is sampled, so a bounded curve has to
    // take that place. When other drives, the two output points change places as well.
    if (isBounded()) {
        drivenClosest(*this, other, tol, p, pntOnOther);
    } else {
        drivenClosest(other, *this, tol, pntOnOther, p);
    }
    return p;
}

double AcGeCurve3d::distanceTo(const AcGeCurve3d& other, const AcGeTol& tol) const {
    AcGePoint3d q;
    const AcGePoint3d p = closestPointTo(other, q, tol);
    return p.distanceTo(q);
}

AcGePoint3d AcGeCurve3d::projClosestPointTo(const AcGePoint3d& p, const AcGeVector3d& projectDirection,
                                            const AcGeTol& tol) const {
    // Without a direction there is nothing to project along, so the plain closest point is the
    // answer.
    if (projectDirection.isZeroLength(tol)) return closestPointTo(p, tol);
    const AcGeVector3d n = projectDirection.normal();
    double lo, hi;
    getInterval(lo, hi);
    if (isKindOf(AcGe::kLinearEnt3d)) {
        const auto& line = static_cast<const AcGeLinearEnt3d&>(*this);
        const AcGeVector3d d = line.direction().orthoProject(n);
        // Running along the direction: every point projects onto the same spot.
        if (d.isZeroLength(tol)) return closestPointTo(p, tol);
        // d is shorter than the line's own direction, and dividing by its squared length gives a
        // parameter on the real line. For a line from the origin along (0.6,0,0.8), seen along z,
        // p = (3,0,0) gives 1.8 / 0.36 = 5, the point (3,0,4).
        const double t = (p - line.pointOnLine()).orthoProject(n).dotProduct(d) / d.lengthSqrd();
        // Infinite limits pass through clamp without effect, so rays and full lines need no case
        // of their own.
        return evalPoint(std::clamp(t, lo, hi));
    }
    // Bounded curves: minimise the projected distance over the parameter.
    auto dist = [&](double t) { return (evalPoint(t) - p).orthoProject(n).length(); };
    constexpr int kSteps = 128;
    double bestT = lo, bestD = dist(lo);
    // prev2, prev1 and the current sample form a sliding window of three values.
    double prev2 = bestD, prev1 = dist(lo + (hi - lo) / kSteps);
    auto refine = [&](double a, double b) {
        const double r = 0.5 * (std::sqrt(5.0) - 1.0);
        double c = b - r * (b - a), e = a + r * (b - a);
        double fc = dist(c), fe = dist(e);
        for (int k = 0; k < 200 && b - a > 1e-13 * (1.0 + std::fabs(a)); ++k) {
            if (fc < fe) {
                b = e;
                e = c;
                fe = fc;
                c = b - r * (b - a);
                fc = dist(c);
            } else {
                a = c;
                c = e;
                fc = fe;
                e = a + r * (b - a);
                fe = dist(e);
            }
        }
        const double tm = 0.5 * (a + b), dm = dist(tm);
        // Replaces the best value just when strictly lower, so refining cannot make the result
        // worse.
        if (dm < bestD) {
            bestD = dm;
            bestT = tm;
        }
    };
    // The loop below starts at sample 2, so sample 1 has to be compared here.
    if (prev1 < bestD) {
        bestD = prev1;
        bestT = lo + (hi - lo) / kSteps;
    }
    for (int i = 2; i <= kSteps; ++i) {
        const double ti = lo + (hi - lo) * i / kSteps;
        const double di = dist(ti);
        if (di < bestD) {
            bestD = di;
            bestT = ti;
        }
        // The middle value is no higher than its neighbours, so a minimum lies between samples i -
        // 2 and i.
        if (prev1 <= prev2 && prev1 <= di) refine(lo + (hi - lo) * (i - 2) / kSteps, ti);
        prev2 = prev1;
        prev1 = di;
    }
    return evalPoint(bestT);
}
