#include "db/AcDbCircle.h"

#include <cmath>

#include "EntityGeometry.h"
#include "RxClassRegistry.h"
#include "db/AcDbArc.h"
#include "db/AcDbDwgFiler.h"
#include "db/AcDbDxfFiler.h"

ACDB_BUILTIN_DEFINE_MEMBERS(AcDbCircle, AcDbCurve, ACDB_MAKE_FN(AcDbCircle), L"CIRCLE")

namespace {
constexpr Adesk::UInt8 kVersion = 1;
}

AcDbCircle::AcDbCircle() = default;
AcDbCircle::AcDbCircle(const AcGePoint3d& center, const AcGeVector3d& normal, double radius)
    : mCenter(center), mNormal(cvdb::unitNormal(normal)), mRadius(radius) {}
AcDbCircle::~AcDbCircle() = default;

AcGePoint3d AcDbCircle::center() const {
    assertReadEnabled();
    return mCenter;
}

Acad::ErrorStatus AcDbCircle::setCenter(const AcGePoint3d& center) {
    assertWriteEnabled();
    mCenter = center;
    return Acad::eOk;
}

double AcDbCircle::radius() const {
    assertReadEnabled();
    return mRadius;
}

Acad::ErrorStatus AcDbCircle::setRadius(double radius) {
    if (!(radius > 0.0) || !std::isfinite(radius)) return Acad::eInvalidInput;
    assertWriteEnabled();
    mRadius = radius;
    return Acad::eOk;
}

AcGeVector3d AcDbCircle::normal() const {
    assertReadEnabled();
    return mNormal;
}

Acad::ErrorStatus AcDbCircle::setNormal(const AcGeVector3d& normal) {
    if (normal.isZeroLength()) return Acad::eInvalidInput;
    assertWriteEnabled();
    mNormal = normal.normal();
    return Acad::eOk;
}

double AcDbCircle::thickness() const {
    assertReadEnabled();
    return mThickness;
}

Acad::ErrorStatus AcDbCircle::setThickness(double thickness) {
    assertWriteEnabled();
    mThickness = thickness;
    return Acad::eOk;
}

double AcDbCircle::circumference() const {
    assertReadEnabled();
    return AcGe::kTwoPi * mRadius;
}

bool AcDbCircle::buildPath(cvdb::CurvePath& path) const {
    assertReadEnabled();
    if (!(mRadius > 0.0)) return false;
    path.add(cvdb::arcPiece(mCenter, mRadius, mNormal, 0.0, AcGe::kTwoPi));
    path.closed = true;
    return true;
}

AcDbCurve* AcDbCircle::subCurve(double a, double b) const {
    AcDbArc* arc = new AcDbArc(mCenter, mNormal, mRadius, cvdb::normAngle(a), cvdb::normAngle(b));
    arc->setThickness(mThickness);
    arc->setPropertiesFrom(this);
    return arc;
}

Acad::ErrorStatus AcDbCircle::getOffsetCurves(double offsetDist, AcDbVoidPtrArray& offsetCurves) const {
    assertReadEnabled();
    const double r = mRadius + offsetDist;
    if (!(r > 0.0)) return Acad::eInvalidInput;
    AcDbCircle* c = new AcDbCircle(mCenter, mNormal, r);
    c->mThickness = mThickness;
    c->setPropertiesFrom(this);
    offsetCurves.append(c);
    return Acad::eOk;
}

Acad::ErrorStatus AcDbCircle::getArea(double& area) const {
    assertReadEnabled();
    area = AcGe::kPi * mRadius * mRadius;
    return Acad::eOk;
}

Acad::ErrorStatus AcDbCircle::transformBy(const AcGeMatrix3d& xform) {
    if (!cvdb::isUniform(xform)) return cvdb::kErrNonUniform;
    assertWriteEnabled();
    const double s = cvdb::uniformScale(xform);
    mCenter = xform * mCenter;
    mNormal = cvdb::unitNormal(xform * mNormal);
    mRadius *= s;
    mThickness *= s;
    xDataTransformBy(xform);
    return Acad::eOk;
}

