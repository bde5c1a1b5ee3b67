// Double of a companion module for the tests: one LISP function of the
// module's own name that answers each request as the test sets it. The reply
// to request N is the value of the LISP symbol <NAME>_<N> when it is set;
// otherwise request 0 answers the presence value and every other one nil.
// Each call counts in the symbol <NAME>_CALLS.
#include <string>

#include "ed/aced.h"
#include "kmdhost/BrvBridge.h"

#include "ProbeApp.h"

namespace {

const wchar_t* const kName = BRV_COMPANION_NAME;

int Answer() {
    resbuf* args = acedGetArgs();
    const int code = args && args->restype == RTSHORT ? args->resval.rint : -1;

    const std::wstring counter = std::wstring(kName) + L"_CALLS";
    resbuf* calls = nullptr;
    int count = 0;
    if (acedGetSym(counter.c_str(), &calls) == RTNORM && calls && calls->restype == RTSHORT)
        count = calls->resval.rint;
    acutRelRb(calls);
    resbuf* next = acutBuildList(RTSHORT, count + 1, 0);
    acedPutSym(counter.c_str(), next);
    acutRelRb(next);

    resbuf* reply = nullptr;
    const std::wstring symbol = std::wstring(kName) + L"_" + std::to_wstring(code);
    if (acedGetSym(symbol.c_str(), &reply) == RTNORM && reply && reply->restype != RTNIL) {
        acedRetList(reply);
    } else if (code == 0) {
        resbuf* presence = acutBuildList(RTSHORT, static_cast<int>(kKmdPresenceAnswer), 0);
        acedRetList(presence);
        acutRelRb(presence);
    } else {
        acedRetNil();
    }
    acutRelRb(reply);
    return RTNORM;
}

void Define() {
    acedDefun(kName, 1);
    acedRegFunc(&Answer, 1);
}

} // namespace

class BrvCompanionApp : public ProbeArxApp {
public:
    AcRx::AppRetCode On_kLoadDwgMsg(void*) override {
        Define();
        return AcRx::kRetOK;
    }
};

IMPLEMENT_ARX_ENTRYPOINT(BrvCompanionApp)
