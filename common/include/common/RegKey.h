// The registry as the modules use it: a key that closes itself, and the one
// way text values are read and written.
//
// Text data comes as the platform stores it: with its terminating null or
// without one (a writer may leave it out), and sometimes with more after a
// null. QueryText takes the characters up to the first null, or all of them
// where there is none; a caller that needs the terminator says so.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "win/Registry.h"

namespace cvreg {

// An open registry key, closed when it goes out of scope.
class RegKey {
public:
    RegKey() = default;
    ~RegKey() { Close(); }
    RegKey(const RegKey&) = delete;
    RegKey& operator=(const RegKey&) = delete;

    // Opens `path` below `parent`; the platform's status.
    LONG Open(HKEY parent, const wchar_t* path, REGSAM access = KEY_READ);
    LONG Open(HKEY parent, const std::wstring& path, REGSAM access = KEY_READ) {
        return Open(parent, path.c_str(), access);
    }
    // Opens `path` below `parent`, creating what is missing; the platform's status.
    LONG Create(HKEY parent, const wchar_t* path, REGSAM access = KEY_ALL_ACCESS);
    LONG Create(HKEY parent, const std::wstring& path, REGSAM access = KEY_ALL_ACCESS) {
        return Create(parent, path.c_str(), access);
    }
    void Close();

    bool IsOpen() const { return m_key != nullptr; }
    HKEY get() const { return m_key; }

private:
    HKEY m_key = nullptr;
};

// What reading a text value found.
enum class TextRead {
    Text,      // the text was read
    Missing,   // no such value, or no open key
    OtherType, // the value is not text
    Refused,   // text that breaks the rules of the read (too long, no terminator)
};

// The rules of a text read; the defaults take any text.
struct TextRules {
    // REG_EXPAND_SZ counts as text, taken as stored (not expanded).
    bool expandable = true;
    // Longer text (counted up to its first null) is refused.
    std::size_t maxChars = SIZE_MAX;
    // Data that does not end with a null is refused (empty data is empty text).
    bool needsTerminator = false;
};

// Reads the text value `name` of an open key (REG_SZ, and REG_EXPAND_SZ by
// the rules) into `text`, which is changed only when Text is returned.
TextRead QueryText(HKEY key, const wchar_t* name, std::wstring& text, const TextRules& rules = {});

// Writes `text` as REG_SZ with its terminating null; the platform's status.
LONG SetText(HKEY key, const wchar_t* name, const std::wstring& text);

} // namespace cvreg
