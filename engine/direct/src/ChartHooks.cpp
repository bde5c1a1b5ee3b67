/*
 * Keeps one function pointer per chart family, so that the services can start charts without
 * knowing their classes. A setter swaps the pointer and hands back the old one; the matching New
 * function calls it, or gives null while none is set.
 */
#include "engine/direct/ChartHooks.h"

namespace {

// Constant initialisation makes these null before any start-up code runs, so a setter may be
// called from a static initialiser.
PlaceEntitiesChartBuilder gPlaceBuilder = nullptr;
SymbolChartBuilder gSymbolBuilder = nullptr;
UcsRotateChartBuilder gUcsRotateBuilder = nullptr;
ServiceChartBuilder gServiceBuilder = nullptr;
GroupOriginChartBuilder gGroupOriginBuilder = nullptr;

} // namespace

// Returning the old builder lets a caller put in another for a while and then restore the first.
PlaceEntitiesChartBuilder SetPlaceEntitiesChartBuilder(PlaceEntitiesChartBuilder builder) {
    PlaceEntitiesChartBuilder previous = gPlaceBuilder;
    gPlaceBuilder = builder;
    return previous;
}

SymbolChartBuilder SetSymbolChartBuilder(SymbolChartBuilder builder) {
    SymbolChartBuilder previous = gSymbolBuilder;
    gSymbolBuilder = builder;
    return previous;
}

ChartAction* NewPlaceEntitiesChart(InputDataTrans* input) {
    return gPlaceBuilder ? gPlaceBuilder(input) : nullptr;
}

ChartAction* NewSymbolChart(InputDataSymbol* input) {
    return gSymbolBuilder ? gSymbolBuilder(input) : nullptr;
}

UcsRotateChartBuilder SetUcsRotateChartBuilder(UcsRotateChartBuilder builder) {
    UcsRotateChartBuilder previous = gUcsRotateBuilder;
    gUcsRotateBuilder = builder;
    return previous;
}

ChartAction* NewUcsRotateChart() {
    return gUcsRotateBuilder ? gUcsRotateBuilder() : nullptr;
}

ServiceChartBuilder SetServiceChartBuilder(ServiceChartBuilder builder) {
    ServiceChartBuilder previous = gServiceBuilder;
    gServiceBuilder = builder;
    return previous;
}

GroupOriginChartBuilder SetGroupOriginChartBuilder(GroupOriginChartBuilder builder) {
    GroupOriginChartBuilder previous = gGroupOriginBuilder;
    gGroupOriginBuilder = builder;
    return previous;
}

// Null has two causes here: no builder is set, or the builder has no chart for this kind.
ChartAction* NewServiceChart(ServiceChart kind) {
    return gServiceBuilder ? gServiceBuilder(kind) : nullptr;
}

// DaAcadDb::GroupOrigin deletes the record when this gives null, so a builder that returns null
// must not have freed or kept it.
ChartAction* NewGroupOriginChart(InputData* input) {
    return gGroupOriginBuilder ? gGroupOriginBuilder(input) : nullptr;
}
