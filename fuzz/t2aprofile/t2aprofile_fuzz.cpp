// Arbitrary bytes as a profile file: the reader must end without asking for
// more than the bytes hold, and a file it takes must come back unchanged
// through a save and a second load.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "tvx2dwgconfig/ProfileDoc.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    CProfileDoc document;
    document.Settings().Clear();
    const auto bytes = std::as_bytes(std::span<const std::uint8_t>(data, size));
    if (!document.LoadProfile(bytes)) return 0;
    const std::string saved = document.SaveProfile();
    CProfileDoc again;
    again.Settings().Clear();
    if (!again.LoadProfile(std::as_bytes(std::span<const char>(saved)))) __builtin_trap();
    if (again.SaveProfile() != saved) __builtin_trap();
    return 0;
}
