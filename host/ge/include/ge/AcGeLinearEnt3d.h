#pragma once

#include <limits>

#include "ge/AcGeCurve3d.h"

class AcGePlane;
class AcGeLine3d;

// Lines, rays and segments: a base point, a unit direction and a parameter
// range (distance from the base point). Line: (-inf, inf); ray: [0, inf);
// segment: [0, length] from its start point.
class AcGeLinearEnt3d : public AcGeCurve3d {
public:
    bool isKindOf(AcGe::EntityId id) const override {
        return id == AcGe::kLinearEnt3d || AcGeCurve3d::isKindOf(id);
    }

    const AcGePoint3d& pointOnLine() const { return m_point; }
    // Unit direction.
    const AcGeVector3d& direction() const { return m_dir; }
    // The unbounded line carrying this entity.
    AcGeLine3d getLine() const;

    bool isParallelTo(const AcGeLinearEnt3d& other, const AcGeTol& tol = AcGeContext::gTol) const {
        return m_dir.isParallelTo(other.m_dir, tol);
    }
    bool isPerpendicularTo(const AcGeLinearEnt3d& other, const AcGeTol& tol = AcGeContext::gTol) const {
        return m_dir.isPerpendicularTo(other.m_dir, tol);
    }
    // Both lie on one unbounded line (bounds are ignored).
    bool isColinearTo(const AcGeLinearEnt3d& other, const AcGeTol& tol = AcGeContext::gTol) const;
    bool isParallelTo(const AcGePlane& plane, const AcGeTol& tol = AcGeContext::gTol) const;
    bool isPerpendicularTo(const AcGePlane& plane, const AcGeTol& tol = AcGeContext::gTol) const;

    // The single point shared with other, within the bounds of both; false for
    // parallel (also colinear) or skew entities and for points off a bound.
    bool intersectWith(const AcGeLinearEnt3d& other, AcGePoint3d& intPt,
                       const AcGeTol& tol = AcGeContext::gTol) const;
    bool intersectWith(const AcGePlane& plane, AcGePoint3d& intPt,
                       const AcGeTol& tol = AcGeContext::gTol) const;
    // Intersection after projecting both along projDir onto a plane
    // perpendicular to it: the points on this and on other.
    bool projIntersectWith(const AcGeLinearEnt3d& other, const AcGeVector3d& projDir, AcGePoint3d& pntOnThis,
                           AcGePoint3d& pntOnOther, const AcGeTol& tol = AcGeContext::gTol) const;
    // Colinear entities: the common part as a new segment, ray or line (the
    // caller owns it; a zero-length segment when they only touch); false and
    // nullptr when they are not colinear or do not overlap.
    bool overlap(const AcGeLinearEnt3d& other, AcGeLinearEnt3d*& common,
                 const AcGeTol& tol = AcGeContext::gTol) const;

    // Curve interface.
    void getInterval(double& startParam, double& endParam) const override {
        startParam = m_low;
        endParam = m_high;
    }
    AcGePoint3d evalPoint(double param) const override { return m_point + m_dir * param; }
    AcGeVector3d evalDerivative(double) const override { return m_dir; }
    // Clamped to the bounds.
    double paramOf(const AcGePoint3d& p, const AcGeTol& tol = AcGeContext::gTol) const override;
    AcGePoint3d closestPointTo(const AcGePoint3d& p, const AcGeTol& tol = AcGeContext::gTol) const override {
        return evalPoint(paramOf(p, tol));
    }
    using AcGeCurve3d::closestPointTo;
    double length(double fromParam, double toParam) const override {
        return fromParam < toParam ? toParam - fromParam : fromParam - toParam;
    }
    bool isOn(const AcGePoint3d& p, const AcGeTol& tol = AcGeContext::gTol) const override;
    AcGeCurve3d* orthoProject(const AcGePlane& plane, const AcGeTol& tol = AcGeContext::gTol) const override;
    AcGeBoundBlock3d boundBlock() const override;
    // Parameter of p if it lies on the entity.
    bool isOn(const AcGePoint3d& p, double& param, const AcGeTol& tol = AcGeContext::gTol) const;
    // True when the parameter lies within the bounds, tol.equalPoint() allowed.
    bool isInRange(double param, const AcGeTol& tol = AcGeContext::gTol) const {
        return param >= m_low - tol.equalPoint() && param <= m_high + tol.equalPoint();
    }

protected:
    AcGeLinearEnt3d() = default;
    AcGeLinearEnt3d(const AcGeLinearEnt3d&) = default;
    AcGeLinearEnt3d& operator=(const AcGeLinearEnt3d&) = default;
    // Base point, direction (made unit; zero stays zero) and bounds.
    void setRaw(const AcGePoint3d& p, const AcGeVector3d& dir, double low, double high);
    void transformRaw(const AcGeMatrix3d& m);

