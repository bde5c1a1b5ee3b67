#pragma once

// Entities carried into another frame: a block's contents placed as a
// reference shows them (explode, pictures, extents), entities laid into a
// block from a UCS. Unlike a move or turn of the entity, a change of frame
// keeps how the entity shows: a dimension's horizontal direction (the X axis
// of the UCS it was made in, which its text reads along) goes with it, where
// transformBy keeps it while the dimension stays in its plane.

#include "db/AcDbEntity.h"
#include "db/AcadErrorStatus.h"
#include "ge/AcGeMatrix3d.h"

namespace cvdb {

// The entity transformed by xform into the new frame.
Acad::ErrorStatus transformIntoFrame(AcDbEntity* entity, const AcGeMatrix3d& xform);
// After `copy` was made of `source` by transformBy(xform): sets what
// transformIntoFrame carries besides.
void carryIntoFrame(const AcDbEntity* source, AcDbEntity* copy, const AcGeMatrix3d& xform);

} // namespace cvdb
