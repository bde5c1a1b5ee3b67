// The palette with the mechanical add-on's bridge: the menus name part
// references and offer balloons, and the middle button's part-reference
// actions go through their confirmation to the engine's requests.
#include <gtest/gtest.h>

#include <algorithm>

#include "GedCommon.h"
#include "GedConfiguration.h"
#include "GedFixture.h"
#include "com/ComRuntime.h"
#include "cvacaddb/CVMUtils.h"
#include "ed/AcRxApp.h"
#include "office/OfficePrograms.h"
#include "testsupport/ResetHooks.h"
#include "ui/DialogDriver.h"

namespace {

const cvtest::Reset kGedBridge([] { CCVMUtils::ResetForTests(); });

class BridgeTest : public GedTest {
protected:
    // Loads the add-on as a user would, by a typed expression that the command loop reads. The
    // final TakeSent drops whatever loading has typed, so that the tests see just their own
    // requests.
    void SetUp() override {
        GedTest::SetUp();
        ASSERT_EQ(OleInitialize(nullptr), S_OK);
        // Set only after OLE has started: TearDown also runs when an assertion ends SetUp early,
        // and must not undo a start that failed.
        m_ole = true;
        m_input.push(L"(arxload \"acadm\")");
        ed::session().runCommandLoop();
        const std::vector<std::wstring> apps = acrxDynamicLinker->loadedAppNames();
        ASSERT_NE(std::find(apps.begin(), apps.end(), L"acadm.arx"), apps.end()) << Transcript();
        ASSERT_EQ(Gm()->IsCVMAvailable(0), 1);
        TakeSent();
    }
    void TearDown() override {
        CCVMUtils::ResetForTests();
        GedTest::TearDown();
        if (m_ole) {
            OleUninitialize();
        }
        com::ResetForTests();
        office::ResetForTests();
    }
    // Returns the driver's error text; empty means that the line could be carried out.
    std::wstring Do(const std::wstring& line) {
        std::wstring error;
        ui::Perform(Page()->m_hWnd, line, &error);
        return error;
    }
    bool m_ole = false;
};

TEST_F(BridgeTest, MenusNamePartReferencesAndTheMiddleButtonCreatesThem) {
    const AcDbObjectId motor = Group(L"Motor");
    Expand(L"0");
    ed::session().clearTranscript();
    // The menu waits for a choice, so its answer must be queued before the click; the empty one
    // picks no command.
    m_input.push(L"");
    EXPECT_EQ(Do(L"rclick 200 0/0"), L"");
    std::wstring menu = Transcript().substr(Transcript().rfind(L"[Menu]"));
    for (const wchar_t* item : {L"32790  Teilereferenz bearbeiten", L"32793  Teilereferenz erzeugen",
                                L"32794  Teilereferenz löschen", L"32795  Postionsnummer erzeugen"}) {
        EXPECT_NE(menu.find(item), std::wstring::npos) << testing::PrintToString(std::wstring(item));
    }
    ed::session().clearTranscript();
    m_input.push(L"");
    EXPECT_EQ(Do(L"rclick 200 0"), L"");
    menu = Transcript().substr(Transcript().rfind(L"[Menu]"));
    EXPECT_NE(menu.find(L"32793  Teilereferenz erzeugen"), std::wstring::npos);
    EXPECT_NE(menu.find(L"32794  Teilereferenz löschen"), std::wstring::npos);
    // The middle button with a part-reference action asks first, then sends the request.
    Ged()->Settings()->m_middleMouseAction = L"Teilereferenz erzeugen";
    // Button 6 is Yes and 7 is No, queued ahead because the question blocks the click.
    m_input.push(L"press 6");
    EXPECT_EQ(Do(L"mouse 200 mdown 30 24"), L"");
    // The id is Motor's and not the root's: the tree selects the node under the pointer before it
    // passes the click to the page.
    EXPECT_EQ(TakeSent(), L"\x1B\x1B"
                          L"cv 1008 5 " +
                              GroupIdText(motor) + L" ");
    // Refused, nothing is sent.
    m_input.push(L"press 7");
    EXPECT_EQ(Do(L"mouse 200 mdown 30 24"), L"");
    EXPECT_EQ(TakeSent(), L"");
}

} // namespace
