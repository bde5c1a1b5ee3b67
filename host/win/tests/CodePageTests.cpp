/*
 * Checks conversions between wide text, Windows-1252, UTF-8 and UTF-16, and the case-insensitive
 * comparisons, through the win helpers and the platform's own function names. Most expectations
 * are exact bytes, counts or orders. Failing platform calls return 0 and leave their reason in the
 * last error, so that is read directly after the call it belongs to.
 */
#include <gtest/gtest.h>

#include "win/CodePage.h"
#include "win/TextCodec.h"

namespace {

TEST(WinCodePage, Cp1252RoundTripsEveryByte) {
    std::string all;
    for (int b = 0; b < 256; ++b) {
        all.push_back(static_cast<char>(b));
    }
    // Byte 0x81 has no character in Windows-1252; it passes as the code of the same value, which
    // keeps the way back free of loss.
    const std::wstring wide = win::Cp1252ToWide(all);
    ASSERT_EQ(wide.size(), 256u);
    EXPECT_EQ(wide[0x80], L'€');
    EXPECT_EQ(wide[0xE4], L'ä');
    EXPECT_EQ(wide[0x81], static_cast<wchar_t>(0x81));
    // Starts as true so that the conversion has to clear it.
    bool replaced = true;
    EXPECT_EQ(win::WideToCp1252(wide, &replaced), all);
    EXPECT_FALSE(replaced);
    // wchar_t holds the emoji as one unit here, so three characters give three bytes, two of them
    // replaced.
    EXPECT_EQ(win::WideToCp1252(L"aΩ😀", &replaced), "a??");
    EXPECT_TRUE(replaced);
}

TEST(WinCodePage, Utf8AndUtf16) {
    const std::wstring text = L"Grüße € 😀";
    EXPECT_EQ(win::WideToUtf8(text), "Gr\xC3\xBC\xC3\x9F"
                                     "e \xE2\x82\xAC \xF0\x9F\x98\x80");
    EXPECT_EQ(win::Utf8ToWide(win::WideToUtf8(text)), text);
    // 0xFF starts no sequence and the last 0xC3 lacks its second byte; each gives one U+FFFD and
    // the letters survive. The literals are split because a hex escape would take the following b
    // as another digit.
    EXPECT_EQ(win::Utf8ToWide("a\xFF"
                              "b\xC3"),
              L"a\xFFFD"
              L"b\xFFFD");
    EXPECT_EQ(win::Utf8ToWide("\xC0\xAF"), L"\xFFFD\xFFFD"); // overlong
    const std::u16string units = win::WideToUtf16(text);
    EXPECT_EQ(units.size(), text.size() + 1); // one surrogate pair
    EXPECT_EQ(win::Utf16ToWide(units), text);
}

TEST(WinCodePage, PlatformConversionFunctions) {
    // Length -1 includes the terminator: two characters and the zero make 3. Size 0 only asks for
    // the count.
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "\xE4\x80", -1, nullptr, 0), 3);
    wchar_t wide[3];
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "\xE4\x80", -1, wide, 3), 3);
    EXPECT_STREQ(wide, L"ä€");
    // A counted input gets no terminator, so room for one character is enough.
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "\xC3\xA4", 2, wide, 1), 1);
    EXPECT_EQ(wide[0], L'ä');
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "abc", 3, wide, 2), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));

    char narrow[8];
    BOOL usedDefault = FALSE;
    // Ω has no byte in the code page and takes the caller's #; with ä and the zero that makes 3.
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, L"äΩ", -1, narrow, 8, "#", &usedDefault), 3);
    EXPECT_STREQ(narrow, "\xE4#");
    EXPECT_TRUE(usedDefault);
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, L"€", 1, nullptr, 0, nullptr, nullptr), 3);
}

TEST(WinCodePage, CaseFoldingForNames) {
    EXPECT_TRUE(win::EqualNoCase(L"Schlüssel", L"SCHLÜSSEL"));
    EXPECT_TRUE(win::EqualNoCase(L"ÿ", L"Ÿ"));
    EXPECT_FALSE(win::EqualNoCase(L"a", L"ab"));
    EXPECT_LT(win::CompareNoCase(L"zeta", L"_under"), 0); // upper-case collation: 'Z' < '_'
    EXPECT_LT(win::CompareNoCase(L"Alpha", L"beta"), 0);
}

TEST(WinCodePage, OrdinalComparison) {
    struct Case {
        const wchar_t* a;
        int na;
        const wchar_t* b;
        int nb;
        BOOL ignoreCase;
        int result;
    };
    const Case cases[] = {
        {L"Schlüssel", -1, L"SCHLÜSSEL", -1, TRUE, CSTR_EQUAL},
        {L"Schlüssel", -1, L"SCHLÜSSEL", -1, FALSE, CSTR_GREATER_THAN}, // 's' after 'S'
        {L"zeta", -1, L"_under", -1, TRUE, CSTR_LESS_THAN},             // upper-case: 'Z' before '_'
        {L"a", -1, L"ab", -1, TRUE, CSTR_LESS_THAN},
        {L"abX", 2, L"AB", 2, TRUE, CSTR_EQUAL},        // counted texts
        {L"a\0b", 3, L"A\0C", 3, TRUE, CSTR_LESS_THAN}, // a zero inside a counted text
        {L"", 0, L"", -1, TRUE, CSTR_EQUAL},
        {L"ÿ", -1, L"Ÿ", -1, TRUE, CSTR_EQUAL},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CompareStringOrdinal(c.a, c.na, c.b, c.nb, c.ignoreCase), c.result) << c.a << " / " << c.b;
    }
    SetLastError(0);
    EXPECT_EQ(CompareStringOrdinal(nullptr, -1, L"a", -1, TRUE), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    // -2 is no valid length and 2 is neither TRUE nor FALSE; both give 0, which is none of the
    // CSTR results.
    EXPECT_EQ(CompareStringOrdinal(L"a", -2, L"a", -1, TRUE), 0);
    EXPECT_EQ(CompareStringOrdinal(L"a", -1, L"a", -1, 2), 0);
}

} // namespace
