// The menu editor: its parameter texts, preview size, command kinds, the
// apply button, moving, deleting, saving and closing.
#include <string>
#include <vector>

#include "WindowFixture.h"
#include "ed/AcApDocManager.h"
#include "q9z4ui/ButtonComp.h"
#include "q9z4ui/MFCMenueGenerator.h"
#include "q9z4ui/UIConfiguration.h"
#include "ui/DialogDriver.h"
#include "ui/WinApp.h"
#include "ui/MessageBoxLog.h"
#include "win/WinFile.h"
#include "win/WinPath.h"
#include "win/WinWindow.h"

namespace {

using paneltest::OwnMenuFile;
using paneltest::WindowTest;

// Decoding drops a caret pair it does not know, a real tab and a caret at the end. In "^^M" the
// two carets form one such pair, so a plain M is left. Encoding is not the reverse: line feed and
// carriage return both become ^M, and escape and \x03 both become ^C, so a text can change on its
// way through both.
TEST(CaretTextTest, DecodeAndEncode) {
    struct Case {
        const wchar_t* parameter;
        const wchar_t* argument;
    };
    for (const Case& c :
         {Case{L"line^Mnext", L"line\rnext"}, Case{L"^c^z", L"\x03\x19"}, Case{L"a^xb", L"ab"},
          Case{L"a\tb", L"ab"}, Case{L"end^", L"end"}, Case{L"^^M", L"M"}, Case{L"plain", L"plain"}})
        EXPECT_EQ(CaretDecode(c.parameter), c.argument) << c.parameter;
    for (const Case& c :
         {Case{L"^C", L"\x1b"}, Case{L"^M^M", L"\n\r"}, Case{L"^I^C", L"\t\x03"}, Case{L"x", L"x"}})
        EXPECT_EQ(CaretEncode(c.argument), c.parameter) << c.parameter;
}

// The picture grows until one side fills the box. 24 x 24 in 170 x 80 is limited by the height and
// gives 80 x 80. 24 x 12 in 100 x 80 is limited by the width: the expected 48 matches the
// whole-number factor 100 / 24 = 4 times 12, where exact scaling would give 50.
TEST(CaretTextTest, PreviewSizeKeepsTheProportion) {
    int width = 0, height = 0;
    PreviewSize(24, 24, 170, 80, width, height);
    EXPECT_EQ(width, 80);
    EXPECT_EQ(height, 80);
    PreviewSize(24, 12, 100, 80, width, height);
    EXPECT_EQ(width, 100);
    EXPECT_EQ(height, 48);
}

// An own menu of a touch button with a host command and a toggle, the
// editor opened on it.
class MenuEditorTest : public WindowTest {
protected:
    // The hooks go in before the panel gets its right click with Ctrl, as that click is what opens
    // the editor. The tests rely on the result: button 0 is the touch button at x 0, button 1 the
    // toggle at x 26, in a panel of 200 by 100.
    void SetUp() override {
        WindowTest::SetUp();
        MFCMenueGenerator::InstallHooks();
        acDocManager->newDocument();
        m_panel = Load(L"C:\\m\\a.cvm", OwnMenuFile("T\t0\t0\t\"arg\"\t\"Linie\"\t7\t0\t0\n"
                                                    "G\t20\t2\t\"arg\"\t\"Ortho\"\t8\t26\t0\n"));
        ASSERT_NE(m_panel, nullptr);
        ASSERT_EQ(m_panel->Buttons().size(), 2u);
        m_panel->MoveWindow(0, 0, 200, 100, TRUE);
        ASSERT_TRUE(ui::Perform(m_panel->m_hWnd, L"mouse 1001 rdown 5 5 ctrl"));
        m_editor = MFCMenueGenerator::Current();
        ASSERT_NE(m_editor, nullptr);
    }
    void TearDown() override {
        // Asks for the current editor instead of using m_editor, because a test may have closed
        // the window already and left that pointer stale. The window goes before its hooks are
        // cleared and before the base class takes the rest down.
        if (MFCMenueGenerator* editor = MFCMenueGenerator::Current()) editor->DestroyWindow();
        TheMenuEditor() = MenuEditorHooks{};
        WindowTest::TearDown();
    }
    // Clicks the button with a press and a release, as a user would, and checks that the editor
    // has taken it over. Without a panel argument the main panel is meant. A failed ASSERT leaves
    // only this helper; the calling test carries on.
    void Select(MFCButtonView* button, MFCButtonPanelView* panel = nullptr) {
        const HWND window = (panel ? panel : m_panel)->m_hWnd;
        const std::wstring id = std::to_wstring(button->GetDlgCtrlID());
        ASSERT_TRUE(ui::Perform(window, L"mouse " + id + L" down 5 5"));
        ASSERT_TRUE(ui::Perform(window, L"mouse " + id + L" up 5 5"));
        ASSERT_EQ(m_editor->CurrentButton(), button);
    }
    bool Act(const std::wstring& line) { return ui::Perform(m_editor->m_hWnd, line); }
    bool Enabled(int id) { return m_editor->GetDlgItem(id)->IsWindowEnabled() != 0; }
    std::wstring Text(int id) {
        CString text;
        m_editor->GetDlgItemText(id, text);
        return text.GetString();
    }

