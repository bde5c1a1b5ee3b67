#include "db/AcDbArc.h"

#include <cmath>

#include "EntityGeometry.h"
#include "RxClassRegistry.h"
#include "db/AcDbDwgFiler.h"
#include "db/AcDbDxfFiler.h"

ACDB_BUILTIN_DEFINE_MEMBERS(AcDbArc, AcDbCurve, ACDB_MAKE_FN(AcDbArc), L"ARC")

namespace {
constexpr Adesk::UInt8 kVersion = 1;
}

AcDbArc::AcDbArc() = default;
AcDbArc::AcDbArc(const AcGePoint3d& center, double radius, double startAngle, double endAngle)
    : mCenter(center), mRadius(radius), mStart(cvdb::normAngle(startAngle)), mEnd(cvdb::normAngle(endAngle)) {
}
AcDbArc::AcDbArc(const AcGePoint3d& center, const AcGeVector3d& normal, double radius, double startAngle,
                 double endAngle)
    : mCenter(center), mNormal(cvdb::unitNormal(normal)), mRadius(radius),
      mStart(cvdb::normAngle(startAngle)), mEnd(cvdb::normAngle(endAngle)) {}
AcDbArc::~AcDbArc() = default;

AcGePoint3d AcDbArc::center() const {
    assertReadEnabled();
    return mCenter;
}

Acad::ErrorStatus AcDbArc::setCenter(const AcGePoint3d& center) {
    assertWriteEnabled();
    mCenter = center;
    return Acad::eOk;
}

double AcDbArc::radius() const {
    assertReadEnabled();
    return mRadius;
}

Acad::ErrorStatus AcDbArc::setRadius(double radius) {
    if (!(radius > 0.0) || !std::isfinite(radius)) return Acad::eInvalidInput;
    assertWriteEnabled();
    mRadius = radius;
    return Acad::eOk;
}

AcGeVector3d AcDbArc::normal() const {
    assertReadEnabled();
    return mNormal;
}

Acad::ErrorStatus AcDbArc::setNormal(const AcGeVector3d& normal) {
    if (normal.isZeroLength()) return Acad::eInvalidInput;
    assertWriteEnabled();
    mNormal = normal.normal();
    return Acad::eOk;
}

double AcDbArc::startAngle() const {
    assertReadEnabled();
    return mStart;
}

Acad::ErrorStatus AcDbArc::setStartAngle(double angle) {
    if (!std::isfinite(angle)) return Acad::eInvalidInput;
    assertWriteEnabled();
    mStart = cvdb::normAngle(angle);
    return Acad::eOk;
}

double AcDbArc::endAngle() const {
    assertReadEnabled();
    return mEnd;
}

Acad::ErrorStatus AcDbArc::setEndAngle(double angle) {
    if (!std::isfinite(angle)) return Acad::eInvalidInput;
    assertWriteEnabled();
    mEnd = cvdb::normAngle(angle);
    return Acad::eOk;
}

double AcDbArc::thickness() const {
    assertReadEnabled();
    return mThickness;
}

Acad::ErrorStatus AcDbArc::setThickness(double thickness) {
    assertWriteEnabled();
    mThickness = thickness;
    return Acad::eOk;
}

double AcDbArc::totalAngle() const {
    assertReadEnabled();
    const double sweep = mEnd - mStart;
    return sweep > 0.0 ? sweep : sweep + AcGe::kTwoPi;
}

bool AcDbArc::buildPath(cvdb::CurvePath& path) const {
    assertReadEnabled();
    if (!(mRadius > 0.0)) return false;
    path.add(cvdb::arcPiece(mCenter, mRadius, mNormal, mStart, mStart + totalAngle()));
    return true;
}

AcDbCurve* AcDbArc::subCurve(double a, double b) const {
    AcDbArc* arc = new AcDbArc(mCenter, mNormal, mRadius, a, b);
    arc->mThickness = mThickness;
    arc->setPropertiesFrom(this);
    return arc;
}

