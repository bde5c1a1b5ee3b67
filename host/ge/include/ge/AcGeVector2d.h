/*
 * Supplies planar vector arithmetic, tolerant direction tests, angles, rotation and reflection.
 * Direction tests and angles rest on the dot and cross products, which carry the cosine and sine
 * of the angle between two vectors, each multiplied by both lengths. The point header is included
 * last because it needs this class complete.
 */
#pragma once

#include <cmath>

#include "ge/AcGeTol.h"
#include "ge/AcGeTypes.h"

class AcGePoint2d;
class AcGeMatrix2d;

// A direction and length in the plane. Plain value: trivially copyable.
class AcGeVector2d {
public:
    double x = 0.0, y = 0.0;

    static const AcGeVector2d kIdentity; // the zero vector
    static const AcGeVector2d kXAxis;
    static const AcGeVector2d kYAxis;

    constexpr AcGeVector2d() = default;
    constexpr AcGeVector2d(double xx, double yy) : x(xx), y(yy) {}

    AcGeVector2d& set(double xx, double yy) {
        x = xx;
        y = yy;
        return *this;
    }
    // Index 0 is x and any other value is y; there is no range check.
    double operator[](unsigned i) const { return i == 0 ? x : y; }
    double& operator[](unsigned i) { return i == 0 ? x : y; }

    constexpr AcGeVector2d operator-() const { return {-x, -y}; }
    constexpr AcGeVector2d operator+(const AcGeVector2d& v) const { return {x + v.x, y + v.y}; }
    constexpr AcGeVector2d operator-(const AcGeVector2d& v) const { return {x - v.x, y - v.y}; }
    constexpr AcGeVector2d operator*(double s) const { return {x * s, y * s}; }
    constexpr AcGeVector2d operator/(double s) const { return {x / s, y / s}; }
    AcGeVector2d& operator+=(const AcGeVector2d& v) {
        x += v.x;
        y += v.y;
        return *this;
    }
    AcGeVector2d& operator-=(const AcGeVector2d& v) {
        x -= v.x;
        y -= v.y;
        return *this;
    }
    AcGeVector2d& operator*=(double s) {
        x *= s;
        y *= s;
        return *this;
    }
    // The divisor is not tested, so s must be nonzero to get finite components.
    AcGeVector2d& operator/=(double s) {
        x /= s;
        y /= s;
        return *this;
    }
    AcGeVector2d& negate() {
        x = -x;
        y = -y;
        return *this;
    }

    constexpr double dotProduct(const AcGeVector2d& v) const { return x * v.x + y * v.y; }
    // The z component of the 3D cross product.
    constexpr double crossProduct(const AcGeVector2d& v) const { return x * v.y - y * v.x; }
    double length() const { return std::sqrt(x * x + y * y); }
    constexpr double lengthSqrd() const { return x * x + y * y; }

    AcGeVector2d normal(const AcGeTol& tol = AcGeContext::gTol) const {
        const double len = length();
        // A vector no longer than the tolerance comes back unchanged, so the result is not always
        // of unit length. (3, 4) has length 5 and gives (0.6, 0.8).
        return len <= tol.equalVector() ? *this : AcGeVector2d(x / len, y / len);
    }
    // Gives no sign that the vector was too short to normalise; test isZeroLength() first where
    // that matters.
    AcGeVector2d& normalize(const AcGeTol& tol = AcGeContext::gTol) { return *this = normal(tol); }

