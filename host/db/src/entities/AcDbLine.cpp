#include "db/AcDbLine.h"

#include <cmath>

#include "EntityGeometry.h"
#include "RxClassRegistry.h"
#include "db/AcDbDwgFiler.h"
#include "db/AcDbDxfFiler.h"

ACDB_BUILTIN_DEFINE_MEMBERS(AcDbCurve, AcDbEntity, nullptr, nullptr)
ACDB_BUILTIN_DEFINE_MEMBERS(AcDbLine, AcDbCurve, ACDB_MAKE_FN(AcDbLine), L"LINE")

namespace {
constexpr Adesk::UInt8 kVersion = 1;
}

AcDbLine::AcDbLine() = default;
AcDbLine::AcDbLine(const AcGePoint3d& start, const AcGePoint3d& end) : mStart(start), mEnd(end) {}
AcDbLine::~AcDbLine() = default;

AcGePoint3d AcDbLine::startPoint() const {
    assertReadEnabled();
    return mStart;
}

Acad::ErrorStatus AcDbLine::setStartPoint(const AcGePoint3d& point) {
    assertWriteEnabled();
    mStart = point;
    return Acad::eOk;
}

AcGePoint3d AcDbLine::endPoint() const {
    assertReadEnabled();
    return mEnd;
}

Acad::ErrorStatus AcDbLine::setEndPoint(const AcGePoint3d& point) {
    assertWriteEnabled();
    mEnd = point;
    return Acad::eOk;
}

AcGeVector3d AcDbLine::normal() const {
    assertReadEnabled();
    return mNormal;
}

Acad::ErrorStatus AcDbLine::setNormal(const AcGeVector3d& normal) {
    if (normal.isZeroLength()) return Acad::eInvalidInput;
    assertWriteEnabled();
    mNormal = normal.normal();
    return Acad::eOk;
}

double AcDbLine::thickness() const {
    assertReadEnabled();
    return mThickness;
}

Acad::ErrorStatus AcDbLine::setThickness(double thickness) {
    assertWriteEnabled();
    mThickness = thickness;
    return Acad::eOk;
}

Acad::ErrorStatus AcDbLine::getStartParam(double& param) const {
    assertReadEnabled();
    param = 0.0;
    return Acad::eOk;
}

Acad::ErrorStatus AcDbLine::getEndParam(double& param) const {
    assertReadEnabled();
    param = mStart.distanceTo(mEnd);
    return Acad::eOk;
}

Acad::ErrorStatus AcDbLine::getStartPoint(AcGePoint3d& point) const {
    assertReadEnabled();
    point = mStart;
    return Acad::eOk;
}

Acad::ErrorStatus AcDbLine::getEndPoint(AcGePoint3d& point) const {
    assertReadEnabled();
    point = mEnd;
    return Acad::eOk;
}

bool AcDbLine::buildPath(cvdb::CurvePath& path) const {
    assertReadEnabled();
    // A line of no length still has its point (parameter 0).
    path.add(cvdb::CurvePiece::seg(mStart, mEnd, 0.0, mStart.distanceTo(mEnd)));
    return true;
}

AcDbCurve* AcDbLine::subCurve(double a, double b) const {
    const double len = mStart.distanceTo(mEnd);
    if (len <= 0.0) return nullptr;
    const AcGeVector3d d = (mEnd - mStart) / len;
    AcDbLine* l = new AcDbLine(mStart + d * a, mStart + d * b);
    l->mNormal = mNormal;
    l->mThickness = mThickness;
    l->setPropertiesFrom(this);
    return l;
}

Acad::ErrorStatus AcDbLine::getOffsetCurves(double offsetDist, AcDbVoidPtrArray& offsetCurves) const {
    assertReadEnabled();
    const AcGeVector3d d = mEnd - mStart;
    if (d.isZeroLength()) return cvdb::kErrDegenerate;
    // A positive distance moves to the right of the direction (seen along
    // the normal): the side a counter-clockwise closed curve grows to.
    AcGeVector3d side = d.crossProduct(mNormal);
    if (side.isZeroLength()) side = d.perpVector();
    side = side.normal() * offsetDist;
    AcDbLine* l = new AcDbLine(mStart + side, mEnd + side);
    l->mNormal = mNormal;
    l->mThickness = mThickness;
    l->setPropertiesFrom(this);
    offsetCurves.append(l);
    return Acad::eOk;
}

