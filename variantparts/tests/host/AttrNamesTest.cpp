// Attribute name mapping: the matching rule, the file and its limits, and the
// editing dialog.
#include <cstdio>
#include <string>

#include "KmdHostFixture.h"
#include "kmdhost/AttrNames.h"
#include "win/WinFile.h"

namespace {

constexpr const wchar_t* kAtr = L"C:\\Corvane\\KELMONDA.ATR";

void WriteText(const wchar_t* path, const std::string& text) {
    FILE* f = _wfopen(path, L"wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
}

std::string ReadText(const wchar_t* path) {
    std::string out;
    FILE* f = _wfopen(path, L"rb");
    if (!f) return "<none>";
    char chunk[4096];
    std::size_t n = 0;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0)
        out.append(chunk, n);
    std::fclose(f);
    return out;
}

std::string Pairs(int first, int count) {
    std::string out;
    for (int i = first; i < first + count; ++i)
        out += "VON" + std::to_string(i) + "\r\nNACH" + std::to_string(i) + "\r\n";
    return out;
}

} // namespace

class AttrNamesTest : public KmdHostTest {
protected:
    void SetUp() override {
        KmdHostTest::SetUp();
        CreateDirectoryW(L"C:\\Corvane", nullptr);
        AttrNamesSetDir(L"C:\\Corvane");
    }
};

