/*
 * Implements a straight segment held as two points, with an extrusion normal that the setter keeps
 * at unit length and a thickness along it. General curve code reaches the segment through
 * buildPath, whose parameter is the distance from the start point. subCurve and getOffsetCurves
 * derive new lines that take over normal, thickness and entity properties. dwgOutFields and
 * dwgInFields share one field order behind a version byte, so they have to change together.
 */
#include "db/AcDbLine.h"

#include <cmath>

#include "EntityGeometry.h"
#include "RxClassRegistry.h"
#include "db/AcDbDwgFiler.h"
#include "db/AcDbDxfFiler.h"

// AcDbCurve is registered with nullptr where AcDbLine passes its make function and DXF name: it
// serves as a base class, not as something to create from a file.
ACDB_BUILTIN_DEFINE_MEMBERS(AcDbCurve, AcDbEntity, nullptr, nullptr)
ACDB_BUILTIN_DEFINE_MEMBERS(AcDbLine, AcDbCurve, ACDB_MAKE_FN(AcDbLine), L"LINE")

namespace {
constexpr Adesk::UInt8 kLineVersion = 1;
}

AcDbLine::AcDbLine() = default;
AcDbLine::AcDbLine(const AcGePoint3d& start, const AcGePoint3d& end) : m_start(start), m_end(end) {}
AcDbLine::~AcDbLine() = default;

AcGePoint3d AcDbLine::startPoint() const {
    assertReadEnabled();
    return m_start;
}

Acad::ErrorStatus AcDbLine::setStartPoint(const AcGePoint3d& point) {
    assertWriteEnabled();
    m_start = point;
    return Acad::eOk;
}

AcGePoint3d AcDbLine::endPoint() const {
    assertReadEnabled();
    return m_end;
}

Acad::ErrorStatus AcDbLine::setEndPoint(const AcGePoint3d& point) {
    assertWriteEnabled();
    m_end = point;
    return Acad::eOk;
}

AcGeVector3d AcDbLine::normal() const {
    assertReadEnabled();
    return m_normal;
}

Acad::ErrorStatus AcDbLine::setNormal(const AcGeVector3d& normal) {
    // Tested before assertWriteEnabled and before normalizing, since a zero vector has no
    // direction; the old normal stays in place.
    if (normal.isZeroLength()) return Acad::eInvalidInput;
    assertWriteEnabled();
    m_normal = normal.normal();
    return Acad::eOk;
}

double AcDbLine::thickness() const {
    assertReadEnabled();
    return m_thickness;
}

Acad::ErrorStatus AcDbLine::setThickness(double thickness) {
    assertWriteEnabled();
    m_thickness = thickness;
    return Acad::eOk;
}

Acad::ErrorStatus AcDbLine::getStartParam(double& param) const {
    assertReadEnabled();
    param = 0.0;
    return Acad::eOk;
}

// The end parameter is the length, so it changes whenever an end point moves: from (0,0,0) to
// (3,4,0) it is 5.
Acad::ErrorStatus AcDbLine::getEndParam(double& param) const {
    assertReadEnabled();
    param = m_start.distanceTo(m_end);
    return Acad::eOk;
}

Acad::ErrorStatus AcDbLine::getStartPoint(AcGePoint3d& point) const {
    assertReadEnabled();
    point = m_start;
    return Acad::eOk;
}

Acad::ErrorStatus AcDbLine::getEndPoint(AcGePoint3d& point) const {
    assertReadEnabled();
    point = m_end;
    return Acad::eOk;
}

bool AcDbLine::buildPath(cvdb::CurvePath& path) const {
    assertReadEnabled();
    // A line of no length still has its point (parameter 0).
    path.add(cvdb::CurvePiece::seg(m_start, m_end, 0.0, m_start.distanceTo(m_end)));
    return true;
}

// Takes a and b as distances from the start point. On a line from (0,0,0) to (10,0,0), a = 2 and b
// = 5 give a new line from x = 2 to x = 5. Neither value is clamped, and a larger a reverses the
// direction.
AcDbCurve* AcDbLine::subCurve(double a, double b) const {
    const double len = m_start.distanceTo(m_end);
    // Without length there is no direction to divide out, so callers must expect a null result.
    if (len <= 0.0) return nullptr;
    const AcGeVector3d d = (m_end - m_start) / len;
    AcDbLine* l = new AcDbLine(m_start + d * a, m_start + d * b);
    l->m_normal = m_normal;
    l->m_thickness = m_thickness;
    l->setPropertiesFrom(this);
    return l;
}

Acad::ErrorStatus AcDbLine::getOffsetCurves(double offsetDist, AcDbVoidPtrArray& offsetCurves) const {
    assertReadEnabled();
    const AcGeVector3d d = m_end - m_start;
    if (d.isZeroLength()) return cvdb::kErrDegenerate;
    // A positive distance moves to the right of the direction (seen along
    // the normal): the side a counter-clockwise closed curve grows to.
    AcGeVector3d side = d.crossProduct(m_normal);
    // A line running parallel to its normal has a zero cross product, so some perpendicular stands
    // in for it. In the usual case, direction +X with normal +Z gives side -Y, and a distance of 2
    // puts the new line at y = -2.
    if (side.isZeroLength()) side = d.perpVector();
    side = side.normal() * offsetDist;
    AcDbLine* l = new AcDbLine(m_start + side, m_end + side);
    l->m_normal = m_normal;
    l->m_thickness = m_thickness;
    l->setPropertiesFrom(this);
    // The array holds raw pointers, so the new line becomes the caller's to add to a database or
    // delete.
    offsetCurves.append(l);
    return Acad::eOk;
}

