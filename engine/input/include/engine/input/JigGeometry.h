// What the construction jigs share: the drawing's current properties, new
// lines in the UCS plane, projections on a plane and angles about a normal.
#pragma once

#include "ge/AcGePoint3d.h"
#include "ge/AcGeVector3d.h"

class AcDbEntity;
class AcDbLine;

namespace jiggeo {

// The current layer, linetype, colour and lineweight (CLAYER, CELTYPE,
// CECOLOR, CELWEIGHT) of the entity's drawing, sub-entities included.
void ApplyCurrentProperties(AcDbEntity* ent);
// A line with the database defaults and the UCS normal.
AcDbLine* NewLine(const AcGePoint3d& start, const AcGePoint3d& end);
// The UCS normal, Z without a drawing.
AcGeVector3d UcsNormal();
// A dimension's horizontal rotation in the plane of `normal` for the current
// UCS: its X axis' angle from the plane's reference direction, clockwise (2 pi
// minus it), as the drawing file keeps it; the dimension's text is made
// readable as seen along that axis.
double UcsHorizontalRotation(const AcGeVector3d& normal);
// Orthogonal projection of the point on the plane through `origin` with
// `normal`.
AcGePoint3d ProjectOnPlane(const AcGePoint3d& point, const AcGePoint3d& origin, const AcGeVector3d& normal);
// The angle from the normal's perpendicular vector to `v`, counter-clockwise
// about the normal, in [0, 2 pi): how arc angles are measured.
double AngleAbout(const AcGeVector3d& v, const AcGeVector3d& normal);
// Protocol slot 13 on the entity, when it has the protocols.
void AdjustLinetypeScale(AcDbEntity* ent);

} // namespace jiggeo
