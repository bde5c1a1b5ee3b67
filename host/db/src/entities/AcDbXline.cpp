/*
 * Implements a line without end in both directions and a ray that starts at its base point, both
 * stored as a base point and a direction. The direction is kept at unit length by the setter and
 * the geometry edits, which makes a curve parameter equal to the distance from the base. Both
 * classes share nearly all the code, with isRay() deciding whether negative parameters exist and
 * which class a derived curve gets. Only DXF output is separate for the ray.
 */
#include "db/AcDbXline.h"

#include <cmath>

#include "EntityGeometry.h"
#include "RxClassRegistry.h"
#include "db/AcDbDwgFiler.h"
#include "db/AcDbDxfFiler.h"
#include "db/AcDbLine.h"

ACDB_BUILTIN_DEFINE_MEMBERS(AcDbXline, AcDbCurve, ACDB_MAKE_FN(AcDbXline), L"XLINE")
ACDB_BUILTIN_DEFINE_MEMBERS(AcDbRay, AcDbXline, ACDB_MAKE_FN(AcDbRay), L"RAY")

namespace {
constexpr Adesk::UInt8 kXlineVersion = 1;
}

AcDbXline::AcDbXline() = default;
AcDbXline::~AcDbXline() = default;
AcDbRay::AcDbRay() = default;
AcDbRay::~AcDbRay() = default;

AcGePoint3d AcDbXline::basePoint() const {
    assertReadEnabled();
    return m_base;
}

void AcDbXline::setBasePoint(const AcGePoint3d& point) {
    assertWriteEnabled();
    m_base = point;
}

AcGeVector3d AcDbXline::unitDir() const {
    assertReadEnabled();
    return m_dir;
}

Acad::ErrorStatus AcDbXline::setUnitDir(const AcGeVector3d& dir) {
    if (dir.isZeroLength()) return Acad::eInvalidInput;
    assertWriteEnabled();
    // The parameter methods rely on unit length: (0, 3, 4) is stored as (0, 0.6, 0.8).
    m_dir = dir.normal();
    return Acad::eOk;
}

Acad::ErrorStatus AcDbXline::getStartParam(double& param) const {
    assertReadEnabled();
    // A ray starts at parameter 0; an xline has no start, so param is left untouched.
    if (!isRay()) return Acad::eNotApplicable;
    param = 0.0;
    return Acad::eOk;
}

Acad::ErrorStatus AcDbXline::getEndParam(double&) const {
    return Acad::eNotApplicable;
}

Acad::ErrorStatus AcDbXline::getStartPoint(AcGePoint3d& point) const {
    assertReadEnabled();
    if (!isRay()) return Acad::eNotApplicable;
    point = m_base;
    return Acad::eOk;
}

Acad::ErrorStatus AcDbXline::getEndPoint(AcGePoint3d&) const {
    return Acad::eNotApplicable;
}

Acad::ErrorStatus AcDbXline::getPointAtParam(double param, AcGePoint3d& point) const {
    assertReadEnabled();
    // With base (1, 0, 0) along X, parameter 5 gives (6, 0, 0). Parameter -5 gives (-4, 0, 0) on
    // an xline but is refused on a ray.
    if (!std::isfinite(param) || (isRay() && param < 0.0)) return Acad::eInvalidInput;
    point = m_base + m_dir * param;
    return Acad::eOk;
}

Acad::ErrorStatus AcDbXline::getParamAtPoint(const AcGePoint3d& point, double& param) const {
    assertReadEnabled();
    // Projects the point onto the line, then checks that the foot lies close to it. From the
    // origin along X, (3, 0, 0) gives 3, while (3, 1, 0) is 1 away from its foot and is refused.
    const double t = (point - m_base).dotProduct(m_dir);
    if ((m_base + m_dir * t).distanceTo(point) > std::max(AcGeContext::gTol.equalPoint(), 1e-9) * 10.0)
        return Acad::eInvalidInput;
    // Allows a ray's base point to come out slightly negative through rounding.
    if (isRay() && t < -AcGeContext::gTol.equalPoint()) return Acad::eInvalidInput;
    param = t;
    return Acad::eOk;
}

