/*
 * Builds, inverts and classifies 4x4 transforms that act on column vectors: the first three
 * columns are the images of the axes, the fourth is the translation. The setTo functions start
 * from the identity, fill the linear part and then choose the translation that keeps the intended
 * point or plane fixed. Inversion and determinants take a short route when the bottom row is
 * exactly 0 0 0 1 and the full 4x4 route otherwise. Failed inversions leave their target
 * untouched, so callers that must know use the overload returning bool.
 */
#include "ge/AcGeMatrix3d.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "ge/AcGeLine3d.h"
#include "ge/AcGePlane.h"

namespace {

AcGeVector3d column(const AcGeMatrix3d& m, int j) {
    return {m.entry[0][j], m.entry[1][j], m.entry[2][j]};
}

// Covers the upper left 3x3 only; for an affine matrix this equals the full determinant.
double det3(const AcGeMatrix3d& m) {
    const auto& e = m.entry;
    return e[0][0] * (e[1][1] * e[2][2] - e[1][2] * e[2][1]) -
           e[0][1] * (e[1][0] * e[2][2] - e[1][2] * e[2][0]) +
           e[0][2] * (e[1][0] * e[2][1] - e[1][1] * e[2][0]);
}

// The determinant of the linear part divided by the product of its column
// lengths (Hadamard's bound): 1 for an orthogonal frame, 0 when degenerate,
// independent of the scale of the drawing.
double relativeDet(const AcGeMatrix3d& m) {
    // A uniform scale of 0.001 has determinant 1e-9 and bound 1e-9, so the ratio stays 1. Mirrored
    // frames give a negative ratio, which is why callers take the absolute value.
    const double bound = column(m, 0).length() * column(m, 1).length() * column(m, 2).length();
    return bound == 0.0 ? 0.0 : det3(m) / bound;
}

// The comparison is exact on purpose of correctness: invertAffine ignores the bottom row, so even
// a tiny deviation there has to go to the general route.
bool isAffine(const AcGeMatrix3d& m) {
    return m.entry[3][0] == 0.0 && m.entry[3][1] == 0.0 && m.entry[3][2] == 0.0 && m.entry[3][3] == 1.0;
}

// Gauss-Jordan with partial pivoting on the full 4x4 matrix.
bool invertGeneral(const AcGeMatrix3d& m, AcGeMatrix3d& out) {
    // The left half starts as m and the right half as the identity; the row operations that reduce
    // the left to the identity turn the right into the inverse.
    double a[4][8];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            a[i][j] = m.entry[i][j];
            a[i][j + 4] = i == j ? 1.0 : 0.0;
        }
    for (int c = 0; c < 4; ++c) {
        int p = c;
        for (int r = c + 1; r < 4; ++r)
            if (std::fabs(a[r][c]) > std::fabs(a[p][c])) p = r;
        // p holds the largest remaining entry of the column, so a zero here means no usable pivot
        // exists and the matrix is singular.
        if (a[p][c] == 0.0) return false;
        if (p != c)
            for (int j = 0; j < 8; ++j)
                std::swap(a[p][j], a[c][j]);
        const double inv = 1.0 / a[c][c];
        for (int j = 0; j < 8; ++j)
            a[c][j] *= inv;
        for (int r = 0; r < 4; ++r) {
            if (r == c || a[r][c] == 0.0) continue;
            // Copied first, because the loop overwrites a[r][c] when j reaches c.
            const double f = a[r][c];
            for (int j = 0; j < 8; ++j)
                a[r][j] -= f * a[c][j];
        }
    }
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            out.entry[i][j] = a[i][j + 4];
    return true;
}

