#include "db/AcDbXline.h"

#include <cmath>

#include "EntityGeometry.h"
#include "RxClassRegistry.h"
#include "db/AcDbDwgFiler.h"
#include "db/AcDbDxfFiler.h"
#include "db/AcDbLine.h"

ACDB_BUILTIN_DEFINE_MEMBERS(AcDbXline, AcDbCurve, ACDB_MAKE_FN(AcDbXline), L"XLINE")
ACDB_BUILTIN_DEFINE_MEMBERS(AcDbRay, AcDbXline, ACDB_MAKE_FN(AcDbRay), L"RAY")

namespace {
constexpr Adesk::UInt8 kVersion = 1;
}

AcDbXline::AcDbXline() = default;
AcDbXline::~AcDbXline() = default;
AcDbRay::AcDbRay() = default;
AcDbRay::~AcDbRay() = default;

AcGePoint3d AcDbXline::basePoint() const {
    assertReadEnabled();
    return mBase;
}

void AcDbXline::setBasePoint(const AcGePoint3d& point) {
    assertWriteEnabled();
    mBase = point;
}

AcGeVector3d AcDbXline::unitDir() const {
    assertReadEnabled();
    return mDir;
}

Acad::ErrorStatus AcDbXline::setUnitDir(const AcGeVector3d& dir) {
    if (dir.isZeroLength()) return Acad::eInvalidInput;
    assertWriteEnabled();
    mDir = dir.normal();
    return Acad::eOk;
}

Acad::ErrorStatus AcDbXline::getStartParam(double& param) const {
    assertReadEnabled();
    if (!isRay()) return Acad::eNotApplicable;
    param = 0.0;
    return Acad::eOk;
}

Acad::ErrorStatus AcDbXline::getEndParam(double&) const {
    return Acad::eNotApplicable;
}

Acad::ErrorStatus AcDbXline::getStartPoint(AcGePoint3d& point) const {
    assertReadEnabled();
    if (!isRay()) return Acad::eNotApplicable;
    point = mBase;
    return Acad::eOk;
}

Acad::ErrorStatus AcDbXline::getEndPoint(AcGePoint3d&) const {
    return Acad::eNotApplicable;
}

Acad::ErrorStatus AcDbXline::getPointAtParam(double param, AcGePoint3d& point) const {
    assertReadEnabled();
    if (!std::isfinite(param) || (isRay() && param < 0.0)) return Acad::eInvalidInput;
    point = mBase + mDir * param;
    return Acad::eOk;
}

Acad::ErrorStatus AcDbXline::getParamAtPoint(const AcGePoint3d& point, double& param) const {
    assertReadEnabled();
    const double t = (point - mBase).dotProduct(mDir);
    if ((mBase + mDir * t).distanceTo(point) > std::max(AcGeContext::gTol.equalPoint(), 1e-9) * 10.0)
        return Acad::eInvalidInput;
    if (isRay() && t < -AcGeContext::gTol.equalPoint()) return Acad::eInvalidInput;
    param = t;
    return Acad::eOk;
}

Acad::ErrorStatus AcDbXline::getDistAtParam(double param, double& dist) const {
    assertReadEnabled();
    if (!std::isfinite(param) || (isRay() && param < 0.0)) return Acad::eInvalidInput;
    dist = param;
    return Acad::eOk;
}

Acad::ErrorStatus AcDbXline::getParamAtDist(double dist, double& param) const {
    assertReadEnabled();
    if (!std::isfinite(dist) || (isRay() && dist < 0.0)) return Acad::eInvalidInput;
    param = dist;
    return Acad::eOk;
}

Acad::ErrorStatus AcDbXline::getFirstDeriv(double param, AcGeVector3d& firstDeriv) const {
    assertReadEnabled();
    if (!std::isfinite(param)) return Acad::eInvalidInput;
    firstDeriv = mDir;
    return Acad::eOk;
}

bool AcDbXline::buildPath(cvdb::CurvePath& path) const {
    assertReadEnabled();
    cvdb::CurvePiece p = cvdb::CurvePiece::seg(mBase, mBase + mDir, 0.0, 1.0);
    p.extStart = !isRay();
    p.extEnd = true;
    path.add(p);
    return true;
}

AcDbCurve* AcDbXline::subCurve(double a, double b) const {
    AcDbLine* l = new AcDbLine(mBase + mDir * a, mBase + mDir * b);
    l->setPropertiesFrom(this);
    return l;
}

Acad::ErrorStatus AcDbXline::getOffsetCurves(double offsetDist, AcDbVoidPtrArray& offsetCurves) const {
    assertReadEnabled();
    AcGeVector3d side = mDir.crossProduct(AcGeVector3d::kZAxis);
    if (side.isZeroLength()) side = mDir.perpVector();
    AcDbXline* x = isRay() ? new AcDbRay() : new AcDbXline();
    x->mBase = mBase + side.normal() * offsetDist;
    x->mDir = mDir;
    x->setPropertiesFrom(this);
    offsetCurves.append(x);
    return Acad::eOk;
}

