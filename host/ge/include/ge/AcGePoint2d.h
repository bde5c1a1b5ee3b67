/*
 * Builds location arithmetic on AcGeVector2d: the difference of two points is a vector, and a
 * point plus a vector is a point. Distance, equality, rotation and scaling all go through that
 * difference. The two headers include each other; this one takes the vector class first, and the
 * matrix header comes last, once the point class is complete.
 */
#pragma once

#include "ge/AcGeVector2d.h"

class AcGeMatrix2d;

// A location in the plane. Plain value: trivially copyable.
class AcGePoint2d {
public:
    double x = 0.0, y = 0.0;

    static const AcGePoint2d kOrigin;

    constexpr AcGePoint2d() = default;
    constexpr AcGePoint2d(double xx, double yy) : x(xx), y(yy) {}

    AcGePoint2d& set(double xx, double yy) {
        x = xx;
        y = yy;
        return *this;
    }
    // Index 0 is x and any other value is y; there is no range check.
    double operator[](unsigned i) const { return i == 0 ? x : y; }
    double& operator[](unsigned i) { return i == 0 ? x : y; }

    constexpr AcGePoint2d operator+(const AcGeVector2d& v) const { return {x + v.x, y + v.y}; }
    constexpr AcGePoint2d operator-(const AcGeVector2d& v) const { return {x - v.x, y - v.y}; }
    constexpr AcGeVector2d operator-(const AcGePoint2d& p) const { return {x - p.x, y - p.y}; }
    AcGePoint2d& operator+=(const AcGeVector2d& v) {
        x += v.x;
        y += v.y;
        return *this;
    }
    AcGePoint2d& operator-=(const AcGeVector2d& v) {
        x -= v.x;
        y -= v.y;
        return *this;
    }
    constexpr AcGePoint2d operator*(double s) const { return {x * s, y * s}; }
    constexpr AcGePoint2d operator/(double s) const { return {x / s, y / s}; }

    double distanceTo(const AcGePoint2d& p) const { return (*this - p).length(); }
    bool isEqualTo(const AcGePoint2d& p, const AcGeTol& tol = AcGeContext::gTol) const {
        // Inclusive test on squares, so no root is needed: a difference of (3, 4) with tolerance 5
        // compares 25 <= 25 and is equal.
        return (*this - p).lengthSqrd() <= tol.equalPoint() * tol.equalPoint();
    }
    constexpr AcGeVector2d asVector() const { return {x, y}; }

    AcGePoint2d& rotateBy(double angle, const AcGePoint2d& wrtPoint = AcGePoint2d(0.0, 0.0)) {
        // Taken as a copy before this point is overwritten. Turning (2, 1) about (1, 1) by a
        // quarter turn rotates the offset (1, 0) to (0, 1) and gives (1, 2), up to rounding.
        AcGeVector2d v = *this - wrtPoint;
        v.rotateBy(angle);
        return *this = wrtPoint + v;
    }
    AcGePoint2d& scaleBy(double factor, const AcGePoint2d& wrtPoint = AcGePoint2d(0.0, 0.0)) {
        return *this = wrtPoint + (*this - wrtPoint) * factor;
    }
    inline AcGePoint2d& transformBy(const AcGeMatrix2d& m);

    // Tolerant comparison against the global gTol as it stands at the time of the call.
    bool operator==(const AcGePoint2d& p) const { return isEqualTo(p); }
    bool operator!=(const AcGePoint2d& p) const { return !isEqualTo(p); }
};

constexpr AcGePoint2d operator*(double s, const AcGePoint2d& p) {
    return {p.x * s, p.y * s};
}

inline constexpr AcGePoint2d AcGePoint2d::kOrigin{0.0, 0.0};

#include "ge/AcGeMatrix2d.h"
