#pragma once

#include <cmath>

#include "ge/AcGeTol.h"
#include "ge/AcGeTypes.h"

class AcGePoint3d;
class AcGeMatrix3d;
class AcGePlane;
class AcGePlanarEnt;
class AcGeVector2d;

// A direction and length in space. Plain value: trivially copyable, no heap.
class AcGeVector3d {
public:
    double x = 0.0, y = 0.0, z = 0.0;

    static const AcGeVector3d kIdentity; // the zero vector
    static const AcGeVector3d kXAxis;
    static const AcGeVector3d kYAxis;
    static const AcGeVector3d kZAxis;

    constexpr AcGeVector3d() = default;
    constexpr AcGeVector3d(double xx, double yy, double zz) : x(xx), y(yy), z(zz) {}
    // A vector in the plane's frame: u * uAxis + v * vAxis of the plane.
    AcGeVector3d(const AcGePlanarEnt& plane, const AcGeVector2d& vec2d);

    AcGeVector3d& set(double xx, double yy, double zz) {
        x = xx;
        y = yy;
        z = zz;
        return *this;
    }
    AcGeVector3d& setToSum(const AcGeVector3d& a, const AcGeVector3d& b) {
        return set(a.x + b.x, a.y + b.y, a.z + b.z);
    }

    double operator[](unsigned i) const { return i == 0 ? x : (i == 1 ? y : z); }
    double& operator[](unsigned i) { return i == 0 ? x : (i == 1 ? y : z); }

    constexpr AcGeVector3d operator-() const { return {-x, -y, -z}; }
    constexpr AcGeVector3d operator+(const AcGeVector3d& v) const { return {x + v.x, y + v.y, z + v.z}; }
    constexpr AcGeVector3d operator-(const AcGeVector3d& v) const { return {x - v.x, y - v.y, z - v.z}; }
    constexpr AcGeVector3d operator*(double s) const { return {x * s, y * s, z * s}; }
    constexpr AcGeVector3d operator/(double s) const { return {x / s, y / s, z / s}; }
    AcGeVector3d& operator+=(const AcGeVector3d& v) {
        x += v.x;
        y += v.y;
        z += v.z;
        return *this;
    }
    AcGeVector3d& operator-=(const AcGeVector3d& v) {
        x -= v.x;
        y -= v.y;
        z -= v.z;
        return *this;
    }
    AcGeVector3d& operator*=(double s) {
        x *= s;
        y *= s;
        z *= s;
        return *this;
    }
    AcGeVector3d& operator/=(double s) {
        x /= s;
        y /= s;
        z /= s;
        return *this;
    }
    AcGeVector3d& negate() {
        x = -x;
        y = -y;
        z = -z;
        return *this;
    }

    constexpr double dotProduct(const AcGeVector3d& v) const { return x * v.x + y * v.y + z * v.z; }
    constexpr AcGeVector3d crossProduct(const AcGeVector3d& v) const {
        return {y * v.z - z * v.y, z * v.x - x * v.z, x * v.y - y * v.x};
    }
    double length() const { return std::sqrt(x * x + y * y + z * z); }
    constexpr double lengthSqrd() const { return x * x + y * y + z * z; }

    // Unit vector in the same direction; a zero-length vector (within
    // tol.equalVector()) is returned unchanged rather than divided by zero.
    inline AcGeVector3d normal(const AcGeTol& tol = AcGeContext::gTol) const;
    inline AcGeVector3d& normalize(const AcGeTol& tol = AcGeContext::gTol);
    inline AcGeVector3d& normalize(const AcGeTol& tol, AcGe::ErrorCondition& flag);

    bool isZeroLength(const AcGeTol& tol = AcGeContext::gTol) const {
        return lengthSqrd() <= tol.equalVector() * tol.equalVector();
    }
    bool isUnitLength(const AcGeTol& tol = AcGeContext::gTol) const {
        return std::fabs(length() - 1.0) <= tol.equalVector();
    }
    inline bool isEqualTo(const AcGeVector3d& v, const AcGeTol& tol = AcGeContext::gTol) const;
    // Direction tests compare the unit vectors; a zero vector is parallel,
    // codirectional or perpendicular to nothing.
    inline bool isParallelTo(const AcGeVector3d& v, const AcGeTol& tol = AcGeContext::gTol) const;
    inline bool isCodirectionalTo(const AcGeVector3d& v, const AcGeTol& tol = AcGeContext::gTol) const;
    inline bool isPerpendicularTo(const AcGeVector3d& v, const AcGeTol& tol = AcGeContext::gTol) const;

