// Registrar scripts: the text form in which a server states its registry
// entries, registered and unregistered as a whole.
//
//   HKCR
//   {
//       Sample.Thing.1 = s 'Thing Class'
//       {
//           CLSID = s '{...}'
//       }
//       NoRemove CLSID
//       {
//           ForceRemove {...} = s 'Thing Class'
//           {
//               InprocServer32 = s '%MODULE%'
//               {
//                   val ThreadingModel = s 'Apartment'
//               }
//           }
//       }
//   }
//
// Roots: HKCR, HKCU, HKLM (and their long names). A key is a bare word or a
// 'quoted' name, optionally preceded by NoRemove (kept at unregistration),
// ForceRemove (its old tree is dropped before registration) or Delete (removed
// at registration), optionally followed by "= <type> '<value>'" for its
// default value and by a block of keys and "val <name> = <type> '<value>'"
// entries. Types: s (text), d (number, decimal or 0x hex), b (hex bytes).
// A name that starts with "{" and a hex digit runs to its "}" (a GUID). In
// quotes '' is one quote. %NAME% in names and values is replaced by the
// replacement of that name (%% is one %); replacements are put in after the
// script is split into words, so their texts never change its structure.
#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "win/WinTypes.h"

namespace com {

struct RegScriptValue {
    std::wstring name; // empty: the default value
    wchar_t type = L's';
    std::wstring text;      // s
    DWORD number = 0;       // d
    std::vector<BYTE> data; // b
};

struct RegScriptKey {
    enum class Flag { None, NoRemove, ForceRemove, Delete };
    Flag flag = Flag::None;
    std::wstring name;
    bool hasDefault = false;
    RegScriptValue defaultValue;
    std::vector<RegScriptValue> values;
    std::vector<RegScriptKey> keys;
};

struct RegScriptRoot {
    HKEY root = nullptr;
    std::vector<RegScriptKey> keys;
};

using RegReplacements = std::map<std::wstring, std::wstring>;

// Reads a script. On failure returns false with a message naming the line.
bool ParseRegScript(std::wstring_view text, const RegReplacements& replacements,
                    std::vector<RegScriptRoot>& out, std::wstring& error);
// The same for the bytes of a script file (UTF-8, an optional byte order mark).
bool ParseRegScriptBytes(std::span<const std::uint8_t> bytes, const RegReplacements& replacements,
                         std::vector<RegScriptRoot>& out, std::wstring& error);

// Writes (registering) or removes (unregistering) what the script states.
// S_OK, or the first registry failure as an HRESULT.
HRESULT ApplyRegScript(const std::vector<RegScriptRoot>& script, bool registering);

// Removes a key with everything below it.
LONG DeleteKeyTree(HKEY parent, const std::wstring& name);

} // namespace com
