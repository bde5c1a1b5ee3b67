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
// A point out of range (see valueInRange) is no point either.
bool parsePoint(const std::wstring& text, const AcGePoint3d& lastPoint, AcGePoint3d& out);

// What a typed point is: a point, no point at all, or a point whose
// coordinates lie beyond the range the host takes.
enum class PointText { Point, NotAPoint, OutOfRange };
PointText readPoint(const std::wstring& text, const AcGePoint3d& lastPoint, AcGePoint3d& out);

// The range of coordinates, distances, radii, angles and scales the host
// takes at its prompts: a magnitude of at most 1e150, so that the lengths,
// areas and extents of what is made from them stay finite numbers. A value
// beyond it is refused with "Value out of range.".
constexpr double kInputLimit = 1e150;
bool valueInRange(double v);
bool pointInRange(const AcGePoint3d& p);

// An angle typed in degrees ("45", "-30.5", "<45" as an angle override);
// returns radians.
bool parseAngleDegrees(const std::wstring& text, double& radians);

// Text of a point as the command line echoes it ("10,20,0").
std::wstring formatPoint(const AcGePoint3d& p);

} // namespace ed
