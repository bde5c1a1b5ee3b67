// The group manager with a drawing: new entities joining the actual group,
// direct assignment, the expansion of selections to whole groups, change
// notification, the purge and the take-back of groups.
#include "cvacaddb/AcadDb.h"
#include "cvacaddb/CvAccessors.h"
#include "cvacaddb/CvErrorLog.h"
#include "cvacaddb/CvMessages.h"
#include "CvdbGroups.h"
#include "db/AcDbAttributeDefinition.h"
#include "db/AcDbBlockReference.h"
#include "db/AcDbGroup.h"
#include "ed/AcApLongTransactionManager.h"

namespace {

class CvdbGroupMembers : public CvdbGroups {
protected:
    static void Erase(AcDbObjectId id, bool erasing = true) {
        AcDbObject* obj = nullptr;
        ASSERT_EQ(acdbOpenObject(obj, id, AcDb::kForWrite, true), Acad::eOk);
        obj->erase(erasing);
        obj->close();
    }
    AcDbObjectId AttributeDefinition(bool invisible) {
        AcDbBlockTableRecord* ms = nullptr;
        EXPECT_EQ(acdbOpenObject(ms, Db()->modelSpaceId(), AcDb::kForWrite), Acad::eOk);
        auto* def = new AcDbAttributeDefinition(AcGePoint3d(0, 0, 0), L"v", L"TAG", L"", AcDbObjectId());
        def->setInvisible(invisible);
        AcDbObjectId id;
        EXPECT_EQ(ms->appendAcDbEntity(id, def), Acad::eOk);
        def->close();
        ms->close();
        return id;
    }
};

TEST_F(CvdbGroupMembers, NewEntitiesJoinTheActualGroupOnce) {
    GroupManager* gm = Gm();
    gm->ClearNewEntities();
    // With the root actual nothing is added and the list is emptied.
    const AcDbObjectId a = Line(1);
    AcDbObjectIdArray listed;
    gm->GetNewEntities(listed);
    EXPECT_EQ(listed, (AcDbObjectIdArray{a}));
    EXPECT_EQ(gm->AddNewEntitiesToActualGroup(false), Acad::eOk);
    gm->GetNewEntities(listed);
    EXPECT_TRUE(listed.isEmpty());
    EXPECT_TRUE(RecordOf(Root()).isNull());
    EXPECT_EQ(gm->GetGroup(a), Root());

    const AcDbObjectId g = Group(L"G");
    gm->SetNewActualGroup(g, false);
    const AcDbObjectId b = Line(2), c = Line(3), gone = Line(4);
    Erase(gone);
    gm->AddToNewEntities(gone); // the database reactor took it out again
    EXPECT_EQ(gm->AddNewEntitiesToActualGroup(true), Acad::eOk);
    EXPECT_EQ(Members(g), (AcDbObjectIdArray{b, c}));
    gm->GetNewEntities(listed);
    EXPECT_EQ(listed, (AcDbObjectIdArray{b, c, gone}));
    EXPECT_EQ(gm->AddNewEntitiesToActualGroup(false), Acad::eOk);
    EXPECT_EQ(Members(g), (AcDbObjectIdArray{b, c}));
    EXPECT_EQ(gm->GetGroup(b), g);

    // Pieces join the group of the record they replace; a null record only
    // empties the list.
    const AcDbObjectId piece = Line(5);
    EXPECT_EQ(gm->AddNewEntitiesToGroup(AcDbObjectId()), Acad::eOk);
    gm->GetNewEntities(listed);
    EXPECT_TRUE(listed.isEmpty());
    EXPECT_EQ(gm->GetGroup(piece), Root());
    gm->AddToNewEntities(piece);
    EXPECT_EQ(gm->AddNewEntitiesToGroup(RecordOf(g)), Acad::eOk);
    EXPECT_EQ(Members(g), (AcDbObjectIdArray{b, c, piece}));

    // Assignment moves between records; the group up is the root again.
    const AcDbObjectId h = Group(L"H");
    AcDbObjectIdArray move{c};
    EXPECT_EQ(gm->AssignEntitiesToGroup(move, h), Acad::eOk);
    EXPECT_EQ(Members(g), (AcDbObjectIdArray{b, piece}));
    EXPECT_EQ(Members(h), (AcDbObjectIdArray{c}));
    EXPECT_EQ(gm->RemoveEntityFromGroup(c, RecordOf(h)), Acad::eOk);
    EXPECT_TRUE(Members(h).isEmpty());
    EXPECT_EQ(gm->GetGroup(c), Root());
    EXPECT_EQ(gm->SetGroupUp(false), Acad::eOk);
    EXPECT_TRUE(gm->RootGroupIsActual());
    EXPECT_EQ(gm->SetGroupUp(false), Acad::eOk);
    EXPECT_TRUE(gm->RootGroupIsActual());
}

// One assignment from several groups: each old record keeps the rest in its
// order, the new one gets the entities in the order given, each entity names
// only its new record, and an origin marker stays with its group.
TEST_F(CvdbGroupMembers, AssignmentFromSeveralGroupsAtOnce) {
    GroupManager* gm = Gm();
    const AcDbObjectId a1 = Line(1), a2 = Line(2), a3 = Line(3), b1 = Line(4), b2 = Line(5);
    const AcDbObjectId g = Group(L"G"), h = Group(L"H"), target = Group(L"T");
    Join(g, AcDbObjectIdArray{a1, a2, a3});
    Join(h, AcDbObjectIdArray{b1, b2});
    AcGePoint3d at(0, 0, 0);
    ASSERT_EQ(gm->SetGroupOrigin(g, &at, nullptr), Acad::eOk);
    AcDbObjectId marker;
    gm->GetGroupBlockRef(g, marker);
    ASSERT_FALSE(marker.isNull());
    const AcDbObjectIdArray before = Members(g);

    AcDbObjectIdArray move{b2, a3, marker, a1, b1};
    EXPECT_EQ(gm->AssignEntitiesToGroup(move, target), Acad::eOk);
    EXPECT_EQ(Members(target), (AcDbObjectIdArray{b2, a3, a1, b1}));
    AcDbObjectIdArray rest;
    for (const AcDbObjectId& id : before)
        if (id != a1 && id != a3) rest.append(id);
    EXPECT_EQ(Members(g), rest);
    EXPECT_TRUE(Members(h).isEmpty());
    for (const AcDbObjectId& id : {b2, a3, a1, b1}) {
        EXPECT_EQ(gm->GetGroup(id), target);
        AcDbEntity* ent = nullptr;
        ASSERT_EQ(acdbOpenObject(ent, id, AcDb::kForRead), Acad::eOk);
        EXPECT_TRUE(ent->hasPersistentReactor(RecordOf(target)));
        EXPECT_FALSE(ent->hasPersistentReactor(RecordOf(g)));
        EXPECT_FALSE(ent->hasPersistentReactor(RecordOf(h)));
        ent->close();
    }
    EXPECT_EQ(gm->GetGroup(marker), g);
    EXPECT_EQ(gm->GetGroup(a2), g);
}

TEST_F(CvdbGroupMembers, NewAndAssignedEntitiesJoinTheRunningReferenceEdit) {
    const AcDbObjectId checked = Line(1), assigned = Line(3);
    AcDbObjectIdArray list{checked};
    AcDbObjectId transId;
    AcDbIdMapping errors;
    ASSERT_EQ(acapLongTransactionManager->checkOut(transId, list, Db()->modelSpaceId(), errors), Acad::eOk);
    const AcDbObjectId made = Line(2);
    AcDbObjectIdArray ids{assigned};
    Join(Group(L"G"), ids);
    AcDbLongTransaction* trans = nullptr;
    ASSERT_EQ(acdbOpenObject(trans, transId, AcDb::kForRead), Acad::eOk);
    EXPECT_TRUE(trans->workSetHas(made));
    EXPECT_TRUE(trans->workSetHas(assigned));
    trans->close();
    ASSERT_EQ(acapLongTransactionManager->checkIn(transId, errors), Acad::eOk);
}

TEST_F(CvdbGroupMembers, SelectionsExpandToWholeGroups) {
    // Actual group A holds the line a and child B with two lines, a visible
    // and an invisible attribute definition; child C holds one line.
    const AcDbObjectId actual = Group(L"A");
    const AcDbObjectId b = Group(L"B", actual), c = Group(L"C", actual);
    const AcDbObjectId a = Line(1), b1 = Line(2), b2 = Line(3), c1 = Line(4), erased = Line(5);
    const AcDbObjectId hidden = AttributeDefinition(true);
    Join(actual, {a});
    Join(b, {b1, b2, hidden});
    Join(c, {c1});
    Erase(erased);
    Gm()->SetNewActualGroup(actual, false);
    SetGroupMode(1);

    struct Case {
        const char* name;
        AcDbObjectIdArray selection;
        bool whole;
        AcDbObjectIdArray out;
    };
    const std::vector<Case> cases = {
        {"pick in a child", {b1}, false, {b1, b2, hidden}},
        {"actual group's own", {a, c1}, false, {a, c1}},
        {"window without the invisible definition", {b1, b2}, true, {b1, b2, hidden}},
        {"window missing a visible line", {b1, c1}, true, {c1}},
        {"unopenable id in front", {erased, AcDbObjectId(), b2, a}, false, {b1, b2, hidden, a}},
    };
    for (const Case& cs : cases) {
        SCOPED_TRACE(cs.name);
        AcDbObjectIdArray selection = cs.selection, out;
        EXPECT_EQ(Gm()->GetGroupEntities(selection, out, cs.whole), Acad::eOk);
        EXPECT_TRUE(selection.isEmpty());
        EXPECT_EQ(out, cs.out);
    }

    // The group of a picked entity, and membership of the actual group.
    AcDbObjectIdArray byId;
    EXPECT_EQ(Gm()->GetGroupEntities(b2, byId), Acad::eOk);
    EXPECT_EQ(byId, (AcDbObjectIdArray{b1, b2, hidden}));
    AcDbObjectIdArray filtered{c1, Line(9), a};
    Gm()->IsInActualGroup(filtered);
    EXPECT_EQ(filtered, (AcDbObjectIdArray{c1, a}));

    // Without groups a selection is what it is.
    SetGroupMode(0);
    AcDbObjectIdArray selection{b1, c1}, out;
    EXPECT_EQ(Gm()->GetGroupEntities(selection, out, true), Acad::eOk);
    EXPECT_EQ(out, (AcDbObjectIdArray{b1, c1}));
}

// Selections of many groups, picked across the groups and twice, expand as
// small ones do; a small selection after them finds nothing left of them.
TEST_F(CvdbGroupMembers, LargeSelectionsExpandGroupByGroup) {
    constexpr int kGroups = 60, kLines = 9;
    std::vector<AcDbObjectIdArray> groups(kGroups);
    for (int g = 0; g < kGroups; ++g) {
        for (int i = 0; i < kLines; ++i)
            groups[g].append(Line(g * kLines + i));
        Join(Group((L"G" + std::to_wstring(g)).c_str()), groups[g]);
    }
    SetGroupMode(1);
    // Line i of every group, then line i + 1 of every group: the groups come
    // out in the order of their first pick, each whole and once.
    AcDbObjectIdArray everything, expected;
    for (int i = 0; i < kLines; ++i)
        for (int g = 0; g < kGroups; ++g)
            everything.append(groups[g][i]);
    for (int g = 0; g < kGroups; ++g)
        expected.append(groups[g]);
    for (const bool whole : {false, true}) {
        AcDbObjectIdArray selection = everything, out;
        selection.append(everything); // every pick twice
        EXPECT_EQ(Gm()->GetGroupEntities(selection, out, whole), Acad::eOk);
        EXPECT_EQ(out, expected);
    }
    // Without one line of group 7 a window takes the rest but not group 7;
    // the selection may be the output too.
    AcDbObjectIdArray selection = everything;
    selection.remove(groups[7][4]);
    EXPECT_EQ(Gm()->GetGroupEntities(selection, selection, true), Acad::eOk);
    AcDbObjectIdArray withoutSeven;
    for (int g = 0; g < kGroups; ++g)
        if (g != 7) withoutSeven.append(groups[g]);
    EXPECT_EQ(selection, withoutSeven);
    AcDbObjectIdArray one{groups[3][0]}, out;
    EXPECT_EQ(Gm()->GetGroupEntities(one, out, true), Acad::eOk);
    EXPECT_EQ(out, AcDbObjectIdArray{});
    one = {groups[3][0]};
    EXPECT_EQ(Gm()->GetGroupEntities(one, out, false), Acad::eOk);
    EXPECT_EQ(out, groups[3]);
}

TEST_F(CvdbGroupMembers, ChangeNotificationsFollowTheSwitchAndTheCallback) {
    GroupManager* gm = Gm();
    const AcDbObjectId g = Group(L"G");
    gm->SetNewActualGroup(g, true); // nobody registered: nothing happens
    GroupManager::RegisterGed(GedGroupChanged);
    EXPECT_EQ(GedGroupChanged(m_doc, nullptr, GroupManager::kTreeChanged), E_FAIL);
    gm->SetRootGroup(false);
    gm->SetNewActualGroup(g, true);
    EXPECT_EQ(gm->SetGroupUp(true), Acad::eOk);
    gm->SetGroupChanged(AcDbObjectId(), GroupManager::kTreeChanged);
    gm->SetEditorUpdateMode(false);
    gm->SetGroupChanged(g, GroupManager::kGroupToFind);
    gm->SetNewActualGroup(g, true);
    // Another document's manager still reports.
    AcApDocument* other = acDocManager->newDocument();
    ASSERT_NE(other, nullptr);
    TheGroupMgr(other)->SetGroupChanged(AcDbObjectId(), GroupManager::kTreeChanged);
    gm->SetEditorUpdateMode(true);
    gm->SetRootGroup(false);
    GroupManager::RegisterGed(nullptr);
    gm->SetNewActualGroup(g, true);
    const std::vector<GedCall> expected = {
        {m_doc, g, 4},
        {m_doc, Root(), 4},
        {m_doc, AcDbObjectId(), 7},
        {other, AcDbObjectId(), 7},
    };
    EXPECT_EQ(GedCalls(), expected);
}

TEST_F(CvdbGroupMembers, CreatingAGroupFromEntitiesMovesTheirGroups) {
    // Actual group A with two lines and child B, which holds grandchild C.
    const AcDbObjectId actual = Group(L"A");
    const AcDbObjectId b = Group(L"B", actual), c = Group(L"C", b);
    const AcDbObjectId l1 = Line(1), l2 = Line(2), l3 = Line(3), loose = Line(4);
    Join(actual, {l1, l2});
    Join(c, {l3});
    Gm()->SetNewActualGroup(actual, false);
    SetGroupMode(1);
    GroupManager::RegisterGed(GedGroupChanged);
    m_input.push(L"Neu 1");
    AcDbObjectIdArray picked{l1, l2, l3, loose};
    ASSERT_EQ(Gm()->CreateNewGroup(picked), Acad::eOk);
    EXPECT_EQ(Gm()->GetActualGroupDictId(), actual);
    const AcDbObjectId made = Gm()->GetGroup(l1);
    EXPECT_EQ(KeyOf(made), L"$CV$AAABNeu_1");
    // The new group's origin marker stands at its first curve's start.
    const AcDbObjectId origin = OriginOf(made);
    ASSERT_FALSE(origin.isNull());
    EXPECT_EQ(Members(made), (AcDbObjectIdArray{l1, l2, loose, origin}));
    EXPECT_EQ(Keys(made), (std::vector<std::wstring>{L"$CV$AAAAB", L"CV_GRPMEMBERS"}));
    EXPECT_EQ(Gm()->GetGroup(l3), c);
    const std::vector<GedCall> expected = {{m_doc, b, 3}, {m_doc, made, 1}};
    EXPECT_EQ(GedCalls(), expected);
    // A cancelled prompt makes nothing.
    m_input.cancel();
    AcDbObjectIdArray none;
    EXPECT_EQ(Gm()->CreateNewGroup(none), Acad::eUserBreak);
    EXPECT_EQ(Keys(actual).size(), 2u);
}

TEST_F(CvdbGroupMembers, TakingBackAGroupErasesItsMembersAndRestoringBringsThemBack) {
    const AcDbObjectId g = Group(L"G"), child = Group(L"K", g);
    const AcDbObjectId a = Line(1), b = Line(2);
    Join(g, {a});
    Join(child, {b});
    GroupManager::RegisterGed(GedGroupChanged);
    AcadDb* adb = TheAcadDb(m_doc);
    adb->RegisterCreatedEntity(g);
    ASSERT_EQ(adb->EraseLastCreatedEntity(), Acad::eOk);
    EXPECT_TRUE(a.isErased());
    EXPECT_TRUE(b.isErased());
    EXPECT_FALSE(g.isErased());
    ASSERT_EQ(adb->RecoverLastErasedEntity(), Acad::eOk);
    EXPECT_FALSE(a.isErased());
    EXPECT_FALSE(b.isErased());
    EXPECT_EQ(Members(g), (AcDbObjectIdArray{a}));
    EXPECT_EQ(Members(child), (AcDbObjectIdArray{b}));
    const std::vector<GedCall> expected = {{m_doc, g, 3}, {m_doc, g, 1}};
    EXPECT_EQ(GedCalls(), expected);
}

TEST_F(CvdbGroupMembers, PurgeGivesAMarkerWhoseBlockIsGoneABlockAgain) {
    // A part's marker whose attribute block was erased with a copy's (as
    // drawings saved before the shared block was kept hold it).
    const AcDbObjectId part = Group(L"Part");
    Join(part, {Line(1)});
    AcDbObjectId block;
    ASSERT_EQ(TheAcadDb(m_doc)->CreateBlock(block, AcGePoint3d::kOrigin, L"CV_GRPATTBLK7"), Acad::eOk);
    CvGroup* rec = nullptr;
    ASSERT_EQ(acdbOpenObject(rec, RecordOf(part), AcDb::kForWrite), Acad::eOk);
    rec->CreateOriginBlockRef(nullptr, nullptr, block);
    const AcDbObjectId marker = rec->GetOriginId();
    rec->close();
    ASSERT_FALSE(marker.isNull());
    Erase(block);

    ed::session().clearTranscript();
    ASSERT_EQ(Gm()->PurgeEmptyGroups(1), Acad::eOk);
    AcDbBlockReference* ref = nullptr;
    ASSERT_EQ(acdbOpenObject(ref, marker, AcDb::kForRead), Acad::eOk);
    const AcDbObjectId now = ref->blockTableRecord();
    ref->close();
    EXPECT_FALSE(now.isNull());
    EXPECT_FALSE(now.isErased());
    EXPECT_NE(Transcript().find(L"\n1 " + CvMessageText(251)), std::wstring::npos) << Transcript();
}

TEST_F(CvdbGroupMembers, PurgeRemovesEmptyGroupsConvertsOldGroupsAndReports) {
    // Keep: a group with a line. Empty: a group and a group holding only
    // an empty child. Marker only: a group of its part reference. Old: a
    // group dictionary with a host group object of three lines.
    const AcDbObjectId keep = Group(L"Keep"), empty = Group(L"Empty"), outer = Group(L"Outer");
    const AcDbObjectId inner = Group(L"Inner", outer), marker = Group(L"Marker");
    const AcDbObjectId kept = Line(1), part = Line(2);
    Join(keep, {kept});
    CvGroup* rec = nullptr;
    ASSERT_EQ(acdbOpenObject(rec, RecordOf(marker), AcDb::kForWrite), Acad::eOk);
    ASSERT_EQ(rec->SetPartRef(part), Acad::eOk);
    rec->close();

    AcDbDictionary* root = nullptr;
    ASSERT_EQ(acdbOpenObject(root, Root(), AcDb::kForWrite), Acad::eOk);
    auto* old = new AcDbDictionary;
    AcDbObjectId oldId, groupId;
    ASSERT_EQ(root->setAt(L"Alt$CVG17", old, oldId), Acad::eOk);
    root->close();
    const AcDbObjectIdArray three{Line(3), Line(4), Line(5)};
    auto* legacy = new AcDbGroup(L"old");
    ASSERT_EQ(old->setAt(L"*", legacy, groupId), Acad::eOk);
    ASSERT_EQ(legacy->append(three), Acad::eOk);
    legacy->close();
    old->close();

    InitCvErrorLog(2);
    ed::session().clearTranscript();
    ASSERT_EQ(Gm()->PurgeEmptyGroups(1), Acad::eOk);
    InitCvErrorLog(0);
    EXPECT_EQ(Keys(Root()), (std::vector<std::wstring>{L"$CV$AAAAKeep", L"$CV$AAAEAlt"}));
    for (AcDbObjectId gone : {empty, outer, inner, marker, part, groupId})
        EXPECT_TRUE(gone.isErased());
    EXPECT_FALSE(kept.isErased());
    EXPECT_EQ(Members(oldId), three);
    EXPECT_EQ(Gm()->GetGroup(three[1]), oldId);
    EXPECT_EQ(Transcript(), L"\n" + CvMessageText(250) + L"\n4 " + CvMessageText(253) + L"\n");

    // A second purge finds nothing to do.
    ed::session().clearTranscript();
    ASSERT_EQ(Gm()->PurgeEmptyGroups(2), Acad::eOk);
    EXPECT_EQ(Transcript(), L"\n" + CvMessageText(250) + L"\n" + CvMessageText(252));
}

} // namespace
