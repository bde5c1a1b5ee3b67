/*
 * Converts points between world and user coordinates and builds on that the ortho constraint,
 * typed offsets and the value prompt. The ortho step goes to world coordinates and back, since its
 * callers work in user coordinates, while the intersection search stays in world coordinates
 * throughout. Nothing is kept between calls; the last point, ortho and UCS plane are read afresh
 * from the drawing object, if one exists.
 */
#include "GetLogicalPointGeometry.h"

#include <cmath>
#include <limits>
#include <numbers>

#include "AcadDb.h"
#include "CorvaneEntityProtocols.h"
#include "CvAccessors.h"
#include "EngineUtilities.h"
#include "db/AcDbBlockReference.h"
#include "db/AcDbDimension.h"
#include "db/AcDbEntity.h"
#include "ed/aced.h"

namespace lpgeo {

AcGePoint3d ToUcs(const AcGePoint3d& wcs) {
    // The false passed below marks a position, not a displacement, so the UCS origin counts as
    // well as its axes.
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

double AngleFromX(const AcGeVector3d& v) {
    const double a = std::atan2(v.y, v.x);
    // atan2 gives negative angles below the X axis: (0, -1) yields -pi/2, returned as 3 pi/2.
    return a < 0.0 ? a + 2.0 * std::numbers::pi : a;
}

AcGeVector3d Polar(double length, double angle) {
    return AcGeVector3d(length * std::cos(angle), length * std::sin(angle), 0.0);
}

std::wstring SecondValuePrompt(const wchar_t* prompt, const std::wstring& option, double typed,
                               const wchar_t* secondKey) {
    // Built by pieces: a catalogue prompt of any length fits.
    std::wstring text = L"\n ";
    text += prompt ? prompt : L"";
    text += L": " + option + L": " + std::to_wstring(typed) + L" ";
    text += secondKey ? secondKey : L"";
    text += L": ";
    return text;
}

bool NearestIntersection(AcDbObjectId previous, AcDbObjectId picked, const AcGePoint3d& near,
                         AcGePoint3d& result) {
    AcDbEntity* a = nullptr;
    AcDbEntity* b = nullptr;
    if (acdbOpenObject(a, previous, AcDb::kForRead) != Acad::eOk) return false;
    if (acdbOpenObject(b, picked, AcDb::kForRead) != Acad::eOk) {
        // Otherwise the first entity would stay open for read and block a later open for write.
        a->close();
        return false;
    }
    AcGePoint3dArray points;
    if (AcDbBlockReference::cast(b) || AcDbDimension::cast(b)) {
        if (CorvaneEntityProtocols* proto = EngineProtocolsOf(b))
            proto->IntersectWithEntity(b, a, AcDb::kExtendBoth, points);
    } else if (DoesAcadDbExist()) {
        // Intersects as projected onto the UCS plane, so curves at different heights can still
        // meet.
        a->intersectWith(b, AcDb::kExtendBoth, TheAcadDb()->GetUcsPlane(), points);
    }
    b->close();
    a->close();
    double best = std::numeric_limits<double>::infinity();
    for (const AcGePoint3d& p : points) {
        const double d = p.distanceTo(near);
        // Strictly less: on equal distances the earlier point stays. Without points best remains
        // infinite, result is untouched and the return is false.
        if (d < best) {
            best = d;
            result = p;
        }
    }
    return std::isfinite(best);
}

} // namespace lpgeo
