/*
 * Stores an ellipse or elliptical arc as centre, unit normal, major axis vector, ratio of minor to
 * major length, and a start and end parameter. A point at parameter t is centre + major cos t +
 * minor sin t, and the minor axis is derived on demand as normal x major x ratio. Callers may give
 * polar angles, which are turned into parameters before storing; drawing, paths, offsets and
 * filing work on the parameters. Code that changes the range passes it through normRange, so that
 * the end lies above the start and a closed ellipse spans one full turn.
 */
#include "db/AcDbEllipse.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "EntityGeometry.h"
#include "RxClassRegistry.h"
#include "db/AcDbDwgFiler.h"
#include "db/AcGi.h"
#include "db/AcDbDxfFiler.h"
#include "db/AcDbSpline.h"

ACDB_BUILTIN_DEFINE_MEMBERS(AcDbEllipse, AcDbCurve, ACDB_MAKE_FN(AcDbEllipse), L"ELLIPSE")

namespace {
// Written ahead of the ellipse's own fields and checked on reading. A change to the order or
// number of those fields needs a new value, or data in the old layout would be read as the new
// one.
constexpr Adesk::UInt8 kEllipseVersion = 1;

// Start and end of a range: the end above the start, a full turn when they
// are (nearly) a whole turn apart or equal.
void normRange(double& s, double& e) {
    // The span is measured before the ends are normalised: afterwards 0 and 2pi could no longer be
    // told from two equal ends.
    const double span = e - s;
    const bool full = std::fabs(span) < 1e-12 || std::fabs(std::fabs(span) - AcGe::kTwoPi) < 1e-12;
    s = cvdb::normAngle(s);
    if (full) {
        e = s + AcGe::kTwoPi;
        return;
    }
    e = cvdb::normAngle(e);
    // An arc may run across parameter zero: 3pi/2 to pi/2 becomes 3pi/2 to 5pi/2, so that end
    // minus start is the sweep.
    if (e <= s) e += AcGe::kTwoPi;
}
} // namespace

AcDbEllipse::AcDbEllipse() = default;
// The angles are polar angles, not parameters. The status of set is not passed on; with input that
// set rejects, the object stays as default-constructed.
AcDbEllipse::AcDbEllipse(const AcGePoint3d& center, const AcGeVector3d& unitNormal,
                         const AcGeVector3d& majorAxis, double radiusRatio, double startAngle,
                         double endAngle) {
    set(center, unitNormal, majorAxis, radiusRatio, startAngle, endAngle);
}
AcDbEllipse::~AcDbEllipse() = default;

Adesk::Boolean AcDbEllipse::subWorldDraw(AcGiWorldDraw* mode) {
    assertReadEnabled();
    if (!mode || m_major.isZeroLength()) return true;
    // 64 chords for a full turn, at least 8 for an arc.
    const double sweep = m_endParam - m_startParam;
    // A quarter turn gives 16 chords and so 17 points; the extra point puts a vertex on both ends
    // of the arc.
    const int n = std::max(8, static_cast<int>(std::ceil(sweep / AcGe::kTwoPi * 64.0)));
    const AcGeVector3d minor = m_normal.crossProduct(m_major) * m_ratio;
    std::vector<AcGePoint3d> points(static_cast<std::size_t>(n) + 1);
    for (int i = 0; i <= n; ++i) {
        const double p = m_startParam + sweep * i / n;
        points[static_cast<std::size_t>(i)] = m_center + m_major * std::cos(p) + minor * std::sin(p);
    }
    mode->geometry().polyline(static_cast<Adesk::UInt32>(points.size()), points.data(), &m_normal);
    return true;
}

AcGePoint3d AcDbEllipse::center() const {
    assertReadEnabled();
    return m_center;
}

Acad::ErrorStatus AcDbEllipse::setCenter(const AcGePoint3d& center) {
    assertWriteEnabled();
    m_center = center;
    return Acad::eOk;
}

AcGeVector3d AcDbEllipse::normal() const {
    assertReadEnabled();
    return m_normal;
}

AcGeVector3d AcDbEllipse::majorAxis() const {
    assertReadEnabled();
    return m_major;
}

AcGeVector3d AcDbEllipse::minorAxis() const {
    assertReadEnabled();
    return m_normal.crossProduct(m_major) * m_ratio;
}

double AcDbEllipse::radiusRatio() const {
    assertReadEnabled();
    return m_ratio;
}

