/*
 * Holds one device-independent bitmap as a header block with its colour table, the pixels and a
 * matching palette, and moves it between files, memory and the screen. Each way of filling the
 * object first calls Release, then sets the header, derives the sizes with ApplyLayoutRules, and
 * sets the pixels. Pixels may be allocated, lie in a mapped file or a GDI section, or follow an
 * attached header; the ownership fields tell Release what to free. Files pass CheckBitmapFile
 * before their contents are used. A blank image has a header but no pixels until MakeDibSection
 * supplies them.
 */
#include "q9z4ui/CDib.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "ui/Archive.h"
#include "ui/File.h"
#include "ui/MessageBox.h"
#include "win/WinFile.h"
#include "win/WinProcess.h"

namespace {

// Sizes as stored in the file. They are spelled out because every offset below is counted in file
// bytes.
constexpr std::size_t kFileHeaderSize = 14;
constexpr std::size_t kInfoHeaderSize = 40;
// Largest side and pixel count a picture may claim; anything beyond is a
// broken file (a device bitmap of it would need gigabytes).
constexpr LONG kMaxSide = 16384;
// This is 16,777,216 pixels, so both limits matter: 16384 by 1024 just passes, while 16384 by 1025
// fails although each side is allowed.
constexpr std::uint64_t kMaxPixels = 16u << 20;
// Run-length codes can skip pixels (line ends, moves, end of bitmap), so a few
// bytes could claim millions of pixels. Beyond a free size a run-length
// picture must store enough runs to cover itself: one run of two bytes holds
// at most 255 pixels, which every encoder writes for every pixel.
constexpr std::uint64_t kFreeRunLengthPixels = 1u << 20;
// 255 pixels in two bytes are 127.5 a byte; rounding up to 128 lets a picture made of full runs
// pass.
constexpr std::uint64_t kMaxPixelsPerRunLengthByte = 128;

// Reading byte by byte works at any address, which matters because the header starts at byte 14 of
// the file.
std::uint16_t Le16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
// Each byte is widened to unsigned before the shift; as a plain int, a top byte of 128 or more
// would run into the sign bit.
std::uint32_t Le32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
void Put16(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}
// Lowest byte first, as the file format wants it: 1078 (hex 436) is written as 36 04 00 00.
void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// The header block: the information header followed by the colour table.
// Allocated in whole header records so that the header is aligned.
BITMAPINFOHEADER* AllocateHeaderBlock(std::size_t bytes) {
    // Rounds up to whole records: 16 colours need 40 + 64 = 104 bytes, which gives 3 records or
    // 120 bytes. The memory is zeroed and must be freed with delete[] through the same pointer
    // type.
    const std::size_t records = (bytes + sizeof(BITMAPINFOHEADER) - 1) / sizeof(BITMAPINFOHEADER);
    return new BITMAPINFOHEADER[records ? records : 1]();
}

// An explicit biClrUsed wins at any depth. Otherwise the depth decides, and images above 8 bits
// have no table.
int ColourCountOf(const BITMAPINFOHEADER& h) {
    if (h.biClrUsed != 0) return static_cast<int>(h.biClrUsed);
    switch (h.biBitCount) {
    case 1:
        return 2;
    case 4:
        return 16;
    case 8:
        return 256;
    default:
        return 0;
    }
}

// Bytes of an uncompressed image: rows padded to whole double words.
std::uint64_t PlainImageSize(const BITMAPINFOHEADER& h) {
    // Ten pixels of 24 bits make 240 bits, that is 7 whole words and 16 bits over, so a row takes
    // 8 words or 32 bytes; five rows take 160. The absolute height covers top-down images, whose
    // height is negative.
    const std::uint64_t bitsPerRow = static_cast<std::uint64_t>(std::llabs(h.biWidth)) * h.biBitCount;
    const std::uint64_t words = bitsPerRow / 32 + (bitsPerRow % 32 ? 1 : 0);
    return words * 4 * static_cast<std::uint64_t>(std::llabs(h.biHeight));
}

// Checks the bytes of a bitmap file before anything is allocated: the file
// header, a sound information header, a colour table inside the header block
// and every pixel inside the file. Gives the header.
bool CheckBitmapFile(const std::uint8_t* data, std::size_t size, BITMAPINFOHEADER& h) {
    if (!data || size < kFileHeaderSize || data[0] != 'B' || data[1] != 'M') return false;
    const std::uint32_t offset = Le32(data + 10);
    // The header block lies between the file header and the pixels.
    if (offset < kFileHeaderSize + kInfoHeaderSize || offset > size) return false;
    // The offset is at least 54, so the block holds the 40 header bytes and the reads below stay
    // inside the data.
    const std::uint8_t* block = data + kFileHeaderSize;
    const std::size_t blockSize = offset - kFileHeaderSize;

    h = BITMAPINFOHEADER{};
    h.biSize = Le32(block);
    h.biWidth = static_cast<LONG>(Le32(block + 4));
    h.biHeight = static_cast<LONG>(Le32(block + 8));
    h.biPlanes = Le16(block + 12);
    h.biBitCount = Le16(block + 14);
    h.biCompression = Le32(block + 16);
    h.biSizeImage = Le32(block + 20);
    h.biXPelsPerMeter = static_cast<LONG>(Le32(block + 24));
    h.biYPelsPerMeter = static_cast<LONG>(Le32(block + 28));
    h.biClrUsed = Le32(block + 32);
    h.biClrImportant = Le32(block + 36);

    // A negative height marks a top-down image and is allowed; a negative width is not. These
    // limits also keep the products below small.
    if (h.biSize < kInfoHeaderSize || h.biWidth <= 0 || h.biWidth > kMaxSide || h.biHeight == 0 ||
        h.biHeight < -kMaxSide || h.biHeight > kMaxSide)
        return false;
    const std::uint64_t pixels =
        static_cast<std::uint64_t>(h.biWidth) * static_cast<std::uint64_t>(std::llabs(h.biHeight));
    if (pixels > kMaxPixels) return false;
    const WORD bc = h.biBitCount;
    if (bc != 1 && bc != 4 && bc != 8 && bc != 16 && bc != 24 && bc != 32) return false;
    // Run-length images need their stored size, and exist only for 4 and 8 bits.
    const bool runLength = h.biCompression == BI_RLE4 || h.biCompression == BI_RLE8;
    if (h.biCompression > BI_BITFIELDS || (runLength && h.biSizeImage == 0) ||
        (h.biCompression == BI_RLE4 && bc != 4) || (h.biCompression == BI_RLE8 && bc != 8))
        return false;
    const std::uint64_t colours = static_cast<std::uint64_t>(ColourCountOf(h));
    // The test against 256 is needed beside the size test: a biClrUsed of 0xFFFFFFFF becomes -1 as
    // an int, and 40 + 4 * colours then wraps round to 36, which would fit the block.
    if (h.biClrUsed > 256 || kInfoHeaderSize + 4 * colours > blockSize) return false;
    const std::uint64_t plain = PlainImageSize(h);
    const std::uint64_t image = h.biSizeImage != 0 ? h.biSizeImage : plain;
    // Uncompressed pixels must cover every row; all pixels must be in the file.
    if ((!runLength && image < plain) || image > size - offset || image > 0x7FFFFFFF) return false;
    // A run-length picture of 4096 by 4096 must store at least 16,777,216 / 128 = 131,072 bytes.
    // One of 1024 by 1024 or less is exempt.
    if (runLength && pixels > kFreeRunLengthPixels && pixels > kMaxPixelsPerRunLengthByte * image)
        return false;

    return true;
}

// Throws the framework's file error for the last platform error.
[[noreturn]] void ThrowLastError(LPCTSTR path) {
    // Must run before any other call can change the last error; callers that clean up first have
    // to save and restore it, as SaveToMappedFile does.
    const auto error = static_cast<LONG>(GetLastError());
    AfxThrowFileException(CFileException::OsErrorToException(error), error, path);
}

} // namespace

