#pragma once

#include "ge/AcGeMatrix2d.h"
#include "ge/AcGePoint2d.h"
#include "ge/AcGeTypes.h"

// Base of the 2D geometric entities used through a pointer.
class AcGeEntity2d {
public:
    virtual ~AcGeEntity2d() = default;

    virtual AcGe::EntityId type() const = 0;
    virtual bool isKindOf(AcGe::EntityId id) const { return id == AcGe::kEntity2d; }
    // A new copy; the caller owns it.
    virtual AcGeEntity2d* copy() const = 0;
    virtual bool isOn(const AcGePoint2d& p, const AcGeTol& tol = AcGeContext::gTol) const = 0;
    virtual AcGeEntity2d& transformBy(const AcGeMatrix2d& m) = 0;

protected:
    AcGeEntity2d() = default;
    AcGeEntity2d(const AcGeEntity2d&) = default;
    AcGeEntity2d& operator=(const AcGeEntity2d&) = default;
};

// A parametric curve in the plane, with the parameters of its 3D
// counterpart (distance for linear entities, angle for arcs).
class AcGeCurve2d : public AcGeEntity2d {
public:
    bool isKindOf(AcGe::EntityId id) const override {
        return id == AcGe::kCurve2d || AcGeEntity2d::isKindOf(id);
    }

    virtual void getInterval(double& startParam, double& endParam) const = 0;
    virtual AcGePoint2d evalPoint(double param) const = 0;
    virtual double paramOf(const AcGePoint2d& p, const AcGeTol& tol = AcGeContext::gTol) const = 0;
    virtual AcGePoint2d closestPointTo(const AcGePoint2d& p, const AcGeTol& tol = AcGeContext::gTol) const {
        return evalPoint(paramOf(p, tol));
    }
    virtual bool isClosed(const AcGeTol& tol = AcGeContext::gTol) const {
        (void)tol;
        return false;
    }
    virtual double length(double fromParam, double toParam) const = 0;

    double distanceTo(const AcGePoint2d& p, const AcGeTol& tol = AcGeContext::gTol) const {
        return p.distanceTo(closestPointTo(p, tol));
    }

protected:
    AcGeCurve2d() = default;
    AcGeCurve2d(const AcGeCurve2d&) = default;
    AcGeCurve2d& operator=(const AcGeCurve2d&) = default;
};
