/*
 * Turns numbers into wide text with std::to_chars, which ignores the locale, and copies text into
 * caller buffers.
 */
#include "cvacaddb/CvFormat.h"

#include <charconv>

namespace {
std::wstring Widen(const char* first, const char* last) {
    return std::wstring(first, last);
}
} // namespace

std::wstring CvFormatFixed(double v, int precision) {
    // Large enough for any double in fixed notation with two decimals.
    char buf[400];
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, precision);
    // 1e300 with precision 200 needs 502 characters, more than buf holds, and falls back to six
    // significant digits.
    if (r.ec != std::errc()) return CvFormatShort(v);
    return Widen(buf, r.ptr);
}

std::wstring CvFormatInt(long long v) {
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return Widen(buf, r.ptr);
}

std::wstring CvFormatShort(double v) {
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 6);
    return r.ec == std::errc() ? Widen(buf, r.ptr) : std::wstring();
}

// Text that does not fit is refused, not cut, and buf stays untouched: len 4 takes "abc" but not
// "abcd".
bool CvCopyText(wchar_t* buf, std::size_t len, const std::wstring& text) {
    if (!buf || len == 0 || text.size() >= len) return false;
    text.copy(buf, text.size());
    buf[text.size()] = L'\0';
    return true;
}
