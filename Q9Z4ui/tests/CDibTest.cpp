#include "CDib.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "testsupport/TempRoot.h"
#include "ui/File.h"

namespace {

struct BmpSpec {
    std::int32_t width = 2;
    std::int32_t height = 2;
    std::uint16_t bits = 24;
    std::uint32_t sizeImage = 0;
    std::uint32_t clrUsed = 0;
    std::uint32_t headerSize = 40;
    int tableEntries = -1; // -1: as many as the layout rules ask for
    int pixelBytes = -1;   // -1: as many as the image needs
    int offsetDelta = 0;   // added to the pixel offset written
    std::uint32_t compression = 0;
};

void Put(std::vector<std::uint8_t>& b, std::uint32_t v, int n) {
    for (int i = 0; i < n; ++i)
        b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

std::vector<std::uint8_t> MakeBmp(const BmpSpec& s) {
    int entries = s.tableEntries;
    if (entries < 0)
        entries = s.clrUsed ? int(s.clrUsed) : (s.bits == 1 ? 2 : s.bits == 4 ? 16 : s.bits == 8 ? 256 : 0);
    const std::uint32_t row = ((std::uint32_t(s.width) * s.bits + 31) / 32) * 4;
    int pixels = s.pixelBytes >= 0 ? s.pixelBytes : int(s.sizeImage ? s.sizeImage : row * std::abs(s.height));
    std::vector<std::uint8_t> b{'B', 'M'};
    const std::uint32_t offset = 54 + 4 * entries + s.offsetDelta;
    Put(b, offset + pixels, 4);
    Put(b, 0, 4);
    Put(b, offset, 4);
    Put(b, s.headerSize, 4);
    Put(b, std::uint32_t(s.width), 4);
    Put(b, std::uint32_t(s.height), 4);
    Put(b, 1, 2);
    Put(b, s.bits, 2);
    Put(b, s.compression, 4);
    Put(b, s.sizeImage, 4);
    Put(b, 0, 4);
    Put(b, 0, 4);
    Put(b, s.clrUsed, 4);
    Put(b, 0, 4);
    for (int i = 0; i < entries; ++i)
        Put(b, 0x00010203u * std::uint32_t(i & 0x3F), 4);
    for (int i = 0; i < s.offsetDelta; ++i)
        b.push_back(0);
    for (int i = 0; i < pixels; ++i)
        b.push_back(static_cast<std::uint8_t>(i));
    return b;
}

TEST(CDibLayout, ColourCountAndImageSizeFollowTheHeader) {
    struct Row {
        BmpSpec spec;
        int colours;
        int image;
    } rows[] = {
        {{26, 26, 24}, 0, 2080},                  // (624/32 = 19, remainder) -> 20 words * 4 * 26
        {{4, 4, 8}, 256, 16},                     // 8 bits and no colours-used count: full table
        {{4, 4, 8, 0, 16}, 16, 16},               // colours-used count 16
        {{9, 2, 1}, 2, 8},                        // 1 bit: one double word per row
        {{3, 3, 4, 0, 0, 40, -1, -1, 8}, 16, 12}, // a larger header block is allowed
    };
    for (const Row& r : rows) {
        const auto bytes = MakeBmp(r.spec);
        CDib dib;
        ASSERT_TRUE(dib.LoadFromBytes(bytes.data(), bytes.size())) << r.spec.width << "x" << r.spec.bits;
        EXPECT_EQ(dib.ColourCount(), r.colours);
        EXPECT_EQ(dib.ImageSize(), r.image);
        EXPECT_EQ(reinterpret_cast<const std::uint8_t*>(dib.ColourTable()) -
                      reinterpret_cast<const std::uint8_t*>(dib.Header()),
                  40);
        EXPECT_EQ(dib.Palette() != nullptr, r.colours != 0);
        EXPECT_EQ(dib.GetSize().cx, r.spec.width);
    }
}

TEST(CDibLayout, UnsoundFilesAreRejected) {
    struct Row {
        const char* what;
        BmpSpec spec;
    } rows[] = {
        {"offset below 54", {2, 2, 24, 0, 0, 40, 0, -1, -14}},
        {"offset beyond the file", {2, 2, 24, 0, 0, 40, -1, 0, 4}},
        {"header size below 40", {2, 2, 24, 0, 0, 12}},
        {"width 0", {0, 2, 24}},
        {"negative width", {-5, 2, 24, 0, 0, 40, -1, 16}},
        {"height 0", {2, 0, 24}},
        {"huge height", {2, 100000, 24, 0, 0, 40, -1, 16}},
        {"huge run-length image", {12000, 12000, 8, 16, 0, 40, -1, -1, 0, 1}},
        {"bit count 7", {2, 2, 7}},
        {"colour table beyond header block", {2, 2, 8, 0, 0, 40, 4}},
        {"colours-used beyond 256", {2, 2, 8, 0, 300, 40, 4}},
        {"short pixels", {4, 4, 24, 0, 0, 40, -1, 20}},
        {"image size smaller than the rows", {4, 4, 24, 8}},
        {"bit fields smaller than the rows", {24, 24, 4, 4, 0, 40, -1, -1, 0, 3}},
        {"run length without size", {4, 4, 8, 0, 0, 40, -1, 16, 0, 1}},
        {"run length 8 on 4 bits", {4, 4, 4, 8, 0, 40, -1, -1, 0, 1}},
        {"unknown compression", {4, 4, 8, 16, 0, 40, -1, -1, 0, 9}},
    };
    for (const Row& r : rows) {
        const auto bytes = MakeBmp(r.spec);
        CDib dib;
        EXPECT_FALSE(dib.LoadFromBytes(bytes.data(), bytes.size())) << r.what;
        EXPECT_EQ(dib.Header(), nullptr) << r.what;
    }
    const std::vector<std::uint8_t> notBmp{'P', 'K', 3, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    CDib dib;
    EXPECT_FALSE(dib.LoadFromBytes(notBmp.data(), notBmp.size()));
    EXPECT_FALSE(dib.LoadFromBytes(notBmp.data(), 5));
}

class CDibFileTest : public cvtest::RootTest {};

TEST_F(CDibFileTest, StreamRoundTripAndInvalidFileError) {
    const auto bytes = MakeBmp({5, 3, 8, 0, 4});
    {
        CFile f(L"C:\\in.bmp", CFile::modeCreate | CFile::modeWrite);
        f.Write(bytes.data(), static_cast<UINT>(bytes.size()));
    }
    CDib dib;
    {
        CFile f(L"C:\\in.bmp", CFile::modeRead);
        EXPECT_EQ(dib.LoadFromStream(&f), TRUE);
    }
    {
        CFile f(L"C:\\out.bmp", CFile::modeCreate | CFile::modeWrite);
        EXPECT_EQ(dib.SaveToStream(&f), TRUE);
    }
    std::vector<std::uint8_t> back(bytes.size() + 8);
    {
        CFile f(L"C:\\out.bmp", CFile::modeRead);
        back.resize(f.Read(back.data(), static_cast<UINT>(back.size())));
    }
    EXPECT_EQ(back, bytes);

    {
        CFile f(L"C:\\bad.bmp", CFile::modeCreate | CFile::modeWrite);
        f.Write("GIF89a-not-a-bitmap", 19);
    }
    CFile f(L"C:\\bad.bmp", CFile::modeRead);
    int cause = -1;
    try {
        dib.LoadFromStream(&f);
    } catch (CFileException* e) {
        cause = e->m_cause;
        e->Delete();
    }
    EXPECT_EQ(cause, CFileException::invalidFile);
    EXPECT_EQ(dib.Header(), nullptr);
}

TEST(CDibBlank, BlankImageHasBlackTableAndNoPixels) {
    CDib dib(26, 26, 8);
    EXPECT_EQ(dib.ColourCount(), 256);
    EXPECT_EQ(dib.Header()->biClrUsed, 256u);
    EXPECT_EQ(dib.Bits(), nullptr);
    EXPECT_EQ(dib.ImageSize(), 28 * 26);
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(dib.ColourTable()[i].rgbRed | dib.ColourTable()[i].rgbGreen | dib.ColourTable()[i].rgbBlue,
                  0);
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bm = dib.ToDeviceBitmap(dc);
    EXPECT_NE(bm, nullptr);
    DeleteObject(bm);
    DeleteDC(dc);
    // The screen is a true-colour device: no palette to take.
    CDib rgb(4, 4, 24);
    HDC screen = GetDC(nullptr);
    EXPECT_EQ(rgb.BuildPaletteFromScreen(screen), FALSE);
    ReleaseDC(nullptr, screen);
    CDib empty;
    EXPECT_EQ(empty.GetSize().cx, 0);
    EXPECT_EQ(empty.BuildPalette(), FALSE);
}

} // namespace
