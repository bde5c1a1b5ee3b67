// KELMONDA.CFG from any bytes: reading is bounded, the switches stay 0 or 1,
// and the settings written from what was read read back the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "kmdhost/PartSettings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    PartSettings read;
    ConfigParse(bytes, read);
    for (int flag : {read.group, read.regionsOff, read.exaggerated})
        if (flag != 0 && flag != 1) std::abort();
    if (read.view < 0 || read.view > 4 || read.library < 0 || read.library > 99999 || read.selection < 0 ||
        read.variant < 0)
        std::abort();
    // A path with a line feed or a semicolon cannot come back whole; others must.
    PartSettings again;
    ConfigParse(ConfigText(read), again);
    if (read.registerPath.find_first_of(L";\n\r") == std::wstring::npos &&
        ConfigText(again) != ConfigText(read))
        std::abort();
    return 0;
}