Acad::ErrorStatus AcDbXline::getDistAtParam(double param, double& dist) const {
    assertReadEnabled();
    if (!std::isfinite(param) || (isRay() && param < 0.0)) return Acad::eInvalidInput;
    // Holds because the direction has unit length. On an xline the distance is signed, negative
    // behind the base.
    dist = param;
    return Acad::eOk;
}

Acad::ErrorStatus AcDbXline::getParamAtDist(double dist, double& param) const {
    assertReadEnabled();
    if (!std::isfinite(dist) || (isRay() && dist < 0.0)) return Acad::eInvalidInput;
    param = dist;
    return Acad::eOk;
}

Acad::ErrorStatus AcDbXline::getFirstDeriv(double param, AcGeVector3d& firstDeriv) const {
    assertReadEnabled();
    if (!std::isfinite(param)) return Acad::eInvalidInput;
    firstDeriv = m_dir;
    return Acad::eOk;
}

bool AcDbXline::buildPath(cvdb::CurvePath& path) const {
    assertReadEnabled();
    // One unit-long piece stands for the whole curve, its own parameter equal to the curve's. The
    // extension flags below make path queries treat it as unbounded, at the start only for an
    // xline.
    cvdb::CurvePiece p = cvdb::CurvePiece::seg(m_base, m_base + m_dir, 0.0, 1.0);
    p.extStart = !isRay();
    p.extEnd = true;
    path.add(p);
    return true;
}

AcDbCurve* AcDbXline::subCurve(double a, double b) const {
    // A bounded stretch is a plain line: a = 2 and b = 5 give one of length 3. The caller receives
    // a new object.
    AcDbLine* l = new AcDbLine(m_base + m_dir * a, m_base + m_dir * b);
    l->setPropertiesFrom(this);
    return l;
}

Acad::ErrorStatus AcDbXline::getOffsetCurves(double offsetDist, AcDbVoidPtrArray& offsetCurves) const {
    assertReadEnabled();
    // A positive distance goes to the right as seen from above: along X the side is (0, -1, 0), so
    // an offset of 2 moves the base from the origin to (0, -2, 0).
    AcGeVector3d side = m_dir.crossProduct(AcGeVector3d::kZAxis);
    // A line parallel to Z gives a zero cross product, so any perpendicular has to serve.
    if (side.isZeroLength()) side = m_dir.perpVector();
    AcDbXline* x = isRay() ? new AcDbRay() : new AcDbXline();
    x->m_base = m_base + side.normal() * offsetDist;
    x->m_dir = m_dir;
    x->setPropertiesFrom(this);
    offsetCurves.append(x);
    return Acad::eOk;
}

Acad::ErrorStatus AcDbXline::getOrthoProjectedCurve(const AcGePlane& plane,
                                                    AcDbCurve*& projectedCurve) const {
    assertReadEnabled();
    projectedCurve = nullptr;
    const AcGeVector3d n = cvdb::unitNormal(plane.normal());
    // Removes the part along the plane's normal. On the XY plane (0.6, 0, 0.8) leaves (0.6, 0, 0),
    // which is normalised below to (1, 0, 0).
    const AcGeVector3d d = m_dir - n * m_dir.dotProduct(n);
    // A line perpendicular to the plane would shrink to a point; projectedCurve then stays null.
    if (d.isZeroLength(AcGeTol(1e-12, 1e-12))) return Acad::eNotApplicable;
    AcDbXline* x = isRay() ? new AcDbRay() : new AcDbXline();
    x->m_base = m_base - n * (m_base - plane.pointOnPlane()).dotProduct(n);
    x->m_dir = d.normal();
    x->setPropertiesFrom(this);
    projectedCurve = x;
    return Acad::eOk;
}

Acad::ErrorStatus AcDbXline::getArea(double& area) const {
    area = 0.0;
    return Acad::eOk;
}

Acad::ErrorStatus AcDbXline::transformBy(const AcGeMatrix3d& xform) {
    // As a vector the direction ignores translation, so a pure move shifts only the base. Uneven
    // scaling is fine here, since a line stays a line, but a matrix that flattens the direction to
    // nothing is refused before any change.
    const AcGeVector3d d = xform * m_dir;
    if (d.isZeroLength()) return Acad::eInvalidInput;
    assertWriteEnabled();
    m_base = xform * m_base;
    m_dir = d.normal();
    xDataTransformBy(xform);
    return Acad::eOk;
}

