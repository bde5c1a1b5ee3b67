/*
 * Splits register text into name and path pairs, using LineReader for the lines and the first two
 * semicolons of each line as field ends.
 */
#include "RegisterFile.h"

#include "TextLines.h"

namespace kmd {

namespace {
constexpr std::size_t kRegisterLineChars = 1999;
}

std::vector<RegisterLine> ParseRegisterFile(std::wstring_view text) {
    std::vector<RegisterLine> out;
    LineReader<wchar_t> lines(text, kRegisterLineChars);
    std::wstring_view line;
    while (lines.next(line)) {
        const auto first = line.find(L';');
        if (first == std::wstring_view::npos) continue;
        const auto second = line.find(L';', first + 1);
        if (second == std::wstring_view::npos) continue;
        // "A;b;c" gives name "A" and path "b"; empty fields are kept.
        out.push_back(
            {std::wstring(line.substr(0, first)), std::wstring(line.substr(first + 1, second - first - 1))});
    }
    return out;
}

} // namespace kmd