IMPLEMENT_SERIAL(CDib, CObject, 0)

CDib::CDib() = default;

// InitBlank begins with Release, so the members must already hold their empty values here.
CDib::CDib(int width, int height, int bitsPerPixel) {
    InitBlank(width, height, bitsPerPixel);
}

CDib::~CDib() {
    Release();
}

// Needs m_header set, and must run again whenever the header is replaced, because the count, the
// size and the table pointer all come from it.
void CDib::ApplyLayoutRules() {
    m_colourCount = ColourCountOf(*m_header);
    // A stored size is preferred because the size of run-length pixels cannot be worked out from
    // the dimensions.
    m_imageSize = m_header->biSizeImage != 0 ? static_cast<int>(m_header->biSizeImage)
                                             : static_cast<int>(PlainImageSize(*m_header));
    m_colourTable = reinterpret_cast<RGBQUAD*>(reinterpret_cast<BYTE*>(m_header) + kInfoHeaderSize);
}

// The probe gives the number of colours before the block exists: 8 bits mean 256 entries and 40 +
// 1024 = 1064 bytes, 24 bits just the 40. The table starts as zeros and no palette is built.
// m_bits stays null, which MakeDibSection requires.
void CDib::InitBlank(int width, int height, int bitsPerPixel) {
    Release();
    BITMAPINFOHEADER probe{};
    probe.biBitCount = static_cast<WORD>(bitsPerPixel);
    const int colours = ColourCountOf(probe);
    m_header = AllocateHeaderBlock(kInfoHeaderSize + 4 * static_cast<std::size_t>(colours));
    m_headerOwnership = 1;
    m_header->biSize = kInfoHeaderSize;
    m_header->biWidth = width;
    m_header->biHeight = height;
    m_header->biPlanes = 1;
    m_header->biBitCount = static_cast<WORD>(bitsPerPixel);
    m_header->biCompression = BI_RGB;
    m_header->biClrUsed = static_cast<DWORD>(colours);
    m_header->biClrImportant = static_cast<DWORD>(colours);
    ApplyLayoutRules();
}