Acad::ErrorStatus AcDbArc::getOffsetCurves(double offsetDist, AcDbVoidPtrArray& offsetCurves) const {
    assertReadEnabled();
    const double r = mRadius + offsetDist;
    if (!(r > 0.0)) return Acad::eInvalidInput;
    AcDbArc* arc = new AcDbArc(mCenter, mNormal, r, mStart, mEnd);
    arc->mThickness = mThickness;
    arc->setPropertiesFrom(this);
    offsetCurves.append(arc);
    return Acad::eOk;
}

Acad::ErrorStatus AcDbArc::transformBy(const AcGeMatrix3d& xform) {
    if (!cvdb::isUniform(xform)) return cvdb::kErrNonUniform;
    assertWriteEnabled();
    const double s = cvdb::uniformScale(xform);
    AcGeVector3d x, y;
    cvdb::planeAxes(mNormal, x, y);
    const AcGePoint3d sp = xform * (mCenter + (x * std::cos(mStart) + y * std::sin(mStart)) * mRadius);
    const AcGePoint3d ep = xform * (mCenter + (x * std::cos(mEnd) + y * std::sin(mEnd)) * mRadius);
    mCenter = xform * mCenter;
    mNormal = cvdb::unitNormal(xform * mNormal);
    mRadius *= s;
    mThickness *= s;
    const double a0 = cvdb::ocsAngle(sp - mCenter, mNormal), a1 = cvdb::ocsAngle(ep - mCenter, mNormal);
    // A mirroring turns the arc the other way round about its normal: the
    // old end becomes the new start.
    if (cvdb::isMirroring(xform)) {
        mStart = a1;
        mEnd = a0;
    } else {
        mStart = a0;
        mEnd = a1;
    }
    xDataTransformBy(xform);
    return Acad::eOk;
}

Acad::ErrorStatus AcDbArc::getTransformedCopy(const AcGeMatrix3d& xform, AcDbEntity*& pEnt) const {
    if (cvdb::isUniform(xform)) return AcDbCurve::getTransformedCopy(xform, pEnt);
    return cvdb::transformedCurveCopy(this, xform, pEnt);
}

Acad::ErrorStatus AcDbArc::getStretchPoints(AcGePoint3dArray& stretchPoints) const {
    assertReadEnabled();
    AcGePoint3d a, b;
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
    if (moveStart && moveEnd) {
        mCenter += offset;
        return Acad::eOk;
    }
    if (!moveStart && !moveEnd) return Acad::eOk;
    // One end moves: the arc through the moved end, the old middle point and
    // the other end.
    AcGeVector3d x, y;
    cvdb::planeAxes(mNormal, x, y);
    const double mid = mStart + 0.5 * totalAngle();
    const AcGePoint3d pm = mCenter + (x * std::cos(mid) + y * std::sin(mid)) * mRadius;
    AcGePoint3d ps = mCenter + (x * std::cos(mStart) + y * std::sin(mStart)) * mRadius;
    AcGePoint3d pe = mCenter + (x * std::cos(mEnd) + y * std::sin(mEnd)) * mRadius;
    if (moveStart) ps += offset;
    if (moveEnd) pe += offset;
    // Circle through three points in the arc's plane.
    const AcGePoint3d a = cvdb::wcsToOcs(ps, mNormal), b = cvdb::wcsToOcs(pm, mNormal),
                      c = cvdb::wcsToOcs(pe, mNormal);
    const double d = 2.0 * (a.x * (b.y - c.y) + b.x * (c.y - a.y) + c.x * (a.y - b.y));
    if (std::fabs(d) < 1e-12) return Acad::eInvalidInput;
    const double a2 = a.x * a.x + a.y * a.y, b2 = b.x * b.x + b.y * b.y, c2 = c.x * c.x + c.y * c.y;
    const double ux = (a2 * (b.y - c.y) + b2 * (c.y - a.y) + c2 * (a.y - b.y)) / d;
    const double uy = (a2 * (c.x - b.x) + b2 * (a.x - c.x) + c2 * (b.x - a.x)) / d;
    const AcGePoint3d centre = cvdb::ocsToWcs(AcGePoint3d(ux, uy, a.z), mNormal);
    mCenter = centre;
    mRadius = centre.distanceTo(ps);
    double s0 = cvdb::ocsAngle(ps - centre, mNormal), s1 = cvdb::ocsAngle(pe - centre, mNormal);
    // Keep the middle point on the arc: when it is not inside the sweep from
    // start to end, the arc runs the other way.
    const double sm = cvdb::ocsAngle(pm - centre, mNormal);
    const double sweep = cvdb::normAngle(s1 - s0), toMid = cvdb::normAngle(sm - s0);
    if (toMid > sweep) std::swap(s0, s1);
    mStart = s0;
    mEnd = s1;
    return Acad::eOk;
}

