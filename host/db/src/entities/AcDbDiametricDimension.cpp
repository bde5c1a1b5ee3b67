#include "db/AcDbDiametricDimension.h"

#include <cmath>

#include "DimensionParts.h"
#include "EntityGeometry.h"
#include "RxClassRegistry.h"
#include "db/AcDbDwgFiler.h"
#include "db/AcDbDxfFiler.h"

ACDB_BUILTIN_DEFINE_MEMBERS(AcDbDiametricDimension, AcDbDimension, ACDB_MAKE_FN(AcDbDiametricDimension),
                            L"DIMENSION")

AcDbDiametricDimension::AcDbDiametricDimension() = default;
AcDbDiametricDimension::AcDbDiametricDimension(const AcGePoint3d& chordPoint,
                                               const AcGePoint3d& farChordPoint, double leaderLength,
                                               const ACHAR* dimText, AcDbObjectId dimStyle)
    : mChord(chordPoint), mFar(farChordPoint), mLeader(leaderLength) {
    setDimensionText(dimText);
    setDimensionStyle(dimStyle);
}
AcDbDiametricDimension::~AcDbDiametricDimension() = default;

CV_DIM_POINT(AcDbDiametricDimension, chordPoint, setChordPoint, mChord)
CV_DIM_POINT(AcDbDiametricDimension, farChordPoint, setFarChordPoint, mFar)

double AcDbDiametricDimension::leaderLength() const {
    assertReadEnabled();
    return mLeader;
}

Acad::ErrorStatus AcDbDiametricDimension::setLeaderLength(double length) {
    assertWriteEnabled();
    mLeader = length;
    changed();
    return Acad::eOk;
}

Acad::ErrorStatus AcDbDiametricDimension::measurement(double& value) const {
    assertReadEnabled();
    value = mChord.distanceTo(mFar);
    return Acad::eOk;
}

void AcDbDiametricDimension::kindGeometry(std::vector<AcDbEntity*>& out, AcGePoint3d& textPos,
                                          double& textAngle) const {
    const AcGeVector3d d = mChord - mFar;
    if (d.isZeroLength()) return;
    const AcGeVector3d u = d.normal();
    const double s = effectiveScale();
    addLine(out, mFar, mChord + u * mLeader);
    addArrow(out, mChord, u);
    addArrow(out, mFar, -u);
    textAngle = cvdb::readableAngle(cvdb::ocsAngle(u, normal()));
    const AcGeVector3d up = normal().crossProduct(cvdb::ocsDirection(textAngle, normal()));
    textPos = mFar + (mChord - mFar) * 0.5 + up * (dimgap() * s + 0.5 * dimtxt() * s);
}

void AcDbDiametricDimension::getDefPoints(std::vector<AcGePoint3d>& pts) const {
    pts = {mChord, mFar};
}

void AcDbDiametricDimension::setDefPoint(int index, const AcGePoint3d& pt) {
    if (index == 0)
        mChord = pt;
    else if (index == 1)
        mFar = pt;
}

Acad::ErrorStatus AcDbDiametricDimension::transformBy(const AcGeMatrix3d& xform) {
    assertWriteEnabled();
    mChord = xform * mChord;
    mFar = xform * mFar;
    mLeader *= (xform * AcGeVector3d::kXAxis).length();
    return AcDbDimension::transformBy(xform);
}

void AcDbDiametricDimension::dxfOutKind(AcDbDxfFiler* filer) const {
    filer->writeString(AcDb::kDxfSubclass, L"AcDbDiametricDimension");
    filer->writePoint3d(15, mChord);
    filer->writeDouble(40, mLeader);
}

Acad::ErrorStatus AcDbDiametricDimension::dwgOutFields(AcDbDwgFiler* filer) const {
    Acad::ErrorStatus es = AcDbDimension::dwgOutFields(filer);
    if (es != Acad::eOk) return es;
    filer->writeUInt8(cvdb::kDimensionVersion);
    filer->writePoint3d(mChord);
    filer->writePoint3d(mFar);
    filer->writeDouble(mLeader);
    return filer->filerStatus();
}

Acad::ErrorStatus AcDbDiametricDimension::dwgInFields(AcDbDwgFiler* filer) {
    Acad::ErrorStatus es = AcDbDimension::dwgInFields(filer);
    if (es != Acad::eOk) return es;
    if ((es = checkVersion(filer)) != Acad::eOk) return es;
    filer->readPoint3d(&mChord);
    filer->readPoint3d(&mFar);
    filer->readDouble(&mLeader);
    return filer->filerStatus();
}
