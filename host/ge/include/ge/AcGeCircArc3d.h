#pragma once

#include "ge/AcGeCurve3d.h"
#include "ge/AcGePlane.h"

class AcGeLinearEnt3d;
class AcGeLine3d;

// A circle or circular arc: centre, unit normal, unit reference vector in the
// plane, radius, and start/end angles measured from the reference vector
// counter-clockwise about the normal. endAng > startAng; endAng - startAng is
// the sweep (2pi for a full circle) and endAng may exceed 2pi.
// The parameter of a point is its angle.
class AcGeCircArc3d : public AcGeCurve3d {
public:
    // Unit circle about the origin in the XY plane.
    AcGeCircArc3d() = default;
    // Full circle; reference vector normal.perpVector().
    AcGeCircArc3d(const AcGePoint3d& center, const AcGeVector3d& normal, double radius) {
        set(center, normal, radius);
    }
    AcGeCircArc3d(const AcGePoint3d& center, const AcGeVector3d& normal, const AcGeVector3d& refVec,
                  double radius, double startAngle = 0.0, double endAngle = AcGe::kTwoPi) {
        set(center, normal, refVec, radius, startAngle, endAngle);
    }
    // The arc from startPoint through pnt to endPoint. Reference vector is
    // normal.perpVector() with normal = (pnt - start) x (end - start), made
    // unit. Colinear or coincident points leave the default circle; use set()
    // with the ErrorCondition to learn why.
    AcGeCircArc3d(const AcGePoint3d& startPoint, const AcGePoint3d& pnt, const AcGePoint3d& endPoint) {
        set(startPoint, pnt, endPoint);
    }

    AcGeCircArc3d& set(const AcGePoint3d& center, const AcGeVector3d& normal, double radius);
    // refVec is projected into the plane and made unit; a reference vector
    // parallel to the normal is replaced by normal.perpVector().
    AcGeCircArc3d& set(const AcGePoint3d& center, const AcGeVector3d& normal, const AcGeVector3d& refVec,
                       double radius, double startAngle, double endAngle);
    AcGeCircArc3d& set(const AcGePoint3d& startPoint, const AcGePoint3d& pnt, const AcGePoint3d& endPoint);
    // Unchanged on error: kEqualArg1Arg2 / kEqualArg1Arg3 / kEqualArg2Arg3 for
    // coincident points, kLinearlyDependentArg1Arg2Arg3 for colinear ones.
    AcGeCircArc3d& set(const AcGePoint3d& startPoint, const AcGePoint3d& pnt, const AcGePoint3d& endPoint,
                       AcGe::ErrorCondition& error);

    const AcGePoint3d& center() const { return m_center; }
    const AcGeVector3d& normal() const { return m_normal; }
    const AcGeVector3d& refVec() const { return m_ref; }
    double radius() const { return m_radius; }
    double startAng() const { return m_start; }
    double endAng() const { return m_end; }
    AcGePoint3d startPoint() const { return evalPoint(m_start); }
    AcGePoint3d endPoint() const { return evalPoint(m_end); }
    AcGePlane getPlane() const { return AcGePlane(m_center, m_ref, m_normal.crossProduct(m_ref)); }

    AcGeCircArc3d& setCenter(const AcGePoint3d& c) {
        m_center = c;
        return *this;
    }
    AcGeCircArc3d& setRadius(double r) {
        m_radius = r;
        return *this;
    }
    // Stored with startAngle reduced to [0, 2pi) and the sweep kept in (0, 2pi].
    AcGeCircArc3d& setAngles(double startAngle, double endAngle);
    AcGeCircArc3d& setAxes(const AcGeVector3d& normal, const AcGeVector3d& refVec);

    // Angle of p (projected into the plane) from the reference vector, [0, 2pi).
    double angleOf(const AcGePoint3d& p) const;
    // True if the angle lies on the arc, allowing tol.equalPoint() of arc length.
    bool isInAngleRange(double angle, const AcGeTol& tol = AcGeContext::gTol) const;
    // Inside the circle (disc) in its plane.
    bool isInside(const AcGePoint3d& p, const AcGeTol& tol = AcGeContext::gTol) const;

    // The tangent line at p (which must be on the arc).
    bool tangent(const AcGePoint3d& p, AcGeLine3d& line, const AcGeTol& tol = AcGeContext::gTol) const;

    // Intersections in the host's style: num is 0, 1 (tangent or single
    // crossing) or 2; p1/p2 are set for the found points in the order of the
    // line's direction. A line out of the arc's plane meets it at most once.
    bool intersectWith(const AcGeLinearEnt3d& line, int& num, AcGePoint3d& p1, AcGePoint3d& p2,
                       const AcGeTol& tol = AcGeContext::gTol) const;
    // Coplanar arcs: 0, 1 (touching) or 2 points; concentric or coincident
    // circles give 0. Arcs in different planes meet at most twice on the
    // planes' common line.
    bool intersectWith(const AcGeCircArc3d& arc, int& num, AcGePoint3d& p1, AcGePoint3d& p2,
                       const AcGeTol& tol = AcGeContext::gTol) const;

    // Curve interface.
    AcGe::EntityId type() const override { return AcGe::kCircArc3d; }
    bool isKindOf(AcGe::EntityId id) const override {
        return id == AcGe::kCircArc3d || AcGeCurve3d::isKindOf(id);
    }
    AcGeEntity3d* copy() const override { return new AcGeCircArc3d(*this); }
    bool isOn(const AcGePoint3d& p, const AcGeTol& tol = AcGeContext::gTol) const override;
    AcGeCurve3d* orthoProject(const AcGePlane& plane, const AcGeTol& tol = AcGeContext::gTol) const override;
    AcGeBoundBlock3d boundBlock() const override;
    // A non-uniform or mirroring matrix is handled as far as a circle can
    // follow it: a mirror reverses the normal and keeps the arc's points; the
    // radius scales with the length of the transformed reference vector.
    AcGeCircArc3d& transformBy(const AcGeMatrix3d& m) override;
    void getInterval(double& startParam, double& endParam) const override {
        startParam = m_start;
        endParam = m_end;
    }
    AcGePoint3d evalPoint(double angle) const override {
        return m_center +
               (m_ref * std::cos(angle) + m_normal.crossProduct(m_ref) * std::sin(angle)) * m_radius;
    }
    AcGeVector3d evalDerivative(double angle) const override {
        return (m_normal.crossProduct(m_ref) * std::cos(angle) - m_ref * std::sin(angle)) * m_radius;
    }
    double paramOf(const AcGePoint3d& p, const AcGeTol& tol = AcGeContext::gTol) const override;
    AcGePoint3d closestPointTo(const AcGePoint3d& p, const AcGeTol& tol = AcGeContext::gTol) const override {
        return evalPoint(paramOf(p, tol));
    }
    using AcGeCurve3d::closestPointTo;
    bool isClosed(const AcGeTol& tol = AcGeContext::gTol) const override;
    double length(double fromParam, double toParam) const override {
        return std::fabs(toParam - fromParam) * m_radius;
    }
    double length() const { return (m_end - m_start) * m_radius; }

private:
    AcGePoint3d m_center;
    AcGeVector3d m_normal{0.0, 0.0, 1.0};
    AcGeVector3d m_ref{1.0, 0.0, 0.0};
    double m_radius = 1.0;
    double m_start = 0.0;
    double m_end = AcGe::kTwoPi;
};
