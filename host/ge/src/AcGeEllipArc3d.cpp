/*
 * Handles elliptical arcs in the form centre + major axis cos t + minor axis sin t, with the range
 * held in the parameter t, which differs from the geometric angle unless the radii are equal.
 * Angles are reduced to one turn by reduceAngle, and the nearest point of a full ellipse comes
 * from closestParamOnEllipse2d, which works in the plane coordinates of the two axes. Queries and
 * intersections first treat the full ellipse and then apply isInParamRange. Transforming finds new
 * perpendicular axes and shifts the range to match, and projection onto an oblique plane is built
 * on that.
 */
#include "ge/AcGeEllipArc3d.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "AcGeEllipseMath.h"
#include "ge/AcGeLinearEnt3d.h"

namespace acge_detail {

double reduceAngle(double a) {
    // fmod keeps the sign of its argument, so -pi/2 stays negative and becomes 3 pi/2 in the next
    // step.
    a = std::fmod(a, AcGe::kTwoPi);
    if (a < 0.0) a += AcGe::kTwoPi;
    // A tiny negative value such as -1e-20 rounds to exactly 2 pi when the turn is added; it must
    // become 0 to keep the result below 2 pi.
    if (a >= AcGe::kTwoPi) a = 0.0;
    return a;
}

namespace {

// Root of the distance equation on the first-quadrant ellipse with
// semi-axes e0 >= e1 > 0, by bisection (converges for every input).
double ellipseRoot(double r0, double z0, double z1, double g) {
    const double n0 = r0 * z0;
    // The root lies between s0 and s1. At s0 the second ratio is 1, so the function is not
    // negative. At 0 it equals g, which makes 0 an upper end for inner points; for outer points r0
    // >= 1 makes it zero or less at the hypot value.
    double s0 = z1 - 1.0;
    double s1 = g < 0.0 ? 0.0 : std::hypot(n0, z1) - 1.0;
    double s = 0.0;
    for (int i = 0; i < 1100; ++i) {
        s = 0.5 * (s0 + s1);
        // The midpoint meets an end when no double is left between them, and the search is then as
        // exact as it can be.
        if (s == s0 || s == s1) break;
        const double ratio0 = n0 / (s + r0), ratio1 = z1 / (s + 1.0);
        const double gs = ratio0 * ratio0 + ratio1 * ratio1 - 1.0;
        // The function falls as s grows, so a positive value means the root is higher up.
        if (gs > 0.0)
            s0 = s;
        else if (gs < 0.0)
            s1 = s;
        else
            break;
    }
    return s;
}

// Closest point (x0, x1) of the ellipse with e0 >= e1 > 0 to (y0, y1) in the
// first quadrant.
void closestFirstQuadrant(double e0, double e1, double y0, double y1, double& x0, double& x1) {
    if (y1 > 0.0) {
        if (y0 > 0.0) {
            const double z0 = y0 / e0, z1 = y1 / e1;
            const double g = z0 * z0 + z1 * z1 - 1.0;
            if (g != 0.0) {
                const double r0 = (e0 / e1) * (e0 / e1);
                const double sbar = ellipseRoot(r0, z0, z1, g);
                // The nearest point is where the line to (y0, y1) is perpendicular to the ellipse,
                // and sbar fixes how far along it lies. For the unit circle and (3,4), sbar is 4
                // and the point is (0.6, 0.8).
                x0 = r0 * y0 / (sbar + r0);
                x1 = y1 / (sbar + 1.0);
            } else {
                x0 = y0;
                x1 = y1;
            }
        } else {
            // From anywhere on the minor axis the tip of that axis is nearest, since e1 is the
            // shorter radius.
            x0 = 0.0;
            x1 = e1;
        }
    } else {
        const double numer0 = e0 * y0, denom0 = e0 * e0 - e1 * e1;
        // Close to the centre, a point on the major axis is nearest to the side of the ellipse,
        // not to its tip. With e0 = 5, e1 = 3 and y0 = 1.6 the ratio is 8 / 16, so x0 is 2.5 and
        // x1 about 2.6. For a circle denom0 is 0 and the other branch avoids the division.
        if (numer0 < denom0) {
            const double xde0 = numer0 / denom0;
            x0 = e0 * xde0;
            x1 = e1 * std::sqrt(std::fmax(1.0 - xde0 * xde0, 0.0));
        } else {
            x0 = e0;
            x1 = 0.0;
        }
    }
}

} // namespace

double closestParamOnEllipse2d(double a, double b, double u, double v) {
    if (a <= 0.0 && b <= 0.0) return 0.0;
    // The clamp keeps points beyond the tips within the domain of acos, so they land on the nearer
    // tip.
    if (b <= 0.0) return std::acos(std::clamp(u / a, -1.0, 1.0)); // flat along the major axis
    if (a <= 0.0) return std::asin(std::clamp(v / b, -1.0, 1.0)); // flat along the minor axis
    const bool swap = b > a;
    // By symmetry the problem moves to the first quadrant with the longer radius first. The axes
    // are swapped back and the signs restored once the point is known.
    double e0 = a, e1 = b, y0 = std::fabs(u), y1 = std::fabs(v);
    if (swap) {
        std::swap(e0, e1);
        std::swap(y0, y1);
    }
    double x0, x1;
    closestFirstQuadrant(e0, e1, y0, y1, x0, x1);
    if (swap) std::swap(x0, x1);
    const double cx = std::copysign(x0, u), cy = std::copysign(x1, v);
    // On the ellipse cy / b is sin t and cx / a is cos t, so atan2 finds t in the right quadrant.
    const double t = std::atan2(cy / b, cx / a);
    return t < 0.0 ? t + AcGe::kTwoPi : t;
}

// Measures in space, so a height above the plane counts, while the arc's parameter range does not.
double distanceToFullEllipse(const AcGeEllipArc3d& e, const AcGePoint3d& p) {
    const AcGeVector3d w = p - e.center();
    const double t = closestParamOnEllipse2d(e.majorRadius(), e.minorRadius(), w.dotProduct(e.majorAxis()),
                                             w.dotProduct(e.minorAxis()));
    return p.distanceTo(e.evalPoint(t));
}

} // namespace acge_detail

