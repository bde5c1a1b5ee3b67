// The engine over files: register file, opening with the index file cache,
// selection and release cascades, the variable walk protocol, matrices,
// view extents, the error registers and the data file.
#include <gtest/gtest.h>

#include <cwchar>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "LibraryFixture.h"
#include "kmd/KmdEngine.h"
#include "testsupport/TempRoot.h"
#include "win/WinPath.h"

using namespace kmdtest;
namespace fs = std::filesystem;

namespace {

// The alert handler is a plain function pointer and carries no context, so the messages have to be
// collected in a global. SetUp empties it for each test.
std::vector<std::wstring> g_alerts;
void RecordAlert(const wchar_t* text) {
    g_alerts.emplace_back(text);
}

// Many engine getters return null for "nothing there". Building a wstring from null is undefined,
// so null becomes a visible text and the comparison fails normally.
std::wstring Str(const wchar_t* s) {
    return s ? s : L"<null>";
}

class KmdEngine : public cvtest::RootTest {
protected:
    void SetUp() override {
        RootTest::SetUp();
        LibReleaseAll();
        // The names in a register file are relative, and the engine puts this folder in front of
        // them.
        RegSetBaseFolder(L"C:\\Kelmonda\\");
        g_alerts.clear();
        KmdSetAlertHandler(&RecordAlert);
    }

    void TearDown() override {
        LibReleaseAll();
        // Takes RecordAlert out again, so that later alerts outside this fixture do not reach
        // g_alerts.
        KmdSetAlertHandler(nullptr);
        RootTest::TearDown();
    }

