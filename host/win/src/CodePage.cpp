/*
 * Converts between code page 1252, UTF-8, UTF-16 and wide text, folds case for name comparison,
 * and puts the Win32 functions of the same purpose on top. The code relies on the 32-bit wchar_t
 * of Linux: one wchar_t holds a whole code point, so surrogate pairs appear only at the UTF-16
 * conversions. The converters in namespace win do not fail; they substitute '?' or U+FFFD for what
 * they cannot represent. The global functions check their arguments, turn pointer and count into a
 * view, call a converter or comparison, and report failure as 0 with SetLastError. Nothing here
 * keeps state between calls.
 */
#include "win/CodePage.h"
#include "win/TextCodec.h"

#include <cstring>
#include <cwchar>

namespace win {

namespace {

// Code page 1252 bytes 0x80..0x9F; the rest of the page equals Latin-1.
constexpr char16_t kCp1252High[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                      0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

constexpr wchar_t kReplacement = 0xFFFD;

// Takes an unsigned char because the table index and the Latin-1 cast both need 0..255; a signed
// char above 0x7F would arrive negative.
wchar_t ByteToWide(unsigned char b) {
    if (b >= 0x80 && b < 0xA0) {
        return static_cast<wchar_t>(kCp1252High[b - 0x80]);
    }
    return static_cast<wchar_t>(b);
}

// The code page 1252 byte of a character, or -1.
int WideToByte(wchar_t c) {
    // wchar_t is signed on Linux, hence the test against 0: a negative value must not pass as
    // ASCII. U+0080..U+009F are left to the table, since most of those bytes mean another
    // character.
    if ((c >= 0 && c < 0x80) || (c >= 0xA0 && c <= 0xFF)) {
        return static_cast<int>(c);
    }
    // Reverse lookup by scanning: U+2122 stands at index 25, so it gives 0x80 + 25 = 0x99. The
    // five unassigned bytes hold their own value in the table and so survive a round trip, while
    // U+0080 is not in it and gives -1.
    for (int i = 0; i < 32; ++i) {
        if (static_cast<wchar_t>(kCp1252High[i]) == c) {
            return 0x80 + i;
        }
    }
    return -1;
}

bool IsUtf8Page(UINT codePage) {
    return codePage == CP_UTF8;
}
// The OEM and thread code pages are treated as 1252 too, so console text and file text convert
// alike.
bool IsAnsiPage(UINT codePage) {
    return codePage == CP_ACP || codePage == CP_OEMCP || codePage == CP_THREAD_ACP ||
           codePage == kAnsiCodePage;
}

} // namespace

std::wstring Cp1252ToWide(std::string_view bytes) {
    std::wstring out;
    out.reserve(bytes.size());
    for (char ch : bytes) {
        out.push_back(ByteToWide(static_cast<unsigned char>(ch)));
    }
    return out;
}

std::string WideToCp1252(std::wstring_view text, bool* usedDefault) {
    std::string out;
    out.reserve(text.size());
    bool replaced = false;
    for (wchar_t c : text) {
        int b = WideToByte(c);
        if (b < 0) {
            replaced = true;
            b = '?';
        }
        out.push_back(static_cast<char>(b));
    }
    if (usedDefault) {
        *usedDefault = replaced;
    }
    return out;
}

// Strict decoder: overlong forms, surrogates and values above U+10FFFF are rejected as well as
// broken sequences. Example: E2 82 AC starts with cp = 2, becomes 0x82 after the second byte and
// 0x20AC after the third.
std::wstring Utf8ToWide(std::string_view bytes) {
    std::wstring out;
    out.reserve(bytes.size());
    std::size_t i = 0;
    const std::size_t n = bytes.size();
    while (i < n) {
        const auto b0 = static_cast<unsigned char>(bytes[i]);
        if (b0 < 0x80) {
            out.push_back(static_cast<wchar_t>(b0));
            ++i;
            continue;
        }
        std::size_t len = 0;
        char32_t cp = 0;
        char32_t min = 0;
        // 0xC0 and 0xC1 could only begin overlong forms of ASCII, and 0xF5 upwards only values
        // beyond Unicode. They match no branch, as stray continuation bytes do, and leave len at
        // 0, which marks the sequence invalid.
        if (b0 >= 0xC2 && b0 <= 0xDF) {
            len = 2;
            cp = b0 & 0x1F;
            min = 0x80;
        } else if (b0 >= 0xE0 && b0 <= 0xEF) {
            len = 3;
            cp = b0 & 0x0F;
            min = 0x800;
        } else if (b0 >= 0xF0 && b0 <= 0xF4) {
            len = 4;
            cp = b0 & 0x07;
            min = 0x10000;
        }
        // Comparing with n - i keeps the loop below from reading past the end when the text stops
        // inside a sequence.
        bool ok = len != 0 && len <= n - i;
        for (std::size_t k = 1; ok && k < len; ++k) {
            const auto bk = static_cast<unsigned char>(bytes[i + k]);
            if ((bk & 0xC0) != 0x80) {
                ok = false;
            } else {
                cp = (cp << 6) | (bk & 0x3F);
            }
        }
        // The lead byte alone cannot rule these out: E0 80 80 decodes to 0, below the minimum
        // 0x800 for three bytes, and F4 90 80 80 to 0x110000.
        if (ok && (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))) {
            ok = false;
        }
        if (ok) {
            out.push_back(static_cast<wchar_t>(cp));
            i += len;
        } else {
            // Only one byte is skipped, so decoding resumes at the very next byte and a valid
            // character after a broken lead is not lost. A cut-off E2 82 therefore yields two
            // U+FFFD, one for each byte.
            out.push_back(kReplacement);
            ++i;
        }
    }
    return out;
}

std::string WideToUtf8(std::wstring_view text) {
    std::string out;
    out.reserve(text.size());
    for (wchar_t wc : text) {
        // The unsigned cast turns a negative wchar_t into a huge value, which the range check then
        // replaces.
        auto cp = static_cast<char32_t>(wc);
        if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            cp = kReplacement;
        }
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}

std::u16string WideToUtf16(std::wstring_view text) {
    std::u16string out;
    out.reserve(text.size());
    for (wchar_t wc : text) {
        const auto cp = static_cast<char32_t>(wc);
        if (cp >= 0x10000 && cp <= 0x10FFFF) {
            // The 20 bits left after subtracting 0x10000 are split in halves: U+1F600 gives v =
            // 0xF600, hence 0xD800 + 0x3D = 0xD83D and 0xDC00 + 0x200 = 0xDE00.
            const char32_t v = cp - 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (v >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (v & 0x3FF)));
        } else if (cp > 0x10FFFF) {
            out.push_back(static_cast<char16_t>(kReplacement));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
    }
    return out;
}

std::wstring Utf16ToWide(std::u16string_view units) {
    std::wstring out;
    out.reserve(units.size());
    for (std::size_t i = 0; i < units.size(); ++i) {
        const char16_t u = units[i];
        // A pair is joined only when a high unit is directly followed by a low one; the bound on i
        // + 1 is tested before that unit is read. D83D DE00 gives 0x10000 + 0xF400 + 0x200 =
        // 0x1F600.
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
            units[i + 1] <= 0xDFFF) {
            const char32_t cp =
                0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (units[i + 1] - 0xDC00);
            out.push_back(static_cast<wchar_t>(cp));
            ++i;
        } else {
            out.push_back(static_cast<wchar_t>(u));
        }
    }
    return out;
}

