// The application object (profile option, start-up, host words, panels),
// the tooltip, the splash window and the file dialogs.
#include <filesystem>

#include "WindowFixture.h"
#include "cvacaddb/CvAcadDbConfig.h"
#include "q9z4ui/CVFileDialog.h"
#include "q9z4ui/CVToolTip.h"
#include "q9z4ui/UIConfiguration.h"
#include "ui/DialogDriver.h"
#include "ui/MessageBoxLog.h"
#include "win/Environment.h"
#include "win/WinFile.h"
#include "win/WinPath.h"
#include "win/WinWindow.h"

namespace {

using paneltest::OwnMenuFile;
using paneltest::WindowTest;

// On success GetCurrentDirectoryW returns the length without the terminating null, so the count
// serves directly as the string length.
std::wstring CurrentDirectory() {
    wchar_t buffer[1024];
    const DWORD n = GetCurrentDirectoryW(1024, buffer);
    return std::wstring(buffer, n);
}

// The name starts right after /CRVN and ends at the next blank, unless it is quoted: then blanks
// belong to it, and a missing closing quote takes the rest of the line. An option with nothing
// behind it still counts as found, with an empty name, which keeps it distinct from a line without
// the option.
TEST(CommandLineTest, ApplicationNameAfterTheOption) {
    struct Case {
        const wchar_t* line;
        bool found;
        const wchar_t* name;
    };
    for (const Case& c :
         {Case{L"cvhost /CRVNWerk", true, L"Werk"}, Case{L"cvhost /CRVNWerk /b x", true, L"Werk"},
          Case{L"cvhost /CRVN\"Werk Zwei\" /b", true, L"Werk Zwei"},
          Case{L"cvhost /CRVN\"offen", true, L"offen"}, Case{L"cvhost /CRVN /b", true, L""},
          Case{L"cvhost /b", false, L""}}) {
        std::wstring name;
        EXPECT_EQ(CV_Application::AppNameFromCommandLine(c.line, name), c.found) << c.line;
        EXPECT_EQ(name, c.name) << c.line;
    }
}

// Each of the three files redefines WHO, so the value read at the end tells which file was loaded
// last. A result of 1 or 2 would mean that the home file was skipped or came too early.
TEST_F(WindowTest, InitLoadsTheStartFilesInOrderWithTheHostWords) {
    const std::wstring lib = TheConfigMgr()->ProductLibPath();
    WriteFile(lib + L"Q9Z4ui-x64.f83", ": WHO 1 ;\n");
    // The second line runs while the file loads: colour 9 goes to index 3, which GetColor(3) reads
    // back below. This needs the host words to be in place before the start files are loaded.
    WriteFile(lib + L"Q9Z4uint.f83", ": WHO 2 ;\n9 3 MENUE_FARBE!\n");
    const wchar_t* home = TheConfigMgr()->GetHomePath();
    ASSERT_NE(home, nullptr);
    WriteFile(std::wstring(home) + L"/.Q9Z4ui-x64.f83", ": WHO 3 ;\n");
    m_app->Init(nullptr);
    EXPECT_EQ(UIConfiguration::Instance().GetColor(3), 9u);
    // The user's definition came last.
    F83 f;
    // WHO was defined during Init, yet this separate F83 object finds it, so definitions are
    // shared between interpreter objects. Evaluate returns 0 on success, and the result must be
    // checked before anything is popped.
    ASSERT_EQ(f.Evaluate("WHO"), 0);
    EXPECT_EQ(f.PopInt(), 3);
    EXPECT_EQ(m_app->GetAppName(), L"Corvane 2024");
}

TEST_F(WindowTest, MissingCatalogueIsAlerted) {
    std::filesystem::remove(win::MapPath(TheConfigMgr()->ProductLibPath() + L"Q9Z4ui.txt"));
    m_app->InitInterface();
    EXPECT_NE(Transcript().find(L"Datei \"Q9Z4ui.txt\" nicht gefunden."), std::wstring::npos);
}

TEST_F(WindowTest, HostWords) {
    m_app->Init(nullptr);
    WriteFile(L"C:\\m\\a.cvm", OwnMenuFile("T\t3\t0\t\"x\"\t\"\"\t0\t0\t0\n"));
    WriteFile(L"C:\\m\\w.f83", ": LOADED 42 ;\n");
    // A name longer than 511 characters arrives whole.
    std::wstring deep = L"C:";
    // Six folders of 100 letters plus their backslashes give 606 characters; with the drive in
    // front and the file name behind, the path is 614 long. Splitting it into folders keeps each
    // single component short enough for a file system.
    for (int i = 0; i < 6; ++i)
        deep += L"\\" + std::wstring(100, static_cast<wchar_t>(L'a' + i));
    deep += L"\\s.cvm";
    WriteFile(deep, OwnMenuFile("T\t3\t1\t\"y\"\t\"\"\t0\t0\t0\n"));
    // Copying character by character loses nothing here because the path is pure ASCII.
    const std::string narrowDeep(deep.begin(), deep.end());
    ASSERT_NE(m_forth.DefineString("LONGNAME", narrowDeep.c_str()), nullptr);
    // Backslashes are escaped twice, once for C++ and once for the Forth string, so four in the
    // source end up as one in the path. BYE stands in the middle on purpose: the menus after it
    // must still load, which the panel checks below confirm.
    Forth("255 7 MENUE_FARBE!\n"
          "\"hallo\" SHOW_MESSAGE\n"
          "\"C:\\\\m\\\\w.f83\" LOAD\n"
          "BYE\n"
          "\"C:\\\\m\\\\a.cvm\" LOAD_MAIN_MENU\n"
          "LONGNAME LOAD_SUB_MENU");
    EXPECT_EQ(UIConfiguration::Instance().GetColor(7), 255u); // the index is popped first
    // The list is compared as a whole, so an extra report from any of the other words would fail
    // here too.
    EXPECT_EQ(m_reports, std::vector<std::wstring>({L"W:hallo"}));
    F83 f;
    EXPECT_EQ(f.Evaluate("LOADED"), 0);
    EXPECT_EQ(f.PopInt(), 42);
    ASSERT_NE(m_app->ExistingPanel(0), nullptr);
    EXPECT_EQ(m_app->ExistingPanel(0)->Buttons().size(), 1u);
    ASSERT_NE(m_app->ExistingPanel(1), nullptr);
    EXPECT_EQ(m_app->ExistingPanel(1)->GetMenuFile(), deep);
    // SELECT_MAIN_MENU: the open dialog, cancelled: nothing changes.
    m_input.cancel();
    Forth("SELECT_MAIN_MENU");
    EXPECT_EQ(m_app->ExistingPanel(0)->GetMenuFile(), L"C:\\m\\a.cvm");
}

TEST_F(WindowTest, PanelsArePlacedFromTheProfileAndForgottenWhenCancelled) {
    m_app->Init(nullptr);
    int x, y, w, h;
    m_app->GetPanelGeometry(x, y, w, h, 0);
    const std::vector<long> mainGeometry = {x, y, w, h};
    m_app->GetPanelGeometry(x, y, w, h, 1);
    const std::vector<long> subGeometry = {x, y, w, h};
    // Turns the corner coordinates into position and size, the form in which GetPanelGeometry
    // delivers its values, so that both can be compared directly.
    auto rectOf = [](MFCButtonPanelView* p) {
        RECT r{};
        p->GetWindowRect(&r);
        return std::vector<long>({r.left, r.top, r.right - r.left, r.bottom - r.top});
    };
    EXPECT_EQ(rectOf(m_app->GetMainPanel()), mainGeometry);
    EXPECT_EQ(rectOf(m_app->GetSubPanel()), subGeometry);
    // The second panel sits directly below the first with the same left edge and size: a first
    // panel at y 10 with height 50 puts it at y 60.
    EXPECT_EQ(rectOf(m_app->GetSecondMainPanel()),
              std::vector<long>(
                  {mainGeometry[0], mainGeometry[1] + mainGeometry[3], mainGeometry[2], mainGeometry[3]}));
    EXPECT_EQ(
        rectOf(m_app->GetSecondSubPanel()),
        std::vector<long>({subGeometry[0], subGeometry[1] + subGeometry[3], subGeometry[2], subGeometry[3]}));
    EXPECT_TRUE(m_app->GetMainPanel()->GetStyle() & WS_CAPTION);
    // The keep-focus query is answered 0.
    EXPECT_EQ(m_app->GetMainPanel()->SendMessage(WM_ACAD_KEEPFOCUS), 0);
    // The cancel command closes the panel; the application makes a new one.
    const HWND old = m_app->GetMainPanel()->m_hWnd;
    m_app->GetMainPanel()->SendMessage(WM_COMMAND, IDCANCEL, 0);
    EXPECT_FALSE(IsWindow(old));
    // ExistingPanel is a mere lookup and yields null once the panel is forgotten. LoadMainMenu
    // below is what brings panel 0 back.
    EXPECT_EQ(m_app->ExistingPanel(0), nullptr);
    WriteFile(L"C:\\m\\a.cvm", OwnMenuFile("T\t3\t0\t\"x\"\t\"\"\t0\t0\t0\n"));
    EXPECT_EQ(m_app->LoadMainMenu(L"C:\\m\\a.cvm"), 0);
    ASSERT_NE(m_app->ExistingPanel(0), nullptr);
    EXPECT_EQ(m_app->ExistingPanel(0)->Buttons().size(), 1u);
    // A file that cannot be read, or that is no menu, leaves the menu as it was.
    const CString title = m_app->ExistingPanel(0)->GetWindowTextString();
    WriteFile(L"C:\\m\\junk.cvm", "junk\n");
    for (const wchar_t* name : {L"C:\\nix\\da.cvm", L"C:\\m\\junk.cvm"}) {
        m_app->LoadMainMenu(name);
        EXPECT_EQ(m_app->ExistingPanel(0)->Buttons().size(), 1u) << name;
        EXPECT_EQ(m_app->ExistingPanel(0)->GetWindowTextString(), title) << name;
    }
    // A new menu: an empty, modified panel; nothing written.
    m_input.push(L"C:\\m\\neu.cvm");
    EXPECT_EQ(m_app->SelectSubMenu(1), 1);
    EXPECT_EQ(m_app->ExistingPanel(1)->GetWindowTextString(),
              L"CV2007 Menu (Corvane 2024): [C:\\m\\neu.cvm *]");
    EXPECT_FALSE(std::filesystem::exists(win::MapPath(L"C:\\m\\neu.cvm")));
}

TEST_F(WindowTest, TooltipLayout) {
    CVToolTip& tip = EnsureTooltip();
    RECT desktop{};
    GetWindowRect(GetDesktopWindow(), &desktop);
    struct Case {
        POINT at;
        LONG textWidth;
        RECT expected;
    };
    // The tip normally starts 20 right of and 25 below the point. A text width of 300 gives a box
    // 216 wide, while 600 gives 350. At desktop.right - 100 the box would end at desktop.right +
    // 136, so it is moved left to end 2 before the edge. At desktop.bottom - 20 it would start
    // below the screen, so it goes above the point, ending 2 over it.
    for (const Case& c :
         {Case{{100, 100}, 600, {120, 125, 470, 138}}, Case{{100, 100}, 300, {120, 125, 336, 138}},
          Case{{desktop.right - 100, 100}, 300, {desktop.right - 218, 125, desktop.right - 2, 138}},
          Case{{100, desktop.bottom - 20}, 300, {120, desktop.bottom - 35, 336, desktop.bottom - 22}}}) {
        // Layout receives just the text size, so the position has to be set first.
        tip.SetPosition(c.at, nullptr);
        const RECT r = tip.Layout(SIZE{c.textWidth, 13});
        EXPECT_EQ(std::vector<long>({r.left, r.top, r.right, r.bottom}),
                  std::vector<long>({c.expected.left, c.expected.top, c.expected.right, c.expected.bottom}))
            << c.textWidth << " at " << c.at.x << "," << c.at.y;
    }
}

TEST_F(WindowTest, TooltipShowsAfterTheDelayAndLeavesWithTheMouse) {
    MFCButtonPanelView* panel =
        Load(L"C:\\m\\a.cvm", OwnMenuFile("T\t3\t0\t\"std_m.cvm\"\t\"\"\t0\t0\t0\n"
                                          "T\t77\t5\t\"q\"\t\"\"\t0\t26\t0\n"
                                          "T\t3\t1\t\"x\"\t\"Eigener Text\"\t0\t52\t0\n"));
    ASSERT_NE(panel, nullptr);
    const std::vector<MFCButtonView*> buttons = panel->Buttons();
    // A button's own text wins, as the third one shows. Without it the text is derived from the
    // button's command, and the first button also gets its file name appended.
    EXPECT_EQ(buttons[0]->TooltipText(), UIMessage(2020) + L": std_m.cvm");
    EXPECT_EQ(buttons[1]->TooltipText(), UIMessage(231));
    EXPECT_EQ(buttons[2]->TooltipText(), L"Eigener Text");
    // Tooltips are off until the start files switch them on.
    EXPECT_TRUE(ui::Perform(panel->m_hWnd, L"mouse 1001 move 5 5"));
    // With tooltips off, a mouse move doesn't even create the tooltip object; it comes into being
    // with the first move after they are switched on.
    EXPECT_EQ(TheTooltip(), nullptr);
    // Called for its effect, as the result is dropped. It precedes the store so that setting up
    // the configuration can't come after it.
    UIConfiguration::Instance();
    Forth("1 SHOW_TOOLTIPS !");
    EXPECT_TRUE(ui::Perform(panel->m_hWnd, L"mouse 1001 move 5 5"));
    // The move merely starts the delay: the tip exists but stays hidden until timer 144 fires on
    // the panel, which also resets the pending id to -1.
    EXPECT_EQ(PendingTooltipTimer(), 144);
    ASSERT_NE(TheTooltip(), nullptr);
    EXPECT_FALSE(TheTooltip()->IsShown());
    EXPECT_TRUE(ui::Perform(panel->m_hWnd, L"timer 144"));
    EXPECT_TRUE(TheTooltip()->IsShown());
    EXPECT_EQ(PendingTooltipTimer(), -1);
    CString text;
    TheTooltip()->GetDlgItemText(1049, text);
    EXPECT_EQ(text, UIMessage(2020) + L": std_m.cvm          ");
    // The mouse leaves the button: the tip's own timer hides it.
    SetCursorPos(5000, 5000);
    EXPECT_TRUE(ui::Perform(TheTooltip()->m_hWnd, L"timer 145"));
    EXPECT_FALSE(TheTooltip()->IsShown());
    // A press hides it and cancels a pending delay.
    EXPECT_TRUE(ui::Perform(panel->m_hWnd, L"mouse 1002 move 5 5"));
    EXPECT_EQ(PendingTooltipTimer(), 144);
    // It is the keep-focus query that ends the delay here. The tip is already hidden at this
    // point, so the pending id is what shows the effect.
    panel->SendMessage(WM_ACAD_KEEPFOCUS);
    EXPECT_EQ(PendingTooltipTimer(), -1);
}

TEST_F(WindowTest, SplashOnceCentredAndGoneAfterItsTimer) {
    // The switch belongs to the class, not to a window, and outlives the splash; the last line of
    // the test turns it off again.
    CSplashWnd::EnableSplash(TRUE);
    CSplashWnd::ShowSplash(nullptr);
    CSplashWnd* splash = CSplashWnd::Current();
    ASSERT_NE(splash, nullptr);
    CSplashWnd::ShowSplash(nullptr);
    EXPECT_EQ(CSplashWnd::Current(), splash);
    RECT r{};
    splash->GetWindowRect(&r);
    EXPECT_EQ(std::vector<long>({r.right - r.left, r.bottom - r.top}), std::vector<long>({691, 137}));
    EXPECT_TRUE(splash->IsWindowVisible());
    EXPECT_FALSE(CSplashWnd::FilterInputForSplash(512)); // a mouse move lets it be
    EXPECT_TRUE(ui::Perform(splash->m_hWnd, L"timer 1"));
    EXPECT_EQ(CSplashWnd::Current(), nullptr);
    // Input hides a splash at once.
    CSplashWnd::ShowSplash(nullptr);
    ASSERT_NE(CSplashWnd::Current(), nullptr);
    // 513 is WM_LBUTTONDOWN. TRUE reports that a splash was taken down, so the same message yields
    // FALSE once none is left.
    EXPECT_TRUE(CSplashWnd::FilterInputForSplash(513));
    EXPECT_EQ(CSplashWnd::Current(), nullptr);
    EXPECT_FALSE(CSplashWnd::FilterInputForSplash(513));
    CSplashWnd::EnableSplash(FALSE);
}

// --- file dialogs ---------------------------------------------------------------------------------

class FileDialogTest : public WindowTest {
protected:
    // The proposal the dialog showed ("<...>" on the command line).
    std::wstring Proposal() const {
        const std::wstring& t = Transcript();
        // The transcript keeps growing when a test opens several dialogs, so the search runs from
        // the end to get the latest proposal. Without any '<' the result is empty.
        const std::size_t open = t.rfind(L'<');
        const std::size_t close = t.find(L'>', open);
        return open == std::wstring::npos ? std::wstring() : t.substr(open + 1, close - open - 1);
    }
};

TEST_F(FileDialogTest, OpenStartsInTheFirstReadableFolder) {
    Forth(": MENU_PATH \"C:\\\\a\\\\;C:\\\\b\\\\\" ;");
    // Of the two folders in MENU_PATH just the second is created, so the first has to be passed
    // over.
    ASSERT_TRUE(CreateDirectoryW(L"C:\\b", nullptr));
    CVFileDialog dialog;
    m_input.cancel();
    EXPECT_EQ(dialog.OpenMenuFile(), nullptr);
    EXPECT_EQ(Proposal(), L"C:\\b\\*");
    Forth(": MENU_PATH \"C:\\\\x\\\\\" ;");
    // Drops the configuration so that the redefined MENU_PATH is picked up. Its folder doesn't
    // exist, which leads to the current directory as the fallback.
    UIConfiguration::ResetForTests();
    m_input.cancel();
    EXPECT_EQ(dialog.OpenMenuFile(L"neu.cvm"), nullptr);
    EXPECT_EQ(Proposal(), L".\\*");
    // A chosen file is returned; the working directory is the one before.
    ASSERT_TRUE(SetCurrentDirectoryW(L"C:\\b"));
    const std::wstring before = CurrentDirectory();
    WriteFile(L"C:\\b\\m.cvm", "x");
    m_input.push(L"C:\\b\\m.cvm");
    const wchar_t* chosen = dialog.OpenMenuFile();
    ASSERT_NE(chosen, nullptr);
    EXPECT_EQ(std::wstring(chosen), L"C:\\b\\m.cvm");
    EXPECT_EQ(CurrentDirectory(), before);
}

TEST_F(FileDialogTest, SaveProposesFolderAndNameAndMakesTheFolder) {
    CVFileDialog dialog;
    // Answers are used up in order: "Yes" goes to the question about the missing folder, the
    // cancel to the file dialog after it.
    m_input.push(L"Yes");
    m_input.cancel();
    EXPECT_EQ(dialog.SaveMenuFileAs(L"C:/m/x.cvm"), nullptr);
    ASSERT_FALSE(ui::MessageBoxLog().empty());
    EXPECT_EQ(ui::MessageBoxLog().back().text,
              UIMessage(1005) + L"\nC:\\m\\\n" + UIMessage(1006) + L"\n\n" + UIMessage(1007));
    // The folder is made before the dialog opens, so it remains although the dialog was cancelled.
    EXPECT_TRUE(std::filesystem::is_directory(win::MapPath(L"C:\\m")));
    EXPECT_EQ(Proposal(), L"C:\\m\\x.cvm");
    // One answer is enough now: the folder exists and no question comes up. The runs of two and
    // three backslashes in the path shrink to one each.
    m_input.cancel();
    EXPECT_EQ(dialog.SaveMenuFileAs(L"C:\\\\m\\\\\\y.cvm"), nullptr);
    EXPECT_EQ(Proposal(), L"C:\\m\\y.cvm");
    // "No": the current directory instead.
    m_input.push(L"No");
    m_input.cancel();
    EXPECT_EQ(dialog.SaveMenuFileAs(L"C:\\fehlt\\z.cvm"), nullptr);
    EXPECT_EQ(Proposal(), L".\\z.cvm");
    EXPECT_FALSE(std::filesystem::exists(win::MapPath(L"C:\\fehlt")));
}

TEST_F(FileDialogTest, SymbolsAlongTheirSearchLists) {
    ASSERT_TRUE(CreateDirectoryW(L"C:\\s", nullptr));
    WriteFile(L"C:\\s\\teil.dwg", "x");
    Forth(": SYMBOL_PATH \"C:\\\\s\\\\\" ;");
    CVFileDialog dialog;
    m_input.cancel();
    EXPECT_EQ(dialog.BrowseDrawingSymbol(L""), nullptr);
    EXPECT_EQ(Proposal(), L"C:\\s\\*");
    m_input.cancel();
    dialog.OpenFromSearchList(L"C:\\s\\", L"C:/s/fehlt/a.dwg");
    EXPECT_EQ(Proposal(), L"C:\\s\\*");
    m_input.cancel();
    dialog.OpenFromSearchList(L"C:\\s\\", L"teil.dwg");
    EXPECT_EQ(Proposal(), L"C:\\s\\teil.dwg");
    // A null search list is allowed and gives the current directory.
    EXPECT_EQ(CVFileDialog::FirstReadableFolder(nullptr), L".\\");
}

} // namespace
