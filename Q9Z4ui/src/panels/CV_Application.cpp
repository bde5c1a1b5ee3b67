/*
 * Keeps the one application object that ties the button panels, the menu files and the script
 * interpreter together. Init reads the profile from the command line, registers the script words
 * and then loads the start files. The four panels are made on first use by GetPanel, and the main
 * and sub loaders all go through LoadInto. The object also holds the editing state, such as the
 * copied button and the edit mode, which panels and buttons reach through CV_App(). Panels may
 * vanish on their own when their window closes, so they report back through ForgetPanel.
 */
#include "q9z4ui/CV_Application.h"

#include <new>

#include "common/CVApplicationManager.h"
#include "common/ISErrorHandler.h"
#include "cvacaddb/CvAcadDbConfig.h"
#include "ed/aced.h"
#include "f83/F83.h"
#include "q9z4ui/ButtonComp.h"
#include "q9z4ui/ButtonStateSync.h"
#include "q9z4ui/CVFileDialog.h"
#include "q9z4ui/CVToolTip.h"
#include "q9z4ui/MFCButtonPanelView.h"
#include "q9z4ui/MFCButtonView.h"
#include "q9z4ui/MenuFile.h"
#include "q9z4ui/StartFiles.h"
#include "q9z4ui/UIConfiguration.h"
#include "win/WinFile.h"
#include "win/WinProcess.h"

namespace {

CV_Application*& TheApplication() {
    static CV_Application* app = nullptr;
    return app;
}

} // namespace

HINSTANCE PanelResourceModule() {
    HMODULE module = nullptr;
    // The address of this very function identifies the module that contains this code, which is
    // not the executable when the code runs in a DLL. If the call fails, the result is null.
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                       reinterpret_cast<LPCWSTR>(&PanelResourceModule), &module);
    return reinterpret_cast<HINSTANCE>(module);
}

CV_Application* CV_App() {
    return TheApplication();
}

int LoadMainMenu(const wchar_t* fileName) {
    return CV_App() ? CV_App()->LoadMainMenu(fileName) : 0;
}

int LoadSubMenu(const wchar_t* fileName) {
    return CV_App() ? CV_App()->LoadSubMenu(fileName) : 0;
}

CV_Application::CV_Application() {
    TheApplication() = this;
}

CV_Application::~CV_Application() {
    // The order matters: clearing the panels still asks CV_App() for this object, and it can put a
    // button whose press is running on the later list. That list is therefore emptied after the
    // panels, and the global pointer is cleared last.
    DestroyPanels();
    DeleteLaterButtons();
    delete m_copiedButton;
    delete m_profile;
    if (TheApplication() == this) TheApplication() = nullptr;
}

void CV_Application::UpdateButtons(int exeId, int subId, int familyId, const wchar_t* argument) {
    GetButtonPanelComp().UpdateButtons(exeId, subId, familyId, argument);
}

bool CV_Application::AppNameFromCommandLine(const std::wstring& commandLine, std::wstring& name) {
    // The name follows the switch without a space. /CRVNdemo /x gives demo, and /CRVN"my app"
    // gives my app with its blank. A missing closing quote or blank takes the rest of the line.
    // Without the switch the name is left untouched and the result is false.
    const std::size_t at = commandLine.find(L"/CRVN");
    if (at == std::wstring::npos) return false;
    std::size_t start = at + 5;
    if (start < commandLine.size() && commandLine[start] == L'"') {
        ++start;
        const std::size_t end = commandLine.find(L'"', start);
        name = commandLine.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
    } else {
        const std::size_t end = commandLine.find(L' ', start);
        name = commandLine.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
    }
    return true;
}

void CV_Application::Init(CWnd* parent) {
    // The parent is stored first because the start files loaded by InitInterface may open panels,
    // and CreatePanel needs it. The old profile is deleted, so a second call does not leak it.
    m_parent = parent;
    const wchar_t* line = GetCommandLineW();
    std::wstring name;
    delete m_profile;
    if (line && AppNameFromCommandLine(line, name))
        m_profile = new CVApplicationManager(name);
    else
        m_profile = new CVApplicationManager();
    InitInterface();
}