Acad::ErrorStatus AcDbArc::getGripPoints(AcGePoint3dArray& gripPoints, AcDbIntArray&, AcDbIntArray&) const {
    assertReadEnabled();
    AcGeVector3d x, y;
    cvdb::planeAxes(mNormal, x, y);
    const double mid = mStart + 0.5 * totalAngle();
    gripPoints.append(mCenter + (x * std::cos(mStart) + y * std::sin(mStart)) * mRadius);
    gripPoints.append(mCenter + (x * std::cos(mid) + y * std::sin(mid)) * mRadius);
    gripPoints.append(mCenter + (x * std::cos(mEnd) + y * std::sin(mEnd)) * mRadius);
    gripPoints.append(mCenter);
    return Acad::eOk;
}

Acad::ErrorStatus AcDbArc::moveGripPointsAt(const AcDbIntArray& indices, const AcGeVector3d& offset) {
    assertWriteEnabled();
    for (int i : indices) {
        if (i == 3) {
            mCenter += offset;
        } else if (i == 0 || i == 2) {
            AcDbIntArray one;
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
    filer->writeUInt8(kVersion);
    filer->writePoint3d(mCenter);
    filer->writeVector3d(mNormal);
    filer->writeDouble(mRadius);
    filer->writeDouble(mStart);
    filer->writeDouble(mEnd);
    filer->writeDouble(mThickness);
    return filer->filerStatus();
}

Acad::ErrorStatus AcDbArc::dwgInFields(AcDbDwgFiler* filer) {
    Acad::ErrorStatus es = AcDbCurve::dwgInFields(filer);
    if (es != Acad::eOk) return es;
    if (cvdb::isOtherVersion(filer, kVersion)) return Acad::eInvalidDwgVersion;
    filer->readPoint3d(&mCenter);
    filer->readVector3d(&mNormal);
    filer->readDouble(&mRadius);
    filer->readDouble(&mStart);
    filer->readDouble(&mEnd);
    filer->readDouble(&mThickness);
    mStart = cvdb::normAngle(mStart);
    mEnd = cvdb::normAngle(mEnd);
    return filer->filerStatus();
}

Acad::ErrorStatus AcDbArc::dxfOutFields(AcDbDxfFiler* filer) const {
    assertReadEnabled();
    Acad::ErrorStatus es = AcDbCurve::dxfOutFields(filer);
    if (es != Acad::eOk) return es;
    filer->writeString(AcDb::kDxfSubclass, L"AcDbCircle");
    if (mThickness != 0.0) filer->writeDouble(39, mThickness);
    filer->writePoint3d(10, cvdb::wcsToOcs(mCenter, mNormal));
    filer->writeDouble(40, mRadius);
    filer->writeVector3d(210, mNormal);
    filer->writeString(AcDb::kDxfSubclass, L"AcDbArc");
    filer->writeDouble(50, cvdb::toDegrees(mStart));
    filer->writeDouble(51, cvdb::toDegrees(mEnd));
    return filer->filerStatus();
}
