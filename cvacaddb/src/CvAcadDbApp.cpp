// The module frame of cvacaddb24: its entry point, the start-up order that
// every other part of the library relies on, the shutdown and the command
// group CRVNACADDB.
#include "CvAcadDbApp.h"

#include "AcApcvacaddbDocManagerReactor.h"
#include "CorvaneEntityProtocols.h"
#include "CorvaneVars.h"
#include "CvAcadDbConfig.h"
#include "CvGroup.h"
#include "CvLwConvert.h"
#include "DimensionReactors.h"
#include "EditorReactor.h"
#include "GrpAttSettings.h"
#include "InventorImportDlg.h"
#include "ed/AcEdCommandStack.h"
#include "ed/AcadAppInfo.h"
#include "ed/aced.h"
#include "win/Registry.h"

namespace {

constexpr const ACHAR* kCommandGroup = L"CRVNACADDB";
constexpr const ACHAR* kProductKey = L"Software\\Wexmoor Software Entwicklungs GmbH\\Q9Z4\\5.30";
constexpr int kDefaultLoadCtrls = AcadApp::kOnProxyDetection | AcadApp::kOnLoadRequest;

void AddCommand(const ACHAR* globalName, AcRxFunctionPtr fn) {
    const std::wstring localName = std::wstring(L"_") + globalName;
    acedRegCmds->addCommand(kCommandGroup, globalName, localName.c_str(),
                            ACRX_CMD_TRANSPARENT | ACRX_CMD_USEPICKSET, fn, nullptr, -1, nullptr);
}

} // namespace

AcApcvacaddbDocManagerReactor* CCRVNAcadDbApp::s_docManagerReactor = nullptr;

int CvReadLoadCtrls() {
    return TheConfigMgr()->ReadRegistryInt(HKEY_CURRENT_USER, kProductKey, L"LOADCTRLS", kDefaultLoadCtrls);
}

AcRx::AppRetCode CCRVNAcadDbApp::On_kInitAppMsg(void* pkt) {
    // The host has registered the module as MDI-aware; it is never unlocked,
    // so it stays loaded until the host ends.
    m_appId = pkt;

    AddCommand(L"CVLWCONVERT", CvLwConvertCommand);
    // The two group dialogs follow the Options commands (CVOPTIONS, CVPROPSETTINGS).
    AddCommand(L"CVGRPATTSETTINGS", CvGrpAttSettingsCommand);
    AddCommand(L"CVINVIMPSETTINGS", CvInvImpSettingsCommand);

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

extern "C" __attribute__((visibility("default"))) AcRx::AppRetCode acrxEntryPoint(AcRx::AppMsgCode msg,
                                                                                  void* pkt) {
    static CCRVNAcadDbApp theApp;
    if (msg > AcRx::kEndDialogMsg) return AcRx::kRetOK;
    return theApp.dispatch(msg, pkt);
}
