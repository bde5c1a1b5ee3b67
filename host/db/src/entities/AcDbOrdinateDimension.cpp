/*
 * Measures how far a feature point lies from an origin along one axis of the dimension's plane,
 * and builds the leader line and text placement that show it. A flag picks the X or the Y axis.
 * Measurement, drawing and transformation share one X axis, derived from the base class's
 * horizontal rotation and normal. The property setters assert write access, store the value and
 * then call changed(); binary filing runs the base class first and then adds the fields held here.
 */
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
// The origin is not an argument: it keeps its default until setOrigin() is called, and
// measurement() counts from there.
AcDbOrdinateDimension::AcDbOrdinateDimension(Adesk::Boolean useXAxis, const AcGePoint3d& definingPoint,
                                             const AcGePoint3d& leaderEndPoint, const ACHAR* dimText,
                                             AcDbObjectId dimStyle)
    : m_defining(definingPoint), m_leaderEnd(leaderEndPoint), m_xAxis(useXAxis) {
    setDimensionText(dimText);
    setDimensionStyle(dimStyle);
}
AcDbOrdinateDimension::~AcDbOrdinateDimension() = default;

Adesk::Boolean AcDbOrdinateDimension::isUsingXAxis() const {
    assertReadEnabled();
    return m_xAxis;
}
Adesk::Boolean AcDbOrdinateDimension::isUsingYAxis() const {
    assertReadEnabled();
    return !m_xAxis;
}
Acad::ErrorStatus AcDbOrdinateDimension::useXAxis() {
    assertWriteEnabled();
    m_xAxis = true;
    changed();
    return Acad::eOk;
}
Acad::ErrorStatus AcDbOrdinateDimension::useYAxis() {
    assertWriteEnabled();
    m_xAxis = false;
    changed();
    return Acad::eOk;
}
AcGePoint3d AcDbOrdinateDimension::origin() const {
    assertReadEnabled();
    return m_origin;
}
Acad::ErrorStatus AcDbOrdinateDimension::setOrigin(const AcGePoint3d& point) {
    assertWriteEnabled();
    m_origin = point;
    changed();
    return Acad::eOk;
}
AcGePoint3d AcDbOrdinateDimension::definingPoint() const {
    assertReadEnabled();
    return m_defining;
}
Acad::ErrorStatus AcDbOrdinateDimension::setDefiningPoint(const AcGePoint3d& point) {
    assertWriteEnabled();
    m_defining = point;
    changed();
    return Acad::eOk;
}
AcGePoint3d AcDbOrdinateDimension::leaderEndPoint() const {
    assertReadEnabled();
    return m_leaderEnd;
}
Acad::ErrorStatus AcDbOrdinateDimension::setLeaderEndPoint(const AcGePoint3d& point) {
    assertWriteEnabled();
    m_leaderEnd = point;
    changed();
    return Acad::eOk;
}

namespace {

// The dimension's X axis: the plane's reference direction turned clockwise
// by the horizontal rotation (the negative of the X axis' angle in the plane,
// as the file stores it).
AcGeVector3d xAxisOf(const AcDbOrdinateDimension& dim) {
    return cvdb::ocsDirection(-dim.horizontalRotation(), dim.normal());
}

} // namespace

// Projects the vector from origin to defining point on the measured axis and drops the sign. With
// normal +Z and no rotation, origin (0,0,0) and defining point (3,-4,0) give 3 for X and 4 for Y.
Acad::ErrorStatus AcDbOrdinateDimension::measurement(double& value) const {
    assertReadEnabled();
    const AcGeVector3d n = normal();
    AcGeVector3d axis = xAxisOf(*this);
    if (!m_xAxis) axis = n.crossProduct(axis);
    value = std::fabs((m_defining - m_origin).dotProduct(axis));
    return Acad::eOk;
}

