#pragma once

// Plane NURBS curves for hatch boundary edges: a point on the curve, a piece
// of the curve between two parameters, and the curve run backwards.

#include <vector>

#include "ge/AcGePoint2d.h"

namespace cvdb {

// Clamped knots (degree + 1 equal knots at each end); weights empty when
// the curve is not rational.
struct Nurbs2d {
    int degree = 0;
    std::vector<double> knots;
    std::vector<AcGePoint2d> ctrl;
    std::vector<double> weights;

    bool valid() const;
    double startParam() const { return knots[degree]; }
    double endParam() const { return knots[knots.size() - 1 - degree]; }
};

AcGePoint2d nurbsPoint(const Nurbs2d& curve, double t);
// The piece from a to b (a < b, both within the curve's range); false for
// an invalid curve.
bool nurbsPiece(const Nurbs2d& curve, double a, double b, Nurbs2d& piece);
void nurbsReverse(Nurbs2d& curve);

} // namespace cvdb