// Copies what it needs, so the caller keeps the buffer. Because Release comes first, a rejected
// file leaves the object empty, and data must not point into this object's own memory.
bool CDib::LoadFromBytes(const std::uint8_t* data, std::size_t size) {
    Release();
    BITMAPINFOHEADER h{};
    if (!CheckBitmapFile(data, size, h)) return false;
    const std::uint8_t* block = data + kFileHeaderSize;
    const std::size_t blockSize = Le32(data + 10) - kFileHeaderSize;
    const std::uint32_t offset = Le32(data + 10);
    m_header = AllocateHeaderBlock(blockSize);
    m_headerOwnership = 1;
    std::memcpy(m_header, block, blockSize);
    *m_header = h;
    ApplyLayoutRules();
    m_bits = new BYTE[m_imageSize ? m_imageSize : 1];
    m_bitsOwnership = 1;
    // CheckBitmapFile has made sure that this many bytes follow the offset.
    std::memcpy(m_bits, data + offset, static_cast<std::size_t>(m_imageSize));
    BuildPalette();
    return true;
}

// Reads from the current position to the end. A null file, nothing left to read or a rejected
// bitmap all end in the invalidFile exception, with the object empty.
BOOL CDib::LoadFromStream(CFile* file) {
    Release();
    std::vector<std::uint8_t> bytes;
    if (file) {
        const ULONGLONG length = file->GetLength();
        const ULONGLONG position = file->GetPosition();
        if (length > position && length - position < 0x7FFFFFFF) {
            bytes.resize(static_cast<std::size_t>(length - position));
            // Read may deliver fewer bytes than asked for, and the checks must see just those.
            bytes.resize(file->Read(bytes.data(), static_cast<UINT>(bytes.size())));
        }
    }
    if (!LoadFromBytes(bytes.data(), bytes.size())) AfxThrowFileException(CFileException::invalidFile, -1);
    // Whatever follows the bitmap (more of an archive) stays to be read.
    const ULONGLONG end = Le32(bytes.data() + 10) + static_cast<ULONGLONG>(m_imageSize);
    // The file now stands after all the bytes read. With 1000 bytes read and a bitmap ending at
    // 700, it moves back by 300.
    if (end < bytes.size())
        file->Seek(static_cast<LONGLONG>(end) - static_cast<LONGLONG>(bytes.size()), CFile::current);
    return TRUE;
}

