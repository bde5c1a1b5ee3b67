// CDib: one device-independent bitmap in memory (information header, colour
// table, pixels) and a logical palette made from its colour table. The button
// windows read every button picture through it and make their blank drawing
// surfaces from it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ui/Object.h"
#include "win/WinGdi.h"
#include "win/WinShell.h"

class CArchive;
class CFile;

class CDib : public CObject {
    DECLARE_SERIAL(CDib)

public:
    CDib();
    // A blank image: header and a zeroed colour table, no pixels.
    CDib(int width, int height, int bitsPerPixel);
    ~CDib() override;
    CDib(const CDib&) = delete;
    CDib& operator=(const CDib&) = delete;

    // Storing writes the bitmap file, loading reads one, on the archive's
    // file after flushing the archive.
    void Serialize(CArchive& ar) override;

    void InitBlank(int width, int height, int bitsPerPixel);
    // Reads a bitmap file from the file's current position. Throws the
    // framework's file error (invalidFile) for bytes that are no sound
    // bitmap file; returns 1.
    BOOL LoadFromStream(CFile* file);
    // The same on bytes in memory; false (and the object empty) when they
    // are no sound bitmap file.
    bool LoadFromBytes(const std::uint8_t* data, std::size_t size);
    // Writes the bitmap file; 0 after a write error (with a message box).
    BOOL SaveToStream(CFile* file);
    // Maps a bitmap file read-only and uses its pixels in place (the header
    // block is copied out of the view). Throws the framework's file error:
    // invalidFile for a file that is no sound bitmap file, else the cause of
    // the failed open or mapping.
    void MapFileReadOnly(LPCWSTR path, BOOL shareReads);
    // Writes the bitmap into a newly mapped file and continues on that copy
    // (the pixels in the view). 0 without an image; a failure throws the
    // framework's file error and keeps the image as it was.
    BOOL SaveToMappedFile(LPCWSTR path);
    // Run-length compresses (4 and 8 bits) or decompresses the image through
    // a device bitmap; 0 when it cannot (with a message box when the
    // platform cannot compress it).
    BOOL Recompress(HDC dc, BOOL compress);

    HBITMAP ToDeviceBitmap(HDC dc);
    SIZE GetSize() const;
    BOOL BuildPalette();
    void Release();

    // Takes a header block (information header and colour table, pixels
    // right after it); owned says whether the object frees it, with a
    // global handle by unlocking and freeing that.
    void AttachHeader(BITMAPINFOHEADER* header, bool owned, HGLOBAL globalHandle = nullptr);
    BOOL PaintStretched(HDC dc, int x, int y, int width, int height);
    HBITMAP MakeDibSection(HDC dc);
    UINT RealizeOwnPalette(HDC dc, BOOL background);
    // For an image without colour table on a palette device: a palette of
    // the device's system palette entries.
    BOOL BuildPaletteFromScreen(HDC dc);

    const BITMAPINFOHEADER* Header() const { return m_header; }
    const RGBQUAD* ColourTable() const { return m_colourTable; }
    const BYTE* Bits() const { return m_bits; }
    int ImageSize() const { return m_imageSize; }
    int ColourCount() const { return m_colourCount; }
    HPALETTE Palette() const { return m_palette; }

private:
    void ApplyLayoutRules();
    // Takes an owned header block and owned pixels.
    void TakeOwned(BITMAPINFOHEADER* header, BYTE* bits);

    RGBQUAD* m_colourTable = nullptr;
    HBITMAP m_section = nullptr;
    BYTE* m_bits = nullptr;
    BITMAPINFOHEADER* m_header = nullptr;
    HGLOBAL m_globalHandle = nullptr;
    int m_headerOwnership = 0;
    int m_bitsOwnership = 0;
    int m_imageSize = 0;
    int m_colourCount = 0;
    HANDLE m_file = nullptr;
    HANDLE m_mapping = nullptr;
    void* m_view = nullptr;
    HPALETTE m_palette = nullptr;
};
