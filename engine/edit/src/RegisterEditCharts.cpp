#include "engine/core/RequestTable.h"
#include "engine/edit/EditCharts.h"

namespace {

struct ChartRow {
    int subId;
    ChartFactory factory;
};

// The charts of ExeId 1000 that build their own record.
constexpr ChartRow kChartRows[] = {
    {StretchBoxChart::kSubId, NewChart<StretchBoxChart>},
    {StretchPolyChart::kSubId, NewChart<StretchPolyChart>},
    {StretchDimBoxChart::kSubId, NewChart<StretchDimBoxChart>},
    {StretchDimPolyChart::kSubId, NewChart<StretchDimPolyChart>},
    {TrimChart::kSubId, NewChart<TrimChart>},
    {BreakEntChart::kSubId, NewChart<BreakEntChart>},
    {DivideEntChart::kSubId, NewChart<DivideEntChart>},
};

} // namespace

void RegisterEditCharts() {
    for (const ChartRow& row : kChartRows)
        RegisterChart(row.subId, row.factory);
}
