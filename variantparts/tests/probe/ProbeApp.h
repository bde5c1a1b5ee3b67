#pragma once

// The application class the probe plug-ins share: on init it leaves itself
// unloadable and works in every open drawing; each plug-in defines its own
// functions when a drawing loads.
#include "ed/AcRxApp.h"

class ProbeArxApp : public AcRxArxApp {
public:
    AcRx::AppRetCode On_kInitAppMsg(void* pkt) override {
        acrxDynamicLinker->unlockApplication(pkt);
        acrxDynamicLinker->registerAppMDIAware(pkt);
        return AcRx::kRetOK;
    }
};
