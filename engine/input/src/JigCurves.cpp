#include "engine/input/JigCurves.h"

#include <cmath>

#include "cvacaddb/AcadDb.h"
#include "cvacaddb/CvAccessors.h"
#include "GetLogicalPointGeometry.h"
#include "engine/core/InputData.h"
#include "JigGeometry.h"
#include "db/AcDbArc.h"
#include "db/AcDbCircle.h"
#include "db/AcDbEllipse.h"
#include "ed/aced.h"
#include "ge/AcGeCircArc3d.h"
#include "ge/AcGeTol.h"

namespace {

using AcGe::kHalfPi;
using AcGe::kTwoPi;

AcGePoint3d RecordPoint(const InputData* input, int i) {
    return input->m_points->at(i);
}

bool HasPoints(const InputData* input, int n) {
    return input && input->m_points && input->m_points->length() >= n;
}

// The circle through three points as the host computes it; false while the
// third point lies on the second or on the line through the first two.
bool CircleThrough(const AcGePoint3d& p0, const AcGePoint3d& p1, const AcGePoint3d& c, AcGeCircArc3d& arc) {
    if (c.isEqualTo(p1)) return false;
    if ((p1 - p0).isParallelTo(c - p1)) return false;
    AcGe::ErrorCondition error = AcGe::kOk;
    arc.set(p0, p1, c, error);
    return error == AcGe::kOk;
}

} // namespace

// ---- JigCircle -----------------------------------------------------------

JigCircle::JigCircle() : JigEntity(1, 1) {}
JigCircle::JigCircle(int minPoints, int maxEntities) : JigEntity(minPoints, maxEntities) {}
JigCircle::~JigCircle() = default;

AcDbEntity* JigCircle::MakeEntity() {
    if (!HasPoints(m_input, 1)) return nullptr;
    if (!m_circle) m_circle = std::make_unique<AcDbCircle>();
    m_circle->setDatabaseDefaults();
    m_circle->setNormal(jiggeo::UcsNormal());
    m_circle->setCenter(RecordPoint(m_input, 0));
    m_circle->setRadius(1.0);
    // The entity in the drawing lies in the same plane as the preview: the
    // actions take the plane through the first point with the UCS normal.
    auto* placeholder = new AcDbCircle();
    placeholder->setNormal(m_circle->normal());
    placeholder->setCenter(m_circle->center());
    return placeholder;
}

void JigCircle::UpdatePreview(const AcGePoint3d& cursor) {
    if (!m_circle) return;
    const AcGePoint3d c = m_circle->center();
    const AcGePoint3d p = jiggeo::ProjectOnPlane(ConstrainedCursor(cursor), c, m_circle->normal());
    const double r = c.distanceTo(p);
    if (!(r > 0.0)) return;
    m_circle->setRadius(r);
    jiggeo::ApplyCurrentProperties(m_circle.get());
    jiggeo::AdjustLinetypeScale(m_circle.get());
}

Adesk::Boolean JigCircle::subWorldDraw(AcGiWorldDraw* mode) {
    if (m_circle) m_circle->worldDraw(mode);
    return true;
}

JigCircle3P::JigCircle3P() : JigCircle(2, 1) {}

void JigCircle3P::UpdatePreview(const AcGePoint3d& cursor) {
    if (!m_circle || !HasPoints(m_input, 2)) return;
    const AcGeVector3d n = m_circle->normal();
    const AcGePoint3d p0 = RecordPoint(m_input, 0);
    const AcGePoint3d p1 = jiggeo::ProjectOnPlane(RecordPoint(m_input, 1), p0, n);
    const AcGePoint3d c = jiggeo::ProjectOnPlane(ConstrainedCursor(cursor), p0, n);
    AcGeCircArc3d arc;
    if (!CircleThrough(p0, p1, c, arc)) return;
    m_circle->setCenter(arc.center());
    m_circle->setRadius(arc.radius());
    jiggeo::ApplyCurrentProperties(m_circle.get());
    jiggeo::AdjustLinetypeScale(m_circle.get());
}

