// The application object of cvacaddb24 (one static instance behind the
// module's acrxEntryPoint).
#pragma once

#include "ed/AcRxApp.h"
#include "win/WinTypes.h"

class AcApcvacaddbDocManagerReactor;

class CCRVNAcadDbApp : public AcRxArxApp {
public:
    AcRx::AppRetCode On_kInitAppMsg(void* pkt) override;
    AcRx::AppRetCode On_kUnloadAppMsg(void* pkt) override;
    AcRx::AppRetCode On_kInitDialogMsg(void* pkt) override;
    void RegisterServerComponents() override {}

private:
    void* m_appId = nullptr;
    static AcApcvacaddbDocManagerReactor* s_docManagerReactor;
};

// The demand-load reasons: the registry value LOADCTRLS of the product key
// under HKEY_CURRENT_USER, 9 (proxy detection and load request) without it.
int CvReadLoadCtrls();

// The module's instance, stored when the module is attached; its dialog
// templates are registered under it.
HINSTANCE CvModuleInstance();

// Test hook: no CVOPTIONS has run, as in a new process.
void CvResetOptionsTabForTests();