Acad::ErrorStatus AcDbCircle::getTransformedCopy(const AcGeMatrix3d& xform, AcDbEntity*& pEnt) const {
    if (cvdb::isUniform(xform)) return AcDbCurve::getTransformedCopy(xform, pEnt);
    return cvdb::transformedCurveCopy(this, xform, pEnt);
}

Acad::ErrorStatus AcDbCircle::getStretchPoints(AcGePoint3dArray& stretchPoints) const {
    assertReadEnabled();
    stretchPoints.append(mCenter);
    return Acad::eOk;
}

Acad::ErrorStatus AcDbCircle::moveStretchPointsAt(const AcDbIntArray& indices, const AcGeVector3d& offset) {
    assertWriteEnabled();
    for (int i : indices)
        if (i == 0) mCenter += offset;
    return Acad::eOk;
}

Acad::ErrorStatus AcDbCircle::getGripPoints(AcGePoint3dArray& gripPoints, AcDbIntArray&,
                                            AcDbIntArray&) const {
    assertReadEnabled();
    AcGeVector3d x, y;
    cvdb::planeAxes(mNormal, x, y);
    gripPoints.append(mCenter);
    gripPoints.append(mCenter + x * mRadius);
    gripPoints.append(mCenter + y * mRadius);
    gripPoints.append(mCenter - x * mRadius);
    gripPoints.append(mCenter - y * mRadius);
    return Acad::eOk;
}

Acad::ErrorStatus AcDbCircle::moveGripPointsAt(const AcDbIntArray& indices, const AcGeVector3d& offset) {
    assertWriteEnabled();
    AcGePoint3dArray grips;
    AcDbIntArray a, b;
    getGripPoints(grips, a, b);
    for (int i : indices) {
        if (i == 0) {
            mCenter += offset;
        } else if (i >= 1 && i <= 4) {
            const double r = (grips[i] + offset).distanceTo(mCenter);
            if (r > 0.0) mRadius = r;
        }
    }
    return Acad::eOk;
}

Acad::ErrorStatus AcDbCircle::dwgOutFields(AcDbDwgFiler* filer) const {
    assertReadEnabled();
    Acad::ErrorStatus es = AcDbCurve::dwgOutFields(filer);
    if (es != Acad::eOk) return es;
    filer->writeUInt8(kVersion);
    const Adesk::UInt8 flags = cvdb::normalThicknessFlags(mNormal, mThickness);
    filer->writeUInt8(flags);
    filer->writePoint3d(mCenter);
    filer->writeDouble(mRadius);
    cvdb::writeNormalThickness(filer, flags, mNormal, mThickness);
    return filer->filerStatus();
}

Acad::ErrorStatus AcDbCircle::dwgInFields(AcDbDwgFiler* filer) {
    Acad::ErrorStatus es = AcDbCurve::dwgInFields(filer);
    if (es != Acad::eOk) return es;
    if (cvdb::isOtherVersion(filer, kVersion)) return Acad::eInvalidDwgVersion;
    Adesk::UInt8 flags = 0;
    filer->readUInt8(&flags);
    filer->readPoint3d(&mCenter);
    filer->readDouble(&mRadius);
    cvdb::readNormalThickness(filer, flags, mNormal, mThickness);
    return filer->filerStatus();
}

Acad::ErrorStatus AcDbCircle::dxfOutFields(AcDbDxfFiler* filer) const {
    assertReadEnabled();
    Acad::ErrorStatus es = AcDbCurve::dxfOutFields(filer);
    if (es != Acad::eOk) return es;
    filer->writeString(AcDb::kDxfSubclass, L"AcDbCircle");
    if (mThickness != 0.0) filer->writeDouble(39, mThickness);
    filer->writePoint3d(10, cvdb::wcsToOcs(mCenter, mNormal));
    filer->writeDouble(40, mRadius);
    filer->writeVector3d(210, mNormal);
    return filer->filerStatus();
}
