#pragma once

// The distance the editor's pick measures to an entity: to what the entity
// draws, seen along the z axis, not to its extents box.

#include <vector>

#include "ge/AcGePoint3d.h"

class AcDbEntity;

namespace cvdb {

// Distance in the XY plane from p to what `entity` draws: a curve's line, a
// text's own turned box (inside it: 0), a solid's face, a hatch's fill or
// pattern lines and its outline, a mesh's visible edges, the parts of a block
// reference or a dimension; infinite for what does not show (an invisible
// attribute or attribute definition, a mesh whose edges are all hidden).
// False when the entity has nothing to measure (the caller falls back on its
// extents). `toLines`, when given, is the distance to what the
// entity draws as lines and points alone, leaving out the areas a text's
// box, a solid or a hatch covers (infinite where it draws no line).
bool drawnDistance(const AcDbEntity* entity, const AcGePoint3d& p, double& d, double* toLines = nullptr);

// How what an entity draws lies to a selection window seen along z: none
// of it inside nor on the window's edge, some of it (it crosses or touches
// the edge, or the window lies within a filled area), or all of it inside or
// on the edge. `window` is a polygon (closed) or a fence line (open; what
// meets it is Crossing, never Inside). Measured on the entity's curves, a
// text's box, a solid's face, a hatch's boundary and its fill or pattern
// lines, the edges of a mesh's faces (hidden ones too), the parts of a block
// reference or a dimension. False when the
// entity draws nothing to measure (the caller falls back on its extents).
enum class WindowFit { Outside, Crossing, Inside };
bool drawnInWindow(const AcDbEntity* entity, const std::vector<AcGePoint3d>& window, bool closed,
                   WindowFit& fit);

} // namespace cvdb
