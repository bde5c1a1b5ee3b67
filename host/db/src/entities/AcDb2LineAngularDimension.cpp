/*
 * Measures and draws the angle between two lines, each held as two points, with a fifth point that
 * says where the arc passes. measurement and kindGeometry take the same path: find where the lines
 * cross in the dimension plane, let pickRays choose the rays that face the arc point, then report
 * the sweep or build the graphics. The same five points in one fixed order feed the definition
 * point access, the transform and the DWG fields, so a change to that order has to be made in all
 * of them.
 */
#include "db/AcDb2LineAngularDimension.h"

#include <cmath>

#include "DimensionParts.h"
#include "EntityGeometry.h"
#include "RxClassRegistry.h"
#include "db/AcDbDwgFiler.h"
#include "db/AcDbDxfFiler.h"

ACDB_BUILTIN_DEFINE_MEMBERS(AcDb2LineAngularDimension, AcDbDimension, ACDB_MAKE_FN(AcDb2LineAngularDimension),
                            L"DIMENSION")

AcDb2LineAngularDimension::AcDb2LineAngularDimension() = default;
AcDb2LineAngularDimension::AcDb2LineAngularDimension(
    const AcGePoint3d& xLine1Start, const AcGePoint3d& xLine1End, const AcGePoint3d& xLine2Start,
    const AcGePoint3d& xLine2End, const AcGePoint3d& arcPoint, const ACHAR* dimText, AcDbObjectId dimStyle)
    : m_l1Start(xLine1Start), m_l1End(xLine1End), m_l2Start(xLine2Start), m_l2End(xLine2End),
      m_arc(arcPoint) {
    setDimensionText(dimText);
    setDimensionStyle(dimStyle);
}
AcDb2LineAngularDimension::~AcDb2LineAngularDimension() = default;

CV_DIM_POINT(AcDb2LineAngularDimension, xLine1Start, setXLine1Start, m_l1Start)
CV_DIM_POINT(AcDb2LineAngularDimension, xLine1End, setXLine1End, m_l1End)
CV_DIM_POINT(AcDb2LineAngularDimension, xLine2Start, setXLine2Start, m_l2Start)
CV_DIM_POINT(AcDb2LineAngularDimension, xLine2End, setXLine2End, m_l2End)
CV_DIM_POINT(AcDb2LineAngularDimension, arcPoint, setArcPoint, m_arc)

namespace {
// Where the two lines meet in the plane (false when parallel).
bool lineCrossing(const AcGePoint3d& a0, const AcGePoint3d& a1, const AcGePoint3d& b0, const AcGePoint3d& b1,
                  const AcGeVector3d& n, AcGePoint3d& at) {
    // All four points are dropped onto the plane through a0, so lines that pass each other at
    // different heights still cross.
    const AcGePoint3d p0 = cvdb::onPlane(a0, a0, n), p1 = cvdb::onPlane(a1, a0, n),
                      q0 = cvdb::onPlane(b0, a0, n), q1 = cvdb::onPlane(b1, a0, n);
    const AcGeVector3d u = p1 - p0, v = q1 - q0;
    const double den = u.crossProduct(v).dotProduct(n);
    // The cross product grows with both lengths, so the tolerance is scaled by them and tests the
    // angle rather than the size. A zero-length line gives 0 <= 0 and also counts as parallel.
    if (std::fabs(den) <= 1e-12 * u.length() * v.length()) return false;
    // Example with n = +Z: line (0,0)-(2,0) and line (1,-1)-(1,1) give den = 4 and a numerator of
    // 2, so t = 0.5 and the crossing is (1,0). t is not limited to 0..1, because the lines may
    // meet beyond their ends.
    const double t = (q0 - p0).crossProduct(v).dotProduct(n) / den;
    at = p0 + u * t;
    return true;
}
} // namespace

Acad::ErrorStatus AcDb2LineAngularDimension::measurement(double& value) const {
    assertReadEnabled();
    const AcGeVector3d n = normal();
    AcGePoint3d c;
    if (!lineCrossing(m_l1Start, m_l1End, m_l2Start, m_l2End, n, c)) {
        // Parallel lines have no vertex; that is reported as an angle of zero, not as an error.
        value = 0.0;
        return Acad::eOk;
    }
    cvdb::AngleArc arc;
    arc.c = c;
    const AcGeVector3d d1 = (m_l1End - m_l1Start).normal(), d2 = (m_l2End - m_l2Start).normal();
    if (!cvdb::pickRays(d1, d2, cvdb::onPlane(m_arc, c, n) - c, n, true, arc)) {
        // Without a usable pair of rays the plain angle between the line directions stands in,
        // whatever side the arc point is on.
        value = d1.angleTo(d2);
        return Acad::eOk;
    }
    value = arc.sweep;
    return Acad::eOk;
}

