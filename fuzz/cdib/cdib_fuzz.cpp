// Reads arbitrary bytes as a bitmap file; a sound one is also turned into a
// device bitmap (decoding run-length images) and run-length compressed and
// decompressed again.
#include <cstddef>
#include <cstdint>

#include "q9z4ui/CDib.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    CDib dib;
    if (dib.LoadFromBytes(data, size)) {
        HDC dc = CreateCompatibleDC(nullptr);
        HBITMAP bitmap = dib.ToDeviceBitmap(dc);
        if (bitmap) DeleteObject(bitmap);
        if (dib.Recompress(dc, TRUE)) dib.Recompress(dc, FALSE);
        DeleteDC(dc);
    }
    return 0;
}