using acge_detail::reduceAngle;

AcGeEllipArc3d::AcGeEllipArc3d(const AcGeCircArc3d& arc) {
    set(arc);
}

AcGeEllipArc3d& AcGeEllipArc3d::set(const AcGePoint3d& center, const AcGeVector3d& majorAxis,
                                    const AcGeVector3d& minorAxis, double majorRadius, double minorRadius,
                                    double startAngle, double endAngle) {
    m_center = center;
    m_majorRadius = majorRadius;
    m_minorRadius = minorRadius;
    setAxes(majorAxis, minorAxis);
    return setAngles(startAngle, endAngle);
}

// For equal radii the parameter is the same as the circle's angle, so the range is copied as it
// stands.
AcGeEllipArc3d& AcGeEllipArc3d::set(const AcGeCircArc3d& arc) {
    m_center = arc.center();
    m_major = arc.refVec();
    m_minor = arc.normal().crossProduct(arc.refVec());
    m_majorRadius = m_minorRadius = arc.radius();
    m_start = arc.startAng();
    m_end = arc.endAng();
    return *this;
}

AcGeEllipArc3d& AcGeEllipArc3d::setAxes(const AcGeVector3d& majorAxis, const AcGeVector3d& minorAxis) {
    m_major = majorAxis.isZeroLength() ? AcGeVector3d::kXAxis : majorAxis.normal();
    // Just the part of minorAxis across the major axis matters: major +x with minor (1,1,0) gives
    // n = +z and a stored minor axis of +y. A minor axis parallel to the major one leaves n at
    // zero, and a perpendicular is chosen instead.
    AcGeVector3d n = m_major.crossProduct(minorAxis);
    if (n.isZeroLength()) n = m_major.crossProduct(m_major.perpVector());
    m_minor = n.normal().crossProduct(m_major).normal();
    return *this;
}

