// The main() of every test binary: gtest's, plus the resets of process-wide
// state before and after each test, so that a binary passes as one process
// exactly when each of its tests passes in a process of its own.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "testsupport/ResetHooks.h"
#include "testsupport/TempRoot.h"

namespace {

class ResetListener : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override { cvtest::RunResets(); }
    void OnTestEnd(const ::testing::TestInfo&) override { cvtest::RunResets(); }
};

} // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleMock(&argc, argv);
    // Fixed before the first root changes the environment.
    cvtest::LinuxTempFolder();
    ::testing::UnitTest::GetInstance()->listeners().Append(new ResetListener);
    return RUN_ALL_TESTS();
}
