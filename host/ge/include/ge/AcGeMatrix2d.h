/*
 * Builds, combines and applies affine maps of the plane. The setTo functions overwrite the whole
 * matrix, whatever it held, and return it for chaining; the static factories run the same setters
 * on a fresh identity. Points take the full map while vectors skip the translation column, and the
 * transformBy members defined at the end rest on those two products. The bottom row stays 0 0 1 as
 * long as entries change only through the setters, products and inverse.
 */
#pragma once

#include <cmath>

#include "ge/AcGeVector2d.h"

// A 3x3 affine transformation of the plane acting on column vectors, with the
// translation in entry[i][2]. Same product order as AcGeMatrix3d: A * B
// applies B first.
class AcGeMatrix2d {
public:
    double entry[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};

    static const AcGeMatrix2d kIdentity;

    constexpr AcGeMatrix2d() = default;

    // Indices are not range checked; row and col must be 0 to 2.
    double operator()(unsigned row, unsigned col) const { return entry[row][col]; }
    double& operator()(unsigned row, unsigned col) { return entry[row][col]; }

    AcGeMatrix2d& setToIdentity() { return *this = AcGeMatrix2d(); }

    AcGeMatrix2d operator*(const AcGeMatrix2d& m) const {
        AcGeMatrix2d r;
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                r.entry[i][j] =
                    entry[i][0] * m.entry[0][j] + entry[i][1] * m.entry[1][j] + entry[i][2] * m.entry[2][j];
        return r;
    }
    AcGeMatrix2d& operator*=(const AcGeMatrix2d& m) { return *this = *this * m; }
    // Adds left as the later step, postMultBy adds right as the earlier one. For a scaling by 2
    // and a translation by 1 in x, preMultBy gives 2x + 1 and postMultBy gives 2(x + 1).
    AcGeMatrix2d& preMultBy(const AcGeMatrix2d& left) { return *this = left * *this; }
    AcGeMatrix2d& postMultBy(const AcGeMatrix2d& right) { return *this = *this * right; }

    AcGePoint2d operator*(const AcGePoint2d& p) const {
        return {entry[0][0] * p.x + entry[0][1] * p.y + entry[0][2],
                entry[1][0] * p.x + entry[1][1] * p.y + entry[1][2]};
    }
    AcGeVector2d operator*(const AcGeVector2d& v) const {
        return {entry[0][0] * v.x + entry[0][1] * v.y, entry[1][0] * v.x + entry[1][1] * v.y};
    }

    // Determinant of the linear part, which equals the full one while the bottom row is 0 0 1. It
    // is negative when the map flips orientation.
    double det() const { return entry[0][0] * entry[1][1] - entry[0][1] * entry[1][0]; }
    // Inverse of the affine map; a singular matrix is returned unchanged.
    AcGeMatrix2d inverse() const {
        const double d = det();
        // Only an exact zero counts as singular, and the result alone does not show it; callers
        // who need to know must test det().
        if (d == 0.0) return *this;
        AcGeMatrix2d r;
        r.entry[0][0] = entry[1][1] / d;
        r.entry[0][1] = -entry[0][1] / d;
        r.entry[1][0] = -entry[1][0] / d;
        r.entry[1][1] = entry[0][0] / d;
        // The new translation is minus the inverted linear part times the old one, so r's linear
        // entries must be filled first. Scaling by 2 with translation 6 in x gives 0.5 and -3.
        r.entry[0][2] = -(r.entry[0][0] * entry[0][2] + r.entry[0][1] * entry[1][2]);
        r.entry[1][2] = -(r.entry[1][0] * entry[0][2] + r.entry[1][1] * entry[1][2]);
        return r;
    }
    AcGeMatrix2d& invert() { return *this = inverse(); }
    bool isEqualTo(const AcGeMatrix2d& m, const AcGeTol& tol = AcGeContext::gTol) const {
        // Translation entries are compared as distances, all others with the vector tolerance.
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                if (std::fabs(entry[i][j] - m.entry[i][j]) >
                    (j == 2 && i < 2 ? tol.equalPoint() : tol.equalVector()))
                    return false;
        return true;
    }
    bool operator==(const AcGeMatrix2d& m) const { return isEqualTo(m); }
    bool operator!=(const AcGeMatrix2d& m) const { return !isEqualTo(m); }