Acad::ErrorStatus AcDbXline::getOrthoProjectedCurve(const AcGePlane& plane,
                                                    AcDbCurve*& projectedCurve) const {
    assertReadEnabled();
    projectedCurve = nullptr;
    const AcGeVector3d n = cvdb::unitNormal(plane.normal());
    const AcGeVector3d d = mDir - n * mDir.dotProduct(n);
    if (d.isZeroLength(AcGeTol(1e-12, 1e-12))) return Acad::eNotApplicable;
    AcDbXline* x = isRay() ? new AcDbRay() : new AcDbXline();
    x->mBase = mBase - n * (mBase - plane.pointOnPlane()).dotProduct(n);
    x->mDir = d.normal();
    x->setPropertiesFrom(this);
    projectedCurve = x;
    return Acad::eOk;
}

Acad::ErrorStatus AcDbXline::getArea(double& area) const {
    area = 0.0;
    return Acad::eOk;
}

Acad::ErrorStatus AcDbXline::transformBy(const AcGeMatrix3d& xform) {
    const AcGeVector3d d = xform * mDir;
    if (d.isZeroLength()) return Acad::eInvalidInput;
    assertWriteEnabled();
    mBase = xform * mBase;
    mDir = d.normal();
    xDataTransformBy(xform);
    return Acad::eOk;
}

Acad::ErrorStatus AcDbXline::getGeomExtents(AcDbExtents&) const {
    return Acad::eInvalidExtents;
}

Acad::ErrorStatus AcDbXline::getStretchPoints(AcGePoint3dArray& stretchPoints) const {
    assertReadEnabled();
    stretchPoints.append(mBase);
    return Acad::eOk;
}

Acad::ErrorStatus AcDbXline::moveStretchPointsAt(const AcDbIntArray& indices, const AcGeVector3d& offset) {
    assertWriteEnabled();
    for (int i : indices)
        if (i == 0) mBase += offset;
    return Acad::eOk;
}

Acad::ErrorStatus AcDbXline::getGripPoints(AcGePoint3dArray& gripPoints, AcDbIntArray&, AcDbIntArray&) const {
    assertReadEnabled();
    gripPoints.append(mBase);
    gripPoints.append(mBase + mDir);
    return Acad::eOk;
}

Acad::ErrorStatus AcDbXline::moveGripPointsAt(const AcDbIntArray& indices, const AcGeVector3d& offset) {
    assertWriteEnabled();
    for (int i : indices) {
        if (i == 0) {
            mBase += offset;
        } else if (i == 1) {
            const AcGeVector3d d = mDir + offset;
            if (!d.isZeroLength()) mDir = d.normal();
        }
    }
    return Acad::eOk;
}

Acad::ErrorStatus AcDbXline::dwgOutFields(AcDbDwgFiler* filer) const {
    assertReadEnabled();
    Acad::ErrorStatus es = AcDbCurve::dwgOutFields(filer);
    if (es != Acad::eOk) return es;
    filer->writeUInt8(kVersion);
    filer->writePoint3d(mBase);
    filer->writeVector3d(mDir);
    return filer->filerStatus();
}

Acad::ErrorStatus AcDbXline::dwgInFields(AcDbDwgFiler* filer) {
    Acad::ErrorStatus es = AcDbCurve::dwgInFields(filer);
    if (es != Acad::eOk) return es;
    if (cvdb::isOtherVersion(filer, kVersion)) return Acad::eInvalidDwgVersion;
    filer->readPoint3d(&mBase);
    filer->readVector3d(&mDir);
    if (filer->filerStatus() == Acad::eOk && mDir.isZeroLength()) mDir = AcGeVector3d::kXAxis;
    return filer->filerStatus();
}

Acad::ErrorStatus AcDbXline::dxfOutFields(AcDbDxfFiler* filer) const {
    assertReadEnabled();
    Acad::ErrorStatus es = AcDbCurve::dxfOutFields(filer);
    if (es != Acad::eOk) return es;
    filer->writeString(AcDb::kDxfSubclass, L"AcDbXline");
    filer->writePoint3d(10, mBase);
    filer->writeVector3d(11, mDir);
    return filer->filerStatus();
}

Acad::ErrorStatus AcDbRay::dxfOutFields(AcDbDxfFiler* filer) const {
    assertReadEnabled();
    Acad::ErrorStatus es = AcDbCurve::dxfOutFields(filer);
    if (es != Acad::eOk) return es;
    filer->writeString(AcDb::kDxfSubclass, L"AcDbRay");
    filer->writePoint3d(10, mBase);
    filer->writeVector3d(11, mDir);
    return filer->filerStatus();
}
