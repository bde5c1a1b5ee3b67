#include "PrintfFormat.h"

#include <locale.h>

#include <cstdio>

namespace f83 {

namespace {

constexpr int kMaxDigits = 4; // width and precision up to 9999

locale_t CLocale() {
    static const locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return loc;
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

} // namespace

CLocaleScope::CLocaleScope() {
    if (const locale_t loc = CLocale()) m_previous = uselocale(loc);
}

CLocaleScope::~CLocaleScope() {
    if (m_previous) uselocale(static_cast<locale_t>(m_previous));
}

bool CheckFormat(std::string_view format, FormatKind kind, char* scratch, std::size_t scratchSize,
                 CheckedFormat& checked) {
    // Texts and "%%" as they stand, the one conversion rebuilt with the
    // length modifier of the argument passed.
    if (scratchSize < format.size() + kFormatGrowth + 1) return false;
    std::size_t n = 0;
    auto put = [&](char c) { scratch[n++] = c; };
    bool wide = false;
    char conversion = 0;
    int conversions = 0;
    for (std::size_t i = 0; i < format.size(); ++i) {
        const char c = format[i];
        if (c != '%') {
            put(c);
            continue;
        }
        if (i + 1 < format.size() && format[i + 1] == '%') {
            put('%');
            put('%');
            ++i;
            continue;
        }
        put('%');
        ++i;
        while (i < format.size() && std::string_view("-+ #0").find(format[i]) != std::string_view::npos)
            put(format[i++]);
        int digits = 0;
        while (i < format.size() && IsDigit(format[i])) {
            if (++digits > kMaxDigits) return false;
            put(format[i++]);
        }
        if (i < format.size() && format[i] == '.') {
            put(format[i++]);
            digits = 0;
            while (i < format.size() && IsDigit(format[i])) {
                if (++digits > kMaxDigits) return false;
                put(format[i++]);
            }
        }
        // Length modifiers: 64-bit ones decide how the value is passed; "h"
        // and "hh" narrow a 32-bit value as the C library does.
        wide = false;
        std::string_view narrow;
        if (format.substr(i, 3) == "I64") {
            wide = true;
            i += 3;
        } else if (format.substr(i, 2) == "ll") {
            wide = true;
            i += 2;
        } else if (format.substr(i, 2) == "hh") {
            narrow = "hh";
            i += 2;
        } else if (i < format.size() && format[i] == 'h') {
            narrow = "h";
            ++i;
        } else if (i < format.size() && (format[i] == 'l' || format[i] == 'L')) {
            ++i;
        }
        if (i >= format.size()) return false;
        conversion = format[i];
        const bool isInteger = std::string_view("diuoxXc").find(conversion) != std::string_view::npos;
        const bool isReal = std::string_view("fFeEgGaA").find(conversion) != std::string_view::npos;
        if (!(kind == FormatKind::kInteger ? isInteger : isReal)) return false;
        if (++conversions > 1) return false;
        if (kind == FormatKind::kInteger && conversion != 'c') {
            if (wide) {
                put('l');
                put('l');
            } else {
                for (const char m : narrow)
                    put(m);
            }
        }
        put(conversion);
    }
    if (conversions != 1) return false;
    scratch[n] = 0;
    checked.text = scratch;
    checked.kind = kind;
    checked.conversion = conversion;
    checked.wide = wide;
    return true;
}

int PrintValue(const CheckedFormat& format, std::int64_t integer, double real, char* out, std::size_t size) {
    CLocaleScope cLocale;
    // The format is the Forth program's own text, but CheckFormat above has
    // let through exactly one conversion whose kind matches the one argument
    // passed here: the compiler cannot see that check, so its warnings about
    // a format that is not a literal say nothing of this call.
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#pragma GCC diagnostic ignored "-Wformat-security"
#endif
    const char* f = format.text;
    if (format.kind == FormatKind::kReal) return std::snprintf(out, size, f, real);
    const char c = format.conversion;
    const bool isSigned = c == 'd' || c == 'i' || c == 'c';
    if (format.wide && c != 'c') {
        return isSigned ? std::snprintf(out, size, f, static_cast<long long>(integer))
                        : std::snprintf(out, size, f, static_cast<unsigned long long>(integer));
    }
    const auto low = static_cast<std::uint32_t>(integer);
    return isSigned ? std::snprintf(out, size, f, static_cast<int>(static_cast<std::int32_t>(low)))
                    : std::snprintf(out, size, f, static_cast<unsigned>(low));
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif
}

} // namespace f83
