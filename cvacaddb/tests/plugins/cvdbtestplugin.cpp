// A small module for the tests that, like the engine, creates entities
// through the drawing access object of cvacaddb24 and reaches the group tree
// through the group manager, as the engine's grouping commands will:
//   CVDBAPPEND     asks for a count and appends that many lines, initialised
//                  by the entity protocol and registered as created;
//   CVDBGROUP      a named child of the actual group, made actual (the group
//                  editor is told);
//   CVDBGROUPUP    the owner of the actual group becomes actual;
//   CVDBJOIN       the entities made since the last join join the actual group;
//   CVDBGROUPMODE  sets the drawing's setting GroupMode;
//   CVDBSHOWGROUP  prints the group of a picked entity;
//   CVDBEXPAND     expands a window selection to whole groups.
// Like the group editor palette it registers a change callback, which prints
// each change; it withdraws it when it is unloaded.
#include <memory>

#include "AcadDb.h"
#include "CorvaneEntityProtocols.h"
#include "CorvaneVars.h"
#include "CvAccessors.h"
#include "GroupManager.h"
#include "db/AcDbLine.h"
#include "ed/AcEdCommandStack.h"
#include "ed/AcRxApp.h"
#include "ed/aced.h"
#include "win/WinTypes.h"

namespace {

// The display name of a group; "*root*" for the root group.
std::wstring NameOf(GroupManager* gm, AcDbObjectId group) {
    if (group == gm->GetRootGroupDictId()) return L"*root*";
    std::unique_ptr<ACHAR[]> name(gm->GetGroupName(group));
    return name ? name.get() : L"?";
}

long PrintGroupChange(AcApDocument* doc, AcDbObjectId* id, GroupManager::ChangeReason reason) {
    if (!id) return E_FAIL;
    GroupManager* gm = TheGroupMgr(doc);
    const std::wstring name = id->isNull() ? L"" : NameOf(gm, *id);
    acutPrintf(L"\n[ged] %d %ls\n", static_cast<int>(reason), name.c_str());
    return 0;
}

void cvdbAppend() {
    int count = 0;
    if (acedGetInt(L"\nHow many lines: ", &count) != RTNORM) return;
    AcadDb* adb = TheAcadDb(nullptr);
    for (int i = 0; i < count; ++i) {
        auto* line = new AcDbLine(AcGePoint3d(0, i, 0), AcGePoint3d(10, i, 0));
        line->setDatabaseDefaults(adb->GetAcDbDatabase());
        if (CorvaneEntityProtocols* proto = CvEntityProtocolsOf(line)) proto->InitNewEntity(line);
        AcDbObjectId id;
        if (adb->AppendEntity(id, line, true) != Acad::eOk) delete line;
    }
    acutPrintf(L"\n[cvdbtestplugin] appended %d\n", count);
}

void cvdbGroup() {
    ACHAR name[GroupManager::kKeyBufferLength] = {};
    if (acedGetString(1, L"\nGroup name: ", name, GroupManager::kMaxDisplayName + 1) != RTNORM) return;
    GroupManager* gm = TheGroupMgr(nullptr);
    gm->AddNewEntitiesToActualGroup(false);
    if (gm->CreateNewGroup(name, nullptr, true) != Acad::eOk)
        acutPrintf(L"\n[cvdbtestplugin] no group made\n");
}

void cvdbGroupUp() {
    GroupManager* gm = TheGroupMgr(nullptr);
    gm->AddNewEntitiesToActualGroup(false);
    gm->SetGroupUp(true);
}

void cvdbJoin() {
    TheGroupMgr(nullptr)->AddNewEntitiesToActualGroup(false);
}

void cvdbGroupMode() {
    int mode = 0;
    if (acedGetInt(L"\nGroup mode: ", &mode) != RTNORM) return;
    TheCorvaneVars(AcDb::kForWrite)->SetGroupMode(static_cast<Adesk::Int16>(mode), true);
}

void cvdbShowGroup() {
    ads_name ename;
    ads_point pt;
    if (acedEntSel(L"\nSelect entity: ", ename, pt) != RTNORM) return;
    AcDbObjectId id;
    if (acdbGetObjectId(id, ename) != Acad::eOk) return;
    GroupManager* gm = TheGroupMgr(nullptr);
    const AcDbObjectId group = gm->GetGroup(id);
    acutPrintf(L"\n[cvdbtestplugin] group %ls\n", group.isNull() ? L"-" : NameOf(gm, group).c_str());
}

void cvdbExpand() {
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

class CvdbTestApp : public AcRxArxApp {
public:
    AcRx::AppRetCode On_kInitAppMsg(void* pkt) override {
        acrxDynamicLinker->unlockApplication(pkt);
        acedRegCmds->addCommand(L"CVDBTEST", L"CVDBAPPEND", L"CVDBAPPEND", ACRX_CMD_MODAL, cvdbAppend);
        acedRegCmds->addCommand(L"CVDBTEST", L"CVDBGROUP", L"CVDBGROUP", ACRX_CMD_MODAL, cvdbGroup);
        acedRegCmds->addCommand(L"CVDBTEST", L"CVDBGROUPUP", L"CVDBGROUPUP", ACRX_CMD_MODAL, cvdbGroupUp);
        acedRegCmds->addCommand(L"CVDBTEST", L"CVDBJOIN", L"CVDBJOIN", ACRX_CMD_MODAL, cvdbJoin);
        acedRegCmds->addCommand(L"CVDBTEST", L"CVDBGROUPMODE", L"CVDBGROUPMODE", ACRX_CMD_MODAL,
                                cvdbGroupMode);
        acedRegCmds->addCommand(L"CVDBTEST", L"CVDBSHOWGROUP", L"CVDBSHOWGROUP", ACRX_CMD_MODAL,
                                cvdbShowGroup);
        acedRegCmds->addCommand(L"CVDBTEST", L"CVDBEXPAND", L"CVDBEXPAND", ACRX_CMD_MODAL, cvdbExpand);
        // As the group editor palette does when it loads: once, through the
        // current document's manager, for all documents.
        GroupManager::RegisterGed(PrintGroupChange);
        return AcRx::kRetOK;
    }
    AcRx::AppRetCode On_kUnloadAppMsg(void*) override {
        // The callback lives in this module: it must not outlive it.
        if (GroupManager::GetRegisteredGed() == PrintGroupChange) GroupManager::RegisterGed(nullptr);
        acedRegCmds->removeGroup(L"CVDBTEST");
        return AcRx::kRetOK;
    }
};

} // namespace

IMPLEMENT_ARX_ENTRYPOINT(CvdbTestApp)
