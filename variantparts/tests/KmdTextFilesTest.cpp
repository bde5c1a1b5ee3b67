// The engine's text files from their text: index file, register file and
// per-library data file.
#include <gtest/gtest.h>

#include <string>

#include "DataFile.h"
#include "IndexFile.h"
#include "RegisterFile.h"

using namespace kmd;

namespace {

// The span points into the string and copies nothing, so the string must outlive it. A temporary
// built in the argument lasts until the end of the full expression, long enough for the parse call
// but not for a span that is kept.
std::span<const std::uint8_t> Bytes(const std::string& s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

} // namespace

TEST(KmdIndexFile, NamesAndLimits) {
    EXPECT_EQ(IndexFileName(L"C:\\Lib\\DIN.KMD"), L"C:\\Lib\\DIN.JMP");
    // Five characters are refused and six are enough, so the shortest accepted input is a
    // two-letter base name with its extension.
    EXPECT_EQ(IndexFileName(L"a.KMD"), L"");
    EXPECT_EQ(IndexFileName(L"ab.KMD"), L"ab.JMP");
    // The name keeps its length because only the last three characters are exchanged. 549
    // characters pass; one more gives an empty result.
    EXPECT_EQ(IndexFileName(std::wstring(549, L'a')).size(), 549u);
    EXPECT_EQ(IndexFileName(std::wstring(550, L'a')), L"");
}

TEST(KmdIndexFile, RoundTripWithUmlauts) {
    const std::vector<VariantIndexEntry> variants = {
        {L"Scheibe \u00C4\u00E4\u00D6\u00F6\u00DC\u00FC\u00DF", 26}, {L"M8/x", 4000}};
    const std::string text = FormatIndexFile(L"C:\\Bibliothek\\Gr\u00F6\u00DFe.KMD", 123456, variants);
    // The layout is path, size, then a name line and an offset line for each variant, each ended
    // by CR LF. Umlauts become slash codes, while the plain slash in "M8/x" starts no code and
    // must pass both ways unchanged.
    EXPECT_EQ(
        text,
        "C:\\Bibliothek\\Gr/oe/SSe.KMD\r\n123456\r\nScheibe /AE/ae/OE/oe/UE/ue/SS\r\n26\r\nM8/x\r\n4000\r\n");
    IndexFileContent content;
    ASSERT_TRUE(ParseIndexFile(Bytes(text), content));
    EXPECT_EQ(content.libraryPath, L"C:\\Bibliothek\\Gr\u00F6\u00DFe.KMD");
    EXPECT_EQ(content.librarySize, 123456);
    ASSERT_EQ(content.variants.size(), 2u);
    EXPECT_EQ(content.variants[0].name, variants[0].name);
    EXPECT_EQ(content.variants[1].name, L"M8/x");
    EXPECT_EQ(content.variants[1].offset, 4000);
}

TEST(KmdIndexFile, ReadingRules) {
    IndexFileContent content;
    EXPECT_FALSE(ParseIndexFile(Bytes(""), content));
    // "/ss" also gives the sharp s; pairs end at a number line that cannot be read.
    ASSERT_TRUE(ParseIndexFile(Bytes("p\nx\nStra/sse\n26\nnext\nabc\nlast\n99\n"), content));
    // An unreadable size gives -1 but does not stop the parse. The unreadable "abc" does: it drops
    // "next" and leaves "last" and 99 unread.
    EXPECT_EQ(content.librarySize, -1);
    ASSERT_EQ(content.variants.size(), 1u);
    EXPECT_EQ(content.variants[0].name, L"Stra\u00DFe");
    // A name line without its number line ends the list too.
    ASSERT_TRUE(ParseIndexFile(Bytes("p\n10\nonly\n"), content));
    EXPECT_EQ(content.librarySize, 10);
    // The same content object held one variant from the parse before, so each parse has to reset
    // the list.
    EXPECT_TRUE(content.variants.empty());
    // Over-long text lines are cut, not split into two lines.
    const std::string longName(600, 'n');
    // Of the 600 characters 549 are kept. Were the other 51 taken as the next line, they would
    // stand where the number belongs and the pair would be lost.
    ASSERT_TRUE(ParseIndexFile(Bytes("p\n10\n" + longName + "\n26\n"), content));
    ASSERT_EQ(content.variants.size(), 1u);
    EXPECT_EQ(content.variants[0].name.size(), 549u);
}

TEST(KmdRegisterFile, Lines) {
    const auto lines = ParseRegisterFile(L"Schrauben;Schraube\\DIN933.KMD;rest ignored\r\n"
                                         L"NoSecond;path\n"
                                         L"no semicolon\n"
                                         L";empty name;\n"
                                         L"Muttern;Mutter.KMD;");
    // A line counts only with two semicolons, which drops the second and third. An empty name is
    // allowed, and the last line needs no line break.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].name, L"Schrauben");
    EXPECT_EQ(lines[0].relativePath, L"Schraube\\DIN933.KMD");
    EXPECT_EQ(lines[1].name, L"");
    EXPECT_EQ(lines[1].relativePath, L"empty name");
    EXPECT_EQ(lines[2].relativePath, L"Mutter.KMD");
}

TEST(KmdDataFile, NamesAndLookup) {
    EXPECT_EQ(DataFileName(L"C:\\x.KMD"), L"C:\\x.BIC");
    EXPECT_EQ(DataFileName(L"aKMD"), L"");
    EXPECT_EQ(DataFileName(L"a.KMD"), L"a.BIC");

    // Blanks in front of a field are dropped and those behind it are kept, so the first M8x20 line
    // has the key "M8x20 " and a search without the blank goes on to the second.
    const std::wstring text = L"; comment line\n"
                              L"  M8x20 ; other.exe\n"
                              L"M8x20;prog.exe;1\n"
                              L"   \n"
                              L"M10;;;  help.exe ;; 7\n"
                              L"Gr/oe/SSe;g.exe;x\n"
                              L"last;;\n";
    DataFileLine line;
    ASSERT_TRUE(FindDataFileLine(text, L"M8x20", line));
    EXPECT_EQ(line.program, L"prog.exe");
    EXPECT_EQ(line.flag, 1);
    // Leading blanks of the searched name are dropped too. A run of semicolons counts as one
    // separator, so help.exe is still the program and 7 the flag.
    ASSERT_TRUE(FindDataFileLine(text, L"  M10", line));
    EXPECT_EQ(line.program, L"help.exe ");
    EXPECT_EQ(line.flag, 7);
    ASSERT_TRUE(FindDataFileLine(text, L"Gr\u201D\u00E1e", line))
        << "slash codes read as code page 850 letters";
    EXPECT_EQ(line.flag, 0);
    ASSERT_TRUE(FindDataFileLine(text, L"last", line));
    EXPECT_EQ(line.program, L"");
    EXPECT_FALSE(FindDataFileLine(text, L"; comment line", line));
    // The first M8x20 line's field keeps its trailing blank.
    ASSERT_TRUE(FindDataFileLine(text, L"M8x20 ", line));
    EXPECT_EQ(line.program, L"other.exe");
}

TEST(KmdDataFile, SlashCodes) {
    const std::wstring text = L"/AE/ae/OE/oe/UE/ue/SS/ss/xy;p\n";
    DataFileLine line;
    // The first eight values are the letters' code page 850 bytes read as code page 1252. For
    // example, capital A umlaut is byte 0x8E in 850, and 0x8E in 1252 is U+017D, which is 381.
    // "/xy" is no code and stays as written.
    const std::wstring expected = {wchar_t{381}, wchar_t{8222}, wchar_t{8482}, wchar_t{8221},
                                   wchar_t{353}, wchar_t{129},  wchar_t{225},  wchar_t{225},
                                   L'/',         L'x',          L'y'};
    ASSERT_TRUE(FindDataFileLine(text, expected, line));
    EXPECT_EQ(line.program, L"p");
}
