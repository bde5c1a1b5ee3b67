// The configurator's property sheet driven by user actions: the closing
// questions, the colour page's apply and the registry it writes.
#include "T2dTestRoot.h"

#include "MainDlg.h"
#include "ed/EdSession.h"
#include "ed/InputSource.h"
#include "ui/MessageBoxLog.h"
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

} // namespace
