// The machine's edge to the host's texts and files: wide texts are converted
// with the Windows code page 1252, the machine's own single-byte code page,
// and files are opened on Windows-style paths, both by the platform layer.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <algorithm>
#include <string_view>

namespace f83 {

// At most maxBytes bytes; characters without a byte become '?'.
std::string WideToNarrow(const wchar_t* text, std::size_t maxBytes);
// Fills out (capacity cap, terminator included) and cuts the text to fit.
void NarrowToWide(std::string_view text, wchar_t* out, std::size_t cap);
// Opens a file for reading; null when it cannot be opened.
std::FILE* OpenForReading(const wchar_t* path);

} // namespace f83
