// The panel and button windows: placing buttons from menu lines, their
// pictures and looks, pressing, edit mode, saving menus.
#include <filesystem>
#include <set>

#include "WindowFixture.h"
#include "cvacaddb/CvAcadDbConfig.h"
#include "ed/AcApDocManager.h"
#include "q9z4ui/CDib.h"
#include "q9z4ui/CommandSender.h"
#include "q9z4ui/ModelMenuPanel.h"
#include "q9z4ui/UIConfiguration.h"
#include "ui/DialogDriver.h"
#include "ui/MessageBoxLog.h"
#include "ui/WindowImage.h"
#include "win/Dib.h"
#include "win/FileBytes.h"
#include "win/WinFile.h"
#include "win/WinPath.h"

namespace {

using paneltest::Bmp24;
using paneltest::ClientRectOf;
using paneltest::OwnMenuFile;
using paneltest::PixelOf;
using paneltest::TvxMenuFile;
using paneltest::WindowTest;

// COLORREF keeps red in the low byte, while a bitmap file stores blue first. Full red and full
// blue turn into each other if the two orders are mixed up, so a swapped channel shows as a failed
// comparison.
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);

// Stores each sent text in a vector that belongs to the test. It keeps a bare pointer, so the
// vector must live as long as texts can still arrive. Flush has nothing to do, because Send
// appends at once.
class RecordingSender : public AD_Sender {
public:
    explicit RecordingSender(std::vector<std::wstring>* out) : m_out(out) {}
    void Send(const wchar_t* text) override { m_out->push_back(text); }
    void Flush() override {}

private:
    std::vector<std::wstring>* m_out;
};

// A missing folder gives an empty set, where the directory iterator would throw. The set sorts the
// names, so comparisons do not depend on the order in which the directory lists them.
std::set<std::wstring> FilesOf(const std::wstring& folder) {
    std::set<std::wstring> names;
    const std::filesystem::path p = win::MapPath(folder);
    if (std::filesystem::is_directory(p))
        for (const auto& e : std::filesystem::directory_iterator(p))
            names.insert(e.path().filename().wstring());
    return names;
}

// True for a folder as well as for a file.
bool Exists(const std::wstring& path) {
    return std::filesystem::exists(win::MapPath(path));
}

// Joins the copies with single blanks and none at the ends: Words(3, "0") gives "0 0 0", and a
// count of 0 gives an empty string.
std::string Words(int count, const char* word) {
    std::string s;
    for (int i = 0; i < count; ++i)
        s += std::string(i ? " " : "") + word;
    return s;
}

// Two buttons of an own menu: number 7 at (10, 20), without pictures of its own for "on".
class OwnMenuTest : public WindowTest {
protected:
    // The red picture is written before the load, so that it is there when the first button takes
    // its pictures. A failed ASSERT here makes gtest skip the test body, so the tests may use the
    // three pointers unchecked.
    void SetUp() override {
        WindowTest::SetUp();
        WriteFile(L"C:\\m\\a.cvm_bitmaps\\0007_off.bmp", Bmp24(24, 24, kRed));
        // The fields after the letter are exe id, sub id, argument, comment, picture number, x and
        // y. The second button's x of 36 is 10 + 26, which sets it flush against the first.
        m_panel = Load(L"C:\\m\\a.cvm", OwnMenuFile("T\t3\t0\t\"std_m.cvm\"\t\"\"\t7\t10\t20\n"
                                                    "G\t20\t2\t\"arg\"\t\"Ortho\"\t8\t36\t20\n"));
        ASSERT_NE(m_panel, nullptr);
        ASSERT_EQ(m_panel->Buttons().size(), 2u);
        // The buttons stand in the order of their menu lines.
        m_touch = m_panel->Buttons()[0];
        m_toggle = m_panel->Buttons()[1];
    }
    // These pointers are borrowed. Another Load into the same panel clears its buttons, after
    // which m_touch and m_toggle must not be used.
    MFCButtonPanelView* m_panel = nullptr;
    MFCButtonView* m_touch = nullptr;
    MFCButtonView* m_toggle = nullptr;
};

