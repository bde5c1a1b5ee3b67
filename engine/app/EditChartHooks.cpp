/*
 * Gives the services that start charts six builder functions, each of which allocates a new chart
 * and returns it as a ChartAction pointer. InstallEditChartHooks hands the builders over, and
 * RemoveEditChartHooks replaces them with null. A service then calls a builder with a kind, an
 * input record or nothing, and the switch or the builder itself picks the concrete class. Nothing
 * is remembered here between calls.
 */
#include "EditChartHooks.h"

#include <utility>

#include "engine/construct/ConstructCharts.h"
#include "engine/core/InputData.h"
#include "engine/dimension/DimensionCharts.h"
#include "engine/direct/ChartHooks.h"
#include "engine/edit/EditCharts.h"
#include "engine/edit/EntityCharts.h"
#include "engine/groups/GroupCharts.h"

namespace {

// The scale charts keep the drawing scale in their own kind of record: the
// picked or listed entities move over into it.
InputDataScale* ScaleRecord(InputDataTrans* input) {
    auto* scale = new InputDataScale;
    // Swapping before the delete keeps the entities alive: with two picked entities, scale leaves
    // with those two and input takes the fresh record's m_ids. Only m_ids moves over; whatever
    // else input held is dropped.
    std::swap(scale->m_ids, input->m_ids);
    delete input;
    return scale;
}

ChartAction* BuildTransformChart(TransformChart kind, InputDataTrans* input) {
    switch (kind) {
    case TransformChart::kMoveList:
        return new MoveListChart(input);
    case TransformChart::kMoveEnt:
        return new MoveEntChart(input);
    case TransformChart::kRotateList:
        return new RotateListChart(input);
    case TransformChart::kRotateEnt:
        return new RotateEntChart(input);
    case TransformChart::kMirrorList:
        return new MirrorListChart(input);
    case TransformChart::kMirrorEnt:
        return new MirrorEntChart(input);
    case TransformChart::kNCopyList:
        return new NCopyListChart(input);
    case TransformChart::kNCopy:
        return new NCopyChart(input);
    case TransformChart::kScaleList:
        // ScaleRecord deletes input, so the caller's pointer is dead once a scale chart is built;
        // the other kinds pass the same record on to the chart.
        return new ScaleListChart(ScaleRecord(input));
    case TransformChart::kScale:
        return new ScaleChart(ScaleRecord(input));
    case TransformChart::kRepeat:
        return new RepeatChart(input);
    }
    // Reached only by a value without a case above; no chart is made and input stays as it was
    // passed.
    return nullptr;
}

ChartAction* BuildPlaceChart(InputDataTrans* input) {
    return new MoveSingleEntChart(input);
}

ChartAction* BuildSymbolChart(InputDataSymbol* input) {
    return new SymbolChart(input);
}

ChartAction* BuildUcsRotateChart() {
    return new UCSRotateChart;
}

// These charts start without an input record, so the kind alone decides what is built; a value
// without a case gives null.
ChartAction* BuildServiceChart(ServiceChart kind) {
    switch (kind) {
    case ServiceChart::kBlockRef2Group:
        return new BlockRef2GroupChart;
    case ServiceChart::kGroup2BlockRef:
        return new Group2BlockRefChart;
    case ServiceChart::kCreateBalloon:
        return new CreateBalloonChart;
    case ServiceChart::kGetActualProps:
        return new GetActualPropsChart;
    case ServiceChart::kSetLTScale:
        return new SetLTScaleChart;
    case ServiceChart::kProjectToUcsPlane:
        return new ProjectEntToUCSPlaneChart;
    case ServiceChart::kZoomObject:
        return new ZoomObjectChart;
    case ServiceChart::kEquidistant:
        return new EquidistantChart;
    case ServiceChart::kEquidistantThruPoint:
        return new EquidistantThruPointChart;
    case ServiceChart::kDimOverride:
        return new DimOverrideChart;
    }
    return nullptr;
}

ChartAction* BuildGroupOriginChart(InputData* input) {
    return new GroupSetOriginChart2(input);
}

} // namespace

void InstallEditChartHooks() {
    SetTransformChartBuilder(BuildTransformChart);
    SetPlaceEntitiesChartBuilder(BuildPlaceChart);
    SetSymbolChartBuilder(BuildSymbolChart);
    SetUcsRotateChartBuilder(BuildUcsRotateChart);
    SetServiceChartBuilder(BuildServiceChart);
    SetGroupOriginChartBuilder(BuildGroupOriginChart);
}

// Mirrors InstallEditChartHooks setter by setter: a builder added there needs its null here, or
// the service would keep pointing at it after removal.
void RemoveEditChartHooks() {
    SetTransformChartBuilder(nullptr);
    SetPlaceEntitiesChartBuilder(nullptr);
    SetSymbolChartBuilder(nullptr);
    SetUcsRotateChartBuilder(nullptr);
    SetServiceChartBuilder(nullptr);
    SetGroupOriginChartBuilder(nullptr);
}
