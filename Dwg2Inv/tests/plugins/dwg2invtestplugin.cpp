// Test module of the modeller transfer, until the engine's export commands
// exist: DWG2INVTEST hands the picked entities, a base point and a factor to
// InvDwgImport::DoIt with the paths of the configuration, as the engine does,
// and prints the status.
#include <string>

#include "cvacaddb/CvAcadDbConfig.h"
#include "dwg2inv/InvDwgImport.h"
#include "ed/AcEdCommandStack.h"
#include "ed/AcRxApp.h"
#include "ed/aced.h"

namespace {

void Dwg2InvTest() {
    ads_name ss;
    if (acedSSGet(nullptr, nullptr, nullptr, nullptr, ss) != RTNORM) return;
    AcDbObjectIdArray ids;
    Adesk::Int32 count = 0;
    acedSSLength(ss, &count);
    for (Adesk::Int32 i = 0; i < count; ++i) {
        ads_name ent;
        AcDbObjectId id;
        if (acedSSName(ss, i, ent) == RTNORM && acdbGetObjectId(id, ent) == Acad::eOk) ids.append(id);
    }
    acedSSFree(ss);
    ads_point base = {0, 0, 0};
    ads_real factor = 1.0;
    if (acedGetPoint(nullptr, L"\nBase point: ", base) != RTNORM) return;
    if (acedGetReal(L"\nFactor: ", &factor) != RTNORM) return;
    const std::wstring tmp = TheConfigMgr()->GetInventorImportTmpDwgFile();
    InvDwgImport transfer;
    transfer.SetImportIniFile(TheConfigMgr()->GetInventorImportIniFile());
    transfer.SetTmpDwgFile(tmp.c_str());
    const HRESULT hr = transfer.DoIt(ids, AcGePoint3d(base[0], base[1], base[2]), factor);
    acutPrintf(L"\nDoIt: 0x%08X %ls\n", static_cast<unsigned>(hr), tmp.c_str());
}

class Dwg2InvTestApp : public AcRxArxApp {
public:
    AcRx::AppRetCode On_kInitAppMsg(void* pkt) override {
        acrxDynamicLinker->unlockApplication(pkt);
        acedRegCmds->addCommand(L"DWG2INVTEST", L"DWG2INVTEST", L"DWG2INVTEST", ACRX_CMD_MODAL, Dwg2InvTest);
        return AcRx::kRetOK;
    }
    AcRx::AppRetCode On_kUnloadAppMsg(void*) override {
        acedRegCmds->removeGroup(L"DWG2INVTEST");
        return AcRx::kRetOK;
    }
};

} // namespace

IMPLEMENT_ARX_ENTRYPOINT(Dwg2InvTestApp)
