// The element list, the evaluation of a variant with its request dialogs,
// the face geometry and the dialog preview.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "KmdHostFixture.h"
#include "LibraryFixture.h"
#include "kmd/KmdEngine.h"
#include "kmdhost/DclGen.h"
#include "kmdhost/ElementList.h"
#include "kmdhost/Evaluate.h"
#include "kmdhost/FaceTrace.h"
#include "kmdhost/LispRegistry.h"
#include "kmdhost/XData.h"
#include "db/AcDbExtents.h"
#include "db/AcDbPolyFaceMesh.h"
#include "db/GiRecorder.h"
#include "ui/DclDialog.h"
#include "win/WinPath.h"

using namespace kmdtest;

namespace {

// A copy of one list element that stays valid after the list has been changed or cleared.
struct Record {
    int kind = 0, lineClass = 0, face = 0, compKind = 0, compId = 0;
    double v[6] = {};
    std::wstring text, tag;
};

std::vector<Record> ReadList() {
    std::vector<Record> out;
    InserterListRewind();
    Record r;
    const wchar_t* text = nullptr;
    const wchar_t* tag = nullptr;
    while (InserterListNext(&r.kind, &r.lineClass, &r.face, r.v, &text, &tag, &r.compKind, &r.compId)) {
        r.text = text ? text : L"<none>";
        r.tag = tag ? tag : L"<none>";
        out.push_back(r);
    }
    return out;
}

// The argument 1 starts again at the first text, 0 goes on to the next, and null ends the walk.
// The strings are copied as they are met.
std::vector<std::wstring> TagTexts() {
    std::vector<std::wstring> out;
    for (const wchar_t* t = XDataNextText(1); t; t = XDataNextText(0))
        out.emplace_back(t);
    return out;
}

// One drawing instruction: the operation code as head of the list, its parameters behind it.
Ent Op(const wchar_t* opcode, std::vector<Ent> params = {}) {
    return List(opcode, std::move(params));
}

} // namespace

class EvaluateTest : public KmdHostTest {
protected:
    // Element list, tag texts and open libraries are shared by the whole program and would reach
    // into the next test. They are released before the fixture takes the host down.
    void TearDown() override {
        ClearElementLists();
        DataListClear();
        LibReleaseAll();
        KmdHostTest::TearDown();
    }