TEST_F(OwnMenuTest, ButtonsTakeTheirPlacePicturesAndFrames) {
    // The size of 26 is the 24-pixel picture plus one pixel of frame on each side.
    const RECT r = ClientRectOf(m_touch);
    EXPECT_EQ(std::vector<long>({r.left, r.top, r.right - r.left, r.bottom - r.top}),
              std::vector<long>({10, 20, 26, 26}));
    // The menu line has an empty comment, and the window text is then exe id and sub id joined by
    // an underscore, here 3 and 0.
    EXPECT_EQ(m_touch->GetWindowTextString(), L"3_0");
    EXPECT_EQ(m_panel->GetWindowTextString(), L"CV2007 Menu (Corvane 2024): [C:\\m\\a.cvm]");
    // The picture sits at (1, 1) inside the raised frame; the missing "on"
    // picture is the installation's default one.
    EXPECT_EQ(PixelOf(m_touch->m_bitmap, 1, 1), kRed);
    // The picture covers 1 to 24 in both directions, so (24, 24) is its last pixel and the frame
    // lies at 0 and 25.
    EXPECT_EQ(PixelOf(m_touch->m_bitmap, 24, 24), kRed);
    EXPECT_NE(PixelOf(m_touch->m_bitmap, 0, 0), kRed);
    // The default picture is read from its file rather than assumed, so the test holds whatever
    // that picture shows. Its pixel (0, 0) must appear at (1, 1) of the framed image.
    win::Dib defaultOn;
    ASSERT_EQ(win::ReadBmpFile(win::MapPath(TheConfigMgr()->ProductLibPath() + L"defbuton.bmp").wstring(),
                               defaultOn),
              win::BmpError::None);
    EXPECT_EQ(PixelOf(m_touch->m_bitmapSel, 1, 1), defaultOn.pixel(0, 0));
    EXPECT_NE(PixelOf(m_touch->m_bitmapSel, 0, 0), PixelOf(m_touch->m_bitmap, 0, 0)); // pushed, not raised
}

TEST_F(OwnMenuTest, GridCells) {
    // The place is a whole multiple of the 26-pixel cell in client coordinates, 52 = 2 * 26 and 26
    // = 1 * 26, and GridCell must give back the cell that was passed in.
    m_toggle->MoveToCell(3, 2);
    const RECT r = ClientRectOf(m_toggle);
    EXPECT_EQ(std::vector<long>({r.left, r.top, r.right - r.left, r.bottom - r.top}),
              std::vector<long>({52, 26, 26, 26}));
    // Cells count from the panel window's outer edges.
    const POINT cell = m_toggle->GridCell();
    EXPECT_EQ(std::vector<long>({cell.x, cell.y}), std::vector<long>({3, 2}));
}

TEST_F(OwnMenuTest, LooksFollowTheComponent) {
    // State 0 makes the "on" picture the normal one and the off picture the held one. State 1
    // brings the off picture back as the normal one.
    m_toggle->Comp()->SetState(0);
    m_toggle->Comp()->NotifyViews();
    EXPECT_EQ(m_toggle->NormalImage(), &m_toggle->m_bitmapSel);
    EXPECT_EQ(m_toggle->HeldImage(), &m_toggle->m_bitmap);
    // Held down it shows its off picture again; the draw copies to the item's corner.
    CClientDC screen(nullptr);
    CDC dc;
    dc.CreateCompatibleDC(&screen);
    CBitmap target;
    // The bitmap is made from the screen context, because a new memory context holds a monochrome
    // bitmap and would give a bitmap without colours.
    target.CreateCompatibleBitmap(&screen, 40, 40);
    CBitmap* old = dc.SelectObject(&target);
    DRAWITEMSTRUCT dis{};
    dis.hDC = dc.m_hDC;
    // The item is 26 pixels wide but starts at 4, not 0. Reading at 4 + 5 therefore hits picture
    // pixel (5, 5) only if the draw respects the item's corner.
    dis.rcItem = RECT{4, 4, 30, 30};
    dis.itemState = ODS_SELECTED;
    m_toggle->DrawItem(&dis);
    const COLORREF held = dc.GetPixel(4 + 5, 4 + 5);
    dis.itemState = 0;
    m_toggle->DrawItem(&dis);
    const COLORREF normal = dc.GetPixel(4 + 5, 4 + 5);
    // The target is destroyed before dc, and GDI does not delete a bitmap that is still selected,
    // so the old one goes back first.
    dc.SelectObject(old);
    EXPECT_EQ(held, PixelOf(m_toggle->m_bitmap, 5, 5));
    EXPECT_EQ(normal, PixelOf(m_toggle->m_bitmapSel, 5, 5));
    m_toggle->Comp()->SetState(1);
    m_toggle->Comp()->NotifyViews();
    EXPECT_EQ(m_toggle->NormalImage(), &m_toggle->m_bitmap);
}

