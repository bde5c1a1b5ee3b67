#pragma once

// Shared helpers of the entity tests.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "db/AcDbEntity.h"
#include "ge/AcGePoint3d.h"

namespace enttest {

constexpr double kPi = 3.14159265358979323846;

inline ::testing::AssertionResult near(const AcGePoint3d& a, const AcGePoint3d& b, double tol = 1e-9) {
    if (a.distanceTo(b) <= tol) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") != (" << b.x << ", " << b.y
                                         << ", " << b.z << ")";
}

inline ::testing::AssertionResult near(const AcGeVector3d& a, const AcGeVector3d& b, double tol = 1e-9) {
    if ((a - b).length() <= tol) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") != (" << b.x << ", " << b.y
                                         << ", " << b.z << ")";
}

// Does the array hold a point near p?
inline bool hasPoint(const AcGePoint3dArray& pts, const AcGePoint3d& p, double tol = 1e-7) {
    for (const AcGePoint3d& q : pts)
        if (q.distanceTo(p) <= tol) return true;
    return false;
}

// Entities made by a test: deleted at the end (none are in a database).
struct Owned {
    std::vector<std::unique_ptr<AcDbEntity>> items;
    template <class T>
    T* add(T* e) {
        items.emplace_back(e);
        return e;
    }
    void take(AcDbVoidPtrArray& arr) {
        for (void* p : arr) items.emplace_back(static_cast<AcDbEntity*>(p));
        arr.removeAll();
    }
};

}  // namespace enttest
