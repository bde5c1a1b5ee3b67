// Keeping the tree in order: sibling groups and members reordered, the
// listing text, and a group written to a symbol drawing.
#include <gtest/gtest.h>

#include "CvdbGroups.h"
#include "db/AcDbDictionary.h"

namespace {

// Builds small groups of lines, has the group manager reorder or write them out, and compares the
// result with lists written by hand. Member order is read from a group's member list, sibling
// order from the dictionary keys, whose four letters after $CV$ carry the position. Both kinds of
// move take a pair of ids, where one that names no group member or is null means the front or the
// end.
class CvdbGroupOrder : public CvdbGroups {};

TEST_F(CvdbGroupOrder, MembersMoveToTheFrontToTheEndOrExchange) {
    struct Case {
        int a; // index into the four lines, -1 for a line of no group
        int b;
        std::vector<int> order;
    } cases[] = {
        {0, 2, {2, 1, 0, 3}},  // both: exchanged
        {0, 1, {1, 0, 2, 3}},  // neighbours
        {-1, 2, {2, 0, 1, 3}}, // B to the front
        {1, -1, {0, 2, 3, 1}}, // A to the end
        {3, -1, {0, 1, 2, 3}}, // the last stays last
    };
    for (const Case& c : cases) {
        const AcDbObjectId g = Group(L"G");
        const AcDbObjectIdArray lines{Line(1), Line(2), Line(3), Line(4)};
        Join(g, lines);
        // This line is never joined to G, so it stands in for index -1. It must not turn up in the
        // member list either.
        const AcDbObjectId loose = Line(9);
        const AcDbObjectId a = c.a < 0 ? loose : lines[c.a];
        const AcDbObjectId b = c.b < 0 ? loose : lines[c.b];
        ASSERT_EQ(Gm()->TransferGroupEntities(a, b), Acad::eOk);
        // The expected list is built from indices: for a = 1 and b = -1 the order 0, 2, 3, 1 says
        // that the second line went behind the fourth and the rest closed up.
        AcDbObjectIdArray expected;
        for (int i : c.order)
            expected.append(lines[i]);
        EXPECT_EQ(Members(g), expected) << c.a << " " << c.b;
    }
}

TEST_F(CvdbGroupOrder, SiblingsTakeOtherPrefixesAndKeepTheirNames) {
    SetGroupMode(1);
    std::vector<AcDbObjectId> groups, lines;
    for (const ACHAR* name : {L"Eins", L"Zwei", L"Drei", L"Vier"}) {
        groups.push_back(Group(name));
        lines.push_back(Line());
        Join(groups.back(), {lines.back()});
    }
    // Groups are named through one of their members, here the line in Drei. Drei takes AAAA, Eins
    // and Zwei each move on by one, and Vier keeps AAAD.
    ASSERT_EQ(Gm()->TransferGroups(AcDbObjectId(), lines[2]), Acad::eOk);
    EXPECT_EQ(Keys(Root()), (std::vector<std::wstring>{L"$CV$AAAADrei", L"$CV$AAABEins", L"$CV$AAACZwei",
                                                       L"$CV$AAADVier"}));
    ASSERT_EQ(Gm()->TransferGroups(lines[2], AcDbObjectId()), Acad::eOk);
    EXPECT_EQ(Keys(Root()), (std::vector<std::wstring>{L"$CV$AAAAEins", L"$CV$AAABZwei", L"$CV$AAACVier",
                                                       L"$CV$AAADDrei"}));
    // With two members given, only their groups trade prefixes: Eins goes from AAAA to AAAC and
    // Vier from AAAC to AAAA.
    ASSERT_EQ(Gm()->TransferGroups(lines[0], lines[3]), Acad::eOk);
    EXPECT_EQ(KeyOf(groups[0]), L"$CV$AAACEins");
    EXPECT_EQ(KeyOf(groups[3]), L"$CV$AAAAVier");
}

TEST_F(CvdbGroupOrder, ListingText) {
    const AcDbObjectId g = Group(L"G");
    const AcDbObjectId line = Line();
    Join(g, {line});
    ed::session().clearTranscript();
    ASSERT_EQ(Gm()->ListGroups(nullptr, 0), Acad::eOk);
    ACHAR handle[32] = {};
    line.handle().getIntoAsciiBuffer(handle, 32);
    const std::wstring expected = L"==================================\n"
                                  L"GROUP(1): $CV$AAAAG\n"
                                  L"  AcDbLine (" +
                                  std::wstring(handle) +
                                  L")\n"
                                  L"END GROUP (1): $CV$AAAAG\n"
                                  L"==================================\n\n";
    EXPECT_NE(Transcript().find(expected), std::wstring::npos) << Transcript();
    // The root is closed again.
    AcDbDictionary* root = nullptr;
    // An object still open for read cannot be opened for write, so this open would fail if the
    // listing had kept the root open.
    ASSERT_EQ(acdbOpenObject(root, Root(), AcDb::kForWrite), Acad::eOk);
    root->close();
}

TEST_F(CvdbGroupOrder, GroupWrittenToASymbolDrawing) {
    const AcDbObjectId g = Group(L"G"), k = Group(L"K", g);
    Join(g, {Line(1)});
    Join(k, {Line(2)});
    // Only G gets an origin marker; K has none, which matters for the count at the end.
    ASSERT_EQ(Gm()->SetGroupOrigin(g, nullptr, nullptr), Acad::eOk);
    const std::wstring file = (m_root / "sym.dwg").wstring();
    // A null group id is no error: the status is eOk, but no file is written.
    EXPECT_EQ(Gm()->StoreDWGSym(AcDbObjectId(), AcGePoint3d::kOrigin, file.c_str()), Acad::eOk);
    EXPECT_FALSE(std::filesystem::exists(file));
    ASSERT_EQ(Gm()->StoreDWGSym(g, AcGePoint3d(1, 1, 0), file.c_str()), Acad::eOk);
    // The database is made without default contents because readDwgFile needs an empty one to
    // fill.
    AcDbDatabase written(false, true);
    ASSERT_EQ(written.readDwgFile(file.c_str()), Acad::eOk);
    EXPECT_EQ(written.insbase(), AcGePoint3d(1, 1, 0));
    AcDbBlockTableRecord* ms = nullptr;
    ASSERT_EQ(acdbOpenObject(ms, written.modelSpaceId(), AcDb::kForRead), Acad::eOk);
    AcDbBlockTableRecordIterator* it = nullptr;
    ms->newIterator(it);
    // The line of K is among the three entities, so a group is written together with the groups
    // below it.
    int n = 0;
    for (; !it->done(); it->step())
        ++n;
    delete it;
    ms->close();
    EXPECT_EQ(n, 3); // two lines and the origin marker
}

} // namespace