TEST_F(OwnMenuTest, PressSendsOnlyWhenReleasedInside) {
    std::vector<std::wstring> sent;
    SetCommandSender(new RecordingSender(&sent));
    // Number 1001 addresses the first button and 1002 the second, with positions counted from the
    // button's own corner; "." addresses the panel. On a button of 26 by 26, (5, 5) is inside and
    // (30, 30) outside.
    EXPECT_TRUE(ui::Perform(m_panel->m_hWnd, L"mouse 1001 down 5 5"));
    EXPECT_TRUE(m_touch->IsHeld());
    EXPECT_TRUE(ui::Perform(m_panel->m_hWnd, L"mouse 1001 up 30 30")); // let go outside
    EXPECT_TRUE(sent.empty());
    // A release outside must end the held state too, or the button would stay drawn as pressed.
    EXPECT_FALSE(m_touch->IsHeld());
    EXPECT_TRUE(ui::Perform(m_panel->m_hWnd, L"mouse 1001 down 5 5"));
    EXPECT_TRUE(ui::Perform(m_panel->m_hWnd, L"mouse 1001 up 5 5"));
    EXPECT_EQ(sent.size(), 1u);
    // With ACTION_BY_PRESS the press comes on the way down.
    Forth("1 ACTION_BY_PRESS !");
    EXPECT_TRUE(ui::Perform(m_panel->m_hWnd, L"mouse 1001 down 5 5"));
    EXPECT_EQ(sent.size(), 2u);
    EXPECT_TRUE(ui::Perform(m_panel->m_hWnd, L"mouse 1001 up 5 5"));
    // The count stays at 2, since the release must not send the same press again.
    EXPECT_EQ(sent.size(), 2u);
}

TEST_F(OwnMenuTest, RightClicks) {
    // Shift + Ctrl: the information box.
    EXPECT_TRUE(ui::Perform(m_panel->m_hWnd, L"mouse 1002 rdown 5 5 ctrl shift"));
    ASSERT_FALSE(ui::MessageBoxLog().empty());
    EXPECT_EQ(ui::MessageBoxLog().back().caption, L"Piktogramm Info");
    // The values are the fields of the second menu line: exe id 20, sub id 2, the argument, the
    // comment and picture number 8. The position is not shown.
    EXPECT_EQ(LastBoxText(), L"Menu Information\n**************************\n"
                             L"CV2007 Menu (Corvane 2024): [C:\\m\\a.cvm]\n\n"
                             L"Button Information\n***************************\n"
                             L"ExeId=       20\nSubId=       2\nArgument=   arg\nComment=    Ortho\n"
                             L"BitmapId=    8\n\n");
    // Ctrl alone without a drawing: the alert, no edit mode.
    EXPECT_TRUE(ui::Perform(m_panel->m_hWnd, L"mouse 1002 rdown 5 5 ctrl"));
    // This alert goes to the transcript, not to a message box.
    EXPECT_NE(Transcript().find(UIMessage(232)), std::wstring::npos);
    EXPECT_EQ(m_app->GetEditMode(), 0);
    // With a drawing: edit mode; a plain right click does nothing.
    acDocManager->newDocument();
    // The point (150, 5) is free panel area: the buttons cover x from 10 to 61 and y from 20 to
    // 45.
    EXPECT_TRUE(ui::Perform(m_panel->m_hWnd, L"mouse . rdown 150 5"));
    EXPECT_EQ(m_app->GetEditMode(), 0);
    // The same click as the refused one above; the open drawing makes the difference.
    EXPECT_TRUE(ui::Perform(m_panel->m_hWnd, L"mouse 1002 rdown 5 5 ctrl"));
    EXPECT_EQ(m_app->GetEditMode(), 1);
}

