/*
 * Provides planar affine transforms that can be chained, with the steps taking effect in the order
 * written.
 */
#include "tvx/ISMatrix.h"

#include <cmath>

ISMatrix& ISMatrix::Identity() {
    *this = ISMatrix{};
    return *this;
}

// Applies this matrix first, then m: shifting by (-1,0) and then turning 90 degrees takes (2,0) to
// (1,0) and on to (0,1). The result is built in r because the old fields are still being read.
ISMatrix& ISMatrix::Compose(const ISMatrix& m) {
    ISMatrix r;
    r.a = m.a * a + m.b * d;
    r.b = m.a * b + m.b * e;
    r.c = m.a * c + m.b * f + m.c;
    r.d = m.d * a + m.e * d;
    r.e = m.d * b + m.e * e;
    r.f = m.d * c + m.e * f + m.f;
    *this = r;
    return *this;
}

ISMatrix& ISMatrix::Rotate(double angle) {
    double cs = std::cos(angle);
    double sn = std::sin(angle);
    return Compose(ISMatrix{cs, -sn, 0.0, sn, cs, 0.0});
}

ISMatrix& ISMatrix::Translate(double dx, double dy) {
    return Compose(ISMatrix{1.0, 0.0, dx, 0.0, 1.0, dy});
}

ISMatrix& ISMatrix::Invert() {
    // The determinant must not be zero; shifts and rotations have 1.
    double g = a * e - b * d;
    ISMatrix r;
    r.a = e / g;
    r.b = -b / g;
    r.c = (b * f - c * e) / g;
    r.d = -d / g;
    r.e = a / g;
    r.f = (c * d - a * f) / g;
    *this = r;
    return *this;
}

ISPoint ISMatrix::Apply(const ISPoint& p) const {
    return ISPoint{a * p.x + b * p.y + c, d * p.x + e * p.y + f};
}
