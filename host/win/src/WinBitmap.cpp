/*
 * Holds uncompressed bitmaps in memory and moves them between BMP bytes, files and PNG. A Dib
 * keeps its pixels in the padded row layout of a BMP, and the pixel methods reach them through
 * row(), which hides whether the top or the bottom row is stored first. ReadBmp checks headers,
 * colour table and pixel range before it builds a Dib and copies the rows as they are; WriteBmp
 * puts a file header in front of infoBlock() and the same rows. PNG output reads through pixel(),
 * so indexed and direct colours take one path.
 */
#include "win/WinBitmap.h"

#include <cairo.h>

#include <algorithm>
#include <array>
#include <limits>

#include "win/WinFile.h"
#include "win/WinPath.h"
#include "win/FileBytes.h"
#include "win/Dib.h"

namespace win {

namespace {

// The longest side in pixels. The constructor clamps to it, while ReadBmp refuses a larger
// picture.
constexpr int kMaxSide = 32768;

// Built byte by byte, lowest first, so neither alignment nor the byte order of the machine
// matters. The caller must have checked that four bytes lie at this place.
std::uint32_t U32(std::span<const std::uint8_t> b, std::size_t at) {
    return static_cast<std::uint32_t>(b[at]) | (static_cast<std::uint32_t>(b[at + 1]) << 8) |
           (static_cast<std::uint32_t>(b[at + 2]) << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}
std::uint16_t U16(std::span<const std::uint8_t> b, std::size_t at) {
    return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}

void Put16(std::string& s, std::uint32_t v) {
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>((v >> 8) & 0xFF);
}
// The low half goes first, and Put16 puts its low byte first: 0x11223344 becomes 44 33 22 11.
void Put32(std::string& s, std::uint32_t v) {
    Put16(s, v & 0xFFFF);
    Put16(s, v >> 16);
}

// Rows are padded to whole groups of 4 bytes. Three pixels of 24 bits are 72 bits; (72 + 31) / 32
// is 3, so the row takes 12 bytes, of which 9 hold pixels.
std::size_t StrideOf(int width, int bits) {
    return ((static_cast<std::size_t>(width) * static_cast<std::size_t>(bits) + 31) / 32) * 4;
}

} // namespace

const char* BmpErrorText(BmpError e) {
    switch (e) {
    case BmpError::None:
        return "no error";
    case BmpError::TooShort:
        return "file too short for a bitmap";
    case BmpError::BadSignature:
        return "not a bitmap file (signature)";
    case BmpError::BadHeaderSize:
        return "unknown bitmap header";
    case BmpError::BadDimensions:
        return "bad bitmap width or height";
    case BmpError::BadPlanes:
        return "bitmap plane count is not 1";
    case BmpError::BadBitCount:
        return "unsupported bits per pixel";
    case BmpError::BadCompression:
        return "compressed bitmaps are not supported";
    case BmpError::BadPalette:
        return "bad colour table";
    case BmpError::BadOffset:
        return "pixel data offset outside the file";
    case BmpError::TruncatedPixels:
        return "pixel data truncated";
    case BmpError::CannotOpen:
        return "cannot open the file";
    }
    // Reached only by a value outside the cases above. The switch has no default, so a compiler
    // can warn when a new error has no text.
    return "unknown error";
}

// A negative height becomes 0 here and does not mean top-down; the direction comes only from
// topDown.
Dib::Dib(int width, int height, int bitCount, bool topDown)
    : m_width(std::clamp(width, 0, kMaxSide)), m_height(std::clamp(height, 0, kMaxSide)),
      m_bitCount(bitCount), m_topDown(topDown) {
    // A depth that the pixel methods do not handle is replaced by 32.
    if (m_bitCount != 1 && m_bitCount != 4 && m_bitCount != 8 && m_bitCount != 24 && m_bitCount != 32) {
        m_bitCount = 32;
    }
    if (m_bitCount <= 8) {
        // Starts with an even grey ramp from black to white. With 4 bits n is 16, so entry 5 gets
        // 5 * 255 / 15 = 85. Depths of 24 and 32 bits keep an empty palette.
        const int n = 1 << m_bitCount;
        m_palette.resize(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i) {
            const auto v = static_cast<BYTE>(n == 1 ? 0 : i * 255 / (n - 1));
            m_palette[static_cast<std::size_t>(i)] = RGBQUAD{v, v, v, 0};
        }
    }
    // The depth must be settled before this, since stride() depends on it.
    m_bits.assign(stride() * static_cast<std::size_t>(m_height), 0);
}

std::size_t Dib::stride() const {
    return StrideOf(m_width, m_bitCount);
}

BITMAPINFOHEADER Dib::header() const {
    BITMAPINFOHEADER h{};
    h.biSize = 40;
    h.biWidth = m_width;
    // In a bitmap header a negative height marks rows stored from the top down; ReadBmp turns it
    // back into the flag.
    h.biHeight = m_topDown ? -m_height : m_height;
    h.biPlanes = 1;
    h.biBitCount = static_cast<WORD>(m_bitCount);
    h.biCompression = BI_RGB;
    h.biSizeImage = static_cast<DWORD>(m_bits.size());
    h.biXPelsPerMeter = 3780;
    h.biYPelsPerMeter = 3780;
    h.biClrUsed = static_cast<DWORD>(m_palette.size());
    return h;
}

std::vector<std::uint8_t> Dib::infoBlock() const {
    std::string s;
    // The fields are written one at a time, so the block does not depend on how the compiler lays
    // out the struct. They come to 40 bytes, the size given in biSize, and the colours follow
    // directly.
    const BITMAPINFOHEADER h = header();
    Put32(s, h.biSize);
    Put32(s, static_cast<std::uint32_t>(h.biWidth));
    Put32(s, static_cast<std::uint32_t>(h.biHeight));
    Put16(s, h.biPlanes);
    Put16(s, h.biBitCount);
    Put32(s, h.biCompression);
    Put32(s, h.biSizeImage);
    Put32(s, static_cast<std::uint32_t>(h.biXPelsPerMeter));
    Put32(s, static_cast<std::uint32_t>(h.biYPelsPerMeter));
    Put32(s, h.biClrUsed);
    Put32(s, h.biClrImportant);
    for (const RGBQUAD& q : m_palette) {
        s += static_cast<char>(q.rgbBlue);
        s += static_cast<char>(q.rgbGreen);
        s += static_cast<char>(q.rgbRed);
        s += static_cast<char>(q.rgbReserved);
    }
    // At least one colour slot, as BITMAPINFO declares it.
    if (m_palette.empty()) {
        s.append(4, '\0');
    }
    return std::vector<std::uint8_t>(s.begin(), s.end());
}

// Counts y from the top of the picture. In a bottom-up bitmap of height 4, y 0 is stored row 3.
// There is no range check here, so callers check y first.
std::uint8_t* Dib::row(int y) {
    const int stored = m_topDown ? y : m_height - 1 - y;
    return m_bits.data() + stride() * static_cast<std::size_t>(stored);
}

const std::uint8_t* Dib::row(int y) const {
    const int stored = m_topDown ? y : m_height - 1 - y;
    return m_bits.data() + stride() * static_cast<std::size_t>(stored);
}

int Dib::index(int x, int y) const {
    // A bitmap without a palette has no indices, so it gives -1 just like a place outside the
    // picture.
    if (x < 0 || y < 0 || x >= m_width || y >= m_height || m_bitCount > 8) {
        return -1;
    }
    const std::uint8_t* r = row(y);
    switch (m_bitCount) {
    case 1:
        // The leftmost pixel is the highest bit of its byte: x 10 lies in byte 1 and is shifted
        // down by 5.
        return (r[x / 8] >> (7 - x % 8)) & 1;
    case 4:
        // Two pixels share a byte, and the even x has the upper half.
        return (x % 2) ? (r[x / 2] & 0x0F) : (r[x / 2] >> 4);
    default:
        return r[x];
    }
}

void Dib::setIndex(int x, int y, int idx) {
    if (x < 0 || y < 0 || x >= m_width || y >= m_height || m_bitCount > 8) {
        return;
    }
    std::uint8_t* r = row(y);
    switch (m_bitCount) {
    case 1: {
        // Only the bit of this pixel changes and the other seven in the byte are kept. For x 10
        // the mask is 0x80 >> 2, which is 0x20.
        const auto mask = static_cast<std::uint8_t>(0x80 >> (x % 8));
        r[x / 8] = static_cast<std::uint8_t>((idx & 1) ? (r[x / 8] | mask) : (r[x / 8] & ~mask));
        break;
    }
    case 4:
        // The half that belongs to the neighbouring pixel is masked out and put back unchanged.
        if (x % 2) {
            r[x / 2] = static_cast<std::uint8_t>((r[x / 2] & 0xF0) | (idx & 0x0F));
        } else {
            r[x / 2] = static_cast<std::uint8_t>((r[x / 2] & 0x0F) | ((idx & 0x0F) << 4));
        }
        break;
    default:
        r[x] = static_cast<std::uint8_t>(idx);
        break;
    }
}

COLORREF Dib::pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= m_width || y >= m_height) {
        return CLR_INVALID;
    }
    if (m_bitCount <= 8) {
        const int i = index(x, y);
        // The palette can be shorter than the depth allows, because ReadBmp keeps only the entries
        // the file has. With 16 colours at 8 bits, an index of 200 has no entry and reads as
        // black.
        if (i < 0 || static_cast<std::size_t>(i) >= m_palette.size()) {
            return RGB(0, 0, 0);
        }
        const RGBQUAD& q = m_palette[static_cast<std::size_t>(i)];
        return RGB(q.rgbRed, q.rgbGreen, q.rgbBlue);
    }
    const std::uint8_t* p = row(y) + static_cast<std::size_t>(x) * static_cast<std::size_t>(m_bitCount / 8);
    // Pixels are stored as blue, green, red, the reverse of the order RGB takes.
    return RGB(p[2], p[1], p[0]);
}

