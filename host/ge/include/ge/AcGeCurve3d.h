#pragma once

#include "ge/AcGeBoundBlock3d.h"
#include "ge/AcGeEntity3d.h"

class AcGePlane;

// A parametric curve. Parameters: lines, rays and segments by distance from
// their base point; circular arcs by angle from the reference vector;
// elliptical arcs by the ellipse angle (c + a cos t * major + b sin t * minor).
class AcGeCurve3d : public AcGeEntity3d {
public:
    bool isKindOf(AcGe::EntityId id) const override {
        return id == AcGe::kCurve3d || AcGeEntity3d::isKindOf(id);
    }

    // Parameter range; +-infinity for the unbounded ends of lines and rays.
    virtual void getInterval(double& startParam, double& endParam) const = 0;
    virtual AcGePoint3d evalPoint(double param) const = 0;
    // First derivative with respect to the parameter.
    virtual AcGeVector3d evalDerivative(double param) const = 0;
    // Parameter of the curve point closest to p.
    virtual double paramOf(const AcGePoint3d& p, const AcGeTol& tol = AcGeContext::gTol) const = 0;
    virtual AcGePoint3d closestPointTo(const AcGePoint3d& p,
                                       const AcGeTol& tol = AcGeContext::gTol) const = 0;
    virtual bool isClosed(const AcGeTol& tol = AcGeContext::gTol) const {
        (void)tol;
        return false;
    }
    // Arc length between two parameters (either order).
    virtual double length(double fromParam, double toParam) const = 0;
    // The orthogonal projection onto the plane as a new curve (the caller
    // owns it): lines stay linear; circles and arcs become arcs in a parallel
    // plane and elliptical arcs otherwise; conics seen edge-on become
    // segments. nullptr when the projection is a single point.
    // The exact axis-aligned box of the curve; unbounded lines and rays
    // reach infinity along the axes they run along.
    virtual AcGeBoundBlock3d boundBlock() const = 0;
    virtual AcGeCurve3d* orthoProject(const AcGePlane& plane,
                                      const AcGeTol& tol = AcGeContext::gTol) const = 0;

    bool hasStartPoint(AcGePoint3d& p) const;
    bool hasEndPoint(AcGePoint3d& p) const;
    bool isBounded() const;

    double distanceTo(const AcGePoint3d& p, const AcGeTol& tol = AcGeContext::gTol) const {
        return p.distanceTo(closestPointTo(p, tol));
    }
    // The curve point whose projection along projectDirection comes closest
    // to the projection of p (both projected onto a plane perpendicular to
    // the direction). A zero direction gives the plain closest point.
    AcGePoint3d projClosestPointTo(const AcGePoint3d& p, const AcGeVector3d& projectDirection,
                                   const AcGeTol& tol = AcGeContext::gTol) const;
    // Closest points of two curves: returns the point on this curve and sets
    // pntOnOther. Exact for pairs of linear entities and for line/circle
    // pairs in one plane; numerical (to about 1e-9 relative) otherwise.
    // Pairs of unbounded lines with no closest points (parallel) give the
    // base point of this line and its foot on the other.
    AcGePoint3d closestPointTo(const AcGeCurve3d& other, AcGePoint3d& pntOnOther,
                               const AcGeTol& tol = AcGeContext::gTol) const;
    double distanceTo(const AcGeCurve3d& other, const AcGeTol& tol = AcGeContext::gTol) const;

protected:
    AcGeCurve3d() = default;
    AcGeCurve3d(const AcGeCurve3d&) = default;
    AcGeCurve3d& operator=(const AcGeCurve3d&) = default;
};
