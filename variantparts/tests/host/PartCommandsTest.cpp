// The plug-in's commands around the insertion: KELMONDA.CFG, the place
// command's arguments, name matching, KMD2AC13, the stand-alone menu, the
// placement run's system variables and the main dialog.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "KmdHostFixture.h"
#include "LibraryFixture.h"
#include "ed/AcApDocManager.h"
#include "kmd/KmdEngine.h"
#include "kmdhost/AppEnv.h"
#include "kmdhost/BrvBridge.h"
#include "kmdhost/Evaluate.h"
#include "kmdhost/HostVars.h"
#include "kmdhost/LispRegistry.h"
#include "kmdhost/PartCommands.h"
#include "kmdhost/PartSettings.h"
#include "kmdhost/Placement.h"
#include "kmdhost/XData.h"
#include "win/WinPath.h"

using namespace kmdtest;

namespace {

constexpr const wchar_t* kBase = L"C:\\Corvane\\Kelmonda\\";

// Creates missing parent folders first, since an ofstream does not make them, and replaces an
// existing file. Binary mode keeps line feeds as written, which the byte comparison of the
// configuration needs.
void WriteFile(const std::wstring& path, const std::string& bytes) {
    const std::filesystem::path p = win::MapPath(path);
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A file that cannot be opened gives an empty string.
std::string ReadFile(const std::wstring& path) {
    std::ifstream in(win::MapPath(path), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

bool Exists(const std::wstring& path) {
    return std::filesystem::exists(win::MapPath(path));
}

// A short list of arguments as the host gives them.
struct Args {
    resbuf* head = nullptr;
    // Frees the list at the end of the scope, also when a failed ASSERT leaves the test early.
    ~Args() { acutRelRb(head); }
};

} // namespace

class PartCommandsTest : public KmdHostTest {
protected:
    void SetUp() override {
        KmdHostTest::SetUp();
        ASSERT_NE(TheAppEnv(), nullptr);
        std::filesystem::create_directories(win::MapPath(kBase));
    }
    // Element lists and library data are released while the host environment still stands; the
    // base class takes that down last.
    void TearDown() override {
        ClearElementLists();
        LibReleaseAll();
        KmdHostTest::TearDown();
    }
    // A register with a normal library of two variants and, second, a joint library.
    void Library(bool withJoint = false) {
        // Row 0 of the variant list is Schraube and row 1 Mutter, an order the dialog tests rely
        // on.
        VariantDesc a = SampleVariant(L"Schraube");
        VariantDesc b = SampleVariant(L"Mutter");
        const auto bytes = BuildLibrary({a, b});
        WriteFile(std::wstring(kBase) + L"Normteile\\T.KMD", std::string(bytes.begin(), bytes.end()));
        std::string reg = "Teile;Normteile\\T.KMD;\n";
        if (withJoint) {
            WriteFile(std::wstring(kBase) + L"Normteile\\J.KMD", std::string(bytes.begin(), bytes.end()));
            // Both libraries hold the same bytes; what sets the joint one apart is the KML file
            // beside it and its own register line.
            WriteFile(std::wstring(kBase) + L"Normteile\\J.KML", "joint table\n");
            // The joint line goes in front, so with it the joint library is number 0 and Teile
            // moves to 1.
            reg = "Verbindung;Normteile\\J.KMD;\n" + reg;
        }
        WriteFile(std::wstring(kBase) + L"KELMONDA.REG", reg);
        // The register has to be written and its path set before RegLoad reads it. Its entries are
        // relative to the Kelmonda folder.
        KmdSettings().registerPath = std::wstring(kBase) + L"KELMONDA.REG";
        RegLoad(KmdSettings().registerPath.c_str());
    }
    // Runs the main dialog with the actions (each followed by a "show") and
    // the closing action; its result.
    int RunDialog(const std::vector<const wchar_t*>& actions, const wchar_t* close = L"cancel") {
        // The whole script is queued before the run, because the dialog reads its answers from
        // there. Form 0 shows the dialog as opened and form n the state after the n-th action.
        EXPECT_EQ(MainDialogLoad(), 1);
        // The form is shown as the dialog opens, then after each action.
        for (const wchar_t* a : actions)
            m_input.push(a).push(L"show");
        m_input.push(close);
        const int result = MainDialogRun();
        MainDialogUnload();
        return result;
    }
    // The line of a tile in the n-th form shown (0-based; -1 the last).
    std::wstring Tile(const wchar_t* key, int form = -1) const {
        const std::wstring& t = transcript();
        // Each form in the transcript starts with its title in brackets; these positions turn a
        // form number into a place to search from.
        std::vector<std::size_t> starts;
        for (std::size_t at = t.find(L"[Kelmonda]"); at != std::wstring::npos;
             at = t.find(L"[Kelmonda]", at + 1))
            starts.push_back(at);
        if (starts.empty()) return L"<no form>";
        // A form number beyond those shown makes at() throw, so a wrong index stops the test
        // instead of reading another form.
        const std::size_t start = form < 0 ? starts.back() : starts.at(static_cast<std::size_t>(form));
        // The blank before and the two behind keep a key from matching a longer one: "lttog1" does
        // not find "lttog10".
        const std::size_t at = t.find(std::wstring(L" ") + key + L"  ", start);
        if (at == std::wstring::npos) return L"<no tile>";
        return t.substr(at + 1, t.find(L'\n', at) - at - 1);
    }
};

// Reads one configuration line per case and checks one setting, which may be another than the line
// sets.
TEST_F(PartCommandsTest, ConfigValues) {
    struct Case {
        const char* lines;
        int PartSettings::*field;
        int expected;
    };
    // A number is read as up to five digits after the blanks: "12x" gives 12, "-2" gives 2 and
    // "1234567" gives 12345. No digits give 0 for a number, but "yes" leaves the group switch at
    // 1. A view of 9 falls back to 0 while 4 is accepted. The "1001 3" cases show that settings
    // without a line keep their defaults.
    const std::vector<Case> cases = {
        {"1003 12x\n", &PartSettings::selection, 12},
        {"1003 -2\n", &PartSettings::selection, 2},
        {"1003 1234567\n", &PartSettings::selection, 12345},
        {"1003   7\n", &PartSettings::selection, 7},
        {"1003 \n", &PartSettings::selection, 0},
        {"1001 3\n", &PartSettings::library, 3},
        {"1001 3\n", &PartSettings::view, 0},
        {"1001 3\n", &PartSettings::group, 1},
        {"1001 3\n", &PartSettings::exaggerated, 1},
        {"1001\n", &PartSettings::library, 0},
        {"1050 yes\n", &PartSettings::group, 1},
        {"1050  0\n", &PartSettings::group, 0},
        {"2222 0\n", &PartSettings::exaggerated, 0},
        {"1055 1\n", &PartSettings::regionsOff, 1},
        {"1000 9\n", &PartSettings::view, 0},
        {"1000 4\n", &PartSettings::view, 4},
    };
    for (const Case& c : cases) {
        // Starts from the defaults, so a value left by the case before cannot pass for one that
        // was read.
        KmdSettings() = PartSettings{};
        WriteFile(std::wstring(kBase) + L"KELMONDA.CFG", std::string("KELMONDACONFIGFILE\n") + c.lines);
        // The argument 0 reads the file and 1 writes it.
        EXPECT_EQ(ConfigReadWrite(0), 1);
        EXPECT_EQ(KmdSettings().*c.field, c.expected) << c.lines;
    }

    // The register path up to a semicolon; a foreign header reads nothing.
    WriteFile(std::wstring(kBase) + L"KELMONDA.CFG", "KELMONDACONFIGFILE\n2000 C:\\libs\\my.reg;comment\n");
    ConfigReadWrite(0);
    EXPECT_EQ(KmdSettings().registerPath, L"C:\\libs\\my.reg");
    WriteFile(std::wstring(kBase) + L"KELMONDA.CFG", "OTHERFILE\n1001 5\n2000 x\n");
    ConfigReadWrite(0);
    EXPECT_EQ(KmdSettings().library, 0);
    // The path read from the file before is not kept: a read that finds a foreign header returns
    // to the default register.
    EXPECT_EQ(KmdSettings().registerPath, std::wstring(kBase) + L"KELMONDA.REG");
}

// Fixes the order and spelling of the lines, then reads the file back into fresh settings. Several
// values differ from the defaults, so a line that was skipped on reading would show.
TEST_F(PartCommandsTest, ConfigWrittenExactlyAndReadBack) {
    PartSettings& s = KmdSettings();
    s.view = 1;
    s.library = 2;
    s.variant = 3;
    s.selection = 14;
    s.group = 0;
    s.regionsOff = 1;
    s.exaggerated = 0;
    s.registerPath = L"C:\\Corvane\\Kelmonda\\Stra\u00dfe.REG";
    ASSERT_EQ(ConfigReadWrite(1), 1);
    // The path is stored with one byte for the sharp s, not as UTF-8. The literal is split behind
    // it, as the hex escape would otherwise take in the "e" that follows.
    EXPECT_EQ(ReadFile(std::wstring(kBase) + L"KELMONDA.CFG"),
              "KELMONDACONFIGFILE\n1000 1\n1001 2\n1002 3\n1003 14\n1050 0\n1055 1\n"
              "2000 C:\\Corvane\\Kelmonda\\Stra\xdf"
              "e.REG\n2222 0\n");
    const PartSettings written = s;
    s = PartSettings{};
    ConfigReadWrite(0);
    // Comparing the generated text covers exactly the settings that go into the file.
    EXPECT_EQ(ConfigText(s), ConfigText(written));
}

// Library and variant numbers arrive counted from 1 and are stored from 0, so 2 and 3 become 1 and
// 2. With a leading string the number after it is the library and the variant stays 0, even if
// another number follows: "x", 4, 1 gives library 3, variant 0. Without a library number the
// result is -1, for no preselection.
TEST_F(PartCommandsTest, PlaceArguments) {
    struct Case {
        std::vector<int> types; // RTSTR takes "x", RTSHORT the value in order
        std::vector<int> shorts;
        int library, variant;
    };
    const std::vector<Case> cases = {
        {{RTSHORT, RTSHORT}, {2, 3}, 1, 2},
        {{RTSTR, RTSHORT}, {2}, 1, 0},
        {{RTSTR, RTSHORT, RTSHORT}, {4, 1}, 3, 0},
        {{}, {}, -1, 0},
        {{RTSTR}, {}, -1, 0},
        {{RTREAL}, {}, -1, 0},
    };
    for (const Case& c : cases) {
        Args args;
        // tail points at the link to fill next, first the head and then the rbnext of the newest
        // node, so the first node needs no special case.
        resbuf** tail = &args.head;
        std::size_t next = 0;
        for (int t : c.types) {
            *tail = t == RTSTR ? acutBuildList(RTSTR, L"x", 0) : acutNewRb(t);
            if (t == RTSHORT) (*tail)->resval.rint = static_cast<short>(c.shorts[next++]);
            if (t == RTREAL) (*tail)->resval.rreal = 2.0;
            tail = &(*tail)->rbnext;
        }
        // A value no case expects, so a variant of 0 below must have been set by the parser and
        // not left over.
        KmdCommand().preVariant = 9;
        ParsePlaceArgs(args.head);
        EXPECT_EQ(KmdCommand().preLibrary, c.library) << c.types.size();
        if (c.library >= 0) {
            EXPECT_EQ(KmdCommand().preVariant, c.variant);
            EXPECT_EQ(KmdCommand().preSelection, 0);
        }
    }
}

TEST_F(PartCommandsTest, NamesEqual) {
    struct Case {
        const wchar_t* a;
        const wchar_t* b;
        bool equal;
    };
    // Blanks are ignored wherever they stand, so an empty name equals one of blanks. Capitals
    // matter. In the second name alone, ? and # each stand in for a letter: "Gr?#e" matches the
    // German word when given second but not when given first.
    const Case cases[] = {
        {L"M 8", L"M8", true},
        {L"M8", L" M 8 ", true},
        {L"M8", L"M10", false},
        {L"M8x", L"M8", false},
        {L"", L"  ", true},
        {L"Gr\u00f6\u00dfe", L"Gr?#e", true},
        {L"Gr?#e", L"Gr\u00f6\u00dfe", false},
        {L"abc", L"ABC", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NamesEqual(c.a, c.b), c.equal) << c.a << " / " << c.b;
}

// First calls the command directly with requests it has to refuse, then through LISP, where the
// list starts with the function's name.
TEST_F(PartCommandsTest, ApiCodes) {
    EXPECT_EQ(ApiCommand(nullptr), 0);
    Args real;
    real.head = acutBuildList(RTREAL, 0.0, 0);
    EXPECT_EQ(ApiCommand(real.head), 0);
    Args text;
    text.head = acutBuildList(RTSTR, L"0", 0);
    EXPECT_EQ(ApiCommand(text.head), 0);
    Args unknown;
    unknown.head = acutBuildList(RTSHORT, 7, 0);
    EXPECT_EQ(ApiCommand(unknown.head), 0);

    // Through LISP, as the companions call it: a list of one short.
    ASSERT_EQ(RegisterLispFunctions(), 1);
    struct Case {
        resbuf* request;
        short expected;
    };
    // A short 0 asks whether the plug-in is there. A missing number, a real or the text "0" does
    // not count as that code.
    const Case cases[] = {
        {acutBuildList(RTSTR, L"KMD2AC13", RTSHORT, 0, 0), kKmdPresenceAnswer},
        {acutBuildList(RTSTR, L"KMD2AC13", 0), 0},
        {acutBuildList(RTSTR, L"KMD2AC13", RTREAL, 1.0, 0), 0},
        {acutBuildList(RTSTR, L"KMD2AC13", RTSTR, L"0", 0), 0},
    };
    for (const Case& c : cases) {
        resbuf* result = nullptr;
        ASSERT_EQ(acedInvoke(c.request, &result), RTNORM);
        acutRelRb(c.request);
        // The answer may be wrapped in a list, so opening markers are skipped to reach the value.
        const resbuf* value = result;
        while (value && value->restype == RTLB)
            value = value->rbnext;
        ASSERT_NE(value, nullptr);
        // Refused requests also answer with a short, namely 0, and not with nil or an error.
        EXPECT_EQ(value->restype, RTSHORT);
        EXPECT_EQ(value->resval.rint, c.expected);
        acutRelRb(result);
    }
}

TEST_F(PartCommandsTest, MenuLoadedOnceAndUnloadedWithTheLastDrawing) {
    // The menu file has to exist before the drawing is loaded, as this is what the load command is
    // pointed at.
    WriteFile(std::wstring(kBase) + L"KELMONDA", "***MENUGROUP=KELMONDA\n");
    // Counts every occurrence in the whole transcript, which is not cleared here; the expected
    // numbers are therefore running totals.
    auto count = [this](const wchar_t* text) {
        std::size_t n = 0;
        for (std::size_t at = transcript().find(text); at != std::wstring::npos;
             at = transcript().find(text, at + 1))
            ++n;
        return n;
    };
    const wchar_t* load = L"customization file to load";
    const wchar_t* unload = L"Customization Group to unload";
    // Kept to return to this drawing later, since the new one becomes the current one.
    AcApDocument* first = m_doc;
    KmdLoadDrawing();
    EXPECT_EQ(count(load), 1u) << transcript();
    EXPECT_NE(transcript().find(L"!! Aufruf-Syntax: fKMD !!"), std::wstring::npos);
    ASSERT_NE(acDocManager->newDocument(), nullptr);
    KmdLoadDrawing();
    EXPECT_EQ(count(load), 1u) << "the second drawing finds the group loaded";
    KmdUnloadDrawing();
    EXPECT_EQ(count(unload), 0u) << "the first drawing still holds the group";
    // Unloading works on the current drawing, so the first has to be made current before its turn.
    acDocManager->activateDocument(first);
    KmdUnloadDrawing();
    EXPECT_EQ(count(unload), 1u) << transcript();
    EXPECT_NE(transcript().find(L"Unloading."), std::wstring::npos);
    KmdUnloadDrawing();
    EXPECT_EQ(count(unload), 1u) << "a drawing unloads only once";
    KmdLoadDrawing();
    EXPECT_EQ(count(load), 2u) << "the next drawing loads it again";
}

// A run that ends in cancel still has to put back the system variables and the colour, and to
// write the settings.
TEST_F(PartCommandsTest, CancelledRunRestoresTheHostAndWritesTheSettings) {
    Library();
    HostVarSetText(L"CECOLOR", L"3");
    const wchar_t* names[] = {L"CMDECHO",  L"DRAGMODE", L"EXPERT",   L"HIGHLIGHT", L"LIMCHECK",
                              L"MENUECHO", L"SNAPMODE", L"BLIPMODE", L"REGENMODE"};
    // Values belong to the names by position. They are set here and compared after the run, so a
    // variable that the run changed and did not restore shows up by name.
    const short before[] = {1, 1, 1, 1, 1, 0, 1, 1, 1};
    for (int i = 0; i < 9; ++i) {
        resbuf rb{};
        rb.restype = RTSHORT;
        rb.resval.rint = before[i];
        acedSetVar(names[i], &rb);
    }
    // Picks row 1 of the variants, Mutter, before cancelling; this is the "1002 1" looked for in
    // the file.
    m_input.push(L"select varialist 1").push(L"cancel");
    // A cancelled dialog counts as a completed command, hence 1; 0 is what a missing installation
    // gives.
    EXPECT_EQ(PlaceCommand(), 1);
    for (int i = 0; i < 9; ++i) {
        resbuf rb{};
        ASSERT_EQ(acedGetVar(names[i], &rb), RTNORM);
        EXPECT_EQ(rb.resval.rint, before[i]) << names[i];
    }
    std::wstring colour;
    ASSERT_TRUE(HostVarGetText(L"CECOLOR", colour));
    EXPECT_EQ(colour, L"3");
    EXPECT_NE(transcript().find(L"Kelmonda - Elemente"), std::wstring::npos);
    ASSERT_TRUE(Exists(std::wstring(kBase) + L"KELMONDA.CFG"));
    EXPECT_NE(ReadFile(std::wstring(kBase) + L"KELMONDA.CFG").find("1002 1\n"), std::string::npos)
        << "the settings shown at the cancel are kept";
}

TEST_F(PartCommandsTest, MainDialogStartsFreshAndKeepsRegionTilesInStep) {
    Library();
    PartSettings& s = KmdSettings();
    // These values must not reach the dialog: line classes open switched on, hidden edges off and
    // the region at the variant's own 0, not 40.
    for (int& c : s.lineClass)
        c = 0;
    s.hidden = 1;
    s.region = 40;
    // The actions produce forms 0 to 8: tile states are checked in forms 0 to 4 and the typed
    // regions in 5 to 8. Cancel makes the result -1.
    EXPECT_EQ(
        RunDialog({L"uncheck tog2", L"check tog2", L"uncheck regiontog", L"check regiontog",
                   L"set regionedb 12x", L"set regionedb abc", L"set regionedb 150", L"set regionedb -7"}),
        -1);
    for (const wchar_t* key : {L"lttog1", L"lttog7"})
        EXPECT_NE(Tile(key, 0).find(L"= \"1\""), std::wstring::npos) << Tile(key, 0);
    EXPECT_NE(Tile(L"vdtog1", 0).find(L"= \"0\""), std::wstring::npos);
    EXPECT_NE(Tile(L"regionedb", 0).find(L"= \"0\""), std::wstring::npos) << "the variant's own region";

    struct Step {
        int form;
        bool toggle, slider, edit;
    };
    // The flags say whether a tile is enabled. Clearing tog2 disables the region toggle with its
    // slider and edit box; clearing regiontog disables just the latter two.
    const Step steps[] = {{0, true, true, true},
                          {1, false, false, false},
                          {2, true, true, true},
                          {3, true, false, false},
                          {4, true, true, true}};
    for (const Step& st : steps) {
        EXPECT_EQ(Tile(L"regiontog", st.form).find(L"(disabled)") == std::wstring::npos, st.toggle)
            << st.form;
        EXPECT_EQ(Tile(L"regionsld", st.form).find(L"(disabled)") == std::wstring::npos, st.slider)
            << st.form;
        EXPECT_EQ(Tile(L"regionedb", st.form).find(L"(disabled)") == std::wstring::npos, st.edit) << st.form;
    }
    // Typed regions: a non-number keeps the region, numbers are clamped.
    const wchar_t* shown[] = {L"= \"0\"", L"= \"0\"", L"= \"99\"", L"= \"-7\""};
    for (int i = 0; i < 4; ++i)
        EXPECT_NE(Tile(L"regionedb", 5 + i).find(shown[i]), std::wstring::npos) << Tile(L"regionedb", 5 + i);
    // The typed region reaches the settings even though the dialog was cancelled.
    EXPECT_EQ(s.region, -7);
    EXPECT_NE(Tile(L"help", 0).find(L"(disabled)"), std::wstring::npos) << "no data file line";
}

TEST_F(PartCommandsTest, MainDialogEditRegionsDoubleClickAndJointLibrary) {
    // With the joint library in the register, row 0 is the joint one and row 1 is Teile.
    Library(true);
    KmdCommand().editMode = 1;
    // The edit shows the region the part's tag records, whatever its height.
    const struct {
        // z is the height of the insertion point. It must not influence the region: at z = 5 the
        // tag's 25 is shown, and at -0.5 its -50.
        double z;
        int tagged;
        const wchar_t* region;
    } cases[] = {{0.123, 12, L"= \"12\""}, {5, 25, L"= \"25\""}, {-0.5, -50, L"= \"-50\""}};
    for (const auto& c : cases) {
        KmdCommand().point[2] = c.z;
        KmdCommand().region = c.tagged;
        EXPECT_EQ(RunDialog({}), -1);
        EXPECT_NE(Tile(L"regionedb").find(c.region), std::wstring::npos) << c.z << Tile(L"regionedb");
        EXPECT_EQ(Tile(L"editdata").find(L"(disabled)"), std::wstring::npos) << "edit data in edit mode";
    }
    // Double-clicking a value is OK.
    EXPECT_EQ(RunDialog({L"select libralist 1"}, L"dblclick valuelist 1"), 1);
    EXPECT_EQ(KmdSettings().selection, 1);

    // Outside edit mode a joint library closes the dialog (or never opens it).
    KmdCommand().editMode = 0;
    // Starts on the normal library, so that the change to row 0 is what raises the joint flag and
    // closes the dialog.
    KmdSettings().library = 1;
    ed::session().clearTranscript();
    EXPECT_EQ(RunDialog({L"select libralist 0"}, L"cancel"), -1);
    EXPECT_EQ(KmdCommand().jointFlag, 1);
    // Cleared so that the second half has to raise the flag itself.
    KmdCommand().jointFlag = 0;
    KmdSettings().library = 0;
    ed::session().clearTranscript();
    // Calls the dialog directly instead of through RunDialog, because no form opens that would use
    // up a script.
    EXPECT_EQ(MainDialogLoad(), 1);
    EXPECT_EQ(MainDialogRun(), -1);
    MainDialogUnload();
    EXPECT_EQ(KmdCommand().jointFlag, 1);
    EXPECT_EQ(transcript().find(L"[Kelmonda]"), std::wstring::npos) << "not shown";
}

TEST_F(PartCommandsTest, ApiRunsTheCommandsWithoutPreselection) {
    Library();
    ASSERT_EQ(RegisterLispFunctions(), 1);
    // Code 100 is no library number: the dialog opens on the settings.
    m_input.push(L"cancel");
    resbuf* request = acutBuildList(RTSTR, L"KMD2AC13", RTSHORT, 100, 0);
    resbuf* result = nullptr;
    ASSERT_EQ(acedInvoke(request, &result), RTNORM);
    acutRelRb(request);
    const resbuf* value = result;
    while (value && value->restype == RTLB)
        value = value->rbnext;
    ASSERT_NE(value, nullptr);
    // The cancelled placement still answers 1, like the command called directly.
    EXPECT_EQ(value->resval.rint, 1);
    acutRelRb(result);
    EXPECT_NE(transcript().find(L"Kelmonda - Elemente"), std::wstring::npos);
    // Were 100 taken as a library number, 99 would be stored here.
    EXPECT_EQ(KmdSettings().library, 0) << "not library 100 - 1";
    EXPECT_EQ(KmdCommand().preLibrary, -1);
}

TEST_F(PartCommandsTest, MissingInstallationIsAlertedOnceAndTheCommandsFail) {
    // Forgets what the set-up found, so that the loads below look for the installation again and
    // miss the value removed next.
    KmdHostResetForTests();
    RemoveProductValue(nullptr);
    ed::session().clearTranscript();
    KmdLoadDrawing();
    // The second load must stay silent; the search behind the first hit below proves it.
    KmdLoadDrawing();
    const std::wstring t = transcript();
    const std::size_t first = t.find(L"kann nicht ge\u00f6ffnet werden");
    EXPECT_NE(first, std::wstring::npos) << t;
    EXPECT_EQ(t.find(L"kann nicht ge\u00f6ffnet werden", first + 1), std::wstring::npos)
        << "alerted once: " << t;
    // Place and edit fail with 0, and so does code 100, while code 0 is still answered because it
    // needs no installation.
    EXPECT_EQ(PlaceCommand(), 0);
    EXPECT_EQ(EditCommand(), 0);
    Args place;
    place.head = acutBuildList(RTSHORT, 100, 0);
    EXPECT_EQ(ApiCommand(place.head), 0);
    Args presence;
    presence.head = acutBuildList(RTSHORT, 0, 0);
    EXPECT_EQ(ApiCommand(presence.head), kKmdPresenceAnswer) << "the companions still find the plug-in";
    // The functions are defined: a call ends quietly.
    m_input.push(L"(C:fKelmonda)");
    run();
    EXPECT_EQ(transcript().find(L"Kelmonda - Elemente"), std::wstring::npos);
}

TEST_F(PartCommandsTest, EditTakesTheFirstOfThePickFirstSetAndRefusesOtherBlocks) {
    Library();
    // Draws a line at height y and returns its entity name in a vector, since ads_name is an array
    // and cannot be returned.
    auto line = [](double y) {
        ads_point a = {0, y, 0}, b = {10, y, 0};
        acedCommandS(RTSTR, L"._line", RT3DPOINT, a, RT3DPOINT, b, RTSTR, L"", RTNONE);
        ads_name n = {0, 0};
        acdbEntLast(n);
        return std::vector<std::int64_t>{n[0], n[1]};
    };
    const auto first = line(0);
    const auto second = line(5);
    ads_name set = {0, 0};
    ads_name a = {first[0], first[1]}, b = {second[0], second[1]};
    // The null set makes the first call create a new one, and the second call adds to it. The
    // order matters, as the command takes the first member.
    acedSSAdd(a, nullptr, set);
    acedSSAdd(b, set, set);
    ASSERT_EQ(acedSSSetFirst(set, nullptr), RTNORM);
    // The selection made above stays in force for the command although this set is given back.
    acedSSFree(set);
    ed::session().clearTranscript();
    // A line has no insertion data: the command ends after the warning.
    EXPECT_EQ(EditCommand(), 1);
    EXPECT_NE(transcript().find(L"\nWarning: Using first of 2 elements!"), std::wstring::npos)
        << transcript();

    // A picked reference of a block without the part prefix is refused.
    acedSSSetFirst(nullptr, nullptr);
    ads_point origin = {0, 0, 0};
    // The block is made of the first line with its base at the origin, so after the insertion at
    // 20,20 that line starts exactly at the point picked below.
    acedCommandS(RTSTR, L"._block", RTSTR, L"FREMD", RT3DPOINT, origin, RTENAME, a, RTSTR, L"", RTNONE);
    acedCommandS(RTSTR, L"._-insert", RTSTR, L"FREMD", RTSTR, L"20,20", RTSTR, L"", RTSTR, L"", RTSTR, L"",
                 RTNONE);
    ed::session().clearTranscript();
    m_input.push(L"20,20");
    EXPECT_EQ(EditCommand(), 1);
    // The message is expected with its slash sequence unconverted.
    EXPECT_NE(transcript().find(L"\nunzul/aessiges Element!"), std::wstring::npos) << transcript();
    EXPECT_EQ(transcript().find(L"[Kelmonda]"), std::wstring::npos);
}

TEST_F(PartCommandsTest, LookUpAlertsHaveOneBlankBeforeTheName) {
    Library();
    struct Case {
        const wchar_t *library, *variant, *selector, *alert;
    };
    // Each case gets one level further: the library is unknown, then the library is found but not
    // the variant, then both are found but not the selector. Normteile is the folder of the
    // library file, and the register knows the library as Teile.
    for (const Case& c : {Case{L"Normteile", L"Mutter", L"M8", L"Bibliothek Normteile nicht gefunden!"},
                          Case{L"Teile", L"Scheibe", L"M8", L"Variante Scheibe nicht gefunden!"},
                          Case{L"Teile", L"Mutter", L"M99", L"Selektor M99 nicht gefunden!"}}) {
        // These entries stand for the data stored with a part, which FindPartInRegister reads to
        // find it again.
        XDataAddText(L"Bibliothek", c.library, 1);
        XDataAddText(L"Variante", c.variant, 0);
        XDataAddText(L"Ansicht", L"1", 0);
        XDataAddText(L"Selektor", c.selector, 0);
        ed::session().clearTranscript();
        EXPECT_EQ(FindPartInRegister(), 0);
        EXPECT_NE(transcript().find(c.alert), std::wstring::npos) << transcript();
    }
    // The entries of the last case are still in place, but the missing register is reported before
    // any of them is looked up.
    KmdSettings().registerPath = std::wstring(kBase) + L"NONE.REG";
    ed::session().clearTranscript();
    EXPECT_EQ(FindPartInRegister(), 0);
    EXPECT_NE(transcript().find(L"Registerdatei C:\\Corvane\\Kelmonda\\NONE.REG nicht gefunden!"),
              std::wstring::npos)
        << transcript();
}
