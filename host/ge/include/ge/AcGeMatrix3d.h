#pragma once

#include <cmath>

#include "ge/AcGeVector3d.h"

class AcGePlane;
class AcGeLine3d;

// A 4x4 affine transformation acting on column vectors: p' = M * p, with the
// translation in the last column (entry[i][3]). A * B applied to p is
// A * (B * p): B acts first. postMultBy(B) gives this * B, preMultBy(B) gives
// B * this. Plain value: trivially copyable, no heap.
class AcGeMatrix3d {
public:
    double entry[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};

    static const AcGeMatrix3d kIdentity;

    constexpr AcGeMatrix3d() = default;

    double operator()(unsigned row, unsigned col) const { return entry[row][col]; }
    double& operator()(unsigned row, unsigned col) { return entry[row][col]; }

    AcGeMatrix3d& setToIdentity() {
        *this = AcGeMatrix3d();
        return *this;
    }

    // Products in the host's order (see the class comment).
    inline AcGeMatrix3d operator*(const AcGeMatrix3d& m) const;
    AcGeMatrix3d& operator*=(const AcGeMatrix3d& m) { return *this = *this * m; }
    AcGeMatrix3d& preMultBy(const AcGeMatrix3d& left) { return *this = left * *this; }
    AcGeMatrix3d& postMultBy(const AcGeMatrix3d& right) { return *this = *this * right; }
    AcGeMatrix3d& setToProduct(const AcGeMatrix3d& a, const AcGeMatrix3d& b) { return *this = a * b; }

    inline AcGePoint3d operator*(const AcGePoint3d& p) const;
    inline AcGeVector3d operator*(const AcGeVector3d& v) const;

    // Inverse of an invertible matrix; a singular matrix is left unchanged by
    // invert() and returned unchanged by inverse().
    AcGeMatrix3d& invert();
    AcGeMatrix3d inverse() const;
    // False (inv untouched) when the determinant of the linear part, relative
    // to the size of its entries, is within tol of zero.
    bool inverse(AcGeMatrix3d& inv, double tol) const;
    bool isSingular(const AcGeTol& tol = AcGeContext::gTol) const;
    AcGeMatrix3d& transposeIt();
    AcGeMatrix3d transpose() const;

    double det() const;
    // Entrywise comparison: linear part within tol.equalVector(), translation
    // within tol.equalPoint().
    bool isEqualTo(const AcGeMatrix3d& m, const AcGeTol& tol = AcGeContext::gTol) const;
    bool operator==(const AcGeMatrix3d& m) const { return isEqualTo(m); }
    bool operator!=(const AcGeMatrix3d& m) const { return !isEqualTo(m); }
    // Columns of the linear part are mutually perpendicular and of equal length.
    bool isUniScaledOrtho(const AcGeTol& tol = AcGeContext::gTol) const;
    // Columns of the linear part are mutually perpendicular and non-zero.
    bool isScaledOrtho(const AcGeTol& tol = AcGeContext::gTol) const;
    // The largest length of the transformed unit axes.
    double scale() const;

    AcGeVector3d translation() const { return {entry[0][3], entry[1][3], entry[2][3]}; }
    AcGeMatrix3d& setTranslation(const AcGeVector3d& v) {
        entry[0][3] = v.x;
        entry[1][3] = v.y;
        entry[2][3] = v.z;
        return *this;
    }

    // Frame setters: the matrix that maps the world frame onto (origin, x, y, z).
    AcGeMatrix3d& setCoordSystem(const AcGePoint3d& origin, const AcGeVector3d& xAxis,
                                 const AcGeVector3d& yAxis, const AcGeVector3d& zAxis);
    void getCoordSystem(AcGePoint3d& origin, AcGeVector3d& xAxis, AcGeVector3d& yAxis,
                        AcGeVector3d& zAxis) const;

    AcGeMatrix3d& setToTranslation(const AcGeVector3d& v);
    AcGeMatrix3d& setToRotation(double angle, const AcGeVector3d& axis,
                                const AcGePoint3d& center = AcGePoint3d::kOrigin);
    AcGeMatrix3d& setToScaling(double factor, const AcGePoint3d& center = AcGePoint3d::kOrigin);
    AcGeMatrix3d& setToMirroring(const AcGePlane& plane);
    AcGeMatrix3d& setToMirroring(const AcGePoint3d& point);
    AcGeMatrix3d& setToMirroring(const AcGeLine3d& line);
    // Parallel projection along projectDir onto the plane.
    AcGeMatrix3d& setToProjection(const AcGePlane& plane, const AcGeVector3d& projectDir);
    // Maps the frame "from" onto the frame "to": from origin to to origin,
    // fromX to toX and so on. The axes need not be unit or orthogonal, but
    // each triple must be independent (else the identity results).
    AcGeMatrix3d& setToAlignCoordSys(const AcGePoint3d& fromOrigin, const AcGeVector3d& fromXAxis,
                                     const AcGeVector3d& fromYAxis, const AcGeVector3d& fromZAxis,
                                     const AcGePoint3d& toOrigin, const AcGeVector3d& toXAxis,
                                     const AcGeVector3d& toYAxis, const AcGeVector3d& toZAxis);
    // Plane (object) coordinates to world, with the axes of the arbitrary-axis
    // rule for normal (X = normal.perpVector(), Y = normal x X) and the world
    // origin. worldToPlane is its inverse.
    AcGeMatrix3d& setToPlaneToWorld(const AcGeVector3d& normal);
    AcGeMatrix3d& setToWorldToPlane(const AcGeVector3d& normal);
    // As above with the plane's point as origin and its normal for the axes.
    AcGeMatrix3d& setToPlaneToWorld(const AcGePlane& plane);
    AcGeMatrix3d& setToWorldToPlane(const AcGePlane& plane);

