// The request codes of the engine and the one table through which the
// dispatcher finds what serves them: the direct-action service of each
// ExeId 1001 to 1008 and the chart of each SubId of ExeId 1000. The command
// families fill the table when the plug-in starts; the dispatcher names
// none of them.
#pragma once

class ChartAction;
class CommandDispatcher;
class DirectAction;

namespace EngineRequest {

// Below this: an old number pair, translated through the legacy table.
inline constexpr int kChart = 1000; // a chart by SubId
// The direct-action services, one per ExeId; slot = ExeId - kChart.
inline constexpr int kForeignDrawing = 1001; // the Tarvix import
inline constexpr int kWorkList = 1002;
inline constexpr int kAcadDb = 1003;
inline constexpr int kTransform = 1004;
inline constexpr int kUtilities = 1005;
inline constexpr int kCorvaneVar = 1006;
inline constexpr int kHatch = 1007;
inline constexpr int kGroup = 1008;
inline constexpr int kFirstService = kForeignDrawing;
inline constexpr int kLastService = kGroup;

// 1003/22, the symbol insertion: the only request before which the
// entities made since the last one do not join the actual group.
inline constexpr int kSymbolInsertionSubId = 22;

// The old pair that TVXOPEN sends; it leads to 1001/0.
inline constexpr int kLegacyTvxOpenExeId = 13;
inline constexpr int kLegacyTvxOpenSubId = 2;

} // namespace EngineRequest

// Makes the service of one ExeId for a new dispatcher (its back pointer).
using ServiceFactory = DirectAction* (*)(CommandDispatcher* dispatcher);
// Makes a new chart of one SubId of ExeId 1000.
using ChartFactory = ChartAction* (*)();

// The factory of a chart class built without arguments.
template <typename Chart> ChartAction* NewChart() {
    return new Chart;
}

// Registers the service of an ExeId from kFirstService to kLastService
// (others are ignored); dispatchers made afterwards get one each. A second
// registration of the ExeId replaces the first.
void RegisterService(int exeId, ServiceFactory factory);
// Registers the chart of a SubId of ExeId 1000; a second registration of
// the SubId replaces the first.
void RegisterChart(int subId, ChartFactory factory);
// Empties the table (the plug-in unloads).
void ClearRequestTable();

// A new service for the ExeId, or null when none is registered.
DirectAction* CreateService(int exeId, CommandDispatcher* dispatcher);
// A new chart for the SubId, or null when the SubId has no chart.
ChartAction* CreateChart(int subId);

// The work-list add and remove charts and the list cut may keep the
// pick-first set.
bool IsPickFirstSubId(int subId);
// The group charts that put the remembered chart back to its first state.
bool IsResetSubId(int subId);
