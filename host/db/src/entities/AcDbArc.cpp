/*
 * Keeps a circular arc as a centre, a normal, a radius and two angles measured counterclockwise
 * about that normal, and edits, draws and stores it in that form. The angles count from the plane
 * axes that the normal yields, so a change of normal changes what they mean. Constructors, setters
 * and the DWG reader pass angles through normAngle, and totalAngle turns the pair into a sweep
 * that drawing, path building and the grips share. Stretching refits the circle through three
 * points, while grip edits of the ends are handed on to the stretch code.
 */
#include "db/AcDbArc.h"

#include <cmath>

#include "EntityGeometry.h"
#include "RxClassRegistry.h"
#include "db/AcDbDwgFiler.h"
#include "db/AcGi.h"
#include "db/AcDbDxfFiler.h"

ACDB_BUILTIN_DEFINE_MEMBERS(AcDbArc, AcDbCurve, ACDB_MAKE_FN(AcDbArc), L"ARC")

namespace {
constexpr Adesk::UInt8 kArcVersion = 1;
}

AcDbArc::AcDbArc() = default;
AcDbArc::AcDbArc(const AcGePoint3d& center, double radius, double startAngle, double endAngle)
    : m_center(center), m_radius(radius), m_start(cvdb::normAngle(startAngle)),
      m_end(cvdb::normAngle(endAngle)) {}
AcDbArc::AcDbArc(const AcGePoint3d& center, const AcGeVector3d& normal, double radius, double startAngle,
                 double endAngle)
    : m_center(center), m_normal(cvdb::unitNormal(normal)), m_radius(radius),
      m_start(cvdb::normAngle(startAngle)), m_end(cvdb::normAngle(endAngle)) {}
AcDbArc::~AcDbArc() = default;

Adesk::Boolean AcDbArc::subWorldDraw(AcGiWorldDraw* mode) {
    assertReadEnabled();
    if (mode && m_radius > 0.0)
        mode->geometry().circularArc(m_center, m_radius, m_normal, cvdb::ocsDirection(m_start, m_normal),
                                     totalAngle(), kAcGiArcSimple);
    return true;
}

AcGePoint3d AcDbArc::center() const {
    assertReadEnabled();
    return m_center;
}

Acad::ErrorStatus AcDbArc::setCenter(const AcGePoint3d& center) {
    assertWriteEnabled();
    m_center = center;
    return Acad::eOk;
}

double AcDbArc::radius() const {
    assertReadEnabled();
    return m_radius;
}

Acad::ErrorStatus AcDbArc::setRadius(double radius) {
    // Written as a negated test so that NaN is refused together with zero and negative values. The
    // check comes before assertWriteEnabled, so a refused radius leaves the arc untouched.
    if (!(radius > 0.0) || !std::isfinite(radius)) return Acad::eInvalidInput;
    assertWriteEnabled();
    m_radius = radius;
    return Acad::eOk;
}

AcGeVector3d AcDbArc::normal() const {
    assertReadEnabled();
    return m_normal;
}

Acad::ErrorStatus AcDbArc::setNormal(const AcGeVector3d& normal) {
    if (normal.isZeroLength()) return Acad::eInvalidInput;
    assertWriteEnabled();
    m_normal = normal.normal();
    return Acad::eOk;
}

double AcDbArc::startAngle() const {
    assertReadEnabled();
    return m_start;
}

Acad::ErrorStatus AcDbArc::setStartAngle(double angle) {
    if (!std::isfinite(angle)) return Acad::eInvalidInput;
    assertWriteEnabled();
    m_start = cvdb::normAngle(angle);
    return Acad::eOk;
}

double AcDbArc::endAngle() const {
    assertReadEnabled();
    return m_end;
}

Acad::ErrorStatus AcDbArc::setEndAngle(double angle) {
    if (!std::isfinite(angle)) return Acad::eInvalidInput;
    assertWriteEnabled();
    m_end = cvdb::normAngle(angle);
    return Acad::eOk;
}

