// Resets of process-wide state that a module keeps between tests (a cache, a
// singleton, a registered class). ctest runs each test in a process of its
// own, where such state starts empty; a test binary run as one process must
// give the same results, so every registered reset runs before and after
// each test (the support library's main() does it).
//
// A module's test binary registers its resets at static initialisation, in
// one of its own sources:
//
//   const cvtest::Reset kConfigReset([] { CvAcadDbConfig::ResetForTests(); });
//
// A reset must be safe to run at any time, also twice in a row.
#pragma once

#include <functional>

namespace cvtest {

void AddReset(std::function<void()> reset);

// Runs every registered reset in the order of registration.
void RunResets();

// Registers a reset when constructed (for a namespace-scope object).
struct Reset {
    explicit Reset(std::function<void()> reset) { AddReset(std::move(reset)); }
};

} // namespace cvtest
