#include "CodeRun.h"

namespace kmd {

void StartCodeRun(EngineState& s) {
    s.run.cursor = 0;
    s.run.penX = s.run.penY = s.run.penZ = 0.0;
    s.run.executing = true;
    s.run.lineClass = 1;
    s.run.textSubstitution = true;
}

int CodeRunStep(EngineState& s) {
    // The interpreter of the code lines is not part of this library yet: the
    // element list ends once the variables have their values.
    s.element = ElementOutput{};
    return 0;
}

} // namespace kmd
