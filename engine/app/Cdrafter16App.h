// The application object of drafter24 (one static instance behind the
// module's acrxEntryPoint).
#pragma once

#include "ed/AcRxApp.h"

class Cdrafter16App : public AcRxArxApp {
public:
    AcRx::AppRetCode On_kInitAppMsg(void* pkt) override;
    AcRx::AppRetCode On_kUnloadAppMsg(void* pkt) override;
    AcRx::AppRetCode On_kLoadDwgMsg(void* pkt) override;
    AcRx::AppRetCode On_kUnloadDwgMsg(void* pkt) override;
    AcRx::AppRetCode On_kInvkSubrMsg(void* pkt) override;
    void RegisterServerComponents() override {}
};

// The command group of the engine.
inline constexpr const wchar_t* kDrafterCommandGroup = L"CRVNdrafter16";

// The commands, callable from tests.
void CvCommand();
void TvxOpenCommand();
void CvSetScaleCommand();
void CvVersionCommand();
void CvLogCommand();
// The LISP functions by code (0 cvgetdinatext, 1 cvgetscaletext,
// 2 cvgetscale); RTERROR for an unknown code.
int CallDrafterLispFunction(int code);
