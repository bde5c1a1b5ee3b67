// printf-style formats taken from script text (STRFORM, FSTRFORM): only a
// format with exactly one conversion of the expected kind is used, so a
// script can never make the formatter read arguments that are not there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace f83 {

enum class FormatKind { kInteger, kReal };

// The most a checked format grows by: the length modifier put in front of
// its one conversion.
inline constexpr std::size_t kFormatGrowth = 2;

// A format checked and rebuilt as the C library will see it.
struct CheckedFormat {
    const char* text = nullptr; // null-terminated, in the caller's scratch
    FormatKind kind = FormatKind::kInteger;
    char conversion = 0;
    bool wide = false; // the value passed as 64 bits
};

// Checks the format and rebuilds it into scratch, which must hold at least
// format.size() + kFormatGrowth + 1 bytes; false when the format is not
// accepted. Allocates nothing.
bool CheckFormat(std::string_view format, FormatKind kind, char* scratch, std::size_t scratchSize,
                 CheckedFormat& checked);

// Formats the value as snprintf does: writes at most size - 1 characters and
// a terminator (nothing when size is 0) and returns the length of the whole
// result, or a negative number on failure.
int PrintValue(const CheckedFormat& format, std::int64_t integer, double real, char* out, std::size_t size);

// Runs the C library's number conversions with the "C" locale, whatever the
// host has set, so that the decimal point is always ".".
class CLocaleScope {
public:
    CLocaleScope();
    ~CLocaleScope();
    CLocaleScope(const CLocaleScope&) = delete;
    CLocaleScope& operator=(const CLocaleScope&) = delete;

private:
    void* m_previous = nullptr;
};

} // namespace f83
