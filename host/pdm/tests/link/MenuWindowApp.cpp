// A stand-in of the panels' window for the end-to-end tests of the PDM link:
// when loaded it opens the pop-up "CV2007 Menu (<application>): [std.cvm]"
// owned by the host's main window, <application> being the current
// application profile, so that a PDM finds its host by that title without
// the panels. Unloading closes it, as does the command PDMMENUCLOSE (the user
// closed the panels). The command PDMMENUWINDOW prints
// "PDMMENUWINDOW <title> owned <0|1> foreground <0|1>", the last whether the
// host's main window is the foreground window.
#include <string>

#include "common/CVApplicationManager.h"
#include "ed/AcEdCommandStack.h"
#include "ed/AcRxApp.h"
#include "ed/aced.h"
#include "ui/WinApp.h"
#include "win/WinWindow.h"

namespace {

const wchar_t kGroup[] = L"PDMMENUWINDOWTEST";
HWND g_menu = nullptr;

void ShowMenuWindow() {
    wchar_t title[256] = {};
    if (g_menu) GetWindowTextW(g_menu, title, 256);
    const bool owned = g_menu && GetParent(g_menu) == adsw_acadMainWnd();
    const bool foreground = GetForegroundWindow() == adsw_acadMainWnd();
    acutPrintf(L"\nPDMMENUWINDOW %s owned %d foreground %d\n", title, owned ? 1 : 0, foreground ? 1 : 0);
}

void CloseMenuWindow() {
    if (g_menu) DestroyWindow(g_menu);
    g_menu = nullptr;
}

class MenuWindowApp : public AcRxArxApp {
public:
    AcRx::AppRetCode On_kInitAppMsg(void* pkt) override {
        AcRxArxApp::On_kInitAppMsg(pkt);
        CVApplicationManager applications;
        const std::wstring title = L"CV2007 Menu (" + applications.ReadCurrentAppName() + L"): [std.cvm]";
        g_menu =
            CreateWindowExW(WS_EX_TOOLWINDOW, L"Static", title.c_str(), WS_POPUP | WS_CAPTION | WS_VISIBLE, 0,
                            0, 656, 137, adsw_acadMainWnd(), nullptr, nullptr, nullptr);
        if (!g_menu) return AcRx::kRetError;
        acedRegCmds->addCommand(kGroup, L"PDMMENUWINDOW", L"PDMMENUWINDOW", ACRX_CMD_MODAL, &ShowMenuWindow);
        acedRegCmds->addCommand(kGroup, L"PDMMENUCLOSE", L"PDMMENUCLOSE", ACRX_CMD_MODAL, &CloseMenuWindow);
        return AcRx::kRetOK;
    }
    AcRx::AppRetCode On_kUnloadAppMsg(void* pkt) override {
        acedRegCmds->removeGroup(kGroup);
        CloseMenuWindow();
        return AcRxArxApp::On_kUnloadAppMsg(pkt);
    }
};

} // namespace

IMPLEMENT_ARX_ENTRYPOINT(MenuWindowApp)