AcGeEllipArc3d& AcGeEllipArc3d::setAngles(double startAngle, double endAngle) {
    double sweep = endAngle - startAngle;
    if (!(sweep > 0.0) || sweep > AcGe::kTwoPi) {
        sweep = reduceAngle(sweep);
        if (sweep == 0.0) sweep = AcGe::kTwoPi;
    }
    // A range from -pi/2 to pi/2 is stored as 3 pi/2 to 5 pi/2; the end is left above one turn so
    // that it stays greater than the start.
    m_start = reduceAngle(startAngle);
    m_end = m_start + sweep;
    return *this;
}

// Turns a geometric angle into the parameter of the point seen at that angle. With radii 2 and 1,
// 45 degrees becomes atan2(2, 1), about 63.4 degrees, where both coordinates are about 0.894.
double AcGeEllipArc3d::paramFromAngle(double angle) const {
    const double t = std::atan2(m_majorRadius * std::sin(angle), m_minorRadius * std::cos(angle));
    // Keep the revolution of the given angle.
    return reduceAngle(t) + (angle - reduceAngle(angle));
}

// The inverse of paramFromAngle, with the radii exchanged: 63.4 degrees returns to 45. Whole turns
// are added back in the same way.
double AcGeEllipArc3d::angleFromParam(double param) const {
    const double a = std::atan2(m_minorRadius * std::sin(param), m_majorRadius * std::cos(param));
    return reduceAngle(a) + (param - reduceAngle(param));
}

// Scales the ellipse to the unit circle and takes the angle there. This is exact for points on the
// ellipse; for others it differs in general from the nearest parameter that paramOf looks for.
double AcGeEllipArc3d::paramOfProjected(const AcGePoint3d& p) const {
    const AcGeVector3d w = p - m_center;
    const double u = m_majorRadius > 0.0 ? w.dotProduct(m_major) / m_majorRadius : 0.0;
    const double v = m_minorRadius > 0.0 ? w.dotProduct(m_minor) / m_minorRadius : 0.0;
    const double t = std::atan2(v, u);
    return t < 0.0 ? t + AcGe::kTwoPi : t;
}

bool AcGeEllipArc3d::isInParamRange(double param, const AcGeTol& tol) const {
    const double sweep = m_end - m_start;
    if (sweep >= AcGe::kTwoPi) return true;
    // The curve moves by at least the smaller radius per unit of parameter, so dividing by it
    // gives the widest parameter step that the tolerance can stand for.
    const double r = std::min(m_majorRadius, m_minorRadius);
    const double angTol = r > 0.0 ? tol.equalPoint() / r : 0.0;
    const double d = reduceAngle(param - m_start);
    return d <= sweep + angTol || d >= AcGe::kTwoPi - angTol;
}

bool AcGeEllipArc3d::isInside(const AcGePoint3d& p, const AcGeTol& tol) const {
    const AcGeVector3d w = p - m_center;
    if (std::fabs(w.dotProduct(normal())) > tol.equalPoint()) return false;
    // A flat ellipse has no interior, and its zero radius must not reach the divisions below.
    if (m_majorRadius <= 0.0 || m_minorRadius <= 0.0) return false;
    const double u = w.dotProduct(m_major) / m_majorRadius, v = w.dotProduct(m_minor) / m_minorRadius;
    // The cheap test settles points within the ellipse; the distance is worked out just for those
    // outside, which may still be within the tolerance of the edge.
    return u * u + v * v <= 1.0 || acge_detail::distanceToFullEllipse(*this, p) <= tol.equalPoint();
}

