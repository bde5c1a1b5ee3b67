// Plane points of the foreign drawing model and the side-of-line test.
#pragma once

#include "ge/AcGeTypes.h"

struct ISPoint {
    double x = 0.0;
    double y = 0.0;

    // Direction from this point to q in [0, 2pi); two equal points give 3pi/2.
    double AngleTo(const ISPoint& q) const;
    // Moves the point by distance along angle.
    void Polar(double distance, double angle);
    // The point moved by distance along angle (this point unchanged).
    ISPoint Moved(double distance, double angle) const;
    double DistanceTo(const ISPoint& q) const;

    bool operator==(const ISPoint&) const = default;
};

// Side of the directed line a->b on which p lies: 0 or 1, or 2 within the
// tolerance band. Consistent for points against one line.
int SideOfLine(const ISPoint& p, const ISPoint& a, const ISPoint& b, double tolerance);

// Brings an angle into [0, 2pi) by adding or subtracting 2pi as often as needed.
double NormalizeAngle(double angle);
// Applies one correction of 2pi at most.
double NormalizeAngleOnce(double angle);
