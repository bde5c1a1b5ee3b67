/*
 * Text helpers for the ed code: case folding and UTF-8 conversion are handed to win, output goes
 * to the current session, and numbers are turned into wide text and back with to_chars and
 * from_chars, which ignore the locale. Both parsers return false on failure and accept a number
 * only when it uses up the whole string.
 */
#include "ed/EdText.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cwchar>

#include "ed/EdSession.h"
#include "win/CodePage.h"
#include "win/TextCodec.h"

namespace ed {

std::wstring upper(const std::wstring& s) {
    return win::FoldUpper(s);
}
std::string toUtf8(const std::wstring& s) {
    return win::WideToUtf8(s);
}
std::wstring fromUtf8(const std::string& s) {
    return win::Utf8ToWide(s);
}

void print(const std::wstring& text) {
    session().output(text);
}

std::wstring formatReal(double v) {
    if (v == 0) v = 0; // no "-0"
    char buf[64];
    // Without a precision, to_chars writes the shortest digits that read back as the same double,
    // so 0.1 gives "0.1", well within 64 characters.
    auto res = std::to_chars(buf, buf + sizeof buf, v);
    return std::wstring(buf, res.ptr);
}

bool parseReal(const std::wstring& s, double& out) {
    if (s.empty() || s.size() > 60) return false;
    std::string n;
    for (wchar_t c : s) {
        if (c > 127) return false;
        n.push_back(static_cast<char>(c));
    }
    const char* b = n.data();
    const char* e = b + n.size();
    // from_chars rejects a leading plus, so it is skipped here.
    if (*b == '+') ++b;
    // from_chars does not take ".5" style leading points on every library:
    // handle an optional sign and a leading point explicitly.
    std::string fixed;
    bool neg = false;
    if (b < e && *b == '-') {
        neg = true;
        ++b;
    }
    if (b < e && *b == '.') fixed = "0";
    fixed.append(b, e);
    if (fixed.empty()) return false;
    double v = 0;
    auto res = std::from_chars(fixed.data(), fixed.data() + fixed.size(), v);
    if (res.ec != std::errc() || res.ptr != fixed.data() + fixed.size()) return false;
    out = neg ? -v : v;
    // from_chars also reads "inf" and "nan"; they fail here after out has been written, so use out
    // only on true.
    return std::isfinite(out);
}

bool parseInt(const std::wstring& s, long& out) {
    if (s.empty() || s.size() > 20) return false;
    std::string n;
    for (wchar_t c : s) {
        if (c > 127) return false;
        n.push_back(static_cast<char>(c));
    }
    const char* b = n.data();
    if (*b == '+') ++b;
    long v = 0;
    auto res = std::from_chars(b, n.data() + n.size(), v);
    if (res.ec != std::errc() || res.ptr != n.data() + n.size()) return false;
    out = v;
    return true;
}

} // namespace ed
