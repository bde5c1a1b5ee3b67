// Circles of a given radius tangent to two objects (lines, circles, arcs),
// worked in the plane of the current UCS.
#pragma once

#include <optional>
#include <utility>

#include "db/AcDbObjectId.h"
#include "ge/AcGePoint3d.h"

namespace ed {

// A line (through p, direction d) or a circle (centre c, radius r) in UCS.
struct TangentTarget {
    bool isLine = false;
    AcGePoint3d p, c;
    AcGeVector3d d;
    double r = 0;
};

// The target of an entity (line, circle or arc); nothing for other kinds.
std::optional<TangentTarget> tangentTarget(const AcDbObjectId& id);

// The centre of the circle of radius r tangent to both targets whose
// tangent points lie nearest the pick points (UCS); nothing when none.
std::optional<AcGePoint3d> tangentCircle(const TangentTarget& a, const AcGePoint3d& pickA,
                                         const TangentTarget& b, const AcGePoint3d& pickB, double r);

// The points of a line tangent to the circle targets (a point stays a
// point: give it as a circle of radius 0). The solution whose points lie
// nearest the picks is taken; nothing when none exists.
std::optional<std::pair<AcGePoint3d, AcGePoint3d>> tangentLine(const TangentTarget& a,
                                                               const AcGePoint3d& pickA,
                                                               const TangentTarget& b,
                                                               const AcGePoint3d& pickB);

// The circle touching three targets (a point is a circle of radius 0):
// centre and radius of the solution whose touching points lie nearest the
// picks (UCS); nothing when none exists.
std::optional<std::pair<AcGePoint3d, double>> tangentCircle3(const TangentTarget (&targets)[3],
                                                             const AcGePoint3d (&picks)[3]);

// The nearest entity at the pick (WCS) that gives a tangent target, lines
// only when `lines`.
AcDbObjectId pickTangentEntity(const AcGePoint3d& wcsPick, bool lines);

} // namespace ed
