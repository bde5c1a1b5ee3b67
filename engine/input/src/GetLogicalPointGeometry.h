// The coordinate helpers of the logical point getters: user and world
// coordinates, the last point, ortho, polar offsets, the value prompt and the
// Enter intersection with the previously picked entity.
#pragma once

#include <string>

#include "db/AcDbObjectId.h"
#include "ge/AcGePoint3d.h"
#include "ge/AcGeVector3d.h"

class InputData;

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
// Drawing scale times DIMLFAC, 1 when that cannot divide: typed lengths and
// coordinates are divided by it.
double UnitFactor();
// Constrains a point (user coordinates) by an option letter and its
// converted value, measured from the reference (user coordinates): "X"/"x"
// and "Y"/"y" set the coordinate, "l" the distance in the point's direction,
// "w" projects onto the ray at that angle. False for other letters.
bool ConstrainUcs(char option, double value, const AcGePoint3d& reference, AcGePoint3d& point);
// Makes the drawing scale follow the entity's scale, when the entity carries
// one of the suite's (an entity another program drew has none) and that is a
// finite positive number.
void FollowEntityScale(AcDbObjectId entity);
// The scale the suite stored with the entity, 0 when it has none.
double StoredEntityScale(AcDbEntity* ent);
// The ellipse half-axis options, measured on the axis from the record's
// first point (the centre) to its second point projected onto the UCS plane
// through the centre; all false unless the record holds exactly two points.
// Holds the point (UCS) on the line at right angles to the axis of option
// 'a' or 'b' at the distance `value` from the centre.
bool EllipseConstrainUcs(const InputData* input, char option, double value, AcGePoint3d& point);
// The point (UCS) at half-axes a (first axis) and b (second axis); the
// numbers are already divided by the unit factor.
bool EllipsePointUcs(const InputData* input, double a, double b, AcGePoint3d& point);
bool NearestIntersection(AcDbObjectId previous, AcDbObjectId picked, const AcGePoint3d& near,
                         AcGePoint3d& result);

} // namespace lpgeo
