#include "db/AcDbRadialDimension.h"

#include <cmath>

#include "DimensionParts.h"
#include "EntityGeometry.h"
#include "RxClassRegistry.h"
#include "db/AcDbDwgFiler.h"
#include "db/AcDbDxfFiler.h"

ACDB_BUILTIN_DEFINE_MEMBERS(AcDbRadialDimension, AcDbDimension, ACDB_MAKE_FN(AcDbRadialDimension),
                            L"DIMENSION")

AcDbRadialDimension::AcDbRadialDimension() = default;
AcDbRadialDimension::AcDbRadialDimension(const AcGePoint3d& center, const AcGePoint3d& chordPoint,
                                         double leaderLength, const ACHAR* dimText, AcDbObjectId dimStyle)
    : mCenter(center), mChord(chordPoint), mLeader(leaderLength) {
    setDimensionText(dimText);
    setDimensionStyle(dimStyle);
}
AcDbRadialDimension::~AcDbRadialDimension() = default;

CV_DIM_POINT(AcDbRadialDimension, center, setCenter, mCenter)
CV_DIM_POINT(AcDbRadialDimension, chordPoint, setChordPoint, mChord)

double AcDbRadialDimension::leaderLength() const {
    assertReadEnabled();
    return mLeader;
}

Acad::ErrorStatus AcDbRadialDimension::setLeaderLength(double length) {
    assertWriteEnabled();
    mLeader = length;
    changed();
    return Acad::eOk;
}

Acad::ErrorStatus AcDbRadialDimension::measurement(double& value) const {
    assertReadEnabled();
    value = mCenter.distanceTo(mChord);
    return Acad::eOk;
}

void AcDbRadialDimension::kindGeometry(std::vector<AcDbEntity*>& out, AcGePoint3d& textPos,
                                       double& textAngle) const {
    const AcGeVector3d d = mChord - mCenter;
    if (d.isZeroLength()) return;
    const AcGeVector3d u = d.normal();
    const double s = effectiveScale();
    addLine(out, mCenter, mChord + u * mLeader);
    addArrow(out, mChord, u);
    textAngle = cvdb::readableAngle(cvdb::ocsAngle(u, normal()));
    textPos = mChord + u * (mLeader + dimgap() * s + dimtxt() * s);
}

void AcDbRadialDimension::getDefPoints(std::vector<AcGePoint3d>& pts) const {
    pts = {mCenter, mChord};
}

void AcDbRadialDimension::setDefPoint(int index, const AcGePoint3d& pt) {
    if (index == 0)
        mCenter = pt;
    else if (index == 1)
        mChord = pt;
}

Acad::ErrorStatus AcDbRadialDimension::transformBy(const AcGeMatrix3d& xform) {
    assertWriteEnabled();
    mCenter = xform * mCenter;
    mChord = xform * mChord;
    mLeader *= (xform * AcGeVector3d::kXAxis).length();
    return AcDbDimension::transformBy(xform);
}

void AcDbRadialDimension::dxfOutKind(AcDbDxfFiler* filer) const {
    filer->writeString(AcDb::kDxfSubclass, L"AcDbRadialDimension");
    filer->writePoint3d(15, mChord);
    filer->writeDouble(40, mLeader);
}

Acad::ErrorStatus AcDbRadialDimension::dwgOutFields(AcDbDwgFiler* filer) const {
    Acad::ErrorStatus es = AcDbDimension::dwgOutFields(filer);
    if (es != Acad::eOk) return es;
    filer->writeUInt8(cvdb::kDimensionVersion);
    filer->writePoint3d(mCenter);
    filer->writePoint3d(mChord);
    filer->writeDouble(mLeader);
    return filer->filerStatus();
}

Acad::ErrorStatus AcDbRadialDimension::dwgInFields(AcDbDwgFiler* filer) {
    Acad::ErrorStatus es = AcDbDimension::dwgInFields(filer);
    if (es != Acad::eOk) return es;
    if ((es = checkVersion(filer)) != Acad::eOk) return es;
    filer->readPoint3d(&mCenter);
    filer->readPoint3d(&mChord);
    filer->readDouble(&mLeader);
    return filer->filerStatus();
}