void CV_Application::InitInterface() {
    GetButtonPanelComp();
    // The words go in before the start files are loaded, so a start file that uses them finds them
    // defined. A missing Q9Z4ui.txt only raises an alert, and loading goes on.
    RegisterHostWords();
    if (TheConfigMgr()->GetLibPath(L"Q9Z4ui.txt").empty()) acedAlert(L"Datei \"Q9Z4ui.txt\" nicht gefunden.");
    // The library's two start files, then the user's own (its definitions win).
    LoadStartFiles(InstalledStartFiles());
}

void CV_Application::RegisterHostWords() {
    UIConfiguration::Instance(); // the interpreter and the configuration's variables
    // The words are defined through a local F83 that ends with this method, and each word body
    // opens an F83 of its own to pop its arguments. The code thus relies on these objects sharing
    // one interpreter and one stack.
    F83 forth;
    forth.DefinePrimitive("LOAD", [](F83::Cell) {
        F83 f;
        const std::wstring name = f.PopWholeString();
        f.LoadFile(name.c_str());
    });
    forth.DefinePrimitive("BYE", [](F83::Cell) {});
    forth.DefinePrimitive("SHOW_MESSAGE", [](F83::Cell) {
        F83 f;
        // The text goes through %ls and not in as the format, so a percent sign in a script's
        // message is shown as written.
        ReportWarning(L"%ls", f.PopWholeString().c_str());
    });
    forth.DefinePrimitive("MENUE_FARBE!", [](F83::Cell) {
        F83 f;
        // The index lies on top of the stack, the colour below it: 255 3 MENUE_FARBE! sets colour
        // 3 to 255, which as a COLORREF is pure red.
        const int index = f.PopInt();
        const int value = f.PopInt();
        UIConfiguration::Instance().SetColor(index, static_cast<COLORREF>(value));
    });
    forth.DefinePrimitive("LOAD_MAIN_MENU", [](F83::Cell) {
        F83 f;
        // The name is popped before the application is looked up, so the stack is balanced even
        // when there is none.
        const std::wstring name = f.PopWholeString();
        if (CV_Application* app = CV_App()) {
            app->LoadMainMenu(name.c_str());
            app->SynchronizeAll();
        }
    });
    forth.DefinePrimitive("LOAD_SUB_MENU", [](F83::Cell) {
        F83 f;
        const std::wstring name = f.PopWholeString();
        if (CV_Application* app = CV_App()) {
            app->LoadSubMenu(name.c_str());
            app->SynchronizeAll();
        }
    });
    forth.DefinePrimitive("SELECT_MAIN_MENU", [](F83::Cell) {
        if (CV_Application* app = CV_App()) {
            app->SelectMainMenu(0);
            app->SynchronizeAll();
        }
    });
    forth.DefinePrimitive("SELECT_SUB_MENU", [](F83::Cell) {
        if (CV_Application* app = CV_App()) {
            app->SelectSubMenu(0);
            app->SynchronizeAll();
        }
    });
}

// --- panels --------------------------------------------------------------------------------------

int CV_Application::CreatePanel(MFCButtonPanelView*& panel) {
    // Returns 0 on success, -1 without memory and -2 when the window cannot be made. The panel
    // pointer is null after either failure, so the caller never holds a half-made panel.
    panel = new (std::nothrow) MFCButtonPanelView;
    if (!panel) return -1;
    if (!panel->Create(m_parent)) {
        delete panel;
        panel = nullptr;
        return -2;
    }
    // Without a profile the panel is treated like one with a menu bar and gets a caption.
    // Otherwise the caption is taken away and a thin border takes its place.
    if (!m_profile || m_profile->HasMenuBar()) {
        panel->ModifyStyle(0, WS_CAPTION);
    } else {
        panel->ModifyStyle(WS_CAPTION, WS_BORDER);
    }
    return 0;
}

