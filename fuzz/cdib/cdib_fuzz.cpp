// Reads arbitrary bytes as a bitmap file; a sound one is also turned into a
// device bitmap (decoding run-length images) and run-length compressed and
// decompressed again, and made the framed images of a button window, whose
// picture is written back as a bitmap file.
#include <cstddef>
#include <cstdint>

#include "q9z4ui/CDib.h"
#include "q9z4ui/MFCButtonView.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    CDib dib;
    if (dib.LoadFromBytes(data, size)) {
        HDC dc = CreateCompatibleDC(nullptr);
        HBITMAP bitmap = dib.ToDeviceBitmap(dc);
        if (bitmap) DeleteObject(bitmap);
        if (dib.Recompress(dc, TRUE)) dib.Recompress(dc, FALSE);
        DeleteDC(dc);
        MFCButtonView button;
        button.BuildFramedImages(dib, dib);
        MFCButtonView::BitmapFileBytes(button.m_bitmap, button.GetImageWidth(), button.GetImageHeight());
    }
    return 0;
}