    static AcGeMatrix3d translation(const AcGeVector3d& v) { return AcGeMatrix3d().setToTranslation(v); }
    static AcGeMatrix3d rotation(double angle, const AcGeVector3d& axis,
                                 const AcGePoint3d& center = AcGePoint3d::kOrigin) {
        return AcGeMatrix3d().setToRotation(angle, axis, center);
    }
    static AcGeMatrix3d scaling(double factor, const AcGePoint3d& center = AcGePoint3d::kOrigin) {
        return AcGeMatrix3d().setToScaling(factor, center);
    }
    static AcGeMatrix3d mirroring(const AcGePlane& plane) { return AcGeMatrix3d().setToMirroring(plane); }
    static AcGeMatrix3d mirroring(const AcGePoint3d& point) { return AcGeMatrix3d().setToMirroring(point); }
    static AcGeMatrix3d mirroring(const AcGeLine3d& line) { return AcGeMatrix3d().setToMirroring(line); }
    static AcGeMatrix3d projection(const AcGePlane& plane, const AcGeVector3d& projectDir) {
        return AcGeMatrix3d().setToProjection(plane, projectDir);
    }
    static AcGeMatrix3d alignCoordSys(const AcGePoint3d& fromOrigin, const AcGeVector3d& fromXAxis,
                                      const AcGeVector3d& fromYAxis, const AcGeVector3d& fromZAxis,
                                      const AcGePoint3d& toOrigin, const AcGeVector3d& toXAxis,
                                      const AcGeVector3d& toYAxis, const AcGeVector3d& toZAxis) {
        return AcGeMatrix3d().setToAlignCoordSys(fromOrigin, fromXAxis, fromYAxis, fromZAxis, toOrigin,
                                                 toXAxis, toYAxis, toZAxis);
    }
    static AcGeMatrix3d planeToWorld(const AcGeVector3d& normal) {
        return AcGeMatrix3d().setToPlaneToWorld(normal);
    }
    static AcGeMatrix3d worldToPlane(const AcGeVector3d& normal) {
        return AcGeMatrix3d().setToWorldToPlane(normal);
    }
    static AcGeMatrix3d planeToWorld(const AcGePlane& plane) {
        return AcGeMatrix3d().setToPlaneToWorld(plane);
    }
    static AcGeMatrix3d worldToPlane(const AcGePlane& plane) {
        return AcGeMatrix3d().setToWorldToPlane(plane);
    }
};

inline constexpr AcGeMatrix3d AcGeMatrix3d::kIdentity{};

inline AcGeMatrix3d AcGeMatrix3d::operator*(const AcGeMatrix3d& m) const {
    AcGeMatrix3d r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r.entry[i][j] = entry[i][0] * m.entry[0][j] + entry[i][1] * m.entry[1][j] +
                            entry[i][2] * m.entry[2][j] + entry[i][3] * m.entry[3][j];
    return r;
}

inline AcGePoint3d AcGeMatrix3d::operator*(const AcGePoint3d& p) const {
    const double rx = entry[0][0] * p.x + entry[0][1] * p.y + entry[0][2] * p.z + entry[0][3];
    const double ry = entry[1][0] * p.x + entry[1][1] * p.y + entry[1][2] * p.z + entry[1][3];
    const double rz = entry[2][0] * p.x + entry[2][1] * p.y + entry[2][2] * p.z + entry[2][3];
    const double w = entry[3][0] * p.x + entry[3][1] * p.y + entry[3][2] * p.z + entry[3][3];
    if (w != 1.0 && w != 0.0) return {rx / w, ry / w, rz / w};
    return {rx, ry, rz};
}

inline AcGeVector3d AcGeMatrix3d::operator*(const AcGeVector3d& v) const {
    return {entry[0][0] * v.x + entry[0][1] * v.y + entry[0][2] * v.z,
            entry[1][0] * v.x + entry[1][1] * v.y + entry[1][2] * v.z,
            entry[2][0] * v.x + entry[2][1] * v.y + entry[2][2] * v.z};
}

inline AcGeVector3d& AcGeVector3d::transformBy(const AcGeMatrix3d& m) {
    return *this = m * *this;
}
inline AcGeVector3d& AcGeVector3d::setToProduct(const AcGeMatrix3d& m, const AcGeVector3d& v) {
    return *this = m * v;
}
inline AcGePoint3d& AcGePoint3d::transformBy(const AcGeMatrix3d& m) {
    return *this = m * *this;
}
inline AcGePoint3d& AcGePoint3d::setToProduct(const AcGeMatrix3d& m, const AcGePoint3d& p) {
    return *this = m * p;
}