bool AcGeEllipArc3d::isOn(const AcGePoint3d& p, const AcGeTol& tol) const {
    const AcGeVector3d w = p - m_center;
    if (std::fabs(w.dotProduct(normal())) > tol.equalPoint()) return false;
    const double t = acge_detail::closestParamOnEllipse2d(m_majorRadius, m_minorRadius, w.dotProduct(m_major),
                                                          w.dotProduct(m_minor));
    // The nearest point of the full ellipse decides first, and its parameter is then checked
    // against the arc.
    if (p.distanceTo(evalPoint(t)) > tol.equalPoint()) return false;
    return isInParamRange(t, tol);
}

bool AcGeEllipArc3d::isClosed(const AcGeTol& tol) const {
    // The larger radius is the highest speed along the curve, so the length of the gap is
    // estimated from above.
    return (AcGe::kTwoPi - (m_end - m_start)) * std::max(m_majorRadius, m_minorRadius) <= tol.equalPoint();
}

double AcGeEllipArc3d::paramOf(const AcGePoint3d& p, const AcGeTol&) const {
    const AcGeVector3d w = p - m_center;
    const double tFull = acge_detail::closestParamOnEllipse2d(m_majorRadius, m_minorRadius,
                                                              w.dotProduct(m_major), w.dotProduct(m_minor));
    if (m_end - m_start >= AcGe::kTwoPi) return tFull;
    // Shifts the parameter by whole turns so that it falls between m_start and m_end, even where
    // the range passes 2 pi.
    if (isInParamRange(tFull, AcGeTol(0.0, 0.0))) return m_start + reduceAngle(tFull - m_start);
    // The global minimum lies off the arc: the arc's minimum is at an end or
    // at the other local minimum of the distance. Find the critical points
    // (where (P(t) - p).P'(t) changes sign) inside the range.
    auto g = [&](double t) { return (evalPoint(t) - p).dotProduct(evalDerivative(t)); };
    auto d2 = [&](double t) { return (evalPoint(t) - p).lengthSqrd(); };
    // Both ends are entered first, so an arc without an inner minimum still gets its nearer end.
    double best = m_start, bestD = d2(m_start);
    if (d2(m_end) < bestD) {
        best = m_end;
        bestD = d2(m_end);
    }
    constexpr int kSteps = 64;
    const double h = (m_end - m_start) / kSteps;
    double t0 = m_start, g0 = g(t0);
    for (int i = 1; i <= kSteps; ++i) {
        // The last step takes m_end itself, so rounding cannot push it off the arc.
        const double t1 = (i == kSteps) ? m_end : m_start + h * i;
        const double g1 = g(t1);
        // The sign change from negative to positive marks where the distance stops falling; the
        // opposite change is a maximum and is passed over.
        if (g0 < 0.0 && g1 >= 0.0) { // a minimum of the distance
            double lo = t0, hi = t1;
            // Above 8, neighbouring doubles are about 1.8e-15 apart, more than the width asked
            // for, so there the count of 100 ends the loop.
            for (int k = 0; k < 100 && hi - lo > 1e-15; ++k) {
                const double mid = 0.5 * (lo + hi);
                (g(mid) < 0.0 ? lo : hi) = mid;
            }
            const double tm = 0.5 * (lo + hi);
            if (d2(tm) < bestD) {
                best = tm;
                bestD = d2(tm);
            }
        }
        t0 = t1;
        g0 = g1;
    }
    return best;
}

