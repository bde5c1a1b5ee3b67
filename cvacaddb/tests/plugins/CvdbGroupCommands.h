// The group commands of the test module, for scripts until the engine's
// grouping commands exist; they reach the group tree through the group
// manager as the engine will:
//   CVDBNEWGROUP   a named child of the actual group, made actual (the group
//                  editor is told);
//   CVDBGROUPUP    the owner of the actual group becomes actual;
//   CVDBJOIN       the entities made since the last join join the actual group;
//   CVDBGROUPMODE  sets the drawing's setting GroupMode;
//   CVDBSHOWGROUP  prints the group of a picked entity;
//   CVDBEXPAND     expands a window selection to whole groups.
// PrintGroupChange is a group editor callback that prints each change.
#pragma once

#include <memory>
#include <string>

#include "cvacaddb/CorvaneVars.h"
#include "cvacaddb/CvAccessors.h"
#include "cvacaddb/GroupManager.h"
#include "ed/aced.h"
#include "win/WinTypes.h"

namespace cvdbgroups {

// The display name of a group; "*root*" for the root group.
inline std::wstring NameOf(GroupManager* gm, AcDbObjectId group) {
    if (group == gm->GetRootGroupDictId()) return L"*root*";
    std::unique_ptr<ACHAR[]> name(gm->GetGroupName(group));
    return name ? name.get() : L"?";
}

inline long PrintGroupChange(AcApDocument* doc, AcDbObjectId* id, GroupManager::ChangeReason reason) {
    if (!id) return E_FAIL;
    GroupManager* gm = TheGroupMgr(doc);
    const std::wstring name = id->isNull() ? L"" : NameOf(gm, *id);
    acutPrintf(L"\n[ged] %d %ls\n", static_cast<int>(reason), name.c_str());
    return 0;
}

inline void cvdbNewGroup() {
    ACHAR name[GroupManager::kKeyBufferLength] = {};
    if (acedGetString(1, L"\nGroup name: ", name, GroupManager::kMaxDisplayName + 1) != RTNORM) return;
    GroupManager* gm = TheGroupMgr(nullptr);
    gm->AddNewEntitiesToActualGroup(false);
    if (gm->CreateNewGroup(name, nullptr, true) != Acad::eOk)
        acutPrintf(L"\n[cvdbtestplugin] no group made\n");
}

inline void cvdbGroupUp() {
    GroupManager* gm = TheGroupMgr(nullptr);
    gm->AddNewEntitiesToActualGroup(false);
    gm->SetGroupUp(true);
}

inline void cvdbJoin() {
    TheGroupMgr(nullptr)->AddNewEntitiesToActualGroup(false);
}

inline void cvdbGroupMode() {
    int mode = 0;
    if (acedGetInt(L"\nGroup mode: ", &mode) != RTNORM) return;
    TheCorvaneVars(AcDb::kForWrite)->SetGroupMode(static_cast<Adesk::Int16>(mode), true);
}

inline void cvdbShowGroup() {
    ads_name ename;
    ads_point pt;
    if (acedEntSel(L"\nSelect entity: ", ename, pt) != RTNORM) return;
    AcDbObjectId id;
    if (acdbGetObjectId(id, ename) != Acad::eOk) return;
    GroupManager* gm = TheGroupMgr(nullptr);
    const AcDbObjectId group = gm->GetGroup(id);
    acutPrintf(L"\n[cvdbtestplugin] group %ls\n", group.isNull() ? L"-" : NameOf(gm, group).c_str());
}

inline void cvdbExpand() {
    ads_point p1, p2;
    if (acedGetPoint(nullptr, L"\nFirst corner: ", p1) != RTNORM) return;
    if (acedGetCorner(p1, L"\nOther corner: ", p2) != RTNORM) return;
    ads_name ss;
    if (acedSSGet(L"_W", p1, p2, nullptr, ss) != RTNORM) {
        acutPrintf(L"\n[cvdbtestplugin] expanded 0\n");
        return;
    }
    Adesk::Int32 n = 0;
    acedSSLength(ss, &n);
    AcDbObjectIdArray selection, out;
    for (Adesk::Int32 i = 0; i < n; ++i) {
        ads_name ent;
        AcDbObjectId id;
        if (acedSSName(ss, i, ent) == RTNORM && acdbGetObjectId(id, ent) == Acad::eOk) selection.append(id);
    }
    acedSSFree(ss);
    TheGroupMgr(nullptr)->GetGroupEntities(selection, out, true);
    acutPrintf(L"\n[cvdbtestplugin] expanded %d of %d\n", out.length(), static_cast<int>(n));
}

} // namespace cvdbgroups
