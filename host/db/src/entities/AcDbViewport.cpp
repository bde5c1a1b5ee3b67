#include "db/AcDbViewport.h"

#include <cmath>

#include "EntityGeometry.h"
#include "RxClassRegistry.h"
#include "db/AcDbDwgFiler.h"
#include "db/AcDbDxfFiler.h"
#include "db/AcDbExtents.h"

ACDB_BUILTIN_DEFINE_MEMBERS(AcDbViewport, AcDbEntity, ACDB_MAKE_FN(AcDbViewport), L"VIEWPORT")

namespace {
constexpr Adesk::UInt8 kVersion = 1;
}

AcDbViewport::AcDbViewport() = default;
AcDbViewport::~AcDbViewport() = default;

AcGePoint3d AcDbViewport::centerPoint() const {
    assertReadEnabled();
    return mCenter;
}
Acad::ErrorStatus AcDbViewport::setCenterPoint(const AcGePoint3d& point) {
    assertWriteEnabled();
    mCenter = point;
    return Acad::eOk;
}
double AcDbViewport::width() const {
    assertReadEnabled();
    return mWidth;
}
Acad::ErrorStatus AcDbViewport::setWidth(double width) {
    if (!(width >= 0.0)) return Acad::eInvalidInput;
    assertWriteEnabled();
    mWidth = width;
    return Acad::eOk;
}
double AcDbViewport::height() const {
    assertReadEnabled();
    return mHeight;
}
Acad::ErrorStatus AcDbViewport::setHeight(double height) {
    if (!(height >= 0.0)) return Acad::eInvalidInput;
    assertWriteEnabled();
    mHeight = height;
    return Acad::eOk;
}
AcGeVector3d AcDbViewport::viewDirection() const {
    assertReadEnabled();
    return mViewDir;
}
Acad::ErrorStatus AcDbViewport::setViewDirection(const AcGeVector3d& direction) {
    if (direction.isZeroLength()) return Acad::eInvalidInput;
    assertWriteEnabled();
    mViewDir = direction;
    return Acad::eOk;
}
AcGePoint3d AcDbViewport::viewTarget() const {
    assertReadEnabled();
    return mTarget;
}
Acad::ErrorStatus AcDbViewport::setViewTarget(const AcGePoint3d& target) {
    assertWriteEnabled();
    mTarget = target;
    return Acad::eOk;
}
AcGePoint2d AcDbViewport::viewCenter() const {
    assertReadEnabled();
    return mViewCenter;
}
Acad::ErrorStatus AcDbViewport::setViewCenter(const AcGePoint2d& center) {
    assertWriteEnabled();
    mViewCenter = center;
    return Acad::eOk;
}
double AcDbViewport::viewHeight() const {
    assertReadEnabled();
    return mViewHeight;
}
Acad::ErrorStatus AcDbViewport::setViewHeight(double height) {
    if (!(height > 0.0)) return Acad::eInvalidInput;
    assertWriteEnabled();
    mViewHeight = height;
    return Acad::eOk;
}
double AcDbViewport::twistAngle() const {
    assertReadEnabled();
    return mTwist;
}
Acad::ErrorStatus AcDbViewport::setTwistAngle(double angle) {
    assertWriteEnabled();
    mTwist = angle;
    return Acad::eOk;
}
int AcDbViewport::number() const {
    assertReadEnabled();
    return mNumber;
}
Acad::ErrorStatus AcDbViewport::setNumber(int number) {
    assertWriteEnabled();
    mNumber = static_cast<Adesk::Int16>(number);
    return Acad::eOk;
}
bool AcDbViewport::isOn() const {
    assertReadEnabled();
    return mOn;
}
Acad::ErrorStatus AcDbViewport::setOn() {
    assertWriteEnabled();
    mOn = true;
    return Acad::eOk;
}
Acad::ErrorStatus AcDbViewport::setOff() {
    assertWriteEnabled();
    mOn = false;
    return Acad::eOk;
}