// Affine inverse: the linear part by its adjugate, then the translation.
bool invertAffine(const AcGeMatrix3d& m, AcGeMatrix3d& out) {
    const auto& e = m.entry;
    const double d = det3(m);
    if (d == 0.0) return false;
    // Its bottom row is never assigned and keeps the identity's 0 0 0 1.
    AcGeMatrix3d r;
    r.entry[0][0] = (e[1][1] * e[2][2] - e[1][2] * e[2][1]) / d;
    r.entry[0][1] = (e[0][2] * e[2][1] - e[0][1] * e[2][2]) / d;
    r.entry[0][2] = (e[0][1] * e[1][2] - e[0][2] * e[1][1]) / d;
    r.entry[1][0] = (e[1][2] * e[2][0] - e[1][0] * e[2][2]) / d;
    r.entry[1][1] = (e[0][0] * e[2][2] - e[0][2] * e[2][0]) / d;
    r.entry[1][2] = (e[0][2] * e[1][0] - e[0][0] * e[1][2]) / d;
    r.entry[2][0] = (e[1][0] * e[2][1] - e[1][1] * e[2][0]) / d;
    r.entry[2][1] = (e[0][1] * e[2][0] - e[0][0] * e[2][1]) / d;
    r.entry[2][2] = (e[0][0] * e[1][1] - e[0][1] * e[1][0]) / d;
    // Undoing x' = L x + T gives x = L^-1 x' - L^-1 T, so this needs the finished linear part.
    // Scaling by 2 with a shift of 6 inverts to a factor of 0.5 and a shift of -3.
    for (int i = 0; i < 3; ++i)
        r.entry[i][3] = -(r.entry[i][0] * e[0][3] + r.entry[i][1] * e[1][3] + r.entry[i][2] * e[2][3]);
    out = r;
    return true;
}

bool invertAny(const AcGeMatrix3d& m, AcGeMatrix3d& out) {
    return isAffine(m) ? invertAffine(m, out) : invertGeneral(m, out);
}

} // namespace

// A singular matrix is left as it was, with no signal to the caller.
AcGeMatrix3d& AcGeMatrix3d::invert() {
    AcGeMatrix3d r;
    if (invertAny(*this, r)) *this = r;
    return *this;
}

// For a singular matrix the result is a copy of the original.
AcGeMatrix3d AcGeMatrix3d::inverse() const {
    AcGeMatrix3d r = *this;
    return r.invert();
}

// tol bounds the scale-free determinant of affine matrices only; other matrices fail just on a
// zero pivot. inv is written only on success.
bool AcGeMatrix3d::inverse(AcGeMatrix3d& inv, double tol) const {
    if (isAffine(*this) && std::fabs(relativeDet(*this)) <= tol) return false;
    AcGeMatrix3d r;
    if (!invertAny(*this, r)) return false;
    inv = r;
    return true;
}

bool AcGeMatrix3d::isSingular(const AcGeTol& tol) const {
    // Here the plain determinant is compared, so unlike the affine case the answer depends on the
    // matrix's scale.
    if (!isAffine(*this)) return std::fabs(det()) <= tol.equalVector();
    return std::fabs(relativeDet(*this)) <= tol.equalVector();
}

AcGeMatrix3d& AcGeMatrix3d::transposeIt() {
    for (int i = 0; i < 4; ++i)
        for (int j = i + 1; j < 4; ++j)
            std::swap(entry[i][j], entry[j][i]);
    return *this;
}

// The translation moves to the bottom row, so transposing a matrix that has one makes it
// non-affine.
AcGeMatrix3d AcGeMatrix3d::transpose() const {
    AcGeMatrix3d r = *this;
    return r.transposeIt();
}

double AcGeMatrix3d::det() const {
    if (isAffine(*this)) return det3(*this);
    // Laplace expansion along the last row via 3x3 minors.
    double d = 0.0;
    for (int c = 0; c < 4; ++c) {
        double minor[3][3];
        for (int i = 0; i < 3; ++i) {
            int mj = 0;
            // mj advances only on kept columns, closing the gap left by column c.
            for (int j = 0; j < 4; ++j)
                if (j != c) minor[i][mj++] = entry[i][j];
        }
        const double m3 = minor[0][0] * (minor[1][1] * minor[2][2] - minor[1][2] * minor[2][1]) -
                          minor[0][1] * (minor[1][0] * minor[2][2] - minor[1][2] * minor[2][0]) +
                          minor[0][2] * (minor[1][0] * minor[2][1] - minor[1][1] * minor[2][0]);
        // The cofactor sign is positive when 3 + c is even, so an entry at c = 3 is added and one
        // at c = 2 subtracted.
        d += ((3 + c) % 2 == 0 ? 1.0 : -1.0) * entry[3][c] * m3;
    }
    return d;
}

bool AcGeMatrix3d::isEqualTo(const AcGeMatrix3d& m, const AcGeTol& tol) const {
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            // The top three entries of the last column are translations and take the point
            // tolerance; the others are compared as vector components.
            const double t = (j == 3 && i < 3) ? tol.equalPoint() : tol.equalVector();
            if (std::fabs(entry[i][j] - m.entry[i][j]) > t) return false;
        }
    return true;
}

