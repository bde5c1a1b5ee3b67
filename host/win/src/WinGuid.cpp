/*
 * Writes a GUID as braced upper-case text and reads such text back, with or without braces and in
 * either letter case. ParseGuid checks the whole text before it converts any of it, so bad input
 * gives nullopt and no half-filled GUID.
 */
#include "win/WinGuid.h"
#include "win/GuidText.h"

namespace win {

namespace {

int HexValue(wchar_t c) {
    if (c >= L'0' && c <= L'9') return c - L'0';
    if (c >= L'a' && c <= L'f') return c - L'a' + 10;
    if (c >= L'A' && c <= L'F') return c - L'A' + 10;
    return -1;
}

} // namespace

std::wstring GuidText(const GUID& g) {
    static const wchar_t* digits = L"0123456789ABCDEF";
    std::wstring out = L"{";
    // Appends the low n hex digits of v, highest first and with leading zeros: put(0x1A, 4) adds
    // 001A.
    auto put = [&](unsigned long long v, int n) {
        for (int i = n - 1; i >= 0; --i) {
            out += digits[(v >> (4 * i)) & 0xF];
        }
    };
    put(g.Data1, 8);
    out += L'-';
    put(g.Data2, 4);
    out += L'-';
    put(g.Data3, 4);
    out += L'-';
    put(g.Data4[0], 2);
    put(g.Data4[1], 2);
    out += L'-';
    for (int i = 2; i < 8; ++i) {
        put(g.Data4[i], 2);
    }
    out += L'}';
    return out;
}

std::optional<GUID> ParseGuid(std::wstring_view t) {
    // Braces come off only as a pair; a lone one leaves 37 characters, which the next check
    // refuses.
    if (t.size() == 38 && t.front() == L'{' && t.back() == L'}') {
        t = t.substr(1, 36);
    }
    if (t.size() != 36 || t[8] != L'-' || t[13] != L'-' || t[18] != L'-' || t[23] != L'-') {
        return std::nullopt;
    }
    // Thirty-two hex digits with the four dashes at their places, nothing else.
    std::wstring hex;
    for (std::size_t i = 0; i < t.size(); ++i) {
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            continue;
        }
        if (HexValue(t[i]) < 0) {
            return std::nullopt;
        }
        hex += t[i];
    }
    auto take = [&](std::size_t at, int n) {
        unsigned long long v = 0;
        for (int i = 0; i < n; ++i) {
            // Only checked digits are in hex, so HexValue cannot give -1 here.
            v = (v << 4) | static_cast<unsigned>(HexValue(hex[at + static_cast<std::size_t>(i)]));
        }
        return v;
    };
    GUID g{};
    g.Data1 = static_cast<DWORD>(take(0, 8));
    g.Data2 = static_cast<WORD>(take(8, 4));
    g.Data3 = static_cast<WORD>(take(12, 4));
    for (std::size_t i = 0; i < 8; ++i) {
        // Data4 starts after 8 + 4 + 4 digits: i = 1 reads digits 18 and 19.
        g.Data4[i] = static_cast<BYTE>(take(16 + 2 * i, 2));
    }
    return g;
}

} // namespace win