TEST_F(OwnMenuTest, EditModeSelectsAndPastesOnTheGrid) {
    // Outside edit mode a click on free panel area does nothing.
    EXPECT_TRUE(ui::Perform(m_panel->m_hWnd, L"mouse . down 30 55"));
    EXPECT_EQ(m_panel->Buttons().size(), 2u);
    m_app->SetEditMode(1);
    std::vector<std::wstring> sent;
    SetCommandSender(new RecordingSender(&sent));
    EXPECT_TRUE(ui::Perform(m_panel->m_hWnd, L"mouse 1002 down 5 5"));
    EXPECT_TRUE(ui::Perform(m_panel->m_hWnd, L"mouse 1002 up 5 5"));
    EXPECT_TRUE(sent.empty()); // selected, not pressed
    // A selected button shows its "on" picture as the normal one, although nothing has been sent.
    EXPECT_EQ(m_toggle->NormalImage(), &m_toggle->m_bitmapSel);
    EXPECT_EQ(m_app->GetCurrentButton(), m_toggle->Comp());
    ASSERT_NE(m_app->GetCopiedButton(), nullptr);
    // Each row holds the clicked point and the corner expected for the paste, which is the point
    // rounded down to the 26-pixel grid. For (30, 55), 30 / 26 = 1 gives 26 and 55 / 26 = 2 gives
    // 52. Only the clicked point has to be free: the second paste covers x 52 to 77 and y 0 to 25,
    // which overlaps the toggle.
    for (const auto& [x, y, left, top] : std::vector<std::array<int, 4>>{{30, 55, 26, 52}, {60, 10, 52, 0}}) {
        EXPECT_TRUE(
            ui::Perform(m_panel->m_hWnd, L"mouse . down " + std::to_wstring(x) + L" " + std::to_wstring(y)));
        // A pasted button is appended, so it is the last one in the list.
        MFCButtonView* pasted = m_panel->Buttons().back();
        const RECT r = ClientRectOf(pasted);
        EXPECT_EQ(std::vector<long>({r.left, r.top, r.right - r.left, r.bottom - r.top}),
                  std::vector<long>({left, top, 26, 26}));
        EXPECT_EQ(pasted->GetWindowTextString(), L"XXXXXXX");
        EXPECT_EQ(pasted->Comp(), m_toggle->Comp()); // the same toggle, by the sameness rules
        // The copied button stays a view of its own, which is why the second round can paste
        // without copying again.
        EXPECT_NE(m_app->GetCopiedButton(), pasted);
    }
    EXPECT_EQ(m_panel->Buttons().size(), 4u);
    EXPECT_EQ(m_panel->IsModified(), 1);
    // The title carries " *" while the menu has unsaved changes.
    EXPECT_EQ(m_panel->GetWindowTextString(), L"CV2007 Menu (Corvane 2024): [C:\\m\\a.cvm *]");
    // Leaving edit mode shows every button released.
    m_app->SetEditMode(0);
    EXPECT_EQ(m_toggle->NormalImage(), &m_toggle->m_bitmap);
}

TEST_F(OwnMenuTest, SaveWritesTheMenuAndOnlyItsPictures) {
    // No button uses number 99, so the save has to remove this file. Its content is no bitmap,
    // which shows that the removal does not need a readable picture.
    WriteFile(L"C:\\m\\a.cvm_bitmaps\\0099_off.bmp", "stale");
    m_panel->SetModifiedFlag(1);
    ASSERT_TRUE(m_panel->SaveMenuTo(L"C:\\m\\a.cvm"));
    // Both pictures of each button are written under its four-digit number, also those that came
    // from the installation's default and had no file here before.
    EXPECT_EQ(FilesOf(L"C:\\m\\a.cvm_bitmaps"),
              (std::set<std::wstring>{L"0007_off.bmp", L"0007_on.bmp", L"0008_off.bmp", L"0008_on.bmp"}));
    // The save goes through a work file with ".new" added to the name, and none may remain after
    // success.
    EXPECT_FALSE(Exists(L"C:\\m\\a.cvm.new"));
    EXPECT_EQ(m_panel->GetWindowTextString(), L"CV2007 Menu (Corvane 2024): [C:\\m\\a.cvm]");
    // Read back: the same buttons, places and numbers; the picture kept.
    ModelMenuPanel back;
    std::string bytes;
    ASSERT_FALSE(win::ReadFileBytes(win::MapPath(L"C:\\m\\a.cvm"), bytes));
    CV_Application::LoadMenuBytes(&back, L"C:\\m\\a.cvm", reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                  bytes.size());
    ASSERT_EQ(back.Buttons().size(), 2u);
    EXPECT_EQ(back.Buttons()[0]->bitmapNumber, 7);
    EXPECT_EQ(back.Buttons()[1]->bitmapNumber, 8);
    EXPECT_EQ(back.Buttons()[1]->comp->GetComment(), std::wstring(L"Ortho"));
    win::Dib picture;
    ASSERT_EQ(win::ReadBmpFile(win::MapPath(L"C:\\m\\a.cvm_bitmaps\\0007_off.bmp").wstring(), picture),
              win::BmpError::None);
    EXPECT_EQ(picture.pixel(0, 0), kRed);
    // Not modified: a second save shows no dialog and writes nothing.
    std::filesystem::remove(win::MapPath(L"C:\\m\\a.cvm"));
    // The menu file has just been removed, so a write of any kind would make it appear again.
    m_panel->SaveMenu();
    EXPECT_FALSE(Exists(L"C:\\m\\a.cvm"));
    EXPECT_EQ(m_input.prompts().size(), 0u);
}

