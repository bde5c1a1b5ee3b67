#include "ed/Ucs.h"

#include <cmath>

#include "db/AcDbDatabase.h"
#include "ed/HostCommandKit.h"
#include "ed/SysVars.h"

namespace ed {

namespace {
AcGeVector3d unit(AcGeVector3d v) {
    double l = v.length();
    return l > 0 ? AcGeVector3d(v.x / l, v.y / l, v.z / l) : v;
}
} // namespace

AcGePoint3d Ucs::toWcs(const AcGePoint3d& p) const {
    AcGeVector3d z = zdir();
    return origin + xdir * p.x + ydir * p.y + z * p.z;
}

AcGePoint3d Ucs::toUcs(const AcGePoint3d& p) const {
    AcGeVector3d d = p - origin;
    return {d.dotProduct(xdir), d.dotProduct(ydir), d.dotProduct(zdir())};
}

AcGeVector3d Ucs::toWcs(const AcGeVector3d& v) const {
    return xdir * v.x + ydir * v.y + zdir() * v.z;
}

AcGeVector3d Ucs::toUcs(const AcGeVector3d& v) const {
    return {v.dotProduct(xdir), v.dotProduct(ydir), v.dotProduct(zdir())};
}

Ucs currentUcs() {
    SysVars& sv = SysVars::instance();
    Ucs u;
    u.origin = sv.point(L"UCSORG");
    AcGePoint3d x = sv.point(L"UCSXDIR"), y = sv.point(L"UCSYDIR");
    u.xdir = unit(x.asVector());
    u.ydir = unit(y.asVector());
    if (u.xdir.isZeroLength() || u.ydir.isZeroLength()) {
        u.xdir.set(1, 0, 0);
        u.ydir.set(0, 1, 0);
    }
    return u;
}

void setCurrentUcs(const Ucs& u) {
    SysVars& sv = SysVars::instance();
    sv.setPoint(L"UCSORG", u.origin);
    sv.setPoint(L"UCSXDIR", u.xdir.asPoint());
    sv.setPoint(L"UCSYDIR", u.ydir.asPoint());
}

bool Ucs::isWorld() const {
    return origin.isEqualTo(AcGePoint3d::kOrigin) && xdir.isEqualTo(AcGeVector3d(1, 0, 0)) &&
           ydir.isEqualTo(AcGeVector3d(0, 1, 0));
}

double Ucs::ocsRotation(double ucsAngle) const {
    const AcGeVector3d dir = toWcs(AcGeVector3d(std::cos(ucsAngle), std::sin(ucsAngle), 0));
    const AcGeVector3d ocs = AcGeMatrix3d::worldToPlane(zdir()) * dir;
    return std::atan2(ocs.y, ocs.x);
}

std::map<std::wstring, Ucs>& namedUcs() {
    static std::map<const AcDbDatabase*, std::map<std::wstring, Ucs>> m;
    return m[workingDb()];
}

std::wstring currentUcsName() {
    const Ucs cur = currentUcs();
    for (const auto& [name, u] : namedUcs())
        if (u.origin.isEqualTo(cur.origin) && u.xdir.isEqualTo(cur.xdir) && u.ydir.isEqualTo(cur.ydir))
            return name;
    return L"";
}

} // namespace ed
