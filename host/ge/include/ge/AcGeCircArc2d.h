/*
 * Represents a planar circle or arc whose parameter is an angle, and turns that angle into a point
 * through a two-axis frame built from the reference vector. The sense of travel is a flag that
 * flips the second axis, so the stored angles still increase along a clockwise arc. Start and end
 * points are evaluated on demand from centre, radius, frame and angles, so changing one of these
 * moves them too.
 */
#pragma once

#include "ge/AcGeCurve2d.h"
#include "ge/AcGeLinearEnt2d.h"

// A circle or circular arc in the plane: centre, radius, reference vector and
// start/end angles measured from it, counter-clockwise or, for a clockwise
// arc, clockwise. endAng > startAng as in 3D. Intersections follow the 3D
// arc (AcGeCircArc3d) in the XY plane.
class AcGeCircArc2d : public AcGeCurve2d {
public:
    AcGeCircArc2d() = default;
    // Leaves the angles, reference vector and sense at their member defaults, which gives a full
    // counter-clockwise circle starting on the X axis.
    AcGeCircArc2d(const AcGePoint2d& center, double radius) : m_center(center), m_radius(radius) {}
    AcGeCircArc2d(const AcGePoint2d& center, double radius, double startAngle, double endAngle,
                  const AcGeVector2d& refVec = AcGeVector2d::kXAxis, bool isClockWise = false) {
        set(center, radius, startAngle, endAngle, refVec, isClockWise);
    }
    // Through three points (see AcGeCircArc3d); clockwise when they turn clockwise.
    AcGeCircArc2d(const AcGePoint2d& startPoint, const AcGePoint2d& pnt, const AcGePoint2d& endPoint) {
        set(startPoint, pnt, endPoint);
    }

    AcGeCircArc2d& set(const AcGePoint2d& center, double radius, double startAngle, double endAngle,
                       const AcGeVector2d& refVec = AcGeVector2d::kXAxis, bool isClockWise = false);
    AcGeCircArc2d& set(const AcGePoint2d& startPoint, const AcGePoint2d& pnt, const AcGePoint2d& endPoint);
    AcGeCircArc2d& set(const AcGePoint2d& startPoint, const AcGePoint2d& pnt, const AcGePoint2d& endPoint,
                       AcGe::ErrorCondition& error);

    const AcGePoint2d& center() const { return m_center; }
    double radius() const { return m_radius; }
    double startAng() const { return m_start; }
    double endAng() const { return m_end; }
    const AcGeVector2d& refVec() const { return m_ref; }
    bool isClockWise() const { return m_clockWise; }
    AcGePoint2d startPoint() const { return evalPoint(m_start); }
    AcGePoint2d endPoint() const { return evalPoint(m_end); }
    // The angles are kept, so the arc shifts as a whole without turning.
    AcGeCircArc2d& setCenter(const AcGePoint2d& c) {
        m_center = c;
        return *this;
    }
    // The angles are kept, so the sweep is unchanged while the arc length grows or shrinks in
    // proportion to the radius.
    AcGeCircArc2d& setRadius(double r) {
        m_radius = r;
        return *this;
    }

    bool isInside(const AcGePoint2d& p, const AcGeTol& tol = AcGeContext::gTol) const {
        // Tests the whole disc and ignores the start and end angles, so a point beside a short arc
        // can still be inside.
        return p.distanceTo(m_center) <= m_radius + tol.equalPoint();
    }
    bool intersectWith(const AcGeLinearEnt2d& line, int& num, AcGePoint2d& p1, AcGePoint2d& p2,
                       const AcGeTol& tol = AcGeContext::gTol) const;
    bool intersectWith(const AcGeCircArc2d& arc, int& num, AcGePoint2d& p1, AcGePoint2d& p2,
                       const AcGeTol& tol = AcGeContext::gTol) const;

    AcGe::EntityId type() const override { return AcGe::kCircArc2d; }
    bool isKindOf(AcGe::EntityId id) const override {
        return id == AcGe::kCircArc2d || AcGeCurve2d::isKindOf(id);
    }
    AcGeEntity2d* copy() const override { return new AcGeCircArc2d(*this); }
    bool isOn(const AcGePoint2d& p, const AcGeTol& tol = AcGeContext::gTol) const override;
    // Rotations, translations, uniform scaling and mirrors (a mirror turns
    // the sense of the arc); other maps keep the radius of the X axis.
    AcGeCircArc2d& transformBy(const AcGeMatrix2d& m) override;
    void getInterval(double& startParam, double& endParam) const override {
        startParam = m_start;
        endParam = m_end;
    }
    AcGePoint2d evalPoint(double angle) const override {
        // For a clockwise arc the second axis is the reference vector turned a quarter clockwise.
        // With reference (1, 0) it is (0, -1), so angle pi/2 at radius 2 about the origin gives
        // (0, -2).
        const AcGeVector2d y = m_clockWise ? AcGeVector2d(m_ref.y, -m_ref.x) : m_ref.perpVector();
        return m_center + (m_ref * std::cos(angle) + y * std::sin(angle)) * m_radius;
    }
    double paramOf(const AcGePoint2d& p, const AcGeTol& tol = AcGeContext::gTol) const override;
    bool isClosed(const AcGeTol& tol = AcGeContext::gTol) const override {
        // The missing angle is compared as arc length, so a larger radius needs a smaller gap:
        // 0.001 rad missing at radius 100 leaves 0.1 open.
        return (AcGe::kTwoPi - (m_end - m_start)) * m_radius <= tol.equalPoint();
    }
    double length(double fromParam, double toParam) const override {
        // Either order of parameters works, and they are not clipped to the arc's own range.
        return std::fabs(toParam - fromParam) * m_radius;
    }

private:
    AcGePoint2d m_center;
    double m_radius = 1.0;
    double m_start = 0.0;
    double m_end = AcGe::kTwoPi;
    // Must stay of unit length, since evalPoint multiplies it by the radius directly.
    AcGeVector2d m_ref{1.0, 0.0};
    bool m_clockWise = false;
};
