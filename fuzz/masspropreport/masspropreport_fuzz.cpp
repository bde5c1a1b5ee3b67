// Scans a report with labels taken from the input: the first line holds
// the six labels separated by "|", the following lines are the report
// (bytes read as Latin-1 characters). Whatever comes in, the scanner ends
// without touching memory it does not own.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/construct/MassProp.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::wstring> lines(1);
    for (std::size_t i = 0; i < size; ++i) {
        lines.back() += static_cast<wchar_t>(data[i]);
        if (data[i] == '\n') lines.emplace_back();
    }
    std::vector<std::wstring> parts(1);
    for (wchar_t c : lines.front()) {
        if (c == L'|')
            parts.emplace_back();
        else if (c != L'\n')
            parts.back() += c;
    }
    parts.resize(6);
    const MassPropLabels labels = {parts[0], parts[1], parts[2], parts[3], parts[4], parts[5]};
    lines.erase(lines.begin());
    MassPropValues values;
    ScanMassPropReport(lines, labels, values);
    return 0;
}
