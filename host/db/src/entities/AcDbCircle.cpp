/*
 * Models a circle by its center, normal, radius and thickness, and supplies the geometry that the
 * AcDbCurve base works from. buildPath turns those fields into one closed arc piece, which the
 * base's path-based queries then measure, while area, offsets and transforms are computed straight
 * from the fields. Splitting and offsetting hand back newly allocated entities carrying this
 * circle's thickness and properties. The DWG writer and reader must keep the same field order.
 */
#include "db/AcDbCircle.h"

#include <cmath>

#include "EntityGeometry.h"
#include "RxClassRegistry.h"
#include "db/AcDbArc.h"
#include "db/AcDbDwgFiler.h"
#include "db/AcGi.h"
#include "db/AcDbDxfFiler.h"

ACDB_BUILTIN_DEFINE_MEMBERS(AcDbCircle, AcDbCurve, ACDB_MAKE_FN(AcDbCircle), L"CIRCLE")

namespace {
constexpr Adesk::UInt8 kCircleVersion = 1;
}

AcDbCircle::AcDbCircle() = default;
// The radius is stored unchecked here, unlike in setRadius, which is why drawing and buildPath
// test it for themselves.
AcDbCircle::AcDbCircle(const AcGePoint3d& center, const AcGeVector3d& normal, double radius)
    : m_center(center), m_normal(cvdb::unitNormal(normal)), m_radius(radius) {}
AcDbCircle::~AcDbCircle() = default;

Adesk::Boolean AcDbCircle::subWorldDraw(AcGiWorldDraw* mode) {
    assertReadEnabled();
    if (mode && m_radius > 0.0) mode->geometry().circle(m_center, m_radius, m_normal);
    return true;
}

AcGePoint3d AcDbCircle::center() const {
    assertReadEnabled();
    return m_center;
}

Acad::ErrorStatus AcDbCircle::setCenter(const AcGePoint3d& center) {
    assertWriteEnabled();
    m_center = center;
    return Acad::eOk;
}

double AcDbCircle::radius() const {
    assertReadEnabled();
    return m_radius;
}

Acad::ErrorStatus AcDbCircle::setRadius(double radius) {
    // The negated comparison also rejects NaN, for which every comparison is false; isfinite then
    // rejects infinity.
    if (!(radius > 0.0) || !std::isfinite(radius)) return Acad::eInvalidInput;
    assertWriteEnabled();
    m_radius = radius;
    return Acad::eOk;
}

AcGeVector3d AcDbCircle::normal() const {
    assertReadEnabled();
    return m_normal;
}

Acad::ErrorStatus AcDbCircle::setNormal(const AcGeVector3d& normal) {
    if (normal.isZeroLength()) return Acad::eInvalidInput;
    assertWriteEnabled();
    m_normal = normal.normal();
    return Acad::eOk;
}

double AcDbCircle::thickness() const {
    assertReadEnabled();
    return m_thickness;
}

Acad::ErrorStatus AcDbCircle::setThickness(double thickness) {
    assertWriteEnabled();
    m_thickness = thickness;
    return Acad::eOk;
}

double AcDbCircle::circumference() const {
    assertReadEnabled();
    return AcGe::kTwoPi * m_radius;
}

bool AcDbCircle::buildPath(cvdb::CurvePath& path) const {
    assertReadEnabled();
    // Returning false makes the base queries fail with an error instead of measuring an arc
    // without size.
    if (!(m_radius > 0.0)) return false;
    // The piece runs over one full turn, so the path starts and ends at the same point.
    path.add(cvdb::arcPiece(m_center, m_radius, m_normal, 0.0, AcGe::kTwoPi));
    path.closed = true;
    return true;
}

// Makes the arc for one piece of getSplitCurves, which takes over the returned pointer. The last
// piece of a closed split ends past a full turn, for example from 4 to 1 + two pi (about 7.28), so
// both angles pass through normAngle first.
AcDbCurve* AcDbCircle::subCurve(double a, double b) const {
    AcDbArc* arc = new AcDbArc(m_center, m_normal, m_radius, cvdb::normAngle(a), cvdb::normAngle(b));
    arc->setThickness(m_thickness);
    arc->setPropertiesFrom(this);
    return arc;
}

Acad::ErrorStatus AcDbCircle::getOffsetCurves(double offsetDist, AcDbVoidPtrArray& offsetCurves) const {
    assertReadEnabled();
    // A positive distance grows the circle and a negative one shrinks it: radius 5 with -2 gives
    // 3, while -5 gives 0 and is refused.
    const double r = m_radius + offsetDist;
    if (!(r > 0.0)) return Acad::eInvalidInput;
    AcDbCircle* c = new AcDbCircle(m_center, m_normal, r);
    c->m_thickness = m_thickness;
    c->setPropertiesFrom(this);
    offsetCurves.append(c);
    return Acad::eOk;
}

Acad::ErrorStatus AcDbCircle::getArea(double& area) const {
    assertReadEnabled();
    area = AcGe::kPi * m_radius * m_radius;
    return Acad::eOk;
}

