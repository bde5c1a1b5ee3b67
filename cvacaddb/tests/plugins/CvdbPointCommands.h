// The point input of the test module, for scripts until the engine asks for
// points:
//   CVDBPOINT  an integer (-1 keeps the cursor aid's flags, else bit 1 shows
//              the coordinates, bit 2 the group names, set through the
//              settings object), then one point with the coordinate input point
//              filter installed; prints the point and both flags.
#pragma once

#include "cvacaddb/AcadDb.h"
#include "cvacaddb/CorvaneVars.h"
#include "cvacaddb/CvAccessors.h"
#include "ed/aced.h"

namespace cvdbpoint {

inline void CmdPoint() {
    int flags = -1;
    if (acedGetInt(L"\nFlags (-1 keeps them): ", &flags) != RTNORM) return;
    if (flags != -1) {
        TheCorvaneVars(AcDb::kForWrite)->SetShowCvCoordinates((flags & 1) ? 1 : 0, true);
        TheCorvaneVars(AcDb::kForWrite)->SetShowGroupNames((flags & 2) ? 1 : 0, true);
    }
    AcadDb* adb = TheAcadDb();
    adb->InstallInputPointFilter(true);
    ads_point p = {0, 0, 0};
    const int rc = acedGetPoint(nullptr, L"\nPoint: ", p);
    adb->InstallInputPointFilter(false);
    if (rc == RTNORM)
        acutPrintf(L"\nacedGetPoint: %g,%g\n", p[0], p[1]);
    else
        acutPrintf(L"\nacedGetPoint: %d\n", rc);
    const int coordinates = TheCorvaneVars(AcDb::kForRead)->GetShowCvCoordinates(true);
    const int groupNames = TheCorvaneVars(AcDb::kForRead)->GetShowGroupNames(true);
    acutPrintf(L"ShowCvCoordinates: %d\nShowGroupNames: %d\n", coordinates, groupNames);
}

} // namespace cvdbpoint