Acad::ErrorStatus AcDbEllipse::setRadiusRatio(double ratio) {
    // Written as a negation so that NaN, for which each comparison is false, is rejected as well.
    // Above 1 the minor axis would be longer than the major one.
    if (!(ratio > 0.0) || ratio > 1.0) return Acad::eInvalidInput;
    assertWriteEnabled();
    m_ratio = ratio;
    return Acad::eOk;
}

double AcDbEllipse::paramAtAngle(double angle) const {
    assertReadEnabled();
    // Polar angle a of a point at parameter p: tan a = ratio tan p.
    // The two stay within a quarter turn of each other: take the same turn.
    const double p = std::atan2(std::sin(angle), m_ratio * std::cos(angle));
    return p + AcGe::kTwoPi * std::round((angle - p) / AcGe::kTwoPi);
}

// The inverse of paramAtAngle, with the ratio on the sine instead of the cosine and whole turns
// restored in the same way.
double AcDbEllipse::angleAtParam(double param) const {
    assertReadEnabled();
    const double a = std::atan2(m_ratio * std::sin(param), std::cos(param));
    return a + AcGe::kTwoPi * std::round((param - a) / AcGe::kTwoPi);
}

double AcDbEllipse::startAngle() const {
    return angleAtParam(m_startParam);
}