Acad::ErrorStatus AcDbCircle::transformBy(const AcGeMatrix3d& xform) {
    // A non-uniform scale would turn the circle into an ellipse, which a single radius cannot
    // hold.
    if (!cvdb::isUniform(xform)) return cvdb::kErrNonUniform;
    assertWriteEnabled();
    const double s = cvdb::uniformScale(xform);
    m_center = xform * m_center;
    m_normal = cvdb::unitNormal(xform * m_normal);
    m_radius *= s;
    m_thickness *= s;
    xDataTransformBy(xform);
    return Acad::eOk;
}

Acad::ErrorStatus AcDbCircle::getTransformedCopy(const AcGeMatrix3d& xform, AcDbEntity*& pEnt) const {
    // transformBy refuses non-uniform matrices, so those copies are built by transformedCurveCopy
    // instead.
    if (cvdb::isUniform(xform)) return AcDbCurve::getTransformedCopy(xform, pEnt);
    return cvdb::transformedCurveCopy(this, xform, pEnt);
}

Acad::ErrorStatus AcDbCircle::getStretchPoints(AcGePoint3dArray& stretchPoints) const {
    assertReadEnabled();
    stretchPoints.append(m_center);
    return Acad::eOk;
}

Acad::ErrorStatus AcDbCircle::moveStretchPointsAt(const AcDbIntArray& indices, const AcGeVector3d& offset) {
    assertWriteEnabled();
    // Index 0, the center, is the sole stretch point; other indices are ignored.
    for (int i : indices)
        if (i == 0) m_center += offset;
    return Acad::eOk;
}

Acad::ErrorStatus AcDbCircle::getGripPoints(AcGePoint3dArray& gripPoints, AcDbIntArray&,
                                            AcDbIntArray&) const {
    assertReadEnabled();
    AcGeVector3d x, y;
    cvdb::planeAxes(m_normal, x, y);
    // moveGripPointsAt relies on this order: 0 is the center, 1 to 4 are the quadrant points.
    gripPoints.append(m_center);
    gripPoints.append(m_center + x * m_radius);
    gripPoints.append(m_center + y * m_radius);
    gripPoints.append(m_center - x * m_radius);
    gripPoints.append(m_center - y * m_radius);
    return Acad::eOk;
}

Acad::ErrorStatus AcDbCircle::moveGripPointsAt(const AcDbIntArray& indices, const AcGeVector3d& offset) {
    assertWriteEnabled();
    AcGePoint3dArray grips;
    AcDbIntArray a, b;
    // Grips are captured before the loop, so they keep the positions from before the move.
    getGripPoints(grips, a, b);
    for (int i : indices) {
        if (i == 0) {
            m_center += offset;
        } else if (i >= 1 && i <= 4) {
            // The new radius is the distance from the center to the dragged quadrant: radius 5
            // pulled outward by 2 gives 7. If index 0 came earlier in the list, the center has
            // already shifted by the same offset and the radius stays as it was.
            const double r = (grips[i] + offset).distanceTo(m_center);
            if (r > 0.0) m_radius = r;
        }
    }
    return Acad::eOk;
}

Acad::ErrorStatus AcDbCircle::dwgOutFields(AcDbDwgFiler* filer) const {
    assertReadEnabled();
    Acad::ErrorStatus es = AcDbCurve::dwgOutFields(filer);
    if (es != Acad::eOk) return es;
    filer->writeUInt8(kCircleVersion);
    // The flags byte goes out ahead of the data because dwgInFields needs it to read back the
    // normal and thickness.
    const Adesk::UInt8 flags = cvdb::normalThicknessFlags(m_normal, m_thickness);
    filer->writeUInt8(flags);
    filer->writePoint3d(m_center);
    filer->writeDouble(m_radius);
    cvdb::writeNormalThickness(filer, flags, m_normal, m_thickness);
    return filer->filerStatus();
}

Acad::ErrorStatus AcDbCircle::dwgInFields(AcDbDwgFiler* filer) {
    Acad::ErrorStatus es = AcDbCurve::dwgInFields(filer);
    if (es != Acad::eOk) return es;
    // This check takes the place of the version byte in the stream and must come before the flags
    // are read.
    if (cvdb::isOtherVersion(filer, kCircleVersion)) return Acad::eInvalidDwgVersion;
    Adesk::UInt8 flags = 0;
    filer->readUInt8(&flags);
    filer->readPoint3d(&m_center);
    filer->readDouble(&m_radius);
    cvdb::readNormalThickness(filer, flags, m_normal, m_thickness);
    return filer->filerStatus();
}

Acad::ErrorStatus AcDbCircle::dxfOutFields(AcDbDxfFiler* filer) const {
    assertReadEnabled();
    Acad::ErrorStatus es = AcDbCurve::dxfOutFields(filer);
    if (es != Acad::eOk) return es;
    filer->writeString(AcDb::kDxfSubclass, L"AcDbCircle");
    if (m_thickness != 0.0) filer->writeDouble(39, m_thickness);
    // The center is converted to the object coordinate system of the normal, so a reader needs the
    // same normal from group 210 to recover it.
    filer->writePoint3d(10, cvdb::wcsToOcs(m_center, m_normal));
    filer->writeDouble(40, m_radius);
    filer->writeVector3d(210, m_normal);
    return filer->filerStatus();
}