    // Angle to v in [0, pi].
    inline double angleTo(const AcGeVector3d& v) const;
    // Angle from this to v turning counter-clockwise about reference, in [0, 2pi).
    inline double angleTo(const AcGeVector3d& v, const AcGeVector3d& reference) const;
    // Angle of this vector in the plane perpendicular to normal, measured from
    // normal.perpVector() (the arbitrary-axis X direction), in [0, 2pi).
    inline double angleOnPlane(const AcGeVector3d& normal) const;

    // The arbitrary-axis rule: the X direction of the coordinate system whose Z
    // axis is this vector. With N this vector made unit: if |Nx| < 1/64 and
    // |Ny| < 1/64 the result is WorldY x N, otherwise WorldZ x N; made unit.
    // A zero vector gives kXAxis (the rule for +Z).
    inline AcGeVector3d perpVector() const;

    // Rotation by angle (radians, right-hand rule) about axis through the origin.
    inline AcGeVector3d& rotateBy(double angle, const AcGeVector3d& axis);
    // Reflection in the plane through the origin with the given normal.
    inline AcGeVector3d& mirror(const AcGeVector3d& normalToPlane);
    // Removes the component along planeNormal.
    inline AcGeVector3d orthoProject(const AcGeVector3d& planeNormal) const;
    inline AcGeVector3d orthoProject(const AcGeVector3d& planeNormal, const AcGeTol& tol,
                                     AcGe::ErrorCondition& flag) const;
    // Projection along projectDirection onto the plane with planeNormal.
    inline AcGeVector3d project(const AcGeVector3d& planeNormal, const AcGeVector3d& projectDirection) const;

    // Vectors are transformed by the matrix without its translation.
    inline AcGeVector3d& transformBy(const AcGeMatrix3d& m);
    inline AcGeVector3d& setToProduct(const AcGeMatrix3d& m, const AcGeVector3d& v);
    inline AcGeVector3d& setToProduct(const AcGeVector3d& v, double s);

    unsigned largestElement() const {
        const double ax = std::fabs(x), ay = std::fabs(y), az = std::fabs(z);
        return (ax >= ay && ax >= az) ? 0u : (ay >= az ? 1u : 2u);
    }

    inline AcGePoint3d asPoint() const;
    // The components in the plane's frame (u, v).
    AcGeVector2d convert2d(const AcGePlanarEnt& plane) const;

    bool operator==(const AcGeVector3d& v) const { return isEqualTo(v); }
    bool operator!=(const AcGeVector3d& v) const { return !isEqualTo(v); }
};

constexpr AcGeVector3d operator*(double s, const AcGeVector3d& v) {
    return {v.x * s, v.y * s, v.z * s};
}

inline constexpr AcGeVector3d AcGeVector3d::kIdentity{0.0, 0.0, 0.0};
inline constexpr AcGeVector3d AcGeVector3d::kXAxis{1.0, 0.0, 0.0};
inline constexpr AcGeVector3d AcGeVector3d::kYAxis{0.0, 1.0, 0.0};
inline constexpr AcGeVector3d AcGeVector3d::kZAxis{0.0, 0.0, 1.0};

inline AcGeVector3d AcGeVector3d::normal(const AcGeTol& tol) const {
    const double len = length();
    if (len <= tol.equalVector()) return *this;
    return {x / len, y / len, z / len};
}

inline AcGeVector3d& AcGeVector3d::normalize(const AcGeTol& tol) {
    *this = normal(tol);
    return *this;
}

inline AcGeVector3d& AcGeVector3d::normalize(const AcGeTol& tol, AcGe::ErrorCondition& flag) {
    const double len = length();
    if (len <= tol.equalVector()) {
        flag = AcGe::k0This;
        return *this;
    }
    flag = AcGe::kOk;
    x /= len;
    y /= len;
    z /= len;
    return *this;
}

inline bool AcGeVector3d::isEqualTo(const AcGeVector3d& v, const AcGeTol& tol) const {
    return (*this - v).lengthSqrd() <= tol.equalVector() * tol.equalVector();
}

inline bool AcGeVector3d::isParallelTo(const AcGeVector3d& v, const AcGeTol& tol) const {
    const double la = length(), lb = v.length();
    if (la <= tol.equalVector() || lb <= tol.equalVector()) return false;
    return crossProduct(v).length() / (la * lb) <= tol.equalVector();
}

