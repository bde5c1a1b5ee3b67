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
    : m_x1(xLine1Point), m_x2(xLine2Point), m_dimLine(dimLinePoint) {
    setDimensionText(dimText);
    setDimensionStyle(dimStyle);
}
AcDbAlignedDimension::~AcDbAlignedDimension() = default;

AcGePoint3d AcDbAlignedDimension::xLine1Point() const {
    assertReadEnabled();
    return m_x1;
}
Acad::ErrorStatus AcDbAlignedDimension::setXLine1Point(const AcGePoint3d& point) {
    assertWriteEnabled();
    m_x1 = point;
    changed();
    return Acad::eOk;
}
AcGePoint3d AcDbAlignedDimension::xLine2Point() const {
    assertReadEnabled();
    return m_x2;
}
Acad::ErrorStatus AcDbAlignedDimension::setXLine2Point(const AcGePoint3d& point) {
    assertWriteEnabled();
    m_x2 = point;
    changed();
    return Acad::eOk;
}
AcGePoint3d AcDbAlignedDimension::dimLinePoint() const {
    assertReadEnabled();
    return m_dimLine;
}
Acad::ErrorStatus AcDbAlignedDimension::setDimLinePoint(const AcGePoint3d& point) {
    assertWriteEnabled();
    m_dimLine = point;
    changed();
    return Acad::eOk;
}
double AcDbAlignedDimension::oblique() const {
    assertReadEnabled();
    return m_oblique;
}
Acad::ErrorStatus AcDbAlignedDimension::setOblique(double angle) {
    assertWriteEnabled();
    m_oblique = angle;
    changed();
    return Acad::eOk;
}

AcGeVector3d AcDbAlignedDimension::lineDirection() const {
    const AcGeVector3d n = normal();
    const AcGeVector3d d = (m_x2 - m_x1) - n * (m_x2 - m_x1).dotProduct(n);
    return d.isZeroLength() ? cvdb::ocsDirection(0.0, n) : d.normal();
}

Acad::ErrorStatus AcDbAlignedDimension::measurement(double& value) const {
    assertReadEnabled();
    value = std::fabs((m_x2 - m_x1).dotProduct(lineDirection()));
    return Acad::eOk;
}

void AcDbAlignedDimension::kindGeometry(std::vector<AcDbEntity*>& out, AcGePoint3d& textPos,
                                        double& textAngle) const {
    const AcGeVector3d n = normal();
    const AcGeVector3d u = lineDirection();
    const double s = effectiveScale();
    const double exo = dimexo() * s, exe = dimexe() * s, txt = dimtxt() * s, gap = dimgap() * s;
    const AcGePoint3d base = cvdb::onPlane(m_dimLine, m_x1, n);
    const AcGePoint3d p1 = base + u * (m_x1 - base).dotProduct(u);
    const AcGePoint3d p2 = base + u * (m_x2 - base).dotProduct(u);
    auto extLine = [&](const AcGePoint3d& from, const AcGePoint3d& to) {
        const AcGeVector3d e = to - from;
        if (e.isZeroLength()) return;
        const AcGeVector3d d = e.normal();
        addLine(out, from + d * exo, to + d * exe);
    };
    if (!dimse1()) extLine(m_x1, p1);
    if (!dimse2()) extLine(m_x2, p2);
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
    pts = {m_x1, m_x2, m_dimLine};
}

void AcDbAlignedDimension::setDefPoint(int index, const AcGePoint3d& pt) {
    if (index == 0)
        m_x1 = pt;
    else if (index == 1)
        m_x2 = pt;
    else if (index == 2)
        m_dimLine = pt;
}

Acad::ErrorStatus AcDbAlignedDimension::transformBy(const AcGeMatrix3d& xform) {
    assertWriteEnabled();
    m_x1 = xform * m_x1;
    m_x2 = xform * m_x2;
    m_dimLine = xform * m_dimLine;
    return AcDbDimension::transformBy(xform);
}