void Dib::setPixel(int x, int y, COLORREF c) {
    if (x < 0 || y < 0 || x >= m_width || y >= m_height) {
        return;
    }
    if (m_bitCount <= 8) {
        // An indexed bitmap cannot hold any colour, so the closest entry is stored and pixel() may
        // then return a different one.
        setIndex(x, y, nearestIndex(c));
        return;
    }
    std::uint8_t* p = row(y) + static_cast<std::size_t>(x) * static_cast<std::size_t>(m_bitCount / 8);
    p[0] = GetBValue(c);
    p[1] = GetGValue(c);
    p[2] = GetRValue(c);
    // The fourth byte exists only at 32 bits; at 24 bits p[3] would be the blue of the next pixel
    // or lie past it.
    if (m_bitCount == 32) {
        p[3] = 0;
    }
}

// Takes the entry with the smallest sum of squared differences. In the 16-step grey ramp, a grey
// of 100 lies between 85 and 102; the sums are 675 and 12, so index 6 wins. On a tie the lower
// index stays, and an empty palette gives 0.
int Dib::nearestIndex(COLORREF c) const {
    int best = 0;
    long bestD = std::numeric_limits<long>::max();
    for (std::size_t i = 0; i < m_palette.size(); ++i) {
        const RGBQUAD& q = m_palette[i];
        const long dr = q.rgbRed - GetRValue(c);
        const long dg = q.rgbGreen - GetGValue(c);
        const long db = q.rgbBlue - GetBValue(c);
        const long d = dr * dr + dg * dg + db * db;
        if (d < bestD) {
            bestD = d;
            best = static_cast<int>(i);
        }
    }
    return best;
}

