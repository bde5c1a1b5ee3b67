// The solid components of assemblies: primitives placed by their matrices,
// copy patterns and polar arrays with their counts checked, unions and
// subtractions over the numbered groups, and a refused matrix.
#include <string>
#include <vector>

#include "KmdHostFixture.h"
#include "db/AcDb3dSolid.h"
#include "db/AcDbExtents.h"
#include "kmdhost/Assembly.h"
#include "kmdhost/ElementList.h"
#include "kmdhost/Evaluate.h"
#include "kmdhost/LispRegistry.h"

namespace {

// One record of the assembly. In these tests kinds 100 to 104 are box, sphere, cylinder, cone and
// torus, 500 and 501 copy pattern and polar array, 550 and 551 union and subtraction. The number
// is 1 where a matrix has been appended for the primitive and 0 where none is used.
struct Component {
    int kind;
    int number;
    double e[6];
};

struct Extents {
    double min[3], max[3];
};

class AssemblyTest : public KmdHostTest {
protected:
    // The element lists are global and would carry over into the next test, so they are emptied
    // before the base class tears down the host.
    void TearDown() override {
        ClearElementLists();
        KmdHostTest::TearDown();
    }

    // An assembly's records, then a line after it; the cursor after the opening record.
    static void List(const std::vector<Component>& components) {
        ClearElementLists();
        InserterListAppend(kElemAssembly, 1, kAssemblyMarkKind, kAssemblyMarkId, 0, 0, 0, 0, 0, 0, nullptr,
                           nullptr, 0);
        for (const Component& c : components)
            InserterListAppend(kElemAssembly, 1, c.kind, c.number, c.e[0], c.e[1], c.e[2], c.e[3], c.e[4],
                               c.e[5], nullptr, nullptr, 0);
        InserterListAppend(kElemAssembly, 1, kAssemblyMarkKind, kAssemblyMarkId, 0, 0, 0, 0, 0, 0, nullptr,
                           nullptr, 0);
        // This line is a sentinel. If the build stops right behind the closing record, the next
        // record read is this one; if it stops too early or reads too far, NextKind gives
        // something else.
        InserterListAppend(kElemLine, 1, 0, 0, 1, 2, 3, 4, 0, 0, nullptr, nullptr, 0);
        InserterListRewind();
        // Steps over the opening record, since AssemblyBuild is called with the cursor already
        // behind it.
        InserterListNext(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    }

    // Call it after List, which begins by clearing the lists. It takes at most 16 values, row by
    // row with the translation in the fourth row; values left out stay 0.
    static void Matrix(std::initializer_list<double> m) {
        PlacementMatrix p{};
        int i = 0;
        for (double v : m)
            p.m[i++] = v;
        MatrixListAppend(p);
    }

    // Builds at `p`: the result and the extents of the entities collected.
    static int Build(const ads_point p, std::vector<Extents>& out) {
        ads_name set = {0, 0};
        const int result = AssemblyBuild(p, set);
        out.clear();
        Adesk::Int32 n = 0;
        // A set name of two zeros means that no set was made, so its length is not asked for.
        if ((set[0] || set[1]) && acedSSLength(set, &n) == RTNORM) {
            for (Adesk::Int32 i = 0; i < n; ++i) {
                ads_name e;
                AcDbObjectId id;
                AcDbEntity* ent = nullptr;
                // An entity that cannot be opened is skipped, which shows up as a wrong count in
                // the calling test.
                if (acedSSName(set, i, e) != RTNORM || acdbGetObjectId(id, e) != Acad::eOk ||
                    acdbOpenObject(ent, id, AcDb::kForRead) != Acad::eOk)
                    continue;
                AcDbExtents x;
                EXPECT_NE(AcDb3dSolid::cast(ent), nullptr);
                ent->getGeomExtents(x);
                // Each entity is closed before the next one is opened, so none stays open for
                // later builds.
                ent->close();
                out.push_back({{x.minPoint().x, x.minPoint().y, x.minPoint().z},
                               {x.maxPoint().x, x.maxPoint().y, x.maxPoint().z}});
            }
            // Frees the selection set only; the solids stay in the drawing.
            acedSSFree(set);
        }
        return result;
    }

    // Expects six numbers, the minimum x, y, z and then the maximum x, y, z.
    static void ExpectExtents(const Extents& x, std::initializer_list<double> expected,
                              const std::string& what) {
        const double* want = expected.begin();
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(x.min[i], want[i], 1e-9) << what << " min " << i;
            EXPECT_NEAR(x.max[i], want[i + 3], 1e-9) << what << " max " << i;
        }
    }

