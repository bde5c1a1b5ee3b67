// Typed coordinates as the host's command line reads them.
#pragma once

#include <string>

#include "ge/AcGePoint3d.h"

namespace ed {

// "x,y", "x,y,z" (absolute), "@dx,dy[,dz]" (relative to the last point),
// "d<a" and "@d<a" (polar, angle in degrees counter-clockwise from the x
// axis), "@" alone (the last point). Coordinates are in the current UCS;
// the z of a 2D entry is the last point's z for relative forms, else 0.
// False when the text is not a point.
bool parsePoint(const std::wstring& text, const AcGePoint3d& lastPoint, AcGePoint3d& out);

// An angle typed in degrees ("45", "-30.5", "<45" as an angle override);
// returns radians.
bool parseAngleDegrees(const std::wstring& text, double& radians);

// Text of a point as the command line echoes it ("10,20,0").
std::wstring formatPoint(const AcGePoint3d& p);

} // namespace ed