TEST_F(OwnMenuTest, CancelledOrFailedSaveLeavesTheFolder) {
    // Without the flag SaveMenu would return before it asks, and the cancel below would never be
    // used.
    m_panel->SetModifiedFlag(1);
    const std::set<std::wstring> before = FilesOf(L"C:\\m\\a.cvm_bitmaps");
    // The answer is queued before the call, because the dialog takes it from the queue while
    // SaveMenu runs.
    m_input.cancel();
    m_panel->SaveMenu();
    EXPECT_EQ(FilesOf(L"C:\\m\\a.cvm_bitmaps"), before);
    // The new file cannot be made: a warning with the cause, and nothing lost.
    ASSERT_TRUE(CreateDirectoryW(L"C:\\m\\a.cvm.new", nullptr));
    // A folder now has the name of the work file, so that file cannot be created. The save must
    // fail before it touches the old pictures.
    EXPECT_FALSE(m_panel->SaveMenuTo(L"C:\\m\\a.cvm"));
    EXPECT_EQ(FilesOf(L"C:\\m\\a.cvm_bitmaps"), before);
    ASSERT_FALSE(ui::MessageBoxLog().empty());
    EXPECT_EQ(ui::MessageBoxLog().back().caption, UIMessage(5));
    // A find from the end limited to position 0 tests for the beginning of the text. The cause
    // that follows is left out of the comparison.
    EXPECT_EQ(LastBoxText().rfind(UIMessage(12) + L"\n\tC:\\m\\a.cvm\n", 0), 0u) << LastBoxText();
    // The menu stays modified and keeps its name, so a later save can try again.
    EXPECT_EQ(m_panel->IsModified(), 1);
    EXPECT_EQ(m_panel->GetMenuFile(), L"C:\\m\\a.cvm");
}

TEST_F(OwnMenuTest, ReleasedNumbersGoAfterTheNextSaveAndAreNotDrawnAgain) {
    // Releasing sets the number to 0 and lists both picture names of number 7. The files
    // themselves stay until a save succeeds.
    ASSERT_EQ(m_touch->ReleaseBitmapNumber(), 1);
    EXPECT_EQ(m_touch->GetBitmapNumber(), 0);
    EXPECT_EQ(m_panel->PendingDeletions().Names(),
              (std::vector<std::wstring>{L"0007_off.bmp", L"0007_on.bmp"}));
    WriteFile(L"C:\\m\\a.cvm_bitmaps\\0007_on.bmp", Bmp24(24, 24, kBlue));
    // Every other number listed too: no number is free, the button keeps 0.
    for (int n = 1; n < 32768; ++n)
        if (n != 7) m_panel->PendingDeletions().Add(ButtonBitmapName(n, false).c_str());
    // Number 7 is listed since the release and the loop adds the rest of 1 to 32767, so no number
    // can be drawn. The failure is reported with the picture folder, and SaveImages deletes none
    // of the listed files.
    m_touch->SaveImages(L"C:\\m\\a.cvm", 1);
    EXPECT_EQ(m_touch->GetBitmapNumber(), 0);
    EXPECT_NE(m_reports.back().find(L"C:\\m\\a.cvm_bitmaps\\"), std::wstring::npos);
    EXPECT_TRUE(Exists(L"C:\\m\\a.cvm_bitmaps\\0007_on.bmp"));
    // With room again the save draws a free number and the listed files go.
    m_panel->PendingDeletions().Clear();
    // Only the two names of number 7 are listed again, so 7 is the one number the list rules out.
    m_panel->PendingDeletions().Add(L"0007_off.bmp");
    m_panel->PendingDeletions().Add(L"0007_on.bmp");
    m_panel->SetModifiedFlag(1);
    ASSERT_TRUE(m_panel->SaveMenuTo(L"C:\\m\\a.cvm"));
    // The test does not fix which number is drawn, only its limits: 1 to 32767 and not 7, whose
    // files this very save deletes.
    const int drawn = m_touch->GetBitmapNumber();
    EXPECT_GT(drawn, 0);
    EXPECT_NE(drawn, 7);
    EXPECT_LT(drawn, 32768);
    EXPECT_TRUE(m_panel->PendingDeletions().Names().empty());
    EXPECT_FALSE(Exists(L"C:\\m\\a.cvm_bitmaps\\0007_on.bmp"));
    EXPECT_TRUE(Exists(L"C:\\m\\a.cvm_bitmaps\\" + ButtonBitmapName(drawn, true)));
}

