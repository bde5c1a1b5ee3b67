// The code program interpreter: opcodes, arc constructions, blocks, line
// classes, text substitution and the preview program.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

#include "LibraryFixture.h"
#include "kmd/KmdEngine.h"
#include "testsupport/TempRoot.h"
#include "win/WinPath.h"

using namespace kmdtest;
namespace fs = std::filesystem;

namespace {

constexpr double kPi = std::numbers::pi;

// A copy of what the element getters returned at one step of a walk, so that a test can compare
// steps after the engine has moved on. The getters take no element argument and describe the
// current element only.
struct Elem {
    int kind = 0;
    std::vector<double> v;
    int lineClass = 0;
    std::wstring text, tag;
    int face = 0;
};

// A code line: opcode and parameters.
Ent Op(const wchar_t* opcode, std::vector<Ent> params = {}) {
    return List(opcode, std::move(params));
}

// A variant with variables d = 12 and l = 40 and `codes` for view 0.
VariantDesc ProgramVariant(const std::vector<Ent>& codes, const std::vector<Ent>& preview = {}) {
    // The four kVarlist rows are names, prompts, stored values and the names a variable depends
    // on. Both stored values are 0 while the value row holds 12 and 40, so a formula's result
    // shows which of the two it used.
    VariantDesc v = SampleVariant(L"prog");
    v.sections[kVarlist].table = {{L"d", L"l"}, {L"D", L"L"}, {L"0", L"0"}, {Ent(), Ent()}};
    v.sections[kValnames].table = {{L"M12"}};
    v.sections[kValues].table = {{L"12", L"40"}};
    v.sections[kCodes].table.clear();
    // One row per code line with a single entry. The entries of a row belong to successive views,
    // so this fills view 0 alone.
    for (const Ent& e : codes)
        v.sections[kCodes].table.push_back({e});
    // Without preview lines the section stays as SampleVariant made it.
    if (!preview.empty()) {
        v.sections[kPreview].present = true;
        for (const Ent& e : preview)
            v.sections[kPreview].table.push_back({e});
    }
    return v;
}

class KmdCodeRun : public cvtest::RootTest {
protected:
    void SetUp() override {
        RootTest::SetUp();
        // The engine keeps its state between calls and not in an object, so a library left open by
        // an earlier test would show through here.
        LibReleaseAll();
    }
    void TearDown() override {
        LibReleaseAll();
        RootTest::TearDown();
    }