Acad::ErrorStatus AcDbLine::getArea(double& area) const {
    assertReadEnabled();
    area = 0.0;
    return Acad::eOk;
}

Acad::ErrorStatus AcDbLine::transformBy(const AcGeMatrix3d& xform) {
    assertWriteEnabled();
    mStart = xform * mStart;
    mEnd = xform * mEnd;
    const AcGeVector3d n = xform * mNormal;
    const double s = n.length();
    if (s > 0.0) {
        mThickness *= s;
        mNormal = n / s;
    }
    xDataTransformBy(xform);
    return Acad::eOk;
}

Acad::ErrorStatus AcDbLine::getGeomExtents(AcDbExtents& extents) const {
    assertReadEnabled();
    AcDbExtents e;
    e.addPoint(mStart);
    e.addPoint(mEnd);
    if (mThickness != 0.0) {
        e.addPoint(mStart + mNormal * mThickness);
        e.addPoint(mEnd + mNormal * mThickness);
    }
    extents = e;
    return Acad::eOk;
}

Acad::ErrorStatus AcDbLine::getStretchPoints(AcGePoint3dArray& stretchPoints) const {
    assertReadEnabled();
    stretchPoints.append(mStart);
    stretchPoints.append(mEnd);
    return Acad::eOk;
}

Acad::ErrorStatus AcDbLine::moveStretchPointsAt(const AcDbIntArray& indices, const AcGeVector3d& offset) {
    assertWriteEnabled();
    for (int i : indices) {
        if (i == 0)
            mStart += offset;
        else if (i == 1)
            mEnd += offset;
    }
    return Acad::eOk;
}

Acad::ErrorStatus AcDbLine::getGripPoints(AcGePoint3dArray& gripPoints, AcDbIntArray&, AcDbIntArray&) const {
    assertReadEnabled();
    gripPoints.append(mStart);
    gripPoints.append(mStart + (mEnd - mStart) * 0.5);
    gripPoints.append(mEnd);
    return Acad::eOk;
}

Acad::ErrorStatus AcDbLine::moveGripPointsAt(const AcDbIntArray& indices, const AcGeVector3d& offset) {
    assertWriteEnabled();
    for (int i : indices) {
        if (i == 0)
            mStart += offset;
        else if (i == 1) {
            mStart += offset;
            mEnd += offset;
        } else if (i == 2)
            mEnd += offset;
    }
    return Acad::eOk;
}

Acad::ErrorStatus AcDbLine::dwgOutFields(AcDbDwgFiler* filer) const {
    assertReadEnabled();
    Acad::ErrorStatus es = AcDbCurve::dwgOutFields(filer);
    if (es != Acad::eOk) return es;
    filer->writeUInt8(kVersion);
    const Adesk::UInt8 flags = cvdb::normalThicknessFlags(mNormal, mThickness);
    filer->writeUInt8(flags);
    filer->writePoint3d(mStart);
    filer->writePoint3d(mEnd);
    cvdb::writeNormalThickness(filer, flags, mNormal, mThickness);
    return filer->filerStatus();
}

Acad::ErrorStatus AcDbLine::dwgInFields(AcDbDwgFiler* filer) {
    Acad::ErrorStatus es = AcDbCurve::dwgInFields(filer);
    if (es != Acad::eOk) return es;
    if (cvdb::isOtherVersion(filer, kVersion)) return Acad::eInvalidDwgVersion;
    Adesk::UInt8 flags = 0;
    filer->readUInt8(&flags);
    filer->readPoint3d(&mStart);
    filer->readPoint3d(&mEnd);
    cvdb::readNormalThickness(filer, flags, mNormal, mThickness);
    return filer->filerStatus();
}

Acad::ErrorStatus AcDbLine::dxfOutFields(AcDbDxfFiler* filer) const {
    assertReadEnabled();
    Acad::ErrorStatus es = AcDbCurve::dxfOutFields(filer);
    if (es != Acad::eOk) return es;
    filer->writeString(AcDb::kDxfSubclass, L"AcDbLine");
    if (mThickness != 0.0) filer->writeDouble(39, mThickness);
    filer->writePoint3d(10, mStart);
    filer->writePoint3d(11, mEnd);
    filer->writeVector3d(210, mNormal);
    return filer->filerStatus();
}
