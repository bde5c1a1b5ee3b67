// Test hook: every piece of module state of the host services back to its start.
#include "kmd/AppEnv.h"
#include "kmd/BrvBridge.h"
#include "kmd/KmdEngine.h"
#include "kmd/LispRegistry.h"
#include "kmd/XData.h"

void AppEnvResetForTests();

void KmdHostResetForTests() {
    XDataClear();
    XDataSetApp(L"NoName07329581736402");
    LispRegistryResetForTests();
    MatrixListClear();
    BrvBridgeResetForTests();
    AppEnvResetForTests();
    RegSetBaseFolder(L"");
}
