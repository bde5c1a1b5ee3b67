// GUIDs in their registry text form "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}".
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "win/WinGuid.h"

namespace win {

// Upper-case text with braces.
std::wstring GuidText(const GUID& g);
// Accepts the text with or without braces, any case; nothing when malformed.
std::optional<GUID> ParseGuid(std::wstring_view text);

} // namespace win
