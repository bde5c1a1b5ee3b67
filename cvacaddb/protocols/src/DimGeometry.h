// Small geometry of the dimension kinds: projections onto planes spanned by
// two directions and angles about a normal. Degenerate input (a zero
// direction) leaves points where they are instead of giving NaN.
#pragma once

#include <cmath>

#include "ge/AcGePoint3d.h"
#include "ge/AcGeTol.h"
#include "ge/AcGeVector3d.h"

namespace cvdimgeo {

// The unit vector, or the zero vector for a zero one.
inline AcGeVector3d Unit(const AcGeVector3d& v) {
    const double len = v.length();
    return len > 0.0 && std::isfinite(len) ? v / len : AcGeVector3d(0, 0, 0);
}

// Orthogonal projection of p onto the plane through origin with that normal.
inline AcGePoint3d OntoPlane(const AcGePoint3d& p, const AcGePoint3d& origin, const AcGeVector3d& normal) {
    const AcGeVector3d n = Unit(normal);
    if (n.isZeroLength()) return p;
    return p - n * (p - origin).dotProduct(n);
}

// Orthogonal projection of p onto the plane through origin spanned by a and b.
inline AcGePoint3d OntoSpan(const AcGePoint3d& p, const AcGePoint3d& origin, const AcGeVector3d& a,
                            const AcGeVector3d& b) {
    return OntoPlane(p, origin, a.crossProduct(b));
}

// Counterclockwise angle about normal from a to b, 0 to 2pi.
inline double Angle(const AcGeVector3d& a, const AcGeVector3d& b, const AcGeVector3d& normal) {
    return a.angleTo(b, normal);
}

inline AcGeVector3d Turned(AcGeVector3d v, double angle, const AcGeVector3d& normal) {
    if (normal.isZeroLength()) return v;
    return v.rotateBy(angle, normal);
}

// Signed distance of t from the line along v (positive to the left about normal).
inline double SideDistance(const AcGeVector3d& v, const AcGeVector3d& t, const AcGeVector3d& normal) {
    const double len = v.length();
    if (len == 0.0) return t.length();
    return v.crossProduct(t).dotProduct(Unit(normal)) / len;
}

} // namespace cvdimgeo