    // The record the list's cursor stands on after the build.
    static int NextKind() {
        // Reading moves the cursor, so a second call gives the following record. The result is 0
        // at the end of the list.
        int kind = 0;
        return InserterListNext(&kind, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr) ? kind
                                                                                                      : 0;
    }
};

constexpr double kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

TEST_F(AssemblyTest, PrimitivesArePlacedByTheirMatrices) {
    const ads_point p = {100, 50, 0};
    // Expected extents follow from P = (100, 50, 0). The quarter turn sends the box's length 30
    // along Y and its width 20 along negative X, giving x 80 to 100 and y 50 to 80. The sphere's
    // centre is P + (1, 2, 3) = (101, 52, 3), and radius 4 gives x 97 to 105. The torus reaches 10
    // + 1 = 11 from P in X and Y.
    const struct {
        const char* name;
        Component component;
        double matrix[16];
        std::initializer_list<double> extents;
    } cases[] = {
        // Length e5 along X, width e4 along Y, height e6, the corner at P.
        {"box", {100, 1, {0, 0, 0, 20, 30, 10}}, {}, {100, 50, 0, 130, 70, 10}},
        {"box moved by the fourth row",
         {100, 1, {0, 0, 0, 20, 30, 10}},
         {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 0, 2, 1},
         {105, 50, 2, 135, 70, 12}},
        {"box turned a quarter about Z at P",
         {100, 1, {0, 0, 0, 20, 30, 10}},
         {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1},
         {80, 50, 0, 100, 80, 10}},
        {"sphere at its offset", {101, 1, {1, 2, 3, 4, 0, 0}}, {}, {97, 48, -1, 105, 56, 7}},
        {"cylinder", {102, 1, {0, 0, 0, 2, 6, 0}}, {}, {98, 48, 0, 102, 52, 6}},
        {"cone", {103, 1, {0, 0, 0, 2, 6, 0}}, {}, {98, 48, 0, 102, 52, 6}},
        {"torus", {104, 1, {0, 0, 0, 10, 1, 0}}, {}, {89, 39, -1, 111, 61, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        List({c.component});
        // An empty matrix in the table is all zeros, and its last element tells it from a given
        // one, which has 1 there. The identity takes its place, so each case appends one matrix
        // for number 1 to refer to.
        const bool given = c.matrix[15] != 0;
        PlacementMatrix m{};
        for (int i = 0; i < 16; ++i)
            m.m[i] = given ? c.matrix[i] : kIdentity[i];
        MatrixListAppend(m);
        std::vector<Extents> made;
        ASSERT_EQ(Build(p, made), 1) << transcript();
        ASSERT_EQ(made.size(), 1u);
        ExpectExtents(made[0], c.extents, c.name);
        EXPECT_EQ(NextKind(), kElemLine) << "the closing record was read";
    }
}

TEST_F(AssemblyTest, PatternsArraysAndBooleansUseTheGroups) {
    const ads_point p = {0, 0, 0};
    std::vector<Extents> made;
    // A 3 x 2 copy pattern of group 1: five copies besides the original.
    List({{100, 0, {0, 0, 0, 1, 1, 1}}, {500, 0, {1, 10, 3, 20, 2, 0}}});
    // The values are group 1, distance 10 with count 3, and distance 20 with count 2. The last
    // copy is therefore moved by 2 * 10 and 1 * 20, to (20, 20).
    ASSERT_EQ(Build(p, made), 1) << transcript();
    ASSERT_EQ(made.size(), 6u);
    ExpectExtents(made.back(), {20, 20, 0, 21, 21, 1}, "last copy");

    // A count below one copies nothing along that axis.
    List({{100, 0, {0, 0, 0, 1, 1, 1}}, {500, 0, {1, 10, 0, 20, -4, 0}}});
    // Counts of 0 and -4 leave just the original and are no error, since the build still returns
    // 1.
    ASSERT_EQ(Build(p, made), 1) << transcript();
    EXPECT_EQ(made.size(), 1u);

    // A polar array of four about P, and the union of its items with the box.
    List({{100, 0, {10, 0, 0, 2, 2, 2}}, {501, 0, {1, 0, 0, 0, 360, 4}}, {550, 0, {2, 1, 0, 0, 0, 0}}});
    // The box covers x 10 to 12 and y 0 to 2. Turned about P in steps of 90 degrees it reaches 12
    // on each side, hence -12 to 12. The array's items form group 2, which the union joins with
    // the box in group 1.
    ASSERT_EQ(Build(p, made), 1) << transcript();
    ASSERT_EQ(made.size(), 1u) << "one solid after the union";
    ExpectExtents(made[0], {-12, -12, 0, 12, 12, 2}, "union of the array");

    // Union with an empty second group runs on the first alone; subtraction leaves the first's extents.
    List({{100, 0, {0, 0, 0, 4, 4, 4}},
          {550, 0, {1, 9, 0, 0, 0, 0}},
          {101, 0, {0, 0, 0, 1, 0, 0}},
          {551, 0, {2, 3, 0, 0, 0, 0}}});
    // Groups are numbered in the order of the components: the box is 1, the union's result 2 and
    // the sphere 3, while 9 is empty. Subtraction {2, 3} thus takes the sphere from the union's
    // result. The sphere cuts away only the corner at P, so the extents remain 0 to 4.
    ASSERT_EQ(Build(p, made), 1) << transcript();
    ASSERT_EQ(made.size(), 1u);
    ExpectExtents(made[0], {0, 0, 0, 4, 4, 4}, "box less the sphere");
    EXPECT_EQ(ed::session().errorCount(), 0) << transcript();
}

TEST_F(AssemblyTest, FailingComponentsEndTheAssembly) {
    const ads_point p = {0, 0, 0};
    std::vector<Extents> made;
    // A null message means that only the result and the solids left are checked. The pattern asks
    // for 1000 * 1000 copies, and the array count 1e12 does not even fit a 32-bit integer, so the
    // limit must apply before the count is narrowed.
    const struct {
        const char* name;
        std::vector<Component> components;
        const wchar_t* message;
    } cases[] = {
        {"polar count 1", {{100, 0, {0, 0, 0, 1, 1, 1}}, {501, 0, {1, 0, 0, 0, 360, 1}}}, nullptr},
        {"too many array items",
         {{100, 0, {0, 0, 0, 1, 1, 1}}, {501, 0, {1, 0, 0, 0, 360, 1e12}}},
         L"more than 10000 items"},
        {"too many copies",
         {{100, 0, {0, 0, 0, 1, 1, 1}}, {500, 0, {1, 2, 1000, 2, 1000, 0}}},
         L"more than 10000 items"},
        {"copies of an empty group", {{100, 0, {0, 0, 0, 1, 1, 1}}, {500, 0, {7, 2, 2, 2, 2, 0}}}, nullptr},
        {"union of a group out of range",
         {{100, 0, {0, 0, 0, 1, 1, 1}}, {550, 0, {40000, 1, 0, 0, 0, 0}}},
         nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Component> components = c.components;
        // Stands behind the failing component, so a build that carried on after the failure would
        // leave two solids instead of one.
        components.push_back({101, 0, {0, 0, 0, 5, 0, 0}}); // never built
        List(components);
        // Without this, the message of the case before could satisfy the search below.
        ed::session().clearTranscript();
        EXPECT_EQ(Build(p, made), 0);
        EXPECT_EQ(made.size(), 1u) << "the box built before stays";
        if (c.message) {
            EXPECT_NE(transcript().find(c.message), std::wstring::npos) << transcript();
        }
        // A failed build still has to move the cursor past its remaining records, here the sphere
        // and the closing one, or the caller would take them for elements of their own.
        EXPECT_EQ(NextKind(), kElemLine) << "the records after the closing one are read as usual";
    }
}

TEST_F(AssemblyTest, ARefusedMatrixIsPrinted) {
    List({{100, 1, {0, 0, 0, 1, 1, 1}}, {101, 0, {0, 0, 0, 1, 0, 0}}});
    // Doubles X and leaves Y and Z alone, an uneven scale that the build refuses for a solid. Only
    // the box has number 1; the sphere has 0 and uses no matrix.
    Matrix({2, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
    const ads_point p = {0, 0, 0};
    std::vector<Extents> made;
    EXPECT_EQ(Build(p, made), 0);
    // Pins the printed form: four values to a line with six decimals, in the row order in which
    // the matrix was given. The text compared ends within the second row.
    EXPECT_NE(transcript().find(L"\n*****Error: <failed to transform element!>*****\n< 2.000000>,< 0.000000>,"
                                L"< 0.000000>,< 0.000000>\n< 0.000000>,< 1.000000>"),
              std::wstring::npos)
        << transcript();
    EXPECT_EQ(made.size(), 1u) << "the unplaced box stays; the sphere after it is not built";
}

} // namespace
