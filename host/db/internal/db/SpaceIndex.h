#pragma once

// A spatial index of the entities of a block (a space): the queries by place
// of the editor (picks, windows, crossings, object snaps) ask it for the
// entities that may lie there instead of opening every entity.

#include <vector>

#include "db/AcDbObjectId.h"

namespace cvdb {

// The live entities of the block whose extents, seen along the z axis, meet
// the box [x0, x1] x [y0, y1], together with every entity the index cannot
// place (no extents, or open for write since its last change); in the
// block's order. The index of a block is built at the first query and kept
// current after it through the database's notifications. A candidate still
// has to pass the caller's own test.
std::vector<AcDbObjectId> entitiesMeeting(const AcDbObjectId& block, double x0, double y0, double x1,
                                          double y1);

// Off: entitiesMeeting returns every live entity of the block, in order (the
// full scan, which tests compare the index with). On by default.
void setSpaceIndexEnabled(bool on);
bool spaceIndexEnabled();

} // namespace cvdb
