#include "db/AcDbAlignedDimension.h"

#include <cmath>

#include "DimensionParts.h"
#include "EntityGeometry.h"
#include "RxClassRegistry.h"
#include "db/AcDbDwgFiler.h"
#include "db/AcDbDxfFiler.h"

ACDB_BUILTIN_DEFINE_MEMBERS(AcDbAlignedDimension, AcDbDimension, ACDB_MAKE_FN(AcDbAlignedDimension),
                            L"DIMENSION")
ACDB_BUILTIN_DEFINE_MEMBERS(AcDbRotatedDimension, AcDbAlignedDimension, ACDB_MAKE_FN(AcDbRotatedDimension),
                            L"DIMENSION")

AcDbAlignedDimension::AcDbAlignedDimension() = default;
AcDbAlignedDimension::AcDbAlignedDimension(const AcGePoint3d& xLine1Point, const AcGePoint3d& xLine2Point,
                                           const AcGePoint3d& dimLinePoint, const ACHAR* dimText,
                                           AcDbObjectId dimStyle)
    : mX1(xLine1Point), mX2(xLine2Point), mDimLine(dimLinePoint) {
    setDimensionText(dimText);
    setDimensionStyle(dimStyle);
}
AcDbAlignedDimension::~AcDbAlignedDimension() = default;

AcGePoint3d AcDbAlignedDimension::xLine1Point() const {
    assertReadEnabled();
    return mX1;
}
Acad::ErrorStatus AcDbAlignedDimension::setXLine1Point(const AcGePoint3d& point) {
    assertWriteEnabled();
    mX1 = point;
    changed();
    return Acad::eOk;
}
AcGePoint3d AcDbAlignedDimension::xLine2Point() const {
    assertReadEnabled();
    return mX2;
}
Acad::ErrorStatus AcDbAlignedDimension::setXLine2Point(const AcGePoint3d& point) {
    assertWriteEnabled();
    mX2 = point;
    changed();
    return Acad::eOk;
}
AcGePoint3d AcDbAlignedDimension::dimLinePoint() const {
    assertReadEnabled();
    return mDimLine;
}
Acad::ErrorStatus AcDbAlignedDimension::setDimLinePoint(const AcGePoint3d& point) {
    assertWriteEnabled();
    mDimLine = point;
    changed();
    return Acad::eOk;
}
double AcDbAlignedDimension::oblique() const {
    assertReadEnabled();
    return mOblique;
}
Acad::ErrorStatus AcDbAlignedDimension::setOblique(double angle) {
    assertWriteEnabled();
    mOblique = angle;
    changed();
    return Acad::eOk;
}

AcGeVector3d AcDbAlignedDimension::lineDirection() const {
    const AcGeVector3d n = normal();
    const AcGeVector3d d = (mX2 - mX1) - n * (mX2 - mX1).dotProduct(n);
    return d.isZeroLength() ? cvdb::ocsDirection(0.0, n) : d.normal();
}

Acad::ErrorStatus AcDbAlignedDimension::measurement(double& value) const {
    assertReadEnabled();
    value = std::fabs((mX2 - mX1).dotProduct(lineDirection()));
    return Acad::eOk;
}

void AcDbAlignedDimension::kindGeometry(std::vector<AcDbEntity*>& out, AcGePoint3d& textPos,
                                        double& textAngle) const {
    const AcGeVector3d n = normal();
    const AcGeVector3d u = lineDirection();
    const double s = effectiveScale();
    const double exo = dimexo() * s, exe = dimexe() * s, txt = dimtxt() * s, gap = dimgap() * s;
    const AcGePoint3d base = cvdb::onPlane(mDimLine, mX1, n);
    const AcGePoint3d p1 = base + u * (mX1 - base).dotProduct(u);
    const AcGePoint3d p2 = base + u * (mX2 - base).dotProduct(u);
    auto extLine = [&](const AcGePoint3d& from, const AcGePoint3d& to) {
        const AcGeVector3d e = to - from;
        if (e.isZeroLength()) return;
        const AcGeVector3d d = e.normal();
        addLine(out, from + d * exo, to + d * exe);
    };
    if (!dimse1()) extLine(mX1, p1);
    if (!dimse2()) extLine(mX2, p2);
    const AcGePoint3d mid = p1 + (p2 - p1) * 0.5;
    const bool sd1 = dimsd1(), sd2 = dimsd2();
    if (!sd1 && !sd2) {
        addLine(out, p1, p2);
    } else {
        if (!sd1) addLine(out, p1, mid);
        if (!sd2) addLine(out, mid, p2);
    }
    if (!p1.isEqualTo(p2)) {
        const AcGeVector3d d = (p1 - p2).normal();
        if (!sd1) addArrow(out, p1, d);
        if (!sd2) addArrow(out, p2, -d);
    }
    textAngle = cvdb::readableAngle(cvdb::ocsAngle(u, n));
    const AcGeVector3d up = n.crossProduct(cvdb::ocsDirection(textAngle, n));
    textPos = mid + up * (0.5 * txt + gap);
}