    AcGeVector2d translation() const { return {entry[0][2], entry[1][2]}; }

    AcGeMatrix2d& setToTranslation(const AcGeVector2d& v) {
        setToIdentity();
        entry[0][2] = v.x;
        entry[1][2] = v.y;
        return *this;
    }
    AcGeMatrix2d& setToRotation(double angle, const AcGePoint2d& center = AcGePoint2d(0.0, 0.0)) {
        const double c = std::cos(angle), s = std::sin(angle);
        setToIdentity();
        entry[0][0] = c;
        entry[0][1] = -s;
        entry[1][0] = s;
        entry[1][1] = c;
        // Center minus its rotated image, which keeps the center fixed. A quarter turn about (1,
        // 0) gives translation (1, -1), so (2, 0) goes to (1, 1).
        entry[0][2] = center.x - (c * center.x - s * center.y);
        entry[1][2] = center.y - (s * center.x + c * center.y);
        return *this;
    }
    AcGeMatrix2d& setToScaling(double factor, const AcGePoint2d& center = AcGePoint2d(0.0, 0.0)) {
        setToIdentity();
        entry[0][0] = entry[1][1] = factor;
        entry[0][2] = center.x * (1.0 - factor);
        entry[1][2] = center.y * (1.0 - factor);
        return *this;
    }
    // Reflection in the point.
    AcGeMatrix2d& setToMirroring(const AcGePoint2d& point) {
        setToIdentity();
        entry[0][0] = entry[1][1] = -1.0;
        entry[0][2] = 2.0 * point.x;
        entry[1][2] = 2.0 * point.y;
        return *this;
    }
    // Reflection in the line through point along dir.
    AcGeMatrix2d& setToMirroring(const AcGePoint2d& point, const AcGeVector2d& dir) {
        const AcGeVector2d d = dir.normal();
        setToIdentity();
        // With unit d the linear part is 2dd^T - I, so the length of dir drops out. Direction (1,
        // 1) gives 0 1 / 1 0, which swaps x and y.
        entry[0][0] = 2.0 * d.x * d.x - 1.0;
        entry[0][1] = 2.0 * d.x * d.y;
        entry[1][0] = 2.0 * d.x * d.y;
        entry[1][1] = 2.0 * d.y * d.y - 1.0;
        entry[0][2] = point.x - (entry[0][0] * point.x + entry[0][1] * point.y);
        entry[1][2] = point.y - (entry[1][0] * point.x + entry[1][1] * point.y);
        return *this;
    }

    static AcGeMatrix2d translation(const AcGeVector2d& v) { return AcGeMatrix2d().setToTranslation(v); }
    static AcGeMatrix2d rotation(double angle, const AcGePoint2d& center = AcGePoint2d(0.0, 0.0)) {
        return AcGeMatrix2d().setToRotation(angle, center);
    }
    static AcGeMatrix2d scaling(double factor, const AcGePoint2d& center = AcGePoint2d(0.0, 0.0)) {
        return AcGeMatrix2d().setToScaling(factor, center);
    }
    static AcGeMatrix2d mirroring(const AcGePoint2d& point) { return AcGeMatrix2d().setToMirroring(point); }
    static AcGeMatrix2d mirroring(const AcGePoint2d& point, const AcGeVector2d& dir) {
        return AcGeMatrix2d().setToMirroring(point, dir);
    }
};

// Defined after the class because a constexpr object needs the complete type.
inline constexpr AcGeMatrix2d AcGeMatrix2d::kIdentity{};

inline AcGeVector2d& AcGeVector2d::transformBy(const AcGeMatrix2d& m) {
    return *this = m * *this;
}
inline AcGePoint2d& AcGePoint2d::transformBy(const AcGeMatrix2d& m) {
    return *this = m * *this;
}
