// The actions of the palette: the request texts they type into the command
// line, the refusals for drawings that are not active, and the checks that
// keep the work list and the command line safe.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "GedCommon.h"
#include "GedFixture.h"
#include "GedNodes.h"
#include "cvacaddb/AcadDb.h"
#include "cvacaddb/CvAccessors.h"

namespace {

using ActionTest = GedTest;

// Expected texts use the same formatter as the requests, so they can't reveal a wrong id format;
// the literals of the first test below pin that format down.
std::wstring Hex(AcDbObjectId id) {
    return GroupIdText(id);
}

TEST(GedRequestText, GroupIdsAreSixteenUpperCaseDigitsAndPathsAreChecked) {
    AcDbObjectId none;
    EXPECT_EQ(GroupIdText(none), L"0000000000000000");
    EXPECT_EQ(IdRequest(L"cv 1003 20 ", none), L"cv 1003 20 0000000000000000 ");
    struct Case {
        std::wstring path;
        bool cv;
        bool ok;
    };
    // Besides the empty path, a quote, a carriage return, a line feed, an escape and a tab are
    // refused. The escape case is written as two literals because a hex escape takes in every hex
    // digit that follows, and the b of the file name is one.
    const Case cases[] = {
        {L"C:\\Symbole\\Motor.dwg", true, true},
        {L"", true, false},
        {L"C:\\a\"b.dwg", true, false},
        {L"C:\\a\rcv 1003 4 arg.dwg", true, false},
        {L"C:\\a\nb.dwg", true, false},
        {L"C:\\a\x1B\x1B"
         L"b.dwg",
         true, false},
        {L"C:\\a\tb.dwg", true, false},
        {std::wstring(129, L'a'), true, true},  // 131 with its quotes
        {std::wstring(130, L'a'), true, false}, // the request command would cut it
        {std::wstring(130, L'a'), false, true}, // the host's insert takes it whole
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.path.size()));
        EXPECT_EQ(IsSendablePath(c.path, c.cv), c.ok);
    }
}