// Column lengths may differ and mirrored frames pass; neither handedness nor the bottom row is
// examined.
bool AcGeMatrix3d::isScaledOrtho(const AcGeTol& tol) const {
    const AcGeVector3d c0 = column(*this, 0), c1 = column(*this, 1), c2 = column(*this, 2);
    if (c0.isZeroLength(tol) || c1.isZeroLength(tol) || c2.isZeroLength(tol)) return false;
    return c0.isPerpendicularTo(c1, tol) && c1.isPerpendicularTo(c2, tol) && c0.isPerpendicularTo(c2, tol);
}

bool AcGeMatrix3d::isUniScaledOrtho(const AcGeTol& tol) const {
    if (!isScaledOrtho(tol)) return false;
    const double l0 = column(*this, 0).length(), l1 = column(*this, 1).length(),
                 l2 = column(*this, 2).length();
    const double ref = std::max({l0, l1, l2});
    // The tolerance is relative to the longest column, so the test behaves alike for very small
    // and very large scales.
    return std::fabs(l0 - l1) <= tol.equalVector() * ref && std::fabs(l0 - l2) <= tol.equalVector() * ref;
}

// The length of the longest axis image, hence never negative: a mirroring gives 1.
double AcGeMatrix3d::scale() const {
    return std::max({column(*this, 0).length(), column(*this, 1).length(), column(*this, 2).length()});
}

// The result maps coordinates in the given frame to the space the axes are expressed in. The axes
// are stored as passed, without normalising.
AcGeMatrix3d& AcGeMatrix3d::setCoordSystem(const AcGePoint3d& origin, const AcGeVector3d& xAxis,
                                           const AcGeVector3d& yAxis, const AcGeVector3d& zAxis) {
    *this = AcGeMatrix3d();
    for (int i = 0; i < 3; ++i) {
        entry[i][0] = xAxis[static_cast<unsigned>(i)];
        entry[i][1] = yAxis[static_cast<unsigned>(i)];
        entry[i][2] = zAxis[static_cast<unsigned>(i)];
        entry[i][3] = origin[static_cast<unsigned>(i)];
    }
    return *this;
}

void AcGeMatrix3d::getCoordSystem(AcGePoint3d& origin, AcGeVector3d& xAxis, AcGeVector3d& yAxis,
                                  AcGeVector3d& zAxis) const {
    origin.set(entry[0][3], entry[1][3], entry[2][3]);
    xAxis = column(*this, 0);
    yAxis = column(*this, 1);
    zAxis = column(*this, 2);
}

AcGeMatrix3d& AcGeMatrix3d::setToTranslation(const AcGeVector3d& v) {
    *this = AcGeMatrix3d();
    return setTranslation(v);
}

// Rodrigues' formula about a unit axis, with the angle in radians. For the z axis and a quarter
// turn, c = 0, s = 1, t = 1, so entry[1][0] = 1 and entry[0][1] = -1: x turns to y. An axis of
// zero length yields the identity.
AcGeMatrix3d& AcGeMatrix3d::setToRotation(double angle, const AcGeVector3d& axis, const AcGePoint3d& center) {
    *this = AcGeMatrix3d();
    const double len = axis.length();
    if (len == 0.0) return *this;
    const AcGeVector3d k = axis / len;
    const double c = std::cos(angle), s = std::sin(angle), t = 1.0 - c;
    entry[0][0] = t * k.x * k.x + c;
    entry[0][1] = t * k.x * k.y - s * k.z;
    entry[0][2] = t * k.x * k.z + s * k.y;
    entry[1][0] = t * k.x * k.y + s * k.z;
    entry[1][1] = t * k.y * k.y + c;
    entry[1][2] = t * k.y * k.z - s * k.x;
    entry[2][0] = t * k.x * k.z - s * k.y;
    entry[2][1] = t * k.y * k.z + s * k.x;
    entry[2][2] = t * k.z * k.z + c;
    // Keep the centre fixed: t = c - R c.
    return setTranslation(center.asVector() - (*this * center.asVector()));
}

AcGeMatrix3d& AcGeMatrix3d::setToScaling(double factor, const AcGePoint3d& center) {
    *this = AcGeMatrix3d();
    entry[0][0] = entry[1][1] = entry[2][2] = factor;
    // Solves factor * c + T = c. With factor 3 and a centre at x = 2 the shift is -4, and 3 * 2 -
    // 4 returns 2.
    return setTranslation(center.asVector() * (1.0 - factor));
}

