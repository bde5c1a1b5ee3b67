// The register file (KELMONDA.REG): one library per line, "name;path;".
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kmd {

struct RegisterLine {
    std::wstring name;
    std::wstring relativePath; // relative to the register base folder
};

// Lines without two semicolons are skipped; the rest of a line after the
// second semicolon is ignored.
std::vector<RegisterLine> ParseRegisterFile(std::wstring_view text);

} // namespace kmd
