// One registry hive in memory and its .reg text form.
//
// The registry functions (Registry.h) keep each hive as a RegKey tree and write
// it with WriteRegFile after each change. Exposed for the registry tests and the
// hive reader's fuzz target; module code uses Registry.h.
//
// File form (what regedit exports, in UTF-8; UTF-16LE with a byte order mark
// and CR LF line ends are read as well):
//   Windows Registry Editor Version 5.00
//
//   [HKEY_CURRENT_USER\Software\Maker]
//   ;@security=null DACL
//   "Name"="text"          REG_SZ with exactly one terminator, printable
//   "Count"=dword:0000002a REG_DWORD of 4 bytes
//   "Raw"=hex:01,02        REG_BINARY
//   @=hex(2):41,00,00,00   any other value: hex(type) with the raw bytes
// Keys come parent first, subkeys in name order; values in creation order. A
// ";@security=" line records the key's security attributes (see Registry.h).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "win/WinTypes.h"

namespace win {

// Limits the platform sets; the reader refuses files beyond them.
inline constexpr std::size_t kRegMaxKeyNameLength = 255;
inline constexpr std::size_t kRegMaxValueNameLength = 16383;
inline constexpr std::size_t kRegMaxDepth = 512;

struct RegValue {
    std::wstring name; // "" = the key's default value
    DWORD type = REG_NONE;
    std::string data; // raw bytes as stored (strings as UTF-16LE)
};

struct RegKey {
    std::wstring name;     // as created (case kept)
    std::wstring security; // recorded security attributes, "" = none
    FILETIME lastWrite{};
    std::vector<RegValue> values;                            // creation order; changed only below
    std::map<std::wstring, std::unique_ptr<RegKey>> subkeys; // by FoldUpper(name): enumeration order

    RegKey* FindSubkey(std::wstring_view keyName) const;
    // Existing subkey, or a new one named `keyName`.
    RegKey& AddSubkey(std::wstring_view keyName, bool* created = nullptr);
    RegValue* FindValue(std::wstring_view valueName);
    const RegValue* FindValue(std::wstring_view valueName) const;
    // Replaces the data of an existing value (keeping its place) or appends one.
    void SetValue(std::wstring_view valueName, DWORD type, std::string data);
    bool DeleteValue(std::wstring_view valueName);

private:
    // Place in `values` by FoldUpper(name), made once a key holds more than
    // a few values: a key of many values is found without a scan.
    mutable std::unordered_map<std::wstring, std::size_t> m_valueIndex;
    std::size_t Find(std::wstring_view valueName) const;
};

// Reads a hive file. `rootName` is the hive's full name ("HKEY_CURRENT_USER");
// every section must lie below it. On failure `root` is left empty and
// `error` says where and why ("line 12: ..."). With `skipped`, what does not
// read is left out instead (a bad line, the values below a bad key line) and
// each is noted there ("line 12: ..."); everything else is kept.
bool ParseRegFile(std::span<const std::uint8_t> bytes, std::wstring_view rootName, RegKey& root,
                  std::string& error, std::vector<std::string>* skipped = nullptr);

// The file form of a hive.
std::string WriteRegFile(const RegKey& root, std::wstring_view rootName);

} // namespace win
