// The module frame of CRVNscale18: the catalogue when the module is mapped,
// the properties registered at start-up and removed at unload.
#include "ScaleModule.h"
#include "ed/AcRxApp.h"
#include "ed/aced.h"
#include "win/WinProcess.h"

namespace {

class CCvScaleApp : public AcRxArxApp {
public:
    AcRx::AppRetCode On_kInitAppMsg(void* pkt) override {
        // The library the properties read and edit through starts first, as
        // the platform loads a module's imports.
        if (!acrxDynamicLinker->loadModule(L"cvacaddb24.arx", false)) {
            acutPrintf(L"\nCRVNscale18: cvacaddb24.arx kann nicht geladen werden.\n");
            return AcRx::kRetError;
        }
        acrxDynamicLinker->unlockApplication(pkt);
        acrxDynamicLinker->registerAppMDIAware(pkt);
        RegisterCvScaleProperties();
        return AcRx::kRetOK;
    }
    AcRx::AppRetCode On_kUnloadAppMsg(void*) override {
        UnregisterCvScaleProperties();
        return AcRx::kRetOK;
    }
};

} // namespace

extern "C" __attribute__((visibility("default"))) BOOL DllMain(HINSTANCE, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        LoadCvScaleCatalog();
    } else if (reason == DLL_PROCESS_DETACH) {
        FreeCvScaleCatalog();
    }
    return TRUE;
}

IMPLEMENT_ARX_ENTRYPOINT(CCvScaleApp)
