/*
 * Checks how the configuration object turns Forth words, environment variables and installation
 * defaults into paths, menu names, button ids and colours. Most tests define words through the
 * fixture's Forth helper and then ask the one shared UIConfiguration instance, which sees words
 * defined or changed after it was first fetched. Errors are counted through the reports that the
 * fixture records.
 */
#include "q9z4ui/UIConfiguration.h"

#include "cvacaddb/CvAcadDbConfig.h"
#include "PanelFixture.h"
#include "win/Environment.h"

namespace {

using paneltest::PanelTest;

class UIConfigurationTest : public PanelTest {};

TEST_F(UIConfigurationTest, ResolveFileAlongPathsAndPrefixes) {
    WriteFile(L"C:\\two\\std.cvm", "x");
    // This odd name is what the second row finds: "C:\two" and "std.cvm" are joined as they stand.
    WriteFile(L"C:\\twostd.cvm", "x");
    Forth(": TARVIX_PATH \"/tv/\" ;\n: CADMIN_PATH \"/adm/\" ;\n: TARVIX_SYMBOL_PATH \"/sym\" ;");
    UIConfiguration& cfg = UIConfiguration::Instance();
    struct Row {
        const wchar_t* name;
        const wchar_t* path;
        const wchar_t* expected;
    } rows[] = {
        {L"std.cvm", L"C:\\one\\;C:\\two\\", L"C:\\two\\std.cvm"}, // the second element holds it
        {L"std.cvm", L"C:\\one;C:\\two", L"C:\\twostd.cvm"},       // joined without separator
        {L"none.cvm", L"C:\\one\\;C:\\two\\", L""},
        {L"!/x.cvm", L"", L"/adm/x.cvm"},
        {L"$\\x.cvm", L"", L"/tv/x.cvm"},
        {L"$x.cvm", L"", L"/tv/x.cvm"},
        {L"~/a.sym", L"", L"/sym/a.sym"}, // the path does not end with "/": nothing dropped
        {L"/abs/x.cvm", L"", L"/abs/x.cvm"},
        {L"D:\\abs\\x.cvm", L"", L"D:\\abs\\x.cvm"},
    };
    // A prefix is replaced by its path, and a separator is dropped where two would meet: "/adm/"
    // and "/x.cvm" give "/adm/x.cvm". "$x.cvm" has none to drop.
    for (const Row& r : rows)
        EXPECT_EQ(cfg.ResolveFile(r.name, r.path), r.expected) << r.name << " in " << r.path;
    EXPECT_EQ(cfg.ResolveFile(L"/abs", nullptr), L"");
    // Without MENU_PATH no menu resolves, not even an absolute one.
    EXPECT_EQ(cfg.GetMenuPath(), nullptr);
    EXPECT_EQ(cfg.ResolveMenuFile(L"/abs/x.cvm"), L"");
}

TEST_F(UIConfigurationTest, MenuPrefixFollowsAppendPathMenu) {
    Forth(": MENU_PATH \"C:\\\\m\\\\\" ;\n: CADMIN_PATH \"/adm/\" ;");
    UIConfiguration& cfg = UIConfiguration::Instance();
    // By default "menu/" goes between the path and the name; setting APPEND_PATH_MENU to 0 leaves
    // it out.
    EXPECT_EQ(cfg.ResolveMenuFile(L"!std.cvm"), L"/adm/menu/std.cvm");
    Forth("0 APPEND_PATH_MENU !");
    EXPECT_EQ(cfg.ResolveMenuFile(L"!std.cvm"), L"/adm/std.cvm");
}

TEST_F(UIConfigurationTest, ExpandPathTable) {
    SetEnvironmentVariableW(L"CVTESTVAR", L"/var/x");
    UIConfiguration& cfg = UIConfiguration::Instance();
    const std::wstring ia = TheConfigMgr()->ProductInstPath();
    ASSERT_FALSE(ia.empty());
    struct Row {
        const wchar_t* text;
        std::wstring expected;
        bool alert;
    } rows[] = {
        {L"%IA%lib\\", ia + L"lib\\", false},
        {L"a%CVTESTVAR%b", L"a/var/xb", false},
        {L"%NOT_SET_ANYWHERE%x", L"x", false},
        {L"plain", L"plain", false},
        {L"a%IA", L"", true},
    };
    // An unset variable expands to nothing without a report, while a percent sign that is never
    // closed empties the result and gives one report. The reports are cleared in each round so
    // that the count belongs to that row, and "old" shows that the output is replaced, not
    // appended to.
    for (const Row& r : rows) {
        m_reports.clear();
        std::wstring out = L"old";
        cfg.ExpandPath(r.text, out, L"MENU_PATH");
        EXPECT_EQ(out, r.expected) << r.text;
        EXPECT_EQ(m_reports.size(), r.alert ? 1u : 0u) << r.text;
    }
    std::wstring out = L"old";
    cfg.ExpandPath(nullptr, out, L"X");
    EXPECT_EQ(out, L"");
    // Long results arrive whole.
    const std::wstring longText(3000, L'a');
    // The result is far longer than MAX_PATH, so a fixed path buffer would cut it.
    cfg.ExpandPath((longText + L"%IA%").c_str(), out, L"X");
    EXPECT_EQ(out, longText + ia);
}

TEST_F(UIConfigurationTest, TextWordsDefaultsAndStartMenus) {
    UIConfiguration& cfg = UIConfiguration::Instance();
    EXPECT_EQ(cfg.GetStartMainMenu(), L"std.cvm");
    EXPECT_EQ(cfg.GetStartSubMenu(), L"P_DIM2.cvm");
    EXPECT_STREQ(cfg.GetTvxPath(), L"/usr/Tarvix/");
    EXPECT_STREQ(cfg.GetAdminPath(), L"/usr/cadmin/Tarvix/");
    EXPECT_STREQ(cfg.GetHelpViewer(), L"IExplorer.exe");
    EXPECT_EQ(cfg.GetTooltipDelay(), 1000);
    EXPECT_EQ(cfg.GetAppendPathMenu(), 1);

    // "auto" and a name without the menu extension give the default, and a leading "auto" is cut
    // off a full name.
    struct Row {
        const char* text;
        const wchar_t* expected;
    } rows[] = {
        {"auto", L"std.cvm"}, {"abc", L"std.cvm"}, {"autostd.cvm", L"std.cvm"}, {"mine.cvm", L"mine.cvm"}};
    for (const Row& r : rows) {
        // Each round defines the word again, and the newest definition counts.
        Forth(std::string(": START_MAIN_MENU \"") + r.text + "\" ;");
        EXPECT_EQ(cfg.GetStartMainMenu(), r.expected) << r.text;
    }
    Forth("500 TOOLTIP_DELAY ! 1 SHOW_TOOLTIPS !");
    EXPECT_EQ(cfg.GetTooltipDelay(), 500);
    EXPECT_EQ(cfg.GetShowTooltips(), 1);
}

TEST_F(UIConfigurationTest, LookupButtonWordAndColours) {
    Forth(": SYNC_ORTHO 0 5 20 ;\n: FAM_ARROW 3 6 1006 ;");
    UIConfiguration& cfg = UIConfiguration::Instance();
    // The start value 9 shows that a family of 0 is really written.
    int exe = 0, sub = 0, fam = 9;
    EXPECT_EQ(cfg.LookupButtonWord(L"SYNC_ORTHO", exe, sub, fam), 0);
    // The word leaves three numbers on the stack and the last is the exe id, so 0 5 20 reads as
    // family 0, sub id 5 and exe id 20.
    EXPECT_EQ((std::vector<int>{exe, sub, fam}), (std::vector<int>{20, 5, 0}));
    EXPECT_EQ(cfg.LookupButtonWord(L"FAM_ARROW", exe, sub, fam), 0);
    EXPECT_EQ((std::vector<int>{exe, sub, fam}), (std::vector<int>{1006, 6, 3}));
    EXPECT_EQ(cfg.LookupButtonWord(L"NO_SUCH_WORD", exe, sub, fam), 1);
    EXPECT_EQ(exe, -1);
    EXPECT_EQ(sub, -1);

    EXPECT_EQ(cfg.GetColor(0), 0xFFFFFFu);
    EXPECT_EQ(cfg.GetColor(1), 0u);
    cfg.SetColor(7, 0x123456);
    EXPECT_EQ(cfg.GetColor(7), 0x123456u);
    m_reports.clear();
    // Both indexes lie outside the table, and each call gives one report.
    cfg.SetColor(256, 1);
    cfg.SetColor(-1, 1);
    EXPECT_EQ(m_reports.size(), 2u);
}

} // namespace