inline bool AcGeVector3d::isCodirectionalTo(const AcGeVector3d& v, const AcGeTol& tol) const {
    return isParallelTo(v, tol) && dotProduct(v) > 0.0;
}

inline bool AcGeVector3d::isPerpendicularTo(const AcGeVector3d& v, const AcGeTol& tol) const {
    const double la = length(), lb = v.length();
    if (la <= tol.equalVector() || lb <= tol.equalVector()) return false;
    return std::fabs(dotProduct(v)) / (la * lb) <= tol.equalVector();
}

inline double AcGeVector3d::angleTo(const AcGeVector3d& v) const {
    // atan2 of |a x b| and a.b stays accurate for nearly parallel vectors,
    // where acos of the normalised dot product loses half the digits.
    return std::atan2(crossProduct(v).length(), dotProduct(v));
}

inline double AcGeVector3d::angleTo(const AcGeVector3d& v, const AcGeVector3d& reference) const {
    const AcGeVector3d c = crossProduct(v);
    const double a = std::atan2(c.length(), dotProduct(v));
    if (a == 0.0) return 0.0;
    return c.dotProduct(reference) < 0.0 ? AcGe::kTwoPi - a : a;
}

inline AcGeVector3d AcGeVector3d::perpVector() const {
    const double len = length();
    if (len == 0.0) return kXAxis;
    const double nx = x / len, ny = y / len, nz = z / len;
    constexpr double kLimit = 1.0 / 64.0;
    AcGeVector3d ax;
    if (std::fabs(nx) < kLimit && std::fabs(ny) < kLimit)
        ax = AcGeVector3d(nz, 0.0, -nx); // WorldY x N
    else
        ax = AcGeVector3d(-ny, nx, 0.0); // WorldZ x N
    return ax.normal(AcGeTol(0.0, 0.0));
}

inline double AcGeVector3d::angleOnPlane(const AcGeVector3d& normal) const {
    const AcGeVector3d n = normal.normal();
    const AcGeVector3d ax = n.perpVector();
    const AcGeVector3d ay = n.crossProduct(ax);
    const double a = std::atan2(dotProduct(ay), dotProduct(ax));
    return a < 0.0 ? a + AcGe::kTwoPi : a;
}

inline AcGeVector3d& AcGeVector3d::rotateBy(double angle, const AcGeVector3d& axis) {
    const double len = axis.length();
    if (len == 0.0) return *this;
    const AcGeVector3d k = axis / len;
    const double c = std::cos(angle), s = std::sin(angle);
    // Rodrigues: v cos + (k x v) sin + k (k.v)(1 - cos)
    *this = (*this) * c + k.crossProduct(*this) * s + k * (k.dotProduct(*this) * (1.0 - c));
    return *this;
}

inline AcGeVector3d& AcGeVector3d::mirror(const AcGeVector3d& normalToPlane) {
    const double l2 = normalToPlane.lengthSqrd();
    if (l2 == 0.0) return *this;
    *this -= normalToPlane * (2.0 * dotProduct(normalToPlane) / l2);
    return *this;
}

inline AcGeVector3d AcGeVector3d::orthoProject(const AcGeVector3d& planeNormal) const {
    const double l2 = planeNormal.lengthSqrd();
    if (l2 == 0.0) return *this;
    return *this - planeNormal * (dotProduct(planeNormal) / l2);
}

inline AcGeVector3d AcGeVector3d::orthoProject(const AcGeVector3d& planeNormal, const AcGeTol& tol,
                                               AcGe::ErrorCondition& flag) const {
    if (planeNormal.isZeroLength(tol)) {
        flag = AcGe::k0Arg1;
        return *this;
    }
    flag = AcGe::kOk;
    return orthoProject(planeNormal);
}

inline AcGeVector3d AcGeVector3d::project(const AcGeVector3d& planeNormal,
                                          const AcGeVector3d& projectDirection) const {
    const double d = projectDirection.dotProduct(planeNormal);
    if (d == 0.0) return *this; // direction lies in the plane: no projection exists
    return *this - projectDirection * (dotProduct(planeNormal) / d);
}

inline AcGeVector3d& AcGeVector3d::setToProduct(const AcGeVector3d& v, double s) {
    return set(v.x * s, v.y * s, v.z * s);
}

// The point class completes asPoint(); AcGeMatrix3d.h (included by it) defines
// the matrix-dependent inline members.
#include "ge/AcGePoint3d.h"
