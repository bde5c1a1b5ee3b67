/*
 * Provides location arithmetic in space on top of AcGeVector3d, keeping points and displacements
 * as separate types. Rotation and scaling about a centre take the offset from that centre, change
 * the offset, and add it back. Operations that need a plane are only declared here, while those
 * that need a matrix are left to the header included at the end, when this class is complete.
 */
#pragma once

#include <cmath>

#include "ge/AcGeVector3d.h"

// Incomplete types are enough here: they appear as reference parameters, and AcGePoint2d also as
// the return type of a member that is only declared.
class AcGeMatrix3d;
class AcGePlane;
class AcGePlanarEnt;
class AcGePoint2d;

// A location in space. Plain value: trivially copyable, no heap.
class AcGePoint3d {
public:
    double x = 0.0, y = 0.0, z = 0.0;

    static const AcGePoint3d kOrigin;

    constexpr AcGePoint3d() = default;
    constexpr AcGePoint3d(double xx, double yy, double zz) : x(xx), y(yy), z(zz) {}
    // The point with coordinates pnt2d in the plane's frame (origin, uAxis, vAxis).
    AcGePoint3d(const AcGePlanarEnt& plane, const AcGePoint2d& pnt2d);

    AcGePoint3d& set(double xx, double yy, double zz) {
        x = xx;
        y = yy;
        z = zz;
        return *this;
    }
    AcGePoint3d& set(const AcGePlanarEnt& plane, const AcGePoint2d& pnt2d);

    // Index 0 is x, 1 is y, and every higher value is z; there is no range check.
    double operator[](unsigned i) const { return i == 0 ? x : (i == 1 ? y : z); }
    double& operator[](unsigned i) { return i == 0 ? x : (i == 1 ? y : z); }

    constexpr AcGePoint3d operator+(const AcGeVector3d& v) const { return {x + v.x, y + v.y, z + v.z}; }
    constexpr AcGePoint3d operator-(const AcGeVector3d& v) const { return {x - v.x, y - v.y, z - v.z}; }
    constexpr AcGeVector3d operator-(const AcGePoint3d& p) const { return {x - p.x, y - p.y, z - p.z}; }
    AcGePoint3d& operator+=(const AcGeVector3d& v) {
        x += v.x;
        y += v.y;
        z += v.z;
        return *this;
    }
    AcGePoint3d& operator-=(const AcGeVector3d& v) {
        x -= v.x;
        y -= v.y;
        z -= v.z;
        return *this;
    }
    // Scaling about the origin, as the host allows on points.
    constexpr AcGePoint3d operator*(double s) const { return {x * s, y * s, z * s}; }
    // The divisor is not tested, so s must be nonzero to get finite coordinates.
    constexpr AcGePoint3d operator/(double s) const { return {x / s, y / s, z / s}; }
    // s is passed by value, so passing one of this point's own coordinates still scales all three
    // by the original number.
    AcGePoint3d& operator*=(double s) {
        x *= s;
        y *= s;
        z *= s;
        return *this;
    }
    AcGePoint3d& operator/=(double s) {
        x /= s;
        y /= s;
        z /= s;
        return *this;
    }

    AcGePoint3d& setToSum(const AcGePoint3d& p, const AcGeVector3d& v) {
        // The three sums are evaluated before set() stores anything, so p may be this same point.
        return set(p.x + v.x, p.y + v.y, p.z + v.z);
    }

    double distanceTo(const AcGePoint3d& p) const { return (*this - p).length(); }
    // Compared squared: no square root on this hot path.
    bool isEqualTo(const AcGePoint3d& p, const AcGeTol& tol = AcGeContext::gTol) const {
        // The bound is inclusive and a zero tolerance still accepts identical points. With a
        // tolerance of 1e-10, points 5e-11 apart give 2.5e-21 <= 1e-20 and are equal.
        return (*this - p).lengthSqrd() <= tol.equalPoint() * tol.equalPoint();
    }

    constexpr AcGeVector3d asVector() const { return {x, y, z}; }

    inline AcGePoint3d& transformBy(const AcGeMatrix3d& m);
    inline AcGePoint3d& setToProduct(const AcGeMatrix3d& m, const AcGePoint3d& p);
    inline AcGePoint3d& rotateBy(double angle, const AcGeVector3d& axis,
                                 const AcGePoint3d& wrtPoint = AcGePoint3d(0.0, 0.0, 0.0));
    AcGePoint3d& scaleBy(double factor, const AcGePoint3d& wrtPoint = AcGePoint3d(0.0, 0.0, 0.0)) {
        // The right side is complete before the assignment. Scaling (1, 2, 3) by 2 about (1, 0, 0)
        // doubles the offset (0, 2, 3) to (0, 4, 6) and gives (1, 4, 6).
        return *this = wrtPoint + (*this - wrtPoint) * factor;
    }
    AcGePoint3d& mirror(const AcGePlane& plane);

    // Orthogonal projection onto the plane.
    AcGePoint3d orthoProject(const AcGePlane& plane) const;
    // Projection along projectDirection onto the plane; the point itself when
    // the direction lies in the plane.
    AcGePoint3d project(const AcGePlane& plane, const AcGeVector3d& projectDirection) const;
    // Coordinates in the plane's frame.
    AcGePoint2d convert2d(const AcGePlanarEnt& plane) const;

    bool operator==(const AcGePoint3d& p) const { return isEqualTo(p); }
    bool operator!=(const AcGePoint3d& p) const { return !isEqualTo(p); }
};

// Initialised outside the class because a constexpr object needs its type to be complete.
inline constexpr AcGePoint3d AcGePoint3d::kOrigin{0.0, 0.0, 0.0};

constexpr AcGePoint3d operator*(double s, const AcGePoint3d& p) {
    return {p.x * s, p.y * s, p.z * s};
}

inline AcGePoint3d& AcGePoint3d::rotateBy(double angle, const AcGeVector3d& axis,
                                          const AcGePoint3d& wrtPoint) {
    AcGeVector3d v = *this - wrtPoint;
    // Only the direction of axis counts, since the vector's rotateBy divides by its length; a zero
    // axis leaves the offset unturned. Rotating (2, 0, 0) by a quarter turn about kZAxis through
    // (1, 0, 0) gives (1, 1, 0), up to rounding.
    v.rotateBy(angle, axis);
    return *this = wrtPoint + v;
}

// Defined here, not with the vector class, because returning a point by value needs the complete
// point type.
inline AcGePoint3d AcGeVector3d::asPoint() const {
    return {x, y, z};
}

// Matrix-dependent inline members are defined there.
#include "ge/AcGeMatrix3d.h"