// Maps one character to exactly one character, so folding never changes a text's length;
// EqualNoCase depends on that when it compares sizes first.
wchar_t FoldUpper(wchar_t c) {
    if (c < 0x80) {
        return (c >= L'a' && c <= L'z') ? static_cast<wchar_t>(c - 0x20) : c;
    }
    // 0xF7 is the division sign; subtracting 0x20 would turn it into the multiplication sign 0xD7.
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) {
        return static_cast<wchar_t>(c - 0x20);
    }
    if (c == 0xFF) {
        return 0x178;
    }
    // In these ranges the capital is even and its small letter the next odd code: 0x101 becomes
    // 0x100. The gaps are deliberate boundaries: 0x130 and 0x131 do not form such a pair, and from
    // 0x139 the parity flips.
    if ((c >= 0x100 && c <= 0x12F) || (c >= 0x132 && c <= 0x137) || (c >= 0x14A && c <= 0x177)) {
        return (c & 1) ? static_cast<wchar_t>(c - 1) : c;
    }
    // Here the capital is odd and the small letter even: 0x17A becomes 0x179.
    if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) {
        return (c & 1) ? c : static_cast<wchar_t>(c - 1);
    }
    if (c >= 0x3B1 && c <= 0x3C9) {
        // Final sigma 0x3C2 shares the capital 0x3A3 with the ordinary sigma 0x3C3; the plain
        // offset would give the unassigned 0x3A2.
        return c == 0x3C2 ? static_cast<wchar_t>(0x3A3) : static_cast<wchar_t>(c - 0x20);
    }
    if (c >= 0x430 && c <= 0x44F) {
        return static_cast<wchar_t>(c - 0x20);
    }
    if (c >= 0x450 && c <= 0x45F) {
        return static_cast<wchar_t>(c - 0x50);
    }
    return c;
}

std::wstring FoldUpper(std::wstring_view text) {
    std::wstring out(text);
    for (wchar_t& c : out) {
        c = FoldUpper(c);
    }
    return out;
}

int CompareNoCase(std::wstring_view a, std::wstring_view b) {
    const std::size_t n = a.size() < b.size() ? a.size() : b.size();
    for (std::size_t i = 0; i < n; ++i) {
        const auto ca = static_cast<std::uint32_t>(FoldUpper(a[i]));
        const auto cb = static_cast<std::uint32_t>(FoldUpper(b[i]));
        if (ca != cb) {
            return ca < cb ? -1 : 1;
        }
    }
    // With equal folded text up to the shorter length, the shorter one sorts first, so "AB" comes
    // before "abc".
    if (a.size() == b.size()) {
        return 0;
    }
    return a.size() < b.size() ? -1 : 1;
}

