// Feeds arbitrary bytes as a hatch pattern file: the first pattern it names
// (and a fixed one) is read; whatever is accepted stays within the limits.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "db/HatchPatternFile.h"
#include "win/TextCodec.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::wstring text = win::Cp1252ToWide(std::string(reinterpret_cast<const char*>(data), size));
    std::wstring first = L"ANSI31";
    if (const size_t star = text.find(L'*'); star != std::wstring::npos)
        first = text.substr(star + 1, text.find_first_of(L",\r\n", star) - star - 1);
    for (const std::wstring& name : {first, std::wstring(L"ANSI31")}) {
        std::vector<cvdb::PatternLine> lines;
        if (!cvdb::parsePatternLines(text, name, lines)) continue;
        if (lines.size() > cvdb::kMaxPatternFamilies) std::abort();
        for (const cvdb::PatternLine& l : lines)
            if (l.dashes.size() > cvdb::kMaxPatternDashes || !std::isfinite(l.angle) ||
                !std::isfinite(l.offsetAcross))
                std::abort();
    }
    return 0;
}
