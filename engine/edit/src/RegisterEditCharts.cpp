#include "engine/core/RequestTable.h"
#include "engine/edit/EditCharts.h"

namespace {

struct ChartRow {
    int subId;
    ChartFactory factory;
};

// The charts of ExeId 1000 that build their own record.
constexpr ChartRow kChartRows[] = {
    {0, nullptr},
};

} // namespace

void RegisterEditCharts() {
    for (const ChartRow& row : kChartRows)
        if (row.factory) RegisterChart(row.subId, row.factory);
}
