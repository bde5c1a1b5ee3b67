#pragma once

#include "ge/AcGeCircArc3d.h"
#include "ge/AcGeCurve3d.h"
#include "ge/AcGePlane.h"

class AcGeLinearEnt3d;

// An ellipse or elliptical arc: centre, unit major and minor axes (minor =
// normal x major), their radii, and a parameter range [startAng, endAng]
// with point(t) = centre + majorRadius cos t * major + minorRadius sin t * minor.
// endAng > startAng; the sweep is at most 2pi.
class AcGeEllipArc3d : public AcGeCurve3d {
public:
    // Unit circle about the origin in the XY plane.
    AcGeEllipArc3d() = default;
    explicit AcGeEllipArc3d(const AcGeCircArc3d& arc);
    // minorAxis is made perpendicular to majorAxis (within their plane).
    AcGeEllipArc3d(const AcGePoint3d& center, const AcGeVector3d& majorAxis, const AcGeVector3d& minorAxis,
                   double majorRadius, double minorRadius, double startAngle = 0.0,
                   double endAngle = AcGe::kTwoPi) {
        set(center, majorAxis, minorAxis, majorRadius, minorRadius, startAngle, endAngle);
    }

    AcGeEllipArc3d& set(const AcGePoint3d& center, const AcGeVector3d& majorAxis,
                        const AcGeVector3d& minorAxis, double majorRadius, double minorRadius,
                        double startAngle = 0.0, double endAngle = AcGe::kTwoPi);
    AcGeEllipArc3d& set(const AcGeCircArc3d& arc);

    const AcGePoint3d& center() const { return m_center; }
    const AcGeVector3d& majorAxis() const { return m_major; }
    const AcGeVector3d& minorAxis() const { return m_minor; }
    AcGeVector3d normal() const { return m_major.crossProduct(m_minor); }
    double majorRadius() const { return m_majorRadius; }
    double minorRadius() const { return m_minorRadius; }
    double startAng() const { return m_start; }
    double endAng() const { return m_end; }
    AcGePoint3d startPoint() const { return evalPoint(m_start); }
    AcGePoint3d endPoint() const { return evalPoint(m_end); }
    AcGePlane getPlane() const { return AcGePlane(m_center, m_major, m_minor); }
    bool isCircular(const AcGeTol& tol = AcGeContext::gTol) const {
        return std::fabs(m_majorRadius - m_minorRadius) <= tol.equalPoint();
    }

    AcGeEllipArc3d& setCenter(const AcGePoint3d& c) {
        m_center = c;
        return *this;
    }
    AcGeEllipArc3d& setAxes(const AcGeVector3d& majorAxis, const AcGeVector3d& minorAxis);
    AcGeEllipArc3d& setMajorRadius(double r) {
        m_majorRadius = r;
        return *this;
    }
    AcGeEllipArc3d& setMinorRadius(double r) {
        m_minorRadius = r;
        return *this;
    }
    // Stored with startAngle reduced to [0, 2pi) and the sweep kept in (0, 2pi].
    AcGeEllipArc3d& setAngles(double startAngle, double endAngle);

    // Conversion between the ellipse parameter t and the geometric angle of
    // the point from the major axis (both counter-clockwise about the normal).
    double paramFromAngle(double angle) const;
    double angleFromParam(double param) const;
    // Ellipse parameter of a point in the plane (its angle in the frame
    // scaled to a unit circle), [0, 2pi).
    double paramOfProjected(const AcGePoint3d& p) const;
    bool isInParamRange(double param, const AcGeTol& tol = AcGeContext::gTol) const;
    bool isInside(const AcGePoint3d& p, const AcGeTol& tol = AcGeContext::gTol) const;

    // Intersection with a line, ray or segment: num 0, 1 (tangent or a single
    // crossing) or 2 in the order of the line's direction.
    bool intersectWith(const AcGeLinearEnt3d& line, int& num, AcGePoint3d& p1, AcGePoint3d& p2,
                       const AcGeTol& tol = AcGeContext::gTol) const;
    // With another ellipse or arc: up to four points (numerical; tangent
    // points found within tol). Coincident ellipses give 0.
    bool intersectWith(const AcGeEllipArc3d& other, int& num, AcGePoint3d pts[4],
                       const AcGeTol& tol = AcGeContext::gTol) const;
    bool intersectWith(const AcGeCircArc3d& arc, int& num, AcGePoint3d pts[4],
                       const AcGeTol& tol = AcGeContext::gTol) const;

    // Curve interface.
    AcGe::EntityId type() const override { return AcGe::kEllipArc3d; }
    bool isKindOf(AcGe::EntityId id) const override {
        return id == AcGe::kEllipArc3d || AcGeCurve3d::isKindOf(id);
    }
    AcGeEntity3d* copy() const override { return new AcGeEllipArc3d(*this); }
    bool isOn(const AcGePoint3d& p, const AcGeTol& tol = AcGeContext::gTol) const override;
    AcGeCurve3d* orthoProject(const AcGePlane& plane, const AcGeTol& tol = AcGeContext::gTol) const override;
    AcGeBoundBlock3d boundBlock() const override;
    // Any affine map: the image of an ellipse is an ellipse; its axes are
    // recomputed from the transformed conjugate semi-diameters, and the
    // parameter range follows the transformed start and end points.
    AcGeEllipArc3d& transformBy(const AcGeMatrix3d& m) override;
    void getInterval(double& startParam, double& endParam) const override {
        startParam = m_start;
        endParam = m_end;
    }
    AcGePoint3d evalPoint(double t) const override {
        return m_center + m_major * (m_majorRadius * std::cos(t)) + m_minor * (m_minorRadius * std::sin(t));
    }
    AcGeVector3d evalDerivative(double t) const override {
        return m_minor * (m_minorRadius * std::cos(t)) - m_major * (m_majorRadius * std::sin(t));
    }
    double paramOf(const AcGePoint3d& p, const AcGeTol& tol = AcGeContext::gTol) const override;
    AcGePoint3d closestPointTo(const AcGePoint3d& p, const AcGeTol& tol = AcGeContext::gTol) const override {
        return evalPoint(paramOf(p, tol));
    }
    using AcGeCurve3d::closestPointTo;
    bool isClosed(const AcGeTol& tol = AcGeContext::gTol) const override;
    // Numerical (adaptive Simpson, about 1e-10 relative).
    double length(double fromParam, double toParam) const override;
    double length() const { return length(m_start, m_end); }

private:
    AcGePoint3d m_center;
    AcGeVector3d m_major{1.0, 0.0, 0.0};
    AcGeVector3d m_minor{0.0, 1.0, 0.0};
    double m_majorRadius = 1.0;
    double m_minorRadius = 1.0;
    double m_start = 0.0;
    double m_end = AcGe::kTwoPi;
};
