/*
 * Computes where a line meets another line, a circle, an arc or an ellipse. Points within both
 * finite shapes go to onBoth, and points found only on the extended carriers go to other. For the
 * curved shapes the line is moved into a frame centred on the curve, solved there, and the results
 * are mapped back with the inverted matrix before the segment and sweep tests. The lists are
 * appended to, never cleared.
 */
#include "tvx/ISIntersect.h"

#include "tvx/ISArcGeom.h"
#include "tvx/ISEllipsisGeom.h"
#include "tvx/ISLineGeom.h"

#include <cmath>

using AcGe::kTwoPi;

namespace {

// Tests only the bounding box, widened by 1e-10, so p must already lie on the line through a and
// b.
bool OnSegment(const ISPoint& p, const ISPoint& a, const ISPoint& b) {
    return ISRect::FromPoints(a, b).Inflated(1e-10).Contains(p);
}

// Start of an arc's angular range in [0, 2pi): a clockwise arc starts at its
// other end.
double RangeStart(double start, double sweep) {
    double s0 = start;
    // Start 1.0 with sweep -1.5 covers -0.5 to 1.0, so the range begins at -0.5, normalized to
    // about 5.78.
    if (sweep < 0.0) s0 += sweep;
    return NormalizeAngle(s0);
}

bool WithinSweep(double angle, double s0, double sweep) {
    // Without this check an infinite s0 would keep the loop below running forever.
    if (!std::isfinite(angle) || !std::isfinite(s0)) return false;
    // Raised until it is not below the start (at most one turn: both lie in
    // [0, 2pi)).
    while (angle < s0)
        angle += kTwoPi;
    // With s0 = 5.5 and sweep 1.5, angle 0.2 is raised to 6.48 and lies 0.98 into the range, so it
    // is inside. The start counts as inside, the far end does not.
    return angle - s0 < std::fabs(sweep);
}

} // namespace

// Near-vertical and near-horizontal lines get their own branches to avoid dividing by a vanishing
// difference. A zero-length segment yields nothing, and so do two vertical or two horizontal
// lines, even when they overlap.
void IntersectLineLine(ISIntersectionLists& lists, const ISPoint& p1, const ISPoint& p2, const ISPoint& q1,
                       const ISPoint& q2) {
    if (p1.DistanceTo(p2) == 0.0 || q1.DistanceTo(q2) == 0.0) return;
    // Meaningless for a vertical q, so the branches below test for that before using kQ or cQ.
    const double kQ = (q2.y - q1.y) / (q2.x - q1.x);
    const double cQ = q2.y - q2.x * kQ;
    double x = 0.0;
    double y = 0.0;
    if (std::fabs(p2.x - p1.x) < 1e-12) {
        if (std::fabs(q2.x - q1.x) <= 1e-12) return;
        x = p2.x;
        y = std::fabs(q2.y - q1.y) < 1e-12 ? q2.y : cQ + x * kQ;
    } else if (std::fabs(p2.y - p1.y) < 1e-12) {
        if (std::fabs(q2.y - q1.y) <= 1e-12) return;
        y = p2.y;
        x = std::fabs(q2.x - q1.x) < 1e-12 ? q2.x : (y - cQ) / kQ;
    } else {
        // Example for the oblique case: (0,0)-(4,4) and (0,4)-(4,0) have slopes 1 and -1 and
        // offsets 0 and 4, so x = 4 / 2 = 2 and y = 2.
        const double kP = (p2.y - p1.y) / (p2.x - p1.x);
        const double cP = p2.y - p2.x * kP;
        if (std::fabs(q2.x - q1.x) < 1e-12) {
            x = q2.x;
            y = cP + x * kP;
        } else if (std::fabs(q2.y - q1.y) < 1e-12) {
            y = q2.y;
            x = (y - cP) / kP;
        } else {
            // Parallel oblique lines give a non-finite point, which fails
            // the segment test below.
            x = (cQ - cP) / (kP - kQ);
            y = x * kP + cP;
        }
    }
    ISPoint p{x, y};
    // A point missing either segment goes to other, including the non-finite one from parallel
    // lines.
    if (OnSegment(p, p1, p2) && OnSegment(p, q1, q2))
        lists.onBoth.push_back(p);
    else
        lists.other.push_back(p);
}

// Treats a-b as an endless line; callers test the segment themselves. The result has no point for
// a miss, one for a touch and two for a crossing.
std::vector<ISPoint> IntersectLineCircle(const ISPoint& a, const ISPoint& b, const ISPoint& center,
                                         double r) {
    std::vector<ISPoint> points;
    if (a == b) return points;
    // The tolerance shrinks as the segment gets longer.
    const double t = 1e-8 / a.DistanceTo(b);
    ISMatrix m;
    m.Translate(-center.x, -center.y).Rotate(-a.AngleTo(b));
    // Puts the centre at the origin and the line parallel to the x axis, so its height e alone
    // decides the case.
    const double e = m.Apply(a).y;
    if (std::fabs(e) < t) {
        points.push_back({-r, 0.0});
        points.push_back({r, 0.0});
    } else if (e >= 0.0) {
        if (std::fabs(e - r) < t) {
            points.push_back({0.0, r});
        } else if (e < r) {
            // Half the chord length: r = 5 and e = 3 give g = 4, hence points at -4 and 4.
            double g = std::sqrt(r * r - e * e);
            points.push_back({-g, e});
            points.push_back({g, e});
        }
    } else {
        if (std::fabs(e + r) < t) {
            points.push_back({0.0, -r});
        } else if (e > -r) {
            double g = std::sqrt(r * r - e * e);
            points.push_back({-g, e});
            points.push_back({g, e});
        }
    }
    m.Invert();
    for (ISPoint& p : points)
        p = m.Apply(p);
    return points;
}

