#include "engine/core/RequestTable.h"
#include "engine/groups/GroupCharts.h"

namespace {

struct GroupChartRow {
    int subId;
    ChartFactory factory;
};

// The charts of ExeId 1000 that build their own record.
constexpr GroupChartRow kGroupChartRows[] = {
    {AssignToGroupChart::kSubId, NewChart<AssignToGroupChart>},
    {ChangeGroupChart::kSubId, NewChart<ChangeGroupChart>},
    {GroupDownChart::kSubId, NewChart<GroupDownChart>},
    {FindGroupChart::kSubId, NewChart<FindGroupChart>},
    {GroupNameChart::kSubId, NewChart<GroupNameChart>},
    {ExplodeGroupChart::kSubId, NewChart<ExplodeGroupChart>},
};

} // namespace

void RegisterGroupCharts() {
    for (const GroupChartRow& row : kGroupChartRows)
        RegisterChart(row.subId, row.factory);
}