MFCButtonPanelView* CV_Application::GetPanel(int which) {
    // Makes the panel on the first request and hands out the same one afterwards. The slot is
    // filled only once the window exists and is placed, so a failure leaves it null and the next
    // call tries again. The index is used as it comes and must be one of the four panel constants.
    if (m_panels[which]) return m_panels[which];
    MFCButtonPanelView* panel = nullptr;
    if (CreatePanel(panel) != 0) {
        ReportError(L"Unable to create Menu");
        return nullptr;
    }
    int x = 0, y = 0, width = 0, height = 0;
    GetPanelGeometry(x, y, width, height, which == kSub || which == kSecondSub ? 1 : 0);
    // A second panel shares the geometry of its first one and is moved down by one height: with y
    // 40 and height 120 it starts at 160.
    if (which == kSecondMain || which == kSecondSub) y += height;
    panel->MoveWindow(x, y, width, height, TRUE);
    m_panels[which] = panel;
    GetButtonPanelComp().AttachView(static_cast<ButtonPanelView*>(panel));
    return panel;
}

MFCButtonPanelView* CV_Application::GetMainPanel() {
    return GetPanel(kMain);
}
MFCButtonPanelView* CV_Application::GetSubPanel() {
    return GetPanel(kSub);
}
MFCButtonPanelView* CV_Application::GetSecondMainPanel() {
    return GetPanel(kSecondMain);
}
MFCButtonPanelView* CV_Application::GetSecondSubPanel() {
    return GetPanel(kSecondSub);
}

MFCButtonPanelView* CV_Application::ExistingPanel(int which) const {
    return which >= 0 && which < 4 ? m_panels[which] : nullptr;
}

int CV_Application::LoadInto(int which, const wchar_t* fileName) {
    MFCButtonPanelView* panel = GetPanel(which);
    if (!panel) return 0;
    // The reader replaces the buttons once the file is read and recognised:
    // a file that cannot be read leaves the menu as it was.
    const std::wstring name = fileName ? fileName : L""; // the text may live in the panel
    return LoadMenuFile(panel, name.c_str());
}

int CV_Application::LoadMainMenu(const wchar_t* fileName) {
    return LoadInto(kMain, fileName);
}
int CV_Application::LoadSubMenu(const wchar_t* fileName) {
    return LoadInto(kSub, fileName);
}
int CV_Application::LoadSecondMainMenu(const wchar_t* fileName) {
    return LoadInto(kSecondMain, fileName);
}
int CV_Application::LoadSecondSubMenu(const wchar_t* fileName) {
    return LoadInto(kSecondSub, fileName);
}

int CV_Application::SelectInto(int which, int newMenu) {
    CVFileDialog dialog(m_parent);
    const wchar_t* chosen = dialog.OpenMenuFile();
    if (!chosen) return 0;
    const std::wstring path = chosen;
    // Mode 4 asks for read permission. A readable file is loaded even when a new menu was asked
    // for, so picking an existing menu does not empty it; without newMenu every choice goes to the
    // loader.
    if (!newMenu || _waccess(path.c_str(), 4) == 0) return LoadInto(which, path.c_str());
    MFCButtonPanelView* panel = GetPanel(which);
    return panel ? NewMenu(panel, path.c_str()) : 0;
}

int CV_Application::SelectMainMenu(int newMenu) {
    return SelectInto(kMain, newMenu);
}
int CV_Application::SelectSubMenu(int newMenu) {
    return SelectInto(kSub, newMenu);
}
int CV_Application::SelectSecondMainMenu(int newMenu) {
    return SelectInto(kSecondMain, newMenu);
}
int CV_Application::SelectSecondSubMenu(int newMenu) {
    return SelectInto(kSecondSub, newMenu);
}

int CV_Application::NewMenu(MFCButtonPanelView* panel, const wchar_t* fileName) {
    // Nothing is written to disk here. The modified flag makes a later SaveMenu go ahead although
    // the menu is empty. The explicit title update is needed because SetModifiedFlag refreshes the
    // title only when the flag changes, and the file name has changed in any case.
    panel->ClearButtons();
    panel->SetFormat(OwnMenu);
    panel->UpdatePanelView();
    panel->ShowPanel();
    panel->SetMenuFile(fileName);
    panel->SetModifiedFlag(1);
    panel->UpdateTitle();
    return 1;
}

