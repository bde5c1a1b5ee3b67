/*
 * Measures the distance between two points along a fixed direction, set by a rotation in the
 * dimension's plane, rather than straight from one to the other. lineDirection turns the angle
 * into a vector, on which measurement, kindGeometry and transformBy rely. Drawing is handed to a
 * shared routine that calls back to add lines and arrows. The angles go to DWG as they are held,
 * while DXF gets them in degrees.
 */
#include "db/AcDbRotatedDimension.h"

#include <cmath>

#include "DimensionParts.h"
#include "EntityGeometry.h"
#include "RxClassRegistry.h"
#include "db/AcDbDwgFiler.h"
#include "db/AcDbDxfFiler.h"

ACDB_BUILTIN_DEFINE_MEMBERS(AcDbRotatedDimension, AcDbDimension, ACDB_MAKE_FN(AcDbRotatedDimension),
                            L"DIMENSION")

AcDbRotatedDimension::AcDbRotatedDimension() = default;
AcDbRotatedDimension::AcDbRotatedDimension(double rotation, const AcGePoint3d& xLine1Point,
                                           const AcGePoint3d& xLine2Point, const AcGePoint3d& dimLinePoint,
                                           const ACHAR* dimText, AcDbObjectId dimStyle)
    : m_x1(xLine1Point), m_x2(xLine2Point), m_dimLine(dimLinePoint), m_rotation(rotation) {
    setDimensionText(dimText);
    setDimensionStyle(dimStyle);
}
AcDbRotatedDimension::~AcDbRotatedDimension() = default;

CV_DIM_POINT(AcDbRotatedDimension, xLine1Point, setXLine1Point, m_x1)
CV_DIM_POINT(AcDbRotatedDimension, xLine2Point, setXLine2Point, m_x2)
CV_DIM_POINT(AcDbRotatedDimension, dimLinePoint, setDimLinePoint, m_dimLine)

double AcDbRotatedDimension::oblique() const {
    assertReadEnabled();
    return m_oblique;
}
Acad::ErrorStatus AcDbRotatedDimension::setOblique(double angle) {
    assertWriteEnabled();
    m_oblique = angle;
    changed();
    return Acad::eOk;
}

double AcDbRotatedDimension::rotation() const {
    assertReadEnabled();
    return m_rotation;
}

Acad::ErrorStatus AcDbRotatedDimension::setRotation(double angle) {
    // NaN and infinity are refused before anything is touched, so the old rotation stays.
    if (!std::isfinite(angle)) return Acad::eInvalidInput;
    assertWriteEnabled();
    m_rotation = angle;
    changed();
    return Acad::eOk;
}

AcGeVector3d AcDbRotatedDimension::lineDirection() const {
    return cvdb::ocsDirection(m_rotation, normal());
}

Acad::ErrorStatus AcDbRotatedDimension::measurement(double& value) const {
    assertReadEnabled();
    // Projects the span onto the dimension line: with normal Z, (0,0,0) to (3,4,0) gives 3 at
    // rotation 0 and 4 at 90 degrees, though the points are 5 apart. The absolute value makes
    // their order irrelevant.
    value = std::fabs((m_x2 - m_x1).dotProduct(lineDirection()));
    return Acad::eOk;
}

void AcDbRotatedDimension::kindGeometry(std::vector<AcDbEntity*>& out, AcGePoint3d& textPos,
                                        double& textAngle) const {
    // The lambdas bind this object and out, so the shared routine can add parts without knowing
    // where they are collected.
    cvdb::linearGeometry(
        *this, textBlock(), effectiveScale(), m_x1, m_x2, m_dimLine, lineDirection(), textPos, textAngle,
        [&](const AcGePoint3d& a, const AcGePoint3d& b) { addLine(out, a, b); },
        [&](const AcGePoint3d& tip, const AcGeVector3d& dir) { addArrow(out, tip, dir); });
}

void AcDbRotatedDimension::getDefPoints(std::vector<AcGePoint3d>& pts) const {
    pts = {m_x1, m_x2, m_dimLine};
}

// The indices follow the order of getDefPoints, and any other index is ignored.
void AcDbRotatedDimension::setDefPoint(int index, const AcGePoint3d& pt) {
    if (index == 0)
        m_x1 = pt;
    else if (index == 1)
        m_x2 = pt;
    else if (index == 2)
        m_dimLine = pt;
}

Acad::ErrorStatus AcDbRotatedDimension::transformBy(const AcGeMatrix3d& xform) {
    assertWriteEnabled();
    // The direction must be taken before the base class applies the matrix, since lineDirection
    // depends on normal(). The new angle is measured against the normal as it stands afterwards:
    // with normal Z, a quarter turn about Z takes rotation 0 to pi/2. If the base class fails or
    // the direction collapses to zero, the old angle stays.
    const AcGeVector3d dir = xform * lineDirection();
    m_x1 = xform * m_x1;
    m_x2 = xform * m_x2;
    m_dimLine = xform * m_dimLine;
    const Acad::ErrorStatus es = AcDbDimension::transformBy(xform);
    if (es == Acad::eOk && !dir.isZeroLength()) m_rotation = cvdb::ocsAngle(dir, normal());
    return es;
}

// DXF keeps the aligned subclass's points ahead of the rotation, as readers expect.
void AcDbRotatedDimension::dxfOutKind(AcDbDxfFiler* filer) const {
    filer->writeString(AcDb::kDxfSubclass, L"AcDbAlignedDimension");
    filer->writePoint3d(13, m_x1);
    filer->writePoint3d(14, m_x2);
    // The oblique angle is written only when it is not zero, whereas the rotation is written even
    // at zero.
    if (m_oblique != 0.0) filer->writeDouble(52, cvdb::toDegrees(m_oblique));
    filer->writeDouble(50, cvdb::toDegrees(m_rotation));
    filer->writeString(AcDb::kDxfSubclass, L"AcDbRotatedDimension");
}

// The filed layout is that of the points block followed by the rotation
// block, each with its version byte, so drawings written earlier still read.
Acad::ErrorStatus AcDbRotatedDimension::dwgOutFields(AcDbDwgFiler* filer) const {
    Acad::ErrorStatus es = AcDbDimension::dwgOutFields(filer);
    if (es != Acad::eOk) return es;
    filer->writeUInt8(cvdb::kDimensionVersion);
    filer->writePoint3d(m_x1);
    filer->writePoint3d(m_x2);
    filer->writePoint3d(m_dimLine);
    filer->writeDouble(m_oblique);
    filer->writeUInt8(cvdb::kDimensionVersion);
    filer->writeDouble(m_rotation);
    return filer->filerStatus();
}

Acad::ErrorStatus AcDbRotatedDimension::dwgInFields(AcDbDwgFiler* filer) {
    Acad::ErrorStatus es = AcDbDimension::dwgInFields(filer);
    if (es != Acad::eOk) return es;
    if ((es = checkVersion(filer)) != Acad::eOk) return es;
    filer->readPoint3d(&m_x1);
    filer->readPoint3d(&m_x2);
    filer->readPoint3d(&m_dimLine);
    filer->readDouble(&m_oblique);
    // The rotation block has a version byte of its own, which must be consumed here, or the
    // rotation would be read from the wrong position.
    if ((es = checkVersion(filer)) != Acad::eOk) return es;
    filer->readDouble(&m_rotation);
    return filer->filerStatus();
}