// ---- JigArc --------------------------------------------------------------

JigArc::JigArc() : JigEntity(2, 1) {}
JigArc::~JigArc() = default;

AcDbEntity* JigArc::MakeEntity() {
    if (!HasPoints(m_input, 2)) return nullptr;
    if (!m_arc) m_arc = std::make_unique<AcDbArc>();
    m_arc->setDatabaseDefaults();
    const AcGeVector3d n = jiggeo::UcsNormal();
    const AcGePoint3d c = RecordPoint(m_input, 0);
    const AcGePoint3d p1 = jiggeo::ProjectOnPlane(RecordPoint(m_input, 1), c, n);
    const double a = jiggeo::AngleAbout(p1 - c, n);
    m_arc->setNormal(n);
    m_arc->setCenter(c);
    m_arc->setRadius(c.distanceTo(p1));
    m_arc->setStartAngle(a);
    m_arc->setEndAngle(a);
    // Relative input in the next prompts refers to the centre.
    if (DoesAcadDbExist()) TheAcadDb()->SetLastPoint(lpgeo::ToUcs(c));
    auto* placeholder = new AcDbArc();
    placeholder->setNormal(n);
    placeholder->setCenter(c);
    return placeholder;
}

void JigArc::UpdatePreview(const AcGePoint3d& cursor) {
    if (!m_arc || !HasPoints(m_input, 1)) return;
    const AcGeVector3d n = m_arc->normal();
    const AcGePoint3d p = jiggeo::ProjectOnPlane(ConstrainedCursor(cursor), m_arc->center(), n);
    const AcGeVector3d v = p - RecordPoint(m_input, 0);
    if (v.length() > 0.0) m_arc->setEndAngle(jiggeo::AngleAbout(v, n));
    jiggeo::ApplyCurrentProperties(m_arc.get());
    jiggeo::AdjustLinetypeScale(m_arc.get());
}

Adesk::Boolean JigArc::subWorldDraw(AcGiWorldDraw* mode) {
    if (m_arc) m_arc->worldDraw(mode);
    return true;
}

void JigArc3P::UpdatePreview(const AcGePoint3d& cursor) {
    if (!m_arc || !HasPoints(m_input, 2)) return;
    const AcGeVector3d n = m_arc->normal();
    const AcGePoint3d p0 = RecordPoint(m_input, 0);
    const AcGePoint3d p1 = jiggeo::ProjectOnPlane(RecordPoint(m_input, 1), p0, n);
    const AcGePoint3d c = jiggeo::ProjectOnPlane(ConstrainedCursor(cursor), p0, n);
    AcGeCircArc3d arc;
    if (!CircleThrough(p0, p1, c, arc)) return;
    const AcGePoint3d m = arc.center();
    const double a = jiggeo::AngleAbout(p0 - m, n), b = jiggeo::AngleAbout(c - m, n);
    m_arc->setCenter(m);
    m_arc->setRadius(arc.radius());
    // The arc runs counter-clockwise about our normal: from point 0 to the
    // cursor when the three points turn that way, else back.
    const bool sameWay = arc.normal().isCodirectionalTo(n);
    m_arc->setStartAngle(sameWay ? a : b);
    m_arc->setEndAngle(sameWay ? b : a);
    jiggeo::ApplyCurrentProperties(m_arc.get());
    jiggeo::AdjustLinetypeScale(m_arc.get());
}

// ---- JigEllipse ----------------------------------------------------------

JigEllipse::JigEllipse() : JigEntity(2, 1) {}
JigEllipse::~JigEllipse() = default;

