/*
 * Models lines, rays and segments as one base point and direction that differ in the parameter
 * range they allow. The shared base class does the evaluating, range checks and intersections,
 * while the derived classes choose the range and hand it to setRaw whenever they are set or
 * transformed. Because the direction is of unit length, a parameter is also a distance, which lets
 * lengths and tolerances be applied to parameters directly.
 */
#pragma once

#include <limits>

#include "ge/AcGeCurve2d.h"

// Lines, rays and segments in the plane: base point, unit direction and a
// parameter range by distance from the base point, as in 3D.
class AcGeLinearEnt2d : public AcGeCurve2d {
public:
    bool isKindOf(AcGe::EntityId id) const override {
        return id == AcGe::kLinearEnt2d || AcGeCurve2d::isKindOf(id);
    }

    const AcGePoint2d& pointOnLine() const { return m_point; }
    const AcGeVector2d& direction() const { return m_dir; }

    // Compares directions alone; where the entities lie and how far they reach play no part.
    bool isParallelTo(const AcGeLinearEnt2d& other, const AcGeTol& tol = AcGeContext::gTol) const {
        return m_dir.isParallelTo(other.m_dir, tol);
    }
    // Also a test of directions alone, so perpendicular segments need not meet.
    bool isPerpendicularTo(const AcGeLinearEnt2d& other, const AcGeTol& tol = AcGeContext::gTol) const {
        return m_dir.isPerpendicularTo(other.m_dir, tol);
    }
    bool isColinearTo(const AcGeLinearEnt2d& other, const AcGeTol& tol = AcGeContext::gTol) const;
    // The single common point within both bounds; false when parallel.
    bool intersectWith(const AcGeLinearEnt2d& other, AcGePoint2d& intPt,
                       const AcGeTol& tol = AcGeContext::gTol) const;

    void getInterval(double& startParam, double& endParam) const override {
        startParam = m_low;
        endParam = m_high;
    }
    // The parameter is not clipped, so a value outside the range gives a point on the extended
    // line. Use isInRange to test the bounds.
    AcGePoint2d evalPoint(double param) const override { return m_point + m_dir * param; }
    double paramOf(const AcGePoint2d& p, const AcGeTol& tol = AcGeContext::gTol) const override;
    double length(double fromParam, double toParam) const override {
        // The plain difference is the length because the direction is unit. The result is never
        // negative for ordered or reversed finite parameters.
        return fromParam < toParam ? toParam - fromParam : fromParam - toParam;
    }
    bool isOn(const AcGePoint2d& p, const AcGeTol& tol = AcGeContext::gTol) const override;
    bool isInRange(double param, const AcGeTol& tol = AcGeContext::gTol) const {
        // The tolerance widens both ends by a distance: length 5 with tolerance 0.001 accepts
        // -0.001 to 5.001. An infinite bound stays infinite, so that side accepts any finite
        // parameter.
        return param >= m_low - tol.equalPoint() && param <= m_high + tol.equalPoint();
    }

protected:
    // Construction and assignment are protected so that outside code cannot assign through base
    // references, which could copy a line's infinite range into a segment.
    AcGeLinearEnt2d() = default;
    AcGeLinearEnt2d(const AcGeLinearEnt2d&) = default;
    AcGeLinearEnt2d& operator=(const AcGeLinearEnt2d&) = default;
    void setRaw(const AcGePoint2d& p, const AcGeVector2d& dir, double low, double high);

    static constexpr double kInf = std::numeric_limits<double>::infinity();

    AcGePoint2d m_point;
    AcGeVector2d m_dir{1.0, 0.0};
    double m_low = -kInf;
    double m_high = kInf;
};

class AcGeLine2d : public AcGeLinearEnt2d {
public:
    AcGeLine2d() = default;
    AcGeLine2d(const AcGePoint2d& pnt, const AcGeVector2d& vec) { set(pnt, vec); }
    AcGeLine2d(const AcGePoint2d& pnt1, const AcGePoint2d& pnt2) { set(pnt1, pnt2); }
    AcGeLine2d& set(const AcGePoint2d& pnt, const AcGeVector2d& vec) {
        setRaw(pnt, vec, -kInf, kInf);
        return *this;
    }
    // The first point becomes parameter 0 and the direction runs towards the second.
    AcGeLine2d& set(const AcGePoint2d& pnt1, const AcGePoint2d& pnt2) { return set(pnt1, pnt2 - pnt1); }

