// A small module for the tests and scripts that, like the engine, creates
// entities through the drawing access object of cvacaddb24 and calls the
// entity protocol by its class:
//   CVDBAPPEND     appends lines initialised by the protocol;
//   CVDBPASSES     runs the four dimension reactor passes;
//   CVDBARROWS, CVDBLAYER, CVDBSTYLE, CVDBLTYPE, CVDBVPORTS (CvdbTableCommands.h) for
//                  the drawing's named records;
// the commands of CvdbProtoCommands.h (CVDBPROTO, CVDBMAKE, CVDBVARS,
// CVDBTRIM, CVDBLENGTHEN, CVDBXDATA) for the curve, block and dimension
// scripts, and those of CvdbGroupCommands.h (CVDBNEWGROUP, CVDBGROUPUP,
// CVDBJOIN, CVDBGROUPMODE, CVDBSHOWGROUP, CVDBEXPAND) and
// CvdbGroupOpsCommands.h (CVDBGRPWIN, CVDBGRPRENAME, CVDBGRPEXPLODE,
// CVDBGRP2BLK, CVDBBLK2GRP, CVDBGRPZOOM, CVDBGRPLIST) for the group scripts,
// CVDBHATCH of CvdbHatchCommands.h for the hatch scripts, CVDBSELECT of
// CvdbSelectCommands.h, and those of CvdbWorkListCommands.h (CVDBGROUP,
// CVDBGROUPCOLOR) for the work list, and those of CvdbXformCommands.h
// (CVDBXFORM, CVDBMECH) for transformation and the mechanical layers. Like the
// group editor palette it registers a change callback, which prints each
// change; it withdraws it when it is unloaded.
#include "cvacaddb/AcadDb.h"
#include "cvacaddb/CorvaneEntityProtocols.h"
#include "cvacaddb/CvAccessors.h"
#include "CvdbGroupCommands.h"
#include "CvdbGroupOpsCommands.h"
#include "CvdbHatchCommands.h"
#include "CvdbPointCommands.h"
#include "CvdbProtoCommands.h"
#include "CvdbSelectCommands.h"
#include "CvdbWorkListCommands.h"
#include "CvdbXformCommands.h"
#include "CvdbTableCommands.h"
#include "cvacaddb/DimReactorPasses.h"
#include "db/AcDbDatabase.h"
#include "db/AcDbLine.h"
#include "ed/AcEdCommandStack.h"
#include "ed/AcRxApp.h"
#include "ed/aced.h"

