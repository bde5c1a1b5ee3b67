#include "db/AcDbEllipse.h"

#include <cmath>

#include "EntityGeometry.h"
#include "RxClassRegistry.h"
#include "db/AcDbDwgFiler.h"
#include "db/AcDbDxfFiler.h"
#include "db/AcDbSpline.h"

ACDB_BUILTIN_DEFINE_MEMBERS(AcDbEllipse, AcDbCurve, ACDB_MAKE_FN(AcDbEllipse), L"ELLIPSE")

namespace {
constexpr Adesk::UInt8 kVersion = 1;

// Start and end of a range: the end above the start, a full turn when they
// are (nearly) a whole turn apart or equal.
void normRange(double& s, double& e) {
    const double span = e - s;
    const bool full = std::fabs(span) < 1e-12 || std::fabs(std::fabs(span) - AcGe::kTwoPi) < 1e-12;
    s = cvdb::normAngle(s);
    if (full) {
        e = s + AcGe::kTwoPi;
        return;
    }
    e = cvdb::normAngle(e);
    if (e <= s) e += AcGe::kTwoPi;
}
} // namespace

AcDbEllipse::AcDbEllipse() = default;
AcDbEllipse::AcDbEllipse(const AcGePoint3d& center, const AcGeVector3d& unitNormal,
                         const AcGeVector3d& majorAxis, double radiusRatio, double startAngle,
                         double endAngle) {
    set(center, unitNormal, majorAxis, radiusRatio, startAngle, endAngle);
}
AcDbEllipse::~AcDbEllipse() = default;

AcGePoint3d AcDbEllipse::center() const {
    assertReadEnabled();
    return mCenter;
}

Acad::ErrorStatus AcDbEllipse::setCenter(const AcGePoint3d& center) {
    assertWriteEnabled();
    mCenter = center;
    return Acad::eOk;
}

AcGeVector3d AcDbEllipse::normal() const {
    assertReadEnabled();
    return mNormal;
}

AcGeVector3d AcDbEllipse::majorAxis() const {
    assertReadEnabled();
    return mMajor;
}

AcGeVector3d AcDbEllipse::minorAxis() const {
    assertReadEnabled();
    return mNormal.crossProduct(mMajor) * mRatio;
}

double AcDbEllipse::radiusRatio() const {
    assertReadEnabled();
    return mRatio;
}

Acad::ErrorStatus AcDbEllipse::setRadiusRatio(double ratio) {
    if (!(ratio > 0.0) || ratio > 1.0) return Acad::eInvalidInput;
    assertWriteEnabled();
    mRatio = ratio;
    return Acad::eOk;
}

double AcDbEllipse::paramAtAngle(double angle) const {
    assertReadEnabled();
    // Polar angle a of a point at parameter p: tan a = ratio tan p.
    // The two stay within a quarter turn of each other: take the same turn.
    const double p = std::atan2(std::sin(angle), mRatio * std::cos(angle));
    return p + AcGe::kTwoPi * std::round((angle - p) / AcGe::kTwoPi);
}

double AcDbEllipse::angleAtParam(double param) const {
    assertReadEnabled();
    const double a = std::atan2(mRatio * std::sin(param), std::cos(param));
    return a + AcGe::kTwoPi * std::round((param - a) / AcGe::kTwoPi);
}

double AcDbEllipse::startAngle() const {
    return angleAtParam(mStartParam);
}

double AcDbEllipse::endAngle() const {
    const double a = angleAtParam(mEndParam);
    return a;
}

Acad::ErrorStatus AcDbEllipse::setStartAngle(double angle) {
    if (!std::isfinite(angle)) return Acad::eInvalidInput;
    return setStartParam(paramAtAngle(angle));
}

Acad::ErrorStatus AcDbEllipse::setEndAngle(double angle) {
    if (!std::isfinite(angle)) return Acad::eInvalidInput;
    return setEndParam(paramAtAngle(angle));
}

Acad::ErrorStatus AcDbEllipse::setStartParam(double param) {
    if (!std::isfinite(param)) return Acad::eInvalidInput;
    assertWriteEnabled();
    double s = param, e = mEndParam;
    normRange(s, e);
    mStartParam = s;
    mEndParam = e;
    return Acad::eOk;
}

Acad::ErrorStatus AcDbEllipse::setEndParam(double param) {
    if (!std::isfinite(param)) return Acad::eInvalidInput;
    assertWriteEnabled();
    double s = mStartParam, e = param;
    normRange(s, e);
    mStartParam = s;
    mEndParam = e;
    return Acad::eOk;
}

Acad::ErrorStatus AcDbEllipse::get(AcGePoint3d& center, AcGeVector3d& unitNormal, AcGeVector3d& majorAxis,
                                   double& radiusRatio, double& startAngle, double& endAngle) const {
    assertReadEnabled();
    center = mCenter;
    unitNormal = mNormal;
    majorAxis = mMajor;
    radiusRatio = mRatio;
    startAngle = this->startAngle();
    endAngle = this->endAngle();
    return Acad::eOk;
}