// The whole file is put together in memory and written in one call. An 8-bit image of 100 by 100
// has its pixels at 14 + 40 + 1024 = 1078 and a total size of 11078 bytes.
BOOL CDib::SaveToStream(CFile* file) {
    if (!m_header || !file) return FALSE;
    const std::uint32_t tableBytes = 4 * static_cast<std::uint32_t>(m_colourCount);
    std::vector<std::uint8_t> out;
    out.reserve(kFileHeaderSize + kInfoHeaderSize + tableBytes + static_cast<std::size_t>(m_imageSize));
    out.push_back('B');
    out.push_back('M');
    Put32(out, static_cast<std::uint32_t>(kFileHeaderSize + kInfoHeaderSize + tableBytes + m_imageSize));
    Put16(out, 0);
    Put16(out, 0);
    Put32(out, static_cast<std::uint32_t>(kFileHeaderSize + kInfoHeaderSize + tableBytes));
    const BITMAPINFOHEADER& h = *m_header;
    Put32(out, h.biSize);
    Put32(out, static_cast<std::uint32_t>(h.biWidth));
    Put32(out, static_cast<std::uint32_t>(h.biHeight));
    Put16(out, h.biPlanes);
    Put16(out, h.biBitCount);
    Put32(out, h.biCompression);
    Put32(out, h.biSizeImage);
    Put32(out, static_cast<std::uint32_t>(h.biXPelsPerMeter));
    Put32(out, static_cast<std::uint32_t>(h.biYPelsPerMeter));
    Put32(out, h.biClrUsed);
    Put32(out, h.biClrImportant);
    const auto* table = reinterpret_cast<const std::uint8_t*>(m_colourTable);
    out.insert(out.end(), table, table + tableBytes);
    // A blank image has no pixels yet: its rows are written as zeros.
    if (m_bits)
        out.insert(out.end(), m_bits, m_bits + m_imageSize);
    else
        out.resize(out.size() + static_cast<std::size_t>(m_imageSize), 0);
    try {
        file->Write(out.data(), static_cast<UINT>(out.size()));
    } catch (CFileException* e) {
        // A framework exception caught by pointer has to be deleted by its catcher. The caller
        // learns of the failure from the FALSE.
        e->Delete();
        AfxMessageBox(L"write error");
        return FALSE;
    }
    return TRUE;
}

// The caller owns the bitmap and must delete it. Without pixels it is created uninitialised. The
// colours are matched through the palette selected in dc, so callers select theirs first.
HBITMAP CDib::ToDeviceBitmap(HDC dc) {
    if (!m_header || m_imageSize == 0) return nullptr;
    return CreateDIBitmap(dc, m_header, m_bits ? CBM_INIT : 0, m_bits,
                          reinterpret_cast<BITMAPINFO*>(m_header), DIB_RGB_COLORS);
}

// The height keeps its sign, so a top-down image gives a negative cy; PaintStretched takes the
// absolute value.
SIZE CDib::GetSize() const {
    if (!m_header) return SIZE{0, 0};
    return SIZE{m_header->biWidth, m_header->biHeight};
}

// Without a colour table it returns FALSE and leaves the present palette alone. Colours are copied
// field by field because RGBQUAD stores blue first and PALETTEENTRY red first.
BOOL CDib::BuildPalette() {
    if (m_colourCount == 0) return FALSE;
    if (m_palette) DeleteObject(m_palette);
    std::vector<std::uint8_t> storage(sizeof(LOGPALETTE) + sizeof(PALETTEENTRY) * m_colourCount);
    auto* pal = reinterpret_cast<LOGPALETTE*>(storage.data());
    pal->palVersion = 0x300;
    pal->palNumEntries = static_cast<WORD>(m_colourCount);
    for (int i = 0; i < m_colourCount; ++i) {
        pal->palPalEntry[i].peRed = m_colourTable[i].rgbRed;
        pal->palPalEntry[i].peGreen = m_colourTable[i].rgbGreen;
        pal->palPalEntry[i].peBlue = m_colourTable[i].rgbBlue;
        pal->palPalEntry[i].peFlags = 0;
    }
    m_palette = CreatePalette(pal);
    return TRUE;
}

