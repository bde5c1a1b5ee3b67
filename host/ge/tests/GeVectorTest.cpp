#include <gtest/gtest.h>

#include <type_traits>

#include "ge/AcGe.h"

static_assert(std::is_trivially_copyable_v<AcGePoint3d>);
static_assert(std::is_trivially_copyable_v<AcGeVector3d>);
static_assert(std::is_trivially_copyable_v<AcGeMatrix3d>);
static_assert(std::is_trivially_copyable_v<AcGePoint2d>);
static_assert(std::is_trivially_copyable_v<AcGePlane>);

TEST(GeVector, Smoke) {
    EXPECT_TRUE(AcGeVector3d::kZAxis.perpVector().isEqualTo(AcGeVector3d::kXAxis));
}
