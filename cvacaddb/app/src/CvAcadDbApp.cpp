// The module frame of cvacaddb24: its entry point, the start-up order that
// every other part of the library relies on, the shutdown and the command
// group CRVNACADDB.
#include "cvacaddb/CvAcadDbApp.h"

#include <optional>

#include "cvacaddb/AcApcvacaddbDocManagerReactor.h"
#include "cvacaddb/EntityProtocolRegistration.h"
#include "cvacaddb/CorvaneVars.h"
#include "cvacaddb/CvAcadDbConfig.h"
#include "cvacaddb/CvGroup.h"
#include "cvacaddb/CvLwConvert.h"
#include "cvacaddb/CvTab.h"
#include "cvacaddb/DimensionReactors.h"
#include "cvacaddb/EditorReactor.h"
#include "cvacaddb/GrpAttSettings.h"
#include "cvacaddb/InventorImportDlg.h"
#include "PropSettings.h"
#include "ed/AcEdCommandStack.h"
#include "ed/AcadAppInfo.h"
#include "ed/aced.h"
#include "ui/AdUi.h"
#include "ui/Resources.h"
#include "win/Registry.h"
#include "win/WinProcess.h"

namespace {

constexpr const ACHAR* kCommandGroup = L"CRVNACADDB";
constexpr const ACHAR* kProductKey = L"Software\\Wexmoor Software Entwicklungs GmbH\\Q9Z4\\5.30";
constexpr int kDefaultLoadCtrls = AcadApp::kOnProxyDetection | AcadApp::kOnLoadRequest;

void AddCommand(const ACHAR* globalName, AcRxFunctionPtr fn) {
    const std::wstring localName = std::wstring(L"_") + globalName;
    acedRegCmds->addCommand(kCommandGroup, globalName, localName.c_str(),
                            ACRX_CMD_TRANSPARENT | ACRX_CMD_USEPICKSET, fn, nullptr, -1, nullptr);
}

HINSTANCE s_moduleInstance = nullptr;
AFX_EXTENSION_MODULE s_extensionModule;
// The module's entry in the resource chain while it is attached.
std::optional<CDynLinkLibrary> s_resourceChain;

// The product's Options tab, one for the process, and whether a CVOPTIONS ran.
CCvTab s_cvTab;
int s_optionsCommandRan = 0;

void CvOptionsCommand() {
    s_optionsCommandRan = 1;
    acedCommandS(RTSTR, L"_options", RTNONE);
}

} // namespace

AcApcvacaddbDocManagerReactor* CCRVNAcadDbApp::s_docManagerReactor = nullptr;

HINSTANCE CvModuleInstance() {
    return s_moduleInstance;
}

void CvResetOptionsTabForTests() {
    s_optionsCommandRan = 0;
}

extern "C" __attribute__((visibility("default"))) BOOL DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        s_moduleInstance = instance;
        // The module's dialogs are found through the resource chain.
        if (!s_extensionModule.bInitialized && AfxInitExtensionModule(s_extensionModule, instance))
            s_resourceChain.emplace(instance);
    } else if (reason == DLL_PROCESS_DETACH) {
        s_resourceChain.reset();
        if (s_extensionModule.bInitialized) AfxTermExtensionModule(s_extensionModule);
    }
    return TRUE;
}

int CvReadLoadCtrls() {
    return TheConfigMgr()->ReadRegistryInt(HKEY_CURRENT_USER, kProductKey, L"LOADCTRLS", kDefaultLoadCtrls);
}

AcRx::AppRetCode CCRVNAcadDbApp::On_kInitAppMsg(void* pkt) {
    // The host has registered the module as MDI-aware; it is never unlocked,
    // so it stays loaded until the host ends.
    m_appId = pkt;

    AddCommand(L"CVLWCONVERT", CvLwConvertCommand);
    AddCommand(L"CVOPTIONS", CvOptionsCommand);
    AddCommand(L"CVPROPSETTINGS", CvPropSettingsCommand);
    AddCommand(L"CVGRPATTSETTINGS", CvGrpAttSettingsCommand);
    AddCommand(L"CVINVIMPSETTINGS", CvInvImpSettingsCommand);

    acedRegisterExtendedTab(L"CVACADDB19.ARX", L"OptionsDialog");

    CorvaneVars::RegisterClass();
    InitCorvaneEntityProtocols();
    InitCvDimensionReactors();
    InitCvGroups();

    acedEditor->addReactor(EditorReactor::TheEditorReactor());
    TheConfigMgr();

    AcadAppInfo info;
    info.setAppName(L"CORVANE2024");
    info.setModuleName(acedGetAppName());
    info.setAppDesc(L"Corvane 2024 Module");
    info.setLoadReason(static_cast<AcadApp::LoadReasons>(CvReadLoadCtrls()));
    info.writeToRegistry();

    // Last: every per-document accessor needs it, and it makes the records
    // of the drawings that are open already.
    if (!s_docManagerReactor) s_docManagerReactor = new AcApcvacaddbDocManagerReactor;
    return AcRx::kRetOK;
}

AcRx::AppRetCode CCRVNAcadDbApp::On_kUnloadAppMsg(void*) {
    acedRegCmds->removeGroup(kCommandGroup);
    delete s_docManagerReactor;
    s_docManagerReactor = nullptr;
    UnregisterCorvaneEntityProtocols();
    if (EditorReactor* reactor = EditorReactor::_theEditorReactor) {
        acedEditor->removeReactor(reactor);
        delete reactor;
    }
    return AcRx::kRetOK;
}

AcRx::AppRetCode CCRVNAcadDbApp::On_kInitDialogMsg(void* pkt) {
    auto* manager = static_cast<CAdUiTabExtensionManager*>(pkt);
    if (!manager) return AcRx::kRetOK;
    CAcModuleResourceOverride use(s_moduleInstance);
    manager->AddTab(s_moduleInstance, CCvTab::IDD, L"Corvane 2024", &s_cvTab);
    // After a CVOPTIONS the dialog opens on the product's tab, until the host ends.
    std::wstring start = L"0";
    if (s_optionsCommandRan == 1) start = std::to_wstring(manager->GetTabIndex(&s_cvTab));
    manager->GetMainDialog()->SetStartTab(start.c_str());
    return AcRx::kRetOK;
}

extern "C" __attribute__((visibility("default"))) AcRx::AppRetCode acrxEntryPoint(AcRx::AppMsgCode msg,
                                                                                  void* pkt) {
    static CCRVNAcadDbApp theApp;
    if (msg > AcRx::kEndDialogMsg) return AcRx::kRetOK;
    return theApp.dispatch(msg, pkt);
}