TEST_F(WindowTest, TarvixButtonsLandOnTheGridWithTheirBits) {
    // The colours are set before the load, because the bits become coloured pictures there.
    UIConfiguration::Instance().SetColor(1, kRed);
    UIConfiguration::Instance().SetColor(0, kBlue);
    // 20 pixels wide: two words a row; bit 0 of the first byte is the leftmost pixel.
    MFCButtonPanelView* panel =
        Load(L"C:\\m\\t.mnu", TvxMenuFile("T+ 20 2 Ortho\targ\t24x24+50+75\t" + Words(48, "0") +
                                          "\n"
                                          "T+ 1006 6 Pfeil\t1\t20x2+0+0\t0001 0008 0 0\n"));
    ASSERT_NE(panel, nullptr);
    ASSERT_EQ(panel->Buttons().size(), 2u);
    // The line asks for (50, 75), and the button goes to the nearest grid lines, 2 * 26 = 52 and 3
    // * 26 = 78. A paste rounds down instead.
    const RECT r = ClientRectOf(panel->Buttons()[0]);
    EXPECT_EQ(std::vector<long>({r.left, r.top, r.right - r.left, r.bottom - r.top}),
              std::vector<long>({52, 78, 26, 26}));
    EXPECT_EQ(panel->GetWindowTextString(), L"Tarvix Menu: [C:\\m\\t.mnu]");
    MFCButtonView* bits = panel->Buttons()[1];
    EXPECT_EQ(bits->GetWindowTextString(), L"Pfeil");
    // Colour indices 1, 0, 0, 1: set bits red in the off image, blue in the on image.
    const std::vector<std::array<int, 2>> pixels = {{0, 0}, {1, 0}, {19, 0}, {18, 0}, {0, 1}};
    // The words 0001 and 0008 make up row 0: bit 0 of the first is x 0, and bit 3 of the second is
    // x 16 + 3 = 19. Row 1 is zero throughout.
    const std::vector<bool> set = {true, false, true, false, false};
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        // The added 1 steps over the frame.
        const int x = pixels[i][0] + 1, y = pixels[i][1] + 1;
        EXPECT_EQ(PixelOf(bits->m_bitmap, x, y), set[i] ? kRed : kBlue) << i;
        EXPECT_EQ(PixelOf(bits->m_bitmapSel, x, y), set[i] ? kBlue : kRed) << i;
    }
    // A Tarvix menu is always saved; afterwards it is an own menu.
    ASSERT_TRUE(CreateDirectoryW(L"C:\\m", nullptr));
    // The load took its bytes from memory, so the folder had to be made first. The queued path is
    // the answer to the save dialog.
    m_input.push(L"C:\\m\\t.cvm");
    panel->SaveMenu();
    EXPECT_EQ(panel->GetWindowTextString(), L"CV2007 Menu (Corvane 2024): [C:\\m\\t.cvm]");
    const int n = bits->GetBitmapNumber();
    EXPECT_GT(n, 0);
    win::Dib saved;
    ASSERT_EQ(win::ReadBmpFile(win::MapPath(L"C:\\m\\t.cvm_bitmaps\\" + ButtonBitmapName(n, false)).wstring(),
                               saved),
              win::BmpError::None);
    // The file holds the bare picture of 20 by 2 without the frame, in 24 bits although the menu
    // gave single bits.
    EXPECT_EQ(std::vector<int>({saved.width(), saved.height(), saved.bitCount()}),
              std::vector<int>({20, 2, 24}));
    EXPECT_EQ(saved.pixel(0, 0), kRed);
    EXPECT_EQ(saved.pixel(1, 0), kBlue);
}

