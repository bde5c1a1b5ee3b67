// The per-library data file (".BIC"): per variant an external data program
// and a flag for the dialog, fields separated by semicolons.
#pragma once

#include <string>
#include <string_view>

namespace kmd {

// The library path with its last three characters replaced by "BIC"; empty
// for paths of four characters or less.
std::wstring DataFileName(std::wstring_view libraryPath);

struct DataFileLine {
    std::wstring variant;
    std::wstring program;
    int flag = 0;
};

// Looks `variant` up in the decoded file text; the first matching line wins.
bool FindDataFileLine(std::wstring_view text, std::wstring_view variant, DataFileLine& out);

} // namespace kmd
