// The joint macro file from any bytes: the list written from what was read
// reads back to the same text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "kmdhost/JointMacros.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    MacrosParse(std::string_view(reinterpret_cast<const char*>(data), size));
    const std::string once = MacrosText();
    MacrosParse(once);
    if (MacrosText() != once) std::abort();
    MacrosDetach();
    return 0;
}