void CV_Application::ReloadMenu(MFCButtonPanelView* panel) {
    const std::wstring name = panel->GetMenuFile();
    LoadMenuFile(panel, name.c_str());
}

void CV_Application::SynchronizeAll() {
    SysvarUIMapper().UpdateAll();
    CvvarUIMapper().UpdateAll();
}

void CV_Application::SetEditMode(int on) {
    // Only the step from on to off does this work. The up look first removes the mark of the
    // edited button, then the mappers run over all buttons.
    if (!on && m_editMode) {
        RefreshAllButtons();
        SynchronizeAll();
    }
    m_editMode = on;
}

void CV_Application::RefreshAllButtons() {
    for (MFCButtonPanelView* panel :
         {m_panels[kMain], m_panels[kSub], m_panels[kSecondMain], m_panels[kSecondSub]})
        if (panel) panel->RefreshButtons();
}

MFCButtonPanelView* CV_Application::FindPanelOf(MFCButtonView* button) const {
    for (MFCButtonPanelView* panel :
         {m_panels[kMain], m_panels[kSecondMain], m_panels[kSub], m_panels[kSecondSub]})
        if (panel && panel->ContainsButton(button)) return panel;
    return nullptr;
}

void CV_Application::RemoveButtonView(MFCButtonView* button) {
    for (MFCButtonPanelView* panel :
         {m_panels[kMain], m_panels[kSecondMain], m_panels[kSub], m_panels[kSecondSub]})
        if (panel && panel->RemoveButton(button)) return;
}

void CV_Application::DestroyPanel(int which) {
    MFCButtonPanelView* panel = m_panels[which];
    if (!panel) return;
    // The slot is emptied before the teardown, so nothing that asks the application meanwhile can
    // reach the dying panel. With a window, PostNcDestroy deletes the object, and a delete here
    // would be a second one; without a window that message never comes.
    m_panels[which] = nullptr;
    panel->ClearButtons();
    if (panel->GetSafeHwnd())
        panel->DestroyWindow(); // the panel deletes itself
    else
        delete panel;
}

void CV_Application::DestroyPanels() {
    DestroyPanel(kMain);
    DestroyPanel(kSub);
    DestroySecondPanels();
}

void CV_Application::DestroySecondPanels() {
    DestroyPanel(kSecondMain);
    DestroyPanel(kSecondSub);
}

void CV_Application::ForgetPanel(MFCButtonPanelView* panel) {
    // Drops the pointer without deleting anything. The panel calls it from its destructor and from
    // OnDestroy, so it may run twice for one panel, the second time finding nothing.
    for (MFCButtonPanelView*& p : m_panels)
        if (p == panel) p = nullptr;
}

void CV_Application::GetPanelGeometry(int& x, int& y, int& width, int& height, int which) {
    if (m_profile)
        m_profile->GetMenuGeometry(x, y, width, height, which);
    else
        x = y = width = height = 0;
}

std::wstring CV_Application::GetAppName() const {
    return m_profile ? m_profile->GetAppName() : CVApplicationManager::kDefaultAppName;
}

ButtonComp* CV_Application::AddTouchButton(int exeId, int subId, const wchar_t* args,
                                           const wchar_t* comment) {
    ButtonComp* button = GetButtonPanelComp().AddTouchButton(exeId, subId, args);
    if (button) button->SetComment(comment);
    return button;
}

void CV_Application::SetCopiedButton(MFCButtonView* button) {
    // The application owns the held copy and deletes it when another one replaces it. Passing null
    // gives up ownership without a delete, which PasteButton uses once the copy has become a
    // button of the panel.
    if (m_copiedButton && button && m_copiedButton != button) delete m_copiedButton;
    m_copiedButton = button;
}