// Can be called repeatedly, since each handle, pointer and count is reset. Pointers obtained from
// the object earlier are no longer valid afterwards.
void CDib::Release() {
    if (m_view) UnmapViewOfFile(m_view);
    if (m_mapping) CloseHandle(m_mapping);
    if (m_file) CloseHandle(m_file);
    m_view = nullptr;
    m_mapping = nullptr;
    m_file = nullptr;
    // 1 means an array from new[], 2 a locked global block that is unlocked and then freed; 0
    // leaves the header to its owner.
    if (m_headerOwnership == 1) delete[] m_header;
    if (m_headerOwnership == 2 && m_globalHandle) {
        GlobalUnlock(m_globalHandle);
        GlobalFree(m_globalHandle);
    }
    m_globalHandle = nullptr;
    // Pixels in a view, in a section or behind an attached header have ownership 0, because they
    // go with the memory that holds them.
    if (m_bitsOwnership == 1) delete[] m_bits;
    if (m_palette) DeleteObject(m_palette);
    if (m_section) DeleteObject(m_section);
    m_colourTable = nullptr;
    m_section = nullptr;
    m_bits = nullptr;
    m_header = nullptr;
    m_headerOwnership = 0;
    m_bitsOwnership = 0;
    m_imageSize = 0;
    m_colourCount = 0;
    m_palette = nullptr;
}

// Takes a packed bitmap: header, colour table and pixels in one block. An owned block without a
// handle must come from new BITMAPINFOHEADER[]; a block that is not owned must outlive its use
// here, and its handle is ignored.
void CDib::AttachHeader(BITMAPINFOHEADER* header, bool owned, HGLOBAL globalHandle) {
    Release();
    if (!header) return;
    m_header = header;
    m_headerOwnership = !owned ? 0 : globalHandle ? 2 : 1;
    m_globalHandle = owned ? globalHandle : nullptr;
    ApplyLayoutRules();
    // The pixels follow the table directly: with 16 colours they start at byte 40 + 64 = 104.
    m_bits = reinterpret_cast<BYTE*>(m_colourTable + m_colourCount);
    BuildPalette();
}

BOOL CDib::PaintStretched(HDC dc, int x, int y, int width, int height) {
    if (!m_header) return FALSE;
    // Selected before the bitmap is made, so that its colours are matched through this palette.
    HPALETTE old = m_palette ? SelectPalette(dc, m_palette, TRUE) : nullptr;
    HBITMAP bitmap = ToDeviceBitmap(dc);
    if (bitmap) {
        HDC source = CreateCompatibleDC(dc);
        HGDIOBJ previous = SelectObject(source, bitmap);
        const SIZE size = GetSize();
        StretchBlt(dc, x, y, width, height, source, 0, 0, size.cx, std::abs(size.cy), SRCCOPY);
        // A bitmap cannot be deleted while it is selected in a context, so the previous one goes
        // back first.
        SelectObject(source, previous);
        DeleteDC(source);
        DeleteObject(bitmap);
    }
    if (old) SelectPalette(dc, old, TRUE);
    return TRUE;
}

// Gives a blank image its pixels. It refuses if there are pixels already, so a second call after a
// success returns null. The section stays owned by this object and Release deletes it; the caller
// must not.
HBITMAP CDib::MakeDibSection(HDC dc) {
    if (!m_header || m_bits) return nullptr;
    void* bits = nullptr;
    m_section =
        CreateDIBSection(dc, reinterpret_cast<BITMAPINFO*>(m_header), DIB_RGB_COLORS, &bits, nullptr, 0);
    if (m_section) m_bits = static_cast<BYTE*>(bits);
    return m_section;
}

// Leaves the palette selected in dc. The caller has to select another one before this object
// releases it.
UINT CDib::RealizeOwnPalette(HDC dc, BOOL background) {
    if (!m_palette) return 0;
    SelectPalette(dc, m_palette, background);
    return RealizePalette(dc);
}

// Meant for images without a colour table on a palette device. The number of entries must lie
// between 1 and 256, and the old palette is kept until these tests have passed.
BOOL CDib::BuildPaletteFromScreen(HDC dc) {
    if (m_colourCount != 0 || !(GetDeviceCaps(dc, RASTERCAPS) & RC_PALETTE)) return FALSE;
    int entries = GetDeviceCaps(dc, SIZEPALETTE);
    if (entries == 0) entries = GetDeviceCaps(dc, NUMCOLORS);
    if (entries <= 0 || entries > 256) return FALSE;
    std::vector<std::uint8_t> storage(sizeof(LOGPALETTE) + sizeof(PALETTEENTRY) * entries);
    auto* pal = reinterpret_cast<LOGPALETTE*>(storage.data());
    pal->palVersion = 0x300;
    pal->palNumEntries = static_cast<WORD>(entries);
    GetSystemPaletteEntries(dc, 0, static_cast<UINT>(entries), pal->palPalEntry);
    if (m_palette) DeleteObject(m_palette);
    m_palette = CreatePalette(pal);
    return TRUE;
}