double AcGeEllipArc3d::length(double fromParam, double toParam) const {
    // The order of the parameters does not matter; the length comes out positive either way.
    if (fromParam > toParam) std::swap(fromParam, toParam);
    auto speed = [&](double t) { return evalDerivative(t).length(); };
    // Adaptive Simpson on each of up to 64 pieces of the range, at most 2^12
    // steps per piece so that no input can make it run away.
    struct Simpson {
        decltype(speed)& f;
        double run(double a, double b, double fa, double fm, double fb, double whole, double eps,
                   int depth) const {
            const double m = 0.5 * (a + b), lm = 0.5 * (a + m), rm = 0.5 * (m + b);
            const double flm = f(lm), frm = f(rm);
            const double left = (m - a) / 6.0 * (fa + 4.0 * flm + fm);
            const double right = (b - m) / 6.0 * (fm + 4.0 * frm + fb);
            // Halving the step cuts the error of Simpson's rule by about 16, so the error left is
            // near a fifteenth of the change; the return adds that as a correction.
            if (depth <= 0 || std::fabs(left + right - whole) <= 15.0 * eps)
                return left + right + (left + right - whole) / 15.0;
            // The halves inherit three of their values and split the allowed error, so their
            // errors together stay within eps.
            return run(a, m, fa, flm, fm, left, 0.5 * eps, depth - 1) +
                   run(m, b, fm, frm, fb, right, 0.5 * eps, depth - 1);
        }
    } simpson{speed};
    const double span = toParam - fromParam;
    if (span == 0.0) return 0.0;
    if (!std::isfinite(span) || !std::isfinite(speed(fromParam)))
        return std::numeric_limits<double>::quiet_NaN();
    // Pieces of pi/8 or less follow the bends of the curve before any refinement: a full turn
    // starts with 16.
    const int pieces = std::clamp(static_cast<int>(std::ceil(span / (AcGe::kPi / 8.0))), 1, 64);
    // Scaled by radius and span, so large and small ellipses reach a similar relative accuracy.
    const double eps = 1e-11 * std::max(m_majorRadius, m_minorRadius) * span;
    double total = 0.0;
    for (int i = 0; i < pieces; ++i) {
        const double a = fromParam + span * i / pieces, b = fromParam + span * (i + 1) / pieces;
        const double fa = speed(a), fb = speed(b), fm = speed(0.5 * (a + b));
        total += simpson.run(a, b, fa, fm, fb, (b - a) / 6.0 * (fa + 4.0 * fm + fb), eps / pieces, 12);
    }
    return total;
}

AcGeEllipArc3d& AcGeEllipArc3d::transformBy(const AcGeMatrix3d& m) {
    // The images carry the radii with them and are in general no longer perpendicular, so they
    // cannot serve as axes directly.
    const AcGeVector3d A = m * (m_major * m_majorRadius), B = m * (m_minor * m_minorRadius);
    m_center = m * m_center;
    if (A.crossProduct(B).isZeroLength()) return *this; // degenerate map: move only
    // P(t) = A cos t + B sin t; its longest semi-diameter is at t0 with
    // tan 2 t0 = 2 A.B / (|A|^2 - |B|^2). With t' = t - t0 the curve is
    // A' cos t' + B' sin t' for the perpendicular axes A' = P(t0),
    // B' = P(t0 + pi/2), so the parameter range shifts by -t0.
    const double t0 = 0.5 * std::atan2(2.0 * A.dotProduct(B), A.lengthSqrd() - B.lengthSqrd());
    // Shearing the unit circle so that A = (1,0) and B = (1,1) puts t0 at about 58.3 degrees, with
    // radii of about 1.618 and 0.618. atan2 picks the longer diameter, so a1 is the major axis.
    const AcGeVector3d a1 = A * std::cos(t0) + B * std::sin(t0);
    const AcGeVector3d b1 = B * std::cos(t0) - A * std::sin(t0);
    const bool full = m_end - m_start >= AcGe::kTwoPi;
    m_majorRadius = a1.length();
    m_minorRadius = b1.length();
    m_major = a1.normal();
    m_minor = b1.normal();
    if (!full) {
        const double sweep = m_end - m_start;
        // The sweep is unchanged and the start moves back by t0: for t0 = pi/2, the range 0 to pi
        // becomes 3 pi/2 to 5 pi/2.
        m_start = reduceAngle(m_start - t0);
        m_end = m_start + sweep;
    }
    return *this;
}