double AcDbArc::thickness() const {
    assertReadEnabled();
    return m_thickness;
}

Acad::ErrorStatus AcDbArc::setThickness(double thickness) {
    assertWriteEnabled();
    m_thickness = thickness;
    return Acad::eOk;
}

double AcDbArc::totalAngle() const {
    assertReadEnabled();
    // Relies on both angles lying within one turn. From 270 to 90 degrees the difference is -180,
    // which becomes a sweep of 180. Equal angles give 0, which becomes a full turn, so the sweep
    // is never zero.
    const double sweep = m_end - m_start;
    return sweep > 0.0 ? sweep : sweep + AcGe::kTwoPi;
}

bool AcDbArc::buildPath(cvdb::CurvePath& path) const {
    assertReadEnabled();
    if (!(m_radius > 0.0)) return false;
    // The end is given as start plus sweep and not as m_end, so it stays above the start when the
    // arc crosses angle zero: 270 to 90 degrees goes out as 270 to 450.
    path.add(cvdb::arcPiece(m_center, m_radius, m_normal, m_start, m_start + totalAngle()));
    return true;
}

AcDbCurve* AcDbArc::subCurve(double a, double b) const {
    // Here a and b are angles; the constructor wraps them, so a value past a full turn, as
    // buildPath can hand out, is accepted.
    AcDbArc* arc = new AcDbArc(m_center, m_normal, m_radius, a, b);
    arc->m_thickness = m_thickness;
    arc->setPropertiesFrom(this);
    return arc;
}

Acad::ErrorStatus AcDbArc::getOffsetCurves(double offsetDist, AcDbVoidPtrArray& offsetCurves) const {
    assertReadEnabled();
    // A positive distance grows the arc and a negative one shrinks it. With radius 5, an offset of
    // -2 gives 3, while -5 gives 0 and is refused. The appended arc is a new object that nothing
    // here keeps, so the caller has to take it over.
    const double r = m_radius + offsetDist;
    if (!(r > 0.0)) return Acad::eInvalidInput;
    AcDbArc* arc = new AcDbArc(m_center, m_normal, r, m_start, m_end);
    arc->m_thickness = m_thickness;
    arc->setPropertiesFrom(this);
    offsetCurves.append(arc);
    return Acad::eOk;
}

Acad::ErrorStatus AcDbArc::transformBy(const AcGeMatrix3d& xform) {
    if (!cvdb::isUniform(xform)) return cvdb::kErrNonUniform;
    assertWriteEnabled();
    const double s = cvdb::uniformScale(xform);
    AcGeVector3d x, y;
    cvdb::planeAxes(m_normal, x, y);
    // Both end points must be taken from the old centre, normal, radius and angles, before the
    // lines below overwrite them.
    const AcGePoint3d sp = xform * (m_center + (x * std::cos(m_start) + y * std::sin(m_start)) * m_radius);
    const AcGePoint3d ep = xform * (m_center + (x * std::cos(m_end) + y * std::sin(m_end)) * m_radius);
    m_center = xform * m_center;
    m_normal = cvdb::unitNormal(xform * m_normal);
    m_radius *= s;
    m_thickness *= s;
    // The angles are measured again because the new normal may bring other plane axes, and a turn
    // about the normal shifts them: after a quarter turn about Z, a start of 0 becomes 90 degrees.
    const double a0 = cvdb::ocsAngle(sp - m_center, m_normal), a1 = cvdb::ocsAngle(ep - m_center, m_normal);
    // A mirroring turns the arc the other way round about its normal: the
    // old end becomes the new start.
    if (cvdb::isMirroring(xform)) {
        m_start = a1;
        m_end = a0;
    } else {
        m_start = a0;
        m_end = a1;
    }
    xDataTransformBy(xform);
    return Acad::eOk;
}

Acad::ErrorStatus AcDbArc::getTransformedCopy(const AcGeMatrix3d& xform, AcDbEntity*& pEnt) const {
    // A non-uniform matrix does not keep a circle round, so transformBy refuses it and the copy
    // has to be built as a transformed curve instead.
    if (cvdb::isUniform(xform)) return AcDbCurve::getTransformedCopy(xform, pEnt);
    return cvdb::transformedCurveCopy(this, xform, pEnt);
}

