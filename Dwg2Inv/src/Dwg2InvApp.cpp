// The module frame of CRVNDwg2Inv24: an extension module with the host's
// user-interface library, and the command group CRVNDWG2INV.
#include <optional>

#include "ed/AcEdCommandStack.h"
#include "ed/AcRxApp.h"
#include "ed/aced.h"
#include "ui/AdUi.h"
#include "ui/Resources.h"
#include "win/WinProcess.h"

namespace {

constexpr const ACHAR* kDwg2InvGroup = L"CRVNDWG2INV";

AFX_EXTENSION_MODULE s_dwg2InvModule;
std::optional<CDynLinkLibrary> s_dwg2InvResources;

void Dwg2InvCommand() {
    acutPrintf(L"\nCRVNDwg2Inv() not implemented.");
}

class CDwg2InvApp : public AcRxArxApp {
public:
    AcRx::AppRetCode On_kInitAppMsg(void* pkt) override {
        acrxDynamicLinker->unlockApplication(pkt);
        acrxDynamicLinker->registerAppMDIAware(pkt);
        acedRegCmds->addCommand(kDwg2InvGroup, L"CRVNDWG2INV", L"CRVNDWG2INV",
                                ACRX_CMD_MODAL | ACRX_CMD_TRANSPARENT | ACRX_CMD_USEPICKSET, Dwg2InvCommand);
        return AcRx::kRetOK;
    }
    AcRx::AppRetCode On_kUnloadAppMsg(void*) override {
        acedRegCmds->removeGroup(kDwg2InvGroup);
        return AcRx::kRetOK;
    }
};

} // namespace

extern "C" __attribute__((visibility("default"))) BOOL DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        if (!s_dwg2InvModule.bInitialized && AfxInitExtensionModule(s_dwg2InvModule, instance))
            s_dwg2InvResources.emplace(instance);
        InitAcUiDLL();
    } else if (reason == DLL_PROCESS_DETACH) {
        s_dwg2InvResources.reset();
        if (s_dwg2InvModule.bInitialized) AfxTermExtensionModule(s_dwg2InvModule);
    }
    return TRUE;
}

IMPLEMENT_ARX_ENTRYPOINT(CDwg2InvApp)
