// The group operation commands of the test module, for scripts until the
// engine's grouping commands exist; each acts through the group manager as
// the engine will, on the topmost group below the actual group that holds the
// picked entity:
//   CVDBGRPWIN      a new group of a window selection (asks for its name);
//   CVDBGRPRENAME   renames the picked group (asks for the name);
//   CVDBGRPEXPLODE  dissolves the picked group into the actual group;
//   CVDBGRP2BLK     replaces the picked group by a group block reference;
//   CVDBBLK2GRP     replaces a picked block reference by a group;
//   CVDBGRPZOOM     zooms to the picked group with a margin;
//   CVDBGRPLIST     lists the group tree.
#pragma once

#include "cvacaddb/GroupManager.h"
#include "db/AcDbDictionary.h"
#include "ed/aced.h"

namespace cvdbgroupops {

inline AcDbObjectId PickedEntity() {
    ads_name ename;
    ads_point pt;
    AcDbObjectId id;
    if (acedEntSel(L"\nSelect entity: ", ename, pt) != RTNORM) return id;
    acdbGetObjectId(id, ename);
    return id;
}

inline AcDbObjectId PickedGroup() {
    const AcDbObjectId id = PickedEntity();
    if (id.isNull()) return id;
    const AcDbObjectId group = TheGroupMgr(nullptr)->GetTopGroup(id);
    if (group.isNull()) acutPrintf(L"\n[cvdbtestplugin] no group picked\n");
    return group;
}

inline void Report(const wchar_t* what, Acad::ErrorStatus es) {
    acutPrintf(L"\n[cvdbtestplugin] %ls %d\n", what, static_cast<int>(es));
}

inline void cvdbGrpWin() {
    ads_point p1, p2;
    if (acedGetPoint(nullptr, L"\nFirst corner: ", p1) != RTNORM) return;
    if (acedGetCorner(p1, L"\nOther corner: ", p2) != RTNORM) return;
    GroupManager* gm = TheGroupMgr(nullptr);
    gm->AddNewEntitiesToActualGroup(false);
    AcDbObjectIdArray ids;
    ads_name ss;
    if (acedSSGet(L"_W", p1, p2, nullptr, ss) == RTNORM) {
        Adesk::Int32 n = 0;
        acedSSLength(ss, &n);
        for (Adesk::Int32 i = 0; i < n; ++i) {
            ads_name ent;
            AcDbObjectId id;
            if (acedSSName(ss, i, ent) == RTNORM && acdbGetObjectId(id, ent) == Acad::eOk) ids.append(id);
        }
        acedSSFree(ss);
    }
    Report(L"grouped", gm->CreateNewGroup(ids));
}

inline void cvdbGrpRename() {
    const AcDbObjectId group = PickedGroup();
    if (!group.isNull()) Report(L"renamed", TheGroupMgr(nullptr)->SetNewGroupName(group, nullptr));
}

inline void cvdbGrpExplode() {
    const AcDbObjectId group = PickedGroup();
    if (!group.isNull()) Report(L"exploded", TheGroupMgr(nullptr)->ExplodeGroup(group, false));
}

inline void cvdbGrp2Blk() {
    const AcDbObjectId group = PickedGroup();
    if (!group.isNull()) Report(L"blocked", TheGroupMgr(nullptr)->Group2BlockRef(group));
}

inline void cvdbBlk2Grp() {
    const AcDbObjectId ref = PickedEntity();
    if (!ref.isNull()) Report(L"grouped block", TheGroupMgr(nullptr)->BlockRef2Group(ref));
}

inline void cvdbGrpZoom() {
    const AcDbObjectId group = PickedGroup();
    int margin = 0;
    if (group.isNull() || acedGetInt(L"\nMargin: ", &margin) != RTNORM) return;
    AcDbDictionary* dict = nullptr;
    if (acdbOpenObject(dict, group, AcDb::kForRead) != Acad::eOk) return;
    Report(L"zoomed", TheGroupMgr(nullptr)->ZoomGroup(dict, margin));
    dict->close();
}

inline void cvdbGrpList() {
    TheGroupMgr(nullptr)->ListGroups(nullptr, 0);
}

} // namespace cvdbgroupops
