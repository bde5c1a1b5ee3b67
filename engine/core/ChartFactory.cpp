#include "ChartFactory.h"

#include "SelectionCharts.h"

#include <algorithm>
#include <array>
#include <iterator>

namespace {

using ChartBuilder = ChartAction* (*)();

template <typename Chart> ChartAction* Build() {
    return new Chart;
}

struct ChartRow {
    int subId;
    ChartBuilder build;
};

// SubId -> builder, one row per chart class that exists.
constexpr ChartRow kChartRows[] = {
    {0, nullptr}, // SubId 0 has no chart; the row keeps the table non-empty.
    {49, Build<SetScaleChart>},
    {96, Build<DestroyMLineChart>},
};

} // namespace

ChartAction* CreateChart(int subId) {
    for (const ChartRow& row : kChartRows) {
        if (row.subId == subId && row.build) return row.build();
    }
    return nullptr;
}

bool IsPickFirstSubId(int subId) {
    constexpr std::array<int, 7> kPickFirst{5, 6, 8, 9, 10, 11, 54};
    return std::find(kPickFirst.begin(), kPickFirst.end(), subId) != kPickFirst.end();
}

bool IsResetSubId(int subId) {
    return subId == 45 || subId == 46;
}
