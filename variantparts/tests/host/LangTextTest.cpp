// Language texts: compiling the source, staleness and damaged compiled files,
// lookups with defaults and slash sequences, and the language dialog.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "KmdHostFixture.h"
#include "kmdhost/LangText.h"
#include "kmdhost/Transliterate.h"
#include "win/TextCodec.h"
#include "win/WinPath.h"
#include "win/WinFile.h"

namespace {

constexpr const wchar_t* kFolder = L"C:\\Corvane\\Kelmonda\\";
constexpr const wchar_t* kSource = L"C:\\Corvane\\Kelmonda\\KMD2ACAD.LNG";
constexpr const wchar_t* kCompiled = L"C:\\Corvane\\Kelmonda\\KMD2ACAD.LNC";

// Binary mode keeps the bytes exactly as given, which matters because staleness is judged by the
// source's size and the damage cases patch fixed offsets. A failed assertion leaves just this
// helper; the calling test goes on.
void WriteBytes(const wchar_t* path, const std::string& bytes) {
    FILE* f = _wfopen(path, L"wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

// A file that cannot be opened gives an empty string, the same result as an empty file.
std::string ReadBytes(const wchar_t* path) {
    std::string out;
    FILE* f = _wfopen(path, L"rb");
    if (!f) return out;
    char chunk[4096];
    std::size_t n = 0;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0)
        out.append(chunk, n);
    std::fclose(f);
    return out;
}

// A section of `count` texts "<prefix> <n>".
std::string Section(const std::string& header, const std::string& prefix, int count) {
    std::string out = "\\L " + header + "\n";
    for (int i = 0; i < count; ++i)
        out += prefix + " " + std::to_string(i) + "\n";
    return out;
}

// Stores v at offset `at`, low byte first: 40 becomes the hex bytes 28 00 00 00 and -1 becomes
// four FF bytes. The cast to unsigned comes before the shift so that a negative value is handled
// as a plain bit pattern. The four bytes must already lie inside the string, as nothing here grows
// it.
void PutI32(std::string& bytes, std::size_t at, std::int32_t v) {
    for (int i = 0; i < 4; ++i)
        bytes[at + static_cast<std::size_t>(i)] = static_cast<char>(static_cast<std::uint32_t>(v) >> (8 * i));
}

} // namespace

class LangTextTest : public KmdHostTest {
protected:
    void SetUp() override {
        KmdHostTest::SetUp();
        // The result is ignored because the parent folder may exist already.
        CreateDirectoryW(L"C:\\Corvane", nullptr);
        // CreateDirectoryW fails on an existing folder, so this also demands that no earlier test
        // left its language files behind.
        ASSERT_TRUE(CreateDirectoryW(kFolder, nullptr));
    }
    // The default "?" occurs in none of the sources here, so getting it back means that no
    // language supplied the text.
    std::wstring Text(int id) { return LangGetText(id, nullptr, L"?", nullptr); }
    // Searches the whole transcript, so a test has to clear it before the load it wants to judge.
    bool Compiled() const { return transcript().find(L"Compiling ") != std::wstring::npos; }
};

// Compiles each source from scratch, checks the messages and, for an accepted source, the layout
// of the compiled file: a 108-byte header, then for each language a 70-byte record directly
// followed by its table of 4-byte text offsets.
TEST_F(LangTextTest, CompileCases) {
    struct Case {
        const char* name;
        std::string source;
        int result;
        const wchar_t* alert;
    };
    // Lines before the first section are dropped, and header names are trimmed and put in
    // capitals. A later section has to hold as many texts as the first: 119 against 120 is too
    // few, 4 against 3 too many, and either one rejects the whole source.
    const Case cases[] = {
        {"two sections", "ignored\n" + Section("Deutsch", "Text", 120) + Section("  English  ", "Word", 120),
         1, nullptr},
        {"fewer", Section("Deutsch", "Text", 120) + Section("English", "Word", 119), 0,
         L"error: <less strings in ENGLISH!"},
        {"more", Section("Deutsch", "Text", 3) + Section("English", "Word", 4), 0,
         L"error: <to many strings in ENGLISH!"},
        {"no section", "Text 0\nText 1\n", 0, L"error: <no language definitions>!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without the reset and the removal, the case before could supply the texts or a compiled
        // file and the compile step might be skipped.
        LangResetForTests();
        _wremove(kCompiled);
        WriteBytes(kSource, c.source);
        ed::session().clearTranscript();
        EXPECT_EQ(LangLoad(L"KMD2ACAD"), c.result);
        EXPECT_NE(transcript().find(L"Compiling C:\\Corvane\\Kelmonda\\KMD2ACAD.LNG ..."),
                  std::wstring::npos);
        // The closing progress line is expected for rejected sources too, so it says nothing about
        // success.
        EXPECT_NE(transcript().find(L".. done.\n"), std::wstring::npos);
        if (c.alert) {
            EXPECT_NE(transcript().find(c.alert), std::wstring::npos) << ed::session().transcript().size();
            EXPECT_EQ(Text(3), L"?"); // defaults stay in use
            continue;
        }
        EXPECT_EQ(Text(3), L"Text 3");
        // Ids count from 0, so 119 is the last of 120 texts and 120 the first one past the end.
        EXPECT_EQ(Text(120), L"?");
        const std::string bytes = ReadBytes(kCompiled);
        LncImage image;
        ASSERT_TRUE(LncRead({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}, image));
        ASSERT_EQ(image.languages.size(), 2u);
        EXPECT_EQ(image.languages[0].name, "DEUTSCH");
        EXPECT_TRUE(image.languages[0].current);
        EXPECT_EQ(image.languages[1].name, "ENGLISH");
        // The second table begins after the header, the first record, 120 offsets of 4 bytes and
        // the second record: 108 + 70 + 480 + 70 = 728.
        EXPECT_EQ(image.languages[1].tablePos, static_cast<std::int32_t>(108 + 70 + 480 + 70));
        EXPECT_EQ(bytes[108 + 68], 0); // last flags
        EXPECT_EQ(bytes[108 + 70 + 480 + 68], 1);
        // The name is matched without regard to case. A failed selection, as below, reports the
        // name in capitals and leaves the previous language in use, so id 119 still gives the
        // English text.
        EXPECT_EQ(LangSelect(L"english"), 1);
        EXPECT_EQ(Text(119), L"Word 119");
        EXPECT_EQ(LangSelect(L"Klingonisch"), 0);
        EXPECT_NE(transcript().find(L"Language KLINGONISCH not found!"), std::wstring::npos);
        EXPECT_EQ(Text(119), L"Word 119");
    }
}

// Staleness is judged by the size of the source. "Alt" and "Neu" give 23 bytes both times, so the
// compiled file is kept and the old texts stay; "Neuer" adds two letters to each of two texts,
// making 27 bytes, and forces a new compile.
TEST_F(LangTextTest, StaleWhenTheSourceChangesSize) {
    WriteBytes(kSource, Section("Deutsch", "Alt", 2));
    ASSERT_EQ(LangLoad(L"KMD2ACAD"), 1);
    ed::session().clearTranscript();
    WriteBytes(kSource, Section("Deutsch", "Neu", 2)); // same size: kept
    ASSERT_EQ(LangLoad(L"KMD2ACAD"), 1);
    EXPECT_FALSE(Compiled());
    EXPECT_EQ(Text(1), L"Alt 1");
    WriteBytes(kSource, Section("Deutsch", "Neuer", 2));
    ASSERT_EQ(LangLoad(L"KMD2ACAD"), 1);
    EXPECT_TRUE(Compiled());
    EXPECT_EQ(Text(1), L"Neuer 1");
}

// The texts come from the compiled file as it is on disk: one changed
// behind the module's back (another text of the same size written later, or
// the file cut short) is read again at the next lookup.
TEST_F(LangTextTest, ACompiledFileChangedOnDiskIsReadAgain) {
    WriteBytes(kSource, Section("Deutsch", "Alt", 2));
    ASSERT_EQ(LangLoad(L"KMD2ACAD"), 1);
    EXPECT_EQ(Text(1), L"Alt 1");
    EXPECT_EQ(Text(0), L"Alt 0");
    const std::string good = ReadBytes(kCompiled);
    // The replacement has the same length, so every offset in the compiled file stays valid and
    // just the letters differ. The search resumes 3 bytes on, behind the word just replaced.
    std::string changed = good;
    for (std::size_t at = changed.find("Alt"); at != std::string::npos; at = changed.find("Alt", at + 3))
        changed.replace(at, 3, "Neu");
    ASSERT_NE(changed, good);
    const std::filesystem::path file = win::MapPath(kCompiled);
    // Taken before the overwrite, so that the time set below is later than the one the module saw
    // at its last read.
    const auto written = std::filesystem::last_write_time(file);
    WriteBytes(kCompiled, changed);
    // A later time of last write, whatever the file system's clock step.
    std::filesystem::last_write_time(file, written + std::chrono::seconds(2));
    EXPECT_EQ(Text(1), L"Neu 1");
    // 60 bytes end inside the 108-byte header, so no language can be read and the default comes
    // back.
    WriteBytes(kCompiled, good.substr(0, 60));
    EXPECT_EQ(Text(1), L"?");
    // The source is still on disk, yet the lookup gives the default: a lookup rereads the compiled
    // file but does not compile a new one.
    _wremove(kCompiled);
    EXPECT_EQ(Text(1), L"?");
}

// Breaks a good compiled file in one place per case. The load has to notice, compile again from
// the source and arrive at the same bytes as before.
TEST_F(LangTextTest, DamagedCompiledFileIsRebuilt) {
    const std::string source = Section("Deutsch", "Text", 3) + Section("English", "Word", 3);
    WriteBytes(kSource, source);
    ASSERT_EQ(LangLoad(L"KMD2ACAD"), 1);
    const std::string good = ReadBytes(kCompiled);
    // Three texts take a table of 12 bytes, so the second record starts at 190.
    const std::size_t second = 108 + 70 + 12; // the second record
    struct Case {
        const char* name;
        std::size_t at;
        std::int32_t value;
        std::size_t cut; // 0: whole file
    };
    // Within a record the table position is at offset 60, the text count at 64 and the last flag
    // at 68. Offset 108 + 70 + 4 is the second entry of the first table, and 104 in the header
    // holds the source size.
    const Case cases[] = {
        {"negative count", 108 + 64, -1, 0},
        {"count past the end", 108 + 64, 100000, 0},
        {"table elsewhere", second + 60, 40, 0},
        {"text offset past the end", 108 + 70 + 4, 1 << 20, 0},
        {"negative text offset", 108 + 70 + 4, -8, 0},
        {"no last flag", second + 68, 0, 0},
        {"cut in a record", 0, 0, second + 30},
        {"cut in the header", 0, 0, 60},
        {"zero source size", 104, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string bad = c.cut ? good.substr(0, c.cut) : good;
        if (!c.cut) {
            // The flag gets a single byte: a 4-byte write at offset 68 would run past the 70-byte
            // record into the table behind it and damage more than the case names.
            if (c.name == std::string("no last flag"))
                bad[c.at] = 0;
            else
                PutI32(bad, c.at, c.value);
        }
        LncImage image;
        // A zero source size leaves the structure intact, so no refusal is demanded from LncRead;
        // the load below has to reject the file because the size differs from the source's.
        if (c.name != std::string("zero source size")) {
            EXPECT_FALSE(LncRead({reinterpret_cast<const std::uint8_t*>(bad.data()), bad.size()}, image));
        }
        WriteBytes(kCompiled, bad);
        LangResetForTests();
        ed::session().clearTranscript();
        EXPECT_EQ(LangLoad(L"KMD2ACAD"), 1);
        EXPECT_TRUE(Compiled());
        EXPECT_EQ(Text(2), L"Text 2");
        // Byte equality shows that compiling the same source twice gives the same file, with
        // nothing in it that depends on time or on the damaged contents.
        EXPECT_EQ(ReadBytes(kCompiled), good);
    }
    // Without the source a damaged file gives the defaults, whatever it holds.
    std::string bad = good;
    // The first text's offset becomes 1073741824, far past the end of the file.
    PutI32(bad, 108 + 70, 1 << 30);
    WriteBytes(kCompiled, bad);
    _wremove(kSource);
    LangResetForTests();
    ed::session().clearTranscript();
    EXPECT_EQ(LangLoad(L"KMD2ACAD"), 0);
    EXPECT_NE(transcript().find(L"Failed to open C:\\Corvane\\Kelmonda\\KMD2ACAD.LNG!"), std::wstring::npos);
    EXPECT_NE(transcript().find(L"........ done.\n"), std::wstring::npos) << "the progress of every outcome";
    EXPECT_EQ(Text(0), L"?");
    EXPECT_EQ(LangListNext(1), nullptr);
    // The failed load leaves the current language's name at DEUTSCH although no texts are
    // available.
    EXPECT_EQ(std::wstring(LangCurrent()), L"DEUTSCH");
}

TEST_F(LangTextTest, Lookups) {
    WriteBytes(kSource, "\\L DEUTSCH\nL/aenge\nerste\\nzweite\n/xy /ss /SS /Ue\n" + std::string(600, 'x') +
                            "\nStra\xDF"
                            "e\n");
    // Before anything is loaded every lookup gives its default.
    EXPECT_STREQ(LangGetText(5, nullptr, L"Abbruch", nullptr), L"Abbruch");
    ASSERT_EQ(LangLoad(L"KMD2ACAD"), 1);
    struct Case {
        int id;
        const wchar_t* prefix;
        const wchar_t* fallback;
        const wchar_t* suffix;
        std::wstring expected;
    };
    // Longer than the 554 characters a result can hold, so the prefix itself is cut and neither
    // default nor suffix fits.
    const std::wstring longPrefix(560, L'p');
    // Id 7 lies past the end and -1 before the start, so both take the default. A written \n turns
    // into a blank and a line feed, in stored texts and defaults alike, while a real line feed in
    // a prefix stays as it is. Id 4 yields 101 letters because the first part of the long line
    // holds 499 of the 600.
    const Case cases[] = {
        {0, nullptr, L"x", nullptr, L"Länge"},
        {0, L"\n", L"x", L": ", L"\nLänge: "},
        {1, nullptr, L"x", nullptr, L"erste \nzweite"},
        {2, nullptr, L"x", nullptr, L"/xy ß ß /Ue"},
        // A long line counts as two texts; the first one, stored without a
        // line feed, reads on into the second.
        {3, nullptr, L"x", nullptr, std::wstring(600, L'x')},
        {4, nullptr, L"x", nullptr, std::wstring(101, L'x')},
        {5, nullptr, L"x", nullptr, L"Straße"},
        {7, nullptr, L"L/aenge", nullptr, L"L/aenge"}, // defaults are not transliterated
        {7, nullptr, nullptr, nullptr, L"<invalid>"},
        {7, L"a", L"b\\nc", L"d", L"ab \ncd"},
        {-1, nullptr, L"Abbruch", nullptr, L"Abbruch"},
        {7, longPrefix.c_str(), L"Abbruch", nullptr, std::wstring(554, L'p')},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LangGetText(c.id, c.prefix, c.fallback, c.suffix), c.expected) << c.id;
    // A prefix of 549 characters still takes the default, cut at 554.
    const std::wstring prefix(549, L'p');
    // 549 characters leave room for 5 more, so "Abbruch" ends as "Abbru" and the suffix is lost.
    EXPECT_EQ(LangGetText(9, prefix.c_str(), L"Abbruch", L"!"), std::wstring(549, L'p') + L"Abbru");
}

TEST_F(LangTextTest, DialogChoosesAndKeepsTheLanguage) {
    WriteBytes(kSource, Section("DEUTSCH", "Text", 2) + Section("ENGLISH", "Word", 2));
    ASSERT_EQ(LangLoad(L"KMD2ACAD"), 1);
    EXPECT_STREQ(LangCurrent(), L"DEUTSCH");

    // Cancel, and OK without a choice, change nothing.
    for (const wchar_t* answer : {L"cancel", L"ok"}) {
        // Answers are queued first, as the dialog takes its input from this queue while it runs.
        m_input.push(answer);
        EXPECT_EQ(LangSelectDialog(), 0);
        EXPECT_EQ(Text(1), L"Text 1");
    }
    // Rows count from 0 in the order of the source, so row 1 is ENGLISH.
    m_input.push(L"select langlist 1");
    m_input.push(L"ok");
    EXPECT_EQ(LangSelectDialog(), 1);
    EXPECT_EQ(Text(1), L"Word 1");
    // The choice is kept in the compiled file for the next drawing and process.
    LangResetForTests();
    ed::session().clearTranscript();
    ASSERT_EQ(LangLoad(L"KMD2ACAD"), 1);
    EXPECT_FALSE(Compiled());
    EXPECT_STREQ(LangCurrent(), L"ENGLISH");
    EXPECT_EQ(Text(0), L"Word 0");
    // A header without a name: the language flagged current is loaded.
    std::string bytes = ReadBytes(kCompiled);
    // Clears bytes 4 to 103, the name field. The source size at 104 stays, so the file does not
    // count as stale. That "Word 0" follows shows that the dialog moved the current flag as well
    // as the name.
    std::fill(bytes.begin() + 4, bytes.begin() + 104, '\0');
    WriteBytes(kCompiled, bytes);
    LangResetForTests();
    ASSERT_EQ(LangLoad(L"KMD2ACAD"), 1);
    EXPECT_EQ(Text(0), L"Word 0");
    // The dialog's file is gone.
    WIN32_FIND_DATAW found;
    EXPECT_EQ(FindFirstFileW(L"C:\\Users\\corvane\\AppData\\Local\\Temp\\kmd-tmp-*", &found),
              INVALID_HANDLE_VALUE);
}

TEST_F(LangTextTest, DialogListsAtMostFiftyLanguages) {
    std::string source;
    for (int i = 0; i < 60; ++i) {
        const std::string n = std::to_string(i);
        source += Section("L" + n, "T", 1);
    }
    WriteBytes(kSource, source);
    // The load fails for want of DEUTSCH, but the file has been compiled and its languages can
    // still be listed.
    ASSERT_EQ(LangLoad(L"KMD2ACAD"), 0); // DEUTSCH is not among them
    EXPECT_NE(transcript().find(L"Language DEUTSCH not found!"), std::wstring::npos);
    // Of the languages L0 to L59 the list takes rows 0 to 49. Row 50 is refused, and the next
    // answer picks the last row.
    m_input.push(L"select langlist 50");
    m_input.push(L"select langlist 49");
    m_input.push(L"ok");
    EXPECT_EQ(LangSelectDialog(), 1);
    EXPECT_NE(transcript().find(L"No row 50 in langlist"), std::wstring::npos);
    EXPECT_STREQ(LangCurrent(), L"L49");

    // A compiled file without languages to list: the alert, no dialog.
    _wremove(kCompiled);
    _wremove(kSource);
    LangResetForTests();
    EXPECT_EQ(LangSelectDialog(), 0);
    EXPECT_NE(transcript().find(L"No Languages found!"), std::wstring::npos);
}

namespace {

// A missing file reads as an empty string, so the caller has to test for that.
std::string SourceFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace

// The shipped language file: two sections of texts 0..141, ASCII only, and the
// German line of every number the plug-in asks for is that call's default.
TEST(LangShippedFile, DefaultsMatchTheGermanTexts) {
    std::string bytes = SourceFile(std::filesystem::path(KMD_INSTALL_DIR) / "Kelmonda" / "KMD2ACAD.LNG");
    ASSERT_FALSE(bytes.empty());
    for (const char c : bytes)
        ASSERT_TRUE(static_cast<unsigned char>(c) < 128) << "ASCII only";
    // Line ends of either kind then parse to the same texts.
    std::erase(bytes, '\r');
    const std::vector<LangSourceLanguage> languages =
        LangParseSource({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
    ASSERT_EQ(languages.size(), 2u);
    EXPECT_EQ(languages[0].name, "DEUTSCH");
    EXPECT_EQ(languages[1].name, "ENGLISH");
    ASSERT_EQ(languages[0].texts.size(), 142u);
    ASSERT_EQ(languages[1].texts.size(), 142u);
    // A parsed text keeps its line feed, so one is taken off before comparing.
    auto line = [&](int language, int id) {
        std::string t = languages[static_cast<std::size_t>(language)].texts[static_cast<std::size_t>(id)];
        if (!t.empty() && t.back() == '\n') t.pop_back();
        return t;
    };
    for (int id = 0; id < 142; ++id)
        EXPECT_EQ(line(0, id).empty(), line(1, id).empty()) << "every text translated: " << id;
    EXPECT_EQ(line(1, 0), "Kelmonda");
    EXPECT_EQ(line(1, 22), "Cancel");
    EXPECT_EQ(line(1, 25), "OK");

    // Every (number, default) pair written in the plug-in's sources.
    const std::regex pair(
        R"re((?:KmdTextRef\{|LangGetText\()\s*(\d+)\s*,\s*(?:(?:nullptr|L"(?:[^"\\]|\\.)*")\s*,\s*)?L"((?:[^"\\]|\\.)*)")re");
    // Collects the ids found. Without the check at the end, a pattern that matched nothing would
    // let the test pass with no text compared.
    std::set<int> seen;
    for (const auto& entry :
         std::filesystem::directory_iterator(std::filesystem::path(KMD_SOURCE_DIR) / "hostsvc" / "src")) {
        const std::string text = SourceFile(entry.path());
        // Group 1 is the id and group 2 the default; a prefix argument between them, nullptr or a
        // literal, is skipped.
        for (auto it = std::sregex_iterator(text.begin(), text.end(), pair); it != std::sregex_iterator();
             ++it) {
            const int id = std::stoi((*it)[1].str());
            // Has to stop the test here, because the id indexes the 142 texts in the lines that
            // follow.
            ASSERT_LT(id, 142) << entry.path();
            // Both sides go through the same conversion, so a slash sequence and the letter it
            // stands for compare equal.
            const std::wstring fallback = Transliterate(win::Utf8ToWide((*it)[2].str()).c_str(), kTranslitIn);
            const std::wstring shipped = Transliterate(win::Utf8ToWide(line(0, id)).c_str(), kTranslitIn);
            EXPECT_EQ(fallback, shipped) << "text " << id << " in " << entry.path().filename();
            seen.insert(id);
        }
    }
    // Both forms of a call site were found.
    EXPECT_TRUE(seen.count(83) && seen.count(27) && seen.count(76));
}