void AcDbAlignedDimension::getDefPoints(std::vector<AcGePoint3d>& pts) const {
    pts = {mX1, mX2, mDimLine};
}

void AcDbAlignedDimension::setDefPoint(int index, const AcGePoint3d& pt) {
    if (index == 0)
        mX1 = pt;
    else if (index == 1)
        mX2 = pt;
    else if (index == 2)
        mDimLine = pt;
}

Acad::ErrorStatus AcDbAlignedDimension::transformBy(const AcGeMatrix3d& xform) {
    assertWriteEnabled();
    mX1 = xform * mX1;
    mX2 = xform * mX2;
    mDimLine = xform * mDimLine;
    return AcDbDimension::transformBy(xform);
}

void AcDbAlignedDimension::dxfOutKind(AcDbDxfFiler* filer) const {
    filer->writeString(AcDb::kDxfSubclass, L"AcDbAlignedDimension");
    filer->writePoint3d(13, mX1);
    filer->writePoint3d(14, mX2);
    if (mOblique != 0.0) filer->writeDouble(52, cvdb::toDegrees(mOblique));
}

Acad::ErrorStatus AcDbAlignedDimension::dwgOutFields(AcDbDwgFiler* filer) const {
    Acad::ErrorStatus es = AcDbDimension::dwgOutFields(filer);
    if (es != Acad::eOk) return es;
    filer->writeUInt8(cvdb::kDimensionVersion);
    filer->writePoint3d(mX1);
    filer->writePoint3d(mX2);
    filer->writePoint3d(mDimLine);
    filer->writeDouble(mOblique);
    return filer->filerStatus();
}

Acad::ErrorStatus AcDbAlignedDimension::dwgInFields(AcDbDwgFiler* filer) {
    Acad::ErrorStatus es = AcDbDimension::dwgInFields(filer);
    if (es != Acad::eOk) return es;
    if ((es = checkVersion(filer)) != Acad::eOk) return es;
    filer->readPoint3d(&mX1);
    filer->readPoint3d(&mX2);
    filer->readPoint3d(&mDimLine);
    filer->readDouble(&mOblique);
    return filer->filerStatus();
}

AcDbRotatedDimension::AcDbRotatedDimension() = default;
AcDbRotatedDimension::AcDbRotatedDimension(double rotation, const AcGePoint3d& xLine1Point,
                                           const AcGePoint3d& xLine2Point, const AcGePoint3d& dimLinePoint,
                                           const ACHAR* dimText, AcDbObjectId dimStyle)
    : AcDbAlignedDimension(xLine1Point, xLine2Point, dimLinePoint, dimText, dimStyle), mRotation(rotation) {}
AcDbRotatedDimension::~AcDbRotatedDimension() = default;

double AcDbRotatedDimension::rotation() const {
    assertReadEnabled();
    return mRotation;
}

Acad::ErrorStatus AcDbRotatedDimension::setRotation(double angle) {
    if (!std::isfinite(angle)) return Acad::eInvalidInput;
    assertWriteEnabled();
    mRotation = angle;
    changed();
    return Acad::eOk;
}

AcGeVector3d AcDbRotatedDimension::lineDirection() const {
    return cvdb::ocsDirection(mRotation, normal());
}

Acad::ErrorStatus AcDbRotatedDimension::measurement(double& value) const {
    assertReadEnabled();
    value = std::fabs((mX2 - mX1).dotProduct(lineDirection()));
    return Acad::eOk;
}

Acad::ErrorStatus AcDbRotatedDimension::transformBy(const AcGeMatrix3d& xform) {
    assertWriteEnabled();
    const AcGeVector3d dir = xform * lineDirection();
    const Acad::ErrorStatus es = AcDbAlignedDimension::transformBy(xform);
    if (es == Acad::eOk && !dir.isZeroLength()) mRotation = cvdb::ocsAngle(dir, normal());
    return es;
}

void AcDbRotatedDimension::dxfOutKind(AcDbDxfFiler* filer) const {
    AcDbAlignedDimension::dxfOutKind(filer);
    filer->writeDouble(50, cvdb::toDegrees(mRotation));
    filer->writeString(AcDb::kDxfSubclass, L"AcDbRotatedDimension");
}

Acad::ErrorStatus AcDbRotatedDimension::dwgOutFields(AcDbDwgFiler* filer) const {
    Acad::ErrorStatus es = AcDbAlignedDimension::dwgOutFields(filer);
    if (es != Acad::eOk) return es;
    filer->writeUInt8(cvdb::kDimensionVersion);
    filer->writeDouble(mRotation);
    return filer->filerStatus();
}

Acad::ErrorStatus AcDbRotatedDimension::dwgInFields(AcDbDwgFiler* filer) {
    Acad::ErrorStatus es = AcDbAlignedDimension::dwgInFields(filer);
    if (es != Acad::eOk) return es;
    if ((es = checkVersion(filer)) != Acad::eOk) return es;
    filer->readDouble(&mRotation);
    return filer->filerStatus();
}
