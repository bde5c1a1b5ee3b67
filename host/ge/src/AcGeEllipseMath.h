#pragma once

// Numerical helpers shared by the ellipse and curve-curve code (not part of
// the library's interface).

#include "ge/AcGeEllipArc3d.h"

namespace acge_detail {

double reduceAngle(double a);

// Parameter t of the point of the full ellipse (a cos t, b sin t) closest to
// (u, v); a, b >= 0.
double closestParamOnEllipse2d(double a, double b, double u, double v);

// Distance of p to the full ellipse (ignoring the arc's parameter range).
double distanceToFullEllipse(const AcGeEllipArc3d& e, const AcGePoint3d& p);

// Intersections of two ellipses given as full curves; params on e1 returned
// (at most 4) and the count. overlap is set when they coincide.
int ellipseEllipseParams(const AcGeEllipArc3d& e1, const AcGeEllipArc3d& e2, const AcGeTol& tol, double t[4],
                         bool& overlap);

} // namespace acge_detail
