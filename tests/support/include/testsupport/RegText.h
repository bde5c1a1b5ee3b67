// Registry values a test puts on its root before it runs what reads them.
#pragma once

#include <string>

#include "win/Registry.h"

namespace cvtest {

// Writes the text value `name` (REG_SZ with its terminator; nullptr is the
// key's default value) of the key `path` below `hive`, making the key; false
// when that fails.
bool SetRegText(HKEY hive, const std::wstring& path, const wchar_t* name, const std::wstring& text);

} // namespace cvtest
