/*
 * Holds a radius dimension as a centre, a chord point and a leader length, and turns them into a
 * line, an arrow and a text position. kindGeometry builds these parts, and textGrowth gives the
 * direction in which a toleranced text grows. The point setters go through setDefPoint, which
 * holds the middle of a placed text, and then call changed(). dwgOutFields and dwgInFields must
 * keep the same fields in the same order.
 */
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
    : m_center(center), m_chord(chordPoint), m_leader(leaderLength) {
    setDimensionText(dimText);
    setDimensionStyle(dimStyle);
}
AcDbRadialDimension::~AcDbRadialDimension() = default;

AcGePoint3d AcDbRadialDimension::center() const {
    assertReadEnabled();
    return m_center;
}

AcGePoint3d AcDbRadialDimension::chordPoint() const {
    assertReadEnabled();
    return m_chord;
}

// Centre and chord point aim the leader, along which a toleranced text grows:
// a placed text keeps its middle, so that it stays on a leader aimed at it.
Acad::ErrorStatus AcDbRadialDimension::setCenter(const AcGePoint3d& point) {
    assertWriteEnabled();
    setDefPoint(0, point);
    changed();
    return Acad::eOk;
}

Acad::ErrorStatus AcDbRadialDimension::setChordPoint(const AcGePoint3d& point) {
    assertWriteEnabled();
    setDefPoint(1, point);
    changed();
    return Acad::eOk;
}

double AcDbRadialDimension::leaderLength() const {
    assertReadEnabled();
    return m_leader;
}

Acad::ErrorStatus AcDbRadialDimension::setLeaderLength(double length) {
    assertWriteEnabled();
    m_leader = length;
    changed();
    return Acad::eOk;
}

Acad::ErrorStatus AcDbRadialDimension::measurement(double& value) const {
    assertReadEnabled();
    value = m_center.distanceTo(m_chord);
    return Acad::eOk;
}

void AcDbRadialDimension::kindGeometry(std::vector<AcDbEntity*>& out, AcGePoint3d& textPos,
                                       double& textAngle) const {
    const AcGeVector3d d = m_chord - m_center;
    // With centre and chord point in one place there is no direction, so no parts are added, and
    // textPos and textAngle keep the caller's values.
    if (d.isZeroLength()) return;
    const AcGeVector3d u = d.normal();
    const double s = effectiveScale();
    // With centre (0,0,0), chord point (5,0,0) and leader 2, the line runs from the centre to
    // (7,0,0), while the arrow sits at (5,0,0).
    addLine(out, m_center, m_chord + u * m_leader);
    addArrow(out, m_chord, u);
    textAngle = cvdb::readableAngle(*this, cvdb::ocsAngle(u, normal()));
    // A tolerance lengthens the text away from the arc: its near end stays.
    textPos = m_chord + u * (m_leader + dimgap() * s + dimtxt() * s + 0.5 * textBlock().extra);
}

AcGeVector3d AcDbRadialDimension::textGrowth() const {
    // Away from the arc, along the leader.
    const AcGeVector3d d = m_chord - m_center;
    return d.isZeroLength() ? AcGeVector3d() : d.normal();
}

void AcDbRadialDimension::getDefPoints(std::vector<AcGePoint3d>& pts) const {
    pts = {m_center, m_chord};
}

void AcDbRadialDimension::setDefPoint(int index, const AcGePoint3d& pt) {
    // The text middle has to be read before the point moves, because holdTextMiddle is given the
    // old position. An index other than 0 or 1 moves nothing.
    const AcGePoint3d text = placedTextMiddle();
    if (index == 0)
        m_center = pt;
    else if (index == 1)
        m_chord = pt;
    holdTextMiddle(text);
}

Acad::ErrorStatus AcDbRadialDimension::transformBy(const AcGeMatrix3d& xform) {
    assertWriteEnabled();
    m_center = xform * m_center;
    m_chord = xform * m_chord;
    // The leader is a length, not a point, so it takes the matrix's scale along X: a uniform scale
    // of 2 turns a leader of 3 into 6, and a pure move or rotation leaves it alone.
    m_leader *= (xform * AcGeVector3d::kXAxis).length();
    return AcDbDimension::transformBy(xform);
}

void AcDbRadialDimension::dxfOutKind(AcDbDxfFiler* filer) const {
    filer->writeString(AcDb::kDxfSubclass, L"AcDbRadialDimension");
    filer->writePoint3d(15, m_chord);
    filer->writeDouble(40, m_leader);
}

Acad::ErrorStatus AcDbRadialDimension::dwgOutFields(AcDbDwgFiler* filer) const {
    Acad::ErrorStatus es = AcDbDimension::dwgOutFields(filer);
    if (es != Acad::eOk) return es;
    filer->writeUInt8(cvdb::kDimensionVersion);
    filer->writePoint3d(m_center);
    filer->writePoint3d(m_chord);
    filer->writeDouble(m_leader);
    return filer->filerStatus();
}

Acad::ErrorStatus AcDbRadialDimension::dwgInFields(AcDbDwgFiler* filer) {
    Acad::ErrorStatus es = AcDbDimension::dwgInFields(filer);
    if (es != Acad::eOk) return es;
    // The version byte comes ahead of this class's fields, so it is checked before the centre,
    // chord point and leader are read.
    if ((es = checkVersion(filer)) != Acad::eOk) return es;
    filer->readPoint3d(&m_center);
    filer->readPoint3d(&m_chord);
    filer->readDouble(&m_leader);
    return filer->filerStatus();
}
