// The charts of ExeId 1000 by SubId. Each chart class adds its row to the
// table in ChartFactory.cpp; a SubId without a row has no chart.
#pragma once

class ChartAction;

// A new chart for the SubId, or null when the SubId has no chart.
ChartAction* CreateChart(int subId);
// The work-list add and remove charts and the list cut may keep the
// pick-first set.
bool IsPickFirstSubId(int subId);
// The group charts that put the remembered chart back to its first state.
bool IsResetSubId(int subId);
