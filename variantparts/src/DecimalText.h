// Decimal numbers in texts, read the same way whatever the locale: a point is
// the decimal separator; no hexadecimal, infinity or NaN forms.
#pragma once

#include <string_view>

namespace kmd {

// An ASCII decimal digit (no other script's digits).
inline bool IsDigit(wchar_t c) {
    return c >= L'0' && c <= L'9';
}

// The standard decimal conversion: leading white space, then the longest
// leading decimal number; 0 when there is none. Too large magnitudes give
// +-infinity, too small ones 0.
double LeadingDecimal(std::wstring_view text);

// True when the whole text is one decimal number: optional sign, digits with
// an optional point (at least one digit), optional exponent with digits.
bool WholeDecimal(std::wstring_view text, double& value);

} // namespace kmd