Acad::ErrorStatus AcDbLine::getArea(double& area) const {
    assertReadEnabled();
    area = 0.0;
    return Acad::eOk;
}

Acad::ErrorStatus AcDbLine::transformBy(const AcGeMatrix3d& xform) {
    assertWriteEnabled();
    m_start = xform * m_start;
    m_end = xform * m_end;
    // The length of the transformed normal is the scale along it: doubling everything gives s = 2,
    // so a thickness of 3 becomes 6 and the normal is divided back to unit length. If the matrix
    // flattens the normal to zero, both old values stay.
    const AcGeVector3d n = xform * m_normal;
    const double s = n.length();
    if (s > 0.0) {
        m_thickness *= s;
        m_normal = n / s;
    }
    xDataTransformBy(xform);
    return Acad::eOk;
}

Acad::ErrorStatus AcDbLine::getGeomExtents(AcDbExtents& extents) const {
    assertReadEnabled();
    // Collected in a local box, so the caller's previous extents are replaced, not enlarged.
    AcDbExtents e;
    e.addPoint(m_start);
    e.addPoint(m_end);
    if (m_thickness != 0.0) {
        e.addPoint(m_start + m_normal * m_thickness);
        e.addPoint(m_end + m_normal * m_thickness);
    }
    extents = e;
    return Acad::eOk;
}

Acad::ErrorStatus AcDbLine::getStretchPoints(AcGePoint3dArray& stretchPoints) const {
    assertReadEnabled();
    stretchPoints.append(m_start);
    stretchPoints.append(m_end);
    return Acad::eOk;
}

Acad::ErrorStatus AcDbLine::moveStretchPointsAt(const AcDbIntArray& indices, const AcGeVector3d& offset) {
    assertWriteEnabled();
    for (int i : indices) {
        if (i == 0)
            m_start += offset;
        else if (i == 1)
            m_end += offset;
    }
    return Acad::eOk;
}

Acad::ErrorStatus AcDbLine::getGripPoints(AcGePoint3dArray& gripPoints, AcDbIntArray&, AcDbIntArray&) const {
    assertReadEnabled();
    gripPoints.append(m_start);
    gripPoints.append(m_start + (m_end - m_start) * 0.5);
    gripPoints.append(m_end);
    return Acad::eOk;
}

// Indices follow the order of getGripPoints: 0 start, 1 middle, 2 end. The middle grip shifts both
// ends, which keeps length and direction. Other indices are ignored.
Acad::ErrorStatus AcDbLine::moveGripPointsAt(const AcDbIntArray& indices, const AcGeVector3d& offset) {
    assertWriteEnabled();
    for (int i : indices) {
        if (i == 0)
            m_start += offset;
        else if (i == 1) {
            m_start += offset;
            m_end += offset;
        } else if (i == 2)
            m_end += offset;
    }
    return Acad::eOk;
}

Acad::ErrorStatus AcDbLine::dwgOutFields(AcDbDwgFiler* filer) const {
    assertReadEnabled();
    Acad::ErrorStatus es = AcDbCurve::dwgOutFields(filer);
    if (es != Acad::eOk) return es;
    filer->writeUInt8(kLineVersion);
    // The flags go out ahead of the points because the reader needs them to know what
    // writeNormalThickness stored at the end.
    const Adesk::UInt8 flags = cvdb::normalThicknessFlags(m_normal, m_thickness);
    filer->writeUInt8(flags);
    filer->writePoint3d(m_start);
    filer->writePoint3d(m_end);
    cvdb::writeNormalThickness(filer, flags, m_normal, m_thickness);
    return filer->filerStatus();
}

Acad::ErrorStatus AcDbLine::dwgInFields(AcDbDwgFiler* filer) {
    Acad::ErrorStatus es = AcDbCurve::dwgInFields(filer);
    if (es != Acad::eOk) return es;
    // Checked before any field of the line is read, so a record of another version leaves the
    // points as they were.
    if (cvdb::isOtherVersion(filer, kLineVersion)) return Acad::eInvalidDwgVersion;
    Adesk::UInt8 flags = 0;
    filer->readUInt8(&flags);
    filer->readPoint3d(&m_start);
    filer->readPoint3d(&m_end);
    cvdb::readNormalThickness(filer, flags, m_normal, m_thickness);
    return filer->filerStatus();
}

Acad::ErrorStatus AcDbLine::dxfOutFields(AcDbDxfFiler* filer) const {
    assertReadEnabled();
    Acad::ErrorStatus es = AcDbCurve::dxfOutFields(filer);
    if (es != Acad::eOk) return es;
    filer->writeString(AcDb::kDxfSubclass, L"AcDbLine");
    // Group 39 is left out at zero thickness, whereas the normal is written every time.
    if (m_thickness != 0.0) filer->writeDouble(39, m_thickness);
    filer->writePoint3d(10, m_start);
    filer->writePoint3d(11, m_end);
    filer->writeVector3d(210, m_normal);
    return filer->filerStatus();
}