BmpError ReadBmp(std::span<const std::uint8_t> b, Dib& out) {
    // The file header takes 14 bytes and the smallest info header 12. The fixed reads that follow,
    // and the subtraction of 14 below, rely on this.
    if (b.size() < 14 + 12) {
        return BmpError::TooShort;
    }
    if (b[0] != 'B' || b[1] != 'M') {
        return BmpError::BadSignature;
    }
    const std::uint32_t offBits = U32(b, 10);
    const std::uint32_t hsize = U32(b, 14);
    if (hsize != 12 && hsize != 40 && hsize != 52 && hsize != 56 && hsize != 108 && hsize != 124) {
        return BmpError::BadHeaderSize;
    }
    if (b.size() - 14 < hsize) {
        return BmpError::TooShort;
    }
    std::int64_t width = 0;
    std::int64_t height = 0;
    std::uint32_t planes = 0;
    std::uint32_t bits = 0;
    std::uint32_t compression = BI_RGB;
    std::uint32_t clrUsed = 0;
    std::size_t entrySize = 4;
    // The 12-byte header has 16-bit sizes, no compression or colour count, and colour entries of 3
    // bytes without the spare one.
    if (hsize == 12) {
        width = U16(b, 18);
        height = static_cast<std::int16_t>(U16(b, 20));
        planes = U16(b, 22);
        bits = U16(b, 24);
        entrySize = 3;
    } else {
        width = static_cast<std::int32_t>(U32(b, 18));
        height = static_cast<std::int32_t>(U32(b, 22));
        planes = U16(b, 26);
        bits = U16(b, 28);
        compression = U32(b, 30);
        clrUsed = U32(b, 46);
    }
    const bool topDown = height < 0;
    // The height is held in 64 bits, so even the lowest 32-bit value can be negated without
    // overflow.
    if (topDown) {
        height = -height;
    }
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) {
        return BmpError::BadDimensions;
    }
    if (planes != 1) {
        return BmpError::BadPlanes;
    }
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) {
        return BmpError::BadBitCount;
    }
    std::size_t masksSize = 0;
    if (compression == BI_BITFIELDS) {
        // Only the standard masks of a 32-bit bitmap (X8R8G8B8 / A8R8G8B8).
        if (bits != 32) {
            return BmpError::BadCompression;
        }
        // After a 40-byte header the three masks are extra data and push the colour table back by
        // 12 bytes. Longer headers contain them at the same offset, so they are read from byte 54
        // in both cases but add nothing to the size.
        masksSize = hsize == 40 ? 12 : 0;
        const std::size_t at = 14 + 40;
        if (b.size() < at + 12) {
            return BmpError::TooShort;
        }
        // Only this layout matches the blue, green, red byte order that pixel() reads.
        if (U32(b, at) != 0x00FF0000u || U32(b, at + 4) != 0x0000FF00u || U32(b, at + 8) != 0x000000FFu) {
            return BmpError::BadCompression;
        }
    } else if (compression != BI_RGB) {
        return BmpError::BadCompression;
    }
    std::size_t colours = 0;
    if (bits <= 8) {
        const std::uint32_t maxColours = 1u << bits;
        if (clrUsed > maxColours) {
            return BmpError::BadPalette;
        }
        // A count of zero means a full table, 16 entries at 4 bits. At 24 and 32 bits the count is
        // ignored and no colours are read.
        colours = clrUsed ? clrUsed : maxColours;
    }
    // For a 40-byte header and 256 colours of 4 bytes the table starts at 54 and ends at 1078.
    const std::size_t tableAt = 14 + hsize + masksSize;
    const std::size_t tableEnd = tableAt + colours * entrySize;
    if (tableEnd > b.size() || (colours && tableEnd > offBits)) {
        return BmpError::BadPalette;
    }
    // A gap between table and pixels is allowed, an overlap is not. The upper limit also keeps the
    // subtraction in the next size check from wrapping.
    if (offBits < tableEnd || offBits > b.size()) {
        return BmpError::BadOffset;
    }
    // The constructor uses the same row size, so need equals the size of the new pixel buffer and
    // the copy below fits exactly.
    const std::size_t stride = StrideOf(static_cast<int>(width), static_cast<int>(bits));
    const std::size_t need = stride * static_cast<std::size_t>(height);
    if (b.size() - offBits < need) {
        return BmpError::TruncatedPixels;
    }
    Dib dib(static_cast<int>(width), static_cast<int>(height), static_cast<int>(bits), topDown);
    // The constructor's grey ramp has to go before the file's own colours are added.
    dib.palette().clear();
    for (std::size_t i = 0; i < colours; ++i) {
        const std::size_t at = tableAt + i * entrySize;
        dib.palette().push_back(RGBQUAD{b[at], b[at + 1], b[at + 2], 0});
    }
    // Rows are copied in stored order without flipping, since the Dib carries the direction in
    // topDown. Bytes after the last row are ignored.
    std::copy(b.begin() + static_cast<std::ptrdiff_t>(offBits),
              b.begin() + static_cast<std::ptrdiff_t>(offBits + need), dib.bits().begin());
    // The caller's Dib changes only here, so it keeps its old content when an error is returned.
    out = std::move(dib);
    return BmpError::None;
}

