// Device-independent bitmaps as the stand-in keeps them: an in-memory DIB
// (bits in the file's row order and 4-byte row stride, as the platform keeps
// them), the BMP file reader and writer, and a PNG writer so that any bitmap,
// window surface or panel can be looked at with an ordinary viewer.
//
// The reader takes a byte span and checks, before using them: the "BM"
// signature, the info header size (40, or the larger version 4 / 5 headers;
// 12-byte core headers too), one plane, 1 / 4 / 8 / 24 / 32 bits, no
// compression (BI_RGB; BI_BITFIELDS with the standard masks for 32 bits),
// width and height not zero and at most 32768, the colour table count
// against the bit depth and the bytes that remain, the pixel offset and the
// rows against the file size.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "win/WinBitmap.h"

namespace win {

enum class BmpError {
    None = 0,
    TooShort,        // fewer bytes than the headers need
    BadSignature,    // not "BM"
    BadHeaderSize,   // unknown info header size
    BadDimensions,   // zero, negative width or too large
    BadPlanes,       // planes not 1
    BadBitCount,     // not 1, 4, 8, 24 or 32
    BadCompression,  // compressed or unknown masks
    BadPalette,      // colour count too high or the table runs past the pixels
    BadOffset,       // pixel offset outside the file
    TruncatedPixels, // fewer pixel bytes than the rows need
    CannotOpen,      // file not readable / not writable
};
const char* BmpErrorText(BmpError e);

class Dib {
public:
    Dib() = default;
    // A cleared bitmap; 1 / 4 / 8 bits get a grey ramp palette of 2^bits entries.
    Dib(int width, int height, int bitCount, bool topDown = false);

    int width() const { return m_width; }
    int height() const { return m_height; }
    int bitCount() const { return m_bitCount; }
    bool topDown() const { return m_topDown; }
    bool empty() const { return m_width <= 0 || m_height <= 0; }
    // Bytes per stored row (4-byte aligned).
    std::size_t stride() const;
    std::vector<RGBQUAD>& palette() { return m_palette; }
    const std::vector<RGBQUAD>& palette() const { return m_palette; }
    std::vector<std::uint8_t>& bits() { return m_bits; }
    const std::vector<std::uint8_t>& bits() const { return m_bits; }
    // The header as the platform fills it (biHeight negative for top-down).
    BITMAPINFOHEADER header() const;
    // Header plus colour table in one block, for the platform's functions.
    std::vector<std::uint8_t> infoBlock() const;

    // Pixels addressed from the top-left corner whatever the row order.
    // Out-of-range positions give CLR_INVALID and are ignored when set.
    COLORREF pixel(int x, int y) const;
    void setPixel(int x, int y, COLORREF c);
    // Palette index of a pixel (1 / 4 / 8 bits), else -1.
    int index(int x, int y) const;
    void setIndex(int x, int y, int index);
    // Nearest palette entry of a colour.
    int nearestIndex(COLORREF c) const;

private:
    std::uint8_t* row(int y);
    const std::uint8_t* row(int y) const;

    int m_width = 0;
    int m_height = 0;
    int m_bitCount = 0;
    bool m_topDown = false;
    std::vector<RGBQUAD> m_palette;
    std::vector<std::uint8_t> m_bits;
};

using ::CLR_INVALID;

BmpError ReadBmp(std::span<const std::uint8_t> bytes, Dib& out);
// A BMP file: file header, 40-byte info header, the colour table and the rows
// in the bitmap's own order (a top-down bitmap is written top-down).
std::string WriteBmp(const Dib& dib);
// On Windows-style paths; the writer replaces the file atomically.
BmpError ReadBmpFile(std::wstring_view path, Dib& out);
BmpError WriteBmpFile(std::wstring_view path, const Dib& dib);

// PNG (8-bit RGB), encoded by cairo; empty when it cannot be made.
std::string EncodePng(const Dib& dib);
bool WritePngFile(std::wstring_view path, const Dib& dib, std::wstring* why = nullptr);

} // namespace win
