/*
 * Checks how menu files are read, from single tokens up to whole menus in the own and the Tarvix
 * format. The first two tests feed tables of texts to the button type and geometry parsers. The
 * others load menus into a ModelMenuPanel, mostly from bytes in memory, and look at the buttons,
 * the components behind them, the title and the reports collected by the fixture. Buttons refer to
 * components held in one shared panel component, so two buttons can show the same one.
 */
#include "q9z4ui/MenuFile.h"

#include "q9z4ui/ButtonComp.h"
#include "q9z4ui/ModelMenuPanel.h"
#include "PanelFixture.h"
#include "q9z4ui/UIConfiguration.h"
#include "win/WinFile.h"

namespace {

using paneltest::PanelTest;

// A token is a type letter, then for R and r a family number and a sign, then four colours. The
// number follows C rules, so 0x0A is 10 and 010 is 8. A colour list that is short, has a wrong
// separator or holds a value such as 256 is dropped as a whole, and the defaults 1,0,0,1 stay. T
// takes its colours without a sign.
TEST(MenuParse, TvxButtonTypeTable) {
    struct Row {
        const wchar_t* token;
        wchar_t type, sign;
        int family;
        std::vector<int> colours;
    } rows[] = {
        {L"T", L'T', L'+', 0, {1, 0, 0, 1}},
        {L"G+1,0,0,1", L'G', L'+', 0, {1, 0, 0, 1}},
        {L"R5-2,0,0,2", L'R', L'-', 5, {2, 0, 0, 2}},
        {L"R150+1,0,0,1", L'R', L'+', 0, {1, 0, 0, 1}}, // family beyond 99 stops at once
        {L"G+3,4", L'G', L'+', 0, {1, 0, 0, 1}},        // fewer than four colours
        {L"r0x0A+3,4,5,6", L'r', L'+', 10, {3, 4, 5, 6}},
        {L"r010-7,7,7,7", L'r', L'-', 8, {7, 7, 7, 7}}, // leading 0: octal
        {L"R7*1,2,3,4", L'R', L'+', 7, {1, 0, 0, 1}},   // no sign: family kept
        {L"G+1,2,3,256", L'G', L'+', 0, {1, 0, 0, 1}},
        {L"G+1;2,3,4", L'G', L'+', 0, {1, 0, 0, 1}},
        {L"T9,8,7,6", L'T', L'+', 0, {9, 8, 7, 6}},
        {L"X", L'X', L'+', 0, {1, 0, 0, 1}},
    };
    for (const Row& r : rows) {
        const TvxButtonType t = ParseTvxButtonType(r.token);
        EXPECT_EQ(t.type, r.type) << r.token;
        EXPECT_EQ(t.sign, r.sign) << r.token;
        EXPECT_EQ(t.familyId, r.family) << r.token;
        EXPECT_EQ(std::vector<int>(t.colours, t.colours + 4), r.colours) << r.token;
    }
}

// The flags tell which values the text gave; a value without its flag keeps what the caller passed
// in. "x24+5" sets height and x only. In "10x" the number after the x is missing, so even the
// width is not stored and the flags are 0.
TEST(MenuParse, GeometryTable) {
    struct Row {
        const wchar_t* text;
        int flags;
        std::vector<int> xywh; // from the defaults 0, 0, 10, 10
    } rows[] = {
        {L"24x24+48+0", kGeoWidth | kGeoHeight | kGeoX | kGeoY, {48, 0, 24, 24}},
        {L"24x24", kGeoWidth | kGeoHeight, {0, 0, 24, 24}},
        {L"x24+5", kGeoHeight | kGeoX, {5, 0, 10, 24}},
        {L"24y24", 0, {0, 0, 10, 10}},
        {L"=17X3-4-5",
         kGeoWidth | kGeoHeight | kGeoX | kGeoY | kGeoXNegative | kGeoYNegative,
         {-4, -5, 17, 3}},
        {L"+-3+4", kGeoX | kGeoY, {-3, 4, 10, 10}}, // X after "+" with a sign of its own
        {L"10x", 0, {0, 0, 10, 10}},
        {L"", 0, {0, 0, 10, 10}},
        {L"X5", 0, {0, 0, 10, 10}},
    };
    for (const Row& r : rows) {
        // Set afresh for each row, so a value left alone can be told from one carried over from
        // the row before.
        int x = 0, y = 0, w = 10, h = 10;
        EXPECT_EQ(ParseGeometry(r.text, x, y, w, h), r.flags) << r.text;
        EXPECT_EQ((std::vector<int>{x, y, w, h}), r.xywh) << r.text;
    }
}

class MenuFileTest : public PanelTest {
protected:
    // The path is only the name the panel is given; the content comes from the bytes, so no file
    // has to exist.
    int Load(const std::string& bytes, ModelMenuPanel& panel) {
        return CV_Application::LoadMenuBytes(
            &panel, L"C:\\m\\x.cvm", reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    }
    // Looks for a part of the text in all reports, so a test need not know the full wording or how
    // many reports there are.
    bool Warned(const wchar_t* part) const {
        for (const std::wstring& r : m_reports)
            if (r.find(part) != std::wstring::npos) return true;
        return false;
    }
};

TEST_F(MenuFileTest, OwnMenuRoundTrip) {
    ButtonPanelComp& comp = GetButtonPanelComp();
    ButtonComp* touch = comp.AddTouchButton(20, 2, L"arg");
    touch->SetComment(L"Linie");
    ToggleButtonComp* toggle = comp.AddToggleButton(1006, 3, L"1");
    RadioButtonComp* radio = comp.AddRadioButton(3, 1006, 6, L"2 mm");
    // Creates the folder through WriteFile, since _wfopen does not make missing directories. The
    // empty file is then overwritten.
    WriteFile(L"C:\\m\\std.cvm", "");
    {
        FILE* f = _wfopen(L"C:\\m\\std.cvm", L"w");
        ASSERT_NE(f, nullptr);
        CV_Application::WriteMenuHeader(f, 4, 0, 656, 137);
        int n = 0;
        // The touch button is written twice on purpose, to see that both lines lead back to one
        // component.
        for (ButtonComp* b : std::initializer_list<ButtonComp*>{touch, toggle, radio, touch}) {
            b->WriteMenuLine(f);
            // Completes the line that WriteMenuLine leaves open, with bitmap number, x and y. The
            // third button (n = 2) gets bitmap 2, x 20 and y 5, which is checked at the end.
            fwprintf(f, L"\t%d\t%d\t%d\n", n, 10 * n, 5);
            ++n;
        }
        // Closed before the load below, so that buffered text is in the file when it is read.
        fclose(f);
    }
    Forth(": MENU_PATH \"C:\\\\m\\\\\" ;");
    ModelMenuPanel panel;
    EXPECT_EQ(CV_Application::LoadMenuFile(&panel, L"std.cvm"), 0);
    EXPECT_TRUE(m_reports.empty());
    EXPECT_EQ(panel.MenuFile(), L"C:\\m\\std.cvm");
    EXPECT_EQ(panel.Format(), OwnMenu);
    EXPECT_FALSE(panel.Modified());
    ASSERT_EQ(panel.Buttons().size(), 4u);
    // The pointers are compared, not just the contents: loading must find the components that
    // already exist instead of adding equal ones.
    EXPECT_EQ(panel.Buttons()[0]->comp, touch);
    EXPECT_EQ(panel.Buttons()[3]->comp, touch); // one component, two windows
    EXPECT_EQ(panel.Buttons()[1]->comp, toggle);
    EXPECT_EQ(panel.Buttons()[2]->comp, radio);
    EXPECT_STREQ(touch->GetArgs(), L"arg");
    EXPECT_STREQ(touch->GetComment(), L"Linie");
    EXPECT_STREQ(radio->GetComment(), L"");
    EXPECT_EQ(touch->ViewCount(), 2);
    EXPECT_EQ(panel.Buttons()[2]->x, 20);
    EXPECT_EQ(panel.Buttons()[2]->bitmapNumber, 2);
}

TEST_F(MenuFileTest, ReadsOwnLinesAsTheyAre) {
    ModelMenuPanel panel;
    // The first line has extra words after the name and the lines end in CR LF; both must be
    // accepted. The second button has a lone quote as its argument field.
    const std::string menu = "Corvane Q9Z4 Menu and more\r\n5.30.1\r\n2\r\n0 0 656 137\r\n\r\n\r\n"
                             "T\t20\t2\t\"arg\"\t\"\"\t7\t10\t5\r\n"
                             "R\t7\t1\t\"\t\"x\"\t0\t0\t0\r\n";
    Load(menu, panel);
    ASSERT_EQ(panel.Buttons().size(), 2u);
    EXPECT_STREQ(panel.Buttons()[0]->comp->GetArgs(), L"arg");
    EXPECT_STREQ(panel.Buttons()[0]->comp->GetComment(), L"");
    // An Args field with nothing before its TAB stays empty; "R" alone is family 0.
    EXPECT_STREQ(panel.Buttons()[1]->comp->GetArgs(), L"");
    EXPECT_EQ(static_cast<RadioButtonComp*>(panel.Buttons()[1]->comp)->GetFamilyId(), 0);
}

TEST_F(MenuFileTest, PanelTitles) {
    struct Row {
        const char* bytes;
        const wchar_t* app; // null: no profile
        bool modified;
        const wchar_t* title;
    } rows[] = {
        {"Corvane Q9Z4 Menu\n", nullptr, false, L"CV2007 Menu (Corvane 2024): [C:\\m\\x.cvm]"},
        {"Corvane Q9Z4 Menu\n", L"Werkstatt", true, L"CV2007 Menu (Werkstatt): [C:\\m\\x.cvm *]"},
        {"Tarvix Menu\n5.6 A\n", L"Werkstatt", false, L"Tarvix Menu: [C:\\m\\x.cvm]"},
        {"Tarvix Menu\n5.6 A\n", nullptr, true, L"Tarvix Menu: [C:\\m\\x.cvm *]"},
    };
    for (const Row& r : rows) {
        // A panel built without a profile name shows the default one in the title. The Tarvix rows
        // give the same title with and without a profile, as that format does not show it.
        ModelMenuPanel panel = r.app ? ModelMenuPanel(r.app) : ModelMenuPanel();
        Load(r.bytes, panel);
        if (r.modified) panel.SetModified(true);
        EXPECT_EQ(panel.Title(), r.title);
    }
}

TEST_F(MenuFileTest, RecognitionWarnings) {
    struct Row {
        std::string bytes;
        const wchar_t* warning;
    } rows[] = {
        {"Tarvix Menu\n3.9 A\n", L"Fatal: "},
        {"Something else\n", L"Dies ist kein Tarvix und kein Corvane Q9Z4 Menue: Something else"},
        {"", L"Dies ist kein Tarvix"},
    };
    for (const Row& r : rows) {
        // Cleared for each row, otherwise a warning from an earlier menu could satisfy the check.
        m_reports.clear();
        ModelMenuPanel panel;
        Load(r.bytes, panel);
        EXPECT_TRUE(Warned(r.warning)) << r.bytes;
        EXPECT_EQ(panel.Format(), NoMenu);
        // A menu that is refused leaves no file name in the panel, so it cannot be taken for a
        // loaded one.
        EXPECT_EQ(panel.MenuFile(), L"");
    }
    m_reports.clear();
    ModelMenuPanel panel;
    Forth(": MENU_PATH \"C:\\\\m\\\\\" ;");
    CV_Application::LoadMenuFile(&panel, L"missing.cvm");
    EXPECT_TRUE(Warned(L"missing.cvm")) << "the file the user named";
}

TEST_F(MenuFileTest, TarvixButtonsImagesAndSizes) {
    // The toggle's 48 words are written as 48 separate words.
    std::string words;
    // A 24 x 24 picture takes two 16-bit words per row, and 24 rows make 48.
    for (int i = 0; i < 48; ++i)
        words += "ffff ";
    // A picture wider than 1024 still brings its ((1100 + 15) / 16) * 2 words.
    std::string wide;
    // (1100 + 15) / 16 is 69 words per row, times 2 rows. If the reader skipped fewer, the rest
    // would be taken for the start of the next button.
    for (int i = 0; i < 69 * 2; ++i)
        wide += "0 ";
    // The last button has an empty size and image field and no line end, so the end of the data
    // must close it as well.
    const std::string full = "Tarvix Menu\n4.20 A xyz\n-\n-\n-\n"
                             "R5-2,0,0,2 1006 6 Pfeil\t1\t17x2+3+4\t0001 8000 0 0x1\n"
                             "G+ 20 5 Ortho\t\t24x24\t" +
                             words +
                             "\n"
                             "T 30 1 Gross\tx\t1100x2+0+0\t" +
                             wide +
                             "\n"
                             "r5+ 1006 6 Pfeil2\t2\t\t";
    ModelMenuPanel panel;
    Load(full, panel);
    EXPECT_TRUE(m_reports.empty());
    EXPECT_EQ(panel.Format(), TarvixMenu);
    ASSERT_EQ(panel.Buttons().size(), 4u);
    const auto& radio = *panel.Buttons()[0];
    EXPECT_EQ(radio.text, L"Pfeil");
    EXPECT_EQ(radio.rect.left, 3);
    // From 17x2+3+4: right is 3 + 17 = 20 and bottom is 4 + 2 = 6.
    EXPECT_EQ(radio.rect.right, 20);
    EXPECT_EQ(radio.rect.bottom, 6);
    ASSERT_EQ(radio.image.size(), 4u); // width 17: two words per row
    // The lowest bit of a word is its leftmost pixel. Row 0 is 0001 8000, so pixel 0 is set and
    // pixel 15 is not; row 1 is 0 and 1, so pixel 16, the first of the second word, is set.
    EXPECT_TRUE(TvxImagePixel(radio.image, 17, 0, 0));
    EXPECT_FALSE(TvxImagePixel(radio.image, 17, 1, 0));
    EXPECT_TRUE(TvxImagePixel(radio.image, 17, 16, 1));
    EXPECT_FALSE(TvxImagePixel(radio.image, 17, 15, 0));
    EXPECT_FALSE(TvxImagePixel(radio.image, 17, 0, 1));
    // This bit stands for column 31, outside the 17 pixel width. The word is kept as read and not
    // masked.
    EXPECT_EQ(radio.image[1], 0x8000);
    EXPECT_EQ(std::vector<int>(radio.type.colours, radio.type.colours + 4), (std::vector<int>{2, 0, 0, 2}));
    EXPECT_EQ(static_cast<RadioButtonComp*>(radio.comp)->GetFamilyId(), 5);

    EXPECT_EQ(panel.Buttons()[1]->image.size(), 48u);
    EXPECT_STREQ(panel.Buttons()[1]->comp->GetArgs(), L"");
    EXPECT_EQ(panel.Buttons()[1]->comp->TypeCode(), 0x10000003);
    // Beyond 1024: the image words read past, the default picture.
    EXPECT_TRUE(panel.Buttons()[2]->image.empty());
    // The size still counts although the picture was not kept: left 0 plus width 1100.
    EXPECT_EQ(panel.Buttons()[2]->rect.right, 1100);
    EXPECT_EQ(panel.Buttons()[3]->comp->TypeCode(), 0x10000004);
    EXPECT_EQ(static_cast<RadioButtonComp*>(panel.Buttons()[3]->comp)->GetFamilyId(), 5);
}

} // namespace
