#pragma once

#include "ge/AcGeMatrix3d.h"
#include "ge/AcGePoint2d.h"
#include "ge/AcGePoint3d.h"

class AcGeLinearEnt3d;
class AcGeLine3d;

// The frame and the queries of a flat surface: a point on it (the origin of
// its frame), two in-plane axes (u, v) and the unit normal u x v. Plain
// value (no virtual functions): trivially copyable, no heap.
class AcGePlanarEnt {
public:
    const AcGePoint3d& pointOnPlane() const { return m_origin; }
    const AcGeVector3d& normal() const { return m_normal; }
    void getCoordSystem(AcGePoint3d& origin, AcGeVector3d& uAxis, AcGeVector3d& vAxis) const {
        origin = m_origin;
        uAxis = m_u;
        vAxis = m_v;
    }

    // Positive on the side the normal points to.
    double signedDistanceTo(const AcGePoint3d& p) const { return m_normal.dotProduct(p - m_origin); }
    double distanceTo(const AcGePoint3d& p) const { return std::fabs(signedDistanceTo(p)); }
    AcGePoint3d closestPointTo(const AcGePoint3d& p) const { return p - m_normal * signedDistanceTo(p); }
    bool isOn(const AcGePoint3d& p, const AcGeTol& tol = AcGeContext::gTol) const {
        return distanceTo(p) <= tol.equalPoint();
    }

    // Frame coordinates: evalPoint(paramOf(p)) == closestPointTo(p).
    AcGePoint3d evalPoint(const AcGePoint2d& uv) const { return m_origin + m_u * uv.x + m_v * uv.y; }
    AcGePoint2d paramOf(const AcGePoint3d& p) const;

    bool isParallelTo(const AcGePlanarEnt& other, const AcGeTol& tol = AcGeContext::gTol) const {
        return m_normal.isParallelTo(other.m_normal, tol);
    }
    bool isCoplanarTo(const AcGePlanarEnt& other, const AcGeTol& tol = AcGeContext::gTol) const {
        return isParallelTo(other, tol) && isOn(other.m_origin, tol);
    }
    bool isParallelTo(const AcGeLinearEnt3d& line, const AcGeTol& tol = AcGeContext::gTol) const;
    bool isPerpendicularTo(const AcGeLinearEnt3d& line, const AcGeTol& tol = AcGeContext::gTol) const;

    // The single point where a line, ray or segment meets the plane; false when
    // parallel (also when lying in it) or when the meeting point is off the
    // bounded line.
    bool intersectWith(const AcGeLinearEnt3d& line, AcGePoint3d& pnt,
                       const AcGeTol& tol = AcGeContext::gTol) const;

protected:
    constexpr AcGePlanarEnt() = default;
    constexpr AcGePlanarEnt(const AcGePoint3d& o, const AcGeVector3d& u, const AcGeVector3d& v,
                            const AcGeVector3d& n)
        : m_origin(o), m_u(u), m_v(v), m_normal(n) {}

    AcGePoint3d m_origin{0.0, 0.0, 0.0};
    AcGeVector3d m_u{1.0, 0.0, 0.0};
    AcGeVector3d m_v{0.0, 1.0, 0.0};
    AcGeVector3d m_normal{0.0, 0.0, 1.0};
};

// An unbounded plane. Built from point + normal, the axes follow the
// arbitrary-axis rule (u = normal.perpVector(), v = normal x u). Built from
// point + two vectors, the given vectors are kept as the frame. Degenerate
// input (zero normal, parallel vectors, colinear points) gives the XY plane
// through the point; check with the ErrorCondition overloads.
class AcGePlane : public AcGePlanarEnt {
public:
    static const AcGePlane kXYPlane;
    static const AcGePlane kYZPlane;
    static const AcGePlane kZXPlane;

    constexpr AcGePlane() = default;
    // The plane of any planar entity, with its frame.
    constexpr explicit AcGePlane(const AcGePlanarEnt& planar) : AcGePlanarEnt(planar) {}
    AcGePlane(const AcGePoint3d& origin, const AcGeVector3d& normal) { set(origin, normal); }
    AcGePlane(const AcGePoint3d& origin, const AcGeVector3d& uAxis, const AcGeVector3d& vAxis) {
        set(origin, uAxis, vAxis);
    }
    // Through three points: origin org, u axis towards pntU, v axis towards pntV.
    AcGePlane(const AcGePoint3d& pntU, const AcGePoint3d& org, const AcGePoint3d& pntV) {
        set(pntU, org, pntV);
    }
    // a*x + b*y + c*z + d = 0.
    AcGePlane(double a, double b, double c, double d) { set(a, b, c, d); }

    AcGePlane& set(const AcGePoint3d& origin, const AcGeVector3d& normal);
    AcGePlane& set(const AcGePoint3d& origin, const AcGeVector3d& normal, AcGe::ErrorCondition& flag);
    AcGePlane& set(const AcGePoint3d& origin, const AcGeVector3d& uAxis, const AcGeVector3d& vAxis);
    AcGePlane& set(const AcGePoint3d& origin, const AcGeVector3d& uAxis, const AcGeVector3d& vAxis,
                   AcGe::ErrorCondition& flag);
    AcGePlane& set(const AcGePoint3d& pntU, const AcGePoint3d& org, const AcGePoint3d& pntV);
    AcGePlane& set(double a, double b, double c, double d);

    void getCoefficients(double& a, double& b, double& c, double& d) const {
        a = m_normal.x;
        b = m_normal.y;
        c = m_normal.z;
        d = -m_normal.dotProduct(m_origin.asVector());
    }
    // Same set of points (the frames may differ).
    bool isEqualTo(const AcGePlanarEnt& other, const AcGeTol& tol = AcGeContext::gTol) const {
        return isCoplanarTo(other, tol);
    }

    using AcGePlanarEnt::intersectWith;
    // The line shared with another plane; false when parallel.
    bool intersectWith(const AcGePlane& other, AcGeLine3d& line,
                       const AcGeTol& tol = AcGeContext::gTol) const;

    AcGePlane& transformBy(const AcGeMatrix3d& m);
    AcGePlane& reverseNormal() {
        m_normal.negate();
        m_v.negate();
        return *this;
    }

private:
    constexpr AcGePlane(const AcGePoint3d& o, const AcGeVector3d& u, const AcGeVector3d& v,
                        const AcGeVector3d& n)
        : AcGePlanarEnt(o, u, v, n) {}
};

inline constexpr AcGePlane AcGePlane::kXYPlane{AcGePoint3d(0, 0, 0), AcGeVector3d(1, 0, 0),
                                               AcGeVector3d(0, 1, 0), AcGeVector3d(0, 0, 1)};
inline constexpr AcGePlane AcGePlane::kYZPlane{AcGePoint3d(0, 0, 0), AcGeVector3d(0, 1, 0),
                                               AcGeVector3d(0, 0, 1), AcGeVector3d(1, 0, 0)};
inline constexpr AcGePlane AcGePlane::kZXPlane{AcGePoint3d(0, 0, 0), AcGeVector3d(0, 0, 1),
                                               AcGeVector3d(1, 0, 0), AcGeVector3d(0, 1, 0)};
