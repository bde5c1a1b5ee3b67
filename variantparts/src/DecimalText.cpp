/*
 * Turns decimal text into double in two steps: DecimalEnd marks how far a number reaches, and
 * Convert hands just that stretch to std::from_chars, which ignores the locale. LeadingDecimal
 * accepts text after the number, WholeDecimal does not.
 */
#include "DecimalText.h"

#include <charconv>
#include <limits>
#include <string>

namespace kmd {

namespace {

// End of the longest decimal number that starts at `begin`; `begin` when none.
std::size_t DecimalEnd(std::wstring_view s, std::size_t begin) {
    std::size_t i = begin;
    if (i < s.size() && (s[i] == L'+' || s[i] == L'-')) ++i;
    std::size_t digits = 0;
    while (i < s.size() && IsDigit(s[i]))
        ++i, ++digits;
    if (i < s.size() && s[i] == L'.') {
        ++i;
        while (i < s.size() && IsDigit(s[i]))
            ++i, ++digits;
    }
    // A lone sign or point is no number, so not even the sign is taken.
    if (digits == 0) return begin;
    // The exponent counts only if a digit follows: "12.5e+" ends after "12.5", at index 4.
    if (i < s.size() && (s[i] == L'e' || s[i] == L'E')) {
        std::size_t j = i + 1;
        if (j < s.size() && (s[j] == L'+' || s[j] == L'-')) ++j;
        if (j < s.size() && IsDigit(s[j])) {
            while (j < s.size() && IsDigit(s[j]))
                ++j;
            i = j;
        }
    }
    return i;
}

// Expects a stretch accepted by DecimalEnd, so each character is ASCII and survives the cast. The
// sign is kept apart because from_chars rejects a leading plus.
double Convert(std::wstring_view number) {
    std::string ascii;
    ascii.reserve(number.size());
    bool negative = false;
    std::size_t i = 0;
    if (!number.empty() && (number[0] == L'+' || number[0] == L'-')) {
        negative = number[0] == L'-';
        i = 1;
    }
    for (; i < number.size(); ++i)
        ascii.push_back(static_cast<char>(number[i]));
    double value = 0.0;
    const auto [ptr, ec] =
        std::from_chars(ascii.data(), ascii.data() + ascii.size(), value, std::chars_format::general);
    (void)ptr;
    if (ec == std::errc::result_out_of_range) {
        // Tell overflow from underflow by the exponent's sign.
        const auto e = ascii.find_first_of("eE");
        const bool tiny = e != std::string::npos && e + 1 < ascii.size() && ascii[e + 1] == '-';
        value = tiny ? 0.0 : std::numeric_limits<double>::infinity();
    } else if (ec != std::errc()) {
        value = 0.0;
    }
    return negative ? -value : value;
}

} // namespace

double LeadingDecimal(std::wstring_view text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == L' ' || (text[i] >= L'\t' && text[i] <= L'\r')))
        ++i;
    const std::size_t end = DecimalEnd(text, i);
    if (end == i) return 0.0;
    return Convert(text.substr(i, end - i));
}

// Leading blanks make this false, unlike in LeadingDecimal; `value` is then left untouched.
bool WholeDecimal(std::wstring_view text, double& value) {
    if (text.empty() || DecimalEnd(text, 0) != text.size()) return false;
    value = Convert(text);
    return true;
}

} // namespace kmd
