// Reads arbitrary bytes as a bitmap file; a sound one is also turned into a
// device bitmap and written again.
#include <cstddef>
#include <cstdint>

#include "CDib.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    CDib dib;
    if (dib.LoadFromBytes(data, size)) {
        HDC dc = CreateCompatibleDC(nullptr);
        HBITMAP bitmap = dib.ToDeviceBitmap(dc);
        if (bitmap) DeleteObject(bitmap);
        DeleteDC(dc);
    }
    return 0;
}
