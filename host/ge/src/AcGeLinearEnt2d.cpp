#include "ge/AcGeLinearEnt2d.h"

#include <algorithm>
#include <cmath>

void AcGeLinearEnt2d::setRaw(const AcGePoint2d& p, const AcGeVector2d& dir, double low, double high) {
    mPoint = p;
    const double len = dir.length();
    mDir = len > 0.0 ? dir / len : AcGeVector2d::kIdentity;
    mLow = low;
    mHigh = high;
}

double AcGeLinearEnt2d::paramOf(const AcGePoint2d& p, const AcGeTol&) const {
    return std::clamp((p - mPoint).dotProduct(mDir), mLow, mHigh);
}

bool AcGeLinearEnt2d::isOn(const AcGePoint2d& p, const AcGeTol& tol) const {
    const double t = (p - mPoint).dotProduct(mDir);
    if (!isInRange(t, tol)) return false;
    return evalPoint(std::clamp(t, mLow, mHigh)).distanceTo(p) <= tol.equalPoint();
}

bool AcGeLinearEnt2d::isColinearTo(const AcGeLinearEnt2d& other, const AcGeTol& tol) const {
    if (!isParallelTo(other, tol)) return false;
    return std::fabs(mDir.crossProduct(other.mPoint - mPoint)) <= tol.equalPoint();
}

bool AcGeLinearEnt2d::intersectWith(const AcGeLinearEnt2d& other, AcGePoint2d& intPt,
                                    const AcGeTol& tol) const {
    if (mDir.isZeroLength(tol) || other.mDir.isZeroLength(tol) || isParallelTo(other, tol)) return false;
    // mPoint + s d1 = other.mPoint + t d2.
    const AcGeVector2d w = other.mPoint - mPoint;
    const double den = mDir.crossProduct(other.mDir);
    const double s = w.crossProduct(other.mDir) / den;
    const double t = w.crossProduct(mDir) / den;
    if (!isInRange(s, tol) || !other.isInRange(t, tol)) return false;
    intPt = evalPoint(s);
    return true;
}
