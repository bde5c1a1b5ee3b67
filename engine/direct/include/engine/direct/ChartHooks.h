// The charts of other command families that the direct-action services
// start. A service never names such a chart: the module frame gives it a
// builder at start-up, and without one the service answers that the
// request is not implemented yet.
#pragma once

class ChartAction;
class InputData;
class InputDataSymbol;
class InputDataTrans;

// The transform charts of the transform service; the list charts take the
// entities of their record, the others let the user pick first.
enum class TransformChart {
    kMoveList,
    kMoveEnt,
    kRotateList,
    kRotateEnt,
    kMirrorList,
    kMirrorEnt,
    kNCopyList,
    kNCopy,
    kScaleList,
    kScale,
    kRepeat,
};

// Builds the chart of a kind on the record (the chart takes it over); null
// while the kind's chart class is not there (the record stays the caller's).
using TransformChartBuilder = ChartAction* (*)(TransformChart kind, InputDataTrans* input);
// Builds the chart that drags the record's entities from the world origin
// to their place (the mass-property text of the utilities service).
using PlaceEntitiesChartBuilder = ChartAction* (*)(InputDataTrans* input);
// Builds the placement of entities a service has just inserted (symbols,
// converted foreign symbols): the record holds them and their base point.
using SymbolChartBuilder = ChartAction* (*)(InputDataSymbol* input);

// Builds the UCS rotation by a picked line (the utilities service, code 13).
using UcsRotateChartBuilder = ChartAction* (*)();

// The charts of the work-list, drawing-access and group services that let
// the user pick the entities when the work list cannot be used.
enum class ServiceChart {
    kBlockRef2Group,
    kGroup2BlockRef,
    kCreateBalloon,
    kGetActualProps,
    kSetLTScale,
    kProjectToUcsPlane,
    kZoomObject,
    kEquidistant,
    kEquidistantThruPoint,
    kDimOverride,
};
// Builds the chart of a kind; null while its chart class is not there.
using ServiceChartBuilder = ChartAction* (*)(ServiceChart kind);
// Builds the move of a group's origin on a record holding the group id and
// its origin (the chart takes the record over); null while not there.
using GroupOriginChartBuilder = ChartAction* (*)(InputData* input);

// Each returns the builder registered before; null restores "not there".
TransformChartBuilder SetTransformChartBuilder(TransformChartBuilder builder);
PlaceEntitiesChartBuilder SetPlaceEntitiesChartBuilder(PlaceEntitiesChartBuilder builder);
SymbolChartBuilder SetSymbolChartBuilder(SymbolChartBuilder builder);
UcsRotateChartBuilder SetUcsRotateChartBuilder(UcsRotateChartBuilder builder);
ServiceChartBuilder SetServiceChartBuilder(ServiceChartBuilder builder);
GroupOriginChartBuilder SetGroupOriginChartBuilder(GroupOriginChartBuilder builder);

// The chart of the registered builder on the record (which it takes over);
// null without a builder (the record stays the caller's).
ChartAction* NewPlaceEntitiesChart(InputDataTrans* input);
ChartAction* NewSymbolChart(InputDataSymbol* input);
// The UCS rotation chart; null without a builder.
ChartAction* NewUcsRotateChart();
// The service chart of a kind; null without a builder.
ChartAction* NewServiceChart(ServiceChart kind);
// The group origin chart on the record; null without a builder (the
// record stays the caller's).
ChartAction* NewGroupOriginChart(InputData* input);
