// Reading the conversion settings tree through the wide interface, as the
// plug-ins do (the engine's import and cvacaddb24's configuration manager).
//
// ConvTreeKey opens one key of the tree for reading and closes it when it goes
// out of scope. The lookups below are the readers of cvacaddb24 with their
// fallbacks; the engine builds its whole settings object on ConvTreeKey and
// the storage rules of ConversionTree.h.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

#include "common/ConversionTree.h"
#include "common/RegKey.h"
#include "win/WinTypes.h"

namespace convtree {

class ConvTreeKey {
public:
    // One value of an enumeration: its name, its type and its data as the wide
    // interface returns it (for REG_SZ use Text()).
    struct Value {
        std::wstring_view name;
        DWORD type = REG_NONE;
        std::span<const BYTE> data;
        // The data of a REG_SZ value as text, ending at its length or first NUL.
        std::wstring Text() const;
    };

    // Opens root + "\" + subkey (the root itself for an empty subkey) under
    // HKEY_LOCAL_MACHINE for reading.
    explicit ConvTreeKey(std::wstring_view subkey, std::wstring_view root = kRootW);
    ConvTreeKey(const ConvTreeKey&) = delete;
    ConvTreeKey& operator=(const ConvTreeKey&) = delete;

    bool IsOpen() const { return m_key.IsOpen(); }
    LONG Status() const { return m_status; }
    HKEY Handle() const { return m_key.get(); }

    // The REG_SZ value of that name; nullopt when the key or the value is
    // missing, the value is of another type or longer than maxChars characters.
    std::optional<std::wstring> QueryText(std::wstring_view name, std::size_t maxChars = SIZE_MAX) const;

    // The first data byte of the value of that name, whatever its type.
    std::optional<int> QueryFirstByte(std::wstring_view name) const;

    // Calls visit for each value in enumeration order, buffers sized from the
    // key's figures. visit returns false to stop. Returns ERROR_SUCCESS after
    // the last value (or a stop), else the enumeration's error.
    LONG ForEachValue(const std::function<bool(const Value&)>& visit) const;

    // Calls visit with each subkey name in enumeration order.
    LONG ForEachSubkey(const std::function<bool(std::wstring_view)>& visit) const;

private:
    cvreg::RegKey m_key;
    LONG m_status = ERROR_INVALID_HANDLE;
};

// cvacaddb24's colour of a pen: the "Color\Pen" value named after the pen read
// as a leading number; 1 when the key or the value is missing, not text, or
// longer than 127 characters.
int ConvPenColor(int pen);

// cvacaddb24's lineweight of a pen from "Color\LineWeight": "ByLayer" -1,
// "ByBlock" -2, "Default" and "ByLwDefault" -3, else the leading number; 0
// when the value is missing, not text, or longer than 15 characters.
int ConvPenLineWeight(std::wstring_view penName);

// The colour-index-to-lineweight map behind cvacaddb24's LookupLW: for each
// REG_SZ value of "Color\Pen" in enumeration order, the pen's lineweight
// (ConvPenLineWeight) under the colour the value names; pens whose lineweight
// is missing or reads as 0 are left out; a later pen of the same colour
// replaces an earlier one. Empty when the key cannot be opened.
std::unordered_map<int, int> ConvLineWeightMap();

} // namespace convtree
