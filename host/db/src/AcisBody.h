// Modeller data of plane regions in the binary ACIS format (SAB), as DXF
// files of release 2013 and later carry it in their ACDSDATA section.
#pragma once

#include <vector>

#include "entities/CurvePath.h"

namespace cvdb {

// One body with one face on the plane with this normal, bounded by the
// loops (the first the outer one, the others holes): straight edges on
// straight curves, arc and elliptical edges on ellipse curves. Loops are
// turned as the format wants them (outer counter-clockwise about the
// normal, holes clockwise). Empty when no loop has an edge.
std::vector<unsigned char> planarRegionSab(const std::vector<CurvePath>& loops, const AcGeVector3d& normal);

} // namespace cvdb
