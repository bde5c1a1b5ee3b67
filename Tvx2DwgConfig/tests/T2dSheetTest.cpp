// The configurator's property sheet driven by user actions: the closing
// questions, the colour page's apply and the registry it writes.
#include "T2dTestRoot.h"

#include "MainDlg.h"
#include "ed/EdSession.h"
#include "ed/InputSource.h"
#include "ui/MessageBoxLog.h"
#include "win/ShellState.h"
#include "win/WinWindow.h"

namespace {

class T2dSheet : public T2dTestRoot {
protected:
    void SetUp() override {
        T2dTestRoot::SetUp();
        win::ResetWindowsForTests();
        ed::session().pushInput(&m_input);
        ui::ClearMessageBoxLog();
    }
    void TearDown() override {
        ed::session().popInput(&m_input);
        T2dTestRoot::TearDown();
    }
    static std::string ValueOf(const std::string& key, const std::string& name) {
        for (const Value& v : Values(key))
            if (v.name == name) return v.data.substr(0, v.data.find('\0'));
        return "<none>";
    }
    ed::QueueInput m_input;
};

TEST_F(T2dSheet, ClosingFlowsWriteTheRegistryOnlyWhenAnswered) {
    struct Case {
        const char* what;
        std::vector<const wchar_t*> lines;
        std::string pen12;
    };
    const Case cases[] = {
        {"empty input cancels", {}, "<none>"},
        {"applied, OK, Yes, Yes", {L"set 1039 12", L"select 1028 3", L"apply", L"ok", L"Yes", L"Yes"}, "3"},
        {"applied, OK, No", {L"set 1039 12", L"select 1028 3", L"apply", L"ok", L"No"}, "<none>"},
        // Edits that were not applied are applied before the question.
        {"not applied, OK, Yes, Yes", {L"set 1039 12", L"select 1028 3", L"ok", L"Yes", L"Yes"}, "3"},
        {"applied, Cancel, No", {L"set 1039 12", L"select 1028 3", L"apply", L"cancel", L"No"}, "<none>"},
        {"applied, Cancel, Cancel: stays open",
         {L"set 1039 12", L"select 1028 3", L"apply", L"cancel", L"Cancel", L"ok", L"Yes", L"Yes"},
         "3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const char* key : {"Color\\Pen", "Color\\LineWeight"})
            if (HKEY k = Open(key)) {
                RegDeleteValueA(k, "12");
                RegCloseKey(k);
            }
        for (const wchar_t* l : c.lines)
            m_input.push(l);
        {
            CConfiguratorApp app;
            app.InitInstance();
        }
        EXPECT_EQ(Values("Color\\Pen").size(), c.pen12 == "<none>" ? 8u : 9u);
        EXPECT_EQ(ValueOf("Color\\Pen", "12"), c.pen12);
        // The lineweight is paired with the pen by its number.
        EXPECT_EQ(ValueOf("Color\\LineWeight", "12") == "<none>", c.pen12 == "<none>");
    }
}

TEST_F(T2dSheet, ACancelledSaveKeepsTheSheetOpenAndStopsTheLoad) {
    // The file dialog cancelled (the input ends there): the sheet is still
    // open, so closing it asks once more; a load did not happen, so the
    // applied change is still unsaved when the sheet closes.
    const std::vector<std::vector<const wchar_t*>> cases = {
        {L"set 1039 12", L"select 1028 3", L"apply", L"cancel", L"Yes"},
        {L"set 1039 12", L"select 1028 3", L"apply", L"mouse . rdown 2 2", L"choose 32771", L"Yes"},
    };
    for (const auto& lines : cases) {
        SCOPED_TRACE(testing::PrintToString(std::vector<std::wstring>(lines.begin(), lines.end())));
        ui::ClearMessageBoxLog();
        for (const wchar_t* l : lines)
            m_input.push(l);
        {
            CConfiguratorApp app;
            app.InitInstance();
        }
        int asked = 0;
        for (const ui::MessageBoxRecord& r : ui::MessageBoxLog())
            asked += r.text == L"Möchten Sie die aktuelle Konfiguration speichern?";
        EXPECT_EQ(asked, 2);
        EXPECT_EQ(ValueOf("Color\\Pen", "12"), "<none>");
    }
}

TEST_F(T2dSheet, HelpOpensTheHelpFileAtTheActivePagesTopic) {
    win::ClearShellRequests();
    for (const wchar_t* l : {L"help", L"tab 2", L"help"})
        m_input.push(l);
    {
        CConfiguratorApp app;
        app.InitInstance();
    }
    std::vector<std::wstring> topics;
    for (const win::ShellRequest& r : win::ShellRequests())
        if (r.verb == L"help") {
            EXPECT_EQ(r.file, L".\\..\\doc\\Tvx2DwgConfig.HLP>wnd1");
            topics.push_back(r.parameters);
        }
    // The framework's topic of a dialog: 0x20000 plus its template id (130 "Farben", 155 "Bemaßungen").
    EXPECT_EQ(topics, (std::vector<std::wstring>{L"1 131202", L"1 131227"}));
}

TEST_F(T2dSheet, LineweightsArePairedWithPensByNumber) {
    // A tree whose lineweights enumerate pen 1 last and lack pen 20.
    {
        CConfiguratorApp app;
        app.InitInstance();
    }
    HKEY key = Open("Color\\LineWeight");
    ASSERT_NE(key, nullptr);
    RegDeleteValueA(key, "1");
    RegSetValueExA(key, "1", 0, REG_SZ, reinterpret_cast<const BYTE*>("10"), 3);
    RegCloseKey(key);
    key = Open("Color\\Pen");
    ASSERT_NE(key, nullptr);
    RegSetValueExA(key, "20", 0, REG_SZ, reinterpret_cast<const BYTE*>("9"), 2);
    RegCloseKey(key);

    for (const wchar_t* l : {L"show", L"set 1039 4", L"select 1028 3", L"apply", L"ok", L"Yes", L"Yes"})
        m_input.push(l);
    {
        CConfiguratorApp app;
        app.InitInstance();
    }
    const std::wstring& shown = ed::session().transcript();
    EXPECT_NE(shown.find(L"0  1 | 1 | 10\n"), std::wstring::npos) << std::string(shown.begin(), shown.end());
    EXPECT_NE(shown.find(L"1  2 | 5 | 35\n"), std::wstring::npos);
    EXPECT_NE(shown.find(L"8  20 | 9 | \n"), std::wstring::npos);
    EXPECT_EQ(ValueOf("Color\\LineWeight", "1"), "10");
    EXPECT_EQ(ValueOf("Color\\LineWeight", "2"), "35");
    EXPECT_EQ(ValueOf("Color\\Pen", "4"), "3");
}

} // namespace
