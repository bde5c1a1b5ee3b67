// Feeds arbitrary bytes to the BMP reader; whatever it accepts must write and
// read back to the same pixels.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "win/WinBitmap.h"
#include "win/Dib.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    win::Dib dib;
    if (win::ReadBmp(std::span(data, size), dib) != win::BmpError::None) {
        return 0;
    }
    const std::string again = win::WriteBmp(dib);
    win::Dib back;
    if (win::ReadBmp(std::span(reinterpret_cast<const std::uint8_t*>(again.data()), again.size()), back) !=
            win::BmpError::None ||
        back.width() != dib.width() || back.height() != dib.height()) {
        std::abort();
    }
    for (int y = 0; y < dib.height() && y < 64; ++y) {
        for (int x = 0; x < dib.width() && x < 64; ++x) {
            if (back.pixel(x, y) != dib.pixel(x, y)) {
                std::abort();
            }
        }
    }
    return 0;
}
