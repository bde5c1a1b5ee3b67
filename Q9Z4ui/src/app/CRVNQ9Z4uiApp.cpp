// The module frame of CRVNQ9Z4ui18, the menu panels: the document reactor
// from the moment the module is mapped, the start-up (application object,
// panels, start menus, synchronisation) on the host's first message, the
// four commands of CRVN_UI, and an unload that leaves nothing of the module
// behind in the host.
#include <string>

#include "ed/AcEdCommandStack.h"
#include "ed/AcRxApp.h"
#include "ed/aced.h"
#include "q9z4ui/ButtonStateSync.h"
#include "q9z4ui/CVToolTip.h"
#include "q9z4ui/CV_Application.h"
#include "q9z4ui/CommandSender.h"
#include "q9z4ui/MFCButtonPanelView.h"
#include "q9z4ui/MFCMenueGenerator.h"
#include "q9z4ui/PanelResources.h"
#include "q9z4ui/UIConfiguration.h"
#include "ui/AdUi.h"
#include "ui/Resources.h"
#include "ui/WinApp.h"
#include "win/WinProcess.h"
#include "win/WinWindow.h"

namespace {

constexpr const ACHAR* kCommandGroup = L"CRVN_UI";

void FullSynchronisation() {
    SysvarUIMapper().UpdateAll();
    CvvarUIMapper().UpdateAll();
}

void SyncOnCommand() {
    UIConfiguration::Instance().SetSync(1);
    FullSynchronisation();
    acutPrintf(L"Corvane Oberflächensynchronisation an\n");
}

void SyncOffCommand() {
    UIConfiguration::Instance().SetSync(0);
    acutPrintf(L"Corvane Oberflächensynchronisation aus\n");
}

// Asks for a menu name and loads it; an empty or cancelled answer does nothing.
// The name is a file name: it may hold blanks (the installation lies under
// "C:\Program Files\...") and may be given in double quotes.
void LoadMenuCommand(const ACHAR* prompt, int (*load)(const wchar_t*)) {
    ACHAR answer[MAX_PATH + 2] = {};
    const int rc = acedGetString(1, prompt, answer, MAX_PATH + 2);
    if (rc == RTINPUTTRUNCATED) {
        acutPrintf(L"\nDer Dateiname ist zu lang.\n");
        return;
    }
    if (rc != RTNORM) return;
    std::wstring name = answer;
    if (name.size() >= 2 && name.front() == L'"' && name.back() == L'"')
        name = name.substr(1, name.size() - 2);
    if (name.empty()) return;
    load(name.c_str());
    FullSynchronisation();
}

void LoadSubMenuCommand() {
    LoadMenuCommand(L"Untermenü: ", LoadSubMenu);
}

void LoadMainMenuCommand() {
    LoadMenuCommand(L"Hauptmenü: ", LoadMainMenu);
}

class CCRVNQ9Z4ui : public AcRxArxApp {
public:
    AcRx::AppRetCode On_kInitAppMsg(void* pkt) override {
        acrxDynamicLinker->unlockApplication(pkt);
        acrxDynamicLinker->registerAppMDIAware(pkt);
        acedRegCmds->addCommand(kCommandGroup, L"CRVNUISYNC", L"CRVNUISYNC", ACRX_CMD_USEPICKSET,
                                SyncOnCommand);
        acedRegCmds->addCommand(kCommandGroup, L"CRVNUINOSYNC", L"CRVNUINOSYNC", ACRX_CMD_USEPICKSET,
                                SyncOffCommand);
        acedRegCmds->addCommand(kCommandGroup, L"CRVNLOADSUBMENU", L"CRVNLOADSUBMENU", ACRX_CMD_USEPICKSET,
                                LoadSubMenuCommand);
        acedRegCmds->addCommand(kCommandGroup, L"CRVNLOADMAINMENU", L"CRVNLOADMAINMENU", ACRX_CMD_USEPICKSET,
                                LoadMainMenuCommand);
        StartUp();
        return AcRx::kRetOK;
    }

    AcRx::AppRetCode On_kUnloadAppMsg(void*) override {
        acedRegCmds->removeGroup(kCommandGroup);
        SetCommandSender(nullptr);
        // No drawing, editor or document notice may reach the module once it
        // is gone; its windows go with it.
        DetachDocumentReactor();
        DeleteUserInterfaceReactor();
        if (MFCMenueGenerator* editor = MFCMenueGenerator::Current()) editor->DestroyWindow();
        TheMenuEditor() = MenuEditorHooks{};
        delete CV_App();
        DestroyTooltip();
        return AcRx::kRetOK;
    }

private:
    static void StartUp() {
        HWND hostWindow = adsw_acadMainWnd();
        if (!hostWindow) {
            acutPrintf(L"Unable to locate AutoCAD parent window.");
            return;
        }
        CWnd* host = CWnd::FromHandle(hostWindow);
        MFCMenueGenerator::InstallHooks();
        if (!CV_App()) {
            PanelResourceScope resources;
            CSplashWnd::EnableSplash(TRUE);
            CSplashWnd::ShowSplash(host);
            auto* app = new CV_Application;
            app->Init(host);
        }
        CV_Application* app = CV_App();
        int x = 0, y = 0, width = 0, height = 0;
        app->GetPanelGeometry(x, y, width, height, 0);
        RECT frame{};
        GetWindowRect(hostWindow, &frame);
        SetWindowPos(hostWindow, nullptr, x, frame.top, 0, 0, SWP_NOZORDER | SWP_NOSIZE);
        UIConfiguration& config = UIConfiguration::Instance();
        const std::wstring mainMenu = config.GetStartMainMenu();
        app->LoadMainMenu(mainMenu.c_str());
        const std::wstring subMenu = config.GetStartSubMenu();
        app->LoadSubMenu(subMenu.c_str());
        FullSynchronisation();
    }
    static void DetachDocumentReactor();
};

// The module's objects, made when the module is mapped, in this order (the
// application object is the entry point's own).
AFX_EXTENSION_MODULE s_extensionModule;
CDynLinkLibrary* s_resourceChainEntry = nullptr;
CRVNQ9Z4uiDocReactor s_documentReactor(true);

void CCRVNQ9Z4ui::DetachDocumentReactor() {
    s_documentReactor.Detach();
}

} // namespace

extern "C" __attribute__((visibility("default"))) BOOL DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        if (!s_extensionModule.bInitialized) AfxInitExtensionModule(s_extensionModule, instance);
        if (!s_resourceChainEntry) s_resourceChainEntry = new CDynLinkLibrary(instance);
        InitAcUiDLL();
    } else if (reason == DLL_PROCESS_DETACH) {
        delete s_resourceChainEntry;
        s_resourceChainEntry = nullptr;
        if (s_extensionModule.bInitialized) AfxTermExtensionModule(s_extensionModule);
    }
    return TRUE;
}

IMPLEMENT_ARX_ENTRYPOINT(CCRVNQ9Z4ui)
