#include "engine/construct/ConstructCharts.h"
#include "engine/core/RequestTable.h"

void RegisterConstructCharts() {
    RegisterChart(1, NewChart<LineChart>);
    RegisterChart(2, NewChart<RectChart>);
    RegisterChart(4, NewChart<PolyLineChart>);
}