TEST_F(AttrNamesTest, MatchingRule) {
    struct Case {
        const wchar_t* name;
        const wchar_t* from;
        int equal;
    };
    const Case cases[] = {
        {L"norm", L"NORM", 1}, {L"NORMEN", L"NORM", 0}, {L"GRÖSSE", L"GROSSE", 1}, {L"GRÖßE", L"GROSSE", 0},
        {L"M8x1", L"M9X1", 1}, {L"Norm", L"Nore", 0},   {L"ß", L"x", 1},           {L"", L"", 1},
        {L"NORM", L"norm", 1}, {L"A", L"Ä", 0},         {nullptr, L"A", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AttrNameEqual(c.name, c.from), c.equal) << (c.name ? c.name : L"(null)") << " " << c.from;
}

TEST_F(AttrNamesTest, MapReadsTheFileOnFirstUse) {
    // Code page 1252 bytes; an odd last line is ignored.
    WriteText(kAtr, "BEZEICHNUNG\r\n\r\nNORM\r\nDIN\r\nGROSSE\r\nSIZE\r\nGR\xD6\xDF"
                    "E\r\nABMESSUNG\r\nUEBRIG\r\n");
    struct Case {
        const wchar_t* name;
        const wchar_t* mapped;
    };
    const Case cases[] = {
        {L"norm", L"DIN"},        {L"NORMEN", L"NORMEN"},           {L"GRÖSSE", L"SIZE"},
        {L"GRÖßE", L"ABMESSUNG"}, {L"BEZEICHNUNG", L"BEZEICHNUNG"}, {L"UEBRIG", L"UEBRIG"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(AttrNamesMap(c.name), c.mapped) << c.name;
    EXPECT_EQ(AttrNamesMap(nullptr), nullptr);
    EXPECT_EQ(AttrNamesCount(), 4);
    // Read once: a changed file counts only after the next load.
    WriteText(kAtr, "NORM\nISO\n");
    EXPECT_STREQ(AttrNamesMap(L"NORM"), L"DIN");
    AttrNamesLoad();
    EXPECT_STREQ(AttrNamesMap(L"NORM"), L"ISO");
}

TEST_F(AttrNamesTest, FilePairsAndLimits) {
    // Pairs saved past the hundredth come back; the table's end holds them all.
    WriteText(kAtr, Pairs(0, 130));
    ASSERT_EQ(AttrNamesLoad(), 1);
    EXPECT_EQ(AttrNamesCount(), kAttrNamePairs);
    wchar_t from[40];
    wchar_t to[40];
    ASSERT_EQ(AttrNamesGetPair(104, from, to, 40), 1);
    EXPECT_STREQ(from, L"VON104");
    EXPECT_STREQ(to, L"NACH104");
    EXPECT_EQ(AttrNamesGetPair(121, from, to, 40), 0);
    EXPECT_STREQ(from, L"");

    AttrNamesClear();
    for (int i = 0; i < 105; ++i)
        ASSERT_EQ(
            AttrNamesSetPair(i, (L"A" + std::to_wstring(i)).c_str(), (L"B" + std::to_wstring(i)).c_str()), 1);
    EXPECT_EQ(AttrNamesSetPair(121, L"x", L"y"), 0);
    AttrNamesSetPair(3, nullptr, L""); // an empty to-name is not written
    ASSERT_EQ(AttrNamesWrite(), 1);
    AttrNamesLoad();
    EXPECT_EQ(AttrNamesCount(), 104);
    AttrNamesGetPair(103, from, to, 40);
    EXPECT_STREQ(from, L"A104");
    AttrNamesGetPair(3, from, to, 40);
    EXPECT_STREQ(from, L"A4");

    // Setting a far position adds empty pairs up to it; a side not given stays.
    AttrNamesClear();
    AttrNamesSetPair(7, L"X", nullptr);
    AttrNamesSetPair(7, nullptr, L"Y");
    EXPECT_EQ(AttrNamesCount(), 8);
    AttrNamesGetPair(7, from, to, 40);
    EXPECT_STREQ(to, L"Y");
    EXPECT_STREQ(from, L"X");

    // No file: an empty table. No folder yet: the bare name.
    _wremove(kAtr);
    EXPECT_EQ(AttrNamesLoad(), 0);
    EXPECT_EQ(AttrNamesCount(), 0);
    AttrNamesResetForTests();
    EXPECT_STREQ(AttrNamesPath(), L"KELMONDA.ATR");
    AttrNamesSetDir(L"D:\\Basis\\");
    EXPECT_STREQ(AttrNamesPath(), L"D:\\Basis\\KELMONDA.ATR");
}

TEST_F(AttrNamesTest, Dialog) {
    WriteText(kAtr, "NORM\nDIN\n");
    // Default names have no target and are not written; rows past the hundredth are edited.
    for (const wchar_t* l : {L"press default", L"set sld1 0", L"set edb5_from VON103", L"set edb5_to NACH103",
                             L"set edb1_from VON99", L"set sld1 99", L"set edb4_to MASS", L"ok"})
        m_input.push(l);
    EXPECT_EQ(AttrNamesDialog(), 1);
    EXPECT_EQ(ReadText(kAtr), "VON103\r\nNACH103\r\n");
    wchar_t from[40];
    wchar_t to[40];
    ASSERT_EQ(AttrNamesLoad(), 1);
    AttrNamesGetPair(0, from, to, 40);
    EXPECT_STREQ(from, L"VON103");

    // Rows typed before the slider moves are kept in the table.
    WriteText(kAtr, "NORM\nDIN\n");
    for (const wchar_t* l :
         {L"set edb2_from GROSSE", L"set edb2_to SIZE", L"set sld1 50", L"set sld1 99", L"show", L"ok"})
        m_input.push(l);
    EXPECT_EQ(AttrNamesDialog(), 1);
    EXPECT_EQ(ReadText(kAtr), "NORM\r\nDIN\r\nGROSSE\r\nSIZE\r\n");

    // Cancel keeps the file; a file that cannot be written gives 0.
    m_input.push(L"set edb1_to ISO");
    m_input.push(L"cancel");
    EXPECT_EQ(AttrNamesDialog(), 0);
    EXPECT_EQ(ReadText(kAtr), "NORM\r\nDIN\r\nGROSSE\r\nSIZE\r\n");
    AttrNamesSetDir(L"C:\\gibtsnicht");
    m_input.push(L"ok");
    EXPECT_EQ(AttrNamesDialog(), 0);
}