// Both blocks must come from new[] and belong to this object from here on. They must not be its
// present ones, which Release frees first.
void CDib::TakeOwned(BITMAPINFOHEADER* header, BYTE* bits) {
    Release();
    m_header = header;
    m_headerOwnership = 1;
    m_bits = bits;
    m_bitsOwnership = 1;
    ApplyLayoutRules();
    BuildPalette();
}

void CDib::Serialize(CArchive& ar) {
    CObject::Serialize(ar);
    // The archive has its own buffer. Flushing brings the file position in line with the archive,
    // so the bitmap is read or written at the right place.
    ar.Flush();
    if (ar.IsStoring())
        SaveToStream(ar.GetFile());
    else
        LoadFromStream(ar.GetFile());
}

void CDib::MapFileReadOnly(LPCWSTR path, BOOL shareReads) {
    Release();
    HANDLE file = CreateFileW(path, GENERIC_READ, shareReads ? FILE_SHARE_READ : 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) ThrowLastError(path);
    DWORD high = 0;
    const DWORD low = GetFileSize(file, &high);
    const std::uint64_t size = (static_cast<std::uint64_t>(high) << 32) | low;
    // An empty file cannot be mapped; it gets no view and is rejected below like a broken one.
    HANDLE mapping = size != 0 ? CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr) : nullptr;
    void* view = mapping ? MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0) : nullptr;
    const auto* data = static_cast<const std::uint8_t*>(view);
    // The same checks as a loaded file; the header block is copied (the view
    // does not align it), the pixels are used where they lie in the view.
    BITMAPINFOHEADER checked{};
    if (!data || size > 0x7FFFFFFF || !CheckBitmapFile(data, static_cast<std::size_t>(size), checked)) {
        // The handles are not yet in the members, so Release would not close them; they are closed
        // here before the exception leaves.
        if (view) UnmapViewOfFile(view);
        if (mapping) CloseHandle(mapping);
        CloseHandle(file);
        AfxThrowFileException(CFileException::invalidFile, -1, path);
    }
    const std::size_t offset = Le32(data + 10);
    const std::size_t blockSize = offset - kFileHeaderSize;
    BITMAPINFOHEADER* header = AllocateHeaderBlock(blockSize);
    std::memcpy(header, data + kFileHeaderSize, blockSize);
    *header = checked;
    m_file = file;
    m_mapping = mapping;
    m_view = view;
    m_header = header;
    m_headerOwnership = 1;
    ApplyLayoutRules();
    // The pixels stay in the read-only view: they must not be written through m_bits, and they
    // last until Release unmaps the file.
    m_bits = static_cast<BYTE*>(view) + offset;
    m_bitsOwnership = 0;
    BuildPalette();
}

