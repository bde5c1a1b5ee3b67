// The joint flow: the joint dialog normjoint over the joint component table
// and the macros, the joint configuration file KMDJOINT.CFG, and placing or
// editing a bolted joint.
#pragma once

#include <string>
#include <string_view>

#include "db/resbuf.h"

// The dialog's choices. Hide flag and region are not saved in KMDJOINT.CFG
// and keep their last values for the next joint of the running host.
struct JointDialogState {
    int library = 0;
    int view = 0;
    int sizePosition = 0;
    std::wstring sizeText; // remembered from an edited joint's record
    bool hasSizeText = false;
    int preview = 1;
    int hide = 0;
    int region = 0;
    int editMode = 0;
    ads_name entity = {0, 0};
    double point[3] = {0, 0, 0};
    double normal[3] = {0, 0, 1};
    double rotation = 0;
    double lengths[3] = {0, 0, 0};
    // The region an edited joint's record names (-1000 for an older joint without it).
    int placedRegion = -1000;
    int stay = 1;
};
JointDialogState& JointDialog();

// Preview on, size position 0, view 0 and each component's first available entry.
void JointSelectionsReset();
// KMDJOINT.CFG in the joint folder.
std::wstring JointConfigPath();
int JointConfigRead();
int JointConfigWrite();
// The settings read from a file's bytes (after JointSelectionsReset), and the file's text.
void JointConfigParse(std::string_view bytes);
std::string JointConfigText();
// The region of a joint's elevation (elevation / 0.01, rounded) and of a typed
// text (the previous one unless it is a number); both within -88..88.
int JointRegionOfElevation(double z);
int JointRegionOfText(const wchar_t* text, int previous);

// Selects for a component the first available entry named `name` (entry 0 when none is).
void JointSelectByName(int component, const wchar_t* name);
// The size list: the screw's value names found in every other component's list.
const std::wstring* JointSizeList(int* count);
void JointBuildSizeList();

// The flow for a new joint; `library` in and out (the library the user ended
// with). The build's result, 0 when nothing was built.
int JointPlace(const wchar_t* registerPath, int* library);
// The flow for a picked joint at its insertion point and rotation (radians).
int JointEdit(const wchar_t* registerPath, const ads_name entity, const double point[3], double rotation);

void JointDialogResetForTests();