bool AcGeEllipArc3d::intersectWith(const AcGeLinearEnt3d& line, int& num, AcGePoint3d& p1, AcGePoint3d& p2,
                                   const AcGeTol& tol) const {
    num = 0;
    const AcGeVector3d& d = line.direction();
    if (d.isZeroLength(tol)) return false;
    const AcGeVector3d n = normal();
    const AcGePoint3d& p = line.pointOnLine();
    AcGePoint3d found[2];
    int count = 0;
    if (std::fabs(d.dotProduct(n)) <= tol.equalVector()) {
        if (std::fabs((p - m_center).dotProduct(n)) > tol.equalPoint()) return false;
        if (m_majorRadius <= 0.0 || m_minorRadius <= 0.0) return false;
        // In the frame scaled to the unit circle the line is q + s e; solve |q + s e| = 1.
        const AcGeVector3d w = p - m_center;
        const double qx = w.dotProduct(m_major) / m_majorRadius, qy = w.dotProduct(m_minor) / m_minorRadius;
        const double ex = d.dotProduct(m_major) / m_majorRadius, ey = d.dotProduct(m_minor) / m_minorRadius;
        // Coefficients of A s^2 + 2 B s + C = 0; C is negative when the line's base point lies
        // inside the ellipse.
        const double A = ex * ex + ey * ey, B = qx * ex + qy * ey, C = qx * qx + qy * qy - 1.0;
        // s0: the middle of the chord (in both frames, the map being affine).
        // The line touches when that point is within tol of the ellipse.
        const double s0 = -B / A;
        const AcGePoint3d mid = line.evalPoint(s0);
        double s[2];
        int k = 0;
        if (acge_detail::distanceToFullEllipse(*this, mid) <= tol.equalPoint()) {
            s[k++] = s0;
        } else {
            const double disc = B * B - A * C;
            if (disc > 0.0) {
                // With radii 2 and 1 and a line along x through (0, 0.6), A is 0.25, B is 0 and C
                // is -0.64, so h is 0.4 / 0.25 = 1.6 and the hits are at x = -1.6 and 1.6.
                const double h = std::sqrt(disc) / A;
                s[k++] = s0 - h;
                s[k++] = s0 + h;
            }
        }
        for (int i = 0; i < k; ++i) {
            if (!line.isInRange(s[i], tol)) continue;
            // A single touching hit is moved to the nearest point of the ellipse, so that the
            // reported point lies on the curve and not merely on the line.
            AcGePoint3d q = line.evalPoint(s[i]);
            if (k == 1)
                q = evalPoint(acge_detail::closestParamOnEllipse2d(m_majorRadius, m_minorRadius,
                                                                   (q - m_center).dotProduct(m_major),
                                                                   (q - m_center).dotProduct(m_minor)));
            if (isInParamRange(paramOfProjected(q), tol)) found[count++] = q;
        }
    } else {
        AcGePoint3d q;
        if (getPlane().intersectWith(line, q, tol) && isOn(q, tol)) found[count++] = q;
    }
    num = count;
    if (count > 0) p1 = found[0];
    if (count > 1) p2 = found[1];
    return count > 0;
}

// The parameters found belong to this ellipse; each point is turned into a parameter of the other
// before that range is tested. pts must have room for four points.
bool AcGeEllipArc3d::intersectWith(const AcGeEllipArc3d& other, int& num, AcGePoint3d pts[4],
                                   const AcGeTol& tol) const {
    num = 0;
    double t[4];
    bool overlap = false;
    const int k = acge_detail::ellipseEllipseParams(*this, other, tol, t, overlap);
    for (int i = 0; i < k; ++i) {
        if (!isInParamRange(t[i], tol)) continue;
        const AcGePoint3d q = evalPoint(t[i]);
        if (!other.isInParamRange(other.paramOfProjected(q), tol)) continue;
        pts[num++] = q;
    }
    return num > 0;
}

