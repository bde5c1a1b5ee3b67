// The plug-in's entry: start and end of the module, the command STARTGED
// and the registration of the group manager's change callback.
#include <memory>

#include "GedCommon.h"
#include "GedManager.h"
#include "GedNodes.h"
#include "ed/AcEdCommandStack.h"
#include "ed/AcRxApp.h"
#include "ed/aced.h"
#include "ui/AdUi.h"
#include "ui/Resources.h"
#include "win/WinProcess.h"

namespace {

constexpr const ACHAR* kCommandGroup = L"CRVNGED";

AFX_EXTENSION_MODULE s_gedModule;
// The module's place in the resource chain, so that the host finds its texts (the tab captions).
// Like the manager, it goes when the module is detached, not among the process's last destructors.
CDynLinkLibrary* s_gedLibrary = nullptr;

void StartGed() {
    if (GedManager* ged = TheGedManager()) {
        ged->ToggleBar();
    }
}

class CvGedApp : public AcRxArxApp {
public:
    AcRx::AppRetCode On_kInitAppMsg(void* pkt) override {
        acrxDynamicLinker->unlockApplication(pkt);
        acrxDynamicLinker->registerAppMDIAware(pkt);
        acedRegCmds->addCommand(kCommandGroup, L"STARTGED", L"STARTGED",
                                ACRX_CMD_TRANSPARENT | ACRX_CMD_USEPICKSET, StartGed);
        CreateGedManager();
        GedManager* ged = TheGedManager();
        ged->CreateBar();
        // One callback serves every drawing; without a drawing yet it is registered when the first one opens.
        ged->RegisterCallback();
        return AcRx::kRetOK;
    }
    AcRx::AppRetCode On_kUnloadAppMsg(void*) override {
        acedRegCmds->removeGroup(kCommandGroup);
        // The group manager must not call into this module once it is gone.
        if (GedManager* ged = TheGedManager()) {
            ged->WithdrawCallback();
        }
        DestroyGedManager();
        return AcRx::kRetOK;
    }
};

} // namespace

extern "C" __attribute__((visibility("default"))) BOOL DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        if (!s_gedModule.bInitialized) {
            AfxInitExtensionModule(s_gedModule, instance);
            s_gedLibrary = new CDynLinkLibrary(instance);
        }
        SetGedInstance(instance);
        InitAcUiDLL();
    } else if (reason == DLL_PROCESS_DETACH) {
        DestroyGedManager();
        delete s_gedLibrary;
        s_gedLibrary = nullptr;
        if (s_gedModule.bInitialized) {
            AfxTermExtensionModule(s_gedModule);
        }
    }
    return TRUE;
}

IMPLEMENT_ARX_ENTRYPOINT(CvGedApp)
