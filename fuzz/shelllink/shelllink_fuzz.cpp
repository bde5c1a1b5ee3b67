// Arbitrary bytes as a shell link file.
#include <cstddef>
#include <cstdint>
#include <span>

#include "win/ShellState.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    win::ReadShellLink(std::span<const std::uint8_t>(data, size));
    return 0;
}
