// ExeId 1007: hatches with one of five presets. Entities in the work list
// become the loops of one new associative hatch; with an empty work list
// the host's hatch settings are prepared and its boundary hatch command
// lets the user pick the areas.
#pragma once

#include <memory>

#include "engine/core/DirectAction.h"

class HatchPenRestore;

class DaHatch : public DirectAction {
public:
    // Presets: the current pattern on the hatch layer, single lines at 45°
    // and at 135°, lines with the current angle and double setting, solid.
    enum Preset { kCurrentPattern = 0, kLines45 = 1, kLines135 = 2, kCurrentLines = 3, kSolid = 5 };

    DaHatch();
    ~DaHatch() override;

    int Execute(int code, const wchar_t* args) override;

    // 1 after the host's hatch command was started, else 0 (hatch made,
    // hatch failed, or no work list).
    int HatchWorkList(int preset);

private:
    // Gives the hatches of the host's hatch command started by an
    // interactive preset pen 1's colour, lineweight and linetype, leaving
    // the user's current ones as they are.
    std::unique_ptr<HatchPenRestore> m_restore;
};
