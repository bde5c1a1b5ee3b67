#pragma once

// The distance the editor's pick measures to an entity: to what the entity
// draws, seen along the z axis, not to its extents box.

#include "ge/AcGePoint3d.h"

class AcDbEntity;

namespace cvdb {

// Distance in the XY plane from p to what `entity` draws: a curve's line, a
// text's own turned box (inside it: 0), a solid's face, a hatch's fill or
// pattern lines and its outline, the parts of a block reference or a
// dimension. False when the entity has nothing to measure (the caller falls
// back on its extents).
bool drawnDistance(const AcDbEntity* entity, const AcGePoint3d& p, double& d);

} // namespace cvdb