    // Writes a library with one variant and opens it as the program does, by its Windows path,
    // while the writing uses the mapped path of the real file system. The stream is a temporary
    // and is closed at the end of its statement, so the bytes are complete before LibOpenFile
    // reads them. A library already open from this path should be released first with
    // LibReleaseAll.
    void Open(const VariantDesc& v) {
        const std::wstring path = L"C:\\Kelmonda\\EVAL.KMD";
        const std::filesystem::path p = win::MapPath(path);
        std::filesystem::create_directories(p.parent_path());
        const auto bytes = BuildLibrary({v});
        std::ofstream(p, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        ASSERT_EQ(LibOpenFile(path.c_str()), 1);
        ASSERT_EQ(LibSelectVariant(0), 1);
    }

    // A variant with the variables a (input) and b (choice of `options`),
    // drawing a line to (a, b).
    static VariantDesc Requests(const std::vector<Ent>& options) {
        // The columns of the table belong together: a has an empty type and no values, so it is
        // asked for as a number, while b has type B and a list of options under the title Size.
        // The codes have one column for each view, three times the same line, so a test can change
        // the view without changing the drawing.
        VariantDesc v = SampleVariant(L"req");
        v.sections[kVarlist].table = {{L"a", L"b"}, {L"", L"B"}, {L"0", L"0"}, {Ent(), Ent()}};
        v.sections[kValnames].table = {{L"M1"}};
        v.sections[kValues].table = {{Ent(), List(L"Size", options)}};
        v.sections[kCodes].table = {{Op(L"3", {L"a", L"b"}), Op(L"3", {L"a", L"b"}), Op(L"3", {L"a", L"b"})}};
        return v;
    }

    // Evaluates the variant of Requests with the group switch on. A null length means that every
    // request goes to a dialog.
    int Evaluate(const double* length = nullptr, int view = 0, int editMode = 0) {
        return EvaluateVariant(L"LIB", L"req", L"M1", view, 1, 0, 0, editMode, length);
    }
};

TEST_F(EvaluateTest, ElementListCursor) {
    InserterListClear();
    EXPECT_EQ(InserterListRewind(), 0) << "an empty list";
    EXPECT_EQ(InserterListEmpty(), 1);
    ASSERT_EQ(InserterListAppend(10000, 1, 0, 0, 1, 2, 3, 4, 5, 6, L"t", nullptr, 1), 1);
    // Each output pointer may be null if its value is not wanted.
    EXPECT_EQ(InserterListNext(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), 0)
        << "after the first append the cursor is on nothing";
    ASSERT_EQ(InserterListRewind(), 1);
    int kind = 0;
    const wchar_t* text = nullptr;
    // Starts as x, so that the null found afterwards must have been written by the call.
    const wchar_t* tag = L"x";
    ASSERT_EQ(InserterListNext(&kind, nullptr, nullptr, nullptr, &text, &tag, nullptr, nullptr), 1);
    EXPECT_EQ(kind, 10000);
    EXPECT_EQ(std::wstring(text), L"t");
    EXPECT_EQ(tag, nullptr);
    EXPECT_EQ(InserterListNext(&kind, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
    // Appending moves the cursor, so a loop that reads the list must not append to it: the next
    // read begins again at the first record.
    ASSERT_EQ(InserterListAppend(10002, 1, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, nullptr, 0), 1);
    ASSERT_EQ(InserterListNext(&kind, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), 1);
    EXPECT_EQ(kind, 10000) << "after appending to a list with records the cursor is on the first";
    ASSERT_EQ(InserterListNext(&kind, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), 1);
    EXPECT_EQ(kind, 10002);
    InserterListClear();
    EXPECT_EQ(InserterListEmpty(), 1);
    // Clearing also resets the cursor. A read after it reports the end.
    EXPECT_EQ(InserterListNext(&kind, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
}

TEST_F(EvaluateTest, GivenLengthAnswersTheFirstRequest) {
    struct Case {
        std::vector<Ent> options;
        double expected; // b
        bool alert;
    };
    // The given length is 25. The first option that is not smaller is taken, so 20, 24, 30, 40
    // gives 30. In the last case 20 is the largest, nothing reaches 25, and after an alert the
    // dialog asks after all.
    const std::vector<Case> cases = {
        {{L"20", L"24", L"30", L"40"}, 30, false},
        {{L"30", L"40"}, 30, false},
        {{L"10", L"20"}, 20, true},
    };
    for (const Case& c : cases) {
        // The choice comes first, so that the given length answers it.
        VariantDesc v = Requests(c.options);
        // Exchanges the two columns of Requests, because the length answers the first request and
        // here that should be the choice. The values have to be exchanged with them.
        v.sections[kVarlist].table = {{L"b", L"a"}, {L"B", L""}, {L"0", L"0"}, {Ent(), Ent()}};
        v.sections[kValues].table = {{List(L"Size", c.options), Ent()}};
        LibReleaseAll();
        Open(v);
        ed::session().clearTranscript();
        // Only the case without a fitting option opens the choice dialog. An answer queued for the
        // others would be taken by the next dialog. Selecting entry 1 means the second, 20.
        if (c.alert) m_input.push(L"select list1 1");
        m_input.push(L"set edb1 4").push(L"ok");
        const double length = 25;
        ASSERT_EQ(Evaluate(&length), 1) << transcript();
        const auto list = ReadList();
        // The first record sets the line class, the second is the line, whose end point in v[2]
        // and v[3] is a and b.
        ASSERT_EQ(list.size(), 2u);
        EXPECT_EQ(list[1].kind, kElemLine);
        EXPECT_DOUBLE_EQ(list[1].v[2], 4.0) << "the input after the choice asks the dialog";
        EXPECT_DOUBLE_EQ(list[1].v[3], c.expected);
        EXPECT_EQ(transcript().find(L"ListValue is out of range!") != std::wstring::npos, c.alert)
            << transcript();
        const auto texts = TagTexts();
        ASSERT_GE(texts.size(), 6u);
        // The texts 0 to 3 are library, variant, view and selector. The variables begin at 4, and
        // the choice comes first here.
        EXPECT_EQ(texts[4], L"Size : " + std::to_wstring(static_cast<int>(c.expected)));
    }
}

TEST_F(EvaluateTest, InputDialogPresetsAndAnswers) {
    Open(Requests({L"7", L"8"}));
    // The first input offers the view number; OK takes it. The choice dialog
    // answers b.
    m_input.push(L"ok").push(L"select list1 1");
    ASSERT_EQ(Evaluate(), 1) << transcript();
    auto list = ReadList();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].kind, kElemLineClassChange);
    EXPECT_DOUBLE_EQ(list[1].v[2], 1.0);
    EXPECT_DOUBLE_EQ(list[1].v[3], 8.0);
    // The view is written counted from 1, so view 0 appears as 1. The doubled colon is right: the
    // label of the input already ends in one, and the separator is added behind it.
    EXPECT_EQ(TagTexts(), (std::vector<std::wstring>{L"Bibliothek : LIB", L"Variante : req", L"Ansicht : 1",
                                                     L"Selektor : M1", L"L\u00e4nge: : 1", L"Size : 8"}));

    // View 2 presets "3"; a value typed in the edit box is taken.
    m_input.push(L"set edb1 2.5").push(L"ok").push(L"dblclick list1 0");
    ASSERT_EQ(Evaluate(nullptr, 2), 1) << transcript();
    list = ReadList();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_DOUBLE_EQ(list[1].v[2], 2.5);
    EXPECT_DOUBLE_EQ(list[1].v[3], 7.0);

    // Measure asks for a distance on the command line.
    m_input.push(L"press measure").push(L"12").push(L"select list1 0");
    ASSERT_EQ(Evaluate(), 1) << transcript();
    list = ReadList();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_DOUBLE_EQ(list[1].v[2], 12.0);
    EXPECT_EQ(TagTexts()[4], L"L\u00e4nge: : 12") << "lengths without trailing zeros";

    // A text that is no number is refused; the dialog stays for another answer.
    ed::session().clearTranscript();
    // The first ok is refused, so the same dialog reads the next two answers. Without this second
    // pair the evaluation would run out of input.
    m_input.push(L"set edb1 abc").push(L"ok").push(L"set edb1 4").push(L"ok").push(L"select list1 0");
    ASSERT_EQ(Evaluate(), 1) << transcript();
    list = ReadList();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_DOUBLE_EQ(list[1].v[2], 4.0);
    EXPECT_NE(transcript().find(L"Bitte eine Zahl eingeben."), std::wstring::npos) << transcript();
}

TEST_F(EvaluateTest, InputRequestsTakeLengthsOnly) {
    // Each refused answer keeps the dialog (or, measured, opens it again)
    // for the next one; no part gets a zero, reversed or endless length.
    Open(Requests({L"7"}));
    // The library is opened once, and each pass evaluates it anew. Zero and negative values are
    // refused, as is 1e308, which is a finite number but above the limit of 1000000. The names nan
    // and inf count as no number. A measured 0 is treated like a typed one.
    const struct {
        std::vector<const wchar_t*> answer;
        const wchar_t* alert;
    } cases[] = {
        {{L"set edb1 0", L"ok"}, L"gr\u00f6\u00dfer als 0"},
        {{L"set edb1 -5", L"ok"}, L"gr\u00f6\u00dfer als 0"},
        {{L"set edb1 1e308", L"ok"}, L"h\u00f6chstens 1000000"},
        {{L"set edb1 nan", L"ok"}, L"Bitte eine Zahl eingeben."},
        {{L"set edb1 inf", L"ok"}, L"Bitte eine Zahl eingeben."},
        {{L"set edb1 ", L"ok"}, L"Bitte eine Zahl eingeben."},
        {{L"press measure", L"0"}, L"gr\u00f6\u00dfer als 0"},
    };
    for (const auto& c : cases) {
        ed::session().clearTranscript();
        for (const wchar_t* a : c.answer)
            m_input.push(a);
        // The valid answer after the refused one. That the line ends at 4 shows that nothing of
        // the refused value was kept.
        m_input.push(L"set edb1 4").push(L"ok").push(L"select list1 0");
        ASSERT_EQ(Evaluate(), 1) << transcript();
        const auto list = ReadList();
        ASSERT_EQ(list.size(), 2u) << c.answer[0];
        // On success nothing is printed; otherwise the first answer names the case.
        EXPECT_DOUBLE_EQ(list[1].v[2], 4.0) << c.answer[0];
        EXPECT_NE(transcript().find(c.alert), std::wstring::npos) << c.answer[0] << transcript();
    }
}

TEST_F(EvaluateTest, NumericFieldsTakeNumbersOnly) {
    // The flag whole asks for an integer, so 2.5 is refused and -7 is not. Blanks around a number
    // are accepted, blanks inside are not.
    struct Case {
        const wchar_t* text;
        bool whole;
        int refused;
    };
    // Some refused texts would pass a plain strtod: it reads inf and 0x10, stops after the 1 in 1x
    // and 1e, and turns 1e999 into infinity. The field has to check for these itself.
    for (const Case& c :
         {Case{L"12", false, 0}, Case{L" -2.5 ", false, 0}, Case{L"1e3", false, 0}, Case{L".5", false, 0},
          Case{L"abc", false, 1}, Case{L"", false, 1}, Case{L"1x", false, 1}, Case{L"inf", false, 1},
          Case{L"0x10", false, 1}, Case{L"1e", false, 1}, Case{L"1e999", false, 1}, Case{L"2.5", true, 1},
          Case{L"-7", true, 0}, Case{L"1 2", false, 1}})
        EXPECT_EQ(AlertNotANumber(c.text, c.whole), c.refused) << c.text;
}

TEST_F(EvaluateTest, CancelAndErrorsLeaveNothing) {
    Open(Requests({L"7"}));
    struct Case {
        std::vector<const wchar_t*> input;
        const wchar_t* printed;
    };
    // In the second case the first dialog was already answered before the cancel, and still no
    // elements may remain.
    const std::vector<Case> cases = {
        {{L"press cancel"}, L"\n<UserCancel>"},
        {{L"ok", L"press cancel"}, L"\n<UserCancel>"},
    };
    for (const Case& c : cases) {
        ed::session().clearTranscript();
        for (const wchar_t* line : c.input)
            m_input.push(line);
        EXPECT_EQ(Evaluate(), 0);
        EXPECT_EQ(InserterListEmpty(), 1);
        EXPECT_NE(transcript().find(c.printed), std::wstring::npos) << transcript();
    }
    // A value that does not exist: library error 52.
    ed::session().clearTranscript();
    // No selector name is given, and the 5 is the value's index, while kValnames has M1 as its
    // single entry.
    EXPECT_EQ(EvaluateVariant(L"LIB", L"req", nullptr, 0, 1, 0, 5, 0, nullptr), 0);
    EXPECT_EQ(InserterListEmpty(), 1);
    EXPECT_EQ(LibGetError(), 52);
    EXPECT_NE(transcript().find(std::wstring(L"\n") + LibErrorText(52)), std::wstring::npos);
    // The tag texts are collected before the values are looked up, so they exist even though the
    // evaluation failed.
    EXPECT_EQ(TagTexts()[3], L"Selektor : <none>");

    // A formula error ends it the same way.
    VariantDesc v = SampleVariant(L"bad");
    v.sections[kCodes].table = {{Op(L"6", {L"q"})}};
    // The library from the start of the test is still open, and Open writes to the same path, so
    // it is released first.
    LibReleaseAll();
    Open(v);
    ed::session().clearTranscript();
    EXPECT_EQ(EvaluateVariant(L"LIB", L"bad", L"M8", 0, 1, 0, 0, 0, nullptr), 0);
    EXPECT_EQ(InserterListEmpty(), 1);
    EXPECT_NE(transcript().find(std::wstring(L"\n") + FormulaErrorText(59)), std::wstring::npos);
}

TEST_F(EvaluateTest, FacesAssembliesAndAttributes) {
    VariantDesc v = SampleVariant(L"asm");
    // Each row is one step for the single view. In order: a line marked as a face edge by its last
    // parameter, an attribute with the tag NR, an assembly with one component, and a plain line.
    // The attribute's $(d) is replaced by the value of d, here 8.
    v.sections[kCodes].table = {
        {Op(L"3", {L"d", L"0", L"", L"", L"1"})},
        {Op(L"125", {L"$(d)", L"NR"})},
        {Op(L"333", {List(L"100", {L"1", L"0", L"0", L"0", L"20", L"30", L"10"})})},
        {Op(L"3", {L"0", L"1"})},
    };
    v.sections[kPreview].present = true; // the matrices follow the preview codes
    v.sections[kMatrices].present = true;
    // Sixteen numbers, four to a row of the matrix. The 5 is the first number of the last row, so
    // it is found at index 12 below.
    v.sections[kMatrices].table = {
        {List(std::nullopt, {List(std::nullopt, {L"1", L"0", L"0", L"0", L"0", L"1", L"0", L"0", L"0", L"0",
                                                 L"1", L"0", L"5", L"0", L"0", L"1"})})}};
    Open(v);
    ASSERT_EQ(EvaluateVariant(L"LIB", L"asm", L"M8", 0, 1, 0, 0, 0, nullptr), 1) << transcript();
    const auto list = ReadList();
    // The count is 7: line class, edge line, attribute, opening mark, component, closing mark and
    // the last line. The two marks enclose the components of an assembly.
    ASSERT_EQ(list.size(), 7u);
    EXPECT_EQ(list[1].face, 1);
    EXPECT_EQ(list[2].kind, kElemAttribute);
    EXPECT_EQ(list[2].text, L"8");
    EXPECT_EQ(list[2].tag, L"NR");
    EXPECT_EQ(list[2].face, 0);
    EXPECT_EQ(list[3].compKind, kAssemblyMarkKind);
    EXPECT_EQ(list[3].compId, kAssemblyMarkId);
    EXPECT_DOUBLE_EQ(list[3].v[0], 8.0) << "the assembly's point";
    EXPECT_EQ(list[4].compKind, 100);
    EXPECT_EQ(list[4].compId, 1);
    EXPECT_DOUBLE_EQ(list[4].v[4], 30.0);
    EXPECT_EQ(list[5].compKind, kAssemblyMarkKind);
    EXPECT_EQ(list[6].kind, kElemLine);
    EXPECT_EQ(FaceIsEmpty(), 0) << "the line marked as a face edge";
    PlacementMatrix m{};
    ASSERT_EQ(MatrixListGet(1, m), 1);
    EXPECT_DOUBLE_EQ(m.m[12], 5.0);

    // Without the group switch nothing is traced.
    ASSERT_EQ(EvaluateVariant(L"LIB", L"asm", L"M8", 0, 0, 0, 0, 0, nullptr), 1);
    EXPECT_EQ(FaceIsEmpty(), 1);
    EXPECT_EQ(ReadList()[1].face, 0);
}

TEST_F(EvaluateTest, DataListDialogShowsTheTagTexts) {
    Open(Requests({L"7"}));
    // The button opens a second dialog above the input. The first ok closes that one, the next ok
    // accepts the input, and the selection answers the choice.
    m_input.push(L"press editdata").push(L"press ok").push(L"ok").push(L"select list1 0");
    ASSERT_EQ(Evaluate(nullptr, 0, 1), 1) << transcript();
    EXPECT_NE(transcript().find(L"[Kelmonda-Edit]"), std::wstring::npos) << transcript();
    // Outside edit mode the button is disabled.
    m_input.push(L"press editdata").push(L"ok").push(L"select list1 0");
    // The same button is pressed again with edit mode off. The press has no effect, so one ok is
    // enough this time.
    ASSERT_EQ(Evaluate(), 1);
    EXPECT_NE(transcript().find(L"Tile editdata is disabled"), std::wstring::npos);
}

// ----- faces -----

namespace {

using kmdface::OutlineItem;
using kmdface::Pt;

OutlineItem LineItem(double x1, double y1, double x2, double y2) {
    OutlineItem it;
    kmdface::MakeOutlineItem(kOutlineLine, x1, y1, x2, y2, 0, it);
    return it;
}

// Half the cross product of two sides, positive if the corners run counterclockwise: (0,0), (4,0),
// (4,2) gives (4*2 - 4*0)/2 = 4. The tests add absolute values, so they do not depend on the
// direction.
double Area(Pt a, Pt b, Pt c) {
    return ((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y)) / 2.0;
}

// Collects the messages of the chaining, which takes a plain function for printing. A test must
// clear it before use, since it outlives the tests.
std::vector<std::wstring> g_printed;
void Print(const wchar_t* text) {
    g_printed.emplace_back(text);
}

} // namespace

TEST(FaceGeometry, ChainsARectangleIntoTwoTriangles) {
    // Bottom, top (reversed), right, left (reversed).
    std::vector<OutlineItem> items = {LineItem(0, 0, 4, 0), LineItem(0, 2, 4, 2), LineItem(4, 0, 4, 2),
                                      LineItem(0, 0, 0, 2)};
    g_printed.clear();
    // Works on the list in place: the items are put in order and turned where needed, so that each
    // one starts where the one before it ends.
    kmdface::ChainOutline(items, Print);
    EXPECT_TRUE(g_printed.empty());
    for (std::size_t i = 0; i < items.size(); ++i) {
        // The remainder leads from the last item back to the first, so the check covers the
        // closing of the outline too.
        const Pt e = items[i].end, s = items[(i + 1) % items.size()].start;
        EXPECT_NEAR(e.x, s.x, 1e-12) << i;
        EXPECT_NEAR(e.y, s.y, 1e-12) << i;
    }
    const auto tri = kmdface::Triangulate(kmdface::OutlinePolygon(items));
    // Four corners give two triangles, with three points stored for each. Together they must cover
    // 4 by 2 = 8.
    ASSERT_EQ(tri.size(), 6u);
    EXPECT_NEAR(std::fabs(Area(tri[0], tri[1], tri[2])) + std::fabs(Area(tri[3], tri[4], tri[5])), 8.0, 1e-9);

    // Ends that do not meet are chained by the nearest end.
    items = {LineItem(0, 0, 4, 0), LineItem(0, 2.01, 4, 2), LineItem(4, 0.01, 4, 2), LineItem(0, 0, 0, 2)};
    kmdface::ChainOutline(items, Print);
    // Two joints do not meet, at 0 against 0.01 and at 2 against 2.01. Each prints a request for a
    // second trace and its success, which makes four texts.
    ASSERT_EQ(g_printed.size(), 4u);
    EXPECT_EQ(g_printed[0], L"\nSecond trace required ...");
    EXPECT_EQ(g_printed[1], L"... success!");
    // The second item is the right-hand line, and its start is still at 0.01: the nearest end was
    // accepted without moving it.
    EXPECT_NEAR(items[1].start.y, 0.01, 1e-12);
}

TEST(FaceGeometry, LShapeHasNoTriangleOutside) {
    // Concave L: (0,0) (4,0) (4,1) (1,1) (1,3) (0,3), lines given out of order.
    std::vector<OutlineItem> items = {LineItem(0, 0, 4, 0), LineItem(1, 1, 1, 3), LineItem(4, 0, 4, 1),
                                      LineItem(0, 3, 0, 0), LineItem(4, 1, 1, 1), LineItem(1, 3, 0, 3)};
    g_printed.clear();
    kmdface::ChainOutline(items, Print);
    const auto tri = kmdface::Triangulate(kmdface::OutlinePolygon(items));
    // Six corners give four triangles, that is twelve points.
    ASSERT_EQ(tri.size(), 12u);
    double area = 0;
    for (std::size_t i = 0; i < tri.size(); i += 3) {
        area += std::fabs(Area(tri[i], tri[i + 1], tri[i + 2]));
        // The centre of each triangle must lie in the bottom bar or in the left column. A triangle
        // laid across the inner corner at (1,1) would have its centre outside both.
        const Pt c{(tri[i].x + tri[i + 1].x + tri[i + 2].x) / 3,
                   (tri[i].y + tri[i + 1].y + tri[i + 2].y) / 3};
        const bool inside = c.x > 0 && c.y > 0 && ((c.x < 4 && c.y < 1) || (c.x < 1 && c.y < 3));
        EXPECT_TRUE(inside) << "triangle " << i / 3 << " centroid " << c.x << "," << c.y;
    }
    // The bar covers 4 by 1 and the rest of the column 1 by 2. Overlapping triangles would give
    // more than 6.
    EXPECT_NEAR(area, 4 + 2, 1e-9);
}

TEST(FaceGeometry, ArcsAndShapesFlatten) {
    OutlineItem arc;
    // Centre 0,0, radius 1, from 0 to π.
    ASSERT_TRUE(kmdface::MakeOutlineItem(kOutlineArc, 0, 0, 1, 0, M_PI, arc));
    auto poly = kmdface::OutlinePolygon({arc});
    ASSERT_EQ(poly.size(), 25u) << "half a turn in steps of 2π/50, the end excluded";
    EXPECT_NEAR(poly[0].x, 1.0, 1e-12);
    // Exchanging start and end angle is how an arc is turned round. It now begins at π, where x is
    // -1, and goes back to 0 instead of round the other half.
    std::swap(arc.q[3], arc.q[4]);
    poly = kmdface::OutlinePolygon({arc});
    ASSERT_EQ(poly.size(), 25u);
    EXPECT_NEAR(poly[0].x, -1.0, 1e-12) << "a reversed arc runs downwards";
    OutlineItem rect;
    // Corner 1,1, width 2, height 1, turned by a quarter. The opposite corner (2,1) becomes (-1,2)
    // and so lies at (0,3), which is the third point.
    ASSERT_TRUE(kmdface::MakeOutlineItem(kOutlineRectangle, 1, 1, 2, 1, M_PI / 2, rect));
    poly = kmdface::OutlinePolygon({rect});
    ASSERT_EQ(poly.size(), 4u);
    EXPECT_NEAR(poly[2].x, 0.0, 1e-12);
    EXPECT_NEAR(poly[2].y, 3.0, 1e-12);
    OutlineItem other;
    // Element kinds that cannot be part of an outline are refused.
    EXPECT_FALSE(kmdface::MakeOutlineItem(10002, 0, 0, 1, 0, 0, other));
}

TEST_F(EvaluateTest, ArcAcrossZeroIsTracedInTwoPieces) {
    // The outline is shared by the program and grows with each emitted edge, so a test begins by
    // emptying it.
    FaceOutlineClear();
    // A "D": the arc from 300° to 60° and the chord back.
    const double c60 = 0.5, s60 = std::sqrt(3.0) / 2;
    // The start angle is larger than the end angle, so the arc passes through 0. The list keeps it
    // as one record, while the outline gets a piece on either side of 0.
    EmitElement(kElemArc, 2, 0, 0, 1, 5 * M_PI / 3, M_PI / 3, 1, nullptr, nullptr);
    // The chord begins where the arc ends, at 60°, and runs down to its start, so all ends meet
    // exactly.
    EmitElement(kElemLine, 2, c60, s60, c60, -s60, 0, 1, nullptr, nullptr);
    EXPECT_EQ(FaceGetLineClass(), 2);
    EXPECT_EQ(ReadList().size(), 2u) << "one record for the arc";
    resbuf osmode{};
    osmode.restype = RTSHORT;
    // Building the face runs commands, which need the object snap out of the way. The value 33
    // shows at the end whether the user's setting came back.
    osmode.resval.rint = 33;
    acedSetVar(L"OSMODE", &osmode);
    ads_name face = {0, 0};
    const ads_point base = {10, 0, 0};
    ASSERT_EQ(FaceBuild(base, face), 1) << transcript();
    // The outline was chained from three pieces without a second trace.
    EXPECT_EQ(transcript().find(L"Second trace required"), std::wstring::npos) << transcript();
    AcDbObjectId id;
    ASSERT_EQ(acdbGetObjectId(id, face), Acad::eOk);
    AcDbPolyFaceMesh* mesh = nullptr;
    ASSERT_EQ(acdbOpenObject(mesh, id, AcDb::kForRead), Acad::eOk);
    // Nine points on each piece of the arc and the chord's start: seventeen
    // triangles, each with vertices of its own, every edge hidden.
    EXPECT_EQ(mesh->numFaces(), 17);
    // A polygon with n corners gives n - 2 triangles: 9 + 9 + 1 = 19 corners, so 17.
    EXPECT_EQ(mesh->numVertices(), 3 * 17);
    AcDbExtents ext;
    ASSERT_EQ(mesh->getGeomExtents(ext), Acad::eOk);
    EXPECT_NEAR(ext.minPoint().x, 10.5, 1e-9) << "the chord, moved to the base point";
    // The arc reaches its largest x at angle 0. This is met exactly because the arc is divided
    // there, so 0 is one of the corners.
    EXPECT_NEAR(ext.maxPoint().x, 11.0, 1e-9);
    // Draws the mesh into a recorder. With all edges hidden there must be no primitives in it.
    cvgi::WorldDraw world;
    mesh->worldDraw(&world);
    EXPECT_TRUE(world.primitives().empty());
    mesh->close();
    ASSERT_EQ(acedGetVar(L"OSMODE", &osmode), RTNORM);
    EXPECT_EQ(osmode.resval.rint, 33) << "restored";
}

TEST_F(EvaluateTest, RectangleFaceIsAMeshOfTwoTriangles) {
    FaceOutlineClear();
    EmitElement(kElemRectangle, 1, 0, 0, 4, 2, 0, 1, nullptr, nullptr);
    ads_name face = {0, 0};
    const ads_point base = {100, 50, 0};
    ASSERT_EQ(FaceBuild(base, face), 1) << transcript();
    AcDbObjectId id;
    ASSERT_EQ(acdbGetObjectId(id, face), Acad::eOk);
    AcDbPolyFaceMesh* mesh = nullptr;
    ASSERT_EQ(acdbOpenObject(mesh, id, AcDb::kForRead), Acad::eOk);
    // Two triangles with three vertices each. The shared diagonal is not shared in the mesh, so
    // there are 6 and not 4.
    EXPECT_EQ(mesh->numVertices(), 6);
    EXPECT_EQ(mesh->numFaces(), 2);
    AcDbExtents ext;
    ASSERT_EQ(mesh->getGeomExtents(ext), Acad::eOk);
    EXPECT_TRUE(ext.minPoint().isEqualTo(AcGePoint3d(100, 50, 0)));
    // The rectangle of 4 by 2 begins at the base point 100,50 and so ends at 104,52.
    EXPECT_TRUE(ext.maxPoint().isEqualTo(AcGePoint3d(104, 52, 0)));
    mesh->close();
    // Nothing traced: nothing built, and no mesh command run.
    FaceOutlineClear();
    EXPECT_EQ(FaceBuild(base, face), 0);
    EXPECT_EQ(transcript().find(L"pface failed!"), std::wstring::npos) << transcript();
}

// ----- preview -----

namespace {

// A dialog with just an image tile to draw into. It has no placeholders, so it can be loaded
// without a label table.
const wchar_t* const kPreviewProbe[] = {
    L"kmdpreviewtest : dialog {",
    L"  : image { key = 'icon1'; width = 16.67; height = 7.7; }",
    L"  ok_only;",
    L"}",
    nullptr,
};

} // namespace

TEST_F(EvaluateTest, PreviewMapsTheViewIntoTheTile) {
    VariantDesc v = SampleVariant(L"prev");
    // The last two numbers are the size of the view, 200 wide and 50 high.
    v.sections[kCodesExtra].table = {{L"0"}, {L"0"}, {L"200"}, {L"50"}};
    v.sections[kPreview].present = true;
    // A diagonal across the whole view, a step back without drawing, and a line that goes far
    // beyond the view to test the clipping.
    v.sections[kPreview].table = {
        {Op(L"3", {L"200", L"50"})}, {Op(L"1", {L"-200", L"0"})}, {Op(L"3", {L"100000", L"0"})}};
    Open(v);
    int dcl = -1;
    ASSERT_EQ(DclLoadDefinition(nullptr, kPreviewProbe, &dcl), 1);
    ads_hdlg dialog = nullptr;
    ASSERT_EQ(ads_new_dialog(L"kmdpreviewtest", dcl, NULLCB, &dialog), RTNORM);
    short w = 0, h = 0;
    // The size in pixels depends on the font metrics of the dialog, so the expected values are
    // calculated from it and not written down.
    ASSERT_EQ(ads_dimensions_tile(dialog, L"icon1", &w, &h), RTNORM);
    PreviewDraw(dialog, L"icon1", 0);
    // Queued before the dialog starts, because ads_start_dialog returns only when the dialog has
    // been closed.
    m_input.push(L"ok");
    int status = 0;
    ads_start_dialog(dialog, &status);
    ads_unload_dialog(dcl);
    const ui::dcl::ImageRecord* image = ui::dcl::LastImage(L"icon1");
    ASSERT_NE(image, nullptr);
    // The longer side of the tile, less 4 pixels, stands for the 200 units of the view, and the
    // same scale serves both directions.
    const double s = (std::max(w, h) - 4) / 200.0;
    ASSERT_GE(image->fills.size(), 2u);
    EXPECT_EQ(image->fills[0].colour, -2);
    EXPECT_EQ(image->fills[1].colour, 4) << "the origin mark";
    ASSERT_EQ(image->vectors.size(), 2u);
    const auto& diagonal = image->vectors[0];
    EXPECT_EQ(diagonal.a, 0);
    // The view is 50 high within a square of 200, so (200 - 50)/2 = 75 units stay free above and
    // below. Pixels count downwards: the start at height 0 lands at 125 units, the end at height
    // 50 lands at 75. The cast cuts off the fraction, as the drawing does.
    EXPECT_EQ(diagonal.b, static_cast<short>((50 + 75) * s));
    EXPECT_EQ(diagonal.c, static_cast<short>(200 * s));
    EXPECT_EQ(diagonal.d, static_cast<short>(75 * s)) << "centred vertically";
    const auto& far = image->vectors[1];
    EXPECT_LE(far.c, w) << "a vector far outside the extents is clipped to the tile";
    // The clipping shortens the line but must not tilt it.
    EXPECT_EQ(far.b, far.d);
}

TEST(FaceGeometry, DegenerateOutlinesEndWithoutCrash) {
    const double nan = std::nan("");
    const double inf = HUGE_VAL;
    // Corners with NaN or infinity, four equal points, points on one line, and a side that runs
    // back over itself. No particular triangles are expected, just whole ones and no more than n -
    // 2, so five corners give at most nine points.
    const std::vector<std::vector<Pt>> polygons = {
        {{0, 0}, {nan, 0}, {1, 1}, {0, 1}},       {{0, 0}, {0, 0}, {0, 0}, {0, 0}},
        {{0, 0}, {1, 0}, {2, 0}, {3, 0}},         {{0, 0}, {inf, 0}, {1, 1}},
        {{0, 0}, {4, 0}, {4, 4}, {4, 0}, {0, 4}},
    };
    for (const auto& p : polygons) {
        const auto tri = kmdface::Triangulate(p);
        EXPECT_EQ(tri.size() % 3, 0u);
        EXPECT_LE(tri.size(), 3 * (p.size() - 2));
    }
    // Items with NaN ends are still chained, each once.
    std::vector<OutlineItem> items = {LineItem(nan, 0, 1, 1), LineItem(0, 0, nan, nan), LineItem(1, 1, 0, 0)};
    g_printed.clear();
    kmdface::ChainOutline(items, Print);
    EXPECT_EQ(items.size(), 3u);
    OutlineItem arc;
    // An end angle of 1e300 would mean an endless number of steps. One turn has 50 steps of 2π/50,
    // which gives 51 points with both ends.
    ASSERT_TRUE(kmdface::MakeOutlineItem(kOutlineArc, 0, 0, 1, 0, 1e300, arc));
    EXPECT_LE(kmdface::OutlinePolygon({arc}).size(), 51u) << "no more than one turn is flattened";
}