    AcGe::EntityId type() const override { return AcGe::kLine2d; }
    bool isKindOf(AcGe::EntityId id) const override {
        return id == AcGe::kLine2d || AcGeLinearEnt2d::isKindOf(id);
    }
    AcGeEntity2d* copy() const override { return new AcGeLine2d(*this); }
    AcGeLine2d& transformBy(const AcGeMatrix2d& m) override {
        // The range can be passed again unchanged, even under scaling, because both ends are
        // infinite.
        setRaw(m * m_point, m * m_dir, -kInf, kInf);
        return *this;
    }
};

class AcGeRay2d : public AcGeLinearEnt2d {
public:
    // The base defaults are unbounded both ways, so the lower bound has to be set to 0 here.
    AcGeRay2d() { setRaw(AcGePoint2d::kOrigin, AcGeVector2d::kXAxis, 0.0, kInf); }
    AcGeRay2d(const AcGePoint2d& pnt, const AcGeVector2d& vec) { set(pnt, vec); }
    AcGeRay2d(const AcGePoint2d& pnt1, const AcGePoint2d& pnt2) { set(pnt1, pnt2); }
    AcGeRay2d& set(const AcGePoint2d& pnt, const AcGeVector2d& vec) {
        setRaw(pnt, vec, 0.0, kInf);
        return *this;
    }
    AcGeRay2d& set(const AcGePoint2d& pnt1, const AcGePoint2d& pnt2) { return set(pnt1, pnt2 - pnt1); }

    AcGe::EntityId type() const override { return AcGe::kRay2d; }
    bool isKindOf(AcGe::EntityId id) const override {
        return id == AcGe::kRay2d || AcGeLinearEnt2d::isKindOf(id);
    }
    AcGeEntity2d* copy() const override { return new AcGeRay2d(*this); }
    AcGeRay2d& transformBy(const AcGeMatrix2d& m) override {
        // The base point stays at parameter 0, so the mapped ray still starts at the image of its
        // old start.
        setRaw(m * m_point, m * m_dir, 0.0, kInf);
        return *this;
    }
};

class AcGeLineSeg2d : public AcGeLinearEnt2d {
public:
    AcGeLineSeg2d() { setRaw(AcGePoint2d::kOrigin, AcGeVector2d::kXAxis, 0.0, 1.0); }
    AcGeLineSeg2d(const AcGePoint2d& start, const AcGePoint2d& end) { set(start, end); }
    AcGeLineSeg2d& set(const AcGePoint2d& start, const AcGePoint2d& end) {
        // The length is taken from the raw difference and becomes the upper bound: from (1, 1) to
        // (4, 5) the difference is (3, 4) and the range is 0 to 5.
        const AcGeVector2d d = end - start;
        setRaw(start, d, 0.0, d.length());
        return *this;
    }

    AcGePoint2d startPoint() const { return m_point; }
    AcGePoint2d endPoint() const { return m_point + m_dir * m_high; }
    // The lower bound is 0, so half the upper bound is the middle: parameter 2.5 for a segment of
    // length 5.
    AcGePoint2d midPoint() const { return m_point + m_dir * (0.5 * m_high); }
    using AcGeLinearEnt2d::length;
    // The upper bound equals the length because a segment starts at 0. Declaring this overload
    // would hide the two-parameter one without the using line above.
    double length() const { return m_high; }

    AcGe::EntityId type() const override { return AcGe::kLineSeg2d; }
    bool isKindOf(AcGe::EntityId id) const override {
        return id == AcGe::kLineSeg2d || AcGeLinearEnt2d::isKindOf(id);
    }
    AcGeEntity2d* copy() const override { return new AcGeLineSeg2d(*this); }
    AcGeLineSeg2d& transformBy(const AcGeMatrix2d& m) override {
        // Maps the two ends and rebuilds, unlike the line and ray, since scaling changes the upper
        // bound: length 3 scaled by 2 must become 6.
        return set(m * startPoint(), m * endPoint());
    }
};