bool EqualNoCase(std::wstring_view a, std::wstring_view b) {
    return a.size() == b.size() && CompareNoCase(a, b) == 0;
}

} // namespace win

int CompareStringOrdinal(LPCWSTR lpString1, int cchCount1, LPCWSTR lpString2, int cchCount2,
                         BOOL bIgnoreCase) {
    // Counts below -1 and a bIgnoreCase other than exactly TRUE or FALSE are errors. The result 0
    // means failure, so equality is reported as CSTR_EQUAL and callers must not test for 0.
    if (!lpString1 || !lpString2 || cchCount1 < -1 || cchCount2 < -1 ||
        (bIgnoreCase != TRUE && bIgnoreCase != FALSE)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // A count of -1 measures up to the terminator; an explicit count is taken as given, so
    // embedded NULs take part in the comparison.
    const std::wstring_view a(lpString1,
                              cchCount1 < 0 ? std::wcslen(lpString1) : static_cast<std::size_t>(cchCount1));
    const std::wstring_view b(lpString2,
                              cchCount2 < 0 ? std::wcslen(lpString2) : static_cast<std::size_t>(cchCount2));
    const int order = bIgnoreCase ? win::CompareNoCase(a, b) : a.compare(b);
    return order < 0 ? CSTR_LESS_THAN : (order > 0 ? CSTR_GREATER_THAN : CSTR_EQUAL);
}

UINT GetACP() {
    return win::kAnsiCodePage;
}

// The flags are ignored: malformed UTF-8 becomes U+FFFD and does not make the call fail.
int MultiByteToWideChar(UINT CodePage, DWORD /*dwFlags*/, LPCSTR lpMultiByteStr, int cbMultiByte,
                        LPWSTR lpWideCharStr, int cchWideChar) {
    if (!lpMultiByteStr || cbMultiByte == 0 || cchWideChar < 0 || (cchWideChar > 0 && !lpWideCharStr)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (!win::IsUtf8Page(CodePage) && !win::IsAnsiPage(CodePage)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // With a negative count the terminator is converted too and counted in the result: "ab" gives
    // 3. With an explicit count no terminator is added, so the output is terminated only if the
    // input included one.
    const std::size_t len =
        cbMultiByte < 0 ? std::strlen(lpMultiByteStr) + 1 : static_cast<std::size_t>(cbMultiByte);
    const std::string_view in(lpMultiByteStr, len);
    const std::wstring out = win::IsUtf8Page(CodePage) ? win::Utf8ToWide(in) : win::Cp1252ToWide(in);
    // A zero-sized buffer asks for the length needed, in characters, and nothing is written.
    if (cchWideChar == 0) {
        return static_cast<int>(out.size());
    }
    // Checked before copying, so a buffer that is too small is left untouched.
    if (out.size() > static_cast<std::size_t>(cchWideChar)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::copy(out.begin(), out.end(), lpWideCharStr);
    return static_cast<int>(out.size());
}

int WideCharToMultiByte(UINT CodePage, DWORD /*dwFlags*/, LPCWSTR lpWideCharStr, int cchWideChar,
                        LPSTR lpMultiByteStr, int cbMultiByte, LPCSTR lpDefaultChar,
                        LPBOOL lpUsedDefaultChar) {
    if (!lpWideCharStr || cchWideChar == 0 || cbMultiByte < 0 || (cbMultiByte > 0 && !lpMultiByteStr)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const bool utf8 = win::IsUtf8Page(CodePage);
    if (!utf8 && !win::IsAnsiPage(CodePage)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const std::size_t len =
        cchWideChar < 0 ? std::wcslen(lpWideCharStr) + 1 : static_cast<std::size_t>(cchWideChar);
    const std::wstring_view in(lpWideCharStr, len);
    std::string out;
    // Stays false for UTF-8, even where WideToUtf8 put U+FFFD for a surrogate.
    bool usedDefault = false;
    if (utf8) {
        out = win::WideToUtf8(in);
    } else {
        out = win::WideToCp1252(in, &usedDefault);
        if (usedDefault && lpDefaultChar && *lpDefaultChar) {
            // Put the caller's default character where '?' stood for an unmappable one.
            out.clear();
            // Converting one character at a time tells a replaced character from a real '?' in the
            // input: with '*' as default, '?' stays '?' and U+03A9 becomes '*'. Only the first
            // byte of lpDefaultChar is used, so the length does not change.
            for (wchar_t c : in) {
                bool one = false;
                const std::string b = win::WideToCp1252(std::wstring_view(&c, 1), &one);
                out += one ? std::string(1, *lpDefaultChar) : b;
            }
        }
    }
    // Set before the size checks, so the caller also gets it from a length query or when the
    // buffer turns out too small.
    if (lpUsedDefaultChar) {
        *lpUsedDefaultChar = usedDefault ? TRUE : FALSE;
    }
    if (cbMultiByte == 0) {
        return static_cast<int>(out.size());
    }
    if (out.size() > static_cast<std::size_t>(cbMultiByte)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::memcpy(lpMultiByteStr, out.data(), out.size());
    return static_cast<int>(out.size());
}
