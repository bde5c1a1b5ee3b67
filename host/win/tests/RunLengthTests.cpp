#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "win/WinGdi.h"

namespace {

// A BITMAPINFO of an 8-bit image with four colours.
struct Info {
    BITMAPINFOHEADER header{};
    RGBQUAD colours[4] = {{0, 0, 0, 0}, {0, 0, 255, 0}, {0, 255, 0, 0}, {255, 0, 0, 0}};
    Info(int width, int height, DWORD compression, DWORD size) {
        header.biSize = sizeof header;
        header.biWidth = width;
        header.biHeight = height;
        header.biPlanes = 1;
        header.biBitCount = 8;
        header.biCompression = compression;
        header.biSizeImage = size;
        header.biClrUsed = 4;
    }
    BITMAPINFO* bi() { return reinterpret_cast<BITMAPINFO*>(&header); }
};

TEST(RunLength, DeviceBitmapsReadAndWriteRunLengthImages) {
    // Bottom line: run of 3 red, absolute 1 2 3; next line: move right by 2, a run of 2 blue; end.
    const std::vector<BYTE> encoded{3, 1, 0, 3, 1, 2, 3, 0, 0, 0, 0, 2, 2, 0, 2, 3, 0, 1};
    Info in(6, 2, BI_RLE8, static_cast<DWORD>(encoded.size()));
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateDIBitmap(dc, &in.header, CBM_INIT, encoded.data(), in.bi(), DIB_RGB_COLORS);
    ASSERT_NE(bitmap, nullptr);
    HGDIOBJ old = SelectObject(dc, bitmap);
    const COLORREF red = RGB(255, 0, 0), green = RGB(0, 255, 0), blue = RGB(0, 0, 255), black = 0;
    const COLORREF bottom[6] = {red, red, red, red, green, blue};
    const COLORREF top[6] = {black, black, blue, blue, black, black};
    for (int x = 0; x < 6; ++x) {
        EXPECT_EQ(GetPixel(dc, x, 1), bottom[x]) << x;
        EXPECT_EQ(GetPixel(dc, x, 0), top[x]) << x;
    }
    SelectObject(dc, old);

    // Back out as 8-bit rows and as a run-length image that decodes to them.
    Info plain(6, 2, BI_RGB, 0);
    ASSERT_EQ(GetDIBits(dc, bitmap, 0, 2, nullptr, plain.bi(), DIB_RGB_COLORS), 2);
    EXPECT_EQ(plain.header.biSizeImage, 16u);
    std::vector<BYTE> rows(16);
    ASSERT_EQ(GetDIBits(dc, bitmap, 0, 2, rows.data(), plain.bi(), DIB_RGB_COLORS), 2);
    EXPECT_EQ(rows, (std::vector<BYTE>{1, 1, 1, 1, 2, 3, 0, 0, 0, 0, 3, 3, 0, 0, 0, 0}));

    Info packed(6, 2, BI_RLE8, 0);
    ASSERT_NE(GetDIBits(dc, bitmap, 0, 2, nullptr, packed.bi(), DIB_RGB_COLORS), 0);
    ASSERT_GT(packed.header.biSizeImage, 0u);
    std::vector<BYTE> again(packed.header.biSizeImage);
    ASSERT_NE(GetDIBits(dc, bitmap, 0, 2, again.data(), packed.bi(), DIB_RGB_COLORS), 0);
    HBITMAP copy = CreateDIBitmap(dc, &packed.header, CBM_INIT, again.data(), packed.bi(), DIB_RGB_COLORS);
    ASSERT_NE(copy, nullptr);
    std::vector<BYTE> rowsAgain(16);
    ASSERT_EQ(GetDIBits(dc, copy, 0, 2, rowsAgain.data(), plain.bi(), DIB_RGB_COLORS), 2);
    EXPECT_EQ(rowsAgain, rows);
    // A buffer smaller than the encoding is refused.
    packed.header.biSizeImage -= 1;
    EXPECT_EQ(GetDIBits(dc, bitmap, 0, 2, again.data(), packed.bi(), DIB_RGB_COLORS), 0);
    DeleteObject(copy);
    DeleteObject(bitmap);
    DeleteDC(dc);
}

TEST(RunLength, DamagedEncodingsAreRefused) {
    const std::vector<std::vector<BYTE>> damaged{
        {7, 1, 0, 1},             // a run past the end of the line
        {0, 5, 1, 2},             // an absolute stretch past the data
        {0, 2, 9, 0, 0, 1},       // a move past the right edge
        {0, 0, 0, 0, 0, 0, 1, 1}, // lines past the top
    };
    HDC dc = CreateCompatibleDC(nullptr);
    for (const auto& bytes : damaged) {
        Info in(6, 2, BI_RLE8, static_cast<DWORD>(bytes.size()));
        EXPECT_EQ(CreateDIBitmap(dc, &in.header, CBM_INIT, bytes.data(), in.bi(), DIB_RGB_COLORS), nullptr);
    }
    // Run-length images are bottom-up only.
    const std::vector<BYTE> fine{6, 1, 0, 1};
    Info topDown(6, -2, BI_RLE8, 4);
    EXPECT_EQ(CreateDIBitmap(dc, &topDown.header, CBM_INIT, fine.data(), topDown.bi(), DIB_RGB_COLORS),
              nullptr);
    DeleteDC(dc);
}

} // namespace
