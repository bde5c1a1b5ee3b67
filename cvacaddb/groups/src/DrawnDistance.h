#pragma once

#include "ge/AcGePoint3d.h"
#include "ge/AcGeVector3d.h"

class AcDbEntity;

// How far a pick lies from what an open entity draws, seen along a
// direction (the distance across it): curves by their course, a text by its
// box, a solid by its area, a hatch by its boundary and pattern lines, a
// dimension by its lines, arrows and text, a block reference by what its
// block shows where it is placed. Other entities go by the closest point the
// entity protocols give. False when nothing of the entity can be measured.
// `toLines`, when given, is the distance to what the entity draws as lines
// and points alone, leaving out the areas a text's box, a solid or a hatch
// covers (infinite where it draws no line).
bool DrawnDistance(AcDbEntity* ent, const AcGePoint3d& pick, const AcGeVector3d& look, double& distance,
                   double* toLines = nullptr);
