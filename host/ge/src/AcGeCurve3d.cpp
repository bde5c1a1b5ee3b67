#include "ge/AcGeCurve3d.h"

#include <cmath>

bool AcGeCurve3d::isBounded() const {
    double s, e;
    getInterval(s, e);
    return std::isfinite(s) && std::isfinite(e);
}

bool AcGeCurve3d::hasStartPoint(AcGePoint3d& p) const {
    double s, e;
    getInterval(s, e);
    if (!std::isfinite(s)) return false;
    p = evalPoint(s);
    return true;
}

bool AcGeCurve3d::hasEndPoint(AcGePoint3d& p) const {
    double s, e;
    getInterval(s, e);
    if (!std::isfinite(e)) return false;
    p = evalPoint(e);
    return true;
}
