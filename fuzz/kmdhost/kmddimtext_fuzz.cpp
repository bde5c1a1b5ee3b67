// Splits arbitrary texts as a dimension's override and shown text; the
// splitter must keep every part within its limit.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "kmdhost/CadSys.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The first byte says where the override ends and the shown text begins.
    if (size == 0) return 0;
    const std::size_t cut = 1 + (data[0] % size);
    const std::wstring override(data + 1, data + (cut < size ? cut : size));
    const std::wstring shown(data + (cut < size ? cut : size), data + size);
    std::wstring prefix, value, suffix;
    CadSysSplitDimText(override.c_str(), shown.c_str(), &prefix, &value, &suffix);
    if (prefix.size() > kCadSysDimPartChars || value.size() > kCadSysDimPartChars ||
        suffix.size() > kCadSysDimPartChars)
        std::abort();
    return 0;
}
