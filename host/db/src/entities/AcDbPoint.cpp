#include "db/AcDbPoint.h"

#include <cmath>

#include "EntityGeometry.h"
#include "RxClassRegistry.h"
#include "db/AcDbDwgFiler.h"
#include "db/AcDbDxfFiler.h"

ACDB_BUILTIN_DEFINE_MEMBERS(AcDbPoint, AcDbEntity, ACDB_MAKE_FN(AcDbPoint), L"POINT")

namespace {
constexpr Adesk::UInt8 kVersion = 1;
}

AcDbPoint::AcDbPoint() = default;
AcDbPoint::AcDbPoint(const AcGePoint3d& position) : mPosition(position) {}
AcDbPoint::~AcDbPoint() = default;

AcGePoint3d AcDbPoint::position() const {
    assertReadEnabled();
    return mPosition;
}

Acad::ErrorStatus AcDbPoint::setPosition(const AcGePoint3d& position) {
    assertWriteEnabled();
    mPosition = position;
    return Acad::eOk;
}

AcGeVector3d AcDbPoint::normal() const {
    assertReadEnabled();
    return mNormal;
}

Acad::ErrorStatus AcDbPoint::setNormal(const AcGeVector3d& normal) {
    if (normal.isZeroLength()) return Acad::eInvalidInput;
    assertWriteEnabled();
    mNormal = normal.normal();
    return Acad::eOk;
}

double AcDbPoint::thickness() const {
    assertReadEnabled();
    return mThickness;
}

Acad::ErrorStatus AcDbPoint::setThickness(double thickness) {
    assertWriteEnabled();
    mThickness = thickness;
    return Acad::eOk;
}

double AcDbPoint::ecsRotation() const {
    assertReadEnabled();
    return mEcsRotation;
}

Acad::ErrorStatus AcDbPoint::setEcsRotation(double rotation) {
    assertWriteEnabled();
    mEcsRotation = rotation;
    return Acad::eOk;
}

Acad::ErrorStatus AcDbPoint::transformBy(const AcGeMatrix3d& xform) {
    assertWriteEnabled();
    mPosition = xform * mPosition;
    const AcGeVector3d n = xform * mNormal;
    if (!n.isZeroLength()) {
        mThickness *= n.length();
        mNormal = n.normal();
    }
    xDataTransformBy(xform);
    return Acad::eOk;
}

Acad::ErrorStatus AcDbPoint::getGeomExtents(AcDbExtents& extents) const {
    assertReadEnabled();
    AcDbExtents e;
    e.addPoint(mPosition);
    if (mThickness != 0.0) e.addPoint(mPosition + mNormal * mThickness);
    extents = e;
    return Acad::eOk;
}

// A point crosses nothing: callers that snap to points use the position.
Acad::ErrorStatus AcDbPoint::intersectWith(const AcDbEntity* entity, AcDb::Intersect, AcGePoint3dArray&,
                                           Adesk::GsMarker, Adesk::GsMarker) const {
    return entity ? Acad::eOk : Acad::eNullEntityPointer;
}

Acad::ErrorStatus AcDbPoint::intersectWith(const AcDbEntity* entity, AcDb::Intersect, const AcGePlane&,
                                           AcGePoint3dArray&, Adesk::GsMarker, Adesk::GsMarker) const {
    return entity ? Acad::eOk : Acad::eNullEntityPointer;
}

Acad::ErrorStatus AcDbPoint::getStretchPoints(AcGePoint3dArray& stretchPoints) const {
    assertReadEnabled();
    stretchPoints.append(mPosition);
    return Acad::eOk;
}

Acad::ErrorStatus AcDbPoint::moveStretchPointsAt(const AcDbIntArray& indices, const AcGeVector3d& offset) {
    assertWriteEnabled();
    for (int i : indices)
        if (i == 0) mPosition += offset;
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
    filer->writeUInt8(kVersion);
    filer->writePoint3d(mPosition);
    filer->writeVector3d(mNormal);
    filer->writeDouble(mThickness);
    filer->writeDouble(mEcsRotation);
    return filer->filerStatus();
}

Acad::ErrorStatus AcDbPoint::dwgInFields(AcDbDwgFiler* filer) {
    Acad::ErrorStatus es = AcDbEntity::dwgInFields(filer);
    if (es != Acad::eOk) return es;
    if (cvdb::isOtherVersion(filer, kVersion)) return Acad::eInvalidDwgVersion;
    filer->readPoint3d(&mPosition);
    filer->readVector3d(&mNormal);
    filer->readDouble(&mThickness);
    filer->readDouble(&mEcsRotation);
    return filer->filerStatus();
}

Acad::ErrorStatus AcDbPoint::dxfOutFields(AcDbDxfFiler* filer) const {
    assertReadEnabled();
    Acad::ErrorStatus es = AcDbEntity::dxfOutFields(filer);
    if (es != Acad::eOk) return es;
    filer->writeString(AcDb::kDxfSubclass, L"AcDbPoint");
    filer->writePoint3d(10, mPosition);
    if (mThickness != 0.0) filer->writeDouble(39, mThickness);
    filer->writeVector3d(210, mNormal);
    filer->writeDouble(50, cvdb::toDegrees(mEcsRotation));
    return filer->filerStatus();
}