std::string WriteBmp(const Dib& dib) {
    const std::vector<std::uint8_t> info = dib.infoBlock();
    // The one spare colour slot of a table-less bitmap is not written.
    const std::size_t infoSize = dib.palette().empty() ? 40 : info.size();
    // Pixels follow the headers and palette directly: at 54 for a 24-bit picture, at 1078 for one
    // with 256 colours.
    const std::size_t offBits = 14 + infoSize;
    std::string s;
    s.reserve(offBits + dib.bits().size());
    s += "BM";
    Put32(s, static_cast<std::uint32_t>(offBits + dib.bits().size()));
    Put16(s, 0);
    Put16(s, 0);
    Put32(s, static_cast<std::uint32_t>(offBits));
    s.append(reinterpret_cast<const char*>(info.data()), infoSize);
    s.append(reinterpret_cast<const char*>(dib.bits().data()), dib.bits().size());
    return s;
}

BmpError ReadBmpFile(std::wstring_view path, Dib& out) {
    std::string bytes;
    // A true result here means failure, whatever its cause, and is reported as CannotOpen.
    if (ReadFileBytes(MapPath(path), bytes)) {
        return BmpError::CannotOpen;
    }
    return ReadBmp(
        std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()),
        out);
}

BmpError WriteBmpFile(std::wstring_view path, const Dib& dib) {
    return WriteFileAtomic(MapPath(path), WriteBmp(dib)) ? BmpError::CannotOpen : BmpError::None;
}

