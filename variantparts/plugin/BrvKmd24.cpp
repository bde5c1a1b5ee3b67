// The variant-parts plug-in: no commands of its own, only LISP functions
// defined anew in every drawing, and the API function KMD2AC13.
#include "ed/AcRxApp.h"
#include "kmdhost/PartCommands.h"

class BrvKmd24App : public AcRxArxApp {
public:
    AcRx::AppRetCode On_kInitAppMsg(void* pkt) override {
        acrxDynamicLinker->registerAppMDIAware(pkt);
        acrxDynamicLinker->unlockApplication(pkt);
        return AcRx::kRetOK;
    }
    AcRx::AppRetCode On_kLoadDwgMsg(void*) override {
        KmdLoadDrawing();
        return AcRx::kRetOK;
    }
    AcRx::AppRetCode On_kUnloadDwgMsg(void*) override {
        KmdUnloadDrawing();
        return AcRx::kRetOK;
    }
    AcRx::AppRetCode On_kInvkSubrMsg(void*) override {
        KmdInvoke();
        return AcRx::kRetOK;
    }
};

IMPLEMENT_ARX_ENTRYPOINT(BrvKmd24App)
