// Plane affine map (x, y) -> (a x + b y + c, d x + e y + f).
#pragma once

#include "tvx/ISPoint.h"

struct ISMatrix {
    double a = 1.0, b = 0.0, c = 0.0;
    double d = 0.0, e = 1.0, f = 0.0;

    ISMatrix& Identity();
    // This map first, then m.
    ISMatrix& Compose(const ISMatrix& m);
    ISMatrix& Rotate(double angle);
    ISMatrix& Translate(double dx, double dy);
    // No test for a singular matrix: callers only invert rotations and
    // translations.
    ISMatrix& Invert();
    ISPoint Apply(const ISPoint& p) const;
};
