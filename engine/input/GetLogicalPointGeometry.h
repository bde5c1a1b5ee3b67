// The coordinate helpers of the logical point getters: user and world
// coordinates, the last point, ortho, polar offsets, the value prompt and the
// Enter intersection with the previously picked entity.
#pragma once

#include <string>

#include "db/AcDbObjectId.h"
#include "ge/AcGePoint3d.h"
#include "ge/AcGeVector3d.h"

namespace lpgeo {

AcGePoint3d ToUcs(const AcGePoint3d& wcs);
AcGePoint3d ToWcs(const AcGePoint3d& ucs);
// LASTPOINT (user coordinates), the origin without a drawing.
AcGePoint3d LastPoint();
// AcadDb::GetOrthoPoint for points given in user coordinates.
AcGePoint3d OrthoPointUcs(const AcGePoint3d& base, const AcGePoint3d& point);
// The angle of the vector's X/Y part from the X axis, in [0, 2 pi).
double AngleFromX(const AcGeVector3d& v);
// (length, 0, 0) turned by the angle (radians) about Z.
AcGeVector3d Polar(double length, double angle);
// "\n <prompt>: <option>: <typed as %f> <second key>: ".
std::wstring SecondValuePrompt(const wchar_t* prompt, const std::wstring& option, double typed,
                               const wchar_t* secondKey);
// The intersection of the two entities (both extended) nearest to the
// point, all in world coordinates; false when they do not open or do not
// meet. A block reference or dimension as `picked` is intersected through
// its contents.
bool NearestIntersection(AcDbObjectId previous, AcDbObjectId picked, const AcGePoint3d& near,
                         AcGePoint3d& result);

} // namespace lpgeo