Acad::ErrorStatus AcDbEllipse::set(const AcGePoint3d& center, const AcGeVector3d& unitNormal,
                                   const AcGeVector3d& majorAxis, double radiusRatio, double startAngle,
                                   double endAngle) {
    if (unitNormal.isZeroLength() || majorAxis.isZeroLength() || !(radiusRatio > 0.0) ||
        radiusRatio > 1.0 + 1e-12 || !std::isfinite(startAngle) || !std::isfinite(endAngle))
        return Acad::eInvalidInput;
    const AcGeVector3d n = unitNormal.normal();
    if (!n.isPerpendicularTo(majorAxis, AcGeTol(1e-9, 1e-9))) return Acad::eInvalidInput;
    assertWriteEnabled();
    mCenter = center;
    mNormal = n;
    mMajor = majorAxis;
    mRatio = std::min(radiusRatio, 1.0);
    // Angles to parameters (the same for 0 and 2pi).
    double s = std::atan2(std::sin(startAngle), mRatio * std::cos(startAngle));
    double e = std::atan2(std::sin(endAngle), mRatio * std::cos(endAngle));
    if (std::fabs(std::fabs(endAngle - startAngle) - AcGe::kTwoPi) < 1e-12 || endAngle == startAngle) e = s;
    normRange(s, e);
    mStartParam = s;
    mEndParam = e;
    return Acad::eOk;
}

Acad::ErrorStatus AcDbEllipse::setWithParams(const AcGePoint3d& center, const AcGeVector3d& unitNormal,
                                             const AcGeVector3d& majorAxis, double radiusRatio,
                                             double startParam, double endParam) {
    Acad::ErrorStatus es = set(center, unitNormal, majorAxis, radiusRatio, 0.0, AcGe::kTwoPi);
    if (es != Acad::eOk) return es;
    double s = startParam, e = endParam;
    normRange(s, e);
    mStartParam = s;
    mEndParam = e;
    return Acad::eOk;
}

Acad::ErrorStatus AcDbEllipse::setAxes(const AcGeVector3d& majorAxis, const AcGeVector3d& minorAxis) {
    const double lm = majorAxis.length(), ln = minorAxis.length();
    if (lm <= 0.0 || ln <= 0.0 || ln > lm * (1.0 + 1e-12)) return Acad::eInvalidInput;
    if (!majorAxis.isPerpendicularTo(minorAxis, AcGeTol(1e-9, 1e-9))) return Acad::eInvalidInput;
    assertWriteEnabled();
    mMajor = majorAxis;
    mNormal = majorAxis.crossProduct(minorAxis).normal();
    mRatio = std::min(ln / lm, 1.0);
    return Acad::eOk;
}

bool AcDbEllipse::isNull() const {
    assertReadEnabled();
    return mMajor.isZeroLength() || mRatio <= 0.0;
}

Adesk::Boolean AcDbEllipse::isClosed() const {
    assertReadEnabled();
    return std::fabs(mEndParam - mStartParam - AcGe::kTwoPi) < 1e-10;
}

Acad::ErrorStatus AcDbEllipse::getStartParam(double& param) const {
    assertReadEnabled();
    param = mStartParam;
    return Acad::eOk;
}

Acad::ErrorStatus AcDbEllipse::getEndParam(double& param) const {
    assertReadEnabled();
    param = mEndParam;
    return Acad::eOk;
}

bool AcDbEllipse::buildPath(cvdb::CurvePath& path) const {
    assertReadEnabled();
    if (isNull()) return false;
    path.add(cvdb::CurvePiece::conic(mCenter, mMajor, minorAxis(), mStartParam, mEndParam, mStartParam,
                                     mEndParam));
    path.closed = isClosed();
    return true;
}

AcDbCurve* AcDbEllipse::subCurve(double a, double b) const {
    AcDbEllipse* e = new AcDbEllipse();
    e->mCenter = mCenter;
    e->mNormal = mNormal;
    e->mMajor = mMajor;
    e->mRatio = mRatio;
    double s = a, t = b;
    normRange(s, t);
    e->mStartParam = s;
    e->mEndParam = t;
    e->setPropertiesFrom(this);
    return e;
}

Acad::ErrorStatus AcDbEllipse::getOffsetCurves(double offsetDist, AcDbVoidPtrArray& offsetCurves) const {
    assertReadEnabled();
    if (isNull()) return cvdb::kErrDegenerate;
    // The offset of an ellipse is no ellipse: a spline through offset points.
    const AcGeVector3d minor = minorAxis();
    const bool closed = isClosed();
    const int n =
        closed ? 64 : std::max(8, static_cast<int>(64.0 * (mEndParam - mStartParam) / AcGe::kTwoPi));
    AcGePoint3dArray fit;
    for (int i = 0; i <= n; ++i) {
        const double t = mStartParam + (mEndParam - mStartParam) * i / n;
        const AcGeVector3d d = minor * std::cos(t) - mMajor * std::sin(t);
        const AcGeVector3d out = d.crossProduct(mNormal).normal();
        fit.append(mCenter + mMajor * std::cos(t) + minor * std::sin(t) + out * offsetDist);
    }
    AcDbSpline* s = new AcDbSpline(fit, 4, 0.0);
    s->setPropertiesFrom(this);
    offsetCurves.append(s);
    return Acad::eOk;
}