namespace {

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

void cvdbPasses() {
    ExecuteEntDimReactors();
    ExecuteDimEntReactors();
    ExecuteContDimReactors();
    ExecuteNCDimReactors();
}

class CvdbTestApp : public AcRxArxApp {
public:
    AcRx::AppRetCode On_kInitAppMsg(void* pkt) override {
        acrxDynamicLinker->unlockApplication(pkt);
        acedRegCmds->addCommand(L"CVDBTEST", L"CVDBAPPEND", L"CVDBAPPEND", ACRX_CMD_MODAL, cvdbAppend);
        acedRegCmds->addCommand(L"CVDBTEST", L"CVDBPROTO", L"CVDBPROTO", ACRX_CMD_MODAL, cvdbproto::CmdProto);
        acedRegCmds->addCommand(L"CVDBTEST", L"CVDBMAKE", L"CVDBMAKE", ACRX_CMD_MODAL, cvdbproto::CmdMake);
        acedRegCmds->addCommand(L"CVDBTEST", L"CVDBVARS", L"CVDBVARS", ACRX_CMD_MODAL, cvdbproto::CmdVars);
        acedRegCmds->addCommand(L"CVDBTEST", L"CVDBTRIM", L"CVDBTRIM", ACRX_CMD_MODAL, cvdbproto::CmdTrim);
        acedRegCmds->addCommand(L"CVDBTEST", L"CVDBLENGTHEN", L"CVDBLENGTHEN", ACRX_CMD_MODAL,
                                cvdbproto::CmdLengthen);
        acedRegCmds->addCommand(L"CVDBTEST", L"CVDBXDATA", L"CVDBXDATA", ACRX_CMD_MODAL, cvdbproto::CmdXData);
        acedRegCmds->addCommand(L"CVDBTEST", L"CVDBPASSES", L"CVDBPASSES", ACRX_CMD_MODAL, cvdbPasses);
        acedRegCmds->addCommand(L"CVDBTEST", L"CVDBNEWGROUP", L"CVDBNEWGROUP", ACRX_CMD_MODAL,
                                cvdbgroups::cvdbNewGroup);
        acedRegCmds->addCommand(L"CVDBTEST", L"CVDBARROWS", L"CVDBARROWS", ACRX_CMD_MODAL,
                                cvdbtables::CmdArrows);
        acedRegCmds->addCommand(L"CVDBTEST", L"CVDBLAYER", L"CVDBLAYER", ACRX_CMD_MODAL,
                                cvdbtables::CmdLayer);
        acedRegCmds->addCommand(L"CVDBTEST", L"CVDBSTYLE", L"CVDBSTYLE", ACRX_CMD_MODAL,
                                cvdbtables::CmdStyle);
        acedRegCmds->addCommand(L"CVDBTEST", L"CVDBLTYPE", L"CVDBLTYPE", ACRX_CMD_MODAL,
                                cvdbtables::CmdLinetype);
        acedRegCmds->addCommand(L"CVDBTEST", L"CVDBVPORTS", L"CVDBVPORTS", ACRX_CMD_MODAL,
                                cvdbtables::CmdViewports);
        acedRegCmds->addCommand(L"CVDBTEST", L"CVDBGROUP", L"CVDBGROUP", ACRX_CMD_MODAL,
                                cvdbworklist::cvdbGroup);
        acedRegCmds->addCommand(L"CVDBTEST", L"CVDBGROUPCOLOR", L"CVDBGROUPCOLOR", ACRX_CMD_MODAL,
                                cvdbworklist::cvdbGroupColor);
        acedRegCmds->addCommand(L"CVDBTEST", L"CVDBGROUPUP", L"CVDBGROUPUP", ACRX_CMD_MODAL,
                                cvdbgroups::cvdbGroupUp);
        acedRegCmds->addCommand(L"CVDBTEST", L"CVDBJOIN", L"CVDBJOIN", ACRX_CMD_MODAL, cvdbgroups::cvdbJoin);
        acedRegCmds->addCommand(L"CVDBTEST", L"CVDBGROUPMODE", L"CVDBGROUPMODE", ACRX_CMD_MODAL,
                                cvdbgroups::cvdbGroupMode);
        acedRegCmds->addCommand(L"CVDBTEST", L"CVDBSHOWGROUP", L"CVDBSHOWGROUP", ACRX_CMD_MODAL,
                                cvdbgroups::cvdbShowGroup);
        acedRegCmds->addCommand(L"CVDBTEST", L"CVDBEXPAND", L"CVDBEXPAND", ACRX_CMD_MODAL,
                                cvdbgroups::cvdbExpand);
        acedRegCmds->addCommand(L"CVDBTEST", L"CVDBHATCH", L"CVDBHATCH", ACRX_CMD_MODAL,
                                cvdbhatch::cvdbHatch);
        acedRegCmds->addCommand(L"CVDBTEST", L"CVDBSELECT", L"CVDBSELECT", ACRX_CMD_MODAL,
                                cvdbselect::CmdSelect);
        acedRegCmds->addCommand(L"CVDBTEST", L"CVDBPOINT", L"CVDBPOINT", ACRX_CMD_MODAL, cvdbpoint::CmdPoint);
        acedRegCmds->addCommand(L"CVDBTEST", L"CVDBXFORM", L"CVDBXFORM", ACRX_CMD_MODAL, cvdbxform::CmdXform);
        acedRegCmds->addCommand(L"CVDBTEST", L"CVDBMECH", L"CVDBMECH", ACRX_CMD_MODAL, cvdbxform::CmdMech);
        struct GroupOp {
            const wchar_t* name;
            void (*fn)();
        };
        for (const GroupOp& op : {GroupOp{L"CVDBGRPWIN", cvdbgroupops::cvdbGrpWin},
                                  GroupOp{L"CVDBGRPRENAME", cvdbgroupops::cvdbGrpRename},
                                  GroupOp{L"CVDBGRPEXPLODE", cvdbgroupops::cvdbGrpExplode},
                                  GroupOp{L"CVDBGRP2BLK", cvdbgroupops::cvdbGrp2Blk},
                                  GroupOp{L"CVDBBLK2GRP", cvdbgroupops::cvdbBlk2Grp},
                                  GroupOp{L"CVDBGRPZOOM", cvdbgroupops::cvdbGrpZoom},
                                  GroupOp{L"CVDBGRPLIST", cvdbgroupops::cvdbGrpList}})
            acedRegCmds->addCommand(L"CVDBTEST", op.name, op.name, ACRX_CMD_MODAL, op.fn);
        // As the group editor palette does when it loads: once, for all documents.
        GroupManager::RegisterGed(cvdbgroups::PrintGroupChange);
        return AcRx::kRetOK;
    }
    AcRx::AppRetCode On_kUnloadAppMsg(void*) override {
        // The callback lives in this module: it must not outlive it.
        if (GroupManager::GetRegisteredGed() == cvdbgroups::PrintGroupChange)
            GroupManager::RegisterGed(nullptr);
        acedRegCmds->removeGroup(L"CVDBTEST");
        return AcRx::kRetOK;
    }
};

} // namespace

IMPLEMENT_ARX_ENTRYPOINT(CvdbTestApp)
