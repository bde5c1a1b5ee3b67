// Part references of groups and the add-on's balloons, parts list and bill
// of materials, against the host's mechanical add-on and its companion.
#include <gtest/gtest.h>

#include <cwchar>

#include "cvacaddb/CVMUtils.h"
#include "cvacaddb/CvAcadDbConfig.h"
#include "cvacaddb/CvMessages.h"
#include "CvdbMechanical.h"
#include "ed/AcApLongTransactionManager.h"
#include "ed/DocState.h"
#include "office/OfficePrograms.h"
#include "ui/MessageBoxLog.h"

namespace {

// The tests run under this fixture so that groups can be placed, their part references looked up
// and the add-on's traffic observed in two ways: commands the add-on logged, and strings queued in
// the document for later execution.
class CvdbPartRefs : public CvdbMechanical {
protected:
    // A group is created below the actual group, so a given parent is made actual first.
    // CreateNewGroup leaves the new group actual, which is how its id is read back. The former
    // actual group is restored at the end, so successive calls without a parent give siblings
    // instead of a deeper and deeper chain.
    AcDbObjectId GroupAt(const ACHAR* name, double x, double y, AcDbObjectId parent = AcDbObjectId()) {
        const AcDbObjectId actual = Gm()->GetActualGroupDictId();
        if (!parent.isNull()) Gm()->SetNewActualGroup(parent, false);
        AcGePoint3d at(x, y, 0);
        EXPECT_EQ(Gm()->CreateNewGroup(name, &at, false), Acad::eOk);
        const AcDbObjectId made = Gm()->GetActualGroupDictId();
        Gm()->SetNewActualGroup(actual, false);
        return made;
    }
    // The result of HasPartRef is dropped on purpose: a group without a reference leaves the id
    // null, and callers test for that. Without the companion loaded the question also raises a
    // message box, so use this after LoadMechanical.
    AcDbObjectId PartRefOf(AcDbObjectId group) {
        AcDbObjectId ref;
        Gm()->HasPartRef(group, ref);
        return ref;
    }
    // Returns a copy of the queue. Nothing here empties it, so within one test the counts add up
    // from call to call.
    std::vector<ed::QueuedString> Queued() const { return ed::DocAccess::state(*m_doc).queued; }
    // rfind with start position 0 can match only at the beginning of the line, which makes it a
    // prefix test. The count covers the whole log, so an unchanged number means that no further
    // reference was made.
    static int CreateCalls() {
        int n = 0;
        for (const std::wstring& line : office::CallLog(office::Program::Mechanical))
            n += line.rfind(L"CRVNcvm CreatePartRef", 0) == 0 ? 1 : 0;
        return n;
    }
    void Flags(int recursive, int leafs, int useExisting) {
        CvAcadDbConfig* config = TheConfigMgr();
        config->SetGrpCreatePartRefRecursive(recursive);
        config->SetGrpCreatePartRefLeafs(leafs);
        config->SetGrpCreatePartRefUseExisting(useExisting);
    }
};

TEST_F(CvdbPartRefs, WithoutTheCompanionEverythingEndsWithTwo) {
    const AcDbObjectId g = GroupAt(L"Welle", 0, 0);
    ui::ClearMessageBoxLog();
    AcDbObjectId root;
    // Six different entry points are called, and each must return 2 and show one message of its
    // own, hence the log size of 6 below.
    EXPECT_EQ(Gm()->CreatePartRef(g, AcDbObjectId()), 2);
    EXPECT_EQ(Gm()->CreatePartRefs(root), 2);
    EXPECT_EQ(Gm()->CreateBalloons({g}), 2);
    EXPECT_EQ(Gm()->CreatePartList(), 2);
    EXPECT_EQ(Gm()->ShowCurrentBOM(), 2);
    EXPECT_EQ(Gm()->EditPartList(AcGePoint3d::kOrigin, g), 2);
    EXPECT_EQ(ui::MessageBoxLog().size(), 6u);
    EXPECT_EQ(ui::MessageBoxLog()[0].text, CvMessageText(323));
    AcDbObjectId ref;
    EXPECT_FALSE(Gm()->HasPartRef(g, ref));
    ASSERT_EQ(ui::MessageBoxLog().size(), 7u) << "the question about a reference says why there is none";
    EXPECT_EQ(ui::MessageBoxLog()[6].text, CvMessageText(323));
    EXPECT_TRUE(Queued().empty());
}

TEST_F(CvdbPartRefs, OneGroupsPartReferenceMadeAskedAndErased) {
    ASSERT_TRUE(LoadMechanical());
    const AcDbObjectId g = GroupAt(L"Welle", 100, 50);
    // The answer has to be waiting before CreatePartRef runs, because the call asks for the part
    // data while it is working.
    m_input.push(L"Welle 40x200"); // the part data the user enters
    ASSERT_EQ(Gm()->CreatePartRef(g, AcDbObjectId()), Acad::eOk);
    const AcDbObjectId ref = PartRefOf(g);
    ASSERT_FALSE(ref.isNull());
    EXPECT_TRUE(Members(g).contains(ref));
    // The two numbers are the group's insertion point, and existing 0 says that no other reference
    // is reused.
    EXPECT_TRUE(Logged(L"CRVNcvm CreatePartRef 100,50 \"Welle\" existing 0"));
    EXPECT_TRUE(Logged(L"CRVNcvm EditPartRef " + std::to_wstring(ref.asOldId())));

    // A second one is asked for; No keeps the first.
    m_input.push(L"No");
    // Declining is no failure: the call still returns eOk, and the unchanged id proves that the
    // first reference was not replaced.
    ASSERT_EQ(Gm()->CreatePartRef(g, AcDbObjectId()), Acad::eOk);
    EXPECT_EQ(PartRefOf(g), ref);
    ASSERT_EQ(Gm()->ErasePartRef(g), Acad::eOk);
    EXPECT_TRUE(ref.isErased());
    EXPECT_TRUE(PartRefOf(g).isNull());
}

TEST_F(CvdbPartRefs, TreesByTheFlags) {
    ASSERT_TRUE(LoadMechanical());
    const AcDbObjectId top = GroupAt(L"Getriebe", 0, 0);
    const AcDbObjectId shaft = GroupAt(L"Welle", 10, 0, top);
    const AcDbObjectId other = GroupAt(L"Welle", 20, 0);

    // Leafs only without recursion: a group with children gets nothing, and
    // nothing below it is visited.
    Flags(0, 1, 0);
    // CreatePartRefs takes its id by reference and can write to it, so a copy is passed and top
    // stays usable for the checks below.
    AcDbObjectId id = top;
    EXPECT_EQ(Gm()->CreatePartRefs(id), Acad::eOk);
    EXPECT_EQ(CreateCalls(), 0);

    // With recursion from the root: every group, never the root.
    Flags(1, 0, 1);
    AcDbObjectId root;
    // A null id means the whole tree, and the call fills in the root it started from. Three
    // creations are expected: Getriebe, the Welle below it and the Welle beside it.
    ASSERT_EQ(Gm()->CreatePartRefs(root), Acad::eOk);
    EXPECT_EQ(root, Root());
    EXPECT_EQ(CreateCalls(), 3);
    EXPECT_FALSE(PartRefOf(top).isNull());
    // The nested Welle at 10,0 is reached before the one at 20,0, so its reference is the one the
    // later group reuses.
    const AcDbObjectId first = PartRefOf(shaft);
    ASSERT_FALSE(first.isNull());
    // The second group of the same name stands for the first's part.
    EXPECT_TRUE(Logged(L"CRVNcvm CreatePartRef 20,0 \"Welle\" existing " + std::to_wstring(first.asOldId())));
    EXPECT_FALSE(PartRefOf(other).isNull());

    // Again with leafs: the leaves have theirs already (260), nothing new.
    Flags(1, 1, 0);
    // The earlier call left the root's id in here; it is cleared so that the null case is taken
    // again.
    root.setNull();
    Gm()->CreatePartRefs(root);
    EXPECT_EQ(CreateCalls(), 3);

    // Erasing has its own recursion flag, separate from the three that Flags sets. Without
    // recursion the nested shaft would not be reached from the root.
    TheConfigMgr()->SetGrpRemovePartRefRecursive(1);
    root.setNull();
    Gm()->ErasePartRefs(root);
    EXPECT_TRUE(PartRefOf(top).isNull());
    EXPECT_TRUE(PartRefOf(shaft).isNull());
    EXPECT_TRUE(PartRefOf(other).isNull());
}

TEST_F(CvdbPartRefs, BalloonWindowsAndTheAddOnsCommands) {
    ASSERT_TRUE(LoadMechanical());
    const AcDbObjectId g = GroupAt(L"Welle", 100, 50);
    const AcDbObjectId bare = GroupAt(L"Nabe", 0, 0);
    Flags(0, 0, 0);
    TheConfigMgr()->SetGrpCreateBalloonsRecursive(1);
    // None: nothing sent.
    EXPECT_EQ(Gm()->CreateBalloons({bare}), Acad::eOk);
    EXPECT_TRUE(Queued().empty());

    m_input.push(L"W");
    ASSERT_EQ(Gm()->CreatePartRef(g, AcDbObjectId()), Acad::eOk);
    ASSERT_EQ(Gm()->CreateBalloons({g, bare}), Acad::eOk);
    ASSERT_EQ(Queued().size(), 1u);
    // With one part the window reaches 3 units around its point: 100-3 and 50+3 give the upper
    // left corner, 100+3 and 50-3 the lower right. The part's own point follows as the balloon
    // position. The group without a reference adds nothing.
    EXPECT_EQ(Queued()[0].text,
              L"_amballoon _autoall _w 97.000000,53.000000 103.000000,47.000000  100.000000,50.000000 ");
    EXPECT_TRUE(Queued()[0].echo);

    const AcDbObjectId h = GroupAt(L"Scheibe", 120, 80);
    m_input.push(L"S");
    ASSERT_EQ(Gm()->CreatePartRef(h, AcDbObjectId()), Acad::eOk);
    ASSERT_EQ(Gm()->CreateBalloons({g, h}), Acad::eOk);
    // With two parts the window spans both, again widened by 3: from 100-3, 50-3 to 120+3, 80+3.
    // No balloon position follows, only the additional blank.
    EXPECT_EQ(Queued().back().text, L"_amballoon _autoall _w 97.000000,47.000000 123.000000,83.000000  ");

    EXPECT_EQ(Gm()->CreatePartList(), Acad::eOk);
    EXPECT_EQ(Gm()->ShowCurrentBOM(), Acad::eOk);
    const std::vector<ed::QueuedString> q = Queued();
    // Two balloon strings from above come first, then the parts list and the bill of materials in
    // call order.
    ASSERT_EQ(q.size(), 4u);
    EXPECT_EQ(q[2].text, L"_ampartlist ");
    EXPECT_FALSE(q[2].echo);
    EXPECT_EQ(q[3].text, L"_ambom  ");
    EXPECT_FALSE(q[3].echo);

    // A part far out: its numbers take hundreds of digits, and all are sent.
    const AcDbObjectId far = GroupAt(L"Fern", 1e200, 50);
    m_input.push(L"F");
    ASSERT_EQ(Gm()->CreatePartRef(far, AcDbObjectId()), Acad::eOk);
    const size_t before = Queued().size();
    ASSERT_EQ(Gm()->CreateBalloons({far}), Acad::eOk);
    ASSERT_EQ(Queued().size(), before + 1);
    const std::wstring farText = Queued().back().text;
    double n[6] = {};
    // A string cut short in the middle of the numbers would give fewer than six conversions.
    ASSERT_EQ(swscanf(farText.c_str(), L"_amballoon _autoall _w %lf,%lf %lf,%lf %lf,%lf", &n[0], &n[1], &n[2],
                      &n[3], &n[4], &n[5]),
              6)
        << farText;
    // At this size a double cannot resolve the 3 units of the window, so 1e200 - 3 is still 1e200.
    // The y values are small and keep theirs: 50+3 and 50.
    EXPECT_DOUBLE_EQ(n[0], 1e200);
    EXPECT_EQ(n[1], 53.0);
    EXPECT_EQ(n[5], 50.0);
    // The blank that ends the input must survive as well, so the end of the string is checked and
    // not just its numbers.
    EXPECT_EQ(farText.back(), L' ');
}

TEST_F(CvdbPartRefs, BalloonsAskToEndTheGroupColourDisplay) {
    ASSERT_TRUE(LoadMechanical());
    const AcDbObjectId g = GroupAt(L"Welle", 100, 50);
    Join(g, {Line()});
    m_input.push(L"W");
    ASSERT_EQ(Gm()->CreatePartRef(g, AcDbObjectId()), Acad::eOk);
    // The actual group shown in colour keeps a long transaction open.
    TheCorvaneVars(AcDb::kForWrite, m_doc)->SetGroupColor(1, true);
    Gm()->SetNewActualGroup(g, true);
    ASSERT_FALSE(acapLongTransactionManager->currentLongTransactionFor(m_doc).isNull());
    // Earlier steps may have left messages; clearing them makes entry 0 the question asked by
    // CreateBalloons.
    ui::ClearMessageBoxLog();
    m_input.push(L"No");
    // Answering No cancels quietly: the result is eOk although nothing is queued.
    ASSERT_EQ(Gm()->CreateBalloons({g}), Acad::eOk);
    EXPECT_TRUE(Queued().empty());
    ASSERT_EQ(ui::MessageBoxLog().size(), 1u);
    EXPECT_EQ(ui::MessageBoxLog()[0].text, CvMessageText(326) + L"\n" + CvMessageText(327));
    m_input.push(L"Yes");
    // After Yes the colour display is switched off and its long transaction ended, and the balloon
    // command is queued in the same call.
    ASSERT_EQ(Gm()->CreateBalloons({g}), Acad::eOk);
    EXPECT_EQ(Queued().size(), 1u);
    EXPECT_EQ(TheCorvaneVars(AcDb::kForRead, m_doc)->GetGroupColor(true), 0);
    EXPECT_TRUE(acapLongTransactionManager->currentLongTransactionFor(m_doc).isNull());
}

} // namespace
