// The palette's frame: the bar, STARTGED, the documents' nodes, the change
// callback's registration and withdrawal, and the reasons of change reports.
#include <gtest/gtest.h>

#include "GedBar.h"
#include "GedFixture.h"
#include "GedNodes.h"
#include "ed/AcRxApp.h"
#include "ed/aced.h"
#include "ui/WinApp.h"
#include "win/WinFile.h"

namespace {

long OtherEditor(AcApDocument*, AcDbObjectId*, GroupManager::ChangeReason) {
    return 0;
}

using FrameTest = GedTest;

TEST_F(FrameTest, TheBarDocksLeftWithOneNodePerDrawingAndStartgedTogglesIt) {
    CGedBar* bar = Ged()->Bar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->GetWindowTextString(), L"Corvane 2024  Gruppeneditor");
    EXPECT_EQ(bar->DockSide(), AFX_IDW_DOCKBAR_LEFT);
    EXPECT_TRUE(bar->IsWindowVisible());
    ed::session().runCommand(L"STARTGED");
    EXPECT_FALSE(bar->IsWindowVisible());
    // A drawing opened while the bar is hidden still gets its node, and loses it when closed.
    AcApDocument* second = acDocManager->newDocument();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(TreeLines().size(), 2u);
    ed::session().runCommand(L"STARTGED");
    EXPECT_TRUE(bar->IsWindowVisible());
    acDocManager->closeDocument(second);
    ASSERT_EQ(TreeLines().size(), 1u);
    EXPECT_EQ(TreeLines()[0], std::wstring(m_doc->docTitle()) + L" img 0 bold +");
}

TEST_F(FrameTest, TheCallbackIsRegisteredWithTheFirstDrawingAndWithdrawnAtUnload) {
    // Loaded before any drawing, the module registered when the first drawing came.
    EXPECT_EQ(GroupManager::GetRegisteredGed(), &GedGroupChanged);
    acrxDynamicLinker->unloadModule(L"CRVNcvged18");
    EXPECT_EQ(GroupManager::GetRegisteredGed(), nullptr);
    // Another editor registered after the palette keeps its callback when the palette goes.
    ASSERT_TRUE(acrxDynamicLinker->loadModule(L"CRVNcvged18", false));
    EXPECT_EQ(GroupManager::GetRegisteredGed(), &GedGroupChanged);
    GroupManager::RegisterGed(OtherEditor);
    acrxDynamicLinker->unloadModule(L"CRVNcvged18");
    EXPECT_EQ(GroupManager::GetRegisteredGed(), &OtherEditor);
}

TEST_F(FrameTest, ReasonsOfChangeReportsMoveTheTree) {
    const AcDbObjectId motor = Group(L"Motor");
    Expand(L"0");
    ASSERT_EQ(TreeLines().size(), 2u);
    AcDbObjectId id = motor;
    struct Case {
        int reason;
        long result;
        std::vector<std::wstring> tree;
    };
    const std::wstring doc = std::wstring(m_doc->docTitle()) + L" img 0 bold";
    // Reasons that carry no meaning leave the tree as it is.
    for (int reason : {0, 10, 11}) {
        SCOPED_TRACE(reason);
        EXPECT_EQ(GedGroupChanged(m_doc, &id, static_cast<GroupManager::ChangeReason>(reason)), 0);
        EXPECT_EQ(TreeLines(), (std::vector<std::wstring>{doc, L"  Motor img 2"}));
    }
    EXPECT_EQ(GedGroupChanged(m_doc, nullptr, GroupManager::kGroupRenamed), kGedFail);
    // A rename shows the new name; a removal deletes the node.
    ASSERT_EQ(Gm()->SetNewGroupName(motor, L"Antrieb"), Acad::eOk);
    EXPECT_EQ(TreeLines(), (std::vector<std::wstring>{doc, L"  Antrieb img 2"}));
    // Without a document the report acts on the active drawing.
    EXPECT_EQ(GedGroupChanged(nullptr, &id, GroupManager::kGroupChanged), 0);
    EXPECT_EQ(TreeLines(), (std::vector<std::wstring>{doc}));
    EXPECT_EQ(GedGroupChanged(m_doc, &id, GroupManager::kGroupChanged), kGedFail);
    // A rebuilt tree gives the drawing its node again, collapsed.
    AcDbObjectId none;
    EXPECT_EQ(GedGroupChanged(m_doc, &none, GroupManager::kTreeChanged), 0);
    EXPECT_EQ(TreeLines(), (std::vector<std::wstring>{doc + L" +"}));
}

TEST_F(FrameTest, ANewActualGroupIsShownMarkedAndTheMarkFollowsTheActualGroup) {
    const AcDbObjectId motor = Group(L"Motor");
    const AcDbObjectId welle = Group(L"Welle", motor);
    Gm()->SetNewActualGroup(welle, true); // reason 4: with AutoSelect the path opens
    const std::wstring doc = std::wstring(m_doc->docTitle()) + L" img 0 bold";
    EXPECT_EQ(TreeLines(), (std::vector<std::wstring>{doc, L"  Motor img 2", L"    Welle img 3 bold red"}));
    EXPECT_EQ(Page()->Tree().GetSelectedItem(), Item(L"0/0/0"));
    Gm()->SetGroupUp(true);
    EXPECT_EQ(TreeLines(), (std::vector<std::wstring>{doc, L"  Motor img 3 bold red", L"    Welle img 2"}));
    Gm()->SetRootGroup(true);
    EXPECT_EQ(TreeLines(), (std::vector<std::wstring>{doc, L"  Motor img 2", L"    Welle img 2"}));
    EXPECT_EQ(Page()->MarkedActualItem(), nullptr);
}

TEST_F(FrameTest, SavingUnderANewNameRetitlesTheDrawingsNode) {
    const std::wstring path = L"C:\\Zeichnungen\\Pumpe.dwg";
    CreateDirectoryW(L"C:\\Zeichnungen", nullptr);
    m_input.push(path);
    ed::session().runCommand(L"_saveas");
    EXPECT_EQ(Page()->Tree().GetItemText(Item(L"0")), CString(L"Pumpe.dwg"));
}

} // namespace
