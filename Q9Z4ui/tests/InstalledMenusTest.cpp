/*
 * Loads the start files and the menus that come with the program and checks that they fit
 * together. The first test reads the configuration, then follows each button of four menus to its
 * pair of pictures in the folder of the button's own menu. The second resolves a list of words to
 * family, exe and sub ids and checks that the toggle and radio buttons of two menus are covered by
 * them. Start files must be loaded before menus, messages or button words are looked up, and each
 * menu gets a fresh panel.
 */
#include <set>
#include <tuple>

#include "q9z4ui/ButtonComp.h"
#include "q9z4ui/CDib.h"
#include "cvacaddb/CvAcadDbConfig.h"
#include "q9z4ui/MenuFile.h"
#include "q9z4ui/ModelMenuPanel.h"
#include "PanelFixture.h"
#include "q9z4ui/StartFiles.h"
#include "q9z4ui/UIConfiguration.h"
#include "ui/File.h"

namespace {

using paneltest::PanelTest;

class InstalledMenusTest : public PanelTest {
protected:
    // A missing file and a file that is no readable bitmap both give false, so a caller sees one
    // plain failure. A picture that loads but is not exactly 24 by 24 fails as well.
    static bool ReadsAsPicture(const std::wstring& path) {
        CFile file;
        if (!file.Open(path.c_str(), CFile::modeRead)) return false;
        CDib dib;
        try {
            dib.LoadFromStream(&file);
        } catch (CFileException* e) {
            // An MFC exception caught by pointer belongs to the catcher and is released with
            // Delete, not with the delete operator.
            e->Delete();
            return false;
        }
        return dib.GetSize().cx == 24 && dib.GetSize().cy == 24;
    }
};

TEST_F(InstalledMenusTest, StartFilesMenusAndPicturesReadCleanly) {
    const std::vector<std::wstring> files = CV_Application::InstalledStartFiles();
    ASSERT_EQ(files.size(), 2u);
    CV_Application::LoadStartFiles(files);
    UIConfiguration& cfg = UIConfiguration::Instance();
    EXPECT_EQ(cfg.GetShowTooltips(), 1);
    ASSERT_NE(cfg.GetMenuPath(), nullptr);
    const std::wstring lib = TheConfigMgr()->ProductLibPath();
    EXPECT_EQ(std::wstring(cfg.GetMenuPath()), lib + L"menu\\");
    EXPECT_EQ(cfg.GetStartMainMenu(), L"std.cvm");
    EXPECT_TRUE(ReadsAsPicture(lib + L"defbutof.bmp"));
    EXPECT_TRUE(ReadsAsPicture(lib + L"defbuton.bmp"));
    for (int n : {0, 6, 10, 22, 23, 27, 232, 233, 2001, 2029, 2100, 2103})
        EXPECT_EQ(UIMessage(n).find(L"no message"), std::wstring::npos) << n;

    for (const wchar_t* menu : {L"std.cvm", L"P_DIM2.cvm", L"std_m.cvm", L"P_DIM2_m.cvm"}) {
        ModelMenuPanel panel;
        CV_Application::LoadMenuFile(&panel, menu);
        EXPECT_EQ(panel.Format(), OwnMenu) << menu;
        EXPECT_GT(panel.Buttons().size(), 8u) << menu;
        for (const auto& button : panel.Buttons()) {
            // The folder comes from the menu file the button itself records, so a wrong path
            // stored during loading shows up here as an unreadable picture.
            const std::wstring folder = MenuBitmapFolder(button->menuFile) + L"\\";
            EXPECT_NE(button->bitmapNumber, 0);
            EXPECT_TRUE(ReadsAsPicture(folder + ButtonBitmapName(button->bitmapNumber, false))) << menu;
            EXPECT_TRUE(ReadsAsPicture(folder + ButtonBitmapName(button->bitmapNumber, true))) << menu;
        }
    }
    // The conditional keeps m_reports[0] from being read when there is no report. On failure the
    // first report is narrowed character by character, which is enough for a test message.
    EXPECT_TRUE(m_reports.empty()) << (m_reports.empty()
                                           ? ""
                                           : std::string(m_reports[0].begin(), m_reports[0].end()));
}

TEST_F(InstalledMenusTest, ButtonWordsShowEveryToggleAndRadioButtonOfTheInstalledMenus) {
    CV_Application::LoadStartFiles(CV_Application::InstalledStartFiles());
    // The words the synchronisation forms for the states these menus show.
    const wchar_t* const words[] = {
        L"DIMTYPE_HOR",       L"DIMTYPE_VER",      L"DIMTYPE_ALIGNED",   L"DIMTYPE_BOW",
        L"DIMTYPE_ANGLE",     L"ARROWTYPE_CLOSED", L"ARROWTYPE_FILLED",  L"ARROWTYPE_OPEN",
        L"ARROWTYPE_DOT",     L"ARROWTYPE_ORIGIN", L"ARROWTYPE_OBLIQUE", L"ARROWTYPE",
        L"ARROWSTYLE_FILLED", L"ARROWSTYLE_DOT",   L"ARROWSTYLE_CLOSED", L"ARROWSTYLE_ORIGIN",
        L"ARROWSTYLE_OPEN",   L"ARROWSTYLE",       L"ARROWANGLE_15",     L"ARROWANGLE_30",
        L"ARROWANGLE_45",     L"ARROWANGLE_90",    L"ARROWANGLE",        L"DIMTOLERANCED",
        L"DIMTXTFREE",        L"DIMTXTLEADER"};
    std::set<std::tuple<int, int, int>> shown; // family, ExeId, SubId
    for (const wchar_t* word : words) {
        int exe = 0, sub = 0, family = 0;
        ASSERT_EQ(UIConfiguration::Instance().LookupButtonWord(word, exe, sub, family), 0)
            << testing::PrintToString(std::wstring(word));
        // The set is ordered family, exe, sub, while the lookup fills exe, sub, family; the
        // count() call below must use the same order as this insert.
        shown.insert({family, exe, sub});
    }
    for (const wchar_t* menu : {L"P_DIM2.cvm", L"P_DIM2_m.cvm"}) {
        ModelMenuPanel panel;
        CV_Application::LoadMenuFile(&panel, menu);
        int stateful = 0;
        for (const auto& button : panel.Buttons()) {
            // Stays -1 for a button that is neither radio nor toggle, and such a button is
            // skipped. Toggles count as family 0, so they share the key form of the radio buttons.
            int family = -1;
            if (auto* radio = dynamic_cast<RadioButtonComp*>(button->comp))
                family = radio->GetFamilyId();
            else if (dynamic_cast<ToggleButtonComp*>(button->comp))
                family = 0;
            if (family < 0) continue;
            ++stateful;
            EXPECT_TRUE(shown.count({family, button->comp->GetExeId(), button->comp->GetSubId()}))
                << button->comp->GetExeId() << "/" << button->comp->GetSubId();
        }
        // Guards against an empty pass: without a fixed count, a menu whose buttons all failed the
        // casts would check nothing.
        EXPECT_EQ(stateful, 18);
    }
}

} // namespace
