// The input getter of a chart state: asks the user for one input and writes
// it into the chart's input record.
#pragma once

class InputData;

class GetPointBase {
public:
    // Results of Acquire.
    enum Result { kAskAgain = 0, kAccepted = 1, kCancelled = 2, kInputError = 3 };

    virtual ~GetPointBase() = default;
    // Once when the chart machine enters the state.
    virtual void Begin() = 0;
    // Repeatedly, until it returns something other than kAskAgain.
    virtual int Acquire(InputData* input) = 0;
    // Once when the state is left.
    virtual void End() = 0;
};
