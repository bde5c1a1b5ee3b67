/*
 * Provides integer parsing for wide strings and case-insensitive comparison for wide and narrow
 * ones. Both conversions share one clamping parser and differ only in their bounds. The
 * comparisons without a count call the counted ones with the largest size_t, so a difference or
 * the terminator ends them.
 */
#include "win/WinCrt.h"

#include <climits>
#include <cstdint>

#include "win/CodePage.h"
#include "win/TextCodec.h"

namespace {

// Parsing stops at the first non-digit: L" -12x" gives -12, and null or text without digits gives
// 0.
long long ParseDecimal(const wchar_t* s, long long min, long long max) {
    if (!s) {
        return 0;
    }
    while (*s == L' ' || (*s >= L'\t' && *s <= L'\r')) {
        ++s;
    }
    bool negative = false;
    if (*s == L'+' || *s == L'-') {
        negative = *s == L'-';
        ++s;
    }
    long long value = 0;
    for (; *s >= L'0' && *s <= L'9'; ++s) {
        value = value * 10 + (*s - L'0');
        if (value > max + 1LL) {
            value = max + 1LL; // saturate; keeps the loop free of overflow
        }
    }
    // The cap of max + 1 lets "-2147483648" reach INT_MIN exactly, while "99999999999" is held at
    // 2147483648 and then clamped to 2147483647.
    value = negative ? -value : value;
    return value < min ? min : (value > max ? max : value);
}

int AsciiLower(unsigned char c) {
    return (c >= 'A' && c <= 'Z') ? c + 32 : c;
}

// The platform's C runtime compares lower-case forms: '_' sorts before letters.
std::int64_t FoldLower(wchar_t c) {
    const wchar_t up = win::FoldUpper(c);
    return (up >= L'A' && up <= L'Z') ? up + 32 : up;
}

} // namespace

int _wtoi(const wchar_t* str) {
    return static_cast<int>(ParseDecimal(str, INT_MIN, INT_MAX));
}

long _wtol(const wchar_t* str) {
    // The platform's long has 32 bits.
    return static_cast<long>(ParseDecimal(str, INT32_MIN, INT32_MAX));
}

int _wcsicmp(const wchar_t* a, const wchar_t* b) {
    return _wcsnicmp(a, b, static_cast<std::size_t>(-1));
}

int _wcsnicmp(const wchar_t* a, const wchar_t* b, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        const std::int64_t ca = FoldLower(a[i]);
        const std::int64_t cb = FoldLower(b[i]);
        // Equal zeros end the scan with 0, so nothing past the terminators is read.
        if (ca != cb || ca == 0) {
            return ca < cb ? -1 : (ca > cb ? 1 : 0);
        }
    }
    return 0;
}

int _stricmp(const char* a, const char* b) {
    return _strnicmp(a, b, static_cast<std::size_t>(-1));
}

int _strnicmp(const char* a, const char* b, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        // Without the unsigned cast, byte 0xE9 could turn negative and sort before ASCII instead
        // of as 233.
        const int ca = AsciiLower(static_cast<unsigned char>(a[i]));
        const int cb = AsciiLower(static_cast<unsigned char>(b[i]));
        if (ca != cb || ca == 0) {
            return ca - cb;
        }
    }
    return 0;
}