    // Writes the variant as a one-variant library and selects variant 0 and value 0, which
    // ElemFirst needs. An ASSERT that fails in here leaves only this helper, and the calling test
    // runs on.
    void Open(const VariantDesc& v) {
        const std::wstring path = L"C:\\Kelmonda\\RUN.KMD";
        const fs::path p = win::MapPath(path);
        fs::create_directories(p.parent_path());
        const auto bytes = BuildLibrary({v});
        std::ofstream(p, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        ASSERT_EQ(LibOpenFile(path.c_str()), 1);
        ASSERT_EQ(LibSelectVariant(0), 1);
        ASSERT_EQ(LibSelectValue(0), 1);
    }

    // Must run before the next ElemNext or PreviewNext, which replaces the values it reads. The
    // braces fill Elem in the order of its fields, so a field added in the middle shifts the rest.
    static Elem Current(int kind) {
        return {kind,
                {ElemGetValue1(), ElemGetValue2(), ElemGetValue3(), ElemGetValue4(), ElemGetValue5()},
                ElemGetLineClass(),
                ElemGetText(),
                ElemGetTag(),
                ElemIsFaceEdge()};
    }

    // Every element after ElemFirst, the walk answered by the value table.
    static std::vector<Elem> Run(bool preview = false) {
        std::vector<Elem> out;
        int kind = preview ? PreviewFirst(0) : ElemFirst(0);
        // The guard stops a walk that does not come to an end after 100 elements, so a broken
        // interpreter gives a failed comparison and not a hanging test.
        for (int guard = 0; kind != 0 && guard < 100; ++guard) {
            out.push_back(Current(kind));
            kind = preview ? PreviewNext() : ElemNext();
        }
        return out;
    }

    // A walk also reports line class changes, the first one at its start. Dropping them lets the
    // tests count and index just the geometry, texts and attributes.
    static std::vector<Elem> Drawn(const std::vector<Elem>& all) {
        std::vector<Elem> out;
        for (const Elem& e : all)
            if (e.kind != kElemLineClassChange) out.push_back(e);
        return out;
    }
};

// Checks as many values as the caller lists and leaves the rest unchecked. The list must not be
// longer than the five values that Current stores.
void ExpectValues(const Elem& e, int kind, const std::vector<double>& v, const std::string& what) {
    EXPECT_EQ(e.kind, kind) << what;
    for (std::size_t i = 0; i < v.size(); ++i)
        EXPECT_NEAR(e.v[i], v[i], 1e-9) << what << " value " << i + 1;
}

} // namespace

// The pen goes from (10, 0) to (10, 5) with the line, stays there for both circles, and moves by
// l/8 = 5 at 90 degrees to (10, 10). The polar line of length 1 at 180 degrees then ends at (9,
// 10). The diameter -d gives the radius |-12| / 2 = 6.
TEST_F(KmdCodeRun, MovesLinesAndCircles) {
    Open(ProgramVariant({Op(L"1", {L"10", L"0", L"d/4"}), Op(L"3", {L"0", L"5"}), Op(L"6", {L"2"}),
                         Op(L"5", {L"-d"}), Op(L"2", {L"90", L"l/8"}), Op(L"4", {L"180", L"1"}),
                         Op(L"1", {L"1/0", L"7"}), Op(L"130"), Op(L"3", {L"1", L"1"})}));
    const auto all = Run();
    ASSERT_FALSE(all.empty());
    EXPECT_EQ(all[0].kind, kElemLineClassChange);
    EXPECT_EQ(all[0].lineClass, 1);
    const auto e = Drawn(all);
    ASSERT_EQ(e.size(), 5u);
    ExpectValues(e[0], kElemLine, {10, 0, 10, 5}, "line from the moved pen");
    ExpectValues(e[1], kElemCircle, {10, 5, 2}, "circle around the line's end");
    ExpectValues(e[2], kElemCircle, {10, 5, 6}, "half diameter, absolute");
    ExpectValues(e[3], kElemLine, {10, 10, 9, 10}, "polar move and polar line");
    ExpectValues(e[4], kElemLine, {0, 0, 1, 1}, "a failing move leaves the pen; 130 resets it");
    // The first move set z to d/4 = 3; opcode 130 put it back to 0 along with x and y.
    EXPECT_DOUBLE_EQ(PenGetZ(), 0.0);
    EXPECT_EQ(LibGetError(), 0);
}

// The z of 12/4 = 3 outlasts the line, which has no z of its own. The rejected 100 leaves the
// region set before it in place.
TEST_F(KmdCodeRun, PenZAndRegion) {
    Open(ProgramVariant(
        {Op(L"1", {L"0", L"0", L"d/4"}), Op(L"150", {L"42"}), Op(L"150", {L"100"}), Op(L"3", {L"1", L"0"})}));
    const auto e = Drawn(Run());
    ASSERT_EQ(e.size(), 1u);
    EXPECT_DOUBLE_EQ(PenGetZ(), 3.0);
    EXPECT_EQ(VariantGetRegion(), 42) << "100 is outside 0 to 99";
}

// The pen starts at (0, 0) and each arc ends at (2, 0). Angles are in radians and run
// counterclockwise from start to end: pi to 0 passes below the chord, 0 to pi above it.
TEST_F(KmdCodeRun, ArcFamilies) {
    const double r3 = std::sqrt(3.0);
    struct Case {
        const char* what;
        Ent line;
        std::vector<double> expected; // centre x, y, radius, start, end
    };
    // For radius 2 the centre lies sqrt(4 - 1) = sqrt(3) off the middle of the chord. Seen from
    // (1, sqrt(3)), the pen is at 4pi/3 and the end at 5pi/3, a sweep of 60 degrees; the centre
    // below the chord gives the 300 degree arc. Polar parameters give the angle first and then the
    // distance, so 0 and 2 also mean (2, 0).
    const std::vector<Case> cases = {
        {"radius, smaller sweep", Op(L"7", {L"2", L"0", L"1"}), {1, 0, 1, kPi, 0}},
        {"radius, both centres equal sweep, swapped", Op(L"9", {L"2", L"0", L"1"}), {1, 0, 1, 0, kPi}},
        {"radius 2, smaller sweep", Op(L"7", {L"2", L"0", L"2"}), {1, r3, 2, 4 * kPi / 3, 5 * kPi / 3}},
        {"radius 2, larger sweep", Op(L"8", {L"2", L"0", L"2"}), {1, -r3, 2, 2 * kPi / 3, kPi / 3}},
        {"radius 2, larger sweep, swapped", Op(L"10", {L"2", L"0", L"2"}), {1, -r3, 2, kPi / 3, 2 * kPi / 3}},
        {"polar radius", Op(L"15", {L"0", L"2", L"1"}), {1, 0, 1, kPi, 0}},
        {"half the diameter", Op(L"23", {L"2", L"0", L"2"}), {1, 0, 1, kPi, 0}},
        {"polar half the diameter", Op(L"31", {L"0", L"2", L"2"}), {1, 0, 1, kPi, 0}},
        {"tangent upwards", Op(L"39", {L"2", L"0", L"90"}), {1, 0, 1, 0, kPi}},
        {"tangent downwards, polar", Op(L"47", {L"0", L"2", L"-90"}), {1, 0, 1, kPi, 0}},
        {"included 180", Op(L"55", {L"2", L"0", L"180"}), {1, 0, 1, kPi, 0}},
        {"included -180", Op(L"63", {L"0", L"2", L"-180"}), {1, 0, 1, 0, kPi}},
        {"centre, d=0", Op(L"71", {L"2", L"0", L"1", L"0"}), {1, 0, 1, kPi, 0}},
        {"centre, d=1", Op(L"73", {L"2", L"0", L"1", L"0"}), {1, 0, 1, 0, kPi}},
        {"polar centre", Op(L"75", {L"2", L"0", L"0", L"1"}), {1, 0, 1, kPi, 0}},
        {"polar end", Op(L"79", {L"0", L"2", L"1", L"0"}), {1, 0, 1, kPi, 0}},
        {"three points over the top", Op(L"87", {L"2", L"0", L"1", L"1"}), {1, 0, 1, 0, kPi}},
        {"three points under", Op(L"87", {L"2", L"0", L"1", L"-1"}), {1, 0, 1, kPi, 0}},
        {"three points, polar through",
         Op(L"91", {L"2", L"0", L"-45", L"1.4142135623730951"}),
         {1, 0, 1, kPi, 0}},
        {"three points, polar end", Op(L"95", {L"0", L"2", L"1", L"1"}), {1, 0, 1, 0, kPi}},
    };
    for (const Case& c : cases) {
        LibReleaseAll();
        Open(ProgramVariant({c.line, Op(L"3", {L"1", L"0"})}));
        const auto e = Drawn(Run());
        ASSERT_EQ(e.size(), 2u) << c.what;
        ExpectValues(e[0], kElemArc, c.expected, c.what);
        // Swapped arcs exchange their start and end angles, yet the pen must still go to the end
        // point the code line names. The following line shows this by starting at (2, 0).
        ExpectValues(e[1], kElemLine, {2, 0, 3, 0}, std::string(c.what) + ": the pen is at the end");
        EXPECT_EQ(FormulaGetError(), 0) << c.what;
    }
}

// Each arc stands between two lines, so a count of 1 shows that the first was drawn and that
// nothing came after the failure. The chord is 2 long, which makes 1 the smallest radius that
// fits. In the centre case the two ends are 1 and 1.01 away from the centre, too far apart to
// count as one circle.
TEST_F(KmdCodeRun, ArcsThatCannotBeBuiltEndTheList) {
    const std::vector<std::pair<const char*, Ent>> cases = {
        {"radius below half the chord", Op(L"7", {L"2", L"0", L"0.5"})},
        {"radius 0", Op(L"8", {L"2", L"0", L"0"})},
        {"end off the centre's circle", Op(L"73", {L"2.01", L"0", L"1", L"0"})},
        {"tangent along the chord", Op(L"39", {L"2", L"0", L"0"})},
        {"three points in a row", Op(L"87", {L"2", L"0", L"1", L"0"})},
    };
    for (const auto& [what, line] : cases) {
        LibReleaseAll();
        Open(ProgramVariant({Op(L"3", {L"1", L"0"}), line, Op(L"3", {L"1", L"0"})}));
        const auto e = Drawn(Run());
        EXPECT_EQ(e.size(), 1u) << what;
        EXPECT_EQ(FormulaGetError(), 80) << what;
    }
    // A failing formula ends the list with its own error; a missing parameter fails silently.
    LibReleaseAll();
    // q is not among the variables d and l, hence the formula error 59 and not the arc error 80.
    Open(ProgramVariant({Op(L"3", {L"1", L"0"}), Op(L"6", {L"q"})}));
    EXPECT_EQ(Drawn(Run()).size(), 1u);
    EXPECT_EQ(FormulaGetError(), 59);
    LibReleaseAll();
    Open(ProgramVariant({Op(L"3", {L"1"}), Op(L"3", {L"1", L"0"})}));
    EXPECT_TRUE(Drawn(Run()).empty());
    EXPECT_EQ(FormulaGetError(), 0);
    EXPECT_EQ(ElemNext(), 0) << "the list stays ended";
}

TEST_F(KmdCodeRun, BlocksRestoreThePen) {
    for (const wchar_t* condition : {L"1", L"0"}) {
        LibReleaseAll();
        // With condition 1 the pen goes from (5, 0) to (8, 3) and draws to (9, 3). 141 opens an
        // inner block, so the first 145 belongs to it and the second to the IF. In both runs the
        // last line starts at (5, 0).
        Open(ProgramVariant({Op(L"1", {L"5", L"0"}), Op(L"140", {condition}), Op(L"1", {L"3", L"3"}),
                             Op(L"3", {L"1", L"0"}), Op(L"141"), Op(L"1", {L"1", L"0"}), Op(L"145"),
                             Op(L"145"), Op(L"3", {L"0", L"1"})}));
        const auto e = Drawn(Run());
        if (std::wstring(condition) == L"1") {
            ASSERT_EQ(e.size(), 2u);
            ExpectValues(e[0], kElemLine, {8, 3, 9, 3}, "inside IF");
        } else {
            ASSERT_EQ(e.size(), 1u) << "a failed IF runs nothing up to its END";
        }
        ExpectValues(e.back(), kElemLine, {5, 0, 5, 1}, "after END the pen is back at the IF");
    }
    // END without a block posts error 5 and goes on; a failing IF condition keeps executing.
    LibReleaseAll();
    // The leading 145 has nothing to close. The condition 1/0 cannot be evaluated and counts as
    // true, which is why the line is still drawn.
    Open(ProgramVariant({Op(L"145"), Op(L"140", {L"1/0"}), Op(L"3", {L"1", L"0"}), Op(L"145")}));
    EXPECT_EQ(Drawn(Run()).size(), 1u);
    EXPECT_EQ(LibGetError(), 5);
}

TEST_F(KmdCodeRun, LineClassesSkipAndHide) {
    // Set before Open and still in force after it: loading a library and selecting do not reset
    // the switch.
    LineClassSkip3(1);
    // Class 3 is skipped, so its line and circle yield no element, but the pen still moves to (5,
    // 0) and later to (5, 5). Class 9 arrives while skipping and passes without effect. Class 7
    // arrives in the drawn class 1 and ends the list before the last line.
    Open(ProgramVariant({Op(L"10001", {L"3"}), Op(L"3", {L"5", L"0"}), Op(L"6", {L"1"}),
                         Op(L"120", {L"T", L"2", L"0"}), Op(L"3", {L"0", L"5"}), Op(L"10001", {L"9"}),
                         Op(L"10001", {L"1"}), Op(L"3", {L"1", L"0"}), Op(L"10001", {L"7"}),
                         Op(L"3", {L"1", L"0"})}));
    const auto all = Run();
    ASSERT_EQ(all.size(), 4u);
    EXPECT_EQ(all[0].kind, kElemLineClassChange);
    ExpectValues(all[1], kElemText, {5, 0, 2, 0}, "a text is drawn in a skipped class");
    EXPECT_EQ(all[1].text, L"T");
    EXPECT_EQ(all[2].kind, kElemLineClassChange);
    EXPECT_EQ(all[2].lineClass, 1);
    ExpectValues(all[3], kElemLine, {5, 5, 6, 5}, "skipped lines moved the pen");
    EXPECT_EQ(LibGetError(), 0) << "class 7 on a drawn class ends the list without error";

    // Hidden mode: classes 1 and 2 draw as the hidden class, reported as 3.
    LineClassSkip3(0);
    // The mode takes effect at the next ElemFirst, which starts the walk again, so no new Open is
    // needed between the two checks.
    SetHiddenMode(1);
    ASSERT_EQ(ElemFirst(0), kElemLineClassChange);
    EXPECT_EQ(ElemGetLineClass(), 3);
    SetHiddenMode(0);
    ASSERT_EQ(ElemFirst(0), kElemLineClassChange);
    EXPECT_EQ(ElemGetLineClass(), 1);
}

TEST_F(KmdCodeRun, TextsAndSubstitution) {
    struct Case {
        const wchar_t* text;
        const wchar_t* expected;
        int error;
    };
    // A bracket without its end gives 70 and an empty name 71, and the text comes back unchanged.
    // An unknown name is also left as it stands, but without an error.
    const std::vector<Case> cases = {
        {L"d=$(d)", L"d=12", 0},
        {L"$(VARIANTENNAME) $(SELEKTOR)", L"prog M12", 0},
        {L"$(x", L"$(x", 70},
        {L"a$()b", L"a$()b", 71},
        {L"$(unknown)$", L"$(unknown)$", 0},
        {L"$(l)$(l)", L"4040", 0},
    };
    for (const Case& c : cases) {
        LibReleaseAll();
        Open(ProgramVariant({Op(L"120", {c.text, L"-2.5", L"450"})}));
        ASSERT_EQ(ElemFirst(0), kElemLineClassChange);
        ASSERT_EQ(ElemNext(), kElemText);
        EXPECT_EQ(std::wstring(ElemGetText()), c.expected);
        EXPECT_EQ(FormulaGetError(), c.error) << c.text;
        // The height loses its sign, and the angle is reduced to one turn: 450 - 360 = 90 degrees,
        // reported as pi/2.
        EXPECT_DOUBLE_EQ(ElemGetValue3(), 2.5);
        EXPECT_NEAR(ElemGetValue4(), kPi / 2, 1e-12);
    }
    LibReleaseAll();
    // With one parameter the attribute gets the default tag. A second parameter is the tag, and it
    // goes through the same substitution as the text.
    Open(ProgramVariant({Op(L"125", {L"$(d)"}), Op(L"125", {L"v", L"Nr$(d)"})}));
    const auto e = Drawn(Run());
    ASSERT_EQ(e.size(), 2u);
    EXPECT_EQ(e[0].kind, kElemAttribute);
    EXPECT_EQ(e[0].text, L"12");
    EXPECT_EQ(e[0].tag, L"Bezeichnung");
    EXPECT_EQ(e[1].tag, L"Nr12");
}

TEST_F(KmdCodeRun, ShapesAssembliesAndFaceFlags) {
    // The angle -90 is reported as 270 degrees, 3pi/2. The fifth parameter of opcode 100 sets the
    // face flag; the ellipse has none and reads 0, so the flag does not carry over from the
    // rectangle.
    Open(ProgramVariant({Op(L"100", {L"4", L"2", L"-90", L"", L"1"}), Op(L"110", {L"3", L"1"}),
                         Op(L"1", {L"1", L"2", L"3"}),
                         Op(L"333", {List(L"100", {L"1", L"0", L"0", L"0", L"d", L"l/2"}),
                                     List(L"550", {L"2"}), List(L"101", {L"0", L"1/0"})}),
                         Op(L"12", {L"1", L"1"}), Op(L"3", {L"1", L"1"})}));
    const auto all = Run();
    const auto e = Drawn(all);
    ASSERT_EQ(e.size(), 3u) << "opcode 12 ends the list";
    ExpectValues(e[0], kElemRectangle, {0, 0, 4, 2, 3 * kPi / 2}, "rectangle");
    EXPECT_EQ(e[0].face, 1);
    ExpectValues(e[1], kElemEllipse, {0, 0, 3, 1, 0}, "ellipse");
    EXPECT_EQ(e[1].face, 0);
    ExpectValues(e[2], kElemAssembly, {1, 2, 3}, "assembly at the pen");
    EXPECT_EQ(LibGetError(), 0);

    // The cursor stays on the assembly line until the next ElemNext.
    ASSERT_EQ(ElemFirst(0), kElemLineClassChange);
    int kind = 0;
    // Stops at 0 as well, so a list without an assembly ends the loop and fails the next
    // assertion.
    while ((kind = ElemNext()) != kElemAssembly && kind != 0) {
    }
    ASSERT_EQ(kind, kElemAssembly);
    int ck = 0, cn = 0;
    double v[6];
    ASSERT_EQ(ElemGetComponent(0, &ck, &cn, v), 1);
    EXPECT_EQ(ck, 100);
    EXPECT_EQ(cn, 1);
    // The first parameter went to cn, so v starts with the second: three zeros, d = 12 and l/2 =
    // 20. The line has no seventh parameter, and the sixth value is 0.
    const double expected[6] = {0, 0, 0, 12, 20, 0};
    for (int i = 0; i < 6; ++i)
        EXPECT_DOUBLE_EQ(v[i], expected[i]) << i;
    ASSERT_EQ(ElemGetComponent(1, &ck, &cn, v), 1);
    EXPECT_EQ(ck, 550);
    EXPECT_EQ(cn, 2);
    ASSERT_EQ(ElemGetComponent(2, &ck, &cn, v), 1);
    EXPECT_DOUBLE_EQ(v[0], 0.0) << "a failing formula gives 0";
    EXPECT_EQ(ElemGetComponent(3, &ck, &cn, v), 0);
}

TEST_F(KmdCodeRun, SkippedClassMovesByEachArcFamilysEnd) {
    LineClassSkip2(1);
    // A skipped element needs only its end point. The polar end, 2 at 90 degrees, takes the pen to
    // (0, 2) and the next arc's (1, 0) to (1, 2). The unknown q in the other parameters would end
    // a drawn list, but here it does no harm.
    Open(ProgramVariant({Op(L"10001", {L"2"}), Op(L"15", {L"90", L"2", L"1"}),
                         Op(L"87", {L"1", L"0", L"q", L"q"}), Op(L"5", {L"q"}), Op(L"100", {L"q"}),
                         Op(L"333"), Op(L"10001", {L"1"}), Op(L"3", {L"1", L"0"})}));
    const auto e = Drawn(Run());
    ASSERT_EQ(e.size(), 1u);
    ExpectValues(e[0], kElemLine, {1, 2, 2, 2}, "skipped arcs move the pen to their ends");
}

TEST_F(KmdCodeRun, PreviewProgram) {
    Open(ProgramVariant({Op(L"3", {L"1", L"0"})}, {Op(L"6", {L"d"}), Op(L"120", {L"$(d)", L"1", L"0"})}));
    // The preview needs no selected value. With the value released, d is still the stored 0, which
    // gives the circle radius 0.
    ValueRelease();
    const auto e = Drawn(Run(true));
    ASSERT_EQ(e.size(), 2u);
    ExpectValues(e[0], kElemCircle, {0, 0, 0}, "preview formulas see the stored values");
    EXPECT_EQ(e[1].text, L"$(d)") << "no substitution in previews";
    // A walk's values are seen by a later preview.
    ASSERT_EQ(LibSelectValue(0), 1);
    // The walk puts the value row's d = 12 into the variable table, and the preview that follows
    // reads it from there.
    Run();
    const auto after = Drawn(Run(true));
    ASSERT_FALSE(after.empty());
    EXPECT_DOUBLE_EQ(after[0].v[2], 12.0);
    EXPECT_EQ(VariantGetRegion(), 0);
}