double AcDbEllipse::endAngle() const {
    const double a = angleAtParam(m_endParam);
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

// The stored end can change too, as normRange lifts it a turn when it is not above the new start.
// A start equal to the end gives a full ellipse, not an empty arc.
Acad::ErrorStatus AcDbEllipse::setStartParam(double param) {
    if (!std::isfinite(param)) return Acad::eInvalidInput;
    assertWriteEnabled();
    double s = param, e = m_endParam;
    normRange(s, e);
    m_startParam = s;
    m_endParam = e;
    return Acad::eOk;
}

Acad::ErrorStatus AcDbEllipse::setEndParam(double param) {
    if (!std::isfinite(param)) return Acad::eInvalidInput;
    assertWriteEnabled();
    double s = m_startParam, e = param;
    normRange(s, e);
    m_startParam = s;
    m_endParam = e;
    return Acad::eOk;
}

Acad::ErrorStatus AcDbEllipse::get(AcGePoint3d& center, AcGeVector3d& unitNormal, AcGeVector3d& majorAxis,
                                   double& radiusRatio, double& startAngle, double& endAngle) const {
    assertReadEnabled();
    center = m_center;
    unitNormal = m_normal;
    majorAxis = m_major;
    radiusRatio = m_ratio;
    // The parameters hide the methods of the same name, hence the explicit this.
    startAngle = this->startAngle();
    endAngle = this->endAngle();
    return Acad::eOk;
}

Acad::ErrorStatus AcDbEllipse::set(const AcGePoint3d& center, const AcGeVector3d& unitNormal,
                                   const AcGeVector3d& majorAxis, double radiusRatio, double startAngle,
                                   double endAngle) {
    // Input is checked before the first member is written, so a rejected call leaves the ellipse
    // as it was. A ratio above 1 by no more than rounding passes here and is clamped to 1 below.
    if (unitNormal.isZeroLength() || majorAxis.isZeroLength() || !(radiusRatio > 0.0) ||
        radiusRatio > 1.0 + 1e-12 || !std::isfinite(startAngle) || !std::isfinite(endAngle))
        return Acad::eInvalidInput;
    const AcGeVector3d n = unitNormal.normal();
    // The minor axis comes from a cross product with the normal; its length is ratio times the
    // major length only if normal and major axis are perpendicular.
    if (!n.isPerpendicularTo(majorAxis, AcGeTol(1e-9, 1e-9))) return Acad::eInvalidInput;
    assertWriteEnabled();
    m_center = center;
    m_normal = n;
    m_major = majorAxis;
    m_ratio = std::min(radiusRatio, 1.0);
    // Angles to parameters (the same for 0 and 2pi).
    double s = std::atan2(std::sin(startAngle), m_ratio * std::cos(startAngle));
    double e = std::atan2(std::sin(endAngle), m_ratio * std::cos(endAngle));
    // Whole turns are lost in atan2, and rounding could leave s and e slightly apart, which
    // normRange might take for a tiny arc. With e set to s it sees a zero span and returns a full
    // turn.
    if (std::fabs(std::fabs(endAngle - startAngle) - AcGe::kTwoPi) < 1e-12 || endAngle == startAngle) e = s;
    normRange(s, e);
    m_startParam = s;
    m_endParam = e;
    return Acad::eOk;
}

Acad::ErrorStatus AcDbEllipse::setWithParams(const AcGePoint3d& center, const AcGeVector3d& unitNormal,
                                             const AcGeVector3d& majorAxis, double radiusRatio,
                                             double startParam, double endParam) {
    // The full turn is a placeholder: set checks and stores the shape, then the range is
    // overwritten with the given parameters, which must not go through the angle conversion.
    Acad::ErrorStatus es = set(center, unitNormal, majorAxis, radiusRatio, 0.0, AcGe::kTwoPi);
    if (es != Acad::eOk) return es;
    double s = startParam, e = endParam;
    normRange(s, e);
    m_startParam = s;
    m_endParam = e;
    return Acad::eOk;
}

Acad::ErrorStatus AcDbEllipse::setAxes(const AcGeVector3d& majorAxis, const AcGeVector3d& minorAxis) {
    const double lm = majorAxis.length(), ln = minorAxis.length();
    if (lm <= 0.0 || ln <= 0.0 || ln > lm * (1.0 + 1e-12)) return Acad::eInvalidInput;
    if (!majorAxis.isPerpendicularTo(minorAxis, AcGeTol(1e-9, 1e-9))) return Acad::eInvalidInput;
    assertWriteEnabled();
    m_major = majorAxis;
    // This order of the product makes minorAxis return the given vector again: for major x and
    // minor y the normal is z, and z x x is y. Lengths 4 and 2 store a ratio of 0.5. The parameter
    // range is kept and now counts from the new major axis.
    m_normal = majorAxis.crossProduct(minorAxis).normal();
    m_ratio = std::min(ln / lm, 1.0);
    return Acad::eOk;
}

bool AcDbEllipse::isNull() const {
    assertReadEnabled();
    return m_major.isZeroLength() || m_ratio <= 0.0;
}

Adesk::Boolean AcDbEllipse::isClosed() const {
    assertReadEnabled();
    // The tolerance is wider than the one in normRange, so the rounding in start + 2pi - start
    // does not make a full ellipse look open.
    return std::fabs(m_endParam - m_startParam - AcGe::kTwoPi) < 1e-10;
}

Acad::ErrorStatus AcDbEllipse::getStartParam(double& param) const {
    assertReadEnabled();
    param = m_startParam;
    return Acad::eOk;
}

Acad::ErrorStatus AcDbEllipse::getEndParam(double& param) const {
    assertReadEnabled();
    param = m_endParam;
    return Acad::eOk;
}

bool AcDbEllipse::buildPath(cvdb::CurvePath& path) const {
    assertReadEnabled();
    if (isNull()) return false;
    path.add(cvdb::CurvePiece::conic(m_center, m_major, minorAxis(), m_startParam, m_endParam, m_startParam,
                                     m_endParam));
    path.closed = isClosed();
    return true;
}

// Members are set directly because a and b are parameters, which set would convert as angles. If b
// is not above a, the piece runs on through the next turn; equal values give the full ellipse. The
// new object is handed to the caller.
AcDbCurve* AcDbEllipse::subCurve(double a, double b) const {
    AcDbEllipse* e = new AcDbEllipse();
    e->m_center = m_center;
    e->m_normal = m_normal;
    e->m_major = m_major;
    e->m_ratio = m_ratio;
    double s = a, t = b;
    normRange(s, t);
    e->m_startParam = s;
    e->m_endParam = t;
    e->setPropertiesFrom(this);
    return e;
}

namespace {

// The distance of p from the whole ellipse through centre + major cos t +
// minor sin t.
double DistanceToFullEllipse(const AcGePoint3d& center, const AcGeVector3d& major, const AcGeVector3d& minor,
                             const AcGePoint3d& p) {
    auto at = [&](double t) { return (center + major * std::cos(t) + minor * std::sin(t)).distanceTo(p); };
    // The nearest of a coarse ring of samples, then narrowed down around it.
    constexpr int kSamples = 256;
    const double step = AcGe::kTwoPi / kSamples;
    double best = 0.0;
    double bestDist = at(0.0);
    for (int i = 1; i < kSamples; ++i) {
        const double d = at(step * i);
        if (d < bestDist) {
            bestDist = d;
            best = step * i;
        }
    }
    // The bracket may reach below 0 or above 2pi, which does no harm as sine and cosine are
    // periodic. Each of the 60 rounds keeps two thirds of it, ending near 1e-12 wide.
    double lo = best - step, hi = best + step;
    for (int i = 0; i < 60; ++i) {
        const double m1 = lo + (hi - lo) / 3.0, m2 = hi - (hi - lo) / 3.0;
        if (at(m1) < at(m2))
            hi = m2;
        else
            lo = m1;
    }
    // The best sample stays a candidate, so the narrowing can never make the result worse.
    return std::min(bestDist, at(0.5 * (lo + hi)));
}

} // namespace

Acad::ErrorStatus AcDbEllipse::getOffsetCurves(double offsetDist, AcDbVoidPtrArray& offsetCurves) const {
    assertReadEnabled();
    if (isNull()) return cvdb::kErrDegenerate;
    // The offset of an ellipse is no ellipse: a spline through offset points.
    const AcGeVector3d minor = minorAxis();
    // Inwards by the minor radius or more nothing is left.
    if (offsetDist < 0.0 && -offsetDist >= minor.length()) return Acad::eInvalidInput;
    const bool closed = isClosed();
    // An arc of half a turn gets 32 steps and 33 fit points.
    const int n =
        closed ? 64 : std::max(8, static_cast<int>(64.0 * (m_endParam - m_startParam) / AcGe::kTwoPi));
    AcGePoint3dArray fit;
    for (int i = 0; i <= n; ++i) {
        const double t = m_startParam + (m_endParam - m_startParam) * i / n;
        // d is the derivative of the curve at t, and its cross product with the normal points
        // outwards: at t = 0 it is minor x normal, the direction of the major axis. A positive
        // distance therefore enlarges the ellipse.
        const AcGeVector3d d = minor * std::cos(t) - m_major * std::sin(t);
        const AcGeVector3d out = d.crossProduct(m_normal).normal();
        fit.append(m_center + m_major * std::cos(t) + minor * std::sin(t) + out * offsetDist);
    }
    if (offsetDist < 0.0) {
        // Inwards beyond the smallest radius of curvature the offset points
        // fold over into loops near the ends of the major axis; a point of
        // such a loop lies nearer to the ellipse than the distance, and the
        // offset keeps only the others.
        AcGePoint3dArray kept;
        // The smallest radius of curvature is minor squared over major: with lengths 4 and 2 it is
        // 1, so an inward offset of 1.5 folds over. The small slack keeps good points, which lie
        // at just the offset distance, from being dropped by rounding.
        for (const AcGePoint3d& p : fit)
            if (DistanceToFullEllipse(m_center, m_major, minor, p) >= -offsetDist * (1.0 - 1e-6))
                kept.append(p);
        // The loop may have taken away the points at the seam, so the first remaining point is
        // repeated to close the curve again.
        if (closed && !kept.isEmpty() && !kept.first().isEqualTo(kept.last())) kept.append(kept.first());
        if (kept.length() < 3) return Acad::eInvalidInput;
        fit = kept;
    }
    AcDbSpline* s = new AcDbSpline(fit, 4, 0.0);
    s->setPropertiesFrom(this);
    offsetCurves.append(s);
    return Acad::eOk;
}

Acad::ErrorStatus AcDbEllipse::transformBy(const AcGeMatrix3d& xform) {
    // Uniform scaling keeps the axes perpendicular and their ratio unchanged, which is why m_ratio
    // is not touched below.
    if (!cvdb::isUniform(xform)) return cvdb::kErrNonUniform;
    assertWriteEnabled();
    m_center = xform * m_center;
    m_major = xform * m_major;
    m_normal = cvdb::unitNormal(xform * m_normal);
    // A mirroring reverses the direction of travel about the normal: the
    // parameters run the other way.
    if (cvdb::isMirroring(xform)) {
        // With major axis and normal both mirrored, the derived minor axis comes out reversed, so
        // the point at p is now found at -p. Negating also reverses the order, hence the swap: 0
        // to pi/2 becomes -pi/2 to 0, stored as 3pi/2 to 2pi.
        double s = -m_endParam, e = -m_startParam;
        // Must be read before the members change. A range that isClosed accepts may miss the
        // tighter tolerance of normRange and shrink to a sliver; the full turn is then forced
        // below.
        const bool full = isClosed();
        normRange(s, e);
        if (full) e = s + AcGe::kTwoPi;
        m_startParam = s;
        m_endParam = e;
    }
    xDataTransformBy(xform);
    return Acad::eOk;
}

Acad::ErrorStatus AcDbEllipse::getTransformedCopy(const AcGeMatrix3d& xform, AcDbEntity*& pEnt) const {
    // A uniform matrix leaves an ellipse, so the base class copy will do; other matrices would be
    // refused by transformBy and need a converted curve.
    if (cvdb::isUniform(xform)) return AcDbCurve::getTransformedCopy(xform, pEnt);
    return cvdb::transformedCurveCopy(this, xform, pEnt);
}

Acad::ErrorStatus AcDbEllipse::getStretchPoints(AcGePoint3dArray& stretchPoints) const {
    assertReadEnabled();
    stretchPoints.append(m_center);
    return Acad::eOk;
}

Acad::ErrorStatus AcDbEllipse::moveStretchPointsAt(const AcDbIntArray& indices, const AcGeVector3d& offset) {
    assertWriteEnabled();
    for (int i : indices)
        if (i == 0) m_center += offset;
    return Acad::eOk;
}

Acad::ErrorStatus AcDbEllipse::getGripPoints(AcGePoint3dArray& gripPoints, AcDbIntArray&,
                                             AcDbIntArray&) const {
    assertReadEnabled();
    const AcGeVector3d minor = minorAxis();
    // The centre must stay first, as moveGripPointsAt takes index 0 for it and moves the whole
    // ellipse.
    gripPoints.append(m_center);
    gripPoints.append(m_center + m_major);
    gripPoints.append(m_center + minor);
    gripPoints.append(m_center - m_major);
    gripPoints.append(m_center - minor);
    return Acad::eOk;
}

Acad::ErrorStatus AcDbEllipse::moveGripPointsAt(const AcDbIntArray& indices, const AcGeVector3d& offset) {
    assertWriteEnabled();
    for (int i : indices)
        if (i == 0) m_center += offset;
    return Acad::eOk;
}

Acad::ErrorStatus AcDbEllipse::dwgOutFields(AcDbDwgFiler* filer) const {
    assertReadEnabled();
    Acad::ErrorStatus es = AcDbCurve::dwgOutFields(filer);
    if (es != Acad::eOk) return es;
    // The order from here on must match the reads in dwgInFields, which has no other way to tell
    // the fields apart.
    filer->writeUInt8(kEllipseVersion);
    filer->writePoint3d(m_center);
    filer->writeVector3d(m_normal);
    filer->writeVector3d(m_major);
    filer->writeDouble(m_ratio);
    filer->writeDouble(m_startParam);
    filer->writeDouble(m_endParam);
    return filer->filerStatus();
}

Acad::ErrorStatus AcDbEllipse::dwgInFields(AcDbDwgFiler* filer) {
    Acad::ErrorStatus es = AcDbCurve::dwgInFields(filer);
    if (es != Acad::eOk) return es;
    // Checked before any ellipse field is read, so another layout is refused with the members
    // still untouched.
    if (cvdb::isOtherVersion(filer, kEllipseVersion)) return Acad::eInvalidDwgVersion;
    filer->readPoint3d(&m_center);
    filer->readVector3d(&m_normal);
    filer->readVector3d(&m_major);
    filer->readDouble(&m_ratio);
    filer->readDouble(&m_startParam);
    filer->readDouble(&m_endParam);
    // Damaged values must not reach the geometry.
    if (!std::isfinite(m_ratio) || m_ratio <= 0.0 || m_ratio > 1.0) m_ratio = 1.0;
    normRange(m_startParam, m_endParam);
    return filer->filerStatus();
}

Acad::ErrorStatus AcDbEllipse::dxfOutFields(AcDbDxfFiler* filer) const {
    assertReadEnabled();
    Acad::ErrorStatus es = AcDbCurve::dxfOutFields(filer);
    if (es != Acad::eOk) return es;
    filer->writeString(AcDb::kDxfSubclass, L"AcDbEllipse");
    filer->writePoint3d(10, m_center);
    filer->writeVector3d(11, m_major);
    filer->writeVector3d(210, m_normal);
    filer->writeDouble(40, m_ratio);
    // Groups 41 and 42 carry the parameters, not the polar angles that startAngle and endAngle
    // return; group 11 is the major axis relative to the centre.
    filer->writeDouble(41, m_startParam);
    filer->writeDouble(42, m_endParam);
    return filer->filerStatus();
}
