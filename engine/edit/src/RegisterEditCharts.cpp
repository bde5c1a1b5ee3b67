/*
 * Connects sub ids with the editing charts they start: a constant table pairs a chart's kSubId
 * with a factory, and RegisterEditCharts hands the pairs to RegisterChart in table order.
 */
#include "engine/core/RequestTable.h"
#include "engine/edit/EditCharts.h"
#include "engine/edit/EntityCharts.h"

namespace {

// The factory is kept as a function and not called here, so filling the table builds no chart.
// That matters because a chart's constructor can already act on the drawing, as
// ErasePartEntChart's does.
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
    {ZoomWinChart::kSubId, NewChart<ZoomWinChart>},
    {ZoomCenterChart::kSubId, NewChart<ZoomCenterChart>},
    {UCSOriginChart::kSubId, NewChart<UCSOriginChart>},
    {UCSRotateChart::kSubId, NewChart<UCSRotateChart>},
    {TextAngleChart::kSubId, NewChart<TextAngleChart>},
    {DimAngleChart::kSubId, NewChart<DimAngleChart>},
    {UCS3PointChart::kSubId, NewChart<UCS3PointChart>},
    {EraseEntChart::kSubId, NewChart<EraseEntChart>},
    {ErasePartEntChart::kSubId, NewChart<ErasePartEntChart>},
    {SetActualPropsChart::kSubId, NewChart<SetActualPropsChart>},
    {ProjectEntToUCSPlaneChart::kSubId, NewChart<ProjectEntToUCSPlaneChart>},
    {TextEditChart::kSubId, NewChart<TextEditChart>},
    {Line2TangentChart::kSubId, NewChart<Line2TangentChart>},
};

} // namespace

// Until this has run, none of the rows is registered; a chart added to the table needs no further
// change here.
void RegisterEditCharts() {
    for (const ChartRow& row : kChartRows)
        RegisterChart(row.subId, row.factory);
}
