// System variables kept in the working drawing's header (see SysVars).
#pragma once

#include <string>

#include "ed/SysVars.h"

namespace ed {

bool isHeaderVar(const std::wstring& upperName);
bool headerGet(const std::wstring& upperName, SysValue& v);
// False when the database refuses the value (unknown layer, style ...).
bool headerSet(const std::wstring& upperName, const SysValue& v);

} // namespace ed
