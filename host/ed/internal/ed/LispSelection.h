// The LISP selection-set functions: (ssget [mode] [pt1 [pt2]]) and
// (sssetfirst gripset [pickset]), so that a script can gather entities and
// make them the pick-first set.
#pragma once

#include <string>
#include <vector>

#include "ed/LispValue.h"

namespace ed {

// True when `name` (upper case) is one of these functions; `result` is then
// its value. A bad argument throws std::invalid_argument with the error text.
bool isLispSelectionFunction(const std::wstring& name);
LispValue lispSelectionCall(const std::wstring& name, const std::vector<LispValue>& args);

} // namespace ed
