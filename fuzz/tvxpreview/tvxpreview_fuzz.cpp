// The first bytes of a file as the group editor's file page reads them: the
// Tarvix header test on the first line, the header's lines as the preview
// takes them, the version rule on the second line and the preview text.

#include <cstddef>
#include <cstdint>

#include "FilePage.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const char* text = reinterpret_cast<const char*>(data);
    (void)IsTvxHeader(text, size);
    const std::vector<std::string> lines = TvxHeaderLines(text, size);
    for (const std::string& line : lines) {
        (void)TvxVersionTooOld(line);
    }
    (void)TvxPreviewText(lines);
    return 0;
}