namespace {

// Cairo hands over the PNG in pieces, in order; closure is the string given to the write call and
// collects them.
cairo_status_t AppendBytes(void* closure, const unsigned char* data, unsigned int length) {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

} // namespace

// Pictures are encoded by cairo (the same library draws the host's screen).
std::string EncodePng(const Dib& dib) {
    // An empty Dib still gives a picture of one pixel; pixel() finds nothing there and the loop
    // below makes it black.
    const int w = std::max(1, dib.width());
    const int h = std::max(1, dib.height());
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
    // Cairo requires a flush before its pixels are touched directly and a dirty mark afterwards,
    // or it may use stale content.
    cairo_surface_flush(surface);
    unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    std::string png;
    // No pixel memory means that the surface could not be made; the result then stays empty.
    if (data) {
        for (int y = 0; y < h; ++y) {
            // Cairo chooses its own row length, so each row is found by the stride and not by the
            // width.
            auto* row = reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
            for (int x = 0; x < w; ++x) {
                COLORREF c = dib.pixel(x, y);
                if (c == CLR_INVALID) {
                    c = 0;
                }
                // Cairo wants red in bits 16 to 23 of a 32-bit number, while a COLORREF has red
                // lowest. RGB(1, 2, 3) is 0x030201 there and must become 0x010203.
                row[x] = (static_cast<std::uint32_t>(GetRValue(c)) << 16) |
                         (static_cast<std::uint32_t>(GetGValue(c)) << 8) | GetBValue(c);
            }
        }
        cairo_surface_mark_dirty(surface);
        if (cairo_surface_write_to_png_stream(surface, AppendBytes, &png) != CAIRO_STATUS_SUCCESS) {
            // Drops a half-written picture, so that an empty string is the one sign of failure.
            png.clear();
        }
    }
    cairo_surface_destroy(surface);
    return png;
}

bool WritePngFile(std::wstring_view path, const Dib& dib, std::wstring* why) {
    // Encoding comes before the path is looked at, so a failure here leaves the target file alone.
    const std::string png = EncodePng(dib);
    if (png.empty()) {
        if (why) *why = L"the picture cannot be made";
        return false;
    }
    const std::filesystem::path target = MapPath(path);
    // An empty text means that the target is not refused; otherwise the text is the reason given
    // to the caller. The reason is optional, so why may be null.
    if (const std::wstring refused = RefusalOf(target); !refused.empty()) {
        if (why) *why = refused;
        return false;
    }
    if (const std::error_code failed = WriteFileAtomic(target, png)) {
        if (why) *why = WriteFailureText(failed, target);
        return false;
    }
    return true;
}

} // namespace win
