// The group tree: keys of group dictionaries, display names, the root and
// the walks up the tree.
#include <memory>

#include "CvdbGroups.h"

namespace {

// Checks how keys are made from texts, how display names are made from keys, and how the walks up
// the tree end at the root. The key tests work on dictionaries filled with raw keys, so that
// siblings can be set up which the group manager would not name that way itself. The walk tests
// use a real chain of groups B, C, D and shift the actual group along it, since the answer depends
// on where that group lies.
class CvdbGroupTree : public CvdbGroups {
protected:
    // A parent dictionary holding empty children under the given keys.
    AcDbObjectId Parent(const std::vector<std::wstring>& keys) {
        AcDbDictionary* nod = nullptr;
        EXPECT_EQ(Db()->getNamedObjectsDictionary(nod, AcDb::kForWrite), Acad::eOk);
        auto* parent = new AcDbDictionary;
        AcDbObjectId id;
        EXPECT_EQ(nod->setAt(L"*", parent, id), Acad::eOk);
        nod->close();
        // The keys are entered as given, without passing through the naming rules. Each child
        // belongs to the database once it is set, so it is closed and not deleted.
        for (const std::wstring& key : keys) {
            auto* child = new AcDbDictionary;
            AcDbObjectId childId;
            EXPECT_EQ(parent->setAt(key.c_str(), child, childId), Acad::eOk);
            child->close();
        }
        parent->close();
        return id;
    }
    std::wstring ValidName(AcDbObjectId parentId, const std::wstring& text, bool replaceInvalid) {
        AcDbDictionary* parent = nullptr;
        EXPECT_EQ(acdbOpenObject(parent, parentId, AcDb::kForRead), Acad::eOk);
        ACHAR buffer[GroupManager::kKeyBufferLength] = {};
        // Copying from a string writes no terminator. The buffer is filled with zeros and the copy
        // stops one short of its length, so the text stays terminated.
        text.copy(buffer, std::min<size_t>(text.size(), GroupManager::kKeyBufferLength - 1));
        // The buffer is input and output at once: the display text goes in and the finished key
        // comes out in its place.
        Gm()->GetValidGroupDictName(parent, buffer, replaceInvalid);
        parent->close();
        return buffer;
    }
};

TEST_F(CvdbGroupTree, KeyRules) {
    // The key made from this text is 140 characters long: eight of marker and prefix and 132 of
    // the text, so the last eight are cut off.
    const std::wstring long140(140, L'x');
    struct Case {
        std::vector<std::wstring> siblings;
        std::wstring text;
        bool replace;
        std::wstring key;
    };
    // The next prefix follows the highest one and does not fill gaps: beside AAAA and AAAZ the new
    // key gets AABA, with a carry. A text with a full prefix of its own keeps it. A text is cut
    // where $CV or $$CV_GRP begins inside it, so Shaft$CVGold leaves Shaft. With the sibling
    // prefix AAAz the small z counts as past Z, which carries to AABA.
    const std::vector<Case> cases = {
        {{}, L"Motor 1", true, L"$CV$AAAAMotor_1"},
        {{}, L"Motor 1", false, L"$CV$AAAAMotor 1"},
        {{L"$CV$AAAAa"}, L"b", true, L"$CV$AAABb"},
        {{L"$CV$AAAAa", L"$CV$AAAZz"}, L"b", true, L"$CV$AABAb"},
        {{L"Other", L"$CV$QQQQq"}, L"$CV$ABCDPump", true, L"$CV$ABCDPump"},
        {{}, L"Shaft$CVGold", true, L"$CV$AAAAShaft"},
        {{}, L"Flange$$CV_GRPold", true, L"$CV$AAAAFlange"},
        {{}, long140, false, L"$CV$AAAA" + std::wstring(132, L'x')},
        {{}, L"a\"b*c,d/e:f;g<h=i>j?k\\l`m|n", true, L"$CV$AAAAa_b_c_d_e_f_g_h_i_j_k_l_m_n"},
        // After ZZZZ the counter starts again, past every prefix taken.
        {{L"$CV$ZZZZz"}, L"w", true, L"$CV$AAAAw"},
        {{L"$CV$AAAAa", L"$CV$AAABb", L"$CV$ZZZZz"}, L"w", true, L"$CV$AAACw"},
        // Prefixes compare without regard to case; small letters count as past Z.
        {{L"$CV$AAAaa", L"$CV$ZZZZz"}, L"w", true, L"$CV$AAABw"},
        {{L"$CV$AAAzz", L"Other"}, L"w", true, L"$CV$AABAw"},
        // A short key that begins with the marker is a display name.
        {{}, L"$CV$AB", true, L"$CV$AAAA$CV$AB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::string(c.text.begin(), c.text.end()));
        // Each case gets a parent of its own, so keys of one case cannot push the counter of
        // another.
        EXPECT_EQ(ValidName(Parent(c.siblings), c.text, c.replace), c.key);
    }
}

TEST_F(CvdbGroupTree, DisplayNamesOfShortLongAndForeignKeys) {
    const std::wstring long255 = L"$CV$AAAA" + std::wstring(247, L'n');
    struct Case {
        std::wstring key, name;
    };
    // A key longer than eight characters loses the first eight, with or without the marker:
    // ABCDEFGHIJ gives IJ. A shorter one loses only the marker, if it has one: $CV$AB gives AB and
    // Foo stays. The bare marker gives an empty name, not null.
    const Case cases[] = {
        {L"$CV$AAAAPump", L"Pump"}, {L"$CV$AB", L"AB"},           {L"Foo", L"Foo"},
        {L"ABCDEFGHIJ", L"IJ"},     {long255, long255.substr(8)}, {L"$CV$", L""},
    };
    std::vector<std::wstring> keys;
    for (const Case& c : cases)
        keys.push_back(c.key);
    const AcDbObjectId parent = Parent(keys);
    AcDbDictionary* dict = nullptr;
    ASSERT_EQ(acdbOpenObject(dict, parent, AcDb::kForRead), Acad::eOk);
    for (const Case& c : cases) {
        AcDbObjectId child;
        ASSERT_EQ(dict->getAt(c.key.c_str(), child), Acad::eOk);
        // The name is a new array that belongs to the caller, hence the array form of the pointer.
        std::unique_ptr<ACHAR[]> name(Gm()->GetGroupName(child));
        ASSERT_NE(name, nullptr);
        EXPECT_EQ(std::wstring(name.get()), c.name);
    }
    dict->close();
    // An owner that is no dictionary gives no name.
    EXPECT_EQ(Gm()->GetGroupName(Db()->modelSpaceId()), nullptr);
    EXPECT_EQ(Gm()->GetGroupName(AcDbObjectId()), nullptr);
}

TEST_F(CvdbGroupTree, RootIsFoundOrMadeOnceAndTheWalksStopAtIt) {
    const AcDbObjectId root = Root();
    ASSERT_FALSE(root.isNull());
    EXPECT_EQ(Gm()->GetActualGroupDictId(), root);
    EXPECT_TRUE(Gm()->RootGroupIsActual());
    AcDbDictionary* nod = nullptr;
    ASSERT_EQ(Db()->getNamedObjectsDictionary(nod), Acad::eOk);
    AcDbObjectId found;
    EXPECT_EQ(nod->getAt(GroupManager::kRootKey, found), Acad::eOk);
    nod->close();
    EXPECT_EQ(found, root);

    const AcDbObjectId b = Group(L"B"), c = Group(L"C", b), d = Group(L"D", c);
    const AcDbObjectId line = Line();
    Join(d, {line});
    EXPECT_EQ(KeyOf(b), L"$CV$AAAAB");
    EXPECT_EQ(Gm()->GetGroup(line), d);
    // The top group is the one directly below the actual group on the way up from the entity. From
    // D the walk passes C and ends at B while the root is actual; with B actual it ends at C.
    EXPECT_EQ(Gm()->GetTopGroup(line), b);
    Gm()->SetNewActualGroup(b, false);
    EXPECT_EQ(Gm()->GetTopGroup(line), c);
    Gm()->SetNewActualGroup(d, false);
    // The line lies in the actual group itself, so there is no group between them and the id is
    // null.
    EXPECT_TRUE(Gm()->GetTopGroup(line).isNull());
    Gm()->SetRootGroup(false);
    // An entity of the root while another group is actual lies in an
    // ancestor of the actual group: no group.
    const AcDbObjectId loose = Line(5);
    Gm()->SetNewActualGroup(c, false);
    EXPECT_TRUE(Gm()->GetTopGroup(loose).isNull());
    Gm()->SetRootGroup(false);

    // A group counts as its own ancestor, while the root counts as nobody's, even though the walk
    // up from D ends there.
    EXPECT_TRUE(Gm()->IsAncestorOfGroup(c, c));
    EXPECT_TRUE(Gm()->IsAncestorOfGroup(b, d));
    EXPECT_FALSE(Gm()->IsAncestorOfGroup(d, b));
    EXPECT_FALSE(Gm()->IsAncestorOfGroup(root, d));
    EXPECT_FALSE(Gm()->IsAncestorOfGroup(b, root));

    struct DictCase {
        AcDbObjectId id;
        int expected;
    };
    for (const DictCase& dc :
         {DictCase{root, 0}, DictCase{Db()->namedObjectsDictionaryId(), 0}, DictCase{b, 1}, DictCase{d, 1}}) {
        AcDbDictionary* dict = nullptr;
        ASSERT_EQ(acdbOpenObject(dict, dc.id, AcDb::kForRead), Acad::eOk);
        EXPECT_EQ(Gm()->IsAGroupDict(dict), dc.expected);
        dict->close();
    }

    AcDbDictionary* dict = nullptr;
    ASSERT_EQ(acdbOpenObject(dict, b, AcDb::kForRead), Acad::eOk);
    AcDbObjectIdArray children;
    // The odd start value shows that the call really writes the 0 expected below.
    int count = -5;
    EXPECT_EQ(Gm()->GetChildGroups(dict, children, count), 1);
    EXPECT_EQ(children, (AcDbObjectIdArray{c}));
    EXPECT_EQ(count, 0);
    EXPECT_TRUE(Gm()->IsModelBlockGroup(dict));
    dict->close();
}

} // namespace