TEST_F(WindowTest, BitmapFilesOfTheDataModel) {
    // The widths are a multiple of eight, one just above a multiple, and the smallest possible.
    for (int width : {24, 9, 1}) {
        SCOPED_TRACE(width);
        CClientDC screen(nullptr);
        CBitmap framed;
        framed.CreateCompatibleBitmap(&screen, width + 2, 5);
        {
            CDC dc;
            dc.CreateCompatibleDC(&screen);
            CBitmap* old = dc.SelectObject(&framed);
            // All is blue but the first pixel inside the frame. If the frame were written too, the
            // file's first pixel would be blue instead of red.
            dc.FillSolidRect(0, 0, width + 2, 5, kBlue);
            dc.SetPixel(1, 1, kRed);
            // A bitmap can be selected into only one device context at a time, so it is released
            // before BitmapFileBytes reads it.
            dc.SelectObject(old);
        }
        const std::string file = MFCButtonView::BitmapFileBytes(framed, width, 3);
        // Reads four bytes, lowest first. The cast to unsigned char matters for bytes from 0x80
        // up: the image size 216 is 0xD8, which a signed char would extend to a huge number.
        const auto u32 = [&](std::size_t at) {
            return static_cast<std::uint32_t>(static_cast<unsigned char>(file[at]) |
                                              static_cast<unsigned char>(file[at + 1]) << 8 |
                                              static_cast<unsigned char>(file[at + 2]) << 16 |
                                              static_cast<unsigned char>(file[at + 3]) << 24);
        };
        // A row counts in whole groups of eight pixels, 24 bytes each, over 3 rows: width 24 gives
        // 216, width 9 gives 144 and width 1 gives 72. For width 9 this is more than the 3 * 28 =
        // 84 bytes of the padded rows.
        const std::uint32_t imageSize = static_cast<std::uint32_t>((width + 7) / 8 * 3 * 24);
        ASSERT_EQ(file.size(), 54 + imageSize);
        EXPECT_EQ(file.substr(0, 2), "BM");
        // In order: file size, reserved, start of the pixels, header size, width, height,
        // compression and image size.
        EXPECT_EQ(std::vector<std::uint32_t>(
                      {u32(2), u32(6), u32(10), u32(14), u32(18), u32(22), u32(30), u32(34)}),
                  std::vector<std::uint32_t>(
                      {54 + imageSize, 0, 54, 40, static_cast<std::uint32_t>(width), 3, 0, imageSize}));
        win::Dib back;
        ASSERT_EQ(
            win::ReadBmp(std::span(reinterpret_cast<const std::uint8_t*>(file.data()), file.size()), back),
            win::BmpError::None);
        EXPECT_EQ(back.pixel(0, 0), kRed); // the frame is left out
        EXPECT_EQ(back.pixel(width - 1, 2), kBlue);
    }
}

TEST_F(WindowTest, FarOutPositionsStayInTheWindowRange) {
    MFCButtonPanelView* panel =
        Load(L"C:\\m\\f.cvm", OwnMenuFile("T\t3\t0\t\"x\"\t\"\"\t0\t2147483647\t-2147483648\n"));
    ASSERT_NE(panel, nullptr);
    ASSERT_EQ(panel->Buttons().size(), 1u);
    const RECT r = ClientRectOf(panel->Buttons()[0]);
    // Both values are clamped to the 16-bit range. Plain truncation would turn 2147483647 into -1
    // and -2147483648 into 0.
    EXPECT_EQ(std::vector<long>({r.left, r.top}), std::vector<long>({32767, -32768}));
}

TEST_F(WindowTest, UnreadableDefaultPicturesGiveABlankOne) {
    const std::wstring lib = TheConfigMgr()->ProductLibPath();
    // One default picture has unreadable content and the other is missing, so both kinds of
    // failure are covered. This must happen before the load, and picture number 0 in the menu line
    // gives the button no picture of its own.
    WriteFile(lib + L"defbutof.bmp", "not a picture");
    std::filesystem::remove(win::MapPath(lib + L"defbuton.bmp"));
    MFCButtonPanelView* panel = Load(L"C:\\m\\b.cvm", OwnMenuFile("T\t3\t0\t\"x\"\t\"\"\t0\t0\t0\n"));
    ASSERT_NE(panel, nullptr);
    ASSERT_EQ(panel->Buttons().size(), 1u);
    MFCButtonView* b = panel->Buttons()[0];
    // The blank picture has the usual 24 by 24 pixels, so the framed button still fills a 26-pixel
    // cell.
    EXPECT_EQ(std::vector<int>({b->GetImageWidth(), b->GetImageHeight()}), std::vector<int>({24, 24}));
    const RECT r = ClientRectOf(b);
    EXPECT_EQ(r.right - r.left, 26);
}

