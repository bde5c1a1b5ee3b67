#include "engine/core/RequestTable.h"
#include "engine/dimension/DimensionCharts.h"

void RegisterDimensionCharts() {
    RegisterChart(24, NewChart<Create2PointDimChart>);
    RegisterChart(25, NewChart<CreateEntityDimChart>);
    RegisterChart(27, NewChart<Create2LineAngDimChart>);
    RegisterChart(28, NewChart<Create3PointAngDimChart>);
}
