// The work list, the temporary entities and the actual-group display of the
// drawing access object, on the document's own AcadDb with groups in place.
#include <vector>

#include "CvdbGroups.h"
#include "cvacaddb/CorvaneEntityProtocols.h"
#include "db/AcDbLongTransaction.h"
#include "ed/AcApLongTransactionManager.h"
#include "ed/LongTransactions.h"
#include "ed/SelectionSets.h"

namespace {

// The fixture reads entity state back through With, which also opens erased entities, so a test
// can ask about an entity after the access object has erased it. Its setters write the stored
// drawing settings that the access object and the group manager consult. The work list is shared
// state on the document's own AcadDb, so the steps inside a test build on each other and their
// order matters.
class CvdbWorkList : public CvdbGroups {
protected:
    AcadDb* Adb() const { return TheAcadDb(m_doc); }
    std::vector<AcDbObjectId> Lines(int n) {
        std::vector<AcDbObjectId> ids;
        for (int i = 0; i < n; ++i)
            ids.push_back(Line(i));
        return ids;
    }
    // Returns a copy, so a list kept in a test does not change with later calls. The getter behind
    // it is not a plain read: in select mode 0 it can take in the pickfirst set. It must not be
    // used on an access object without open lists, where the getter gives null.
    AcDbObjectIdArray WorkList() const { return *Adb()->GetWorkListEntities(); }
    void SetSelectMode(int mode) {
        TheCorvaneVars(AcDb::kForWrite, m_doc)->SetSelectMode(static_cast<Adesk::Int16>(mode), true);
    }
    void SetGroupColor(int mode) {
        TheCorvaneVars(AcDb::kForWrite, m_doc)->SetGroupColor(static_cast<Adesk::Int16>(mode), true);
    }
    // Opening with the last argument true admits erased entities, without which Erased could not
    // report true. A failed open gives false whatever the predicate is, and the entity is closed
    // before the result is returned.
    template <typename F> static bool With(AcDbObjectId id, F f) {
        AcDbEntity* ent = nullptr;
        if (acdbOpenObject(ent, id, AcDb::kForRead, true) != Acad::eOk) return false;
        const bool r = f(ent);
        ent->close();
        return r;
    }
    static bool Erased(AcDbObjectId id) {
        return With(id, [](AcDbEntity* e) { return e->isErased(); });
    }
    static bool Highlighted(AcDbObjectId id) {
        return With(id, [](AcDbEntity* e) { return e->isHighlighted(); });
    }
    // Reads the entity's own visibility, which the hiding display changes. Fading leaves it at
    // visible and is asked through ed::isShownFaded instead.
    static bool Visible(AcDbObjectId id) {
        return With(id, [](AcDbEntity* e) { return e->visibility() == AcDb::kVisible; });
    }
    // Gives a null id when no long transaction runs in the document, which the display tests use
    // as the sign that one has ended.
    AcDbObjectId RunningTransaction() const {
        return acapLongTransactionManager->currentLongTransactionFor(m_doc);
    }
};

TEST_F(CvdbWorkList, AddTakesAWholeArrayOnlyWhenEmptyAndRemoveDropsEveryCopy) {
    const auto l = Lines(3);
    AcadDb* adb = Adb();
    const AcDbObjectIdArray twice = {l[0], l[0]};
    adb->AddToWorkList(&twice);
    EXPECT_EQ(WorkList(), twice) << "an empty list takes the array as it is";
    // The list is no longer empty, so each id is checked: l[0] is already there, the first l[1] is
    // appended, the second is then a duplicate, and l[2] is appended. Two entries become four, and
    // the double l[0] from the first call stays.
    const AcDbObjectIdArray more = {l[1], l[0], l[1], l[2]};
    adb->AddToWorkList(&more);
    EXPECT_EQ(WorkList(), (AcDbObjectIdArray{l[0], l[0], l[1], l[2]}));
    EXPECT_EQ(adb->NumWorkListEntities(), 4);
    EXPECT_TRUE(adb->IsInWorkList(l[2]));

    adb->HighlightWorkList(true);
    EXPECT_TRUE(Highlighted(l[0]));
    // One id in the argument takes out both copies of l[0], so the four entries shrink to l[1] and
    // l[2] in their old order.
    const AcDbObjectIdArray gone = {l[0]};
    adb->RemoveFromWorkList(&gone);
    EXPECT_EQ(WorkList(), (AcDbObjectIdArray{l[1], l[2]}));
    EXPECT_FALSE(adb->IsInWorkList(l[0]));
    EXPECT_FALSE(Highlighted(l[1])) << "removing unhighlights the list";
    EXPECT_FALSE(Erased(l[0])) << "not a temporary entity";

    // The work list handed in as its own argument empties it.
    adb->RemoveFromWorkList(adb->GetWorkListEntities());
    EXPECT_EQ(adb->NumWorkListEntities(), 0);
    adb->AddToWorkList(nullptr);
    EXPECT_EQ(adb->NumWorkListEntities(), 0);
}

TEST_F(CvdbWorkList, ChangesThroughTheHandedOutListAreSeenByTheLookUps) {
    const auto l = Lines(3);
    AcadDb* adb = Adb();
    const AcDbObjectIdArray ids = {l[0], l[1]};
    adb->AddToWorkList(&ids);
    // A caller working on the list itself (a move empties it from the front).
    adb->GetWorkListEntities()->removeFirst();
    EXPECT_FALSE(adb->IsInWorkList(l[0]));
    // l[0] has just left through the raw pointer. If the duplicate check still remembered it, this
    // add would be skipped; instead it goes to the end, behind l[1].
    const AcDbObjectIdArray again = {l[0]};
    adb->AddToWorkList(&again);
    EXPECT_EQ(WorkList(), (AcDbObjectIdArray{l[1], l[0]}));
    // One taken off and another put on: the length alone does not tell.
    adb->GetWorkListEntities()->removeFirst();
    // The list goes from {l[1], l[0]} to {l[0]} to {l[0], l[2]}, so it has two entries before and
    // after. A look-up that noticed changes by length would still answer for l[1].
    adb->GetWorkListEntities()->append(l[2]);
    EXPECT_TRUE(adb->IsInWorkList(l[2]));
    EXPECT_FALSE(adb->IsInWorkList(l[1]));
}

TEST_F(CvdbWorkList, TemporaryEntitiesAreErasedOnlyThroughTheirList) {
    const auto l = Lines(4);
    AcadDb* adb = Adb();
    adb->AddToTmpEntities(l[1]);
    adb->AddToTmpEntities(l[2]);
    adb->AddToTmpEntities(l[1]);
    AcDbObjectIdArray tmp;
    adb->GetTmpEntities(tmp);
    EXPECT_EQ(tmp, (AcDbObjectIdArray{l[1], l[2]})) << "never twice";

    adb->EraseTmpEntity(l[0]);
    EXPECT_FALSE(Erased(l[0])) << "not in the temporary list: nothing erased";

    // The work list is empty here, so the temporary ids come first, in the order they were added;
    // the plain ones follow.
    EXPECT_EQ(adb->AddTmpEntitiesToWorkList(), Acad::eOk);
    const AcDbObjectIdArray plain = {l[0], l[3]};
    adb->AddToWorkList(&plain);
    EXPECT_EQ(WorkList(), (AcDbObjectIdArray{l[1], l[2], l[0], l[3]}));

    // Keeping the temporary entities: exactly they stay, nothing is erased.
    adb->ClearWorkList(true);
    EXPECT_EQ(WorkList(), (AcDbObjectIdArray{l[1], l[2]}));
    for (const auto& id : l)
        EXPECT_FALSE(Erased(id));

    // Removing a temporary entity from the work list erases it.
    const AcDbObjectIdArray one = {l[2]};
    adb->RemoveFromWorkList(&one);
    EXPECT_TRUE(Erased(l[2]));
    EXPECT_FALSE(adb->IsInTmpList(l[2]));
    EXPECT_TRUE(adb->GetErasedEntities().isEmpty()) << "temporary entities go unregistered";

    // With false the temporary entities are not spared: l[1], the one still listed, is erased and
    // leaves the temporary list too. Plain entities such as l[0] are only dropped from the list.
    adb->ClearWorkList(false);
    EXPECT_EQ(adb->NumWorkListEntities(), 0);
    EXPECT_TRUE(Erased(l[1]));
    EXPECT_FALSE(Erased(l[0]));
    tmp.removeAll();
    adb->GetTmpEntities(tmp);
    EXPECT_TRUE(tmp.isEmpty());
}

TEST_F(CvdbWorkList, SelectModeZeroKeepsOnlyTemporaryEntitiesAndTakesThePickfirstSet) {
    const auto l = Lines(4);
    AcadDb* adb = Adb();
    SetSelectMode(0);
    adb->AddToTmpEntities(l[0]);
    const AcDbObjectIdArray ids = {l[0], l[1]};
    adb->AddToWorkList(&ids);
    adb->HighlightWorkList(true);
    // l[1] is not a temporary entity, so mode 0 drops it, and it must lose its highlight as well
    // or it would stay marked with nothing left to unmark it.
    EXPECT_EQ(*adb->GetWorkListEntities(), (AcDbObjectIdArray{l[0]}));
    EXPECT_TRUE(Highlighted(l[0]));
    EXPECT_FALSE(Highlighted(l[1]));

    // Asked for, the list takes the pickfirst set (duplicates too), which is
    // emptied, counted and highlighted.
    ed::setPickfirst({l[2], l[0]});
    // Clears earlier output so that the searches below see only what the following calls print.
    ed::session().clearTranscript();
    EXPECT_EQ(*adb->GetWorkListEntities(), (AcDbObjectIdArray{l[0], l[2], l[0]}));
    EXPECT_TRUE(ed::pickfirst().empty());
    // The count is that of the pickfirst set, two ids, not of the resulting list, which has three
    // entries.
    EXPECT_NE(Transcript().find(L"2 found"), std::wstring::npos) << Transcript();
    EXPECT_TRUE(Highlighted(l[2]));
    // Nothing picked: no count.
    adb->GetWorkListEntities();
    EXPECT_EQ(Transcript().find(L"0 found"), std::wstring::npos);

    // Erasing takes the pickfirst set first and registers the erasures.
    ed::setPickfirst({l[3]});
    adb->EraseWorkList();
    EXPECT_TRUE(Erased(l[2]));
    EXPECT_TRUE(Erased(l[3]));
    EXPECT_EQ(adb->NumWorkListEntities(), 0);
    EXPECT_TRUE(adb->GetErasedEntities().contains(l[3]));
    // l[1] left the list earlier in mode 0, so erasing the list does not reach it.
    EXPECT_FALSE(Erased(l[1]));
}

TEST_F(CvdbWorkList, ErasedEntitiesLeaveTheWorkList) {
    const auto l = Lines(3);
    AcadDb* adb = Adb();
    adb->AddToTmpEntities(l[2]);
    const AcDbObjectIdArray ids = {l[0], l[1], l[0], l[2]};
    adb->AddToWorkList(&ids);
    adb->HighlightWorkList(true);
    // Erases the entities directly, past the access object, so their ids are still in its lists
    // until the clean-up below is called.
    for (AcDbObjectId id : {l[0], l[2]}) {
        AcDbEntity* ent = nullptr;
        ASSERT_EQ(acdbOpenObject(ent, id, AcDb::kForWrite), Acad::eOk);
        ent->erase();
        ent->close();
    }
    adb->RemoveErasedEntitiesFromWorkList();
    // Both copies of l[0] and the temporary l[2] go, leaving one of four entries. The survivor is
    // unhighlighted, and l[2] leaves the temporary list as well.
    EXPECT_EQ(WorkList(), (AcDbObjectIdArray{l[1]}));
    EXPECT_FALSE(Highlighted(l[1]));
    EXPECT_FALSE(adb->IsInTmpList(l[2]));
}

TEST_F(CvdbWorkList, UpdateGrowsTheListToWholeGroups) {
    SetGroupMode(1);
    const auto l = Lines(4);
    const AcDbObjectId g = Group(L"Motor");
    Join(g, {l[1], l[2]});
    AcadDb* adb = Adb();
    const AcDbObjectIdArray picks = {l[0], l[1]};
    adb->AddToWorkList(&picks);
    adb->UpdateWorkList();
    // l[0] is in no group and stays alone, while l[1] brings in l[2] from Motor: two picks become
    // three entries. The checks use contains, so the order of the grown list is not fixed here.
    const AcDbObjectIdArray list = WorkList();
    EXPECT_EQ(list.length(), 3);
    for (const auto& id : {l[0], l[1], l[2]}) {
        EXPECT_TRUE(list.contains(id));
        EXPECT_TRUE(Highlighted(id));
    }
    EXPECT_FALSE(list.contains(l[3]));
}

TEST_F(CvdbWorkList, CreateGroupFromListGroupsTheListOrKeepsIt) {
    SetGroupMode(1);
    const auto l = Lines(3);
    AcadDb* adb = Adb();
    // An empty list asks nothing.
    EXPECT_EQ(adb->CreateGroupFromList(), Acad::eOk);
    EXPECT_TRUE(m_input.prompts().empty());

    adb->AddToTmpEntities(l[2]);
    const AcDbObjectIdArray ids = {l[0], l[1]};
    adb->AddToWorkList(&ids);
    // Makes the name prompt end as cancelled, so the call must return before it changes the list
    // or the group tree.
    m_input.cancel();
    EXPECT_EQ(adb->CreateGroupFromList(), Acad::eUserBreak);
    EXPECT_EQ(WorkList(), ids) << "kept when no group is made";
    EXPECT_EQ(Keys(Root()), std::vector<std::wstring>{});

    m_input.push(L"Pumpe 1");
    EXPECT_EQ(adb->CreateGroupFromList(), Acad::eOk);
    ASSERT_EQ(Keys(Root()).size(), 1u);
    const AcDbObjectId group = Gm()->GetGroup(l[0]);
    // The blank in the typed name becomes an underscore in the dictionary key, behind the key's
    // prefix: "Pumpe 1" ends as "Pumpe_1".
    EXPECT_EQ(KeyOf(group), L"$CV$AAAAPumpe_1");
    EXPECT_EQ(Gm()->GetGroup(l[1]), group);
    EXPECT_EQ(Gm()->GetActualGroupDictId(), Root()) << "the actual group stays";
    EXPECT_EQ(adb->NumWorkListEntities(), 0);
    // l[2] was only in the temporary list, never in the work list, and is erased all the same once
    // the group is made.
    EXPECT_TRUE(Erased(l[2])) << "the temporary entities go";
}

TEST_F(CvdbWorkList, GroupDisplayFadesThenHidesTheRestOfTheDrawing) {
    const auto l = Lines(5);
    const AcDbObjectId a = Group(L"A");
    const AcDbObjectId b = Group(L"B");
    Join(a, {l[0], l[1]});
    Join(b, {l[2], l[3]});
    AcadDb* adb = Adb();

    // Fading: the group is checked out, the rest shows faded.
    Gm()->SetNewActualGroup(a, false);
    EXPECT_EQ(adb->SetEntityColor(1), Acad::eOk);
    const AcDbObjectId first = RunningTransaction();
    // Must hold before the comparison further down, since a null id would differ from any running
    // transaction and prove nothing.
    ASSERT_FALSE(first.isNull());
    EXPECT_FALSE(ed::isShownFaded(l[0]));
    EXPECT_TRUE(ed::isShownFaded(l[4]));
    for (const auto& id : l)
        EXPECT_TRUE(Visible(id));

    // Hiding: everything outside A goes; then B shows and A's own go.
    EXPECT_EQ(adb->SetEntityColor(2), Acad::eOk);
    EXPECT_NE(RunningTransaction(), first) << "the running one is checked in first";
    EXPECT_EQ(std::vector<bool>({Visible(l[0]), Visible(l[1]), Visible(l[2]), Visible(l[3]), Visible(l[4])}),
              std::vector<bool>({true, true, false, false, false}));
    // Changing from A to B needs both directions: l[2] and l[3], hidden before, must come back,
    // while l[0] and l[1] go. l[4] is in neither group and stays hidden.
    Gm()->SetNewActualGroup(b, false);
    EXPECT_EQ(adb->SetEntityColor(2), Acad::eOk);
    EXPECT_EQ(std::vector<bool>({Visible(l[0]), Visible(l[1]), Visible(l[2]), Visible(l[3]), Visible(l[4])}),
              std::vector<bool>({false, false, true, true, false}));
    EXPECT_TRUE(ed::isShownFaded(l[0]));
    EXPECT_FALSE(ed::isShownFaded(l[3]));

    // Mode 0 ends the long transaction and shows everything.
    EXPECT_EQ(adb->SetEntityColor(0), Acad::eOk);
    EXPECT_TRUE(RunningTransaction().isNull());
    for (const auto& id : l)
        EXPECT_TRUE(Visible(id));

    // With the root actual, a display only ends the running transaction.
    EXPECT_EQ(adb->SetEntityColor(2), Acad::eOk);
    // B is still actual, so mode 2 starts a transaction again. Without one running, the check
    // after the change to the root would pass trivially.
    ASSERT_FALSE(RunningTransaction().isNull());
    Gm()->SetRootGroup(false);
    EXPECT_EQ(adb->SetEntityColor(2), Acad::eOk);
    EXPECT_TRUE(RunningTransaction().isNull());
    for (const auto& id : l)
        EXPECT_TRUE(Visible(id));
}

TEST_F(CvdbWorkList, TheActualGroupSettersAndTheRootLookUpRenewTheDisplay) {
    const auto l = Lines(3);
    const AcDbObjectId a = Group(L"A");
    Join(a, {l[0]});
    // The setting is stored before the group changes, because the setters called with true take
    // the display mode from it rather than from an argument.
    SetGroupColor(2);
    Gm()->SetNewActualGroup(a, true);
    EXPECT_FALSE(Visible(l[1]));
    EXPECT_FALSE(RunningTransaction().isNull());
    Gm()->SetRootGroup(true);
    EXPECT_TRUE(Visible(l[1]));
    EXPECT_TRUE(RunningTransaction().isNull());

    // A drawing left with another group actual: its marking (a pen stored
    // by the display operation) is reset when the root is first found.
    AcDbEntity* ent = nullptr;
    ASSERT_EQ(acdbOpenObject(ent, l[2], AcDb::kForWrite), Acad::eOk);
    CvEntityProtocolsOf(ent)->SetDisplayMode(ent, 2, false);
    // Has to be closed before Visible opens it for reading, as an object open for write cannot be
    // opened that way.
    ent->close();
    ASSERT_FALSE(Visible(l[2]));
    TheCorvaneVars(AcDb::kForWrite, m_doc)->SetActGroupDictId(a, true);
    // A new manager is needed because the document's own has already found its root, and the reset
    // happens only at the first finding.
    GroupManager fresh;
    EXPECT_EQ(fresh.Init(m_doc), Acad::eOk);
    EXPECT_EQ(fresh.EnsureRootGroup(), Acad::eOk);
    EXPECT_TRUE(Visible(l[2]));
}

// A default-constructed access object has no lists. The getter gives null, the count is zero, and
// making a group succeeds as it does for an empty list. The last two calls have no result to
// check; they only have to return.
TEST_F(CvdbAcadDbTest, TheDisplayNeedsOpenLists) {
    AcadDb closed;
    EXPECT_EQ(closed.SetEntityColor(2), static_cast<Acad::ErrorStatus>(15));
    EXPECT_EQ(closed.GetWorkListEntities(), nullptr);
    EXPECT_EQ(closed.NumWorkListEntities(), 0);
    EXPECT_EQ(closed.CreateGroupFromList(), Acad::eOk);
    closed.EraseTmpEntities();
    closed.ClearWorkList(false);
}

} // namespace