    bool isZeroLength(const AcGeTol& tol = AcGeContext::gTol) const { return length() <= tol.equalVector(); }
    bool isUnitLength(const AcGeTol& tol = AcGeContext::gTol) const {
        return std::fabs(length() - 1.0) <= tol.equalVector();
    }
    bool isEqualTo(const AcGeVector2d& v, const AcGeTol& tol = AcGeContext::gTol) const {
        return (*this - v).length() <= tol.equalVector();
    }
    bool isParallelTo(const AcGeVector2d& v, const AcGeTol& tol = AcGeContext::gTol) const {
        const double la = length(), lb = v.length();
        // Must precede the division below; a vector too short to have a direction is parallel to
        // nothing.
        if (la <= tol.equalVector() || lb <= tol.equalVector()) return false;
        // The quotient is the absolute sine of the angle between the vectors, so their lengths do
        // not matter and opposite vectors also count as parallel.
        return std::fabs(crossProduct(v)) / (la * lb) <= tol.equalVector();
    }
    bool isCodirectionalTo(const AcGeVector2d& v, const AcGeTol& tol = AcGeContext::gTol) const {
        // Parallel vectors may still be opposed: (2, 0) and (-3, 0) pass the first test, but their
        // dot product of -6 fails the second.
        return isParallelTo(v, tol) && dotProduct(v) > 0.0;
    }
    bool isPerpendicularTo(const AcGeVector2d& v, const AcGeTol& tol = AcGeContext::gTol) const {
        const double la = length(), lb = v.length();
        if (la <= tol.equalVector() || lb <= tol.equalVector()) return false;
        // The quotient here is the absolute cosine, which vanishes at a right angle.
        return std::fabs(dotProduct(v)) / (la * lb) <= tol.equalVector();
    }

    // Angle of the vector from the X axis, counter-clockwise, in [0, 2pi).
    double angle() const {
        // atan2 answers in [-pi, pi], so negative results are moved up a full turn: (0, -1) gives
        // -pi/2 and then 3pi/2.
        const double a = std::atan2(y, x);
        return a < 0.0 ? a + AcGe::kTwoPi : a;
    }
    // Angle from this to v, counter-clockwise, in [0, 2pi).
    double angleTo(const AcGeVector2d& v) const {
        // Both arguments carry the same factor, the product of the lengths, so neither vector
        // needs to be unit. From (0, 1) to (1, 0) the cross product is -1 and the dot product 0,
        // giving -pi/2 and then 3pi/2.
        const double a = std::atan2(crossProduct(v), dotProduct(v));
        return a < 0.0 ? a + AcGe::kTwoPi : a;
    }
    AcGeVector2d& rotateBy(double angle) {
        const double c = std::cos(angle), s = std::sin(angle);
        // Both new components need the old x and y, so they are computed as arguments before set()
        // stores either.
        return set(x * c - y * s, x * s + y * c);
    }
    // Reflection across the line through the origin along line.
    AcGeVector2d& mirror(const AcGeVector2d& line) {
        const double l2 = line.lengthSqrd();
        // Tests for exact zero, not a tolerance: a very short line still has a direction. Without
        // one, the vector stays as it is.
        if (l2 == 0.0) return *this;
        const AcGeVector2d along = line * (dotProduct(line) / l2);
        // Twice the projection less the vector keeps the part along the line and reverses the part
        // across it. For (1, 2) and line (2, 0), l2 is 4, along is (1, 0) and the result is (1,
        // -2). Dividing by l2 is what lets line have any length.
        return *this = along * 2.0 - *this;
    }
    // The vector turned a quarter counter-clockwise.
    constexpr AcGeVector2d perpVector() const { return {-y, x}; }

    inline AcGeVector2d& transformBy(const AcGeMatrix2d& m);

    bool operator==(const AcGeVector2d& v) const { return isEqualTo(v); }
    bool operator!=(const AcGeVector2d& v) const { return !isEqualTo(v); }
};

constexpr AcGeVector2d operator*(double s, const AcGeVector2d& v) {
    return {v.x * s, v.y * s};
}

// The constants are initialised here because the class must be complete before constexpr objects
// of it can exist.
inline constexpr AcGeVector2d AcGeVector2d::kIdentity{0.0, 0.0};
inline constexpr AcGeVector2d AcGeVector2d::kXAxis{1.0, 0.0};
inline constexpr AcGeVector2d AcGeVector2d::kYAxis{0.0, 1.0};

#include "ge/AcGePoint2d.h"
