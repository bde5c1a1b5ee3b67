// What the export's tests share: texts shown readably in failures.
#pragma once

#include <ostream>

#include "ui/CString.h"

inline void PrintTo(const CString& text, std::ostream* os) {
    *os << '"';
    for (wchar_t c : text.str())
        *os << (c < 128 ? static_cast<char>(c) : '?');
    *os << '"';
}