// Subtracts twice the part along the normal, I - 2 n n^T, which needs n to be unit. For the plane
// z = 5, entry[2][2] = -1 and the shift is 10, so z = 7 goes to 3.
AcGeMatrix3d& AcGeMatrix3d::setToMirroring(const AcGePlane& plane) {
    *this = AcGeMatrix3d();
    const AcGeVector3d& n = plane.normal();
    for (unsigned i = 0; i < 3; ++i)
        for (unsigned j = 0; j < 3; ++j)
            entry[i][j] = (i == j ? 1.0 : 0.0) - 2.0 * n[i] * n[j];
    return setTranslation(n * (2.0 * n.dotProduct(plane.pointOnPlane().asVector())));
}

AcGeMatrix3d& AcGeMatrix3d::setToMirroring(const AcGePoint3d& point) {
    *this = AcGeMatrix3d();
    entry[0][0] = entry[1][1] = entry[2][2] = -1.0;
    // The image is 2p - x, which leaves p itself in place.
    return setTranslation(point.asVector() * 2.0);
}

AcGeMatrix3d& AcGeMatrix3d::setToMirroring(const AcGeLine3d& line) {
    // Reflection in a line is the half turn about it.
    return setToRotation(AcGe::kPi, line.direction(), line.pointOnLine());
}

// Moves points along projectDir onto the plane; its length and sign cancel through dn. For the
// plane z = 0 and direction (1,0,-1), dn = -1, entry[0][2] = 1 and entry[2][2] = 0, so (0,0,4)
// lands on (4,0,0). The result flattens space and has no inverse.
AcGeMatrix3d& AcGeMatrix3d::setToProjection(const AcGePlane& plane, const AcGeVector3d& projectDir) {
    *this = AcGeMatrix3d();
    const AcGeVector3d& n = plane.normal();
    const double dn = projectDir.dotProduct(n);
    if (dn == 0.0) return *this; // no projection along a direction inside the plane
    for (unsigned i = 0; i < 3; ++i)
        for (unsigned j = 0; j < 3; ++j)
            entry[i][j] -= projectDir[i] * n[j] / dn;
    return setTranslation(projectDir * (n.dotProduct(plane.pointOnPlane().asVector()) / dn));
}

AcGeMatrix3d& AcGeMatrix3d::setToAlignCoordSys(const AcGePoint3d& fromOrigin, const AcGeVector3d& fromXAxis,
                                               const AcGeVector3d& fromYAxis, const AcGeVector3d& fromZAxis,
                                               const AcGePoint3d& toOrigin, const AcGeVector3d& toXAxis,
                                               const AcGeVector3d& toYAxis, const AcGeVector3d& toZAxis) {
    AcGeMatrix3d from, to, fromInv;
    from.setCoordSystem(fromOrigin, fromXAxis, fromYAxis, fromZAxis);
    to.setCoordSystem(toOrigin, toXAxis, toYAxis, toZAxis);
    // With tolerance 0 only a degenerate source frame is refused, and the result is then the
    // identity. The target frame is not checked.
    if (!from.inverse(fromInv, 0.0)) return setToIdentity();
    // Read right to left: into source frame coordinates, then out through the target frame.
    // Origins at x = 1 and x = 5 with equal axes give a shift of 4.
    return *this = to * fromInv;
}

AcGeMatrix3d& AcGeMatrix3d::setToPlaneToWorld(const AcGeVector3d& normal) {
    // A zero normal cannot be normalised, so the z axis stands in for it.
    const AcGeVector3d n = normal.isZeroLength() ? AcGeVector3d::kZAxis : normal.normal();
    const AcGeVector3d ax = n.perpVector();
    // The order n x ax makes the frame right-handed, with n as its z axis.
    return setCoordSystem(AcGePoint3d::kOrigin, ax, n.crossProduct(ax), n);
}

// The transpose serves as inverse only because this frame sits at the origin; a translation would
// end up in the bottom row.
AcGeMatrix3d& AcGeMatrix3d::setToWorldToPlane(const AcGeVector3d& normal) {
    // The inverse of an orthonormal frame is its transpose.
    setToPlaneToWorld(normal);
    return transposeIt();
}

AcGeMatrix3d& AcGeMatrix3d::setToPlaneToWorld(const AcGePlane& plane) {
    setToPlaneToWorld(plane.normal());
    // The frame built from the normal sits at the origin, so the plane's point can be set directly
    // as the translation.
    return setTranslation(plane.pointOnPlane().asVector());
}

AcGeMatrix3d& AcGeMatrix3d::setToWorldToPlane(const AcGePlane& plane) {
    setToPlaneToWorld(plane);
    // The translation rules out the transpose shortcut used for a bare normal, so a full inversion
    // is needed.
    return invert();
}
