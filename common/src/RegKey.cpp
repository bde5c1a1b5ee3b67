/*
 * Opens and creates registry keys, and reads and writes text values in them. RegKey holds one
 * handle at a time; QueryText and SetText take a bare HKEY, so they also work with handles from
 * elsewhere. QueryText measures a value, reads it and applies the caller's TextRules before it
 * hands out a text.
 */
#include "common/RegKey.h"

#include <algorithm>
#include <vector>

namespace cvreg {

namespace {

// A value that grows between asking for its size and reading it (another
// program writes it) is read again this many times.
constexpr int kAttempts = 3;

bool IsText(DWORD type, const TextRules& rules) {
    return type == REG_SZ || (rules.expandable && type == REG_EXPAND_SZ);
}

} // namespace

LONG RegKey::Open(HKEY parent, const wchar_t* path, REGSAM access) {
    // The old handle would leak if m_key were overwritten while it is still open.
    Close();
    return RegOpenKeyExW(parent, path, 0, access, &m_key);
}

LONG RegKey::Create(HKEY parent, const wchar_t* path, REGSAM access) {
    Close();
    return RegCreateKeyExW(parent, path, 0, nullptr, REG_OPTION_NON_VOLATILE, access, nullptr, &m_key,
                           nullptr);
}

void RegKey::Close() {
    if (m_key) RegCloseKey(m_key);
    m_key = nullptr;
}

// text is assigned only when the result is Text; with any other result the caller's string is
// unchanged.
TextRead QueryText(HKEY key, const wchar_t* name, std::wstring& text, const TextRules& rules) {
    if (!key) return TextRead::Missing;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        DWORD type = REG_NONE;
        DWORD size = 0;
        if (RegQueryValueExW(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS)
            return TextRead::Missing;
        if (!IsText(type, rules)) return TextRead::OtherType;
        // One character more than asked for: the text always ends with a null here.
        std::vector<wchar_t> data(size / sizeof(wchar_t) + 1, L'\0');
        DWORD got = static_cast<DWORD>(data.size() * sizeof(wchar_t));
        const LONG status =
            RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &got);
        if (status == ERROR_MORE_DATA) continue;
        if (status != ERROR_SUCCESS) return TextRead::Missing;
        // The type is checked again, since the value may have been replaced between the two calls.
        if (!IsText(type, rules)) return TextRead::OtherType;
        const std::size_t chars = got / sizeof(wchar_t);
        // A single stray byte gives chars == 0; the odd-size test comes first, so data[chars - 1]
        // is not reached. An empty value passes.
        if (rules.needsTerminator && got > 0 && (got % sizeof(wchar_t) != 0 || data[chars - 1] != L'\0'))
            return TextRead::Refused;
        std::wstring read(data.data(), chars);
        read.resize(std::min(read.find(L'\0'), read.size())); // up to the first null
        if (read.size() > rules.maxChars) return TextRead::Refused;
        text = std::move(read);
        return TextRead::Text;
    }
    return TextRead::Missing;
}

LONG SetText(HKEY key, const wchar_t* name, const std::wstring& text) {
    return RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                          static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
}

} // namespace cvreg
