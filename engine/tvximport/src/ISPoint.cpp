/*
 * Supplies the point arithmetic used by the geometry code: directions, distances, polar steps and
 * angle normalization. Angles are in radians, counted from the positive x axis towards positive y.
 * The intersection code compares such angles, so directions and normalized values share the range
 * from 0 to one full turn.
 */
#include "tvx/ISPoint.h"

#include <algorithm>
#include <cmath>

using AcGe::kPi;
using AcGe::kTwoPi;

// Axis directions are handled first, then one formula per quadrant: dx = -1, dy = 1 gives pi -
// pi/4 = 3pi/4. Two equal points give 3pi/2, because dx is 0 and dy is not positive.
double ISPoint::AngleTo(const ISPoint& q) const {
    double dx = q.x - x;
    double dy = q.y - y;
    if (dx == 0.0) return dy > 0.0 ? kPi / 2.0 : 3.0 * kPi / 2.0;
    if (dy == 0.0) return dx > 0.0 ? 0.0 : kPi;
    if (dx > 0.0 && dy > 0.0) return std::atan(dy / dx);
    if (dx > 0.0 && dy < 0.0) return kTwoPi - std::atan(-dy / dx);
    if (dx < 0.0 && dy > 0.0) return kPi - std::atan(dy / -dx);
    return kPi + std::atan(dy / dx);
}

// Adds to the current coordinates, so the point must already hold the origin of the step.
void ISPoint::Polar(double distance, double angle) {
    x += std::cos(angle) * distance;
    y += std::sin(angle) * distance;
}

ISPoint ISPoint::Moved(double distance, double angle) const {
    ISPoint p = *this;
    p.Polar(distance, angle);
    return p;
}

double ISPoint::DistanceTo(const ISPoint& q) const {
    return std::hypot(q.x - x, q.y - y);
}

int SideOfLine(const ISPoint& p, const ISPoint& a, const ISPoint& b, double tolerance) {
    double dx = b.x - a.x;
    double dy = b.y - a.y;
    if (std::fabs(dx) < tolerance) {
        if (dy > tolerance) {
            if (p.x < a.x - tolerance) return 0;
            if (p.x > a.x + tolerance) return 1;
        } else if (dy < -tolerance) {
            if (p.x < a.x - tolerance) return 1;
            if (p.x > a.x + tolerance) return 0;
        }
        return 2;
    }
    if (std::fabs(dy) < tolerance) {
        if (dx > tolerance) {
            if (p.y < a.y - tolerance) return 1;
            if (p.y > a.y + tolerance) return 0;
        } else if (dx < -tolerance) {
            if (p.y < a.y - tolerance) return 0;
            if (p.y > a.y + tolerance) return 1;
        }
        return 2;
    }
    // For oblique lines the tolerance is measured along y, not at right angles to the line.
    double y = a.y + (p.x - a.x) * dy / dx;
    if (dx > tolerance) {
        if (y > p.y + tolerance) return 0;
        if (y < p.y - tolerance) return 1;
    } else if (dx < -tolerance) {
        if (y > p.y + tolerance) return 1;
        if (y < p.y - tolerance) return 0;
    }
    return 2;
}

double NormalizeAngle(double angle) {
    if (!std::isfinite(angle)) return angle;
    angle = std::fmod(angle, kTwoPi);
    // fmod keeps the sign of its input: -5.0 stays -5.0 and becomes about 1.28 here.
    if (angle < 0.0) angle += kTwoPi;
    // A tiny negative angle plus a full turn can round to exactly a full turn, which must become
    // 0.
    if (angle >= kTwoPi) angle -= kTwoPi;
    return angle;
}

// Corrects by one turn at most: 7.0 becomes about 0.72, but 13.0 only drops to about 6.72, still
// above a full turn.
double NormalizeAngleOnce(double angle) {
    if (angle < 0.0) return angle + kTwoPi;
    if (angle >= kTwoPi) return angle - kTwoPi;
    return angle;
}