// Writes the image to a new file and then moves the object onto it, so that m_bits points into the
// writable view and later pixel changes reach the file.
BOOL CDib::SaveToMappedFile(LPCWSTR path) {
    if (!m_header) return FALSE;
    const std::size_t tableBytes = 4 * static_cast<std::size_t>(m_colourCount);
    const std::size_t pixelOffset = kFileHeaderSize + kInfoHeaderSize + tableBytes;
    const std::size_t size = pixelOffset + static_cast<std::size_t>(m_imageSize);
    // Saving over a file that this object has mapped itself fails here, because that handle does
    // not share writing. The object keeps its content, as Release has not run yet.
    HANDLE file = CreateFileW(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) ThrowLastError(path);
    // The file is still empty; the size given here sets its length.
    HANDLE mapping = CreateFileMappingW(file, nullptr, PAGE_READWRITE, 0, static_cast<DWORD>(size), nullptr);
    void* view = mapping ? MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, 0) : nullptr;
    if (!view) {
        // Closing the handles may change the last error, so it is kept for the exception.
        const DWORD error = GetLastError();
        if (mapping) CloseHandle(mapping);
        CloseHandle(file);
        SetLastError(error);
        ThrowLastError(path);
    }
    auto* out = static_cast<std::uint8_t*>(view);
    std::vector<std::uint8_t> fileHeader;
    fileHeader.push_back('B');
    fileHeader.push_back('M');
    Put32(fileHeader, static_cast<std::uint32_t>(size));
    Put16(fileHeader, 0);
    Put16(fileHeader, 0);
    Put32(fileHeader, static_cast<std::uint32_t>(pixelOffset));
    std::memcpy(out, fileHeader.data(), kFileHeaderSize);
    std::memcpy(out + kFileHeaderSize, m_header, kInfoHeaderSize + tableBytes);
    if (m_bits)
        std::memcpy(out + pixelOffset, m_bits, static_cast<std::size_t>(m_imageSize));
    else
        std::memset(out + pixelOffset, 0, static_cast<std::size_t>(m_imageSize));
    // The header is copied before Release frees the old one. The pixels are already in the view by
    // now.
    BITMAPINFOHEADER* header = AllocateHeaderBlock(kInfoHeaderSize + tableBytes);
    std::memcpy(header, m_header, kInfoHeaderSize + tableBytes);
    Release();
    m_file = file;
    m_mapping = mapping;
    m_view = view;
    m_header = header;
    m_headerOwnership = 1;
    ApplyLayoutRules();
    m_bits = out + pixelOffset;
    m_bitsOwnership = 0;
    BuildPalette();
    return TRUE;
}

// Converts by way of a device bitmap that GetDIBits reads back in the wanted form. Until TakeOwned
// runs, the object's content is untouched, so a failure leaves the image as it was.
BOOL CDib::Recompress(HDC dc, BOOL compress) {
    // Run-length forms exist just for 4 and 8 bits. An image with a section is refused, since
    // taking new content would delete a handle that MakeDibSection has given out.
    if (!m_header || m_section || (m_header->biBitCount != 4 && m_header->biBitCount != 8)) return FALSE;
    HPALETTE old = m_palette ? SelectPalette(dc, m_palette, FALSE) : nullptr;
    auto restore = [&] {
        if (old) SelectPalette(dc, old, FALSE);
    };
    HBITMAP bitmap = ToDeviceBitmap(dc);
    if (!bitmap) {
        restore();
        return FALSE;
    }
    const std::size_t blockBytes = kInfoHeaderSize + 4 * static_cast<std::size_t>(m_colourCount);
    // GetDIBits writes into the header it is given, so it works on a copy.
    BITMAPINFOHEADER* block = AllocateHeaderBlock(blockBytes);
    std::memcpy(block, m_header, blockBytes);
    const UINT rows = static_cast<UINT>(std::abs(block->biHeight));
    // Common clean-up for failures after this point. The pixel buffer is not covered and must be
    // freed by the caller beforehand.
    auto fail = [&](const wchar_t* message) {
        if (message) AfxMessageBox(message);
        delete[] block;
        DeleteObject(bitmap);
        restore();
        return FALSE;
    };
    if (compress) {
        block->biCompression = block->biBitCount == 4 ? BI_RLE4 : BI_RLE8;
        // The first GetDIBits call has no buffer and just fills in the size. Starting from 0 shows
        // whether the driver gave one.
        block->biSizeImage = 0;
        if (!GetDIBits(dc, bitmap, 0, rows, nullptr, reinterpret_cast<BITMAPINFO*>(block), DIB_RGB_COLORS))
            return fail(L"Unable to compress this DIB");
        if (block->biSizeImage == 0) return fail(L"Driver can't do compression");
    } else {
        block->biCompression = BI_RGB;
        // The plain size is computed here: a 4-bit row of 10 pixels has 40 bits, so it takes two
        // words or 8 bytes.
        block->biSizeImage = static_cast<DWORD>(PlainImageSize(*block));
    }
    BYTE* bits = new BYTE[block->biSizeImage ? block->biSizeImage : 1];
    if (!GetDIBits(dc, bitmap, 0, rows, bits, reinterpret_cast<BITMAPINFO*>(block), DIB_RGB_COLORS)) {
        delete[] bits;
        return fail(nullptr);
    }
    DeleteObject(bitmap);
    // The context gives back our palette before the old content is released.
    restore();
    TakeOwned(block, bits);
    return TRUE;
}
