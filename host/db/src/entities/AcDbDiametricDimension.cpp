/*
 * Keeps a diameter dimension as two points on opposite sides plus a leader length, and turns them
 * into one line with an arrow at each point. The base class calls kindGeometry when it needs the
 * parts or the default text position, and adds the text itself. Edits mark the stored picture
 * stale, and closing the dimension in its database normally remakes it.
 */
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
    : m_chord(chordPoint), m_far(farChordPoint), m_leader(leaderLength) {
    // A null text is stored as empty, which shows the measured value.
    setDimensionText(dimText);
    setDimensionStyle(dimStyle);
}
AcDbDiametricDimension::~AcDbDiametricDimension() = default;

CV_DIM_POINT(AcDbDiametricDimension, chordPoint, setChordPoint, m_chord)
CV_DIM_POINT(AcDbDiametricDimension, farChordPoint, setFarChordPoint, m_far)

double AcDbDiametricDimension::leaderLength() const {
    assertReadEnabled();
    return m_leader;
}

Acad::ErrorStatus AcDbDiametricDimension::setLeaderLength(double length) {
    assertWriteEnabled();
    m_leader = length;
    changed();
    return Acad::eOk;
}

Acad::ErrorStatus AcDbDiametricDimension::measurement(double& value) const {
    assertReadEnabled();
    // The raw distance, without the leader; formattedText applies dimlfac and the prefix.
    value = m_chord.distanceTo(m_far);
    return Acad::eOk;
}

void AcDbDiametricDimension::kindGeometry(std::vector<AcDbEntity*>& out, AcGePoint3d& textPos,
                                          double& textAngle) const {
    const AcGeVector3d d = m_chord - m_far;
    // Coincident points give no direction, so the caller's text position and angle stay as passed
    // in.
    if (d.isZeroLength()) return;
    const AcGeVector3d u = d.normal();
    const double s = effectiveScale();
    // With far at (0,0), chord at (10,0) and leader 3, the line ends at (13,0).
    addLine(out, m_far, m_chord + u * m_leader);
    addArrow(out, m_chord, u);
    addArrow(out, m_far, -u);
    textAngle = cvdb::readableAngle(*this, cvdb::ocsAngle(u, normal()));
    const AcGeVector3d up = normal().crossProduct(cvdb::ocsDirection(textAngle, normal()));
    // Only dimgap needs scaling, as below already includes it: gap 1, text height 2.5 and scale 2
    // lift the middle by 2 + 2.5 = 4.5.
    textPos = m_far + (m_chord - m_far) * 0.5 + up * (dimgap() * s + textBlock().below);
}

void AcDbDiametricDimension::getDefPoints(std::vector<AcGePoint3d>& pts) const {
    // This order must match the indices in setDefPoint; the base takes the next index, 2, as the
    // text.
    pts = {m_chord, m_far};
}

void AcDbDiametricDimension::setDefPoint(int index, const AcGePoint3d& pt) {
    if (index == 0)
        m_chord = pt;
    else if (index == 1)
        m_far = pt;
}

Acad::ErrorStatus AcDbDiametricDimension::transformBy(const AcGeMatrix3d& xform) {
    assertWriteEnabled();
    m_chord = xform * m_chord;
    m_far = xform * m_far;
    // A uniform scale of 2 turns a leader of 3 into 6; a rotation leaves it alone.
    m_leader *= (xform * AcGeVector3d::kXAxis).length();
    return AcDbDimension::transformBy(xform);
}

void AcDbDiametricDimension::dxfOutKind(AcDbDxfFiler* filer) const {
    filer->writeString(AcDb::kDxfSubclass, L"AcDbDiametricDimension");
    filer->writePoint3d(15, m_chord);
    filer->writeDouble(40, m_leader);
}

Acad::ErrorStatus AcDbDiametricDimension::dwgOutFields(AcDbDwgFiler* filer) const {
    Acad::ErrorStatus es = AcDbDimension::dwgOutFields(filer);
    if (es != Acad::eOk) return es;
    // A second version byte, after the base's fields; dwgInFields must read in this same order.
    filer->writeUInt8(cvdb::kDimensionVersion);
    filer->writePoint3d(m_chord);
    filer->writePoint3d(m_far);
    filer->writeDouble(m_leader);
    return filer->filerStatus();
}

Acad::ErrorStatus AcDbDiametricDimension::dwgInFields(AcDbDwgFiler* filer) {
    Acad::ErrorStatus es = AcDbDimension::dwgInFields(filer);
    if (es != Acad::eOk) return es;
    if ((es = checkVersion(filer)) != Acad::eOk) return es;
    filer->readPoint3d(&m_chord);
    filer->readPoint3d(&m_far);
    filer->readDouble(&m_leader);
    return filer->filerStatus();
}
