#include "db/AcDb3PointAngularDimension.h"

#include <cmath>

#include "DimensionParts.h"
#include "EntityGeometry.h"
#include "RxClassRegistry.h"
#include "db/AcDbDwgFiler.h"
#include "db/AcDbDxfFiler.h"

ACDB_BUILTIN_DEFINE_MEMBERS(AcDb3PointAngularDimension, AcDbDimension,
                            ACDB_MAKE_FN(AcDb3PointAngularDimension), L"DIMENSION")

AcDb3PointAngularDimension::AcDb3PointAngularDimension() = default;
AcDb3PointAngularDimension::AcDb3PointAngularDimension(const AcGePoint3d& centerPoint,
                                                       const AcGePoint3d& xLine1Point,
                                                       const AcGePoint3d& xLine2Point,
                                                       const AcGePoint3d& arcPoint, const ACHAR* dimText,
                                                       AcDbObjectId dimStyle)
    : mCenter(centerPoint), mX1(xLine1Point), mX2(xLine2Point), mArc(arcPoint) {
    setDimensionText(dimText);
    setDimensionStyle(dimStyle);
}
AcDb3PointAngularDimension::~AcDb3PointAngularDimension() = default;

CV_DIM_POINT(AcDb3PointAngularDimension, centerPoint, setCenterPoint, mCenter)
CV_DIM_POINT(AcDb3PointAngularDimension, xLine1Point, setXLine1Point, mX1)
CV_DIM_POINT(AcDb3PointAngularDimension, xLine2Point, setXLine2Point, mX2)
CV_DIM_POINT(AcDb3PointAngularDimension, arcPoint, setArcPoint, mArc)

Acad::ErrorStatus AcDb3PointAngularDimension::measurement(double& value) const {
    assertReadEnabled();
    const AcGeVector3d n = normal();
    const AcGeVector3d d1 = cvdb::onPlane(mX1, mCenter, n) - mCenter,
                       d2 = cvdb::onPlane(mX2, mCenter, n) - mCenter;
    if (d1.isZeroLength() || d2.isZeroLength()) {
        value = 0.0;
        return Acad::eOk;
    }
    cvdb::AngleArc arc;
    arc.c = mCenter;
    if (!cvdb::pickRays(d1.normal(), d2.normal(), cvdb::onPlane(mArc, mCenter, n) - mCenter, n, false, arc)) {
        value = d1.angleTo(d2);
        return Acad::eOk;
    }
    value = arc.sweep;
    return Acad::eOk;
}

void AcDb3PointAngularDimension::kindGeometry(std::vector<AcDbEntity*>& out, AcGePoint3d& textPos,
                                              double& textAngle) const {
    const AcGeVector3d n = normal();
    const AcGeVector3d d1 = cvdb::onPlane(mX1, mCenter, n) - mCenter,
                       d2 = cvdb::onPlane(mX2, mCenter, n) - mCenter;
    if (d1.isZeroLength() || d2.isZeroLength()) return;
    cvdb::AngleArc arc;
    arc.c = mCenter;
    const AcGePoint3d ap = cvdb::onPlane(mArc, mCenter, n);
    if (!cvdb::pickRays(d1.normal(), d2.normal(), ap - mCenter, n, false, arc)) return;
    cvdb::angularGeometry(
        *this, arc, ap, mX1, mX2, out, textPos, textAngle,
        [&](const AcGePoint3d& a, const AcGePoint3d& b) { addLine(out, a, b); },
        [&](const AcGePoint3d& t, const AcGeVector3d& d) { addArrow(out, t, d); });
}

void AcDb3PointAngularDimension::getDefPoints(std::vector<AcGePoint3d>& pts) const {
    pts = {mCenter, mX1, mX2, mArc};
}

void AcDb3PointAngularDimension::setDefPoint(int index, const AcGePoint3d& pt) {
    AcGePoint3d* p[4] = {&mCenter, &mX1, &mX2, &mArc};
    if (index >= 0 && index < 4) *p[index] = pt;
}

Acad::ErrorStatus AcDb3PointAngularDimension::transformBy(const AcGeMatrix3d& xform) {
    assertWriteEnabled();
    for (AcGePoint3d* p : {&mCenter, &mX1, &mX2, &mArc})
        *p = xform * *p;
    return AcDbDimension::transformBy(xform);
}

void AcDb3PointAngularDimension::dxfOutKind(AcDbDxfFiler* filer) const {
    filer->writeString(AcDb::kDxfSubclass, L"AcDb3PointAngularDimension");
    filer->writePoint3d(13, mX1);
    filer->writePoint3d(14, mX2);
    filer->writePoint3d(15, mCenter);
}

Acad::ErrorStatus AcDb3PointAngularDimension::dwgOutFields(AcDbDwgFiler* filer) const {
    Acad::ErrorStatus es = AcDbDimension::dwgOutFields(filer);
    if (es != Acad::eOk) return es;
    filer->writeUInt8(cvdb::kDimensionVersion);
    for (const AcGePoint3d* p : {&mCenter, &mX1, &mX2, &mArc})
        filer->writePoint3d(*p);
    return filer->filerStatus();
}

Acad::ErrorStatus AcDb3PointAngularDimension::dwgInFields(AcDbDwgFiler* filer) {
    Acad::ErrorStatus es = AcDbDimension::dwgInFields(filer);
    if (es != Acad::eOk) return es;
    if ((es = checkVersion(filer)) != Acad::eOk) return es;
    for (AcGePoint3d* p : {&mCenter, &mX1, &mX2, &mArc})
        filer->readPoint3d(p);
    return filer->filerStatus();
}
