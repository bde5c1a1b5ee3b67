#include "PrintfFormat.h"

#include <locale.h>

#include <cstdio>
#include <vector>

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

bool FormatValue(std::string_view format, FormatKind kind, std::int64_t integer, double real,
                 std::string& out) {
    // The format as the C library will see it: texts and "%%" as they stand,
    // the one conversion rebuilt with the length modifier of the argument passed.
    std::string safe;
    bool wide = false;
    char conversion = 0;
    int conversions = 0;
    for (std::size_t i = 0; i < format.size(); ++i) {
        const char c = format[i];
        if (c != '%') {
            safe.push_back(c);
            continue;
        }
        if (i + 1 < format.size() && format[i + 1] == '%') {
            safe += "%%";
            ++i;
            continue;
        }
        std::string conv = "%";
        ++i;
        while (i < format.size() && std::string_view("-+ #0").find(format[i]) != std::string_view::npos)
            conv.push_back(format[i++]);
        int digits = 0;
        while (i < format.size() && IsDigit(format[i])) {
            if (++digits > kMaxDigits) return false;
            conv.push_back(format[i++]);
        }
        if (i < format.size() && format[i] == '.') {
            conv.push_back(format[i++]);
            digits = 0;
            while (i < format.size() && IsDigit(format[i])) {
                if (++digits > kMaxDigits) return false;
                conv.push_back(format[i++]);
            }
        }
        // Length modifiers: the value passed decides the one actually used.
        wide = false;
        if (format.substr(i, 3) == "I64") {
            wide = true;
            i += 3;
        } else if (format.substr(i, 2) == "ll") {
            wide = true;
            i += 2;
        } else if (format.substr(i, 2) == "hh") {
            i += 2;
        } else if (i < format.size() && (format[i] == 'l' || format[i] == 'h' || format[i] == 'L')) {
            ++i;
        }
        if (i >= format.size()) return false;
        conversion = format[i];
        const bool isInteger = std::string_view("diuoxXc").find(conversion) != std::string_view::npos;
        const bool isReal = std::string_view("fFeEgGaA").find(conversion) != std::string_view::npos;
        if (!(kind == FormatKind::kInteger ? isInteger : isReal)) return false;
        if (++conversions > 1) return false;
        if (kind == FormatKind::kInteger && wide && conversion != 'c') conv += "ll";
        conv.push_back(conversion);
        safe += conv;
    }
    if (conversions != 1) return false;

    CLocaleScope cLocale;
    auto print = [&](char* buf, std::size_t size) {
        if (kind == FormatKind::kReal) return std::snprintf(buf, size, safe.c_str(), real);
        const bool isSigned = conversion == 'd' || conversion == 'i' || conversion == 'c';
        if (wide && conversion != 'c') {
            return isSigned
                       ? std::snprintf(buf, size, safe.c_str(), static_cast<long long>(integer))
                       : std::snprintf(buf, size, safe.c_str(), static_cast<unsigned long long>(integer));
        }
        const auto low = static_cast<std::uint32_t>(integer);
        return isSigned
                   ? std::snprintf(buf, size, safe.c_str(), static_cast<int>(static_cast<std::int32_t>(low)))
                   : std::snprintf(buf, size, safe.c_str(), static_cast<unsigned>(low));
    };
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#pragma GCC diagnostic ignored "-Wformat-security"
#endif
    const int n = print(nullptr, 0);
    if (n < 0) return false;
    std::vector<char> buf(static_cast<std::size_t>(n) + 1);
    print(buf.data(), buf.size());
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif
    out.assign(buf.data(), static_cast<std::size_t>(n));
    return true;
}

} // namespace f83
