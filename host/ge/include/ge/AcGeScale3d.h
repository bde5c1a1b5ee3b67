/*
 * Keeps one factor per axis, combines factors componentwise, and turns them into a diagonal
 * matrix. A default object scales by 1, so it changes nothing. Comparisons use the vector
 * tolerance, not the point tolerance.
 */
#pragma once

#include <cmath>

#include "ge/AcGeMatrix3d.h"

// Scale factors along the three axes (block references). Plain value.
class AcGeScale3d {
public:
    double sx = 1.0, sy = 1.0, sz = 1.0;

    static const AcGeScale3d kIdentity;

    constexpr AcGeScale3d() = default;
    // explicit keeps a plain number from silently converting to a scale.
    constexpr explicit AcGeScale3d(double factor) : sx(factor), sy(factor), sz(factor) {}
    constexpr AcGeScale3d(double x, double y, double z) : sx(x), sy(y), sz(z) {}

    AcGeScale3d& set(double x, double y, double z) {
        sx = x;
        sy = y;
        sz = z;
        return *this;
    }
    double operator[](unsigned i) const { return i == 0 ? sx : (i == 1 ? sy : sz); }
    double& operator[](unsigned i) { return i == 0 ? sx : (i == 1 ? sy : sz); }

    constexpr AcGeScale3d operator*(const AcGeScale3d& s) const { return {sx * s.sx, sy * s.sy, sz * s.sz}; }
    constexpr AcGeScale3d operator*(double f) const { return {sx * f, sy * f, sz * f}; }
    AcGeScale3d& operator*=(const AcGeScale3d& s) {
        sx *= s.sx;
        sy *= s.sy;
        sz *= s.sz;
        return *this;
    }
    AcGeScale3d& operator*=(double f) {
        sx *= f;
        sy *= f;
        sz *= f;
        return *this;
    }
    // Requires all three factors to be nonzero: (2, 4, 0.5) gives (0.5, 0.25, 2).
    AcGeScale3d inverse() const { return {1.0 / sx, 1.0 / sy, 1.0 / sz}; }

    bool isProportional(const AcGeTol& tol = AcGeContext::gTol) const {
        // Signs count, so (1, 1, -1) is not proportional. Both tests are made against sx, so sy
        // and sz may differ from each other by up to twice the tolerance.
        return std::fabs(sx - sy) <= tol.equalVector() && std::fabs(sx - sz) <= tol.equalVector();
    }
    bool isEqualTo(const AcGeScale3d& s, const AcGeTol& tol = AcGeContext::gTol) const {
        // Each factor is held to the tolerance on its own, unlike vectors, where the length of the
        // difference is compared.
        return std::fabs(sx - s.sx) <= tol.equalVector() && std::fabs(sy - s.sy) <= tol.equalVector() &&
               std::fabs(sz - s.sz) <= tol.equalVector();
    }
    bool operator==(const AcGeScale3d& s) const { return isEqualTo(s); }
    bool operator!=(const AcGeScale3d& s) const { return !isEqualTo(s); }

    // The scaling matrix about the origin.
    AcGeMatrix3d& getMatrix(AcGeMatrix3d& m) const {
        // Start from a fresh matrix so that no rotation or translation the caller left in m
        // survives.
        m = AcGeMatrix3d();
        m.entry[0][0] = sx;
        m.entry[1][1] = sy;
        m.entry[2][2] = sz;
        return m;
    }
    operator AcGeMatrix3d() const {
        AcGeMatrix3d m;
        // getMatrix returns a reference to the local m; returning by value copies it before m goes
        // out of scope.
        return getMatrix(m);
    }
    // The lengths of the transformed axes (signs lost, except that a matrix with
    // negative determinant gets a negative sx).
    AcGeScale3d& extractScale(const AcGeMatrix3d& m);
};

inline constexpr AcGeScale3d AcGeScale3d::kIdentity{1.0, 1.0, 1.0};