AcDbEntity* JigEllipse::MakeEntity() {
    if (!HasPoints(m_input, 2)) return nullptr;
    if (!m_ellipse) m_ellipse = std::make_unique<AcDbEllipse>();
    m_ellipse->setDatabaseDefaults();
    auto* placeholder = new AcDbEllipse();

    double viewSize = 0.0;
    resbuf rb{};
    if (acedGetVar(L"VIEWSIZE", &rb) == RTNORM && rb.restype == RTREAL) viewSize = rb.resval.rreal;
    if (!(viewSize > 0.0) || !std::isfinite(viewSize)) viewSize = 1000.0;
    const AcGePoint3d c = RecordPoint(m_input, 0);
    const AcGeVector3d n = jiggeo::UcsNormal();
    AcGeVector3d major(viewSize / 1000.0, 0.0, 0.0);
    // In a UCS whose plane does not contain the world X axis the tiny start
    // ellipse lies along the plane's own X direction instead.
    if (!n.isPerpendicularTo(major)) major = n.perpVector() * (viewSize / 1000.0);
    m_ellipse->set(c, n, major, 1e-5, 0.0, kTwoPi);
    placeholder->set(c, n, major, 1e-5, 0.0, kTwoPi);
    if (DoesAcadDbExist()) TheAcadDb()->SetWcsLastPoint(c);
    return placeholder;
}

void JigEllipse::UpdatePreview(const AcGePoint3d& cursor) {
    if (!m_ellipse || !HasPoints(m_input, 2)) return;
    const AcGeVector3d n = m_ellipse->normal();
    const AcGePoint3d c = RecordPoint(m_input, 0);
    const AcGePoint3d axisEnd = jiggeo::ProjectOnPlane(RecordPoint(m_input, 1), c, n);

    AcGePoint3d p = cursor;
    if (m_input->m_option != '0') {
        AcGePoint3d centerCopy = c, axisCopy = axisEnd;
        ApplyAxisConstraint(p, centerCopy, axisCopy);
    }
    p = jiggeo::ProjectOnPlane(p, c, n);

    const AcGeVector3d u = axisEnd - c, w = p - c;
    if (u.isZeroLength() || w.isZeroLength()) return;
    double theta = u.angleTo(w);
    if (theta > kHalfPi) theta = AcGe::kPi - theta;
    if (theta < AcGeContext::gTol.equalVector()) return;

    const double along = w.length() * std::cos(theta), across = w.length() * std::sin(theta);
    AcGeVector3d major = u.normal();
    double length = along, ratio = 0.0;
    if (along < across) {
        major.rotateBy(kHalfPi, n);
        length = across;
        ratio = along / across;
    } else {
        ratio = across / along;
    }
    // Straight across the axis (within the tolerance, as on the axis line
    // above) the ratio is no more than rounding: the ellipse would be flat,
    // so it keeps its last shape, as it does when the host refuses the set.
    if (!(ratio >= AcGeContext::gTol.equalVector())) return;
    if (m_ellipse->set(c, n, major * length, ratio, 0.0, kTwoPi) != Acad::eOk) return;
    jiggeo::ApplyCurrentProperties(m_ellipse.get());
}

void JigEllipse::ApplyAxisConstraint(AcGePoint3d& point, AcGePoint3d& center, AcGePoint3d& axisEnd) {
    if (!m_input) return;
    const char option = m_input->m_option;
    if (option != 'a' && option != 'b') {
        ApplyConstraint(point, lpgeo::LastPoint());
        return;
    }
    AcGePoint3d p = lpgeo::ToUcs(point);
    center = lpgeo::ToUcs(center);
    axisEnd = lpgeo::ToUcs(axisEnd);
    AcGeVector3d d = axisEnd - center;
    if (d.isZeroLength()) return;
    if (option == 'b') d.rotateBy(kHalfPi, AcGeVector3d::kZAxis);
    // The point at the option value's distance along the held axis; the
    // cursor slides onto the line through it across that axis.
    const AcGePoint3d q = center + d * (m_input->m_optionValue / d.length());
    d.rotateBy(kHalfPi, AcGeVector3d::kZAxis);
    if (!p.isEqualTo(q)) p = q + d * ((p - q).dotProduct(d) / d.lengthSqrd());
    point = lpgeo::ToWcs(p);
}

Adesk::Boolean JigEllipse::subWorldDraw(AcGiWorldDraw* mode) {
    if (m_ellipse) m_ellipse->worldDraw(mode);
    return true;
}
