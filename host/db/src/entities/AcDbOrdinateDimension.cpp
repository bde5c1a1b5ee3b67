#include "db/AcDbOrdinateDimension.h"

#include <cmath>

#include "DimensionParts.h"
#include "EntityGeometry.h"
#include "RxClassRegistry.h"
#include "db/AcDbDwgFiler.h"
#include "db/AcDbDxfFiler.h"

ACDB_BUILTIN_DEFINE_MEMBERS(AcDbOrdinateDimension, AcDbDimension, ACDB_MAKE_FN(AcDbOrdinateDimension),
                            L"DIMENSION")

AcDbOrdinateDimension::AcDbOrdinateDimension() = default;
AcDbOrdinateDimension::AcDbOrdinateDimension(Adesk::Boolean useXAxis, const AcGePoint3d& definingPoint,
                                             const AcGePoint3d& leaderEndPoint, const ACHAR* dimText,
                                             AcDbObjectId dimStyle)
    : mDefining(definingPoint), mLeaderEnd(leaderEndPoint), mXAxis(useXAxis) {
    setDimensionText(dimText);
    setDimensionStyle(dimStyle);
}
AcDbOrdinateDimension::~AcDbOrdinateDimension() = default;

Adesk::Boolean AcDbOrdinateDimension::isUsingXAxis() const {
    assertReadEnabled();
    return mXAxis;
}
Adesk::Boolean AcDbOrdinateDimension::isUsingYAxis() const {
    assertReadEnabled();
    return !mXAxis;
}
Acad::ErrorStatus AcDbOrdinateDimension::useXAxis() {
    assertWriteEnabled();
    mXAxis = true;
    changed();
    return Acad::eOk;
}
Acad::ErrorStatus AcDbOrdinateDimension::useYAxis() {
    assertWriteEnabled();
    mXAxis = false;
    changed();
    return Acad::eOk;
}
AcGePoint3d AcDbOrdinateDimension::origin() const {
    assertReadEnabled();
    return mOrigin;
}
Acad::ErrorStatus AcDbOrdinateDimension::setOrigin(const AcGePoint3d& point) {
    assertWriteEnabled();
    mOrigin = point;
    changed();
    return Acad::eOk;
}
AcGePoint3d AcDbOrdinateDimension::definingPoint() const {
    assertReadEnabled();
    return mDefining;
}
Acad::ErrorStatus AcDbOrdinateDimension::setDefiningPoint(const AcGePoint3d& point) {
    assertWriteEnabled();
    mDefining = point;
    changed();
    return Acad::eOk;
}
AcGePoint3d AcDbOrdinateDimension::leaderEndPoint() const {
    assertReadEnabled();
    return mLeaderEnd;
}
Acad::ErrorStatus AcDbOrdinateDimension::setLeaderEndPoint(const AcGePoint3d& point) {
    assertWriteEnabled();
    mLeaderEnd = point;
    changed();
    return Acad::eOk;
}

Acad::ErrorStatus AcDbOrdinateDimension::measurement(double& value) const {
    assertReadEnabled();
    const AcGeVector3d n = normal();
    const AcGeVector3d axis = mXAxis ? cvdb::ocsDirection(0.0, n) : cvdb::ocsDirection(AcGe::kPi / 2, n);
    value = std::fabs((mDefining - mOrigin).dotProduct(axis));
    return Acad::eOk;
}

void AcDbOrdinateDimension::kindGeometry(std::vector<AcDbEntity*>& out, AcGePoint3d& textPos,
                                         double& textAngle) const {
    const AcGeVector3d n = normal();
    const double s = effectiveScale();
    const double exo = dimexo() * s, txt = dimtxt() * s, gap = dimgap() * s;
    const AcGeVector3d lead = mLeaderEnd - mDefining;
    // The leader runs along the measured axis' perpendicular: for an X datum
    // upwards, for a Y datum sideways; the text sits beyond its end.
    const AcGeVector3d dir =
        lead.isZeroLength() ? (mXAxis ? cvdb::ocsDirection(AcGe::kPi / 2, n) : cvdb::ocsDirection(0.0, n))
                            : lead.normal();
    addLine(out, mDefining + dir * exo, mLeaderEnd);
    textAngle = cvdb::readableAngle(cvdb::ocsAngle(dir, n));
    textPos = mLeaderEnd + dir * (gap + 0.5 * txt * 4.0);
}

void AcDbOrdinateDimension::getDefPoints(std::vector<AcGePoint3d>& pts) const {
    pts = {mDefining, mLeaderEnd};
}

void AcDbOrdinateDimension::setDefPoint(int index, const AcGePoint3d& pt) {
    if (index == 0)
        mDefining = pt;
    else if (index == 1)
        mLeaderEnd = pt;
}

Acad::ErrorStatus AcDbOrdinateDimension::transformBy(const AcGeMatrix3d& xform) {
    assertWriteEnabled();
    mOrigin = xform * mOrigin;
    mDefining = xform * mDefining;
    mLeaderEnd = xform * mLeaderEnd;
    return AcDbDimension::transformBy(xform);
}

void AcDbOrdinateDimension::dxfOutKind(AcDbDxfFiler* filer) const {
    filer->writeString(AcDb::kDxfSubclass, L"AcDbOrdinateDimension");
    filer->writePoint3d(13, mDefining);
    filer->writePoint3d(14, mLeaderEnd);
}

Acad::ErrorStatus AcDbOrdinateDimension::dwgOutFields(AcDbDwgFiler* filer) const {
    Acad::ErrorStatus es = AcDbDimension::dwgOutFields(filer);
    if (es != Acad::eOk) return es;
    filer->writeUInt8(cvdb::kDimensionVersion);
    filer->writePoint3d(mOrigin);
    filer->writePoint3d(mDefining);
    filer->writePoint3d(mLeaderEnd);
    filer->writeBool(mXAxis);
    return filer->filerStatus();
}

Acad::ErrorStatus AcDbOrdinateDimension::dwgInFields(AcDbDwgFiler* filer) {
    Acad::ErrorStatus es = AcDbDimension::dwgInFields(filer);
    if (es != Acad::eOk) return es;
    if ((es = checkVersion(filer)) != Acad::eOk) return es;
    filer->readPoint3d(&mOrigin);
    filer->readPoint3d(&mDefining);
    filer->readPoint3d(&mLeaderEnd);
    filer->readBool(&mXAxis);
    return filer->filerStatus();
}
