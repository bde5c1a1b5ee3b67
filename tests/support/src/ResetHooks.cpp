#include "testsupport/ResetHooks.h"

#include <vector>

namespace cvtest {

namespace {

// Filled at static initialisation, before main(): a function-local static so
// that the order in which the binary's sources initialise does not matter.
std::vector<std::function<void()>>& Resets() {
    static std::vector<std::function<void()>> resets;
    return resets;
}

} // namespace

void AddReset(std::function<void()> reset) {
    if (reset) Resets().push_back(std::move(reset));
}

void RunResets() {
    for (const auto& reset : Resets())
        reset();
}

} // namespace cvtest
