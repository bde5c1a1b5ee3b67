/*
 * Converts points between world and user coordinates and does the geometry behind typed option
 * values. Constraints are computed in user coordinates, so a caller holding a world point passes
 * it through ToUcs first and ToWcs afterwards; NearestIntersection works in world coordinates
 * throughout. The ellipse functions share EllipseAxes, which reads centre and axis from the input
 * record. Typed lengths must already be divided by UnitFactor, whose drawing scale
 * FollowEntityScale can change.
 */
#include "GetLogicalPointGeometry.h"

#include "engine/input/EntityScale.h"

#include <cmath>
#include <limits>

#include "cvacaddb/AcadDb.h"
#include "cvacaddb/CorvaneEntityProtocols.h"
#include "cvacaddb/CorvaneVars.h"
#include "db/AcDbDatabase.h"
#include "cvacaddb/CvAccessors.h"
#include "cvacaddb/CvXData.h"
#include "engine/core/EngineUtilities.h"
#include "db/AcDbBlockReference.h"
#include "db/AcDbDimension.h"
#include "db/AcDbEntity.h"
#include "engine/core/InputData.h"
#include "ed/aced.h"
#include "ge/AcGePlane.h"

namespace lpgeo {

// The false marks the triple as a point, not a displacement, so the origin of the user coordinate
// system is taken into account.
AcGePoint3d ToUcs(const AcGePoint3d& wcs) {
    const ads_point in = {wcs.x, wcs.y, wcs.z};
    ads_point out = {0, 0, 0};
    acdbWcs2Ucs(in, out, false);
    return AcGePoint3d(out[0], out[1], out[2]);
}

AcGePoint3d ToWcs(const AcGePoint3d& ucs) {
    const ads_point in = {ucs.x, ucs.y, ucs.z};
    ads_point out = {0, 0, 0};
    acdbUcs2Wcs(in, out, false);
    return AcGePoint3d(out[0], out[1], out[2]);
}

AcGePoint3d LastPoint() {
    return DoesAcadDbExist() ? TheAcadDb()->GetLastPoint() : AcGePoint3d();
}

AcGePoint3d OrthoPointUcs(const AcGePoint3d& base, const AcGePoint3d& point) {
    if (!DoesAcadDbExist()) return point;
    return ToUcs(TheAcadDb()->GetOrthoPoint(ToWcs(base), ToWcs(point)));
}

// atan2 yields negative angles below the X axis, so a full turn is added there: (0, -1) gives
// -pi/2 and becomes 3 pi/2. A zero vector gives 0.
double AngleFromX(const AcGeVector3d& v) {
    const double a = std::atan2(v.y, v.x);
    return a < 0.0 ? a + AcGe::kTwoPi : a;
}

AcGeVector3d Polar(double length, double angle) {
    return AcGeVector3d(length * std::cos(angle), length * std::sin(angle), 0.0);
}

std::wstring SecondValuePrompt(const wchar_t* prompt, const std::wstring& option, double typed,
                               const wchar_t* secondKey) {
    // Built by pieces: a catalogue prompt of any length fits.
    std::wstring text = L"\n ";
    text += prompt ? prompt : L"";
    text += L": " + option + L": " + ShortNumber(typed) + L" ";
    text += secondKey ? secondKey : L"";
    text += L": ";
    return text;
}

double UnitFactor() {
    double k = 1.0;
    if (DoesAcadDbExist()) {
        // Both factors multiply: a scale of 50 and a DIMLFAC of 2 give 100, so a typed 500 becomes
        // 5 drawing units.
        if (CorvaneVars* vars = TheCorvaneVars(AcDb::kForRead)) k = vars->GetScale(true);
        if (AcDbDatabase* db = TheAcadDb()->GetAcDbDatabase()) k *= db->dimlfac();
    }
    // A factor that cannot divide would put infinite points into the drawing.
    return std::isfinite(k) && k != 0.0 ? k : 1.0;
}

bool ConstrainUcs(char option, double value, const AcGePoint3d& reference, AcGePoint3d& p) {
    switch (option) {
    case 'X':
    case 'x':
        p.x = value;
        p.z = reference.z;
        return true;
    case 'Y':
    case 'y':
        p.y = value;
        p.z = reference.z;
        return true;
    case 'l': {
        p.z = reference.z;
        // Only X and Y count for the direction. With the reference at the origin, (3, 4) and a
        // value of 10 give (6, 8). A point on the reference has angle 0 and so moves along +X.
        const double angle = AngleFromX(p - reference);
        p = reference + AcGeVector3d(value * std::cos(angle), value * std::sin(angle), 0.0);
        return true;
    }
    case 'w': {
        const AcGeVector3d d(std::cos(value), std::sin(value), 0.0);
        // The dot product is signed, so a point behind the reference stays behind it. With the
        // reference at the origin and an angle of pi/2, (3, 4) becomes (0, 4); Z comes from the
        // reference.
        if (!p.isEqualTo(reference)) p = reference + d * d.dotProduct(p - reference);
        return true;
    }
    default:
        return false;
    }
}

double StoredEntityScale(AcDbEntity* ent) {
    resbuf* stored = nullptr;
    // The XData pair only proves that a scale was stored; its list is released at once and the
    // number itself comes from the entity's protocol.
    if (!ent || !GetXDataPairValue(ent, kCvAppName, kCvTagScale, stored)) return 0.0;
    acutRelRb(stored);
    CorvaneEntityProtocols* proto = EngineProtocolsOf(ent);
    return proto ? proto->GetEntityScale(ent) : 0.0;
}

void FollowEntityScale(AcDbObjectId entity) {
    AcDbEntity* ent = nullptr;
    if (entity.isNull() || acdbOpenObject(ent, entity, AcDb::kForRead) != Acad::eOk) return;
    const double scale = StoredEntityScale(ent);
    // The entity is closed before the variables are opened, and each return below relies on that.
    ent->close();
    // A scale of 0, a negative or a NaN read from a drawing would become a
    // divisor of every typed length.
    if (!std::isfinite(scale) || scale <= 0.0 || !DoesAcadDbExist()) return;
    // The scale it has already is no change of the drawing (nor a step of U).
    if (CorvaneVars* vars = TheCorvaneVars(AcDb::kForRead); !vars || vars->GetScale(true) == scale) return;
    if (CorvaneVars* vars = TheCorvaneVars(AcDb::kForWrite)) vars->SetScale(scale, true);
}

namespace {

bool EllipseAxes(const InputData* input, AcGePoint3d& centre, AcGePoint3d& second) {
    if (!input || !input->m_points || input->m_points->length() != 2 || !DoesAcadDbExist()) return false;
    AcadDb* adb = TheAcadDb();
    const AcGePoint3d c = (*input->m_points)[0];
    // Projecting along the UCS normal gives both points the same user Z, so the axis can be
    // handled as a flat X/Y vector.
    const AcGePoint3d s = adb->GetOrthoProjectPoint((*input->m_points)[1], AcGePlane(c, adb->GetUcsNormal()));
    centre = ToUcs(c);
    second = ToUcs(s);
    return true;
}

} // namespace

bool EllipseConstrainUcs(const InputData* input, char option, double value, AcGePoint3d& p) {
    AcGePoint3d centre, second;
    if (!EllipseAxes(input, centre, second)) return false;
    AcGeVector3d u = second - centre;
    const double length = u.length();
    // Two equal points give no axis to measure on.
    if (length == 0.0) return false;
    if (option == 'b') u = AcGeVector3d(-u.y, u.x, u.z);
    // u still has the axis length, hence the division. For centre (0, 0), second point (4, 0),
    // option 'a' and value 3, q is (3, 0).
    const AcGePoint3d q = centre + u * (value / length);
    u = AcGeVector3d(-u.y, u.x, u.z);
    // u occurs twice in the product, so its squared length is divided out. Continuing with p = (5,
    // 7): the dot product is 28, 28 / 16 = 1.75, and p becomes (3, 7).
    if (!p.isEqualTo(q)) p = q + u * (u.dotProduct(p - q) / (length * length));
    return true;
}

bool EllipsePointUcs(const InputData* input, double a, double b, AcGePoint3d& point) {
    AcGePoint3d centre, through;
    if (!EllipseAxes(input, centre, through)) return false;
    const double angle = AngleFromX(through - centre);
    const double c = std::cos(angle), s = std::sin(angle);
    // Turns (a, b) by the axis angle; the axis length plays no part. With the axis along +Y, a = 3
    // and b = 1 give the offset (-1, 3).
    point = centre + AcGeVector3d(a * c - b * s, a * s + b * c, 0.0);
    return true;
}

bool NearestIntersection(AcDbObjectId previous, AcDbObjectId picked, const AcGePoint3d& near,
                         AcGePoint3d& result) {
    AcDbEntity* a = nullptr;
    AcDbEntity* b = nullptr;
    if (acdbOpenObject(a, previous, AcDb::kForRead) != Acad::eOk) return false;
    if (acdbOpenObject(b, picked, AcDb::kForRead) != Acad::eOk) {
        // The first entity is already open here and has to be closed on this way out too.
        a->close();
        return false;
    }
    AcGePoint3dArray points;
    if (AcDbBlockReference::cast(b) || AcDbDimension::cast(b)) {
        if (CorvaneEntityProtocols* proto = EngineProtocolsOf(b))
            proto->IntersectWithEntity(b, a, AcDb::kExtendBoth, points);
    } else if (DoesAcadDbExist()) {
        a->intersectWith(b, AcDb::kExtendBoth, TheAcadDb()->GetUcsPlane(), points);
    }
    b->close();
    a->close();
    double best = std::numeric_limits<double>::infinity();
    for (const AcGePoint3d& p : points) {
        const double d = p.distanceTo(near);
        // Strictly less, so the first of equally near points wins. Without any intersection best
        // stays infinite, result is untouched and the function returns false.
        if (d < best) {
            best = d;
            result = p;
        }
    }
    return std::isfinite(best);
}

} // namespace lpgeo

double SuiteScaleOf(AcDbEntity* ent) {
    return lpgeo::StoredEntityScale(ent);
}
