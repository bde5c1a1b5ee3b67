/*
 * Linear geometry in the plane, held as a base point, a unit direction and a parameter range from
 * m_low to m_high. setRaw establishes that form, and the queries rely on it to read dot and cross
 * products as distances.
 */
#include "ge/AcGeLinearEnt2d.h"

#include <algorithm>
#include <cmath>

void AcGeLinearEnt2d::setRaw(const AcGePoint2d& p, const AcGeVector2d& dir, double low, double high) {
    m_point = p;
    const double len = dir.length();
    m_dir = len > 0.0 ? dir / len : AcGeVector2d::kIdentity;
    m_low = low;
    m_high = high;
}

double AcGeLinearEnt2d::paramOf(const AcGePoint2d& p, const AcGeTol&) const {
    return std::clamp((p - m_point).dotProduct(m_dir), m_low, m_high);
}

bool AcGeLinearEnt2d::isOn(const AcGePoint2d& p, const AcGeTol& tol) const {
    const double t = (p - m_point).dotProduct(m_dir);
    if (!isInRange(t, tol)) return false;
    // A point accepted slightly past an end is measured against that end.
    return evalPoint(std::clamp(t, m_low, m_high)).distanceTo(p) <= tol.equalPoint();
}

bool AcGeLinearEnt2d::isColinearTo(const AcGeLinearEnt2d& other, const AcGeTol& tol) const {
    if (!isParallelTo(other, tol)) return false;
    return std::fabs(m_dir.crossProduct(other.m_point - m_point)) <= tol.equalPoint();
}

// Crossing w = s d1 - t d2 with d2 and with d1 isolates s and t. For d1 = (1,0), d2 = (0,1), w =
// (3,-2): den = 1, s = 3, t = 2. intPt is written only on success.
bool AcGeLinearEnt2d::intersectWith(const AcGeLinearEnt2d& other, AcGePoint2d& intPt,
                                    const AcGeTol& tol) const {
    if (m_dir.isZeroLength(tol) || other.m_dir.isZeroLength(tol) || isParallelTo(other, tol)) return false;
    // m_point + s d1 = other.m_point + t d2.
    const AcGeVector2d w = other.m_point - m_point;
    const double den = m_dir.crossProduct(other.m_dir);
    const double s = w.crossProduct(other.m_dir) / den;
    const double t = w.crossProduct(m_dir) / den;
    if (!isInRange(s, tol) || !other.isInRange(t, tol)) return false;
    intPt = evalPoint(s);
    return true;
}
