// Changing the shape of the group tree: named creation with an origin,
// renaming, dissolving a group, moving groups, erasing the root, and the
// refusals that keep the tree in one piece.
#include <gtest/gtest.h>

#include "cvacaddb/CvMessages.h"
#include "CvdbGroups.h"
#include "db/AcDbBlockReference.h"

namespace {

// Changes the group tree through the group manager and checks three things after each step: the
// dictionary keys, the group each entity belongs to, and the calls that reached the registered
// callback. The callback is registered after the set-up where the set-up would add calls of its
// own. Refused operations are checked against key lists taken beforehand, because a refusal has to
// leave the tree as it was.
class CvdbGroupStructure : public CvdbGroups {
protected:
    AcGePoint3d OriginPoint(AcDbObjectId group) {
        // The start value is no origin used here, so a call that reports success without writing
        // the point is noticed.
        AcGePoint3d at(-1, -1, -1);
        EXPECT_EQ(Gm()->GetGroupOrigin(group, at), Acad::eOk);
        return at;
    }
};

TEST_F(CvdbGroupStructure, NamedGroupWithOriginBecomesActualWithoutReasonFour) {
    GroupManager::RegisterGed(GedGroupChanged);
    AcGePoint3d at(4, 5, 0);
    ASSERT_EQ(Gm()->CreateNewGroup(L"Pump", &at, true), Acad::eOk);
    const AcDbObjectId pump = Gm()->GetActualGroupDictId();
    EXPECT_NE(pump, Root());
    EXPECT_EQ(KeyOf(pump), L"$CV$AAAAPump");
    EXPECT_EQ(OriginPoint(pump), at);
    EXPECT_EQ(BlockNameOf(OriginOf(pump)), L"CV_GRPBLK");
    // The whole list is compared. The new group has become the actual one as well, yet one call
    // with reason 1 is all that may arrive.
    const std::vector<GedCall> expected = {{m_doc, pump, 1}};
    EXPECT_EQ(GedCalls(), expected);
}

TEST_F(CvdbGroupStructure, CreationFromEntitiesNeverMovesTheRootOrAnAncestor) {
    // Actual group B below A; picked: a line of the root, one of A, one of B.
    const AcDbObjectId a = Group(L"A");
    const AcDbObjectId b = Group(L"B", a);
    const AcDbObjectId free = Line(1), ofA = Line(2), ofB = Line(3);
    Join(a, {ofA});
    Join(b, {ofB});
    Gm()->SetNewActualGroup(b, false);
    SetGroupMode(1);
    // This form of creation takes entities and no name, so the name is queued as the answer before
    // the call asks for it.
    m_input.push(L"Neu");
    AcDbObjectIdArray picked{free, ofA, ofB};
    ASSERT_EQ(Gm()->CreateNewGroup(picked), Acad::eOk);
    // The call does not hand back the new group, so it is looked up through one of the entities
    // moved into it.
    const AcDbObjectId made = Gm()->GetGroup(ofB);
    // The tree keeps its shape: the entities moved alone, record to record.
    EXPECT_EQ(Keys(Root()).size(), 1u);
    EXPECT_EQ(KeyOf(a), L"$CV$AAAAA");
    EXPECT_EQ(KeyOf(b), L"$CV$AAAAB");
    EXPECT_EQ(Gm()->GetGroup(free), made);
    EXPECT_EQ(Gm()->GetGroup(ofA), made);
    // The new group lies below B, the actual group, although two of the picked entities came from
    // further up.
    EXPECT_TRUE(Gm()->IsAncestorOfGroup(b, made));
    // Origin at the first curve's start.
    EXPECT_EQ(OriginPoint(made), AcGePoint3d(0, 1, 0));
}

TEST_F(CvdbGroupStructure, RenamingKeepsThePrefixAndAlwaysReports) {
    const AcDbObjectId g = Group(L"Pumpe");
    GroupManager::RegisterGed(GedGroupChanged);
    ASSERT_EQ(Gm()->SetNewGroupName(g, L"Welle 2"), Acad::eOk);
    // The blank becomes an underscore and the prefix AAAA stays, so a renamed group keeps its
    // place among its siblings.
    EXPECT_EQ(KeyOf(g), L"$CV$AAAAWelle_2");

    // Asked: the prompt shows the present name; an empty answer keeps it.
    m_input.enter();
    ASSERT_EQ(Gm()->SetNewGroupName(g, nullptr), Acad::eOk);
    EXPECT_EQ(KeyOf(g), L"$CV$AAAAWelle_2");
    EXPECT_NE(Transcript().find(CvMessageText(130) + L"[Welle_2]: "), std::wstring::npos) << Transcript();
    m_input.push(L"Getriebe");
    ASSERT_EQ(Gm()->SetNewGroupName(g, nullptr), Acad::eOk);
    EXPECT_EQ(KeyOf(g), L"$CV$AAAAGetriebe");
    // Three calls for three renamings: the empty answer changed nothing but is reported with
    // reason 2 like the others.
    const std::vector<GedCall> expected = {{m_doc, g, 2}, {m_doc, g, 2}, {m_doc, g, 2}};
    EXPECT_EQ(GedCalls(), expected);
    EXPECT_EQ(Gm()->SetNewGroupName(AcDbObjectId(), L"x"), Acad::eNullObjectId);
}

TEST_F(CvdbGroupStructure, ExplodeMovesMembersAndChildrenUpAndErasesTheGroup) {
    const AcDbObjectId actual = Group(L"A");
    const AcDbObjectId g = Group(L"G", actual);
    const AcDbObjectId k = Group(L"K", g);
    const AcDbObjectId l1 = Line(1), l2 = Line(2), l3 = Line(3);
    Join(g, {l1, l2});
    Join(k, {l3});
    ASSERT_EQ(Gm()->SetGroupOrigin(g, nullptr, nullptr), Acad::eOk);
    // The ids of marker and record are read while the group still exists; after the explosion it
    // can no longer be asked for them.
    const AcDbObjectId origin = OriginOf(g);
    const AcDbObjectId record = RecordOf(g);
    Gm()->SetNewActualGroup(actual, false);
    GroupManager::RegisterGed(GedGroupChanged);

    ASSERT_EQ(Gm()->ExplodeGroup(g, false), Acad::eOk);
    EXPECT_EQ(Gm()->GetGroup(l1), actual);
    EXPECT_EQ(Gm()->GetGroup(l2), actual);
    EXPECT_TRUE(origin.isErased());
    // In G the child K had the prefix AAAA. In A that prefix still belongs to G when K arrives, so
    // K gets the next one, AAAB.
    EXPECT_EQ(KeyOf(k), L"$CV$AAABK");
    EXPECT_EQ(Keys(actual), (std::vector<std::wstring>{L"$CV$AAABK", L"CV_GRPMEMBERS"}));
    // Out of the tree it does not stay behind without owner.
    EXPECT_TRUE(g.isErased());
    EXPECT_TRUE(record.isErased());
    // The order counts: reason 6 comes first, then reason 5, both naming the dissolved group.
    const std::vector<GedCall> expected = {{m_doc, g, 6}, {m_doc, g, 5}};
    EXPECT_EQ(GedCalls(), expected);

    // Recursive: the child is dissolved as well.
    const AcDbObjectId h = Group(L"H", actual);
    ASSERT_TRUE(Gm()->MoveGroupDicts({k}, h) == Acad::eOk);
    // K now lies in H, and with the flag set both are dissolved, so the line of K climbs two
    // levels into A.
    ASSERT_EQ(Gm()->ExplodeGroup(h, true), Acad::eOk);
    EXPECT_EQ(Gm()->GetGroup(l3), actual);
    EXPECT_TRUE(k.isErased());
    EXPECT_EQ(Keys(actual), (std::vector<std::wstring>{L"CV_GRPMEMBERS"}));
}

TEST_F(CvdbGroupStructure, TheRootAndTheActualGroupsAncestorsStay) {
    const AcDbObjectId a = Group(L"A");
    const AcDbObjectId b = Group(L"B", a);
    const AcDbObjectId c = Group(L"C", b);
    const AcDbObjectId other = Group(L"O");
    Gm()->SetNewActualGroup(b, false);
    GroupManager::RegisterGed(GedGroupChanged);
    const std::vector<std::wstring> rootKeys = Keys(Root()), aKeys = Keys(a), bKeys = Keys(b);
    // The calls run one after another while this table is being filled, all on the same tree. The
    // loop afterwards only compares the results.
    struct Case {
        const char* what;
        Acad::ErrorStatus es;
    } cases[] = {
        {"explode the root", Gm()->ExplodeGroup(Root(), true)},
        {"explode an ancestor", Gm()->ExplodeGroup(a, false)},
        {"explode the actual group", Gm()->ExplodeGroup(b, false)},
        {"move below itself", Gm()->MoveGroupDicts({c}, c)},
        {"move the root", Gm()->MoveGroupDicts({Root()}, other)},
        {"move an ancestor", Gm()->MoveGroupDicts({other, a}, other)},
        {"move below a descendant", Gm()->MoveGroupDicts({c, a}, c)},
    };
    for (const Case& c2 : cases)
        EXPECT_EQ(c2.es, Acad::eInvalidInput) << c2.what;
    EXPECT_EQ(Keys(Root()), rootKeys);
    EXPECT_EQ(Keys(a), aKeys);
    EXPECT_EQ(Keys(b), bKeys);
    EXPECT_TRUE(GedCalls().empty());
    // A plain move goes on.
    ASSERT_EQ(Gm()->MoveGroupDicts({c}, other), Acad::eOk);
    // O has no child yet, so C starts at the prefix AAAA.
    EXPECT_EQ(KeyOf(c), L"$CV$AAAAC");
    EXPECT_TRUE(Gm()->IsAncestorOfGroup(other, c));
}

TEST_F(CvdbGroupStructure, AKeyThatExistsIsRefusedNeverReplaced) {
    // A name that brings its own prefix meets the key of "Motor 1": made
    // anew, moved up, or left by exploding its parent.
    const AcDbObjectId motor = Group(L"Motor 1");
    const AcDbObjectId member = Line(1);
    Join(motor, {member});
    ASSERT_EQ(KeyOf(motor), L"$CV$AAAAMotor_1");
    const AcDbObjectId outer = Group(L"Outer");
    // A text that already starts with $CV$ and four letters is kept as a key. Without its first
    // eight characters this one reads $CV$AAAAMotor_1, again a complete key and the very one that
    // the first group holds in the root.
    const AcDbObjectId inner = Group(L"$CV$AAAA$CV$AAAAMotor_1", outer);
    ASSERT_EQ(KeyOf(inner), L"$CV$AAAA$CV$AAAAMotor_1");
    const std::vector<std::wstring> rootKeys = Keys(Root()), outerKeys = Keys(outer);

    EXPECT_EQ(Gm()->CreateNewGroup(L"$CV$AAAAMotor_1", nullptr, false), Acad::eInvalidKey);
    // Dictionary keys ignore case, so the small letters meet the same entry.
    EXPECT_EQ(Gm()->CreateNewGroup(L"$CV$aaaamotor_1", nullptr, false), Acad::eInvalidKey);
    EXPECT_EQ(Gm()->MoveGroupDicts({inner}, Root()), Acad::eInvalidKey);
    // Exploding Outer would move the inner group up into the root and onto the taken key, so the
    // whole explosion is refused and Outer keeps its child.
    EXPECT_EQ(Gm()->ExplodeGroup(outer, false), Acad::eInvalidKey);

    EXPECT_EQ(Gm()->GetActualGroupDictId(), Root());
    EXPECT_EQ(Keys(Root()), rootKeys);
    EXPECT_EQ(Keys(outer), outerKeys);
    EXPECT_FALSE(motor.isErased());
    EXPECT_FALSE(inner.isErased());
    // Setting an existing key in a dictionary replaces its entry. The member still belonging to
    // the first group shows that this did not happen.
    EXPECT_EQ(Gm()->GetGroup(member), motor);
    // A free key still works.
    EXPECT_EQ(Gm()->CreateNewGroup(L"$CV$AAAZWelle", nullptr, false), Acad::eOk);
}

TEST_F(CvdbGroupStructure, RootErasedAndBack) {
    ASSERT_EQ(Gm()->EraseRootGroup(true), Acad::eOk);
    EXPECT_TRUE(Root().isErased());
    // The same call with false takes the erasing back.
    ASSERT_EQ(Gm()->EraseRootGroup(false), Acad::eOk);
    EXPECT_FALSE(Root().isErased());
}

} // namespace