// Runs each action and compares the whole text it typed, so a missing blank, a changed number
// format or a second request fails the case. The drawing of the fixture is the active one here;
// the next test covers the other situation.
TEST_F(ActionTest, EveryActionTypesItsRequestForTheActiveDrawing) {
    const AcDbObjectId motor = Group(L"Motor");
    GedManager& ged = *Ged();
    struct Case {
        const char* what;
        std::function<long()> run;
        std::wstring sent;
    };
    // Two escapes end a command that may be running. The zoom case has none, since its apostrophe
    // makes it a transparent command that may run inside another one.
    const std::wstring esc = L"\x1B\x1B";
    CRVNGroup group(motor, m_doc);
    CRVNDocument doc(m_doc);
    // Requests with a group id end in a blank, those with a quoted path or a point in a line feed.
    // Points are written with ten decimals, zoom corners with six. The part-reference case passes
    // no group but a drawing, and then the id sent is that of the root group, which stands for the
    // whole drawing.
    const Case cases[] = {
        {"actual", [&] { return ged.SetActualGroup(group); }, esc + L"cv 1003 20 " + Hex(motor) + L" "},
        {"switch off", [&] { return ged.SwitchOffActualGroup(doc); }, esc + L"cv 1003 4 arg "},
        {"origin", [&] { return ged.ChangeOrigin(group); }, esc + L"cv 1003 19 " + Hex(motor) + L" "},
        {"move", [&] { return ged.MoveCopyGroup(group, true); },
         esc + L"cv 16 0 arg 0.0000000000,0.0000000000,0.0000000000\n"},
        {"copy", [&] { return ged.MoveCopyGroup(group, false); },
         esc + L"cv 16 1 arg 0.0000000000,0.0000000000,0.0000000000\n"},
        {"limits", [&] { return ged.ZoomLimits(doc); },
         L"'_zoom _w 0.000000,0.000000 420.000000,297.000000 "},
        {"part references", [&] { return ged.CreatePartRefs(nullptr, m_doc, true); },
         esc + L"cv 1008 5 " + Hex(Gm()->GetRootGroupDictId()) + L" "},
        {"tarvix symbol", [&] { return ged.InsertFile(L"C:\\S\\a.tvx", kInsertTvxSymbol); },
         esc + L"cv 1001 1 \"C:\\S\\a.tvx\"\n"},
        {"drawing symbol", [&] { return ged.InsertFile(L"C:\\S\\a.dwg", kInsertDwgSymbol); },
         esc + L"cv 1003 6 \"C:\\S\\a.dwg\"\n"},
        {"block", [&] { return ged.InsertFile(L"C:\\S\\a.dwg", kInsertDwgBlock); },
         esc + L"._-insert \"C:\\S\\a.dwg\"\n"},
        {"open tarvix", [&] { return ged.OpenFile(L"C:\\S\\a.tvx", false); },
         esc + L"cv 1001 0 \"C:\\S\\a.tvx\"\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.run(), 0);
        // TakeSent must also empty what it returns, or the text of one case would show up in the
        // next comparison.
        EXPECT_EQ(TakeSent(), c.sent);
    }
}

TEST_F(ActionTest, GroupActionsOnADrawingThatIsNotActiveAlertAndSendNothing) {
    const AcDbObjectId motor = Group(L"Motor");
    AcApDocument* second = acDocManager->newDocument();
    ASSERT_NE(second, nullptr);
    // The new drawing has to be the active one, for that is what makes m_doc, and the group and
    // drawing nodes built on it below, inactive.
    ASSERT_EQ(acDocManager->mdiActiveDocument(), second);
    GedManager& ged = *Ged();
    CRVNGroup group(motor, m_doc);
    CRVNDocument doc(m_doc);
    struct Case {
        const wchar_t* own;
        std::function<long()> run;
    };
    // Each entry holds the action's own sentence. The work list entry ends in a comma because its
    // sentence runs on into the shared text that follows.
    const Case cases[] = {
        {L"Die aktuelle Gruppe kann nicht geändert werden.", [&] { return ged.SetActualGroup(group); }},
        {L"Die aktuelle Gruppe kann nicht geändert werden.", [&] { return ged.SwitchOffActualGroup(doc); }},
        {L"Der Bezugspunkt der Gruppe kann nicht geändert werden.", [&] { return ged.ChangeOrigin(group); }},
        {L"Diese Gruppe kann nicht verschoben werden.", [&] { return ged.MoveCopyGroup(group, true); }},
        {L"Diese Gruppe kann nicht kopiert werden.", [&] { return ged.MoveCopyGroup(group, false); }},
        {L"Diese Gruppe kann nicht zur Arbeitsliste hinzugefügt werden,",
         [&] { return ged.AddToWorkList(group, true); }},
        {L"Die Elemente der Arbeitsliste können nicht dieser Gruppe zugeordnet werden.",
         [&] { return ged.AssignWorkList(group); }},
        {L"Aufblinken der Gruppe ist nicht möglich.", [&] { return ged.BlinkGroup(&group, true); }},
        {L"Auf diese Gruppe kann nicht gezoomt werden.", [&] { return ged.ZoomGroup(group, 10); }},
        {L"Auf diese Gruppe kann nicht gezoomt werden.", [&] { return ged.ZoomLimits(doc); }},
        {L"Diese Gruppe kann nicht aufgelöst werden.", [&] { return ged.DissolveGroup(group, false); }},
        {L"Diese Gruppe kann nicht in eine Blockreferenz umgewandelt werden.",
         [&] { return ged.DissolveGroup(group, true); }},
        {L"Attribute können nicht editiert werden.", [&] { return ged.EditAttributes(group); }},
        {L"Standardattribute können nicht erzeugt werden.",
         [&] { return ged.CreateDefaultAttributes(&group, nullptr, true); }},
        {L"Attribute können nicht gelöscht werden.",
         [&] { return ged.RemoveAttributes(&group, nullptr, true); }},
        {L"Die Teilereferenz kann nicht bearbeitet werden.", [&] { return ged.EditPartRef(group, 50); }},
        {L"Teilereferenzen können nicht erzeugt werden.",
         [&] { return ged.CreatePartRefs(&group, nullptr, true); }},
        {L"Teilereferenzen können nicht gelöscht werden.",
         [&] { return ged.RemovePartRefs(&group, nullptr, true); }},
        {L"Positionsnummers können nicht erzeugt werden.",
         [&] { return ged.CreateBalloons(group, 50, true); }},
    };
    // The shared second half of the alert. With the opening stars and the action's sentence put
    // before it, the search covers the alert from its first star to its last.
    const std::wstring second124 = L"\nDiese Funktion steht nur für Gruppen der aktiven Zeichnung zur "
                                   L"Verfügung. Bitte zunächst Zeichnung "
                                   L"aktivieren. **";
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.own)));
        // Some neighbouring cases expect the same sentence, such as the two zooms; without
        // clearing, the second would be satisfied by the alert of the first.
        ed::session().clearTranscript();
        EXPECT_EQ(c.run(), kGedFail);
        EXPECT_NE(Transcript().find(L"** " + std::wstring(c.own) + second124), std::wstring::npos)
            << Transcript();
        // Both drawings are checked: a request typed into the active one would act on a drawing
        // the group does not belong to.
        EXPECT_EQ(TakeSent(m_doc), L"");
        EXPECT_EQ(TakeSent(second), L"");
    }
    // Renaming needs no active drawing; moving in the tree fails without a word.
    ed::session().clearTranscript();
    EXPECT_EQ(ged.RenameGroup(group, L"Antrieb"), 0);
    // Built anew from the id, so the check does not rest on what the node made before the rename
    // still holds.
    CRVNGroup renamed(motor, m_doc);
    EXPECT_EQ(renamed.GetName(), L"Antrieb");
    EXPECT_EQ(ged.MoveGroupInTree(renamed, nullptr), kGedFail);
    EXPECT_EQ(Transcript().find(L"**"), std::wstring::npos) << Transcript();
}