    // Binary mode keeps the line ends as given, which matters because index files are compared
    // byte for byte and library sizes are checked. The stream is a temporary, so the file is
    // closed when the statement ends and the engine can open it at once.
    static void WriteBytes(const std::wstring& path, const std::string& bytes) {
        const fs::path p = win::MapPath(path);
        fs::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << bytes;
    }
    static void WriteBytes(const std::wstring& path, const std::vector<std::uint8_t>& bytes) {
        WriteBytes(path, std::string(bytes.begin(), bytes.end()));
    }
    // A file that does not exist reads as an empty string, so use Exists to tell the two cases
    // apart.
    static std::string ReadBytes(const std::wstring& path) {
        std::ifstream in(win::MapPath(path), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    static bool Exists(const std::wstring& path) { return fs::exists(win::MapPath(path)); }

    // Writes a library under the base folder; returns its full path.
    std::wstring Library(const std::vector<VariantDesc>& variants, const std::wstring& name = L"TEST.KMD") {
        const std::wstring path = L"C:\\Kelmonda\\" + name;
        WriteBytes(path, BuildLibrary(variants));
        return path;
    }

    // Moves the engine's own name cursor, so do not call it in the middle of a VariantFirstName
    // and VariantNextName loop.
    std::vector<std::wstring> VariantNames() {
        std::vector<std::wstring> out;
        for (const wchar_t* n = VariantFirstName(); n; n = VariantNextName())
            out.emplace_back(n);
        return out;
    }

    // Expects success; if the evaluation fails, the test carries on with -1 as the result.
    double Eval(const wchar_t* formula) {
        double v = -1;
        EXPECT_EQ(FormulaEvaluate(formula, &v), 1) << FormulaGetError();
        return v;
    }
};

// A variant whose value row leaves choices and inputs to the walk.
//   a: fixed 5; b: a choice with a nested choice and an empty option;
//   c: an empty entry (input); e: a choice of three; f: follows the choice of
//   b; g: beyond the value row and line 4 (input).
VariantDesc WalkVariant(bool fixedB = false) {
    // With fixedB, b is the plain value 10 and asks nothing, so f finds no earlier choice to
    // follow.
    VariantDesc v = SampleVariant(L"walk");
    v.sections[kVarlist].table = {
        {L"a", L"b", L"c", L"e", L"f", L"g"},
        {L"Prompt A", L"Prompt B", L"Prompt C", L"Prompt E", L"Prompt F", L"Prompt G"},
        {L"1"}, // shorter than line 1: the missing values are empty
        {Ent(), Ent(), Ent(), Ent(), L"b"}};
    // Options count from 0: 10, then the nested list, then an empty one. The path (1, 1) therefore
    // means 30 here, and in f's list, which has the same shape, 130.
    const Ent b = fixedB ? Ent(L"10") : List(L"Size", {L"10", List(L"nested", {L"20", L"30"}), Ent()});
    const Ent f = List(L"Follow", {L"110", List(std::nullopt, {L"120", L"130"}), L"140"});
    v.sections[kValnames].table = {{L"only"}};
    v.sections[kValues].table = {{L"5", b, Ent(), List(L"E", {L"1", L"2", L"3"}), f}};
    return v;
}

} // namespace

TEST_F(KmdEngine, RegisterFile) {
    Library({SampleVariant(L"a")}, L"Schraube\\DIN933.KMD");
    Library({SampleVariant(L"b")}, L"MUTTER.KMD");
    // Two of the four lines are dropped: Fehlt names a file that does not exist, and Ohne has no
    // second semicolon. The last one is found although its case differs from the file's, and its
    // path keeps the spelling of the register.
    WriteBytes(L"C:\\Kelmonda\\KELMONDA.REG", std::string("Schrauben;Schraube\\DIN933.KMD;comment\r\n"
                                                          "Fehlt;missing.KMD;\r\n"
                                                          "Ohne;MUTTER.KMD\r\n"
                                                          "Muttern;mutter.kmd;\r\n"));
    ASSERT_EQ(RegLoad(L"C:\\Kelmonda\\KELMONDA.REG"), 1);
    EXPECT_EQ(Str(RegFirstName()), L"Schrauben");
    EXPECT_EQ(Str(RegFirstPath()), L"C:\\Kelmonda\\Schraube\\DIN933.KMD");
    EXPECT_EQ(Str(RegNextName()), L"Muttern");
    EXPECT_EQ(RegNextName(), nullptr);
    // Names and paths are walked by separate cursors: the name cursor has already run out, while
    // the path cursor still stands on the first entry.
    EXPECT_EQ(Str(RegNextPath()), L"C:\\Kelmonda\\mutter.kmd");
    EXPECT_EQ(RegNextPath(), nullptr);

    // The index counts the entries that were kept, so 1 is Muttern although it stands on the
    // fourth line.
    ASSERT_EQ(RegOpenLibrary(1), 1);
    EXPECT_EQ(Str(LibGetName()), L"Muttern");
    EXPECT_EQ(Str(LibGetPath()), L"C:\\Kelmonda\\mutter.kmd");
    EXPECT_EQ(VariantNames(), (std::vector<std::wstring>{L"b"}));

    EXPECT_EQ(RegLoad(L"C:\\Kelmonda\\NONE.REG"), 0);
    EXPECT_EQ(LibGetError(), 40);
    EXPECT_EQ(RegFirstName(), nullptr);
    EXPECT_EQ(LibGetPath(), nullptr) << "RegLoad releases everything";
    EXPECT_EQ(RegLoad(nullptr), 0);
}

TEST_F(KmdEngine, RegisterIndexErrors) {
    // An index with no register loaded gives 49; once one is loaded, an index outside it gives 60.
    EXPECT_EQ(RegOpenLibrary(0), 0);
    EXPECT_EQ(LibGetError(), 49);
    Library({SampleVariant(L"a")}, L"A.KMD");
    Library({SampleVariant(L"b")}, L"B.KMD");
    WriteBytes(L"C:\\Kelmonda\\K.REG", std::string("A;A.KMD;\nB;B.KMD;\n"));
    ASSERT_EQ(RegLoad(L"C:\\Kelmonda\\K.REG"), 1);
    EXPECT_EQ(RegOpenLibrary(3), 0);
    EXPECT_EQ(LibGetError(), 60);
    EXPECT_EQ(RegOpenLibrary(-1), 0);
    EXPECT_EQ(LibGetError(), 60);
    EXPECT_EQ(RegIsJointLibrary(0), 0);
    // The joint table is a .KML file beside the library with the same base name. It is looked for
    // at the time of the call, so a file written after RegLoad is still found.
    WriteBytes(L"C:\\Kelmonda\\A.KML", std::string("table"));
    EXPECT_EQ(RegIsJointLibrary(0), 1);
    ASSERT_EQ(RegOpenLibrary(0), 1);
    EXPECT_EQ(LibGetError(), 0) << "cleared at the start";
    EXPECT_EQ(Str(LibGetJointTableName()), L"C:\\Kelmonda\\A.KML");
}

TEST_F(KmdEngine, OpenErrors) {
    EXPECT_EQ(LibOpenFile(L"C:\\Kelmonda\\missing.KMD"), 0);
    EXPECT_EQ(LibGetError(), 41);
    EXPECT_EQ(VariantFirstName(), nullptr);
    // VariantFirstName without an open library posts 50, but the register keeps 41 until it is
    // cleared. After LibClearError the same call shows its 50.
    EXPECT_EQ(LibGetError(), 41) << "the first error wins";
    LibClearError();
    EXPECT_EQ(VariantFirstName(), nullptr);
    EXPECT_EQ(LibGetError(), 50);

    auto bytes = BuildLibrary({SampleVariant(L"a")});
    // Changes one word of the signature. The 50 still in the register does not hide the 42, so
    // opening a library starts with a cleared register.
    SetWord(bytes, 4, 1);
    WriteBytes(L"C:\\Kelmonda\\BAD.KMD", bytes);
    EXPECT_EQ(LibOpenFile(L"C:\\Kelmonda\\BAD.KMD"), 0);
    EXPECT_EQ(LibGetError(), 42);
    EXPECT_EQ(LibGetPath(), nullptr);

    WriteBytes(L"C:\\Kelmonda\\SHORT.KMD", std::string(20, '\0'));
    EXPECT_EQ(LibOpenFile(L"C:\\Kelmonda\\SHORT.KMD"), 0);
    EXPECT_EQ(LibGetError(), 42);

    // An out-of-range word inside the signature is a read error first.
    LibClearError();
    auto outOfRange = BuildLibrary({SampleVariant(L"a")});
    // SetStored writes the raw word without the offset. 32701 is outside the range WordStream
    // accepts, so the read posts 7 first, and the later verdict on the file cannot replace it.
    SetStored(outOfRange, 4, 32701);
    WriteBytes(L"C:\\Kelmonda\\RANGE.KMD", outOfRange);
    EXPECT_EQ(LibOpenFile(L"C:\\Kelmonda\\RANGE.KMD"), 0);
    EXPECT_EQ(LibGetError(), 7);
}

TEST_F(KmdEngine, IndexFileIsWrittenAndTrusted) {
    const std::wstring path = Library({SampleVariant(L"first"), SampleVariant(L"Gr\u00F6\u00DFe")});
    ASSERT_EQ(LibOpenFile(path.c_str()), 1);
    const std::string size = std::to_string(fs::file_size(win::MapPath(path)));
    const std::string index = ReadBytes(L"C:\\Kelmonda\\TEST.JMP");
    // The second occurrence of the word 15000 is where the second variant starts; the first one
    // starts at byte 26.
    const std::size_t second =
        FindWord(BuildLibrary({SampleVariant(L"first"), SampleVariant(L"Gr\u00F6\u00DFe")}), 15000, 1);
    // The index holds the library's path and size, then a name and an offset for each variant.
    // Letters outside ASCII are written with a slash, so o-umlaut becomes /oe and sharp s becomes
    // /SS.
    EXPECT_EQ(index, "C:\\Kelmonda\\TEST.KMD\r\n" + size + "\r\nfirst\r\n26\r\nGr/oe/SSe\r\n" +
                         std::to_string(second) + "\r\n");

    // An unchanged library is not scanned again: the index file's names show.
    WriteBytes(L"C:\\Kelmonda\\TEST.JMP", "C:\\Kelmonda\\TEST.KMD\r\n" + size +
                                              "\r\ncached\r\n26\r\nzwei\r\n" + std::to_string(second) +
                                              "\r\n");
    ASSERT_EQ(LibOpenFile(path.c_str()), 1);
    EXPECT_EQ(VariantNames(), (std::vector<std::wstring>{L"cached", L"zwei"}));

    // One byte of difference in the size: rebuilt.
    WriteBytes(L"C:\\Kelmonda\\TEST.JMP",
               "C:\\Kelmonda\\TEST.KMD\r\n" + std::to_string(std::stoll(size) + 1) + "\r\ncached\r\n26\r\n");
    ASSERT_EQ(LibOpenFile(path.c_str()), 1);
    EXPECT_EQ(VariantNames(), (std::vector<std::wstring>{L"first", L"Gr\u00F6\u00DFe"}));
    EXPECT_EQ(ReadBytes(L"C:\\Kelmonda\\TEST.JMP"), index);
}

TEST_F(KmdEngine, IndexFileWithWrongOffsetsIsRebuilt) {
    const std::wstring path = Library({SampleVariant(L"a"), SampleVariant(L"b")});
    const std::string size = std::to_string(fs::file_size(win::MapPath(path)));
    // The size matches in each case, so the size check alone would accept the index. The offsets
    // point 2 bytes past the variant's start, before the file and beyond its end.
    for (const char* offset : {"28", "-4", "999999"}) {
        WriteBytes(L"C:\\Kelmonda\\TEST.JMP", "x\r\n" + size + "\r\nstale\r\n" + offset + "\r\n");
        ASSERT_EQ(LibOpenFile(path.c_str()), 1);
        EXPECT_EQ(VariantNames(), (std::vector<std::wstring>{L"a", L"b"})) << offset;
    }
}

TEST_F(KmdEngine, NamesThatDoNotSurviveTheIndexFileAreNotCached) {
    // A line break would split a name over two index lines, and /ss looks like the escape for a
    // sharp s. Neither name would come back unchanged.
    for (const std::wstring& odd : {std::wstring(L"two\nlines"), std::wstring(L"M8/ss")}) {
        const std::wstring path = Library({SampleVariant(L"a"), SampleVariant(odd)});
        // Both rounds use the same library path, so an index left by the round before must not be
        // there at the start.
        fs::remove(win::MapPath(L"C:\\Kelmonda\\TEST.JMP"));
        // The second opening has to scan again, since the first one wrote no index, and must give
        // the same names.
        for (int attempt = 0; attempt < 2; ++attempt) {
            ASSERT_EQ(LibOpenFile(path.c_str()), 1);
            EXPECT_EQ(VariantNames(), (std::vector<std::wstring>{L"a", odd}));
        }
        EXPECT_FALSE(Exists(L"C:\\Kelmonda\\TEST.JMP"));
    }
}

TEST_F(KmdEngine, DamagedLibraryLeavesNoIndexFile) {
    auto v = SampleVariant(L"a");
    v.length = 0;
    const std::wstring path = Library({v});
    // Opening twice shows that the first failure leaves nothing behind that would let the second
    // succeed.
    for (int attempt = 0; attempt < 2; ++attempt) {
        EXPECT_EQ(LibOpenFile(path.c_str()), 0);
        EXPECT_EQ(LibGetError(), 42);
        EXPECT_FALSE(Exists(L"C:\\Kelmonda\\TEST.JMP"));
    }
}

TEST_F(KmdEngine, SelectionCascade) {
    const std::wstring path = Library({SampleVariant(L"one"), SampleVariant(L"two")});
    // The codes follow the order of selection: 50 without a library, 51 without a variant, 52
    // without a value. An index beyond the end also returns 0 but posts nothing.
    EXPECT_EQ(LibSelectVariant(0), 0);
    EXPECT_EQ(LibGetError(), 50);
    EXPECT_EQ(LibSelectValue(0), 0);
    EXPECT_EQ(LibGetError(), 50);

    ASSERT_EQ(LibOpenFile(path.c_str()), 1);
    EXPECT_EQ(LibSelectValue(0), 0);
    EXPECT_EQ(LibGetError(), 51);
    EXPECT_EQ(LibSelectVariant(5), 0);
    EXPECT_EQ(LibGetError(), 0) << "no variant 5: no code";

    ASSERT_EQ(LibSelectVariant(1), 1);
    EXPECT_EQ(Str(VariantGetName()), L"two");
    EXPECT_EQ(Str(ValueFirstName()), L"M8");
    EXPECT_EQ(Str(ValueNextName()), L"M10");
    EXPECT_EQ(ValueNextName(), nullptr);
    EXPECT_EQ(LibSelectValue(2), 0);
    EXPECT_EQ(LibGetError(), 0);

    // A successful selection clears both registers.
    FormulaEvaluate(L"1/0", nullptr);
    RegIsJointLibrary(0);
    ASSERT_EQ(LibGetError(), 49);
    ASSERT_EQ(FormulaGetError(), 53);
    ASSERT_EQ(LibSelectValue(1), 1);
    EXPECT_EQ(LibGetError(), 0);
    EXPECT_EQ(FormulaGetError(), 0);
    // Selecting a value does not yet put it into the variables; that happens during the walk.
    // Until then d and l hold their stored zeros.
    EXPECT_EQ(Eval(L"d+l"), 0.0) << "line 3 as read from the library";

    // Selecting a variant releases the value; closing releases everything.
    ASSERT_EQ(LibSelectVariant(0), 1);
    EXPECT_EQ(ElemFirst(0), 0);
    EXPECT_EQ(LibGetError(), 52);
    LibClose();
    EXPECT_EQ(LibGetError(), 0);
    EXPECT_EQ(VariantGetName(), nullptr);
    EXPECT_EQ(ValueFirstName(), nullptr);
    EXPECT_EQ(LibGetPath(), nullptr);
}

TEST_F(KmdEngine, ViewExtents) {
    const std::wstring path = Library({SampleVariant(L"a")});
    ASSERT_EQ(LibOpenFile(path.c_str()), 1);
    // 99 is not among the expected extents, so a getter that returned 1 without writing would be
    // noticed.
    double v = 99;
    EXPECT_EQ(ViewGetMinX(0, &v), 0) << "no variant selected";
    ASSERT_EQ(LibSelectVariant(0), 1);
    ASSERT_EQ(ViewGetMinX(0, &v), 1);
    EXPECT_EQ(v, -5);
    ASSERT_EQ(ViewGetMinY(0, &v), 1);
    EXPECT_EQ(v, -1.5);
    ASSERT_EQ(ViewGetMaxX(0, &v), 1);
    EXPECT_EQ(v, 60);
    ASSERT_EQ(ViewGetMaxY(0, &v), 1);
    EXPECT_EQ(v, 7.25);
    // A view number outside the stored ones is not an error. The call returns 1 and writes 0, even
    // for a negative number or the largest int.
    for (const int view : {1, -1, 2147483647}) {
        v = 99;
        ASSERT_EQ(ViewGetMaxY(view, &v), 1);
        EXPECT_EQ(v, 0) << "a view without extents reads 0: " << view;
    }
    EXPECT_EQ(ElemFirst(2147483647), 0) << "no value selected";
}

TEST_F(KmdEngine, SectionMovedAfterSelection) {
    struct Case {
        int tag;
        int code;
    };
    // Each tag starts a section, and the code is what the engine posts when the tag is no longer
    // where it was found. The first two sections are read by LibSelectValue, 15050 by ElemFirst
    // and 15060 by the extent getters.
    for (const Case c : {Case{15040, 19}, Case{15020, 21}, Case{15050, 22}, Case{15060, 23}}) {
        const auto bytes = BuildLibrary({SampleVariant(L"a")});
        const std::wstring path = Library({SampleVariant(L"a")});
        ASSERT_EQ(LibOpenFile(path.c_str()), 1);
        ASSERT_EQ(LibSelectVariant(0), 1);
        auto damaged = bytes;
        // Overwrites the tag in place, so the file keeps its length and the other sections stay
        // where they were. That the change is noticed at all shows that sections are read from the
        // file when needed, not when the variant is selected.
        SetWord(damaged, FindWord(bytes, c.tag), 1);
        WriteBytes(path, damaged);
        if (c.tag == 15050 || c.tag == 15060) {
            ASSERT_EQ(LibSelectValue(0), 1);
            double v = 0;
            if (c.tag == 15050)
                EXPECT_EQ(ElemFirst(0), 0);
            else
                EXPECT_EQ(ViewGetMinX(0, &v), 0);
        } else {
            EXPECT_EQ(LibSelectValue(0), 0);
        }
        EXPECT_EQ(LibGetError(), c.code);
        LibClose();
    }
}

TEST_F(KmdEngine, WalkWithChoicesInputsAndDependentValue) {
    const std::wstring path = Library({WalkVariant()});
    ASSERT_EQ(LibOpenFile(path.c_str()), 1);
    ASSERT_EQ(LibSelectVariant(0), 1);
    ASSERT_EQ(LibSelectValue(0), 1);
    // 10500 starts the walk over the variables. From here each ElemNext returns the next request,
    // and the answer must be set before the following call.
    ASSERT_EQ(ElemFirst(0), 10500);

    ASSERT_EQ(ElemNext(), kElemRequestChoice); // a is fixed, b asks
    EXPECT_EQ(Str(ChoiceGetTitle()), L"Size");
    EXPECT_EQ(Str(ChoiceFirstOption()), L"10");
    EXPECT_EQ(Str(ChoiceNextOption()), L"nested");
    EXPECT_EQ(Str(ChoiceNextOption()), L" ") << "an option without text";
    EXPECT_EQ(ChoiceNextOption(), nullptr);

    // Choosing a nested list does not settle b; its options are offered as a new choice under
    // their own title.
    ChoiceSetIndex(1);
    ASSERT_EQ(ElemNext(), kElemRequestChoice);
    EXPECT_EQ(Str(ChoiceGetTitle()), L"nested");
    ChoiceSetIndex(1);
    ASSERT_EQ(ElemNext(), kElemRequestInput); // c has no value-row entry
    EXPECT_EQ(Str(InputGetPrompt()), L"Prompt C");
    InputSetValue(L"7");
    ASSERT_EQ(ElemNext(), kElemRequestChoice); // e
    // The options of e are 0 to 2. An index past them turns the choice into an input request for
    // the same variable, with its prompt from the variable list.
    ChoiceSetIndex(3);                         // past the last option
    ASSERT_EQ(ElemNext(), kElemRequestInput);
    EXPECT_EQ(Str(InputGetPrompt()), L"Prompt E");
    InputSetValue(L"4");
    // f follows b's path (1, 1) through its own options: 130; g has no entry.
    ASSERT_EQ(ElemNext(), kElemRequestInput);
    EXPECT_EQ(Str(InputGetPrompt()), L"Prompt G");
    InputSetValue(L"2.5");
    EXPECT_EQ(ElemNext(), 0) << "the walk completes; its line names l, which this variant lacks";
    EXPECT_EQ(LibGetError(), 0);
    // 5 is fixed, 30 comes from the nested choice and the other three were typed in, 48.5
    // together.
    EXPECT_EQ(Eval(L"a+b+c+e+g"), 5 + 30 + 7 + 4 + 2.5);
    EXPECT_EQ(Eval(L"f"), 130);
}

TEST_F(KmdEngine, WalkDependentWithoutEarlierChoiceOffersOwnList) {
    const std::wstring path = Library({WalkVariant(true)});
    ASSERT_EQ(LibOpenFile(path.c_str()), 1);
    ASSERT_EQ(LibSelectVariant(0), 1);
    ASSERT_EQ(LibSelectValue(0), 1);
    ASSERT_EQ(ElemFirst(0), 10500);
    ASSERT_EQ(ElemNext(), kElemRequestInput); // c
    InputSetValue(L"1");
    ASSERT_EQ(ElemNext(), kElemRequestChoice); // e
    ChoiceSetIndex(0);
    // With b fixed there is no path to reuse, so f is asked like an ordinary choice. Option 2 is
    // 140, and e's option 0 is 1.
    ASSERT_EQ(ElemNext(), kElemRequestChoice); // f: b had no choice
    EXPECT_EQ(Str(ChoiceGetTitle()), L"Follow");
    ChoiceSetIndex(2);
    ASSERT_EQ(ElemNext(), kElemRequestInput); // g
    InputSetValue(L"0");
    EXPECT_EQ(ElemNext(), 0);
    EXPECT_EQ(Eval(L"b+e+f"), 10 + 1 + 140);
}

TEST_F(KmdEngine, WalkFailures) {
    const std::wstring path = Library({WalkVariant()});
    ASSERT_EQ(LibOpenFile(path.c_str()), 1);
    ASSERT_EQ(LibSelectVariant(0), 1);
    // A variant alone is not enough: without a selected value the walk has nothing to step
    // through.
    EXPECT_EQ(ElemNext(), 0);
    EXPECT_EQ(LibGetError(), 52);
    ASSERT_EQ(LibSelectValue(0), 1);

    // A negative choice index cancels.
    ASSERT_EQ(ElemFirst(0), 10500);
    ASSERT_EQ(ElemNext(), kElemRequestChoice);
    ChoiceSetIndex(-1);
    EXPECT_EQ(ElemNext(), 0);
    EXPECT_EQ(LibGetError(), 62);
    EXPECT_EQ(Str(LibErrorText(LibGetError())), L"<UserCancel>");

    // A request left without an answer cancels too; ElemFirst starts over.
    LibClearError();
    ASSERT_EQ(ElemFirst(0), 10500);
    ASSERT_EQ(ElemNext(), kElemRequestChoice);
    ChoiceSetIndex(0);
    ASSERT_EQ(ElemNext(), kElemRequestInput);
    EXPECT_EQ(ElemNext(), 0);
    EXPECT_EQ(LibGetError(), 62);

    // A value typed for a choice is taken as the value.
    LibClearError();
    ASSERT_EQ(ElemFirst(0), 10500);
    ASSERT_EQ(ElemNext(), kElemRequestChoice);
    // The typed text replaces the choice, and the walk goes on to c without offering the nested
    // options.
    InputSetValue(L"12");
    ASSERT_EQ(ElemNext(), kElemRequestInput);
    EXPECT_EQ(Eval(L"b"), 12);
}

TEST_F(KmdEngine, MatricesAndAssemblies) {
    auto v = SampleVariant(L"asm");
    v.sections[kPreview].present = true;
    v.sections[kMatrices].present = true;
    // The entries that are not plain numbers test the fallbacks. d and l*2 give 0 from the stored
    // values, while the failing 1/0 at index 10 and the missing sixteenth entry keep the 1 of the
    // identity matrix.
    std::vector<Ent> texts = {L"2", L"0", L"0",   L"0", L"0",   L"d",  L"0", L"0",
                              L"0", L"0", L"1/0", L"0", L"l*2", Ent(), L"0"}; // 15 entries
    v.sections[kMatrices].table = {{List(std::nullopt, {List(std::nullopt, texts)})}};
    // Each column is one view: view 0 gets the codes 1 and 333, view 1 gets 6 and 3. Only the
    // first holds an assembly, so VariantIsAssembly(0, 0) is 1 and (0, 1) is 0.
    v.sections[kCodes].table = {{List(L"1", {L"0", L"0"}), List(L"6", {L"1"})},
                                {List(L"333", {}), List(L"3", {L"1", L"1"})}};
    const std::wstring path = Library({v, SampleVariant(L"plain")});
    ASSERT_EQ(LibOpenFile(path.c_str()), 1);
    ASSERT_EQ(LibSelectVariant(0), 1);
    ASSERT_EQ(LibSelectValue(1), 1);
    double m[16];
    // Matrix numbers start at 1, so with a single matrix both 0 and 2 are refused.
    EXPECT_EQ(LibGetMatrix(2, m), 0);
    EXPECT_EQ(LibGetMatrix(0, m), 0);
    ASSERT_EQ(LibGetMatrix(1, m), 1);
    const double expected[16] = {2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(m[i], expected[i]) << i; // d, l are 0 in line 3

    EXPECT_EQ(VariantIsAssembly(0, 0), 1);
    EXPECT_EQ(VariantIsAssembly(0, 1), 0);
    EXPECT_EQ(VariantIsAssembly(1, 0), 0);
    EXPECT_EQ(LibSelectVariant(1), 1);
    EXPECT_EQ(LibGetMatrix(1, m), 0) << "no matrices";
    // The failed call still wrote to m: the 2 from the earlier matrix has given way to the
    // identity's 1.
    EXPECT_EQ(m[0], 1.0);
}

TEST_F(KmdEngine, SectionsAreLookedForInsideTheirVariantOnly) {
    auto full = SampleVariant(L"full");
    full.sections[kPreview].present = true;
    full.sections[kMatrices].present = true;
    full.sections[kMatrices].table = {{List(std::nullopt, {List(std::nullopt, {L"3"})})}};
    auto noValues = SampleVariant(L"novalues");
    noValues.sections[kValues].present = false;
    // The order matters: the sections missing from the first two variants exist in the last, so a
    // search running past a variant's end would find them.
    const std::wstring path = Library({SampleVariant(L"plain"), noValues, full});
    ASSERT_EQ(LibOpenFile(path.c_str()), 1);
    double m[16];
    ASSERT_EQ(LibSelectVariant(0), 1);
    ASSERT_EQ(LibSelectValue(0), 1);
    EXPECT_EQ(LibGetMatrix(1, m), 0) << "the matrices of the last variant are not this one's";
    EXPECT_EQ(LibSelectVariant(1), 0);
    // The values section is required, and a variant without it cannot be selected. Missing
    // matrices are reported only when one is asked for.
    EXPECT_EQ(LibGetError(), 28);
    ASSERT_EQ(LibSelectVariant(2), 1);
    ASSERT_EQ(LibGetMatrix(1, m), 1);
    EXPECT_EQ(m[0], 3);
}

TEST_F(KmdEngine, FormulaRegister) {
    double v = 42;
    EXPECT_EQ(FormulaEvaluate(L"sqrt(-4)", &v), 0);
    // A failed evaluation leaves the caller's variable alone.
    EXPECT_EQ(v, 42);
    EXPECT_EQ(FormulaGetError(), 58);
    EXPECT_EQ(Str(EngineErrorText()), L"FormulaScanner: <RootParam is negative>!");
    EXPECT_EQ(FormulaEvaluate(L"2*3", &v), 1);
    EXPECT_EQ(FormulaGetError(), 0) << "cleared at every evaluation";
    EXPECT_EQ(v, 6);
    EXPECT_EQ(EngineErrorText(), nullptr);
    EXPECT_EQ(FormulaEvaluate(nullptr, &v), 0);
    // The two registers number their errors separately: 50 is a null formula here but a library
    // that is not open in LibGetError.
    EXPECT_EQ(FormulaGetError(), 50);
    LibOpenFile(L"C:\\none.KMD");
    // The formula error is still set at this point, yet the text comes from the library register.
    EXPECT_EQ(Str(EngineErrorText()), L"Error: <failed to open library>!") << "the library error comes first";
}

// The texts are compared letter by letter, odd spellings and spacing included, so keep them when
// editing the tables. A number without a text gives null, and 62 has one in the library table
// only.
TEST_F(KmdEngine, MessageTables) {
    EXPECT_EQ(Str(LibErrorText(1)), L"Fatal Error: <low memory, malloc failed>!");
    EXPECT_EQ(Str(LibErrorText(9)), L"Error: <to low memory to read all variants>!");
    EXPECT_EQ(Str(LibErrorText(42)), L"Error: <file is no valid kelmondalibrary>!");
    EXPECT_EQ(Str(LibErrorText(60)), L"Error: <libraryselection not found in registerfile>!");
    EXPECT_EQ(LibErrorText(2), nullptr);
    EXPECT_EQ(Str(FormulaErrorText(63)), L"FormulaScanner: <dezimal overflow>l!");
    EXPECT_EQ(Str(FormulaErrorText(70)), L"TextAnalyser:   <no closing break found>!");
    EXPECT_EQ(Str(FormulaErrorText(72)), L"Textanalyse:    <variable not found>!");
    EXPECT_EQ(Str(FormulaErrorText(80)), L"Creater:        <failed to construct arc>!");
    EXPECT_EQ(FormulaErrorText(62), nullptr);
}

TEST_F(KmdEngine, DataFile) {
    // The data file has the library's name with the ending .BIC. A line holds the variant, its
    // program and a flag; the line starting with a semicolon is a comment.
    WriteBytes(L"C:\\Kelmonda\\DIN.BIC", std::string("; data programs\r\nM8x20;prog.exe;1\r\nM10;\r\n"));
    EXPECT_EQ(Str(DataFileFindVariant(L"C:\\Kelmonda\\DIN.KMD", L"M8x20", 0)), L"prog.exe");
    EXPECT_EQ(DataFileGetFlag(), 1);
    // The variant is found but has no program, so the result is null without an alert, and the
    // flag of the lookup before is reset to 0.
    EXPECT_EQ(DataFileFindVariant(L"C:\\Kelmonda\\DIN.KMD", L"M10", 0), nullptr) << "empty program";
    EXPECT_EQ(DataFileGetFlag(), 0);
    EXPECT_TRUE(g_alerts.empty());

    struct Case {
        const wchar_t* path;
        const wchar_t* variant;
        const wchar_t* message;
    };
    // One case for each alert, in the order of the checks: the two arguments, the ending of the
    // path, the file, and the line in it. aKMD has no dot, so no data file name can be formed from
    // it.
    const Case cases[] = {{nullptr, L"M8", L"empty libraryname"},
                          {L"C:\\Kelmonda\\DIN.KMD", L"", L"empty variantname"},
                          {L"aKMD", L"M8", L"no valid datafile"},
                          {L"C:\\Kelmonda\\NONE.KMD", L"M8", L"datafile not found"},
                          {L"C:\\Kelmonda\\DIN.KMD", L"M12", L"variant not found in datafile"}};
    for (const Case& c : cases) {
        g_alerts.clear();
        EXPECT_EQ(DataFileFindVariant(c.path, c.variant, 0), nullptr);
        ASSERT_EQ(g_alerts.size(), 1u);
        EXPECT_EQ(g_alerts[0], c.message);
        // The last argument silences the alert but not the failure: the result is still null, and
        // the count stays at the one message from before.
        EXPECT_EQ(DataFileFindVariant(c.path, c.variant, 1), nullptr);
        EXPECT_EQ(g_alerts.size(), 1u) << "quiet";
    }
    // The last lookup failed, so no program is running and a start is refused.
    EXPECT_EQ(DataProgramRunning(), 0);
    EXPECT_EQ(DataProgramStart(), 0);
}
