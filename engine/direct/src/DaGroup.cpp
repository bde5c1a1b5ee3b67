/*
 * Turns the request codes for groups into calls on the group manager and the drawing's library
 * object. Requests that need the group manager end without effect when it is absent; the layer
 * switch works without it.
 */
#include "DaGroup.h"

#include "ServiceSteps.h"
#include "cvacaddb/AcadDb.h"
#include "cvacaddb/CvAccessors.h"
#include "cvacaddb/GroupManager.h"
#include "db/resbuf.h"
#include "ed/aced.h"

int DaGroup::Execute(int code, const wchar_t* args) {
    if (!args) args = L"";
    GroupManager* groups = TheGroupMgr();
    switch (code) {
    case 0:
        if (groups) groups->CreatePartList();
        return 1;
    case 1:
        if (groups) groups->ShowCurrentBOM();
        return 1;
    case 2:
        // An argument starting with 0 passes true, while an empty one, which is also what null has
        // become, passes false.
        if (AcadDb* adb = TheAcadDb()) adb->TurnLayerOff(L"AM_PAREF", args[0] == L'0');
        acedCommandS(RTSTR, L"_regen", RTNONE);
        return 0;
    case 3:
        return Balloons(args);
    case 4:
    case 5: {
        AcDbObjectId group = svcsteps::ParseIdArgument(args, svcsteps::IdKind::kGroup);
        if (group.isNull() || !groups) return 1;
        if (code == 4)
            groups->EditPartRef(group);
        else
            groups->CreatePartRefs(group);
        return 1;
    }
    default:
        return kNoSuchCode;
    }
}

// The sources are tried in order: the group named in the argument, then the work list, then parts
// the user picks.
int DaGroup::Balloons(const wchar_t* args) {
    GroupManager* groups = TheGroupMgr();
    if (!groups) return 1;
    const AcDbObjectId group = svcsteps::ParseIdArgument(args, svcsteps::IdKind::kGroup);
    if (!group.isNull()) {
        AcDbObjectIdArray one;
        one.append(group);
        groups->CreateBalloons(one);
        return 1;
    }
    AcadDb* adb = TheAcadDb();
    AcDbObjectIdArray* list = adb ? adb->GetWorkListEntities() : nullptr;
    // A missing list ends with 0, while an empty one goes on to picking.
    if (!list) return 0;
    if (list->isEmpty()) {
        // The user picks the parts; the pick-first set stays as it is.
        ChartAction* chart = NewServiceChart(ServiceChart::kCreateBalloon);
        if (!chart) {
            acedAlert(L"Not implemented yet");
            return 1;
        }
        svcsteps::RunChart(m_dispatcher, chart);
        return 1;
    }
    const AcDbObjectIdArray kept = svcsteps::TopGroupsOf(*list);
    if (!kept.isEmpty()) groups->CreateBalloons(kept);
    return 1;
}