bool AcGeEllipArc3d::intersectWith(const AcGeCircArc3d& arc, int& num, AcGePoint3d pts[4],
                                   const AcGeTol& tol) const {
    return intersectWith(AcGeEllipArc3d(arc), num, pts, tol);
}

// Returns a new curve that the caller owns, or null when the projection shrinks to a point: an
// ellipse for a parallel or oblique plane, a segment for a perpendicular one.
AcGeCurve3d* AcGeEllipArc3d::orthoProject(const AcGePlane& plane, const AcGeTol& tol) const {
    const AcGeVector3d& n = plane.normal();
    if (normal().isParallelTo(n, tol)) {
        auto* e = new AcGeEllipArc3d(*this);
        e->m_center = plane.closestPointTo(m_center);
        return e;
    }
    const AcGeVector3d A = (m_major * m_majorRadius).orthoProject(n),
                       B = (m_minor * m_minorRadius).orthoProject(n);
    const AcGePoint3d c = plane.closestPointTo(m_center);
    if (normal().isPerpendicularTo(n, tol)) {
        // Seen edge-on: the points c + A cos t + B sin t lie on one line; the
        // segment spans the extremes of s(t) = (A.D) cos t + (B.D) sin t over
        // the parameter range.
        const AcGeVector3d D = (A.length() >= B.length() ? A : B).normal();
        if (D.isZeroLength(tol)) return nullptr;
        const double ka = A.dotProduct(D), kb = B.dotProduct(D);
        auto s = [&](double t) { return ka * std::cos(t) + kb * std::sin(t); };
        double lo = std::min(s(m_start), s(m_end)), hi = std::max(s(m_start), s(m_end));
        // s(t) equals amp cos(t - phi), so its extremes are at phi and half a turn later. With ka
        // = 0, kb = 2 and the range 0 to pi both ends give 0, and the peak of 2 at pi/2 is what
        // gives the segment its length.
        const double phi = std::atan2(kb, ka), amp = std::hypot(ka, kb);
        for (double t : {phi, phi + AcGe::kPi})
            if (isInParamRange(t, AcGeTol(0.0, 0.0))) {
                lo = std::min(lo, std::cos(t - phi) * amp);
                hi = std::max(hi, std::cos(t - phi) * amp);
            }
        if ((hi - lo) <= tol.equalPoint()) return nullptr;
        return new AcGeLineSeg3d(c + D * lo, c + D * hi);
    }
    auto* e = new AcGeEllipArc3d(*this);
    // The projected axes are no longer perpendicular in general; transformBy works out the new
    // ones and shifts the range.
    e->transformBy(AcGeMatrix3d::projection(plane, n));
    return e;
}

AcGeBoundBlock3d AcGeEllipArc3d::boundBlock() const {
    // Coordinate i is c_i + A_i cos t + B_i sin t: extreme at atan2(B_i, A_i)
    // and half a turn later, where those lie on the arc; else at the ends.
    const AcGeVector3d A = m_major * m_majorRadius, B = m_minor * m_minorRadius;
    // Starting from both ends covers arcs that hold no extreme point: a quarter circle from 0 to
    // pi/2 needs nothing more.
    AcGeBoundBlock3d box(startPoint(), endPoint());
    for (unsigned i = 0; i < 3; ++i) {
        const double t0 = std::atan2(B[i], A[i]);
        // For a half circle from 0 to pi both ends have a height of 0, and t0 = pi/2 adds the top.
        // Values of t below 0 are fine, as isInParamRange reduces them.
        for (double t : {t0, t0 + AcGe::kPi})
            if (isInParamRange(t, AcGeTol(0.0, 0.0))) box.extend(evalPoint(t));
    }
    return box;
}
