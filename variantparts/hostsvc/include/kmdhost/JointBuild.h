// Building a bolted joint: up to nine standard parts evaluated for one size,
// each inserted as a part block, gathered into one joint block whose
// reference carries the joint record.
#pragma once

#include <string>

#include "db/resbuf.h"

// The joint record's application.
inline constexpr const wchar_t* kJointApp = L"KelmondaJoint07329581736402";

// 1 when a joint block reference was made and tagged; 0 when the library, the
// size or the user's input is missing, or when no block could be made (with
// the reason printed). Point, angle and lengths are read in edit mode only.
struct JointBuildRequest {
    const wchar_t* size = nullptr;
    int view = 0;
    int region = 0;
    int hide = 0;
    int editMode = 0;
    ads_name entity = {0, 0};
    double point[3] = {0, 0, 0};
    // An edited joint's normal, and the region its record names (-1000
    // for a joint recorded without it: its elevation along the normal is its region).
    double normal[3] = {0, 0, 1};
    int placedRegion = -1000;
    double angle = 0;
    double setLength = 0;
    double shank1 = 0;
    double shank2 = 0;
};
int JointBuild(const JointBuildRequest& request);

// Two-dimensional point input of a new joint; 1, or 0 when cancelled.
int JointAskPoints(int view, double start[3], double* angle, double* setLength, double* shank1,
                   double* shank2);

// 1-based position of the first variant (value of the selected variant) whose
// name matches, or 0 after the alert "... nicht gefunden!".
int VariantPositionByName(const wchar_t* name);
int ValuePositionByName(const wchar_t* name);

// The direction of a vector in the XY plane in [0, 2pi) (0 for a null vector).
double JointVectorAngle(double dx, double dy);
double JointNormalizeAngle(double a);

// The text of the last build's record entries (for tests): integers and texts.
int JointRecordRead(const ads_name entity, int* view, std::wstring texts[15]);
// The region a joint's record names; 0 for a record written without it.
int JointRecordRegion(const ads_name entity, int* region);

void JointBuildResetForTests();
