// A small module for the tests that, like the engine, creates entities
// through the drawing access object of cvacaddb24: the command CVDBAPPEND
// asks for a count and appends that many lines, initialised by the entity
// protocol and registered as created. The commands of CvdbProtoCommands.h
// reach the entity protocol itself.
#include "AcadDb.h"
#include "CorvaneEntityProtocols.h"
#include "CvAccessors.h"
#include "CvdbProtoCommands.h"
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
        return AcRx::kRetOK;
    }
    AcRx::AppRetCode On_kUnloadAppMsg(void*) override {
        acedRegCmds->removeGroup(L"CVDBTEST");
        return AcRx::kRetOK;
    }
};

} // namespace

IMPLEMENT_ARX_ENTRYPOINT(CvdbTestApp)
