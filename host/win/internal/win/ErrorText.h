// The platform's message texts of error codes, as FormatMessageW gives them.
#pragma once

#include "win/WinTypes.h"

namespace win {

// The platform's message text for an error code ("The system cannot find the file specified." ...),
// without the trailing line break; unknown codes give a generic text with the number.
const wchar_t* ErrorText(DWORD code);

} // namespace win
