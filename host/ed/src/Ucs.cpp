#include "ed/Ucs.h"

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
    bool world = u.origin.isEqualTo(AcGePoint3d::kOrigin) && u.xdir.isEqualTo(AcGeVector3d(1, 0, 0)) &&
                 u.ydir.isEqualTo(AcGeVector3d(0, 1, 0));
    sv.setInt(L"WORLDUCS", world ? 1 : 0);
}

} // namespace ed