TEST_F(ActionTest, ARefusedWorkListRequestLeavesTheListAsItWas) {
    const AcDbObjectId motor = Group(L"Motor");
    const AcDbObjectId pumpe = Group(L"Pumpe");
    // Motor becomes the actual group while Pumpe stands beside it, which puts Pumpe outside. The
    // line appended next is the one entry that must survive the refusal.
    Gm()->SetNewActualGroup(motor, false);
    const AcDbObjectId kept = Line(50);
    AcDbObjectIdArray list;
    list.append(kept);
    TheAcadDb(m_doc)->AddToWorkList(&list);
    CRVNGroup outside(pumpe, m_doc);
    ed::session().clearTranscript();
    // This refusal returns 0, as success does, so the alert and the unchanged list are what tells
    // the two apart.
    EXPECT_EQ(Ged()->AddToWorkList(outside, true), 0);
    EXPECT_NE(Transcript().find(
                  L"** Es können nur Elemente der aktuellen Gruppe zur Arbeitsliste hinzugefügt werden. **"),
              std::wstring::npos);
    AcDbObjectIdArray* after = TheAcadDb(m_doc)->GetWorkListEntities();
    ASSERT_NE(after, nullptr);
    ASSERT_EQ(after->length(), 1);
    EXPECT_EQ((*after)[0], kept);
    // A group inside the actual group replaces the list with the new flag.
    const AcDbObjectId welle = Group(L"Welle", motor);
    // Welle lies under Motor, the actual group, and is therefore accepted.
    CRVNGroup inside(welle, m_doc);
    EXPECT_EQ(Ged()->AddToWorkList(inside, true), 0);
    after = TheAcadDb(m_doc)->GetWorkListEntities();
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(after->length(), 1);
    // The length is 1 before and after, so only the id shows that the old entry was replaced;
    // appending would have given 2.
    EXPECT_NE((*after)[0], kept);
}

// The first path would close its own quote and type ERASE as a new command, the second holds a
// carriage return. The third is too long: 3 + 140 + 4 = 147 characters, 149 with its quotes, where
// 131 is the most a request takes.
TEST_F(ActionTest, AFilePathThatWouldTypeItsOwnInputIsRefused) {
    for (const std::wstring& path : {std::wstring(L"C:\\a\"\nERASE ALL.dwg"), std::wstring(L"C:\\a\rb.tvx"),
                                     L"C:\\" + std::wstring(140, L'x') + L".dwg"}) {
        ed::session().clearTranscript();
        EXPECT_EQ(Ged()->InsertFile(path, kInsertDwgSymbol), kGedFail);
        EXPECT_EQ(Ged()->OpenFile(path, false), kGedFail);
        EXPECT_EQ(TakeSent(), L"");
        EXPECT_NE(Transcript().find(L"** Der Dateiname enthält unzulässige Zeichen oder ist zu lang:"),
                  std::wstring::npos);
    }
}

// Welle lies under Motor and is the actual group. Copying puts a group into the actual one, so a
// copy of Motor would land inside Motor itself, and dissolving Motor would take away the parent of
// the actual group.
TEST_F(ActionTest, AncestorsOfTheActualGroupAreNotCopiedOrDissolved) {
    const AcDbObjectId motor = Group(L"Motor");
    const AcDbObjectId welle = Group(L"Welle", motor);
    Gm()->SetNewActualGroup(welle, false);
    CRVNGroup parent(motor, m_doc);
    ed::session().clearTranscript();
    EXPECT_EQ(Ged()->MoveCopyGroup(parent, false), kGedFail);
    EXPECT_NE(Transcript().find(L"** Diese Gruppe kann nicht in die aktuelle Gruppe kopiert werden. **"),
              std::wstring::npos);
    EXPECT_EQ(Ged()->DissolveGroup(parent, false), kGedFail);
    EXPECT_NE(
        Transcript().find(L"** Diese Gruppe kann nicht aufgelöst werden. Bitte zunächst aktuelle Gruppe "
                          L"wechseln. **"),
        std::wstring::npos);
    // Checked before the permitted move below, which types a request of its own.
    EXPECT_EQ(TakeSent(), L"");
    // Moving the ancestor is allowed; dissolving the actual group itself too (its parent becomes actual).
    EXPECT_EQ(Ged()->MoveCopyGroup(parent, true), 0);
    // With false the group is dissolved, with true it would become a block reference. Afterwards
    // the old id must no longer give a valid group, and Motor, the parent, must have become the
    // actual one.
    CRVNGroup actual(welle, m_doc);
    EXPECT_EQ(Ged()->DissolveGroup(actual, false), 0);
    EXPECT_FALSE(CRVNGroup(welle, m_doc).IsValid());
    EXPECT_EQ(Gm()->GetActualGroupDictId(), motor);
}

} // namespace
