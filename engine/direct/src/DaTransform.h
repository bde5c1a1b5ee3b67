// ExeId 1004: starts the transform charts on the work list (or on entities
// the user picks first) and repeats the transform that the transform
// commands stored in the drawing's settings.
#pragma once

#include "engine/core/DirectAction.h"
#include "engine/direct/ChartHooks.h"

class DaTransform : public DirectAction {
public:
    explicit DaTransform(CommandDispatcher* dispatcher) : DirectAction(dispatcher) {}

    int Execute(int code, const wchar_t* args) override;

    // Codes 0 to 6 and 8: the chart of the code on the work list; 1.
    int StartTransform(int code);
    // Code 7: the stored transform on the work list (0), or the repeat
    // chart on picked entities (1).
    int Repeat();

    // The chart classes register their builder here; returns the previous one.
    static TransformChartBuilder SetChartBuilder(TransformChartBuilder builder);

private:
    // Builds and runs the chart; without its class the user hears that the
    // request is not implemented and the record is freed.
    void RunTransformChart(TransformChart kind, InputDataTrans* input);
};