// Points off the segment go to other before the sweep is looked at, so they may also lie outside
// the arc's range.
void IntersectLineArc(ISIntersectionLists& lists, const ISLineGeom& line, const ISArcGeom& arc) {
    const std::vector<ISPoint> candidates = IntersectLineCircle(line.start, line.end, arc.center, arc.radius);
    for (const ISPoint& p : candidates) {
        if (!OnSegment(p, line.start, line.end)) {
            lists.other.push_back(p);
        } else if (std::fabs(arc.sweep) >= kTwoPi) {
            lists.onBoth.push_back(p);
        } else {
            double s0 = RangeStart(arc.startAngle, arc.sweep);
            if (WithinSweep(arc.center.AngleTo(p), s0, arc.sweep)) lists.onBoth.push_back(p);
            // Points outside the arc's range are dropped.
        }
    }
}

void IntersectLineEllipse(ISIntersectionLists& lists, const ISLineGeom& line, const ISEllipsisGeom& ellipse) {
    const ISPoint& start = line.start;
    const ISPoint& end = line.end;
    if (start == end) return;
    const double a = ellipse.radiusX;
    const double b = ellipse.radiusY;
    const double t = 1e-8 / start.DistanceTo(end);
    ISMatrix m;
    // Undoes the ellipse's position and rotation, so its radii lie along the axes.
    m.Translate(-ellipse.center.x, -ellipse.center.y).Rotate(-ellipse.rotation);
    const ISPoint pa = m.Apply(start);
    const ISPoint pb = m.Apply(end);

    std::vector<ISPoint> points;
    if (std::fabs(pa.y - pb.y) < t) {
        const double h = pa.y;
        if (std::fabs(h) < t) {
            points.push_back({-a, 0.0});
            points.push_back({a, 0.0});
        } else if (h < 0.0 && std::fabs(h + b) < t) {
            points.push_back({0.0, -b});
        } else if (h > 0.0 && std::fabs(h - b) < t) {
            points.push_back({0.0, b});
        } else if (std::fabs(h) < b) {
            // From the ellipse equation at height h: a = 10, b = 5, h = 3 give u = 0.8 and x = -8
            // and 8.
            double u = std::sqrt(1.0 - h * h / (b * b));
            points.push_back({-u * a, h});
            points.push_back({u * a, h});
        }
    } else if (std::fabs(pa.x - pb.x) < t) {
        const double n = pa.x;
        if (std::fabs(n) < t) {
            points.push_back({0.0, -b});
            points.push_back({0.0, b});
        } else if (n < 0.0 && std::fabs(n + a) < t) {
            points.push_back({-a, 0.0});
        } else if (n > 0.0 && std::fabs(n - a) < t) {
            points.push_back({a, 0.0});
        } else if (std::fabs(n) < a) {
            double u = std::sqrt(1.0 - n * n / (a * a));
            points.push_back({n, u * b});
            points.push_back({n, -u * b});
        }
    } else {
        const double k = (pb.y - pa.y) / (pb.x - pa.x);
        const double q = pb.y - pb.x * k;
        // Putting y = kx + q into the ellipse equation leaves a quadratic whose roots depend on
        // the sign of disc. With a = b = 5, k = 1, q = 1: l = 50, disc = 49, x0 = -0.5, w = 3.5,
        // giving (3,4) and (-4,-3).
        const double l = k * k * a * a + b * b;
        const double disc = l - q * q;
        const double tt = 1e-8 / pa.DistanceTo(pb);
        if (!(disc + tt < 0.0)) {
            const double x0 = -a * a * k * q / l;
            // A disc this close to zero counts as a touch and gives one point instead of two
            // nearly equal ones.
            if (std::fabs(disc) < tt) {
                points.push_back({x0, b * b * q / l});
            } else {
                const double w = a * b * std::sqrt(disc) / l;
                points.push_back({x0 + w, (x0 + w) * k + q});
                points.push_back({x0 - w, (x0 - w) * k + q});
            }
        }
    }

    m.Invert();
    const bool full = std::fabs(ellipse.sweep) >= kTwoPi;
    // The angle tested below is taken in drawing coordinates, so the rotation has to be added to
    // the start angle.
    const double s0 = RangeStart(ellipse.rotation + ellipse.startAngle, ellipse.sweep);
    for (ISPoint p : points) {
        p = m.Apply(p);
        // Unlike the arc case, points on the segment but outside the sweep are kept in other.
        if (!OnSegment(p, start, end))
            lists.other.push_back(p);
        else if (full || WithinSweep(ellipse.center.AngleTo(p), s0, ellipse.sweep))
            lists.onBoth.push_back(p);
        else
            lists.other.push_back(p);
    }
}