    static constexpr double kInf = std::numeric_limits<double>::infinity();

    AcGePoint3d m_point;
    AcGeVector3d m_dir{1.0, 0.0, 0.0};
    double m_low = -kInf;
    double m_high = kInf;
};

// An unbounded line.
class AcGeLine3d : public AcGeLinearEnt3d {
public:
    static const AcGeLine3d kXAxis;
    static const AcGeLine3d kYAxis;
    static const AcGeLine3d kZAxis;

    AcGeLine3d() = default;
    AcGeLine3d(const AcGePoint3d& pnt, const AcGeVector3d& vec) { set(pnt, vec); }
    AcGeLine3d(const AcGePoint3d& pnt1, const AcGePoint3d& pnt2) { set(pnt1, pnt2); }
    AcGeLine3d& set(const AcGePoint3d& pnt, const AcGeVector3d& vec) {
        setRaw(pnt, vec, -kInf, kInf);
        return *this;
    }
    AcGeLine3d& set(const AcGePoint3d& pnt1, const AcGePoint3d& pnt2) { return set(pnt1, pnt2 - pnt1); }

    AcGe::EntityId type() const override { return AcGe::kLine3d; }
    bool isKindOf(AcGe::EntityId id) const override {
        return id == AcGe::kLine3d || AcGeLinearEnt3d::isKindOf(id);
    }
    AcGeEntity3d* copy() const override { return new AcGeLine3d(*this); }
    AcGeLine3d& transformBy(const AcGeMatrix3d& m) override {
        transformRaw(m);
        return *this;
    }
};

// A half line from its base point along its direction.
class AcGeRay3d : public AcGeLinearEnt3d {
public:
    AcGeRay3d() { setRaw(AcGePoint3d::kOrigin, AcGeVector3d::kXAxis, 0.0, kInf); }
    AcGeRay3d(const AcGePoint3d& pnt, const AcGeVector3d& vec) { set(pnt, vec); }
    AcGeRay3d(const AcGePoint3d& pnt1, const AcGePoint3d& pnt2) { set(pnt1, pnt2); }
    AcGeRay3d& set(const AcGePoint3d& pnt, const AcGeVector3d& vec) {
        setRaw(pnt, vec, 0.0, kInf);
        return *this;
    }
    AcGeRay3d& set(const AcGePoint3d& pnt1, const AcGePoint3d& pnt2) { return set(pnt1, pnt2 - pnt1); }

    AcGe::EntityId type() const override { return AcGe::kRay3d; }
    bool isKindOf(AcGe::EntityId id) const override {
        return id == AcGe::kRay3d || AcGeLinearEnt3d::isKindOf(id);
    }
    AcGeEntity3d* copy() const override { return new AcGeRay3d(*this); }
    AcGeRay3d& transformBy(const AcGeMatrix3d& m) override {
        transformRaw(m);
        return *this;
    }
};

// A segment between two points. A zero-length segment is a point: its
// direction is the zero vector and it intersects nothing but contains its point.
class AcGeLineSeg3d : public AcGeLinearEnt3d {
public:
    AcGeLineSeg3d() { setRaw(AcGePoint3d::kOrigin, AcGeVector3d::kXAxis, 0.0, 1.0); }
    AcGeLineSeg3d(const AcGePoint3d& start, const AcGePoint3d& end) { set(start, end); }
    AcGeLineSeg3d(const AcGePoint3d& start, const AcGeVector3d& vec) { set(start, start + vec); }
    AcGeLineSeg3d& set(const AcGePoint3d& start, const AcGePoint3d& end) {
        const AcGeVector3d d = end - start;
        setRaw(start, d, 0.0, d.length());
        return *this;
    }

    AcGePoint3d startPoint() const { return m_point; }
    AcGePoint3d endPoint() const { return m_point + m_dir * m_high; }
    AcGePoint3d midPoint() const { return m_point + m_dir * (0.5 * m_high); }
    using AcGeLinearEnt3d::length;
    double length() const { return m_high; }
    // The plane through the midpoint perpendicular to the segment.
    AcGePlane getBisector() const;

    AcGe::EntityId type() const override { return AcGe::kLineSeg3d; }
    bool isKindOf(AcGe::EntityId id) const override {
        return id == AcGe::kLineSeg3d || AcGeLinearEnt3d::isKindOf(id);
    }
    AcGeEntity3d* copy() const override { return new AcGeLineSeg3d(*this); }
    AcGeLineSeg3d& transformBy(const AcGeMatrix3d& m) override;
};
