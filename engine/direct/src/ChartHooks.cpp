#include "engine/direct/ChartHooks.h"

namespace {

PlaceEntitiesChartBuilder gPlaceBuilder = nullptr;
SymbolChartBuilder gSymbolBuilder = nullptr;
UcsRotateChartBuilder gUcsRotateBuilder = nullptr;

} // namespace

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
