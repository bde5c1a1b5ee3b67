// A test module for the panel windows beside the panel plug-in, which makes
// the application: CVUIPANELS prints the panels and their buttons, CVUIFORTH
// interprets one line of Forth and CVUISAVE saves a panel's menu ("main",
// "sub", "main2" or "sub2"). Each reaches the application through CV_App.
#include <cstdio>
#include <string>

#include "ed/AcEdCommandStack.h"
#include "ed/AcRxApp.h"
#include "ed/aced.h"
#include "f83/F83.h"
#include "q9z4ui/CV_Application.h"
#include "q9z4ui/MFCButtonPanelView.h"
#include "q9z4ui/MFCButtonView.h"

namespace {

// The position of a name is the panel number handed to ExistingPanel, so the order matters:
// "main2" is panel 2. The loops below run to 4 and must follow a change in length.
constexpr const wchar_t* kPanelNames[] = {L"main", L"sub", L"main2", L"sub2"};

void panels() {
    CV_Application* app = CV_App();
    if (!app) return;
    for (int which = 0; which < 4; ++which) {
        MFCButtonPanelView* panel = app->ExistingPanel(which);
        if (!panel) continue;
        RECT r{};
        panel->GetWindowRect(&r);
        const std::vector<MFCButtonView*> buttons = panel->Buttons();
        acutPrintf(L"\npanel %ls \"%ls\" %d %d %d %d %d", kPanelNames[which],
                   panel->GetWindowTextString().GetString(), static_cast<int>(r.left),
                   static_cast<int>(r.top), static_cast<int>(r.right - r.left),
                   static_cast<int>(r.bottom - r.top), static_cast<int>(buttons.size()));
        for (MFCButtonView* b : buttons) {
            RECT br{};
            b->GetWindowRect(&br);
            // GetWindowRect gives screen coordinates; the conversion makes a button's place
            // independent of where the panel stands on the screen.
            panel->ScreenToClient(&br);
            acutPrintf(L"\nbutton %d \"%ls\" %d %d %d %d %ls bitmap %d", b->GetDlgCtrlID(),
                       b->GetWindowTextString().GetString(), static_cast<int>(br.left),
                       static_cast<int>(br.top), static_cast<int>(br.right - br.left),
                       static_cast<int>(br.bottom - br.top),
                       b->NormalImage() == &b->m_bitmap ? L"up" : L"down", b->GetBitmapNumber());
        }
    }
}

void forth() {
    wchar_t line[2048];
    // With 1 as the first argument the input may hold blanks, which a line of Forth needs between
    // its words.
    if (acedGetString(1, L"Forth: ", line) != RTNORM) return;
    char narrow[2048 * 2];
    std::size_t n = 0;
    // One byte is kept back for the terminator. Characters below 0x100 go over as one byte, others
    // become '?'.
    for (const wchar_t* p = line; *p && n + 1 < sizeof narrow; ++p)
        narrow[n++] = *p < 0x100 ? static_cast<char>(*p) : '?';
    narrow[n] = 0;
    F83 f;
    const int status = f.Evaluate(narrow);
    if (status != 0) acutPrintf(L"\nForth: %hs", F83::ErrorText(status));
}

void save() {
    wchar_t name[64];
    // Here 0 ends the input at a blank; the panel names hold none.
    if (acedGetString(0, L"Panel: ", name) != RTNORM || !CV_App()) return;
    for (int which = 0; which < 4; ++which) {
        if (std::wstring(name) != kPanelNames[which]) continue;
        if (MFCButtonPanelView* panel = CV_App()->ExistingPanel(which)) panel->SaveMenu();
        // Leaves even when the named panel does not exist at the moment, so the message below is
        // for an unknown name and not for an absent panel.
        return;
    }
    acutPrintf(L"\nNo panel %ls", name);
}

class PanelTestApp : public AcRxArxApp {
public:
    AcRx::AppRetCode On_kInitAppMsg(void* pkt) override {
        // Without this the application would stay locked in memory and could not be unloaded.
        acrxDynamicLinker->unlockApplication(pkt);
        acedRegCmds->addCommand(L"CVUITEST", L"CVUIPANELS", L"CVUIPANELS", ACRX_CMD_MODAL, panels);
        acedRegCmds->addCommand(L"CVUITEST", L"CVUIFORTH", L"CVUIFORTH", ACRX_CMD_MODAL, forth);
        acedRegCmds->addCommand(L"CVUITEST", L"CVUISAVE", L"CVUISAVE", ACRX_CMD_MODAL, save);
        return AcRx::kRetOK;
    }
    AcRx::AppRetCode On_kUnloadAppMsg(void*) override {
        // The three commands share one group, so this one call takes them back; they point at
        // functions of this module and must not outlive it.
        acedRegCmds->removeGroup(L"CVUITEST");
        return AcRx::kRetOK;
    }
};

} // namespace

IMPLEMENT_ARX_ENTRYPOINT(PanelTestApp)
