// The dialog-definition generator: label substitution, the temporary dialog
// file (its name, a name that is taken, a link in its place) and loading.
#include <cstdio>
#include <string>

#include "KmdHostFixture.h"
#include "kmdhost/AppEnv.h"
#include "kmdhost/DclGen.h"
#include "ui/DclParser.h"
#include "ui/adsdlg.h"
#include "win/TextCodec.h"
#include "win/EnvVars.h"
#include "win/WinFile.h"

namespace {

// The folder the fixture's environment yields for dialog files as long as a test does not set TMP
// or TEMP itself.
constexpr const wchar_t* kTemp = L"C:\\Users\\corvane\\AppData\\Local\\Temp";

// A label table filled with entries 0..count-1 ("L0", "L1", ...), freed at the end.
struct Labels {
    DclLabelTable table;
    // Clears the whole table before filling it, so the entries from count upwards are empty and
    // count as missing in the tests.
    explicit Labels(int count) {
        DclClearLabels(table, kDclLabelCount);
        for (int i = 0; i < count; ++i)
            DclSetLabel(table, kDclLabelCount, i, (L"L" + std::to_wstring(i)).c_str());
    }
    ~Labels() { DclFreeLabels(table, kDclLabelCount); }
};

// Uses labels 0 and 1, so a table for it needs at least two entries. The null pointer ends the
// lines.
const wchar_t* const kSmall[] = {L"kmdsmall : dialog { label = '@000';",
                                 L"  : button { key = 'b'; label = '@001'; }", L"  ok_only; }", nullptr};

// Reads in binary mode, so the bytes come back unchanged. A file that cannot be opened gives an
// empty string, the same as an empty file, so the tests compare with a known content.
std::string FileText(const std::wstring& path) {
    std::string out;
    FILE* f = _wfopen(path.c_str(), L"rb");
    if (!f) return out;
    char chunk[1024];
    std::size_t n = 0;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0)
        out.append(chunk, n);
    std::fclose(f);
    return out;
}

// Asks for the attributes and opens nothing, so a folder counts as existing too.
bool Exists(const std::wstring& path) {
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

} // namespace

class DclGenTest : public KmdHostTest {
protected:
    // The process number keeps two running programs from using the same name. The tail carries the
    // counter of the numbered names, as in -1.dcl.
    std::wstring PidName(const wchar_t* folder, const wchar_t* tail = L".dcl") {
        return std::wstring(folder) + L"\\kmd-tmp-" + std::to_wstring(GetCurrentProcessId()) + tail;
    }
};

TEST_F(DclGenTest, LabelSubstitution) {
    // Entries 0 to 44 are filled, so 45 is the first number without a label.
    Labels labels(45);
    DclSetLabel(labels.table, kDclLabelCount, 2, L"Abbruch");
    struct Case {
        const wchar_t* line;
        std::wstring written;
        const wchar_t* alert;
    };
    // A placeholder is @ with exactly three digits. @12x and @1 are too short and stay as they
    // are, and two placeholders in a row are both replaced. Single quotes in the source lines
    // become double quotes in the result.
    const Case cases[] = {
        {L"label = '@002';", L"label = \"Abbruch\";", nullptr},
        {L"label = '@045';", L"label = \"<invalid>\";", L"<failed to insert dcl-string 45>!"},
        {L"label = '@999';", L"label = \"<invalid>\";", L"<failed to insert dcl-string 999>!"},
        {L"x = '@12x'; y = '@1'; z = @", L"x = \"@12x\"; y = \"@1\"; z = @", nullptr},
        {L"a = '@000@001'", L"a = \"L0L1\"", nullptr},
    };
    for (const Case& c : cases) {
        ed::session().clearTranscript();
        const wchar_t* lines[] = {c.line, nullptr};
        EXPECT_EQ(DclDefinitionText(labels.table, lines), L"\n\n" + c.written + L"\n") << c.line;
        // Compares two truth values, so the alert must appear where it is expected and stay away
        // where it is not.
        EXPECT_EQ(transcript().find(L"fatal error: \n<failed to insert") != std::wstring::npos,
                  c.alert != nullptr);
        if (c.alert) {
            EXPECT_NE(transcript().find(c.alert), std::wstring::npos);
        }
    }
    // A label past a gap in the table counts as missing; no labels: nothing replaced.
    DclSetLabel(labels.table, kDclLabelCount, 1, nullptr);
    // Label 2 is still set, but entry 1 before it has just been removed, and so it can no longer
    // be reached.
    const wchar_t* lines[] = {L"'@002'", nullptr};
    EXPECT_EQ(DclDefinitionText(labels.table, lines), L"\n\n\"<invalid>\"\n");
    EXPECT_EQ(DclDefinitionText(nullptr, lines), L"\n\n\"@002\"\n");
    // Indexes outside the table are refused with 0, in both directions.
    EXPECT_EQ(DclSetLabel(labels.table, kDclLabelCount, 60, L"x"), 0);
    EXPECT_EQ(DclSetLabel(labels.table, kDclLabelCount, -1, L"x"), 0);
}

