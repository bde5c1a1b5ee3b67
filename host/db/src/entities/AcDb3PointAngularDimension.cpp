/*
 * Measures and draws the angle at a center point between the directions to two other points, with
 * a fourth point choosing the arc. measurement and kindGeometry take the same path: they flatten
 * the points into the plane through the center, turn them into unit rays and let cvdb::pickRays
 * fill an AngleArc, which is then read or drawn. The four points are the state handled here, and
 * the definition point methods and both DWG methods list them in one order: center, first, second,
 * arc.
 */
#include "db/AcDb3PointAngularDimension.h"

#include <cmath>

#include "DimensionParts.h"
#include "EntityGeometry.h"
#include "RxClassRegistry.h"
#include "db/AcDbDwgFiler.h"
#include "db/AcDbDxfFiler.h"

ACDB_BUILTIN_DEFINE_MEMBERS(AcDb3PointAngularDimension, AcDbDimension,
                            ACDB_MAKE_FN(AcDb3PointAngularDimension), L"DIMENSION")

AcDb3PointAngularDimension::AcDb3PointAngularDimension() = default;
AcDb3PointAngularDimension::AcDb3PointAngularDimension(const AcGePoint3d& centerPoint,
                                                       const AcGePoint3d& xLine1Point,
                                                       const AcGePoint3d& xLine2Point,
                                                       const AcGePoint3d& arcPoint, const ACHAR* dimText,
                                                       AcDbObjectId dimStyle)
    : m_center(centerPoint), m_x1(xLine1Point), m_x2(xLine2Point), m_arc(arcPoint) {
    setDimensionText(dimText);
    setDimensionStyle(dimStyle);
}
AcDb3PointAngularDimension::~AcDb3PointAngularDimension() = default;

CV_DIM_POINT(AcDb3PointAngularDimension, centerPoint, setCenterPoint, m_center)
CV_DIM_POINT(AcDb3PointAngularDimension, xLine1Point, setXLine1Point, m_x1)
CV_DIM_POINT(AcDb3PointAngularDimension, xLine2Point, setXLine2Point, m_x2)
CV_DIM_POINT(AcDb3PointAngularDimension, arcPoint, setArcPoint, m_arc)

Acad::ErrorStatus AcDb3PointAngularDimension::measurement(double& value) const {
    assertReadEnabled();
    const AcGeVector3d n = normal();
    // Work in the plane through m_center square to the normal, so a difference in height between
    // the points does not change the angle.
    const AcGeVector3d d1 = cvdb::onPlane(m_x1, m_center, n) - m_center,
                       d2 = cvdb::onPlane(m_x2, m_center, n) - m_center;
    // A point that falls on the center once flattened gives no direction to normalise. The result
    // is then 0 with eOk, so the status does not tell this case from a real angle.
    if (d1.isZeroLength() || d2.isZeroLength()) {
        value = 0.0;
        return Acad::eOk;
    }
    cvdb::AngleArc arc;
    arc.c = m_center;
    // When no arc can be picked, the plain angle between the rays stands in and the arc point has
    // no say. With the center at the origin, points (5,0,0) and (0,3,0) give a quarter turn; their
    // distances do not matter.
    if (!cvdb::pickRays(d1.normal(), d2.normal(), cvdb::onPlane(m_arc, m_center, n) - m_center, n, false,
                        arc)) {
        value = d1.angleTo(d2);
        return Acad::eOk;
    }
    value = arc.sweep;
    return Acad::eOk;
}

void AcDb3PointAngularDimension::kindGeometry(std::vector<AcDbEntity*>& out, AcGePoint3d& textPos,
                                              double& textAngle) const {
    const AcGeVector3d n = normal();
    const AcGeVector3d d1 = cvdb::onPlane(m_x1, m_center, n) - m_center,
                       d2 = cvdb::onPlane(m_x2, m_center, n) - m_center;
    // Leaving here or after pickRays adds nothing to out and keeps the caller's textPos and
    // textAngle. There is no fallback angle as in measurement, since without an arc there is
    // nothing to draw.
    if (d1.isZeroLength() || d2.isZeroLength()) return;
    cvdb::AngleArc arc;
    arc.c = m_center;
    const AcGePoint3d ap = cvdb::onPlane(m_arc, m_center, n);
    if (!cvdb::pickRays(d1.normal(), d2.normal(), ap - m_center, n, false, arc)) return;
    cvdb::angularGeometry(
        *this, textBlock(), arc, ap, m_x1, m_x2, out, textPos, textAngle,
        [&](const AcGePoint3d& a, const AcGePoint3d& b) { addLine(out, a, b); },
        [&](const AcGePoint3d& t, const AcGeVector3d& d) { addArrow(out, t, d); });
}

void AcDb3PointAngularDimension::getDefPoints(std::vector<AcGePoint3d>& pts) const {
    // The position in this list is the index setDefPoint takes, so both must change together.
    pts = {m_center, m_x1, m_x2, m_arc};
}

void AcDb3PointAngularDimension::setDefPoint(int index, const AcGePoint3d& pt) {
    AcGePoint3d* p[4] = {&m_center, &m_x1, &m_x2, &m_arc};
    // Index 3 moves the arc point; an index outside 0 to 3 is ignored without an error.
    if (index >= 0 && index < 4) *p[index] = pt;
}

Acad::ErrorStatus AcDb3PointAngularDimension::transformBy(const AcGeMatrix3d& xform) {
    assertWriteEnabled();
    for (AcGePoint3d* p : {&m_center, &m_x1, &m_x2, &m_arc})
        *p = xform * *p;
    return AcDbDimension::transformBy(xform);
}

void AcDb3PointAngularDimension::dxfOutKind(AcDbDxfFiler* filer) const {
    filer->writeString(AcDb::kDxfSubclass, L"AcDb3PointAngularDimension");
    filer->writePoint3d(13, m_x1);
    filer->writePoint3d(14, m_x2);
    filer->writePoint3d(15, m_center);
}

Acad::ErrorStatus AcDb3PointAngularDimension::dwgOutFields(AcDbDwgFiler* filer) const {
    Acad::ErrorStatus es = AcDbDimension::dwgOutFields(filer);
    if (es != Acad::eOk) return es;
    // The version byte sits between the base class fields and the points, just where dwgInFields
    // calls checkVersion.
    filer->writeUInt8(cvdb::kDimensionVersion);
    for (const AcGePoint3d* p : {&m_center, &m_x1, &m_x2, &m_arc})
        filer->writePoint3d(*p);
    return filer->filerStatus();
}

Acad::ErrorStatus AcDb3PointAngularDimension::dwgInFields(AcDbDwgFiler* filer) {
    Acad::ErrorStatus es = AcDbDimension::dwgInFields(filer);
    if (es != Acad::eOk) return es;
    if ((es = checkVersion(filer)) != Acad::eOk) return es;
    for (AcGePoint3d* p : {&m_center, &m_x1, &m_x2, &m_arc})
        filer->readPoint3d(p);
    return filer->filerStatus();
}
