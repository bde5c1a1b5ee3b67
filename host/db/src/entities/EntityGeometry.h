#pragma once

// Helpers shared by the entity classes: status values, matrix tests, object
// coordinate systems, outlines of any entity for intersections, and filing
// shortcuts.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "CurvePath.h"
#include "db/AcDbCurve.h"
#include "db/AcDbEntity.h"
#include "db/AcDbExtents.h"
#include "db/AcadErrorStatus.h"
#include "ge/AcGeMatrix3d.h"
#include "ge/AcGePlane.h"
#include "ge/AcGePoint2d.h"

class AcDbDwgFiler;
class AcDbDxfFiler;

namespace cvdb {

// Refusal of a matrix that scales differently along the axes.
inline constexpr Acad::ErrorStatus kErrNonUniform =
    Acad::eNotApplicable; // until the core names eCannotScaleNonUniformly
// A curve without extent (zero radius, no vertices).
inline constexpr Acad::ErrorStatus kErrDegenerate =
    Acad::eInvalidInput; // until the core names eDegenerateGeometry

// Matrix properties.
bool isUniform(const AcGeMatrix3d& m);
double uniformScale(const AcGeMatrix3d& m); // length of the transformed X axis
bool isMirroring(const AcGeMatrix3d& m);    // negative determinant

// Object coordinate system of a normal (arbitrary-axis rule).
AcGePoint3d wcsToOcs(const AcGePoint3d& p, const AcGeVector3d& normal);
AcGePoint3d ocsToWcs(const AcGePoint3d& p, const AcGeVector3d& normal);
AcGeVector3d wcsToOcs(const AcGeVector3d& v, const AcGeVector3d& normal);
AcGeVector3d ocsToWcs(const AcGeVector3d& v, const AcGeVector3d& normal);
// Angle of direction dir about normal, from the OCS X axis, in [0, 2pi).
double ocsAngle(const AcGeVector3d& dir, const AcGeVector3d& normal);
// Unit direction in the plane of normal at the OCS angle a.
AcGeVector3d ocsDirection(double a, const AcGeVector3d& normal);
// A valid unit normal (Z for a zero vector).
AcGeVector3d unitNormal(const AcGeVector3d& n);
// A point given in the object coordinates of normal at elevation, moved by
// xform, in the object coordinates of newNormal (z is its new elevation).
AcGePoint3d transformOcsPoint(const AcGeMatrix3d& xform, const AcGePoint2d& p, double elevation,
                              const AcGeVector3d& normal, const AcGeVector3d& newNormal);
// Bulge vertices of a planar loop moved the same way (a mirroring turns the
// bulges round); elevation gets the z of the last vertex moved.
void transformBulgeLoop(const AcGeMatrix3d& xform, const AcGeVector3d& normal, double oldElevation,
                        const AcGeVector3d& newNormal, std::vector<AcGePoint2d>& pts,
                        std::vector<double>& bulges, double& elevation);

// Outline of any entity as pieces (curves, solid edges, text boxes, hatch
// boundaries, exploded block references and dimensions). False when the
// entity has no outline.
bool entityPath(const AcDbEntity* entity, CurvePath& path, int depth = 0);

// Marks a block definition as being walked through its references on this
// thread while it lives. entered() is false when the block is already on the
// walk's path (a block that contains itself, directly or deeper) or the path
// is deeper than any drawing needs: the walk stops there.
class BlockWalk {
public:
    explicit BlockWalk(const AcDbObjectId& block);
    ~BlockWalk();
    BlockWalk(const BlockWalk&) = delete;
    BlockWalk& operator=(const BlockWalk&) = delete;
    bool entered() const { return m_entered; }

private:
    bool m_entered = false;
};

// Calls `visit` with each entity the entity explodes into (owned by the
// caller of visit only for the call); a block reference is walked into only
// as BlockWalk allows. False when it cannot be exploded or walked into.
bool forEachExplodedPart(const AcDbEntity* entity, const std::function<void(const AcDbEntity*)>& visit);

// Extents of a block definition's entities (attribute definitions left out)
// in the block's own coordinates; computed once and kept until the database
// changes. eInvalidExtents when it has none.
Acad::ErrorStatus blockExtents(const AcDbObjectId& block, AcDbExtents& extents);

// The shared body of every intersectWith.
Acad::ErrorStatus intersectEntities(const AcDbEntity* self, const AcDbEntity* other, AcDb::Intersect intType,
                                    const AcGePlane* projPlane, AcGePoint3dArray& points);

// A curve entity for a path (line, circle, arc, ellipse, polyline or spline).
AcDbCurve* curveFromPath(const CurvePath& path, const AcGeVector3d& normal);

// The path flattened onto the plane of n as vertices (object coordinates)
// with bulges, and the end point; ellipse pieces become short chords.
bool pathToBulgeLoop(const CurvePath& path, const AcGeVector3d& n, std::vector<AcGePoint2d>& pts,
                     std::vector<double>& bulges, AcGePoint2d& end);

// A copy of a curve under any matrix, rebuilt from its transformed pieces
// (circles and arcs under a non-uniform scale become elliptical).
Acad::ErrorStatus transformedCurveCopy(const AcDbCurve* curve, const AcGeMatrix3d& xform, AcDbEntity*& copy);

// Area enclosed by the path (closed by its chord when open).
double pathArea(const CurvePath& path);

// Extents from points; eInvalidExtents when none.
Acad::ErrorStatus extentsOf(const AcGePoint3d* points, int count, AcDbExtents& extents);
// Extents of a path; eInvalidExtents when it has none.
Acad::ErrorStatus pathExtents(const CurvePath& path, AcDbExtents& extents);
// Extents around those of the parts (entity pointers from an explode),
// which it deletes; eInvalidExtents when no part has extents.
template <class Parts> Acad::ErrorStatus partsExtents(const Parts& parts, AcDbExtents& extents) {
    AcDbExtents all;
    for (auto* p : parts) {
        std::unique_ptr<AcDbEntity> e(static_cast<AcDbEntity*>(p));
        AcDbExtents x;
        if (e->getGeomExtents(x) == Acad::eOk) all.addExt(x);
    }
    if (all.isEmpty()) return Acad::eInvalidExtents;
    extents = all;
    return Acad::eOk;
}

// Reads the version byte that starts a class's own DWG fields: true when it
// was read and names another version than this code writes.
bool isOtherVersion(AcDbDwgFiler* filer, Adesk::UInt8 expected);

// Normal and thickness as lines and circles file them: the flag byte (bit 1:
// not the Z axis, bit 2: not 0) comes before the entity's own fields, the
// values it names after them (drawings of a million lines stay small).
Adesk::UInt8 normalThicknessFlags(const AcGeVector3d& normal, double thickness);
void writeNormalThickness(AcDbDwgFiler* filer, Adesk::UInt8 flags, const AcGeVector3d& normal,
                          double thickness);
void readNormalThickness(AcDbDwgFiler* filer, Adesk::UInt8 flags, AcGeVector3d& normal, double& thickness);

// Copies the common entity properties (layer, colour ...) onto a new entity.
void copyProperties(const AcDbEntity* from, AcDbEntity* to);

// Name of a symbol table record ("" when it does not open).
std::wstring recordName(AcDbObjectId id);
// Name for DXF: the record's name, else the fallback ("Standard").
std::wstring recordNameOr(AcDbObjectId id, const wchar_t* fallback);
// Text copy the caller deletes with delete[].
wchar_t* dupString(const std::wstring& s);

// Degrees for DXF angles.
inline double toDegrees(double radians) {
    return radians * 180.0 / AcGe::kPi;
}

} // namespace cvdb
