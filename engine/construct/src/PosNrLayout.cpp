// The layout lines of position numbers and the display name of a group key.
#include "engine/construct/PosNrLayout.h"

// Each usable line reads tag, bar, prompt. Lines without a bar or with an empty tag are dropped,
// and the last line needs no newline.
std::vector<PosNrLayoutLine> ParsePosNrLayout(const std::wstring& text) {
    std::vector<PosNrLayoutLine> out;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find(L'\n', start);
        if (end == std::wstring::npos) end = text.size();
        std::wstring line = text.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == L'\r') line.pop_back();
        const std::size_t bar = line.find(L'|');
        if (bar == std::wstring::npos || bar == 0) continue;
        out.push_back(
            {line.substr(0, std::min(bar, kPosNrFieldChars)), line.substr(bar + 1, kPosNrFieldChars)});
    }
    return out;
}

std::wstring GroupDisplayName(const std::wstring& key) {
    // The prefix and the four characters after it are cut: $CV$0012Wheel gives Wheel. A prefixed
    // key of eight characters or fewer gives an empty name.
    if (key.compare(0, 4, L"$CV$") == 0) return key.size() > 8 ? key.substr(8) : std::wstring();
    return key;
}