void AcDbAlignedDimension::dxfOutKind(AcDbDxfFiler* filer) const {
    filer->writeString(AcDb::kDxfSubclass, L"AcDbAlignedDimension");
    filer->writePoint3d(13, m_x1);
    filer->writePoint3d(14, m_x2);
    if (m_oblique != 0.0) filer->writeDouble(52, cvdb::toDegrees(m_oblique));
}

Acad::ErrorStatus AcDbAlignedDimension::dwgOutFields(AcDbDwgFiler* filer) const {
    Acad::ErrorStatus es = AcDbDimension::dwgOutFields(filer);
    if (es != Acad::eOk) return es;
    filer->writeUInt8(cvdb::kDimensionVersion);
    filer->writePoint3d(m_x1);
    filer->writePoint3d(m_x2);
    filer->writePoint3d(m_dimLine);
    filer->writeDouble(m_oblique);
    return filer->filerStatus();
}

Acad::ErrorStatus AcDbAlignedDimension::dwgInFields(AcDbDwgFiler* filer) {
    Acad::ErrorStatus es = AcDbDimension::dwgInFields(filer);
    if (es != Acad::eOk) return es;
    if ((es = checkVersion(filer)) != Acad::eOk) return es;
    filer->readPoint3d(&m_x1);
    filer->readPoint3d(&m_x2);
    filer->readPoint3d(&m_dimLine);
    filer->readDouble(&m_oblique);
    return filer->filerStatus();
}

AcDbRotatedDimension::AcDbRotatedDimension() = default;
AcDbRotatedDimension::AcDbRotatedDimension(double rotation, const AcGePoint3d& xLine1Point,
                                           const AcGePoint3d& xLine2Point, const AcGePoint3d& dimLinePoint,
                                           const ACHAR* dimText, AcDbObjectId dimStyle)
    : AcDbAlignedDimension(xLine1Point, xLine2Point, dimLinePoint, dimText, dimStyle), m_rotation(rotation) {}
AcDbRotatedDimension::~AcDbRotatedDimension() = default;

double AcDbRotatedDimension::rotation() const {
    assertReadEnabled();
    return m_rotation;
}

Acad::ErrorStatus AcDbRotatedDimension::setRotation(double angle) {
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
    value = std::fabs((m_x2 - m_x1).dotProduct(lineDirection()));
    return Acad::eOk;
}

Acad::ErrorStatus AcDbRotatedDimension::transformBy(const AcGeMatrix3d& xform) {
    assertWriteEnabled();
    const AcGeVector3d dir = xform * lineDirection();
    const Acad::ErrorStatus es = AcDbAlignedDimension::transformBy(xform);
    if (es == Acad::eOk && !dir.isZeroLength()) m_rotation = cvdb::ocsAngle(dir, normal());
    return es;
}

void AcDbRotatedDimension::dxfOutKind(AcDbDxfFiler* filer) const {
    AcDbAlignedDimension::dxfOutKind(filer);
    filer->writeDouble(50, cvdb::toDegrees(m_rotation));
    filer->writeString(AcDb::kDxfSubclass, L"AcDbRotatedDimension");
}

Acad::ErrorStatus AcDbRotatedDimension::dwgOutFields(AcDbDwgFiler* filer) const {
    Acad::ErrorStatus es = AcDbAlignedDimension::dwgOutFields(filer);
    if (es != Acad::eOk) return es;
    filer->writeUInt8(cvdb::kDimensionVersion);
    filer->writeDouble(m_rotation);
    return filer->filerStatus();
}

Acad::ErrorStatus AcDbRotatedDimension::dwgInFields(AcDbDwgFiler* filer) {
    Acad::ErrorStatus es = AcDbAlignedDimension::dwgInFields(filer);
    if (es != Acad::eOk) return es;
    if ((es = checkVersion(filer)) != Acad::eOk) return es;
    filer->readDouble(&m_rotation);
    return filer->filerStatus();
}
