/*
 * Checks that wide printf and scanf calls read format strings as Windows does: %s takes wide text,
 * while %S and %hs take narrow text in code page 1252. The first tests work on buffers in memory
 * and also pin down what the size-limited functions return and leave behind when a text does not
 * fit. The last one sends the same kinds of format through a file on the temporary root and
 * compares its bytes.
 */
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cwchar>
#include <string>

#include "WinTestRoot.h"
#include "win/WinCrt.h"

namespace {

// A negative result becomes "<failed>", so a rejected format shows as a plain mismatch instead of
// a huge string length. Results longer than 255 characters end the same way.
std::wstring Format(const wchar_t* format, ...) {
    wchar_t buffer[256];
    va_list args;
    va_start(args, format);
    const int n = std::vswprintf(buffer, 256, format, args);
    va_end(args);
    return n < 0 ? L"<failed>" : std::wstring(buffer, static_cast<std::size_t>(n));
}

TEST(WinWideFormat, PlatformReadingOfTheFormat) {
    // Needs more than 32 bits: cut to its low half it would print as 0.
    const long long big = 1LL << 40;
    const std::size_t size = 12;
    struct Case {
        std::wstring got;
        const wchar_t* want;
    };
    // In the last case 2.25 is an exact tie and rounds to the even digit, so %5.1f gives two
    // spaces and 2.2.
    const Case cases[] = {
        {Format(L"%s: %d", L"Fl\u00e4che", 3), L"Fl\u00e4che: 3"},
        {Format(L"[%5s|%-4s|%.2s]", L"ab", L"c", L"xyz"), L"[   ab|c   |xy]"},
        {Format(L"%S|%hs|%ls|%ws", "narrow", "also", L"wide", L"w"), L"narrow|also|wide|w"},
        {Format(L"%c%C%hc%lc", L'\u00df', 'n', 'h', L'l'), L"\u00dfnhl"},
        {Format(L"%I64d %I32d %Iu %lld %ld %hd", big, 7, size, big, 5L, 9),
         L"1099511627776 7 12 1099511627776 5 9"},
        {Format(L"%2$s %1$s", L"b", L"a"), L"a b"},
        // Narrow texts are in code page 1252, not cut off at the first byte above 127.
        {Format(L"%S|%hs|%-6S|%.3hs|%C|%*d|%s",
                "Gr\xFC\xDF"
                "e",
                "\x80", "ab", "abcdef", '\xE4', 4, 7, L"w\u00FC"),
         L"Gr\u00FC\u00DFe|\u20AC|ab    |abc|\u00E4|   7|w\u00FC"},
        {Format(L"%%s %5.1f%%", 2.25), L"%s   2.2%"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.got, c.want);
    }
}

TEST(WinWideFormat, PlatformFunctionsAndLimits) {
    wchar_t buffer[8];
    // The filler shows which cells a call wrote and whether it added a terminator.
    std::wmemset(buffer, L'#', 8);
    EXPECT_EQ(_snwprintf(buffer, 8, L"%s", L"abcdefghij"), -1);
    EXPECT_EQ(std::wstring(buffer, 8), L"abcdefgh"); // cut, no terminator
    std::wmemset(buffer, L'#', 8);
    EXPECT_EQ(_snwprintf(buffer, 4, L"%s", L"abcd"), 4);
    EXPECT_EQ(std::wstring(buffer, 5), L"abcd#"); // exactly full: no terminator
    EXPECT_EQ(_snwprintf(buffer, 8, L"%s%d", L"ab", 12), 4);
    EXPECT_STREQ(buffer, L"ab12");

    // Only counts: 5 letters, the hyphen and 3 digits make 9, without a terminator.
    EXPECT_EQ(_scwprintf(L"%s-%d", L"Gr\u00f6\u00dfe", 100), 9);

    EXPECT_EQ(swprintf_s(buffer, 8, L"%s", L"fits"), 4);
    EXPECT_STREQ(buffer, L"fits");
    // Unlike _snwprintf, an overflow here leaves an empty text, not a cut one.
    EXPECT_EQ(swprintf_s(buffer, 8, L"%s", L"too long by far"), -1);
    EXPECT_EQ(errno, ERANGE);
    EXPECT_STREQ(buffer, L"");

    // The C library's swprintf keeps its rule for a short buffer: -1.
    EXPECT_EQ(std::swprintf(buffer, 4, L"%s", L"abcd"), -1);
}

TEST(WinWideFormat, ScanReadsWideTexts) {
    wchar_t word[16] = {};
    char narrow[16] = {};
    wchar_t set[16] = {};
    double value = 0;
    // Width 15 leaves the sixteenth cell for the terminator. The hyphen at the end of the set
    // stands for itself.
    EXPECT_EQ(
        std::swscanf(L"Fl\u00e4che: 2.5 abc x-y", L"%15s %lf %15S %15[a-z-]", word, &value, narrow, set), 4);
    EXPECT_STREQ(word, L"Fl\u00e4che:");
    EXPECT_EQ(value, 2.5);
    EXPECT_STREQ(narrow, "abc");
    EXPECT_STREQ(set, L"x-y");
    wchar_t c = 0;
    // A ] right after the opening [ belongs to the set, so the scan takes ] and stops before q.
    EXPECT_EQ(std::swscanf(L"]q", L"%l[]]%c", set, &c), 2);
    EXPECT_STREQ(set, L"]");
    EXPECT_EQ(c, L'q');
}

class WinWideFormatFile : public WinTestRoot {};

TEST_F(WinWideFormatFile, StreamsFormatTheSameWay) {
    std::filesystem::create_directories(Drive('c') / "temp");
    FILE* f = _wfopen(L"c:\\temp\\menu.txt", L"w");
    ASSERT_NE(f, nullptr);
    // The count is in wide characters: the newline is one of the 18, though the file gets CR LF
    // for it.
    EXPECT_EQ(std::fwprintf(f, L"T\t%d\t\"%s\"\t\"%S\"\n", 3, L"Gr\u00fc\u00dfe", "\xE4rg"), 18);
    std::fclose(f);
    EXPECT_EQ(Read(Drive('c') / "temp" / "menu.txt"), "T\t3\t\"Gr\xFC\xDF"
                                                      "e\"\t\"\xE4rg\"\r\n");
    f = _wfopen(L"c:\\temp\\menu.txt", L"r");
    ASSERT_NE(f, nullptr);
    wchar_t text[16] = {};
    int n = 0;
    EXPECT_EQ(std::fwscanf(f, L"T %d %15s", &n, text), 2);
    EXPECT_EQ(n, 3);
    EXPECT_STREQ(text, L"\"Gr\u00fc\u00dfe\"");
    std::fclose(f);
}

} // namespace
