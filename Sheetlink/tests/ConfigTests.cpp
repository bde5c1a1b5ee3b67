// The INI file class, the export's configuration read from it, the block
// name patterns and the numbers at the start of a text.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "BlockConfig.h"
#include "IniEx.h"
#include "SheetlinkConfig.h"
#include "SheetlinkTestKit.h"
#include "ed/EdSession.h"
#include "office/WorkbookFile.h"
#include "testsupport/TempRoot.h"

namespace config_tests {

// These tests pin down how INI text turns into configuration objects, and how block name patterns
// and leading numbers are evaluated. Text reaches the code either directly, through ReadText and
// FromText, or as a file that Write puts on the temporary drive C and Open or the default
// constructor picks up. Read fetches the bytes back, so what a save leaves behind is compared
// exactly. Messages to the user collect in the session's transcript, which the tests read after
// the call in question. The pattern and number tests need neither drive nor session, and the last
// test checks the installed INI file against its template workbook.
class SheetlinkIni : public cvtest::RootTest {
protected:
    void SetUp() override {
        RootTest::SetUp();
        // The session is shared by the tests of one process. Two tests compare the whole
        // transcript with a single message, so text left by an earlier test would make them fail.
        ed::session().clearTranscript();
    }
    // Writes the file on drive C and gives its Windows path.
    std::wstring Write(const char* name, const std::string& text) {
        // The stream is a temporary that closes at the end of this statement, so the bytes are on
        // disk before the path is handed out. Binary mode keeps each "\n" one byte, which the size
        // limit test and the comparisons of saved files rely on.
        std::ofstream(Drive('c') / name, std::ios::binary) << text;
        // Each char is widened on its own, which is right for ASCII names; no slashes are
        // converted, so the name has to be a plain file name.
        return L"C:\\" + std::wstring(name, name + std::strlen(name));
    }
    std::string Read(const char* name) {
        // A file that does not exist reads as an empty text, without a failure of its own.
        std::ifstream in(Drive('c') / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    const std::wstring& Transcript() { return ed::session().transcript(); }
};

TEST_F(SheetlinkIni, ValuesAsTheFileHoldsThem) {
    CIniEx ini;
    // The text mixes "\r\n" and "\n" on purpose: the first value must come out without a trailing
    // "\r". The section Liste occurs twice in different case, so that Row=3 under the second
    // header shows which of the two a lookup reaches.
    ini.ReadText("top=before any section\r\n"
                 "[Liste]\n"
                 "Worksheet = Blatt\n"
                 "Sheet=Teile ;kommentar\n"
                 "Text=a;b;c\n"
                 "Row=1\n"
                 "; a comment line\n"
                 "\n"
                 "Row=2\n"
                 "flag\n"
                 "[liste]\n"
                 "Row=3\n"
                 "[Leer]\n"
                 "[Zahl]\n"
                 "Wert=\xe4\n");
    struct Case {
        const wchar_t* section;
        const wchar_t* key;
        const wchar_t* value;
    } cases[] = {
        {L"", L"top", L"before any section"},
        {L"Liste", L"Worksheet", L"<none>"},  // the blank belongs to the key
        {L"Liste", L"Worksheet ", L" Blatt"}, // and to the value
        {L"Liste", L"Sheet", L"Teile "},      // comment cut, blank kept
        {L"Liste", L"Text", L"a;b"},          // only the last ";" starts it
        {L"Liste", L"Row", L"2"},             // the last occurrence
        {L"LISTE", L"row", L"2"},             // the first section of that name
        {L"Liste", L"flag", L""},             // no "=": an empty value
        {L"Leer", L"x", L"<none>"},           // a header without keys
        {L"Zahl", L"Wert", L"\u00e4"},        // the ANSI code page
        {L"Fehlt", L"Row", L"<none>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ini.GetValue(c.section, c.key, L"<none>"), CString(c.value)) << c.section << "/" << c.key;
}

TEST_F(SheetlinkIni, CaseMattersWithoutTheCaseFlag) {
    const std::wstring path = Write("case.ini", "[Sec]\nKey=1\n");
    CIniEx ini;
    // The third flag is the one for case. It is false here, so section and key must both be
    // spelled as in the file; the tests that pass true find "x" under "X".
    ASSERT_TRUE(ini.Open(path.c_str(), false, false, false, false));
    EXPECT_EQ(ini.GetValue(L"Sec", L"Key"), CString(L"1"));
    EXPECT_EQ(ini.GetValue(L"sec", L"Key", L"-"), CString(L"-"));
    EXPECT_EQ(ini.GetValue(L"Sec", L"key", L"-"), CString(L"-"));
    // These two calls differ in the second flag. Without it a missing file makes Open fail; with
    // it Open succeeds and the file exists at once, before any Save.
    EXPECT_FALSE(ini.Open(L"C:\\fehlt.ini", false, false, true, false));
    EXPECT_TRUE(ini.Open(L"C:\\neu.ini", false, true, true, false));
    EXPECT_TRUE(std::filesystem::exists(Drive('c') / "neu.ini"));
}

TEST_F(SheetlinkIni, SaveWritesChangesWithNumberedBackups) {
    const std::wstring path = Write("Conf.ini", "lead\n[A]\nk = v\n[B]\n[C]\nx=1\nx=2\n");
    // The next backup number is one above the highest found, not the first gap: 004 exists and 001
    // to 003 do not, and the save below gives 005. Conf.bak carries no number and has no say.
    Write("Conf.ini.004", "old");
    Write("Conf.bak", "no number");
    {
        // The inner block makes the destructor run before the files are read. With the first flag
        // of Open true, it writes pending changes by itself.
        CIniEx ini;
        ASSERT_TRUE(ini.Open(path.c_str(), true, false, true, true));
        // The comparison is with the last x, which is the one a lookup returns. Its value is
        // already 2, so the object stays unchanged although the key is spelled X.
        ini.SetValue(L"C", L"X", L"2"); // the same value: no change
        EXPECT_FALSE(ini.IsChanged());
        ini.SetValue(L"c", L"x", L"3");
        ini.SetValue(L"D", L"neu", L"4");
        EXPECT_TRUE(ini.Save(true));
        EXPECT_EQ(ini.GetBackupFileName(), CString(L"C:\\Conf.ini.005"));
        EXPECT_EQ(Read("Conf.ini.005"), "lead\n[A]\nk = v\n[B]\n[C]\nx=1\nx=2\n");
        ini.SetValue(L"D", L"neu", L"5"); // saved when destroyed, to the same backup name
    }
    // The header without keys is gone, the last x changed, the new section
    // appended; a key line without "=" gets one.
    EXPECT_EQ(Read("Conf.ini"), "lead=\n[A]\nk = v\n[C]\nx=1\nx=3\n[D]\nneu=5\n");
    // The second save reuses the backup name of this object and overwrites it with the file as the
    // first save left it. So the backup holds neu=4 beside neu=5 in the INI file, and the original
    // bytes checked above are no longer there.
    EXPECT_EQ(Read("Conf.ini.005"), "lead=\n[A]\nk = v\n[C]\nx=1\nx=3\n[D]\nneu=4\n");
    EXPECT_FALSE(std::filesystem::exists(Drive('c') / "Conf.ini.006"));

    const std::wstring first = Write("Solo.ini", "a=1\n");
    // Numbering is per file name: Conf.ini.005 lies in the same folder, yet Solo.ini starts at
    // 001. The first flag is false here, so the explicit Save does the writing. The empty section
    // name addresses keys that stand before any header.
    CIniEx ini;
    ASSERT_TRUE(ini.Open(first.c_str(), false, false, true, true));
    ini.SetValue(L"", L"a", L"2");
    EXPECT_TRUE(ini.Save(true));
    EXPECT_EQ(ini.GetBackupFileName(), CString(L"C:\\Solo.ini.001"));
    EXPECT_EQ(Read("Solo.ini.001"), "a=1\n");
}

// Configuration 0 names both lists, 1 names none, 2 names a section that does not exist, and 3
// lacks its Value line, which ends the reading there. In PosWelle the empty column C ends the
// columns in the same way, so D and E have no effect.
const char* kTwoLists = "[Difference]\n"
                        "ExcelTemplate=C:\\vorlagen\\Teile.xltx\n"
                        "Name0=Wellen\n"
                        "Attribute0=BlockName\n"
                        "Value0=WELLE*\n"
                        "Configuration0_PosList=PosWelle\n"
                        "Configuration0_PartList=PartWelle\n"
                        "Name1=Ohne Listen\n"
                        "Attribute1=BlockName\n"
                        "Value1=*SCHRAUBE*\n"
                        "Name2=Fehlende Sektion\n"
                        "Attribute2=BlockName\n"
                        "Value2=MUTTER\n"
                        "Configuration2_PosList=GibtEsNicht\n"
                        "Name3=Nie gelesen\n"
                        "Attribute3=BlockName\n"
                        "Configuration3_PosList=PosWelle\n"
                        "Value4=X\n"
                        "[PosWelle]\n"
                        "Worksheet=Positionen ; Blatt der Positionen\n"
                        "RowOffset=3\n"
                        "RowOffset=5 Zeilen\n"
                        "A=POS\n"
                        "B=BEZ\n"
                        "C=\n"
                        "D=NORM\n"
                        "E=POS\n" // never read
                        "[PartWelle]\n"
                        "Worksheet =Stueck\n"
                        "A=BEZ\n"
                        "B=BEZ\n"
                        "SumAttribute=ANZ\n"
                        "SumRow=C\n"
                        "DifferenceFields=BEZ,NORM\n";

TEST_F(SheetlinkIni, ConfigurationsUpToTheFirstIncompleteOne) {
    auto config = CSheetlinkConfig::FromText(kTwoLists);
    EXPECT_EQ(config->GetTemplate(), CString(L"C:\\vorlagen\\Teile.xltx"));
    // Configurations 0 and 2 each give a position list; only 0 gives a part list. The sizes are
    // asserted fatally because the elements are indexed below.
    ASSERT_EQ(config->GetPosListConfigs().size(), 2u);
    ASSERT_EQ(config->GetPartListConfigs().size(), 1u);

    const BlockConfig& pos = *config->GetPosListConfigs()[0];
    EXPECT_EQ(pos.GetName(), CString(L"Wellen"));
    // The star is taken off the pattern and survives only as the match mode: "WELLE*" becomes the
    // text WELLE with StartsWith.
    EXPECT_EQ(pos.GetPattern(), CString(L"WELLE"));
    EXPECT_EQ(pos.GetMatchMode(), BlockConfig::MatchMode::StartsWith);
    EXPECT_EQ(pos.GetWorksheet(), CString(L"Positionen ")); // the blank before the comment stays
    // The value is "5 Zeilen"; the number at its start counts and the rest is dropped.
    EXPECT_EQ(pos.GetRowOffset(), 5);                       // the later line
    // Since a later column wins for a repeated tag, POS would be E if the reading had gone past
    // the empty C.
    EXPECT_EQ(pos.GetColumn(L"POS"), CString(L"A"));
    EXPECT_EQ(pos.GetColumn(L"BEZ"), CString(L"B"));
    EXPECT_EQ(pos.GetColumn(L"NORM"), CString()); // after the empty column C
    EXPECT_EQ(pos.GetColumn(L"bez"), CString());  // tags compared exactly

    // Index 1 is the configuration numbered 2 in the text, because number 1 has no list and leaves
    // no gap. A missing section does not drop the list; it leaves its worksheet empty and its
    // offset 0.
    const BlockConfig& missing = *config->GetPosListConfigs()[1];
    EXPECT_EQ(missing.GetName(), CString(L"Fehlende Sektion"));
    EXPECT_EQ(missing.GetWorksheet(), CString());
    EXPECT_EQ(missing.GetRowOffset(), 0);

    const BlockConfigPartlist& part = *config->GetPartListConfigs()[0];
    EXPECT_EQ(part.GetWorksheet(), CString()); // "Worksheet " is another key
    EXPECT_EQ(part.GetSumAttribute(), CString(L"ANZ"));
    EXPECT_EQ(part.GetSumRow(), CString(L"C"));
    EXPECT_EQ(part.GetDifferenceFields(), CString(L"BEZ,NORM"));
    EXPECT_EQ(part.GetColumn(L"BEZ"), CString(L"B")); // named twice: the later column

    auto empty = CSheetlinkConfig::FromText("");
    // Text without an ExcelTemplate entry gives this default name. When no file was read at all
    // the name stays empty, as the tests below expect.
    EXPECT_EQ(empty->GetTemplate(), CString(L"Arbeitsmappe"));
    EXPECT_TRUE(empty->GetPosListConfigs().empty());
}

TEST_F(SheetlinkIni, NoMoreThan32Configurations) {
    std::string text = "[Difference]\n";
    for (int n = 0; n < 40; ++n) {
        const std::string i = std::to_string(n);
        // Name, Attribute and Value must all be present, or the reading would stop before the
        // limit is reached. The section L does not exist, which is enough here because a list with
        // a missing section still counts.
        text += "Name" + i + "=K" + i + "\nAttribute" + i + "=BlockName\nValue" + i + "=B" + i +
                "\nConfiguration" + i + "_PosList=L\nConfiguration" + i + "_PartList=L\n";
    }
    auto config = CSheetlinkConfig::FromText(text);
    EXPECT_EQ(config->GetPosListConfigs().size(), 32u);
    EXPECT_EQ(config->GetPartListConfigs().size(), 32u);
    // Numbers 0 to 31 are taken, so K31 is the last and K32 to K39 are left out.
    EXPECT_EQ(config->GetPosListConfigs().back()->GetName(), CString(L"K31"));
    const std::wstring message =
        L"\nWexmoorSheetlink.ini: mehr als 32 Konfigurationen, der Rest wird ignoriert.\n";
    // Comparing the whole transcript shows that the message comes once, not once for each of the
    // eight configurations left over.
    EXPECT_EQ(Transcript(), message);
}

TEST_F(SheetlinkIni, FileFoundOnTheSupportPathOrReported) {
    auto missing = std::make_unique<CSheetlinkConfig>();
    EXPECT_NE(Transcript().find(L"Kann die Konfigurationsdatei WexmoorSheetlink.ini! nicht finden"),
              std::wstring::npos);
    EXPECT_EQ(missing->GetTemplate(), CString());

    // The current folder of the stand-in machine is on drive C.
    Write("WexmoorSheetlink.ini", kTwoLists);
    auto found = std::make_unique<CSheetlinkConfig>();
    EXPECT_EQ(found->GetPosListConfigs().size(), 2u);
    // Destroyed before the check, because a changed INI object may save itself, and make a backup,
    // at the end of its life.
    found.reset();
    EXPECT_FALSE(std::filesystem::exists(Drive('c') / "WexmoorSheetlink.ini.001")) << "nothing was changed";
}

// A file larger than any configuration is refused unread, in one line that
// names it, and left as it is.
TEST_F(SheetlinkIni, AFileLargerThanAnyConfigurationIsRefused) {
    const std::string head = "[Difference]\nName0=K\n";
    // The limit is 1 << 20 = 1048576 bytes. The head has 21, so 1048556 times "x" bring the file
    // to 1048577, one byte over.
    const std::string junk = head + std::string((1u << 20) + 1 - head.size(), 'x');
    ASSERT_EQ(junk.size(), (1u << 20) + 1);
    Write("WexmoorSheetlink.ini", junk);
    auto config = std::make_unique<CSheetlinkConfig>();
    EXPECT_EQ(Transcript(),
              L"\nDie Datei C:\\WexmoorSheetlink.ini ist größer als 1 MB und wird nicht gelesen.\n");
    // An empty name, not the default Arbeitsmappe, shows that the readable head was not parsed
    // either.
    EXPECT_EQ(config->GetTemplate(), CString());
    config.reset();
    EXPECT_EQ(Read("WexmoorSheetlink.ini"), junk);
    EXPECT_FALSE(std::filesystem::exists(Drive('c') / "WexmoorSheetlink.ini.001"));
    // 1 MB itself is read.
    CIniEx ini;
    // "[A]\nk=v\n" has 8 bytes, so the semicolons fill the file to exactly 1048576. They form one
    // comment line and leave k alone. The path Write returns lives until the end of the full
    // expression, so its c_str() is valid during Open.
    EXPECT_TRUE(ini.Open(Write("full.ini", "[A]\nk=v\n" + std::string((1u << 20) - 8, ';')).c_str(), false,
                         false, true, false));
    EXPECT_EQ(ini.GetValue(L"A", L"k"), CString(L"v"));
}

// Without a star the name must be equal, case included. With one star at either end it must start
// with the text, so "*WELLE" also takes WELLE_40. An inner star stands for a blank: "A*B" takes "A
// B1" but not "AB". With stars at both ends the text must occur after the first character: XAX
// matches through its second X, XA does not. Blanks next to the outer stars do not count, and "**"
// takes nothing.
TEST(SheetlinkPattern, StarsChooseHowNamesMatch) {
    struct Case {
        const wchar_t* pattern;
        const wchar_t* name;
        bool matches;
    } cases[] = {
        {L"WELLE", L"WELLE", true},     {L"WELLE", L"WELLE2", false},   {L"WELLE", L"welle", false},
        {L"WELLE*", L"WELLE", true},    {L"WELLE*", L"WELLE_40", true}, {L"WELLE*", L"XWELLE", false},
        {L"*WELLE", L"WELLE_40", true}, {L"A*B", L"A B1", true},        {L"A*B", L"AB", false},
        {L"*X*", L"AXB", true},         {L"*X*", L"XA", false},         {L"*X*", L"XAX", true},
        {L"*X*", L"X", false},          {L"**", L"ABC", false},         {L"*", L"ABC", true},
        {L"* ROHR *", L"A ROHR", true}, {L"*ROHR*", L"ROHR", false},
    };
    for (const Case& c : cases) {
        const BlockConfig config(L"n", L"BlockName", c.pattern);
        EXPECT_EQ(config.MatchesName(c.name), c.matches) << c.pattern << " / " << c.name;
    }
}

// Leading blanks and a sign are accepted, and reading stops at the first character that is no
// digit. No number gives 0, so a caller cannot tell it from a written 0. Values beyond int are
// held at its limits instead of wrapping. The lowest int is written as a subtraction because
// 2147483648 by itself does not fit an int.
TEST(SheetlinkPattern, LeadingNumbers) {
    struct Case {
        const wchar_t* text;
        int value;
    } cases[] = {{L"12", 12},
                 {L" 7 Stück", 7},
                 {L"-3", -3},
                 {L"x5", 0},
                 {L"", 0},
                 {L"+4", 4},
                 {L"99999999999", 2147483647},
                 {L"-99999999999", -2147483647 - 1}};
    for (const Case& c : cases)
        EXPECT_EQ(LeadingNumber(c.text), c.value) << c.text;
}

} // namespace config_tests

namespace config_tests {

// The default installation's INI file names its template workbook, whose
// sheets are the worksheets its configuration writes.
TEST(SheetlinkInstallation, DefaultIniAndTemplateBelongTogether) {
    // SHEETLINK_INSTALL_DIR has to be defined as a path when this is compiled; the test reads the
    // real installation files, not the temporary drive.
    const std::filesystem::path acad = std::filesystem::path(SHEETLINK_INSTALL_DIR) / "acad";
    std::ifstream in(acad / "WexmoorSheetlink.ini", std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), {}};
    // A missing file reads as empty, and FromText accepts empty text and returns defaults.
    // Stopping here names the real cause instead of a wrong template further down.
    ASSERT_FALSE(bytes.empty());
    auto config = CSheetlinkConfig::FromText(bytes);
    EXPECT_EQ(config->GetTemplate(),
              CString(L"C:\\Program Files\\Wexmoor\\Corvane 2024\\acad\\WexmoorSheetlink.xltx"));
    ASSERT_EQ(config->GetPosListConfigs().size(), 4u);
    ASSERT_EQ(config->GetPartListConfigs().size(), 4u);
    const BlockConfigPartlist& part = *config->GetPartListConfigs()[0];
    EXPECT_EQ(part.GetWorksheet(), CString(L"Stückliste"));
    EXPECT_EQ(part.GetDifferenceFields(), CString(L"BEZ,NORM"));
    EXPECT_EQ(part.GetSumRow(), CString(L"C"));

    std::vector<office::Sheet> sheets;
    std::wstring why;
    ASSERT_TRUE(office::LoadWorkbook(acad / "WexmoorSheetlink.xltx", sheets, why)) << why;
    // The order of the sheets matters: the first takes the position lists, the second the part
    // lists. Names are compared exactly, so a blank left before a comment in a Worksheet line
    // would already break the match.
    ASSERT_EQ(sheets.size(), 2u);
    for (const auto& pos : config->GetPosListConfigs())
        EXPECT_EQ(sheets[0].name, pos->GetWorksheet().str());
    for (const auto& list : config->GetPartListConfigs())
        EXPECT_EQ(sheets[1].name, list->GetWorksheet().str());
}

} // namespace config_tests
