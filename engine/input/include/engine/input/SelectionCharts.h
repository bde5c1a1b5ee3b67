// The four small charts that only pick: explode a multiline into its lines,
// show the properties of picked entities, set the drawing scale stored on
// picked entities, and take the drawing scale from a picked entity. Each
// has one state: GetEntities with a plain sampler, then its action.
#pragma once

#include "engine/input/ActionSelEntity.h"
#include "engine/core/ChartAction.h"

// Asks whether to explode the picked multiline; its lines replace it in
// its group.
class ActionDestroyMLine : public ActionSelEntity {
public:
    ActionDestroyMLine();
    int Perform(InputData* input) override;
};

// Makes the picked entities the pick-first set and runs the host's
// property palette; the chart then ends.
class ActionPropEnt : public ActionSelEntity {
public:
    ActionPropEnt();
    int Perform(InputData* input) override;
};

// Asks for a new drawing scale for the picked entities (the default shows
// theirs, or "different" when they differ) and sets it on each.
class ActionScaleEnt : public ActionSelEntity {
public:
    ActionScaleEnt();
    int Perform(InputData* input) override;
};

// The picked entity's drawing scale becomes the drawing's.
class ActionSetScale : public ActionSelEntity {
public:
    ActionSetScale();
    int Perform(InputData* input) override;
};

// ExeId 1000, SubId 96; repeats.
class DestroyMLineChart : public ChartAction {
public:
    static constexpr int kSubId = 96;
    DestroyMLineChart();
};

// Built by the work-list service (code 5) when the select mode is 0 or the
// work list is empty; repeats, but ends after the first pick that selects.
class PropEntChart : public ChartAction {
public:
    PropEntChart();
};

// Built by the work-list service (code 6) when the work list is empty;
// repeats until cancelled.
class ScaleEntChart : public ChartAction {
public:
    ScaleEntChart();
};

// ExeId 1000, SubId 49; runs once.
class SetScaleChart : public ChartAction {
public:
    static constexpr int kSubId = 49;
    SetScaleChart();
};

// Registers the charts of ExeId 1000 among these in the dispatcher's
// request table; the module calls it at start-up.
void RegisterSelectionCharts();