Acad::ErrorStatus AcDbEllipse::transformBy(const AcGeMatrix3d& xform) {
    if (!cvdb::isUniform(xform)) return cvdb::kErrNonUniform;
    assertWriteEnabled();
    mCenter = xform * mCenter;
    mMajor = xform * mMajor;
    mNormal = cvdb::unitNormal(xform * mNormal);
    // A mirroring reverses the direction of travel about the normal: the
    // parameters run the other way.
    if (cvdb::isMirroring(xform)) {
        double s = -mEndParam, e = -mStartParam;
        const bool full = isClosed();
        normRange(s, e);
        if (full) e = s + AcGe::kTwoPi;
        mStartParam = s;
        mEndParam = e;
    }
    xDataTransformBy(xform);
    return Acad::eOk;
}

Acad::ErrorStatus AcDbEllipse::getTransformedCopy(const AcGeMatrix3d& xform, AcDbEntity*& pEnt) const {
    if (cvdb::isUniform(xform)) return AcDbCurve::getTransformedCopy(xform, pEnt);
    return cvdb::transformedCurveCopy(this, xform, pEnt);
}

Acad::ErrorStatus AcDbEllipse::getStretchPoints(AcGePoint3dArray& stretchPoints) const {
    assertReadEnabled();
    stretchPoints.append(mCenter);
    return Acad::eOk;
}

Acad::ErrorStatus AcDbEllipse::moveStretchPointsAt(const AcDbIntArray& indices, const AcGeVector3d& offset) {
    assertWriteEnabled();
    for (int i : indices)
        if (i == 0) mCenter += offset;
    return Acad::eOk;
}

Acad::ErrorStatus AcDbEllipse::getGripPoints(AcGePoint3dArray& gripPoints, AcDbIntArray&,
                                             AcDbIntArray&) const {
    assertReadEnabled();
    const AcGeVector3d minor = minorAxis();
    gripPoints.append(mCenter);
    gripPoints.append(mCenter + mMajor);
    gripPoints.append(mCenter + minor);
    gripPoints.append(mCenter - mMajor);
    gripPoints.append(mCenter - minor);
    return Acad::eOk;
}

Acad::ErrorStatus AcDbEllipse::moveGripPointsAt(const AcDbIntArray& indices, const AcGeVector3d& offset) {
    assertWriteEnabled();
    for (int i : indices)
        if (i == 0) mCenter += offset;
    return Acad::eOk;
}

Acad::ErrorStatus AcDbEllipse::dwgOutFields(AcDbDwgFiler* filer) const {
    assertReadEnabled();
    Acad::ErrorStatus es = AcDbCurve::dwgOutFields(filer);
    if (es != Acad::eOk) return es;
    filer->writeUInt8(kVersion);
    filer->writePoint3d(mCenter);
    filer->writeVector3d(mNormal);
    filer->writeVector3d(mMajor);
    filer->writeDouble(mRatio);
    filer->writeDouble(mStartParam);
    filer->writeDouble(mEndParam);
    return filer->filerStatus();
}

Acad::ErrorStatus AcDbEllipse::dwgInFields(AcDbDwgFiler* filer) {
    Acad::ErrorStatus es = AcDbCurve::dwgInFields(filer);
    if (es != Acad::eOk) return es;
    if (cvdb::isOtherVersion(filer, kVersion)) return Acad::eInvalidDwgVersion;
    filer->readPoint3d(&mCenter);
    filer->readVector3d(&mNormal);
    filer->readVector3d(&mMajor);
    filer->readDouble(&mRatio);
    filer->readDouble(&mStartParam);
    filer->readDouble(&mEndParam);
    // Damaged values must not reach the geometry.
    if (!std::isfinite(mRatio) || mRatio <= 0.0 || mRatio > 1.0) mRatio = 1.0;
    normRange(mStartParam, mEndParam);
    return filer->filerStatus();
}

Acad::ErrorStatus AcDbEllipse::dxfOutFields(AcDbDxfFiler* filer) const {
    assertReadEnabled();
    Acad::ErrorStatus es = AcDbCurve::dxfOutFields(filer);
    if (es != Acad::eOk) return es;
    filer->writeString(AcDb::kDxfSubclass, L"AcDbEllipse");
    filer->writePoint3d(10, mCenter);
    filer->writeVector3d(11, mMajor);
    filer->writeVector3d(210, mNormal);
    filer->writeDouble(40, mRatio);
    filer->writeDouble(41, mStartParam);
    filer->writeDouble(42, mEndParam);
    return filer->filerStatus();
}
