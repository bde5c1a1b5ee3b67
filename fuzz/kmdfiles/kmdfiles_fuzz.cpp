// Feeds arbitrary bytes, decoded as the files are (code page 1252), to the
// register file reader and the data file look-up: the first line's first
// field is looked up as a variant, and a name from the input's head as a
// library path.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "DataFile.h"
#include "RegisterFile.h"
#include "win/TextCodec.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::wstring text = win::Cp1252ToWide(std::string_view(reinterpret_cast<const char*>(data), size));
    const auto lines = kmd::ParseRegisterFile(text);
    (void)lines;
    const std::wstring variant = text.substr(0, text.find_first_of(L";\n"));
    kmd::DataFileLine line;
    kmd::FindDataFileLine(text, variant, line);
    kmd::FindDataFileLine(text, L"", line);
    kmd::DataFileName(text.substr(0, 12));
    return 0;
}