void AcDb2LineAngularDimension::kindGeometry(std::vector<AcDbEntity*>& out, AcGePoint3d& textPos,
                                             double& textAngle) const {
    const AcGeVector3d n = normal();
    AcGePoint3d c;
    // Parallel lines add no graphics and leave textPos and textAngle as the caller set them.
    if (!lineCrossing(m_l1Start, m_l1End, m_l2Start, m_l2End, n, c)) return;
    cvdb::AngleArc arc;
    arc.c = c;
    const AcGeVector3d d1 = (m_l1End - m_l1Start).normal(), d2 = (m_l2End - m_l2Start).normal();
    const AcGePoint3d ap = cvdb::onPlane(m_arc, c, n);
    if (!cvdb::pickRays(d1, d2, ap - c, n, true, arc)) return;
    // The measured points: the line ends farther from the vertex.
    const AcGePoint3d x1 = (m_l1End - c).length() >= (m_l1Start - c).length() ? m_l1End : m_l1Start;
    // On equal distances the end point wins. With the vertex at (0,0), a line from (1,0) to (5,0)
    // is measured at (5,0).
    const AcGePoint3d x2 = (m_l2End - c).length() >= (m_l2Start - c).length() ? m_l2End : m_l2Start;
    cvdb::angularGeometry(
        *this, textBlock(), arc, ap, x1, x2, out, textPos, textAngle,
        [&](const AcGePoint3d& a, const AcGePoint3d& b) { addLine(out, a, b); },
        [&](const AcGePoint3d& t, const AcGeVector3d& d) { addArrow(out, t, d); });
}

void AcDb2LineAngularDimension::getDefPoints(std::vector<AcGePoint3d>& pts) const {
    pts = {m_l1Start, m_l1End, m_l2Start, m_l2End, m_arc};
}

void AcDb2LineAngularDimension::setDefPoint(int index, const AcGePoint3d& pt) {
    AcGePoint3d* p[5] = {&m_l1Start, &m_l1End, &m_l2Start, &m_l2End, &m_arc};
    // An index outside 0..4 is ignored without notice.
    if (index >= 0 && index < 5) *p[index] = pt;
}

Acad::ErrorStatus AcDb2LineAngularDimension::transformBy(const AcGeMatrix3d& xform) {
    assertWriteEnabled();
    for (AcGePoint3d* p : {&m_l1Start, &m_l1End, &m_l2Start, &m_l2End, &m_arc})
        *p = xform * *p;
    return AcDbDimension::transformBy(xform);
}

void AcDb2LineAngularDimension::dxfOutKind(AcDbDxfFiler* filer) const {
    filer->writeString(AcDb::kDxfSubclass, L"AcDb2LineAngularDimension");
    filer->writePoint3d(13, m_l1Start);
    filer->writePoint3d(14, m_l1End);
    filer->writePoint3d(15, m_l2Start);
    // In DXF the arc point (16) is stored in object coordinates, unlike the line points, hence the
    // conversion with the normal.
    filer->writePoint3d(16, cvdb::wcsToOcs(m_arc, normal()));
}

Acad::ErrorStatus AcDb2LineAngularDimension::dwgOutFields(AcDbDwgFiler* filer) const {
    Acad::ErrorStatus es = AcDbDimension::dwgOutFields(filer);
    if (es != Acad::eOk) return es;
    filer->writeUInt8(cvdb::kDimensionVersion);
    for (const AcGePoint3d* p : {&m_l1Start, &m_l1End, &m_l2Start, &m_l2End, &m_arc})
        filer->writePoint3d(*p);
    return filer->filerStatus();
}

Acad::ErrorStatus AcDb2LineAngularDimension::dwgInFields(AcDbDwgFiler* filer) {
    Acad::ErrorStatus es = AcDbDimension::dwgInFields(filer);
    if (es != Acad::eOk) return es;
    // The version byte sits between the base fields and the points, so it has to be consumed here
    // before the first point is read.
    if ((es = checkVersion(filer)) != Acad::eOk) return es;
    for (AcGePoint3d* p : {&m_l1Start, &m_l1End, &m_l2Start, &m_l2End, &m_arc})
        filer->readPoint3d(p);
    return filer->filerStatus();
}
