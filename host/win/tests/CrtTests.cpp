/*
 * Checks number parsing, case-insensitive comparison and system message texts as the platform's C
 * runtime and API give them. Composite constants are checked while compiling, so a wrong flag
 * value stops the build.
 */
#include <gtest/gtest.h>

#include <climits>

#include "win/WinCrt.h"
#include "win/WinTypes.h"

namespace {

// Composite values as the platform has them.
static_assert(KEY_READ == 0x20019 && KEY_WRITE == 0x20006 && KEY_ALL_ACCESS == 0xF003F);
// Error 5 becomes 0x80070005. S_FALSE is 1 and counts as success, since only negative values are
// failures.
static_assert(HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED) == E_ACCESSDENIED && FAILED(E_FAIL) &&
              SUCCEEDED(S_FALSE));

TEST(WinCrt, WtoiTakesTheLeadingNumber) {
    struct Case {
        const wchar_t* in;
        int out;
    };
    // Blanks are skipped, one sign is taken and the first other character ends the number; too
    // large values stop at the limits instead of wrapping.
    const Case cases[] = {{L"42", 42},
                          {L"  -7x", -7},
                          {L"+3", 3},
                          {L"abc", 0},
                          {L"", 0},
                          {L"99999999999", INT_MAX},
                          {L"-99999999999", INT_MIN},
                          {L"\t12 34", 12}};
    for (const Case& c : cases) {
        EXPECT_EQ(_wtoi(c.in), c.out) << c.in;
    }
    EXPECT_EQ(_wtoi(nullptr), 0);
}

TEST(WinCrt, CaseInsensitiveComparisons) {
    EXPECT_EQ(_wcsicmp(L"Schlüssel", L"SCHLÜSSEL"), 0);
    EXPECT_LT(_wcsicmp(L"_a", L"A"), 0); // lower-case forms: '_' before 'a'
    EXPECT_GT(_wcsicmp(L"ab", L"A"), 0);
    // Only the five characters of "ACAD." are compared, so the extensions may differ.
    EXPECT_EQ(_wcsnicmp(L"ACAD.lin", L"acad.LST", 5), 0);
    EXPECT_EQ(_stricmp("DEFPOINTS", "defpoints"), 0);
    EXPECT_NE(_strnicmp("AM_7", "am_8", 4), 0);
}

TEST(WinCrt, SystemMessageTexts) {
    wchar_t buf[128];
    EXPECT_GT(FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                             ERROR_ACCESS_DENIED, 0, buf, 128, nullptr),
              0u);
    EXPECT_STREQ(buf, L"Access is denied.\r\n");
    // With ALLOCATE_BUFFER the buffer argument is the address of this pointer, hence the cast; the
    // caller frees the text with LocalFree.
    LPWSTR text = nullptr;
    EXPECT_GT(FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_ALLOCATE_BUFFER, nullptr, 123456, 0,
                             reinterpret_cast<LPWSTR>(&text), 0, nullptr),
              0u);
    ASSERT_NE(text, nullptr);
    EXPECT_NE(std::wstring(text).find(L"123456"), std::wstring::npos);
    LocalFree(text);
}

} // namespace