TEST_F(DclGenTest, LabelTextsCannotBreakTheDefinition) {
    // Label texts that contain DCL syntax themselves: quotes, backslashes at the end, where they
    // could swallow the closing quote, and one that tries to close the dialog and begin a second
    // one.
    const std::wstring hostile[] = {L"Sag \"Hallo\"",
                                    L"C:\\Pfad\\",
                                    L"\\",
                                    L"\"; } bad : dialog { label = \"x",
                                    L"zwei\nZeilen\tund\x01Steuerzeichen",
                                    L"Größe ß"};
    for (const std::wstring& text : hostile) {
        Labels labels(0);
        DclSetLabel(labels.table, kDclLabelCount, 0, L"Titel");
        DclSetLabel(labels.table, kDclLabelCount, 1, text.c_str());
        const std::wstring definition = DclDefinitionText(labels.table, kSmall);
        // The parser works on UTF-8 bytes, so umlauts are checked through the same encoding.
        const std::string bytes = win::WideToUtf8(definition);
        ui::dcl::DclFile file;
        const ui::dcl::DclParseResult parsed =
            ui::dcl::ParseDcl({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}, file);
        ASSERT_TRUE(parsed.ok) << win::WideToUtf8(definition);
        // More than one dialog would mean that a label had been read as definition text.
        ASSERT_EQ(file.dialogs.size(), 1u);
        const ui::dcl::Tile& button = file.dialogs.at(L"kmdsmall").children.at(0);
        std::wstring expected = text;
        // Quotes, backslashes, line breaks and tabs must come back exactly. Just the control
        // character is replaced, by a blank.
        for (wchar_t& c : expected)
            if (c == L'\x01') c = L' ';
        EXPECT_EQ(button.Attr(L"label"), expected);
    }
}

TEST_F(DclGenTest, TemporaryFileNames) {
    struct Case {
        const wchar_t* tmp;
        const wchar_t* temp;
        std::wstring name;
    };
    // TMP is preferred to TEMP. A TMP that is set but empty still counts as set, which leaves a
    // name directly behind a backslash. The fixed name in the root is used only if neither
    // variable exists.
    const Case cases[] = {
        {kTemp, nullptr, PidName(kTemp)},
        {nullptr, L"D:\\Anders", PidName(L"D:\\Anders")},
        {L"C:\\Erster", L"D:\\Zweiter", PidName(L"C:\\Erster")},
        {L"", L"D:\\Zweiter", PidName(L"")},
        {nullptr, nullptr, L"C:\\TMP_TMP_TMP_040_TMP_TMP_TMP.DCL"},
    };
    // Far beyond the 260 characters of MAX_PATH, so a fixed buffer of that size would not hold it.
    const std::wstring longFolder = L"C:\\" + std::wstring(1500, L'a');
    for (const Case& c : cases) {
        // The name is settled when the environment is built, so the old one is dropped first and
        // TheAppEnv is not called before both variables are set.
        KmdHostResetForTests();
        c.tmp ? win::SetEnv(L"TMP", c.tmp) : win::UnsetEnv(L"TMP");
        c.temp ? win::SetEnv(L"TEMP", c.temp) : win::UnsetEnv(L"TEMP");
        ASSERT_NE(TheAppEnv(), nullptr);
        EXPECT_EQ(TheAppEnv()->DialogFile(), c.name);
    }
    // A value longer than any buffer is still taken: no fall back to the drive's root.
    KmdHostResetForTests();
    win::SetEnv(L"TMP", longFolder);
    ASSERT_NE(TheAppEnv(), nullptr);
    EXPECT_EQ(TheAppEnv()->DialogFile(), PidName(longFolder.c_str()));
}

