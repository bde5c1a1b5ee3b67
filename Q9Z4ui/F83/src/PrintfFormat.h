// printf-style formats taken from script text (STRFORM, FSTRFORM): only a
// format with exactly one conversion of the expected kind is used, so a
// script can never make the formatter read arguments that are not there.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace f83 {

enum class FormatKind { kInteger, kReal };

// Formats the value; false when the format is not accepted.
bool FormatValue(std::string_view format, FormatKind kind, std::int64_t integer, double real,
                 std::string& out);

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
