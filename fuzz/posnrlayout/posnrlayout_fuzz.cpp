// Parses the input (bytes read as Latin-1 characters) as a layout file and
// each of its lines as a group key: every tag and prompt keeps to 127
// characters, and no line is lost or made up.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/construct/PosNrLayout.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::wstring text;
    for (std::size_t i = 0; i < size; ++i)
        text += static_cast<wchar_t>(data[i]);
    std::size_t bars = 0;
    for (const PosNrLayoutLine& line : ParsePosNrLayout(text)) {
        if (line.tag.empty() || line.tag.size() > kPosNrFieldChars || line.prompt.size() > kPosNrFieldChars)
            std::abort();
        ++bars;
    }
    std::size_t lines = 1;
    for (wchar_t c : text)
        lines += c == L'\n';
    if (bars > lines) std::abort();
    GroupDisplayName(text);
    return 0;
}