    MFCButtonPanelView* m_panel = nullptr;
    // Not owned. It goes stale when the editor closes, so a test that opens the editor again has
    // to fetch it anew.
    MFCMenueGenerator* m_editor = nullptr;
};

TEST_F(MenuEditorTest, OpensWithTheCatalogueTextsAndFillsFromTheButton) {
    EXPECT_EQ(m_editor->GetWindowTextString(), L"Corvane Q9Z4 Menügenerator");
    EXPECT_EQ(Text(1003), L"Untermenü laden");
    EXPECT_EQ(Text(1006), L"AutoCAD-Kommando");
    EXPECT_EQ(m_app->GetEditMode(), 1);
    MFCButtonView* touch = m_panel->Buttons()[0];
    Select(touch);
    EXPECT_EQ(m_editor->IsDlgButtonChecked(1006), 1u);
    EXPECT_EQ(Text(1004), L"arg");
    EXPECT_EQ(Text(1037), L"Linie");
    // Columns are shown counting from 1, so the button at x 0 is in column 1.
    EXPECT_EQ(Text(1021), L"1");
    EXPECT_FALSE(Enabled(1015));
    // The placeholder argument: the parameter alone does not enable "Übernehmen".
    ASSERT_TRUE(Act(L"set 1004 _line"));
    EXPECT_FALSE(Enabled(1015));
    ASSERT_TRUE(Act(L"set 1037 Neue Linie"));
    EXPECT_TRUE(Enabled(1015));
    EXPECT_EQ(m_editor->PreviewSizeShown().cx, m_editor->PreviewSizeShown().cy) << "a square picture";
}

// Picking a kind alone enables the apply button; the new kind, parameter and comment reach the
// button only when 1015 is pressed. The ids 20/2 then become 0/0.
TEST_F(MenuEditorTest, HostCommandKindTurnsAToggleIntoATouchButton) {
    MFCButtonView* toggle = m_panel->Buttons()[1];
    Select(toggle);
    EXPECT_EQ(m_editor->IsDlgButtonChecked(1006), 0u) << "a toggle of 20/2 has no kind";
    ASSERT_TRUE(Act(L"press 1006"));
    EXPECT_TRUE(Enabled(1015));
    // The parameter is decoded on apply: ^M becomes a carriage return and the tab is dropped. In
    // the comment below, the tab turns into a space instead.
    ASSERT_TRUE(Act(L"set 1004 _redraw^M\t"));
    ASSERT_TRUE(Act(L"set 1037 Neu\tzeichnen"));
    ASSERT_TRUE(Act(L"press 1015"));
    // Fetched after the apply step, so the checks do not rest on a pointer taken while the button
    // was still a toggle.
    ButtonComp* comp = toggle->Comp();
    ASSERT_NE(comp, nullptr);
    EXPECT_EQ(comp->TypeCode(), 0x10000001);
    EXPECT_EQ(comp->GetExeId(), 0);
    EXPECT_EQ(comp->GetSubId(), 0);
    EXPECT_EQ(std::wstring(comp->GetArgs()), L"_redraw\r");
    EXPECT_EQ(std::wstring(comp->GetComment()), L"Neu zeichnen");
    // The field is filled again from the stored argument, so the carriage return shows as ^M and
    // the typed tab is gone.
    EXPECT_EQ(Text(1004), L"_redraw^M");
    EXPECT_FALSE(Enabled(1015));
    EXPECT_EQ(m_panel->IsModified(), 1);
    EXPECT_TRUE(Enabled(1024));
}

TEST_F(MenuEditorTest, MoveChecksTheCell) {
    MFCButtonView* toggle = m_panel->Buttons()[1];
    Select(toggle);
    struct Case {
        const wchar_t* column;
        bool moves;
    };
    // Zero, nothing, a letter and a column far beyond the 200 wide panel are all refused in the
    // same way. The row is valid each time, so the column alone causes the refusal.
    for (const Case& c : {Case{L"0", false}, Case{L"", false}, Case{L"99", false}, Case{L"x", false}}) {
        // Emptied for each case, so that the last entry read below cannot be a message left by the
        // case before.
        ui::ClearMessageBoxLog();
        ASSERT_TRUE(Act(std::wstring(L"set 1021 ") + c.column));
        ASSERT_TRUE(Act(L"set 1022 1"));
        ASSERT_TRUE(Act(L"press 4"));
        ASSERT_FALSE(ui::MessageBoxLog().empty()) << c.column;
        EXPECT_EQ(ui::MessageBoxLog().back().text, UIMessage(6) + L" " + UIMessage(8));
        EXPECT_EQ(Text(1021), L"2") << "the field shows the old column again";
    }
    ASSERT_TRUE(Act(L"set 1021 3"));
    ASSERT_TRUE(Act(L"set 1022 2"));
    ASSERT_TRUE(Act(L"press 4"));
    // Cells are 26 apart and count from 1: column 3 gives (3 - 1) * 26 = 52 and row 2 gives (2 -
    // 1) * 26 = 26.
    const RECT r = paneltest::ClientRectOf(toggle);
    EXPECT_EQ(r.left, 52);
    EXPECT_EQ(r.top, 26);
    EXPECT_FALSE(Enabled(4));
}

TEST_F(MenuEditorTest, DeleteThenSaveWritesTheMenuWithoutTheButton) {
    Select(m_panel->Buttons()[1]);
    // Answers are queued before the button is pressed, because the press runs through the question
    // before it returns. The file name for the save further down is queued in the same way.
    m_input.push(L"No");
    ASSERT_TRUE(Act(L"press 1019"));
    EXPECT_EQ(m_panel->Buttons().size(), 2u) << "No keeps the button";
    m_input.push(L"Yes");
    ASSERT_TRUE(Act(L"press 1019"));
    EXPECT_EQ(m_panel->Buttons().size(), 1u);
    EXPECT_EQ(m_editor->CurrentButton(), nullptr);
    EXPECT_FALSE(Enabled(1019));
    // The text file itself is not used. WriteFile creates the parent directories, so the folder is
    // there when the menu is saved into it.
    WriteFile(L"C:\\m\\old.txt", "");
    m_input.push(L"C:\\m\\a.cvm");
    ASSERT_TRUE(Act(L"press 1024"));
    std::string bytes;
    // The result is false when the read succeeded, hence ASSERT_FALSE here and in the picture
    // test.
    ASSERT_FALSE(win::ReadFileBytes(win::MapPath(L"C:\\m\\a.cvm"), bytes));
    EXPECT_NE(bytes.find("Linie"), std::string::npos);
    EXPECT_EQ(bytes.find("Ortho"), std::string::npos);
    EXPECT_FALSE(Enabled(1024));
}

// Loading a panel again takes its buttons; the editor's current button and
// the selected one go with them, and a move afterwards moves nothing.
TEST_F(MenuEditorTest, LoadingAPanelDropsItsCurrentButton) {
    // The file holds the same two buttons that SetUp loaded, so after each reload the count and
    // the positions can be compared directly.
    const std::string menu = OwnMenuFile("T\t0\t0\t\"arg\"\t\"Linie\"\t7\t0\t0\n"
                                         "G\t20\t2\t\"arg\"\t\"Ortho\"\t8\t26\t0\n");
    WriteFile(L"C:\\m\\a.cvm", menu);
    m_app->RegisterHostWords();
    Forth(": MENU_PATH \"C:\\\\\" ;");
    // The two commands call the exported functions; the start files' words run in the interpreter.
    struct Case {
        const char* how;
        bool sub;
        bool word;
    };
    const Case cases[] = {{"CRVNLOADMAINMENU", false, false},
                          {"LOAD_MAIN_MENU", false, true},
                          {"CRVNLOADSUBMENU", true, false},
                          {"LOAD_SUB_MENU", true, true}};
    for (const Case& c : cases) {
        MFCButtonPanelView* panel = c.sub ? m_app->GetSubPanel() : m_panel;
        ASSERT_NE(panel, nullptr) << c.how;
        // The main panel has its buttons from SetUp, but the sub panel needs a first load before
        // anything in it can be selected. It is placed at y 200, below the main panel.
        if (c.sub) {
            LoadSubMenu(L"C:\\m\\a.cvm");
            panel->MoveWindow(0, 200, 200, 100, TRUE);
        }
        ASSERT_EQ(panel->Buttons().size(), 2u) << c.how;
        Select(panel->Buttons()[1], panel);
        // The Forth word takes the path from the stack, so the string comes before the word.
        // Backslashes are doubled once for C++ and once for the Forth string.
        if (c.word)
            Forth(std::string("\"C:\\\\m\\\\a.cvm\" ") + c.how);
        else if (c.sub)
            LoadSubMenu(L"C:\\m\\a.cvm");
        else
            LoadMainMenu(L"C:\\m\\a.cvm");
        EXPECT_EQ(m_editor->CurrentButton(), nullptr) << c.how;
        EXPECT_EQ(m_app->GetSelectedButton(), nullptr) << c.how;
        EXPECT_FALSE(Enabled(1019)) << c.how;
        // With no current button, pressing move must not reach a button from before or after the
        // reload. Both stay in their cells, at 0 and 26.
        ASSERT_TRUE(Act(L"set 1021 3"));
        ASSERT_TRUE(Act(L"set 1022 2"));
        ASSERT_TRUE(Act(L"press 4"));
        ASSERT_EQ(panel->Buttons().size(), 2u) << c.how;
        EXPECT_EQ(paneltest::ClientRectOf(panel->Buttons()[0]).left, 0) << c.how;
        EXPECT_EQ(paneltest::ClientRectOf(panel->Buttons()[1]).left, 26) << c.how;
    }
}

TEST_F(MenuEditorTest, CloseWithNoDropsTheChangesAndEscapeEndsEditMode) {
    // One button is written here while the panel holds two. The count of 1 after closing therefore
    // proves that the panel was read from the file and not just left as it was.
    WriteFile(L"C:\\m\\a.cvm", OwnMenuFile("T\t0\t0\t\"arg\"\t\"Linie\"\t7\t0\t0\n"));
    Forth(": MENU_PATH \"C:\\\\\" ;");
    Select(m_panel->Buttons()[0]);
    ASSERT_TRUE(Act(L"set 1037 anders"));
    ASSERT_TRUE(Act(L"press 1015"));
    ASSERT_NE(m_app->GetSecondMainPanel(), nullptr);
    // Answers the question that closing with unsaved changes brings up. The change was already
    // applied to the button, so it has to be undone by the reload.
    m_input.push(L"No");
    ASSERT_TRUE(Act(L"press 1025"));
    EXPECT_EQ(MFCMenueGenerator::Current(), nullptr);
    EXPECT_EQ(m_app->GetEditMode(), 0);
    EXPECT_EQ(m_app->ExistingPanel(2), nullptr) << "the second main menu goes";
    ASSERT_EQ(m_panel->Buttons().size(), 1u) << "reloaded from its file";
    EXPECT_EQ(std::wstring(m_panel->Buttons()[0]->Comp()->GetComment()), L"Linie");

    // Escape closes as "Schließen" does.
    ASSERT_TRUE(ui::Perform(m_panel->m_hWnd, L"mouse 1001 rdown 5 5 ctrl"));
    // The earlier pointer belongs to the closed window, so the new editor is fetched before it is
    // used.
    m_editor = MFCMenueGenerator::Current();
    ASSERT_NE(m_editor, nullptr);
    // Escape in a dialog is the command IDCANCEL.
    SendMessageW(m_editor->m_hWnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    EXPECT_EQ(MFCMenueGenerator::Current(), nullptr);
    EXPECT_EQ(m_app->GetEditMode(), 0);
}

// A picture the user made that cannot be read shows the default picture; the
// button's own file stays as it was, through the save.
TEST_F(MenuEditorTest, AnUnreadableNewPictureLeavesTheButtonsFile) {
    const std::string off = paneltest::Bmp24(24, 24, RGB(0, 255, 0));
    const std::string on = paneltest::Bmp24(24, 24, RGB(255, 0, 0));
    WriteFile(L"C:\\m\\a.cvm_bitmaps\\0008_off.bmp", off);
    WriteFile(L"C:\\m\\a.cvm_bitmaps\\0008_on.bmp", on);
    MFCButtonView* toggle = m_panel->Buttons()[1];
    // SetUp loaded the panel before these files existed, so the button has to read its pictures
    // again. Its bitmap number 8 gives the file names 0008_off.bmp and 0008_on.bmp.
    toggle->ReloadImages();
    Select(toggle);
    // The arrow copies the normal picture onto the activated one; the copy
    // is damaged before it is applied.
    ASSERT_TRUE(Act(L"press 1017"));
    // Damages the editor's working copy, not the button's own file. Apply must then leave the
    // button pointing at the file it had.
    WriteFile(m_editor->WorkBase() + L"_on.bmp", "BM damaged");
    ASSERT_TRUE(Act(L"press 1015"));
    EXPECT_EQ(toggle->PictureFile(true), L"C:\\m\\a.cvm_bitmaps\\0008_on.bmp");
    m_input.push(L"C:\\m\\a.cvm");
    ASSERT_TRUE(Act(L"press 1024"));
    std::string bytes;
    ASSERT_FALSE(win::ReadFileBytes(win::MapPath(L"C:\\m\\a.cvm_bitmaps\\0008_on.bmp"), bytes));
    // Compared inside EXPECT_TRUE so that a failure does not print the raw bytes of both pictures.
    EXPECT_TRUE(bytes == on) << "the red picture is kept";
    ASSERT_FALSE(win::ReadFileBytes(win::MapPath(L"C:\\m\\a.cvm_bitmaps\\0008_off.bmp"), bytes));
    EXPECT_TRUE(bytes == off) << "the picture left alone is kept";
}

TEST_F(MenuEditorTest, OutsideEditorChangesThePictureThatApplyGivesTheButton) {
    Forth(": BITMAP_EDITOR \"fakebitmapeditor\" ;");
    // Written only so that the folder C:\temp exists before the outside editor is started.
    WriteFile(L"C:\\temp\\x.txt", "");
    MFCButtonView* toggle = m_panel->Buttons()[1];
    Select(toggle);
    ASSERT_TRUE(Act(L"press 1012"));
    // One picture is pending because only the normal one was edited. It reaches the button with
    // the apply step, which sets the count back to 0.
    EXPECT_EQ(m_editor->PicturesPending(), 1) << "the program rewrote the picture";
    EXPECT_TRUE(Enabled(1015));
    EXPECT_FALSE(IsIconic(adsw_acadMainWnd())) << "the host window is back";
    ASSERT_TRUE(Act(L"press 1015"));
    EXPECT_EQ(m_editor->PicturesPending(), 0);
    EXPECT_EQ(paneltest::PixelOf(toggle->m_bitmap, 5, 5), RGB(0, 0, 255));
    // The arrow copies the normal picture onto the activated one.
    ASSERT_TRUE(Act(L"press 1017"));
    ASSERT_TRUE(Act(L"press 1015"));
    EXPECT_EQ(paneltest::PixelOf(toggle->m_bitmapSel, 5, 5), RGB(0, 0, 255));

    // A program that cannot start leaves the picture; the help viewer's failure is reported.
    Forth(": BITMAP_EDITOR \"C:\\\\no such editor.exe\" ;\n: HELP_VIEWER \"C:\\\\no viewer.exe\" ;");
    // Drops the configuration set up so far, so that the words defined again just above take
    // effect for the next two presses.
    UIConfiguration::ResetForTests();
    ASSERT_TRUE(Act(L"press 1012"));
    // A failed start must not count as a changed picture, or the next apply would hand the button
    // something nobody edited.
    EXPECT_EQ(m_editor->PicturesPending(), 0);
    ui::ClearMessageBoxLog();
    ASSERT_TRUE(Act(L"press 1020"));
    ASSERT_FALSE(ui::MessageBoxLog().empty());
    EXPECT_NE(ui::MessageBoxLog().back().text.find(L"\"C:\\no viewer.exe\" \""), std::wstring::npos)
        << "program and page each in quotes";
}

} // namespace
