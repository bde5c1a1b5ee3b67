/*
 * Checks how a message file becomes numbered texts and what a look-up answers for a number it does
 * not hold. Raw bytes go to a file under the fixture's root, a catalogue is built from that path,
 * and its size and texts are compared with a table. Some malformed or overlong records end the
 * load, so the table also lists numbers that must stay absent. A miss answers with one text shared
 * between catalogues, which the next miss overwrites.
 */
#include "common/MessageCatalog.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "testsupport/TempRoot.h"
#include "win/WinPath.h"

namespace {

namespace fs = std::filesystem;

class MessageCatalogTest : public cvtest::RootTest {
protected:
    // Writes the bytes as they stand and returns the file's path.
    std::wstring WriteFile(const std::string& name, const std::string& bytes) {
        // Binary mode keeps line breaks and bytes above 127 exactly as given. The stream is a
        // temporary, so it is flushed and closed at the end of the statement, before a test opens
        // the path.
        const fs::path path = m_root / name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path.wstring();
    }
};

struct CatalogCase {
    const char* name;
    std::string bytes;
    // Must list every record the load keeps, because its length is compared with Size(): records
    // 5, 5 and 6 give two entries.
    std::vector<std::pair<int, std::wstring>> present;
    std::vector<int> missing;
};

TEST_F(MessageCatalogTest, RecordsAsTheFileHoldsThem) {
    // The cases expect 10000 letters as a literal, so they fail if the limit changes: here 10005
    // are written and 10000 kept.
    const std::string longText(MessageCatalog::kMaxTextLength + 5, 'x');
    const std::string exactText(MessageCatalog::kMaxTextLength, 'y');
    // In the code page case b and e stand as \x62\x65 because a hex escape takes in every hex
    // digit after it: \xFC before a plain b would be read as one longer escape.
    const std::vector<CatalogCase> cases = {
        {"first record of a number wins", "5 \"a\"\n5 \"b\"\n6 \"c\"\n", {{5, L"a"}, {6, L"c"}}, {}},
        {"backslash quote stays in the text", "7 \"say \\\"hi\\\" now\"\n", {{7, L"say \\\"hi\\\" now"}}, {}},
        {"empty text is a text", "8 \"\"\n9 \"z\"", {{8, L""}, {9, L"z"}}, {}},
        {"long text cut and load ended",
         "1 \"" + longText + "\"\n2 \"after\"\n",
         {{1, std::wstring(10000, L'x')}},
         {2}},
        {"text of exactly the limit ends the load too",
         "1 \"" + exactText + "\"\n2 \"after\"\n",
         {{1, std::wstring(10000, L'y')}},
         {2}},
        {"multi-line text keeps its breaks", "3 \"one\r\ntwo\nthree\"\n", {{3, L"one\ntwo\nthree"}}, {}},
        {"missing closing quote drops the last record",
         "1 \"a\"\n2 \"b\"\n3 \"never closed\n",
         {{1, L"a"}, {2, L"b"}},
         {3}},
        {"record without number belongs to the last number",
         "4 \"x\" \"y\"\n-3 \"neg\"\n+12 \"pos\"",
         {{4, L"x"}, {-3, L"neg"}, {12, L"pos"}},
         {}},
        {"record before any number is ignored", "\"lost\" 1 \"kept\"", {{1, L"kept"}}, {}},
        {"code page 1252 letters",
         "20 \"Ma\xDF \xFC\x62\x65r \x80\"",
         {{20, L"Ma\u00DF \u00FCber \u20AC"}},
         {}},
        {"number without quote after it ends the load", "1 \"a\" 2", {{1, L"a"}}, {2}},
        {"empty file", "", {}, {0, 1}},
    };
    int index = 0;
    for (const CatalogCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::wstring path = WriteFile("case" + std::to_string(index++) + ".txt", c.bytes);
        const MessageCatalog catalog(path.c_str());
        EXPECT_EQ(catalog.Size(), c.present.size());
        for (const auto& [number, text] : c.present)
            EXPECT_EQ(catalog.GetMessageText(number), text) << number;
        for (int number : c.missing)
            EXPECT_EQ(catalog.GetMessageText(number),
                      L"no message with number " + std::to_wstring(number) + L"!");
    }
}

TEST_F(MessageCatalogTest, MissesShareOneRewrittenText) {
    const std::wstring path = WriteFile("one.txt", "1 \"a\"");
    const MessageCatalog catalog(path.c_str());
    const MessageCatalog other = MessageCatalog::FromBytes("2 \"b\"");
    // A reference, not a copy: its text has to be checked before the look-up of 998, which changes
    // what it reads.
    const std::wstring& first = catalog.GetMessageText(999);
    EXPECT_EQ(first, L"no message with number 999!");
    const std::wstring& second = other.GetMessageText(998);
    EXPECT_EQ(&first, &second);
    EXPECT_EQ(first, L"no message with number 998!");
    EXPECT_EQ(&MessageCatalog::MissingText(-4), &first);
    EXPECT_EQ(first, L"no message with number -4!");
}

TEST_F(MessageCatalogTest, UnreadableFileGivesAnEmptyCatalogue) {
    const std::wstring missing = (m_root / "absent.txt").wstring();
    const MessageCatalog catalog(missing.c_str());
    EXPECT_EQ(catalog.Size(), 0u);
    const MessageCatalog nullPath(nullptr);
    EXPECT_EQ(nullPath.GetMessageText(1), L"no message with number 1!");
}

} // namespace