// Buttons that show the same picture file share one framed image: a look or
// an edited picture of one of them leaves the others as they were, and a
// picture file changed between two loads is read anew.
TEST_F(WindowTest, ButtonsShowingOnePictureShareItAndStayApart) {
    constexpr COLORREF kGreen = RGB(0, 255, 0);
    WriteFile(L"C:\\m\\s.cvm_bitmaps\\0005_off.bmp", Bmp24(24, 24, kRed));
    WriteFile(L"C:\\m\\s.cvm_bitmaps\\0005_on.bmp", Bmp24(24, 24, kBlue));
    WriteFile(L"C:\\m\\green_off.bmp", Bmp24(24, 24, kGreen));
    WriteFile(L"C:\\m\\green_on.bmp", Bmp24(24, 24, kGreen));
    const std::string menu = OwnMenuFile("T\t3\t0\t\"x\"\t\"\"\t5\t0\t0\n"
                                         "G\t20\t2\t\"arg\"\t\"\"\t5\t26\t0\n"
                                         "T\t3\t0\t\"y\"\t\"\"\t5\t52\t0\n");
    MFCButtonPanelView* panel = Load(L"C:\\m\\s.cvm", menu);
    ASSERT_NE(panel, nullptr);
    // A copy of the pointers, good only until the next Load clears the panel.
    std::vector<MFCButtonView*> b = panel->Buttons();
    ASSERT_EQ(b.size(), 3u);
    EXPECT_EQ(b[0]->m_bitmap.GetSafeHandle(), b[2]->m_bitmap.GetSafeHandle()) << "one image for one file";
    // The colour each button shows in the panel's picture.
    auto shown = [&] {
        panel->MoveWindow(0, 0, 120, 60, FALSE);
        const win::Dib image = ui::WindowImage(panel->m_hWnd);
        std::vector<COLORREF> colours;
        for (MFCButtonView* button : panel->Buttons()) {
            const RECT r = ClientRectOf(button);
            colours.push_back(image.pixel(r.left + 5, r.top + 5));
        }
        return colours;
    };
    // All three buttons name picture 5, yet only the toggle changes to the blue "on" picture.
    b[1]->Comp()->SetState(0);
    b[1]->Comp()->NotifyViews();
    EXPECT_EQ(shown(), std::vector<COLORREF>({kRed, kBlue, kRed})) << "the toggle down, the others up";
    // The path is a stem to which "_off.bmp" and "_on.bmp" are added.
    b[2]->ReloadImages(L"C:\\m\\green");
    EXPECT_EQ(shown(), std::vector<COLORREF>({kRed, kBlue, kGreen})) << "only the edited button changed";
    EXPECT_EQ(PixelOf(b[0]->m_bitmap, 5, 5), kRed);

    // Loaded again after its picture file changed, the menu shows the new picture.
    WriteFile(L"C:\\m\\s.cvm_bitmaps\\0005_off.bmp", Bmp24(24, 24, kGreen));
    panel = Load(L"C:\\m\\s.cvm", menu);
    ASSERT_NE(panel, nullptr);
    const std::vector<COLORREF> reloaded = shown();
    ASSERT_EQ(reloaded.size(), 3u);
    EXPECT_EQ(reloaded[0], kGreen);
    EXPECT_EQ(reloaded[2], kGreen);
}

TEST(FileDeleteListTest, AddRemoveAndDelete) {
    // A plain TEST has no fixture, so it makes its own machine root before it touches files.
    cvtest::TempRoot root;
    FileDeleteList list(L"C:\\d\\");
    // Add refuses a null or empty name with 0, and Remove gives 0 for a name that is not listed.
    EXPECT_EQ(list.Add(nullptr), 0);
    EXPECT_EQ(list.Add(L""), 0);
    EXPECT_EQ(list.Add(L"a.bmp"), 1);
    EXPECT_EQ(list.Add(L"b.bmp"), 1);
    EXPECT_EQ(list.Remove(L"c.bmp"), 0);
    EXPECT_EQ(list.Remove(L"b.bmp"), 1);
    ASSERT_TRUE(CreateDirectoryW(L"C:\\d", nullptr));
    // Both files exist, but b.bmp was taken off the list, so DeleteListed must leave it for the
    // folder deletion below.
    for (const wchar_t* name : {L"C:\\d\\a.bmp", L"C:\\d\\b.bmp"})
        std::fclose(_wfopen(name, L"w"));
    // The copy has its own list: deleting empties it, while the original still holds its one name.
    FileDeleteList copy = list;
    copy.DeleteListed();
    EXPECT_TRUE(copy.Names().empty());
    EXPECT_EQ(list.Names().size(), 1u);
    EXPECT_FALSE(Exists(L"C:\\d\\a.bmp"));
    EXPECT_TRUE(FileDeleteList::DeleteAllInFolder(L"C:\\d"));
    EXPECT_FALSE(Exists(L"C:\\d\\b.bmp"));
    // With the files already gone, a second call reports false.
    EXPECT_FALSE(FileDeleteList::DeleteAllInFolder(L"C:\\d"));
}

} // namespace
