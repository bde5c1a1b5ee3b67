/*
 * Ties the sub-ids of the group and work list charts to the functions that build them. A constant
 * table holds one row per chart, and RegisterGroupCharts hands the rows to RegisterChart in table
 * order. NewChart is named there but not called, so registering builds no chart.
 */
#include "engine/core/RequestTable.h"
#include "engine/groups/GroupCharts.h"
#include "engine/groups/WorkListCharts.h"

namespace {

// Rows are filled by position, number first, and both values must be compile-time constants
// because the table is constexpr.
struct GroupChartRow {
    int subId;
    // Has to name the same class as the row's sub-id; a mismatched row would still compile and tie
    // the number to the wrong chart.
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
    {GroupAttrChangeChart::kSubId, NewChart<GroupAttrChangeChart>},
    {GroupSetOriginChart::kSubId, NewChart<GroupSetOriginChart>},
    {EditKMDGroupChart::kSubId, NewChart<EditKMDGroupChart>},
    {CreatePartRefChart::kSubId, NewChart<CreatePartRefChart>},
    {CreatePartRefChart2::kSubId, NewChart<CreatePartRefChart2>},
    {EditPartRefChart::kSubId, NewChart<EditPartRefChart>},
    {ErasePartRefChart::kSubId, NewChart<ErasePartRefChart>},
    {EditPartListChart::kSubId, NewChart<EditPartListChart>},
    {EditBalloonChart::kSubId, NewChart<EditBalloonChart>},
    {BringToTopChart::kSubId, NewChart<BringToTopChart>},
    {SendToBackChart::kSubId, NewChart<SendToBackChart>},
    {BringAboveObjectChart::kSubId, NewChart<BringAboveObjectChart>},
    {SendUnderObjectChart::kSubId, NewChart<SendUnderObjectChart>},
    {DWGSymStoreChart::kSubId, NewChart<DWGSymStoreChart>},
    {WorkListAddChart::kSubId, NewChart<WorkListAddChart>},
    {WorkListChart::kSubId, NewChart<WorkListChart>},
    {WorkListAddBoxChart::kSubId, NewChart<WorkListAddBoxChart>},
    {WorkListBoxChart::kSubId, NewChart<WorkListBoxChart>},
    {WorkListAddPolyChart::kSubId, NewChart<WorkListAddPolyChart>},
    {WorkListPolyChart::kSubId, NewChart<WorkListPolyChart>},
    {WorkListAddPartEntChart::kSubId, NewChart<WorkListAddPartEntChart>},
    {WorkListRemoveChart::kSubId, NewChart<WorkListRemoveChart>},
    {WorkListRemoveBoxChart::kSubId, NewChart<WorkListRemoveBoxChart>},
    {WorkListRemovePolyChart::kSubId, NewChart<WorkListRemovePolyChart>},
    {BoxCutChart::kSubId, NewChart<BoxCutChart>},
    {PolyCutChart::kSubId, NewChart<PolyCutChart>},
    {ListCutChart::kSubId, NewChart<ListCutChart>},
    {ListCompassContourChart::kSubId, NewChart<ListCompassContourChart>},
    {Dwg2InvChart::kSubId, NewChart<Dwg2InvChart>},
};

} // namespace

// A new chart needs only its header and a row, as the loop follows the table's size. Sub-ids
// should be unique across the rows, since each row is passed on without being compared with the
// others.
void RegisterGroupCharts() {
    for (const GroupChartRow& row : kGroupChartRows)
        RegisterChart(row.subId, row.factory);
}
