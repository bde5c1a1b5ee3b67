#pragma once

#include "ge/AcGeMatrix3d.h"
#include "ge/AcGePoint3d.h"
#include "ge/AcGeTypes.h"

// Base of the geometric entities that are used through a pointer (curves).
// The value types (points, vectors, matrices, planes) do not derive from it.
class AcGeEntity3d {
public:
    virtual ~AcGeEntity3d() = default;

    virtual AcGe::EntityId type() const = 0;
    virtual bool isKindOf(AcGe::EntityId id) const { return id == AcGe::kEntity3d; }
    // A new copy; the caller owns it.
    virtual AcGeEntity3d* copy() const = 0;
    virtual bool isOn(const AcGePoint3d& p, const AcGeTol& tol = AcGeContext::gTol) const = 0;
    virtual AcGeEntity3d& transformBy(const AcGeMatrix3d& m) = 0;

protected:
    AcGeEntity3d() = default;
    AcGeEntity3d(const AcGeEntity3d&) = default;
    AcGeEntity3d& operator=(const AcGeEntity3d&) = default;
};
