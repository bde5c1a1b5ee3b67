// Feeds arbitrary bytes to the .reg hive reader; whatever it accepts must
// write and read back to the same text.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "win/RegHive.h"

namespace {

// The file form of a tree reads back, strictly, to the same form.
void CheckRoundTrip(const win::RegKey& root) {
    const std::string text = win::WriteRegFile(root, L"HKEY_CURRENT_USER");
    win::RegKey again;
    std::string error;
    if (!win::ParseRegFile(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()),
                           L"HKEY_CURRENT_USER", again, error) ||
        win::WriteRegFile(again, L"HKEY_CURRENT_USER") != text) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // What reads of a damaged file (the rest noted) is a hive like any other;
    // a file that reads whole reads the same either way.
    win::RegKey kept;
    std::string error;
    std::vector<std::string> skipped;
    if (!win::ParseRegFile(std::span(data, size), L"HKEY_CURRENT_USER", kept, error, &skipped)) std::abort();
    CheckRoundTrip(kept);
    win::RegKey root;
    if (!win::ParseRegFile(std::span(data, size), L"HKEY_CURRENT_USER", root, error)) {
        return 0;
    }
    if (!skipped.empty() ||
        win::WriteRegFile(root, L"HKEY_CURRENT_USER") != win::WriteRegFile(kept, L"HKEY_CURRENT_USER"))
        std::abort();
    CheckRoundTrip(root);
    return 0;
}
