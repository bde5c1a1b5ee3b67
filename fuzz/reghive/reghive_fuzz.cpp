// Feeds arbitrary bytes to the .reg hive reader; whatever it accepts must
// write and read back to the same text.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "win/RegHive.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    win::RegKey root;
    std::string error;
    if (!win::ParseRegFile(std::span(data, size), L"HKEY_CURRENT_USER", root, error)) {
        return 0;
    }
    const std::string text = win::WriteRegFile(root, L"HKEY_CURRENT_USER");
    win::RegKey again;
    if (!win::ParseRegFile(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()),
                           L"HKEY_CURRENT_USER", again, error) ||
        win::WriteRegFile(again, L"HKEY_CURRENT_USER") != text) {
        std::abort();
    }
    return 0;
}
