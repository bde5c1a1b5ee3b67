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
        mMin.set(std::min(p1.x, p2.x), std::min(p1.y, p2.y), std::min(p1.z, p2.z));
        mMax.set(std::max(p1.x, p2.x), std::max(p1.y, p2.y), std::max(p1.z, p2.z));
        return *this;
    }
    AcGeBoundBlock3d& extend(const AcGePoint3d& p) {
        mMin.set(std::min(mMin.x, p.x), std::min(mMin.y, p.y), std::min(mMin.z, p.z));
        mMax.set(std::max(mMax.x, p.x), std::max(mMax.y, p.y), std::max(mMax.z, p.z));
        return *this;
    }
    AcGeBoundBlock3d& extend(const AcGeBoundBlock3d& b) {
        if (!b.isEmpty()) {
            extend(b.mMin);
            extend(b.mMax);
        }
        return *this;
    }
    // Grows (or, for a negative distance, shrinks) every side.
    AcGeBoundBlock3d& swell(double distance) {
        if (isEmpty()) return *this;
        const AcGeVector3d d(distance, distance, distance);
        mMin -= d;
        mMax += d;
        return *this;
    }

    bool isEmpty() const { return mMin.x > mMax.x || mMin.y > mMax.y || mMin.z > mMax.z; }
    void getMinMaxPoints(AcGePoint3d& minPt, AcGePoint3d& maxPt) const {
        minPt = mMin;
        maxPt = mMax;
    }
    const AcGePoint3d& minPoint() const { return mMin; }
    const AcGePoint3d& maxPoint() const { return mMax; }

    bool contains(const AcGePoint3d& p, const AcGeTol& tol = AcGeContext::gTol) const {
        const double t = tol.equalPoint();
        return p.x >= mMin.x - t && p.x <= mMax.x + t && p.y >= mMin.y - t && p.y <= mMax.y + t &&
               p.z >= mMin.z - t && p.z <= mMax.z + t;
    }
    bool isDisjoint(const AcGeBoundBlock3d& b, const AcGeTol& tol = AcGeContext::gTol) const {
        if (isEmpty() || b.isEmpty()) return true;
        const double t = tol.equalPoint();
        return b.mMin.x > mMax.x + t || b.mMax.x < mMin.x - t || b.mMin.y > mMax.y + t ||
               b.mMax.y < mMin.y - t || b.mMin.z > mMax.z + t || b.mMax.z < mMin.z - t;
    }
    // The box around the eight transformed corners.
    AcGeBoundBlock3d& transformBy(const AcGeMatrix3d& m) {
        if (isEmpty()) return *this;
        const AcGePoint3d lo = mMin, hi = mMax;
        *this = AcGeBoundBlock3d();
        for (int i = 0; i < 8; ++i)
            extend(m * AcGePoint3d((i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z));
        return *this;
    }

private:
    static constexpr double kBig = std::numeric_limits<double>::infinity();
    AcGePoint3d mMin{kBig, kBig, kBig};
    AcGePoint3d mMax{-kBig, -kBig, -kBig};
};