Acad::ErrorStatus AcDbViewport::transformBy(const AcGeMatrix3d& xform) {
    if (!cvdb::isUniform(xform)) return cvdb::kErrNonUniform;
    assertWriteEnabled();
    const double s = cvdb::uniformScale(xform);
    mCenter = xform * mCenter;
    mWidth *= s;
    mHeight *= s;
    return Acad::eOk;
}

Acad::ErrorStatus AcDbViewport::getGeomExtents(AcDbExtents& extents) const {
    assertReadEnabled();
    const AcGeVector3d half(mWidth / 2, mHeight / 2, 0.0);
    extents.set(mCenter - half, mCenter + half);
    return Acad::eOk;
}

Acad::ErrorStatus AcDbViewport::getStretchPoints(AcGePoint3dArray& stretchPoints) const {
    assertReadEnabled();
    stretchPoints.append(mCenter);
    return Acad::eOk;
}

Acad::ErrorStatus AcDbViewport::moveStretchPointsAt(const AcDbIntArray& indices, const AcGeVector3d& offset) {
    assertWriteEnabled();
    for (int i : indices)
        if (i == 0) mCenter += offset;
    return Acad::eOk;
}

Acad::ErrorStatus AcDbViewport::dwgOutFields(AcDbDwgFiler* filer) const {
    assertReadEnabled();
    Acad::ErrorStatus es = AcDbEntity::dwgOutFields(filer);
    if (es != Acad::eOk) return es;
    filer->writeUInt8(kVersion);
    filer->writePoint3d(mCenter);
    filer->writePoint3d(mTarget);
    filer->writeVector3d(mViewDir);
    filer->writePoint2d(mViewCenter);
    filer->writeDouble(mWidth);
    filer->writeDouble(mHeight);
    filer->writeDouble(mViewHeight);
    filer->writeDouble(mTwist);
    filer->writeInt16(mNumber);
    filer->writeBool(mOn);
    return filer->filerStatus();
}

Acad::ErrorStatus AcDbViewport::dwgInFields(AcDbDwgFiler* filer) {
    Acad::ErrorStatus es = AcDbEntity::dwgInFields(filer);
    if (es != Acad::eOk) return es;
    if (cvdb::isOtherVersion(filer, kVersion)) return Acad::eInvalidDwgVersion;
    filer->readPoint3d(&mCenter);
    filer->readPoint3d(&mTarget);
    filer->readVector3d(&mViewDir);
    filer->readPoint2d(&mViewCenter);
    filer->readDouble(&mWidth);
    filer->readDouble(&mHeight);
    filer->readDouble(&mViewHeight);
    filer->readDouble(&mTwist);
    filer->readInt16(&mNumber);
    filer->readBool(&mOn);
    return filer->filerStatus();
}

Acad::ErrorStatus AcDbViewport::dxfOutFields(AcDbDxfFiler* filer) const {
    assertReadEnabled();
    Acad::ErrorStatus es = AcDbEntity::dxfOutFields(filer);
    if (es != Acad::eOk) return es;
    filer->writeString(AcDb::kDxfSubclass, L"AcDbViewport");
    filer->writePoint3d(10, mCenter);
    filer->writeDouble(40, mWidth);
    filer->writeDouble(41, mHeight);
    filer->writeInt16(68, mOn ? 1 : 0);
    filer->writeInt16(69, mNumber);
    filer->writePoint2d(12, mViewCenter);
    filer->writePoint2d(13, AcGePoint2d(0, 0));
    filer->writePoint2d(14, AcGePoint2d(10, 10));
    filer->writePoint2d(15, AcGePoint2d(10, 10));
    filer->writeVector3d(16, mViewDir);
    filer->writePoint3d(17, mTarget);
    filer->writeDouble(42, 50.0);
    filer->writeDouble(43, 0.0);
    filer->writeDouble(44, 0.0);
    filer->writeDouble(45, mViewHeight);
    filer->writeDouble(50, 0.0);
    filer->writeDouble(51, cvdb::toDegrees(mTwist));
    filer->writeInt16(72, 1000);
    filer->writeInt32(90, 32864);
    filer->writeString(1, L"");
    filer->writeInt16(281, 0);
    filer->writeInt16(71, 1);
    filer->writeInt16(74, 0);
    return filer->filerStatus();
}