TEST_F(DclGenTest, PreparesAndLoadsWithoutTouchingWhatIsThere) {
    ASSERT_NE(TheAppEnv(), nullptr);
    const std::wstring name = TheAppEnv()->DialogFile();
    ASSERT_EQ(name, PidName(kTemp));
    Labels labels(2);
    int id = -1;
    // Without labels, lines or a place for the number there is nothing to prepare, and the call
    // returns 0.
    EXPECT_EQ(DclPrepareDialog(nullptr, kSmall, &id), 0);
    EXPECT_EQ(DclPrepareDialog(labels.table, nullptr, &id), 0);
    EXPECT_EQ(DclPrepareDialog(labels.table, kSmall, nullptr), 0);

    // The plain case: written, loaded, deleted.
    ASSERT_EQ(DclPrepareDialog(labels.table, kSmall, &id), 1);
    // The file is needed for loading only. The dialog itself can still be opened afterwards
    // through its number.
    EXPECT_FALSE(Exists(name));
    ads_hdlg dialog = nullptr;
    ASSERT_EQ(ads_new_dialog(L"kmdsmall", id, NULLCB, &dialog), RTNORM);
    ads_done_dialog(dialog, 0);
    ads_unload_dialog(id);

    // The name is taken by a file and then by a link to another file: neither is
    // opened; numbered names in the same folder serve instead.
    FILE* f = _wfopen(name.c_str(), L"wb");
    ASSERT_NE(f, nullptr);
    std::fputs("fremd", f);
    std::fclose(f);
    ASSERT_EQ(DclPrepareDialog(labels.table, kSmall, &id), 1);
    ads_unload_dialog(id);
    EXPECT_EQ(FileText(name), "fremd");
    // The dialog went through -1.dcl, since the plain name was taken. That file was made here and
    // so is deleted after loading.
    EXPECT_FALSE(Exists(PidName(kTemp, L"-1.dcl")));
    // The clean-up at the end deletes only what this process made.
    KmdHostResetForTests();
    EXPECT_EQ(FileText(name), "fremd");
    ASSERT_NE(TheAppEnv(), nullptr);
    // Frees the name, so that a link can be created in its place.
    ASSERT_TRUE(DeleteFileW(name.c_str()));

    f = _wfopen(L"C:\\ziel.txt", L"wb");
    ASSERT_NE(f, nullptr);
    std::fputs("ziel", f);
    std::fclose(f);
    ASSERT_TRUE(CreateSymbolicLinkW(name.c_str(), L"C:\\ziel.txt", 0));
    // Both first names are now links to the same target, which forces the generator on to -2.dcl.
    // If it had followed either link, the content of ziel.txt would have changed.
    ASSERT_TRUE(CreateSymbolicLinkW(PidName(kTemp, L"-1.dcl").c_str(), L"C:\\ziel.txt", 0));
    ASSERT_EQ(DclPrepareDialog(labels.table, kSmall, &id), 1);
    ads_unload_dialog(id);
    EXPECT_EQ(FileText(L"C:\\ziel.txt"), "ziel");
    EXPECT_FALSE(Exists(PidName(kTemp, L"-2.dcl")));
}

TEST_F(DclGenTest, FailuresAlertAndKeepNothing) {
    Labels labels(2);
    int id = -1;
    // A definition the host does not load stays for a look until the environment goes.
    const wchar_t* broken[] = {L"kmdbroken : dialog { label = '@000'", nullptr};
    ASSERT_NE(TheAppEnv(), nullptr);
    const std::wstring name = TheAppEnv()->DialogFile();
    EXPECT_EQ(DclPrepareDialog(labels.table, broken, &id), 0);
    EXPECT_NE(transcript().find(L"fatal error: \n<failed to load " + name + L">!"), std::wstring::npos);
    EXPECT_TRUE(Exists(name));
    // The next dialog takes another name beside it.
    ASSERT_EQ(DclPrepareDialog(labels.table, kSmall, &id), 1);
    ads_unload_dialog(id);
    EXPECT_EQ(DclPrepareDialog(labels.table, broken, &id), 0);
    EXPECT_TRUE(Exists(PidName(kTemp, L"-1.dcl")));
    // The reset removes the environment and with it both files that were kept.
    KmdHostResetForTests();
    EXPECT_FALSE(Exists(name));
    EXPECT_FALSE(Exists(PidName(kTemp, L"-1.dcl")));

    // A folder that does not exist: the write alert.
    win::SetEnv(L"TMP", L"C:\\gibtsnicht");
    ed::session().clearTranscript();
    EXPECT_EQ(DclPrepareDialog(labels.table, kSmall, &id), 0);
    // The alert names the first choice of file, without a counter.
    EXPECT_NE(transcript().find(L"fatal error: \n<failed to write " + PidName(L"C:\\gibtsnicht") + L">!"),
              std::wstring::npos);
}
