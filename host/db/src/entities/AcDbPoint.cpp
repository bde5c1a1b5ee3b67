/*
 * Holds a single position with a normal, a thickness along that normal and a rotation angle, and
 * files them in binary and DXF form. The thickness makes the point a short line for the extents,
 * while editing sees one point with index 0, and the grip calls pass straight on to the stretch
 * calls. Getters assert read access and setters write access before they touch a field.
 */
#include "db/AcDbPoint.h"

#include <cmath>

#include "EntityGeometry.h"
#include "RxClassRegistry.h"
#include "db/AcDbDwgFiler.h"
#include "db/AcDbDxfFiler.h"

ACDB_BUILTIN_DEFINE_MEMBERS(AcDbPoint, AcDbEntity, ACDB_MAKE_FN(AcDbPoint), L"POINT")

namespace {
constexpr Adesk::UInt8 kPointVersion = 1;
}

AcDbPoint::AcDbPoint() = default;
AcDbPoint::AcDbPoint(const AcGePoint3d& position) : m_position(position) {}
AcDbPoint::~AcDbPoint() = default;

AcGePoint3d AcDbPoint::position() const {
    assertReadEnabled();
    return m_position;
}

Acad::ErrorStatus AcDbPoint::setPosition(const AcGePoint3d& position) {
    assertWriteEnabled();
    m_position = position;
    return Acad::eOk;
}

AcGeVector3d AcDbPoint::normal() const {
    assertReadEnabled();
    return m_normal;
}

// A zero vector has no direction and is refused before write access is asserted, so the old normal
// stays. Other input is stored at unit length, which getGeomExtents() relies on when it multiplies
// by the thickness.
Acad::ErrorStatus AcDbPoint::setNormal(const AcGeVector3d& normal) {
    if (normal.isZeroLength()) return Acad::eInvalidInput;
    assertWriteEnabled();
    m_normal = normal.normal();
    return Acad::eOk;
}

double AcDbPoint::thickness() const {
    assertReadEnabled();
    return m_thickness;
}

Acad::ErrorStatus AcDbPoint::setThickness(double thickness) {
    assertWriteEnabled();
    m_thickness = thickness;
    return Acad::eOk;
}

double AcDbPoint::ecsRotation() const {
    assertReadEnabled();
    return m_ecsRotation;
}

Acad::ErrorStatus AcDbPoint::setEcsRotation(double rotation) {
    assertWriteEnabled();
    m_ecsRotation = rotation;
    return Acad::eOk;
}

Acad::ErrorStatus AcDbPoint::transformBy(const AcGeMatrix3d& xform) {
    assertWriteEnabled();
    m_position = xform * m_position;
    // The normal is transformed at unit length, so its new length is the scale along it and
    // carries over to the thickness: scaling by 2 turns a thickness of 3 into 6. If the normal
    // collapses to zero, both fields keep their values.
    const AcGeVector3d n = xform * m_normal;
    if (!n.isZeroLength()) {
        m_thickness *= n.length();
        m_normal = n.normal();
    }
    xDataTransformBy(xform);
    return Acad::eOk;
}

// Built in a local box, so whatever the caller's extents held before is replaced and not enlarged.
Acad::ErrorStatus AcDbPoint::getGeomExtents(AcDbExtents& extents) const {
    assertReadEnabled();
    AcDbExtents e;
    e.addPoint(m_position);
    // The far end of the extrusion; a negative thickness puts it on the other side of the
    // position.
    if (m_thickness != 0.0) e.addPoint(m_position + m_normal * m_thickness);
    extents = e;
    return Acad::eOk;
}

// A point crosses nothing: callers that snap to points use the position.
Acad::ErrorStatus AcDbPoint::intersectWith(const AcDbEntity* entity, AcDb::Intersect, AcGePoint3dArray&,
                                           Adesk::GsMarker, Adesk::GsMarker) const {
    return entity ? Acad::eOk : Acad::eNullEntityPointer;
}

// The plane changes nothing: as in the overload above, a null entity is an error and otherwise no
// point is added.
Acad::ErrorStatus AcDbPoint::intersectWith(const AcDbEntity* entity, AcDb::Intersect, const AcGePlane&,
                                           AcGePoint3dArray&, Adesk::GsMarker, Adesk::GsMarker) const {
    return entity ? Acad::eOk : Acad::eNullEntityPointer;
}

Acad::ErrorStatus AcDbPoint::getStretchPoints(AcGePoint3dArray& stretchPoints) const {
    assertReadEnabled();
    stretchPoints.append(m_position);
    return Acad::eOk;
}

// Index 0 is the one point getStretchPoints() appends; other indices are passed over. Each 0 in
// the list moves the point by the offset again.
Acad::ErrorStatus AcDbPoint::moveStretchPointsAt(const AcDbIntArray& indices, const AcGeVector3d& offset) {
    assertWriteEnabled();
    for (int i : indices)
        if (i == 0) m_position += offset;
    return Acad::eOk;
}

Acad::ErrorStatus AcDbPoint::getGripPoints(AcGePoint3dArray& gripPoints, AcDbIntArray&, AcDbIntArray&) const {
    return getStretchPoints(gripPoints);
}

Acad::ErrorStatus AcDbPoint::moveGripPointsAt(const AcDbIntArray& indices, const AcGeVector3d& offset) {
    return moveStretchPointsAt(indices, offset);
}

Acad::ErrorStatus AcDbPoint::dwgOutFields(AcDbDwgFiler* filer) const {
    assertReadEnabled();
    Acad::ErrorStatus es = AcDbEntity::dwgOutFields(filer);
    if (es != Acad::eOk) return es;
    filer->writeUInt8(kPointVersion);
    filer->writePoint3d(m_position);
    filer->writeVector3d(m_normal);
    filer->writeDouble(m_thickness);
    filer->writeDouble(m_ecsRotation);
    return filer->filerStatus();
}

// The version byte comes right after the base class's data and is checked before any field is
// overwritten. The reads follow the order of dwgOutFields().
Acad::ErrorStatus AcDbPoint::dwgInFields(AcDbDwgFiler* filer) {
    Acad::ErrorStatus es = AcDbEntity::dwgInFields(filer);
    if (es != Acad::eOk) return es;
    if (cvdb::isOtherVersion(filer, kPointVersion)) return Acad::eInvalidDwgVersion;
    filer->readPoint3d(&m_position);
    filer->readVector3d(&m_normal);
    filer->readDouble(&m_thickness);
    filer->readDouble(&m_ecsRotation);
    return filer->filerStatus();
}

Acad::ErrorStatus AcDbPoint::dxfOutFields(AcDbDxfFiler* filer) const {
    assertReadEnabled();
    Acad::ErrorStatus es = AcDbEntity::dxfOutFields(filer);
    if (es != Acad::eOk) return es;
    filer->writeString(AcDb::kDxfSubclass, L"AcDbPoint");
    filer->writePoint3d(10, m_position);
    if (m_thickness != 0.0) filer->writeDouble(39, m_thickness);
    filer->writeVector3d(210, m_normal);
    // The angle is kept in radians and DXF takes degrees, so a quarter turn is written as 90.
    filer->writeDouble(50, cvdb::toDegrees(m_ecsRotation));
    return filer->filerStatus();
}
