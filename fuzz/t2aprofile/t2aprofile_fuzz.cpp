// Feeds arbitrary bytes to the profile reader; whatever it accepts must
// write again and read back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "ProfileDoc.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    CProfileDoc doc;
    if (!doc.LoadProfile(std::as_bytes(std::span<const std::uint8_t>(data, size)))) return 0;
    const std::string saved = doc.SaveProfile();
    CProfileDoc again;
    if (!again.LoadProfile(std::as_bytes(std::span<const char>(saved)))) std::abort();
    return 0;
}