// At scale 1 with text height 2.5, gap 0.625 and no extra text length, the text position lies
// 0.625 + 5 = 5.625 beyond the leader's end.
void AcDbOrdinateDimension::kindGeometry(std::vector<AcDbEntity*>& out, AcGePoint3d& textPos,
                                         double& textAngle) const {
    const AcGeVector3d n = normal();
    const double s = effectiveScale();
    const double exo = dimexo() * s, txt = dimtxt() * s, gap = dimgap() * s;
    const AcGeVector3d lead = m_leaderEnd - m_defining;
    // The leader runs along the measured axis' perpendicular: for an X datum
    // upwards, for a Y datum sideways; the text sits beyond its end.
    const AcGeVector3d x = xAxisOf(*this);
    // A leader of next to no length has no direction to normalise, so the perpendicular of the
    // measured axis stands in for it.
    const AcGeVector3d dir =
        lead.length() <= cvdb::negligibleLength(*this, s) ? (m_xAxis ? n.crossProduct(x) : x) : lead.normal();
    addLine(out, m_defining + dir * exo, m_leaderEnd);
    // Readable as seen along the dimension's own X axis.
    textAngle = cvdb::readableAngle(*this, cvdb::ocsAngle(dir, n));
    // A tolerance lengthens the text away from the leader: its near end stays.
    textPos = m_leaderEnd + dir * (gap + 0.5 * txt * 4.0 + 0.5 * textBlock().extra);
}

// The order here is the numbering setDefPoint() takes: 0 for the defining point, 1 for the
// leader's end. The origin is not among them, and setDefPoint() ignores other indices.
void AcDbOrdinateDimension::getDefPoints(std::vector<AcGePoint3d>& pts) const {
    pts = {m_defining, m_leaderEnd};
}

void AcDbOrdinateDimension::setDefPoint(int index, const AcGePoint3d& pt) {
    if (index == 0)
        m_defining = pt;
    else if (index == 1)
        m_leaderEnd = pt;
}

Acad::ErrorStatus AcDbOrdinateDimension::transformBy(const AcGeMatrix3d& xform) {
    assertWriteEnabled();
    // The measured axes go with the points: the X axis as transformed, its
    // angle in the new plane kept as the horizontal rotation.
    const AcGeVector3d x = xform * xAxisOf(*this);
    m_origin = xform * m_origin;
    m_defining = xform * m_defining;
    m_leaderEnd = xform * m_leaderEnd;
    const Acad::ErrorStatus es = AcDbDimension::transformBy(xform);
    if (es != Acad::eOk || x.isZeroLength()) return es;
    const double a = cvdb::ocsAngle(x, normal());
    // Undoes the minus sign in xAxisOf(): an axis at a quarter turn is stored as three quarters,
    // and minus that is a quarter turn again. An angle of 0 stays 0 instead of becoming a full
    // turn.
    return setHorizontalRotation(a > 0.0 ? AcGe::kTwoPi - a : 0.0);
}

void AcDbOrdinateDimension::dxfOutKind(AcDbDxfFiler* filer) const {
    filer->writeString(AcDb::kDxfSubclass, L"AcDbOrdinateDimension");
    filer->writePoint3d(13, m_defining);
    filer->writePoint3d(14, m_leaderEnd);
}

Acad::ErrorStatus AcDbOrdinateDimension::dwgOutFields(AcDbDwgFiler* filer) const {
    Acad::ErrorStatus es = AcDbDimension::dwgOutFields(filer);
    if (es != Acad::eOk) return es;
    filer->writeUInt8(cvdb::kDimensionVersion);
    filer->writePoint3d(m_origin);
    filer->writePoint3d(m_defining);
    filer->writePoint3d(m_leaderEnd);
    filer->writeBool(m_xAxis);
    return filer->filerStatus();
}

// Reads in the very order dwgOutFields() writes; a field added to one must be added to the other
// at the same place.
Acad::ErrorStatus AcDbOrdinateDimension::dwgInFields(AcDbDwgFiler* filer) {
    Acad::ErrorStatus es = AcDbDimension::dwgInFields(filer);
    if (es != Acad::eOk) return es;
    if ((es = checkVersion(filer)) != Acad::eOk) return es;
    filer->readPoint3d(&m_origin);
    filer->readPoint3d(&m_defining);
    filer->readPoint3d(&m_leaderEnd);
    filer->readBool(&m_xAxis);
    return filer->filerStatus();
}