Acad::ErrorStatus AcDbArc::getStretchPoints(AcGePoint3dArray& stretchPoints) const {
    assertReadEnabled();
    AcGePoint3d a, b;
    // The order sets the indices that moveStretchPointsAt expects: 0 is the start and 1 the end.
    getStartPoint(a);
    getEndPoint(b);
    stretchPoints.append(a);
    stretchPoints.append(b);
    return Acad::eOk;
}

Acad::ErrorStatus AcDbArc::moveStretchPointsAt(const AcDbIntArray& indices, const AcGeVector3d& offset) {
    assertWriteEnabled();
    bool moveStart = false, moveEnd = false;
    for (int i : indices) {
        if (i == 0) moveStart = true;
        if (i == 1) moveEnd = true;
    }
    // With both ends chosen the arc keeps its shape and only the centre moves; a refit through the
    // old middle point would bend it.
    if (moveStart && moveEnd) {
        m_center += offset;
        return Acad::eOk;
    }
    if (!moveStart && !moveEnd) return Acad::eOk;
    // One end moves: the arc through the moved end, the old middle point and
    // the other end.
    AcGeVector3d x, y;
    cvdb::planeAxes(m_normal, x, y);
    const double mid = m_start + 0.5 * totalAngle();
    const AcGePoint3d pm = m_center + (x * std::cos(mid) + y * std::sin(mid)) * m_radius;
    AcGePoint3d ps = m_center + (x * std::cos(m_start) + y * std::sin(m_start)) * m_radius;
    AcGePoint3d pe = m_center + (x * std::cos(m_end) + y * std::sin(m_end)) * m_radius;
    if (moveStart) ps += offset;
    if (moveEnd) pe += offset;
    // Circle through three points in the arc's plane.
    const AcGePoint3d a = cvdb::wcsToOcs(ps, m_normal), b = cvdb::wcsToOcs(pm, m_normal),
                      c = cvdb::wcsToOcs(pe, m_normal);
    const double d = 2.0 * (a.x * (b.y - c.y) + b.x * (c.y - a.y) + c.x * (a.y - b.y));
    // The divisor d is zero when the three points lie on one line and no circle exists; returning
    // here leaves the arc as it was. Example: a unit half circle from 0 to 180 degrees whose start
    // moves from (1,0) to (2,0) gives the points (2,0), (0,1), (-1,0), so d = 6, the centre is
    // (0.5,-0.5) and the radius is the square root of 2.5.
    if (std::fabs(d) < 1e-12) return Acad::eInvalidInput;
    const double a2 = a.x * a.x + a.y * a.y, b2 = b.x * b.x + b.y * b.y, c2 = c.x * c.x + c.y * c.y;
    const double ux = (a2 * (b.y - c.y) + b2 * (c.y - a.y) + c2 * (a.y - b.y)) / d;
    const double uy = (a2 * (c.x - b.x) + b2 * (a.x - c.x) + c2 * (b.x - a.x)) / d;
    const AcGePoint3d centre = cvdb::ocsToWcs(AcGePoint3d(ux, uy, a.z), m_normal);
    m_center = centre;
    m_radius = centre.distanceTo(ps);
    double s0 = cvdb::ocsAngle(ps - centre, m_normal), s1 = cvdb::ocsAngle(pe - centre, m_normal);
    // Keep the middle point on the arc: when it is not inside the sweep from
    // start to end, the arc runs the other way.
    const double sm = cvdb::ocsAngle(pm - centre, m_normal);
    const double sweep = cvdb::normAngle(s1 - s0), toMid = cvdb::normAngle(sm - s0);
    // In the same example the angles are about 18.4, 108.4 and 161.6 degrees: toMid is 90, sweep
    // is about 143.1, and nothing is swapped.
    if (toMid > sweep) std::swap(s0, s1);
    m_start = s0;
    m_end = s1;
    return Acad::eOk;
}

