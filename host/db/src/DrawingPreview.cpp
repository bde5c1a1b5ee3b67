// The drawing's preview image: kept as a packed device-independent bitmap
// (header, colour table, rows) and filed after the drawing's header; shown in
// a window by acdbDisplayPreviewFromDwg.

#include <algorithm>
#include <cstring>

#include "DbImpl.h"
#include "db/AcDbDatabase.h"
#include "db/DbDatabase.h"
#include "win/Dib.h"
#include "win/WinGdi.h"

namespace {

// Longest side in pixels. At 32 bits a pixel it keeps the rows within 4 MiB.
constexpr LONG kMaxSide = 1024;

// The size of a packed bitmap from its header; 0 for a header the host does
// not take.
size_t packedSize(const BITMAPINFOHEADER& h) {
    if (h.biSize != sizeof(BITMAPINFOHEADER) || h.biPlanes != 1 || h.biCompression != BI_RGB) return 0;
    const LONG height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
    if (h.biWidth <= 0 || h.biWidth > kMaxSide || height <= 0 || height > kMaxSide) return 0;
    const int bits = h.biBitCount;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) return 0;
    // Up to 8 bits a pixel index a colour table; deeper images have none, so with them a nonzero
    // biClrUsed is refused below. A biClrUsed of 0 means the full table, 256 entries at 8 bits.
    const size_t maxColors = bits <= 8 ? (size_t{1} << bits) : 0;
    const size_t colors = h.biClrUsed ? h.biClrUsed : maxColors;
    if (colors > maxColors) return 0;
    // Rows are padded to 4 bytes. A 10 x 10 image at 8 bits has a stride of 12, so the whole is 40
    // + 1024 + 120 = 1184 bytes.
    const size_t stride = ((static_cast<size_t>(h.biWidth) * static_cast<size_t>(bits) + 31) / 32) * 4;
    return sizeof(BITMAPINFOHEADER) + colors * sizeof(RGBQUAD) + stride * static_cast<size_t>(height);
}

// The packed bitmap as a BMP file, for the reader that checks every field.
bool unpack(const std::vector<unsigned char>& packed, win::Dib& dib) {
    if (packed.size() < sizeof(BITMAPINFOHEADER)) return false;
    BITMAPINFOHEADER h;
    std::memcpy(&h, packed.data(), sizeof h);
    const size_t size = packedSize(h);
    // The length must match exactly: the copy and the offsets below rely on it.
    if (size == 0 || size != packed.size()) return false;
    // Bytes of the colour table, not its entries: what is left after the header and the rows.
    const size_t colors = size - sizeof h -
                          ((static_cast<size_t>(h.biWidth) * h.biBitCount + 31) / 32) * 4 *
                              static_cast<size_t>(h.biHeight < 0 ? -h.biHeight : h.biHeight);
    std::vector<std::uint8_t> file(14 + packed.size());
    const auto put32 = [&](size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            file[at + static_cast<size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    file[0] = 'B';
    file[1] = 'M';
    put32(2, static_cast<std::uint32_t>(file.size()));
    // Where the rows start in the file: 14 + 40 + 1024 = 1078 with a full 8-bit table.
    put32(10, static_cast<std::uint32_t>(14 + sizeof h + colors));
    std::memcpy(file.data() + 14, packed.data(), packed.size());
    return win::ReadBmp(file, dib) == win::BmpError::None;
}

} // namespace

void* AcDbDatabase::thumbnailBitmap() const {
    // Points into the database's own buffer: the caller must not free it, and replacing or
    // clearing the preview ends its validity.
    return m_impl->thumbnail.empty() ? nullptr : m_impl->thumbnail.data();
}

// No length comes with the bitmap, so its header decides how many bytes are copied, and pBmp must
// hold that many. A refused header leaves the present preview as it was; null removes it.
Acad::ErrorStatus AcDbDatabase::setThumbnailBitmap(void* pBmp) {
    if (!pBmp) {
        m_impl->thumbnail.clear();
        return Acad::eOk;
    }
    BITMAPINFOHEADER h;
    std::memcpy(&h, pBmp, sizeof h);
    const size_t size = packedSize(h);
    if (size == 0) return Acad::eInvalidInput;
    const auto* bytes = static_cast<const unsigned char*>(pBmp);
    m_impl->thumbnail.assign(bytes, bytes + size);
    return Acad::eOk;
}

namespace cvdb {

bool validThumbnail(const std::vector<unsigned char>& packed) {
    win::Dib dib;
    return unpack(packed, dib);
}

} // namespace cvdb

Adesk::Boolean acdbDisplayPreviewFromDwg(const ACHAR* pszDwgfilename, void* pPreviewWnd,
                                         const Adesk::UInt32* pBgColor) {
    if (!pszDwgfilename || !*pszDwgfilename || !pPreviewWnd) return false;
    AcDbDatabase db(false, true);
    if (db.readDwgFile(pszDwgfilename) != Acad::eOk) return false;
    const auto* bytes = static_cast<const unsigned char*>(db.thumbnailBitmap());
    if (!bytes) return false;
    BITMAPINFOHEADER header;
    std::memcpy(&header, bytes, sizeof header);
    win::Dib dib;
    // The size can be taken from the header because the drawing reader keeps a preview only when
    // it passed validThumbnail.
    if (!unpack(std::vector<unsigned char>(bytes, bytes + packedSize(header)), dib)) return false;
    const HWND wnd = static_cast<HWND>(pPreviewWnd);
    RECT rc{};
    if (!GetClientRect(wnd, &rc)) return false;
    const int w = rc.right - rc.left, h = rc.bottom - rc.top;
    if (w <= 0 || h <= 0) return false;
    HDC dc = GetDC(wnd);
    if (!dc) return false;
    // Without a colour the window's content around the image stays.
    if (pBgColor) {
        HBRUSH brush = CreateSolidBrush(*pBgColor);
        FillRect(dc, &rc, brush);
        DeleteObject(brush);
    }
    // The image keeps its proportions, centred in the window.
    const double scale =
        std::min(static_cast<double>(w) / dib.width(), static_cast<double>(h) / dib.height());
    // A 200 x 100 image in an 800 x 600 window gets scale 4, so 800 x 400 starting 100 pixels
    // down. A very thin image still gets one pixel.
    const int dw = std::max(1, static_cast<int>(dib.width() * scale));
    const int dh = std::max(1, static_cast<int>(dib.height() * scale));
    const int x0 = rc.left + (w - dw) / 2, y0 = rc.top + (h - dh) / 2;
    // Each window pixel takes the image pixel it maps back to; the clamp keeps rounding in the
    // division from stepping past the last column or row.
    for (int y = 0; y < dh; ++y)
        for (int x = 0; x < dw; ++x)
            SetPixel(dc, x0 + x, y0 + y,
                     dib.pixel(std::min(dib.width() - 1, static_cast<int>(x / scale)),
                               std::min(dib.height() - 1, static_cast<int>(y / scale))));
    ReleaseDC(wnd, dc);
    return true;
}
