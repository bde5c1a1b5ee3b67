// The work-list commands of the test module, as the engine's work-list and
// grouping commands use the drawing access object:
//   CVDBGROUP       a prompted selection (cut to the actual group) into the
//                   work list, then a new group from the list (the group
//                   manager asks its name);
//   CVDBGROUPCOLOR  sets the drawing's setting GroupColor and shows the
//                   actual group that way.
// Each prints "<member>: <status>" for the members it calls.
#pragma once

#include "cvacaddb/AcadDb.h"
#include "cvacaddb/CorvaneVars.h"
#include "cvacaddb/CvAccessors.h"
#include "cvacaddb/GroupManager.h"
#include "cvacaddb/SelectionSet.h"
#include "ed/aced.h"

namespace cvdbworklist {

inline void cvdbGroup() {
    SelectionSet selection;
    const int rc = selection.SelectByUser(1, L"\nSelect objects");
    acutPrintf(L"\nSelectByUser: %d\n", rc);
    AcadDb* adb = TheAcadDb(nullptr);
    adb->AddToWorkList(selection.GetEntities());
    acutPrintf(L"NumWorkListEntities: %d\n", adb->NumWorkListEntities());
    const Acad::ErrorStatus es = adb->CreateGroupFromList();
    acutPrintf(L"\nCreateGroupFromList: %d\n", static_cast<int>(es));
    acutPrintf(L"NumWorkListEntities: %d\n", adb->NumWorkListEntities());
}

inline void cvdbGroupColor() {
    int mode = 0;
    if (acedGetInt(L"\nGroup colour (0, 1, 2): ", &mode) != RTNORM) return;
    if (mode >= 0 && mode <= 2)
        TheCorvaneVars(AcDb::kForWrite)->SetGroupColor(static_cast<Adesk::Int16>(mode), true);
    const Acad::ErrorStatus es = TheAcadDb(nullptr)->SetEntityColor(mode);
    acutPrintf(L"\nSetEntityColor: %d\n", static_cast<int>(es));
}

} // namespace cvdbworklist