Acad::ErrorStatus AcDbArc::getGripPoints(AcGePoint3dArray& gripPoints, AcDbIntArray&, AcDbIntArray&) const {
    assertReadEnabled();
    AcGeVector3d x, y;
    cvdb::planeAxes(m_normal, x, y);
    const double mid = m_start + 0.5 * totalAngle();
    // Grip order is start, middle, end, centre; moveGripPointsAt depends on these positions.
    gripPoints.append(m_center + (x * std::cos(m_start) + y * std::sin(m_start)) * m_radius);
    gripPoints.append(m_center + (x * std::cos(mid) + y * std::sin(mid)) * m_radius);
    gripPoints.append(m_center + (x * std::cos(m_end) + y * std::sin(m_end)) * m_radius);
    gripPoints.append(m_center);
    return Acad::eOk;
}

Acad::ErrorStatus AcDbArc::moveGripPointsAt(const AcDbIntArray& indices, const AcGeVector3d& offset) {
    assertWriteEnabled();
    for (int i : indices) {
        if (i == 3) {
            m_center += offset;
        } else if (i == 0 || i == 2) {
            AcDbIntArray one;
            // Grips 0 and 2 become stretch indices 0 and 1. Passing one index at a time makes each
            // end refit the arc by itself, where both together would move it whole.
            one.append(i == 0 ? 0 : 1);
            moveStretchPointsAt(one, offset);
        }
    }
    return Acad::eOk;
}

Acad::ErrorStatus AcDbArc::dwgOutFields(AcDbDwgFiler* filer) const {
    assertReadEnabled();
    Acad::ErrorStatus es = AcDbCurve::dwgOutFields(filer);
    if (es != Acad::eOk) return es;
    filer->writeUInt8(kArcVersion);
    filer->writePoint3d(m_center);
    filer->writeVector3d(m_normal);
    filer->writeDouble(m_radius);
    filer->writeDouble(m_start);
    filer->writeDouble(m_end);
    filer->writeDouble(m_thickness);
    return filer->filerStatus();
}

Acad::ErrorStatus AcDbArc::dwgInFields(AcDbDwgFiler* filer) {
    Acad::ErrorStatus es = AcDbCurve::dwgInFields(filer);
    if (es != Acad::eOk) return es;
    // The fields follow in the exact order dwgOutFields wrote them, so both methods and the
    // version constant have to change together.
    if (cvdb::isOtherVersion(filer, kArcVersion)) return Acad::eInvalidDwgVersion;
    filer->readPoint3d(&m_center);
    filer->readVector3d(&m_normal);
    filer->readDouble(&m_radius);
    filer->readDouble(&m_start);
    filer->readDouble(&m_end);
    filer->readDouble(&m_thickness);
    // Stored angles are wrapped again, since totalAngle adds at most one turn.
    m_start = cvdb::normAngle(m_start);
    m_end = cvdb::normAngle(m_end);
    return filer->filerStatus();
}

Acad::ErrorStatus AcDbArc::dxfOutFields(AcDbDxfFiler* filer) const {
    assertReadEnabled();
    Acad::ErrorStatus es = AcDbCurve::dxfOutFields(filer);
    if (es != Acad::eOk) return es;
    filer->writeString(AcDb::kDxfSubclass, L"AcDbCircle");
    if (m_thickness != 0.0) filer->writeDouble(39, m_thickness);
    // DXF holds an arc's centre in the coordinates of its own plane, with the normal in group 210.
    // For a normal of (0,0,-1), the centre (5,2,0) is written as (-5,2,0).
    filer->writePoint3d(10, cvdb::wcsToOcs(m_center, m_normal));
    filer->writeDouble(40, m_radius);
    filer->writeVector3d(210, m_normal);
    filer->writeString(AcDb::kDxfSubclass, L"AcDbArc");
    filer->writeDouble(50, cvdb::toDegrees(m_start));
    filer->writeDouble(51, cvdb::toDegrees(m_end));
    return filer->filerStatus();
}
