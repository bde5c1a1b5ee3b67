// The group tree: loading level by level, the branches opened again, the
// marks of deleted nodes, dissolving, refreshing, moves by dragging, the
// menus, the double click, the middle button and label editing.
#include <gtest/gtest.h>

#include "GedCommon.h"
#include "GedConfiguration.h"
#include "GedFixture.h"
#include "GedNodes.h"
#include "ui/DialogDriver.h"

namespace {

using TreeTest = GedTest;

std::wstring Perform(CWnd* window, const std::wstring& line) {
    std::wstring error;
    ui::Perform(window->m_hWnd, line, &error);
    return error;
}

TEST_F(TreeTest, BranchesLoadSortedAndOpeningAgainNeitherLosesNorDoublesChildren) {
    const AcDbObjectId pumpe = Group(L"Pumpe");
    const AcDbObjectId motor = Group(L"motor");
    Group(L"Welle", motor);
    Group(L"Leer", AcDbObjectId(), true); // no members and no children: no node
    const std::wstring doc = std::wstring(m_doc->docTitle()) + L" img 0 bold";
    EXPECT_EQ(TreeLines(), (std::vector<std::wstring>{doc + L" +"}));
    Expand(L"0");
    Expand(L"0/0");
    const std::vector<std::wstring> open{doc, L"  motor img 2", L"    Welle img 2", L"  Pumpe img 2"};
    EXPECT_EQ(TreeLines(), open);
    for (int round = 0; round < 2; ++round) {
        Collapse(L"0");
        Expand(L"0");
        EXPECT_EQ(TreeLines(), open);
    }
    // A group that got members since shows when its branch is opened again; one that left goes.
    const AcDbObjectId leer = Gm()->GetRootGroupDictId();
    (void)leer;
    AcDbObjectIdArray ids;
    ids.append(Line(5));
    Gm()->ClearNewEntities();
    const AcDbObjectId late = Group(L"Anker", AcDbObjectId(), true);
    ASSERT_EQ(Gm()->AssignEntitiesToGroup(ids, late), Acad::eOk);
    AcDbObjectIdArray gone;
    gone.append(pumpe);
    ASSERT_EQ(Gm()->MoveGroupDicts(gone, motor), Acad::eOk);
    Collapse(L"0");
    Expand(L"0");
    EXPECT_EQ(TreeLines(),
              (std::vector<std::wstring>{doc, L"  Anker img 2", L"  motor img 2", L"    Welle img 2"}));
}

TEST_F(TreeTest, ADeletedActualNodeIsForgottenAndNotMarkedAgain) {
    const AcDbObjectId motor = Group(L"Motor");
    Group(L"Pumpe");
    Gm()->SetNewActualGroup(motor, true);
    ASSERT_NE(Page()->MarkedActualItem(), nullptr);
    AcDbObjectId id = motor;
    EXPECT_EQ(GedGroupChanged(m_doc, &id, GroupManager::kGroupChanged), 0);
    EXPECT_EQ(Page()->MarkedActualItem(), nullptr);
    // The next report re-marks from the tree as it is; the node that took the old handle's place is
    // untouched.
    Gm()->SetRootGroup(true);
    const std::wstring doc = std::wstring(m_doc->docTitle()) + L" img 0 bold";
    EXPECT_EQ(TreeLines(), (std::vector<std::wstring>{doc, L"  Pumpe img 2"}));
}

TEST_F(TreeTest, DissolvingMovesTheChildrenUpWithTheirOpenBranches) {
    const AcDbObjectId motor = Group(L"Motor");
    const AcDbObjectId welle = Group(L"Welle", motor);
    Group(L"Lager", welle);
    const AcDbObjectId achse = Group(L"Achse", motor);
    Group(L"Bolzen", achse);
    Expand(L"0");
    Expand(L"0/0");
    Expand(L"0/0/0"); // Achse open, Welle closed
    CRVNGroup group(motor, m_doc);
    ASSERT_EQ(Ged()->DissolveGroup(group, false), 0);
    const std::wstring doc = std::wstring(m_doc->docTitle()) + L" img 0 bold";
    EXPECT_EQ(TreeLines(),
              (std::vector<std::wstring>{doc, L"  Achse img 2", L"    Bolzen img 2", L"  Welle img 2 +"}));
    Expand(L"0/1");
    EXPECT_EQ(TreeLines(), (std::vector<std::wstring>{doc, L"  Achse img 2", L"    Bolzen img 2",
                                                      L"  Welle img 2", L"    Lager img 2"}));
}

// A new group and a group looked for come to the top of the view, as far as
// the lines below them allow.
TEST_F(TreeTest, ANewOrSoughtGroupIsScrolledToTheTop) {
    ASSERT_NE(Ged()->Settings(), nullptr);
    Ged()->Settings()->m_autoSelect = 1;
    std::vector<AcDbObjectId> groups;
    for (const wchar_t* name : {L"A1", L"A2", L"A3", L"A4", L"A5", L"A6", L"A7", L"A8"}) {
        groups.push_back(Group(name));
    }
    Expand(L"0");
    TTreeCtrl& tree = Page()->Tree();
    tree.MoveWindow(0, 0, 200, 56); // three lines inside the border
    ASSERT_EQ(tree.GetVisibleCount(), 3u);
    ASSERT_EQ(tree.GetFirstVisibleItem(), Item(L"0"));
    // Lines: the drawing, A1 to A4, A45 (new), A5 to A8. The report of the new group comes once
    // it has its members.
    AcDbObjectId a45 = Group(L"A45");
    EXPECT_EQ(GedGroupChanged(m_doc, &a45, GroupManager::kGroupCreated), 0);
    EXPECT_EQ(tree.GetItemText(tree.GetSelectedItem()), L"A45");
    EXPECT_EQ(tree.GetFirstVisibleItem(), Item(L"0/4"));
    AcDbObjectId a6 = groups[5];
    EXPECT_EQ(GedGroupChanged(m_doc, &a6, GroupManager::kGroupToFind), 0);
    EXPECT_EQ(tree.GetFirstVisibleItem(), Item(L"0/6"));
    // A8 is the last line: the view ends with it.
    AcDbObjectId a8 = groups[7];
    EXPECT_EQ(GedGroupChanged(m_doc, &a8, GroupManager::kGroupToFind), 0);
    EXPECT_EQ(tree.GetFirstVisibleItem(), Item(L"0/6"));
    EXPECT_EQ(tree.GetSelectedItem(), Item(L"0/8"));
}

TEST_F(TreeTest, AGroupReportedWhileEmptyShowsOnceItHasMembersWhereverItsParentWasOpened) {
    const std::wstring doc = std::wstring(m_doc->docTitle()) + L" img 0 bold";
    const auto fill = [this](AcDbObjectId group) {
        AcDbObjectIdArray ids;
        ids.append(Line());
        Gm()->ClearNewEntities();
        ASSERT_EQ(Gm()->AssignEntitiesToGroup(ids, group), Acad::eOk);
    };
    // Opened with nothing to show, the drawing's node stays closed and can be opened again.
    Expand(L"0");
    EXPECT_EQ(TreeLines(), (std::vector<std::wstring>{doc + L" +"}));
    AcDbObjectId teile = Group(L"Teile", AcDbObjectId(), true);
    EXPECT_EQ(GedGroupChanged(m_doc, &teile, GroupManager::kGroupCreated), 0);
    fill(teile);
    Expand(L"0");
    EXPECT_EQ(TreeLines(), (std::vector<std::wstring>{doc, L"  Teile img 2"}));
    // One level down: the group's node was opened while it had no child group.
    Expand(L"0/0");
    Gm()->SetNewActualGroup(teile, false);
    AcDbObjectId welle = Group(L"Welle", teile, true);
    GedGroupChanged(m_doc, &welle, GroupManager::kGroupCreated); // no node for it yet
    EXPECT_EQ(TreeLines(), (std::vector<std::wstring>{doc, L"  Teile img 3 bold red +"}));
    fill(welle);
    Expand(L"0/0");
    EXPECT_EQ(TreeLines(), (std::vector<std::wstring>{doc, L"  Teile img 3 bold red", L"    Welle img 2"}));
    // The drawing's node open with a group under it: the branch closes, and opened again it
    // shows the new group beside the others, their open branches kept.
    Gm()->SetNewActualGroup(Gm()->GetRootGroupDictId(), false);
    AcDbObjectId rest = Group(L"Rest", AcDbObjectId(), true);
    GedGroupChanged(m_doc, &rest, GroupManager::kGroupCreated);
    EXPECT_EQ(TreeLines(), (std::vector<std::wstring>{doc + L" +"}));
    fill(rest);
    Expand(L"0");
    EXPECT_EQ(TreeLines(),
              (std::vector<std::wstring>{doc, L"  Rest img 2", L"  Teile img 2", L"    Welle img 2"}));
}

TEST_F(TreeTest, RefreshRebuildsTheBranchOfTheSelectedGroup) {
    const AcDbObjectId motor = Group(L"Motor");
    const AcDbObjectId welle = Group(L"Welle", motor);
    Expand(L"0");
    Expand(L"0/0");
    Page()->Tree().SelectItem(Item(L"0/0/0"));
    // A group made behind the tree's back shows after F5.
    Group(L"Lager", motor);
    EXPECT_EQ(Perform(Page(), L"key 200 116"), L"");
    const std::wstring doc = std::wstring(m_doc->docTitle()) + L" img 0 bold";
    EXPECT_EQ(TreeLines(),
              (std::vector<std::wstring>{doc, L"  Motor img 2", L"    Lager img 2", L"    Welle img 2"}));
    EXPECT_EQ(Page()->Tree().GetItemData(Page()->Tree().GetSelectedItem()),
              static_cast<DWORD_PTR>(welle.asOldId()));
    // On a drawing's node the whole drawing is read again.
    Page()->Tree().SelectItem(Item(L"0"));
    EXPECT_EQ(Page()->RefreshSelected(), 0);
    EXPECT_EQ(TreeLines(), (std::vector<std::wstring>{doc + L" +"}));
    Page()->Tree().SelectItem(nullptr);
    EXPECT_EQ(Page()->RefreshSelected(), kGedFail);
}

TEST_F(TreeTest, MovesOntoThemselvesTheirBranchTheirParentOrAnotherDrawingAreRefused) {
    const AcDbObjectId motor = Group(L"Motor");
    const AcDbObjectId welle = Group(L"Welle", motor);
    const AcDbObjectId pumpe = Group(L"Pumpe");
    Expand(L"0");
    Expand(L"0/0");
    // Lines: 0 drawing, 1 Motor, 2 Welle, 3 Pumpe (16 pixels each).
    const auto at = [](int line) { return CPoint(30, line * 16 + 8); };
    CRVNGroup m(motor, m_doc);
    CRVNGroup w(welle, m_doc);
    const std::vector<std::wstring> before = TreeLines();
    EXPECT_EQ(Page()->MoveGroupNode(&m, at(1)), kGedFail); // itself
    EXPECT_EQ(Page()->MoveGroupNode(&m, at(2)), kGedFail); // its own child
    EXPECT_EQ(Page()->MoveGroupNode(&w, at(1)), kGedFail); // its parent
    EXPECT_EQ(Page()->MoveGroupNode(&m, at(9)), kGedFail); // nowhere
    EXPECT_EQ(TreeLines(), before);
    // Welle goes under Pumpe, in the drawing and in the tree.
    EXPECT_EQ(Page()->MoveGroupNode(&w, at(3)), 0);
    CRVNGroup moved(welle, m_doc);
    EXPECT_EQ(moved.GetParentId(), pumpe);
    const std::wstring doc = std::wstring(m_doc->docTitle()) + L" img 0 bold";
    EXPECT_EQ(TreeLines(), (std::vector<std::wstring>{doc, L"  Motor img 2", L"  Pumpe img 2 +"}));
    // A group of another drawing cannot be dropped here.
    AcApDocument* second = acDocManager->newDocument();
    const AcDbObjectId other = Group(L"Fremd");
    CRVNGroup foreign(other, second);
    Expand(L"1");
    EXPECT_EQ(Page()->MoveGroupNode(&foreign, at(1)), kGedFail);
    // Copying inside the editor is refused with a message.
    ed::session().clearTranscript();
    EXPECT_EQ(Ged()->DropGroupOnTree(foreign, DROPEFFECT_COPY, at(1)), kGedFail);
    EXPECT_NE(
        Transcript().find(L"** Kopieren von Gruppen innerhalb des Gruppeneditors ist nicht möglich. **"),
        std::wstring::npos);
}

TEST_F(TreeTest, TheMenusRunTheirActionsAndAGroupCommandOnADrawingDoesNothing) {
    const AcDbObjectId motor = Group(L"Motor");
    Expand(L"0");
    m_input.push(L"choose 32768");
    EXPECT_EQ(Perform(Page(), L"rclick 200 0/0"), L"");
    EXPECT_EQ(TakeSent(), L"\x1B\x1B"
                          L"cv 1003 20 " +
                              GroupIdText(motor) + L" ");
    // Without the mechanical bridge the group menu has no balloons and keeps its attribute texts.
    const std::wstring menu = Transcript().substr(Transcript().rfind(L"[Menu]"));
    EXPECT_NE(menu.find(L"32790  Attribute ändern"), std::wstring::npos);
    EXPECT_EQ(menu.find(L"32795"), std::wstring::npos);
    m_input.push(L"choose 32769");
    EXPECT_EQ(Perform(Page(), L"rclick 200 0"), L"");
    Page()->Tree().SelectItem(Item(L"0"));
    Page()->RunCommand(32789); // change the origin: a group command
    EXPECT_EQ(TakeSent(), L"");
    // Right-clicking off the nodes shows no menu.
    ed::session().clearTranscript();
    EXPECT_EQ(Perform(Page(), L"rclick 200"), L"");
    EXPECT_EQ(Transcript().find(L"[Menu]"), std::wstring::npos);
}

TEST_F(TreeTest, DoubleClickAndMiddleButtonRunTheChosenActions) {
    const AcDbObjectId motor = Group(L"Motor");
    Expand(L"0");
    // Double click: actual (on by default), then zoom when asked.
    EXPECT_EQ(Perform(Page(), L"dblclick 200 0/0"), L"");
    EXPECT_EQ(TakeSent(), L"\x1B\x1B"
                          L"cv 1003 20 " +
                              GroupIdText(motor) + L" ");
    // The middle button runs the action named in the settings on the node under the pointer.
    CCrvnGedConfiguration* settings = Ged()->Settings();
    settings->m_middleMouseAction = L"Bezugspunkt ändern";
    EXPECT_EQ(Perform(Page(), L"mouse 200 mdown 30 24"), L"");
    EXPECT_EQ(TakeSent(), L"\x1B\x1B"
                          L"cv 1003 19 " +
                              GroupIdText(motor) + L" ");
    settings->m_middleMouseAction = L"";
    EXPECT_EQ(Perform(Page(), L"mouse 200 mdown 30 24"), L"");
    EXPECT_EQ(TakeSent(), L"");
}

TEST_F(TreeTest, LabelEditsRenameGroupsButNotDrawingsOrToNothing) {
    const AcDbObjectId motor = Group(L"Motor");
    Expand(L"0");
    EXPECT_EQ(Perform(Page(), L"rename 200 0/0 Antrieb"), L"");
    EXPECT_EQ(CRVNGroup(motor, m_doc).GetName(), L"Antrieb");
    EXPECT_EQ(Page()->Tree().GetItemText(Item(L"0/0")), CString(L"Antrieb"));
    EXPECT_EQ(Perform(Page(), L"rename 200 0/0"), L"");
    EXPECT_EQ(CRVNGroup(motor, m_doc).GetName(), L"Antrieb");
    EXPECT_EQ(Page()->Tree().GetItemText(Item(L"0/0")), CString(L"Antrieb"));
    const CString title = Page()->Tree().GetItemText(Item(L"0"));
    EXPECT_EQ(Perform(Page(), L"rename 200 0 Neu"), L"");
    EXPECT_EQ(Page()->Tree().GetItemText(Item(L"0")), title);
}

} // namespace
