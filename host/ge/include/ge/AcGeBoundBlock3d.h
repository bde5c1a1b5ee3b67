/*
 * Keeps an axis-aligned box as a low and a high corner and grows it from points, other boxes or a
 * margin. Emptiness is held in the corners themselves: low starts at plus infinity and high at
 * minus infinity, so the first finite point added becomes both corners without a special case. The
 * modifying methods return the box itself, so calls can be chained.
 */
#pragma once

#include <algorithm>
#include <limits>

#include "ge/AcGeMatrix3d.h"
#include "ge/AcGePoint3d.h"

// An axis-aligned box. A default box is empty (contains nothing) until a
// point is added. Plain value: trivially copyable.
class AcGeBoundBlock3d {
public:
    constexpr AcGeBoundBlock3d() = default;
    AcGeBoundBlock3d(const AcGePoint3d& p1, const AcGePoint3d& p2) { set(p1, p2); }

    // The box spanned by two corners in any order.
    AcGeBoundBlock3d& set(const AcGePoint3d& p1, const AcGePoint3d& p2) {
        m_min.set(std::min(p1.x, p2.x), std::min(p1.y, p2.y), std::min(p1.z, p2.z));
        m_max.set(std::max(p1.x, p2.x), std::max(p1.y, p2.y), std::max(p1.z, p2.z));
        return *this;
    }
    AcGeBoundBlock3d& extend(const AcGePoint3d& p) {
        m_min.set(std::min(m_min.x, p.x), std::min(m_min.y, p.y), std::min(m_min.z, p.z));
        m_max.set(std::max(m_max.x, p.x), std::max(m_max.y, p.y), std::max(m_max.z, p.z));
        return *this;
    }
    AcGeBoundBlock3d& extend(const AcGeBoundBlock3d& b) {
        // A default box has plus infinity as its low corner; passing that to extend would push
        // this box's high corner out to infinity.
        if (!b.isEmpty()) {
            extend(b.m_min);
            extend(b.m_max);
        }
        return *this;
    }
    // Grows (or, for a negative distance, shrinks) every side.
    AcGeBoundBlock3d& swell(double distance) {
        if (isEmpty()) return *this;
        const AcGeVector3d d(distance, distance, distance);
        // Shrinking past the middle crosses the corners and makes the box empty: x from 0 to 2
        // with distance -1.5 gives low 1.5 and high 0.5.
        m_min -= d;
        m_max += d;
        return *this;
    }

    bool isEmpty() const { return m_min.x > m_max.x || m_min.y > m_max.y || m_min.z > m_max.z; }
    void getMinMaxPoints(AcGePoint3d& minPt, AcGePoint3d& maxPt) const {
        minPt = m_min;
        maxPt = m_max;
    }
    const AcGePoint3d& minPoint() const { return m_min; }
    const AcGePoint3d& maxPoint() const { return m_max; }

    bool contains(const AcGePoint3d& p, const AcGeTol& tol = AcGeContext::gTol) const {
        const double t = tol.equalPoint();
        return p.x >= m_min.x - t && p.x <= m_max.x + t && p.y >= m_min.y - t && p.y <= m_max.y + t &&
               p.z >= m_min.z - t && p.z <= m_max.z + t;
    }
    bool isDisjoint(const AcGeBoundBlock3d& b, const AcGeTol& tol = AcGeContext::gTol) const {
        if (isEmpty() || b.isEmpty()) return true;
        const double t = tol.equalPoint();
        // One axis with a gap wider than the tolerance is enough to separate the boxes; boxes that
        // merely touch are not disjoint.
        return b.m_min.x > m_max.x + t || b.m_max.x < m_min.x - t || b.m_min.y > m_max.y + t ||
               b.m_max.y < m_min.y - t || b.m_min.z > m_max.z + t || b.m_max.z < m_min.z - t;
    }
    // The box around the eight transformed corners.
    AcGeBoundBlock3d& transformBy(const AcGeMatrix3d& m) {
        if (isEmpty()) return *this;
        // The old corners are copied first because the reset and the extend calls below overwrite
        // them.
        const AcGePoint3d lo = m_min, hi = m_max;
        *this = AcGeBoundBlock3d();
        // Bits 0, 1 and 2 of i choose the high x, y and z: i = 5 takes hi.x, lo.y, hi.z. A rotated
        // box usually comes out larger than its contents need.
        for (int i = 0; i < 8; ++i)
            extend(m * AcGePoint3d((i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z));
        return *this;
    }

private:
    static constexpr double kBig = std::numeric_limits<double>::infinity();
    AcGePoint3d m_min{kBig, kBig, kBig};
    AcGePoint3d m_max{-kBig, -kBig, -kBig};
};