Acad::ErrorStatus AcDbXline::getGeomExtents(AcDbExtents&) const {
    // An unbounded curve fits in no box.
    return Acad::eInvalidExtents;
}

Acad::ErrorStatus AcDbXline::getStretchPoints(AcGePoint3dArray& stretchPoints) const {
    assertReadEnabled();
    stretchPoints.append(m_base);
    return Acad::eOk;
}

Acad::ErrorStatus AcDbXline::moveStretchPointsAt(const AcDbIntArray& indices, const AcGeVector3d& offset) {
    assertWriteEnabled();
    for (int i : indices)
        if (i == 0) m_base += offset;
    return Acad::eOk;
}

Acad::ErrorStatus AcDbXline::getGripPoints(AcGePoint3dArray& gripPoints, AcDbIntArray&, AcDbIntArray&) const {
    assertReadEnabled();
    gripPoints.append(m_base);
    // The second grip, one unit along, exists to turn the line; index 1 in moveGripPointsAt refers
    // to it.
    gripPoints.append(m_base + m_dir);
    return Acad::eOk;
}

Acad::ErrorStatus AcDbXline::moveGripPointsAt(const AcDbIntArray& indices, const AcGeVector3d& offset) {
    assertWriteEnabled();
    for (int i : indices) {
        if (i == 0) {
            m_base += offset;
        } else if (i == 1) {
            const AcGeVector3d d = m_dir + offset;
            // The grip sets only the direction: (1, 0, 0) dragged by (0, 1, 0) becomes about
            // (0.707, 0.707, 0). Dragged onto the base it gives no direction, so the old one
            // stays.
            if (!d.isZeroLength()) m_dir = d.normal();
        }
    }
    return Acad::eOk;
}

Acad::ErrorStatus AcDbXline::dwgOutFields(AcDbDwgFiler* filer) const {
    assertReadEnabled();
    Acad::ErrorStatus es = AcDbCurve::dwgOutFields(filer);
    if (es != Acad::eOk) return es;
    // The layout is the same for rays and xlines and must match dwgInFields in order and type.
    filer->writeUInt8(kXlineVersion);
    filer->writePoint3d(m_base);
    filer->writeVector3d(m_dir);
    return filer->filerStatus();
}

Acad::ErrorStatus AcDbXline::dwgInFields(AcDbDwgFiler* filer) {
    Acad::ErrorStatus es = AcDbCurve::dwgInFields(filer);
    if (es != Acad::eOk) return es;
    if (cvdb::isOtherVersion(filer, kXlineVersion)) return Acad::eInvalidDwgVersion;
    filer->readPoint3d(&m_base);
    filer->readVector3d(&m_dir);
    // A stored zero direction would leave every parameter at the base point, so X takes its place,
    // but only once the reads have succeeded.
    if (filer->filerStatus() == Acad::eOk && m_dir.isZeroLength()) m_dir = AcGeVector3d::kXAxis;
    return filer->filerStatus();
}

Acad::ErrorStatus AcDbXline::dxfOutFields(AcDbDxfFiler* filer) const {
    assertReadEnabled();
    Acad::ErrorStatus es = AcDbCurve::dxfOutFields(filer);
    if (es != Acad::eOk) return es;
    filer->writeString(AcDb::kDxfSubclass, L"AcDbXline");
    filer->writePoint3d(10, m_base);
    filer->writeVector3d(11, m_dir);
    return filer->filerStatus();
}

Acad::ErrorStatus AcDbRay::dxfOutFields(AcDbDxfFiler* filer) const {
    assertReadEnabled();
    // Calls AcDbCurve directly, past the parent AcDbXline, whose version would put its own
    // subclass marker into the ray's record.
    Acad::ErrorStatus es = AcDbCurve::dxfOutFields(filer);
    if (es != Acad::eOk) return es;
    filer->writeString(AcDb::kDxfSubclass, L"AcDbRay");
    filer->writePoint3d(10, m_base);
    filer->writeVector3d(11, m_dir);
    return filer->filerStatus();
}
