/*
 * Builds bitmap files in memory, byte by byte, and checks how CDib loads, rejects, saves, maps,
 * compresses and archives them. MakeBmp turns a BmpSpec into file bytes, and a test spoils one
 * field or another to reach a given check. Successful loads are compared with those bytes, so the
 * generator and CDib must agree on row padding and table size. Tests on CDibFileTest work with
 * files; the others stay in memory. After a failed load the object must be empty.
 */
#include "q9z4ui/CDib.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "testsupport/TempRoot.h"
#include "ui/Archive.h"
#include "ui/File.h"
#include "ui/MessageBoxLog.h"

namespace {

// The defaults describe a valid 2 by 2 picture of 24 bits, so a row states just what it changes.
// Rows fill the fields by position, which makes the order of the members part of every table
// below.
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

// Writes the low n bytes with the lowest first, as the bitmap format stores numbers, whatever the
// byte order of the machine.
void Put(std::vector<std::uint8_t>& b, std::uint32_t v, int n) {
    for (int i = 0; i < n; ++i)
        b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

std::vector<std::uint8_t> MakeBmp(const BmpSpec& s) {
    int entries = s.tableEntries;
    // A colours-used count wins over the bit count. With 0 the table is full: 2, 16 or 256 entries
    // for 1, 4 and 8 bits, and none for the other bit counts.
    if (entries < 0)
        entries = s.clrUsed ? int(s.clrUsed) : (s.bits == 1 ? 2 : s.bits == 4 ? 16 : s.bits == 8 ? 256 : 0);
    // Rows are padded to whole double words. Nine pixels of 1 bit give (9 + 31) / 32 = 1 word, so
    // 4 bytes.
    const std::uint32_t row = ((std::uint32_t(s.width) * s.bits + 31) / 32) * 4;
    // An explicit byte count comes first, then the stored image size, then the computed one. Rows
    // with an extreme width or height set one of the first two, so the file stays small while its
    // header claims much more.
    int pixels = s.pixelBytes >= 0 ? s.pixelBytes : int(s.sizeImage ? s.sizeImage : row * std::abs(s.height));
    std::vector<std::uint8_t> b{'B', 'M'};
    // 54 is the 14-byte file header plus the 40-byte info header. The delta shifts the offset that
    // is written, and a negative one makes it point into the headers.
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
    // Fills the gap that a positive delta opens before the pixels. A negative delta adds nothing,
    // so the data and the stated offset disagree on purpose.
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
        // The table starts right after the 40-byte header, even in the row whose pixels lie 8
        // bytes further on.
        EXPECT_EQ(reinterpret_cast<const std::uint8_t*>(dib.ColourTable()) -
                      reinterpret_cast<const std::uint8_t*>(dib.Header()),
                  40);
        // Pictures without a colour table get no palette.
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
        // The data stays alive during the call, and a rejected picture must leave no header behind
        // that a later caller could use.
        EXPECT_FALSE(dib.LoadFromBytes(bytes.data(), bytes.size())) << r.what;
        EXPECT_EQ(dib.Header(), nullptr) << r.what;
    }
    const std::vector<std::uint8_t> notBmp{'P', 'K', 3, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    CDib dib;
    EXPECT_FALSE(dib.LoadFromBytes(notBmp.data(), notBmp.size()));
    // Five bytes are less than a file header, so the length has to be tested before any field is
    // read.
    EXPECT_FALSE(dib.LoadFromBytes(notBmp.data(), 5));
}

// Run-length codes can skip pixels, so the stored size alone does not bound a
// picture: a large one must store runs enough to cover it (255 pixels per two
// bytes); small pictures may skip freely. Only the header is checked here.
TEST(CDibLayout, RunLengthPicturesClaimNoMorePixelsThanTheirRunsCover) {
    struct Row {
        const char* what;
        BmpSpec spec;
        bool loads;
    } rows[] = {
        {"1M pixels, only an end of bitmap", {1024, 1024, 8, 2, 0, 40, -1, -1, 0, 1}, true},
        {"one row more, the same two bytes", {1024, 1025, 8, 2, 0, 40, -1, -1, 0, 1}, false},
        {"2M pixels, runs that can cover them", {2048, 1024, 8, 16384, 0, 40, -1, -1, 0, 1}, true},
        {"2M pixels, one byte short", {2048, 1024, 8, 16383, 0, 40, -1, -1, 0, 1}, false},
        {"12M pixels of 4 bits in 330 bytes", {2072, 5887, 4, 330, 0, 40, -1, -1, 0, 2}, false},
    };
    for (const Row& r : rows) {
        const auto bytes = MakeBmp(r.spec);
        CDib dib;
        EXPECT_EQ(dib.LoadFromBytes(bytes.data(), bytes.size()), r.loads) << r.what;
    }
}

class CDibFileTest : public cvtest::RootTest {};

TEST_F(CDibFileTest, StreamRoundTripAndInvalidFileError) {
    // Five pixels of 8 bits pad to 8 bytes a row, so the file has 54 + 4 * 4 + 3 * 8 = 94 bytes.
    const auto bytes = MakeBmp({5, 3, 8, 0, 4});
    {
        // The inner blocks close each file before the next one opens it, so the written data is
        // complete when it is read.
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
    // Eight bytes more than expected, so that surplus output would be read too and show up as a
    // difference.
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
    // No real cause is expected to be -1, so the value would reveal that nothing was thrown.
    int cause = -1;
    try {
        dib.LoadFromStream(&f);
    } catch (CFileException* e) {
        cause = e->m_cause;
        // MFC file exceptions are thrown as pointers, and the handler has to free them with
        // Delete.
        e->Delete();
    }
    EXPECT_EQ(cause, CFileException::invalidFile);
    // The object still held the good picture before this load, so the failure must also have
    // dropped the old image.
    EXPECT_EQ(dib.Header(), nullptr);
}

// A file of the given bytes on the stand-in machine.
void WriteFile(const wchar_t* path, const std::vector<std::uint8_t>& bytes) {
    CFile f(path, CFile::modeCreate | CFile::modeWrite);
    f.Write(bytes.data(), static_cast<UINT>(bytes.size()));
}

std::vector<std::uint8_t> ReadFile(const wchar_t* path) {
    CFile f(path, CFile::modeRead);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(f.GetLength()));
    // Shrinks the vector to what was really read, so a short read shows as a length difference.
    bytes.resize(f.Read(bytes.data(), static_cast<UINT>(bytes.size())));
    return bytes;
}

// The cause of the file error an action throws, or -1.
template <class F> int FileErrorOf(F action) {
    try {
        action();
    } catch (CFileException* e) {
        const int cause = e->m_cause;
        e->Delete();
        return cause;
    }
    return -1;
}

TEST_F(CDibFileTest, MappedFileIsUsedInPlaceAndSavedToANewMapping) {
    const auto bytes = MakeBmp({5, 3, 8, 0, 4});
    WriteFile(L"C:\\in.bmp", bytes);
    CDib dib;
    // The name differs in case from the one written, so the file must be found regardless of case.
    dib.MapFileReadOnly(L"C:\\IN.BMP", TRUE);
    ASSERT_NE(dib.Header(), nullptr);
    EXPECT_EQ(dib.GetSize().cx, 5);
    EXPECT_EQ(dib.ColourCount(), 4);
    ASSERT_NE(dib.Bits(), nullptr);
    // The pixels are the last part of the file, so they are compared with its last ImageSize
    // bytes.
    EXPECT_EQ(std::vector<std::uint8_t>(dib.Bits(), dib.Bits() + dib.ImageSize()),
              std::vector<std::uint8_t>(bytes.end() - dib.ImageSize(), bytes.end()));
    EXPECT_NE(dib.Palette(), nullptr);

    // The copy is a whole bitmap file, and the object goes on with its pixels.
    EXPECT_EQ(dib.SaveToMappedFile(L"C:\\copy.bmp"), TRUE);
    // Reads a pixel after the save, when the object works on the new file's mapping.
    EXPECT_EQ(dib.Bits()[5], bytes[bytes.size() - dib.ImageSize() + 5]);
    // The mapping has to be released before the copy is opened and compared as a plain file.
    dib.Release();
    EXPECT_EQ(ReadFile(L"C:\\copy.bmp"), bytes);

    // A blank image saves with zero pixels.
    CDib blank(4, 2, 8);
    EXPECT_EQ(blank.SaveToMappedFile(L"C:\\blank.bmp"), TRUE);
    // Headers 54, full table 4 * 256 = 1024, and two rows of 4 bytes. The file has its full length
    // although the blank image holds no pixels.
    EXPECT_EQ(ReadFile(L"C:\\blank.bmp").size(), 54u + 4 * 256 + 8);
    // An object without an image reports FALSE and does not throw.
    EXPECT_EQ(CDib().SaveToMappedFile(L"C:\\none.bmp"), FALSE);

    WriteFile(L"C:\\bad.bmp", {'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    // An empty file is a case of its own, because Windows cannot map a file of length 0. It must
    // still end in the same error as a bad signature.
    WriteFile(L"C:\\empty.bmp", {});
    EXPECT_EQ(FileErrorOf([&] { dib.MapFileReadOnly(L"C:\\bad.bmp", FALSE); }), CFileException::invalidFile);
    EXPECT_EQ(FileErrorOf([&] { dib.MapFileReadOnly(L"C:\\empty.bmp", FALSE); }),
              CFileException::invalidFile);
    EXPECT_EQ(FileErrorOf([&] { dib.MapFileReadOnly(L"C:\\missing.bmp", FALSE); }),
              CFileException::fileNotFound);
    EXPECT_EQ(dib.Header(), nullptr);
    // A failed save keeps the image.
    CDib kept(2, 2, 24);
    // The target folder does not exist, so the save fails before the object could move to a new
    // mapping, and its header must survive.
    EXPECT_EQ(FileErrorOf([&] { kept.SaveToMappedFile(L"C:\\no\\folder.bmp"); }), CFileException::badPath);
    EXPECT_NE(kept.Header(), nullptr);
}

// An indexed image of 16 distinct colours with long runs and a mixed stretch.
std::vector<std::uint8_t> RunsImage(std::uint16_t bits) {
    BmpSpec spec{21, 3, bits, 0, 16};
    auto bytes = MakeBmp(spec);
    // Repeats the padding rule of MakeBmp: 21 pixels take 24 bytes at 8 bits and 12 bytes at 4
    // bits. Both must agree, or the pixel start below would be wrong.
    const std::size_t row = ((21u * bits + 31) / 32) * 4;
    const std::size_t pixels = bytes.size() - row * 3;
    // Distinct colours matter because the platform converts through colours. With two equal
    // entries an index could come back as the other one and the pixel comparison would fail.
    for (std::size_t i = 0; i < 16; ++i) { // distinct table entries
        bytes[54 + 4 * i] = static_cast<std::uint8_t>(i * 16);
        bytes[54 + 4 * i + 1] = static_cast<std::uint8_t>(255 - i * 16);
        bytes[54 + 4 * i + 2] = static_cast<std::uint8_t>(i * 7);
    }
    // The rows are zeroed first because the 4-bit branch below ORs into the bytes, and because the
    // padding is part of the later comparison.
    for (std::size_t y = 0; y < 3; ++y) {
        for (std::size_t x = 0; x < row; ++x)
            bytes[pixels + y * row + x] = 0;
        for (int x = 0; x < 21; ++x) {
            // In row 0 the first 16 pixels are index 1, then follow 0, 5, 10, 15 and 4. The
            // picture thus has a run that compresses well and a stretch without repeats.
            const int index = x < 16 ? int(y) + 1 : (x * 5 + int(y)) % 16; // a run, then a mix
            std::uint8_t& b = bytes[pixels + y * row + (bits == 8 ? x : x / 2)];
            if (bits == 8)
                b = static_cast<std::uint8_t>(index);
            else
                b = static_cast<std::uint8_t>(b | (x % 2 ? index : index << 4));
        }
    }
    return bytes;
}

TEST(CDibRecompress, CompressesAndDecompressesBackToTheSamePixels) {
    for (std::uint16_t bits : {std::uint16_t(8), std::uint16_t(4)}) {
        SCOPED_TRACE(bits);
        const auto bytes = RunsImage(bits);
        CDib dib;
        ASSERT_TRUE(dib.LoadFromBytes(bytes.data(), bytes.size()));
        // A copy is needed, because Recompress replaces the pixels that Bits points to.
        const std::vector<std::uint8_t> plain(dib.Bits(), dib.Bits() + dib.ImageSize());
        HDC dc = CreateCompatibleDC(nullptr);
        ASSERT_EQ(dib.Recompress(dc, TRUE), TRUE);
        EXPECT_EQ(dib.Header()->biCompression, bits == 8 ? BI_RLE8 : BI_RLE4);
        // Compression must really shrink the data, otherwise the way back would prove little.
        EXPECT_LT(dib.ImageSize(), static_cast<int>(plain.size()));
        EXPECT_EQ(dib.ColourCount(), 16);
        ASSERT_EQ(dib.Recompress(dc, FALSE), TRUE);
        EXPECT_EQ(dib.Header()->biCompression, BI_RGB);
        EXPECT_EQ(std::vector<std::uint8_t>(dib.Bits(), dib.Bits() + dib.ImageSize()), plain);
        DeleteDC(dc);
    }
    // Only 4 and 8 bits, and never on a section bitmap.
    HDC dc = CreateCompatibleDC(nullptr);
    CDib rgb(4, 4, 24);
    EXPECT_EQ(rgb.Recompress(dc, TRUE), FALSE);
    CDib section(4, 4, 8);
    // Once the image lives in a section bitmap, Recompress must refuse it, although 8 bits alone
    // would be allowed.
    ASSERT_NE(section.MakeDibSection(dc), nullptr);
    EXPECT_EQ(section.Recompress(dc, TRUE), FALSE);
    // The platform cannot compress a top-down image.
    ui::ClearMessageBoxLog();
    CDib topDown(4, -4, 8);
    EXPECT_EQ(topDown.Recompress(dc, TRUE), FALSE);
    ASSERT_EQ(ui::MessageBoxLog().size(), 1u);
    EXPECT_NE(ui::MessageBoxLog()[0].text.find(L"Unable to compress this DIB"), std::wstring::npos);
    DeleteDC(dc);
}

TEST_F(CDibFileTest, ArchiveStoresAndLoadsTheBitmapAmongOtherData) {
    const auto bytes = MakeBmp({5, 3, 8, 0, 4});
    CDib dib;
    ASSERT_TRUE(dib.LoadFromBytes(bytes.data(), bytes.size()));
    {
        CFile f(L"C:\\pictures.bin", CFile::modeCreate | CFile::modeWrite);
        CArchive ar(&f, CArchive::store);
        // The numbers on both sides frame the picture. If loading took too few or too many bytes,
        // the closing -5 would come back wrong.
        ar << static_cast<LONG>(2) << &dib << static_cast<LONG>(-5);
    }
    CFile f(L"C:\\pictures.bin", CFile::modeRead);
    // Declared after the file, so the archive is destroyed first and never outlives the file it
    // uses.
    CArchive ar(&f, CArchive::load);
    LONG before = 0;
    LONG after = 0;
    CDib* loaded = nullptr;
    // The archive creates the object itself and the caller owns it, hence the delete below.
    ar >> before >> loaded >> after;
    EXPECT_EQ(before, 2);
    EXPECT_EQ(after, -5);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(std::vector<std::uint8_t>(loaded->Bits(), loaded->Bits() + loaded->ImageSize()),
              std::vector<std::uint8_t>(dib.Bits(), dib.Bits() + dib.ImageSize()));
    delete loaded;

    // Creation by name depends on the class being registered with the runtime under exactly this
    // text.
    CObject* byName = CRuntimeClass::CreateObject("CDib");
    ASSERT_NE(byName, nullptr);
    EXPECT_TRUE(byName->IsKindOf(RUNTIME_CLASS(CDib)));
    EXPECT_EQ(RUNTIME_CLASS(CDib)->m_wSchema, 0u);
    delete byName;
}

TEST(CDibBlank, BlankImageHasBlackTableAndNoPixels) {
    CDib dib(26, 26, 8);
    EXPECT_EQ(dib.ColourCount(), 256);
    EXPECT_EQ(dib.Header()->biClrUsed, 256u);
    EXPECT_EQ(dib.Bits(), nullptr);
    // 26 pixels of 8 bits pad to (208 + 31) / 32 = 7 words, so 28 bytes a row. The size is known
    // even though Bits is null.
    EXPECT_EQ(dib.ImageSize(), 28 * 26);
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(dib.ColourTable()[i].rgbRed | dib.ColourTable()[i].rgbGreen | dib.ColourTable()[i].rgbBlue,
                  0);
    HDC dc = CreateCompatibleDC(nullptr);
    // A device bitmap must come out even without pixels, and the caller has to delete it.
    HBITMAP bm = dib.ToDeviceBitmap(dc);
    EXPECT_NE(bm, nullptr);
    DeleteObject(bm);
    DeleteDC(dc);
    // The screen is a true-colour device: no palette to take.
    CDib rgb(4, 4, 24);
    HDC screen = GetDC(nullptr);
    EXPECT_EQ(rgb.BuildPaletteFromScreen(screen), FALSE);
    ReleaseDC(nullptr, screen);
    // An object without an image answers with size 0 and FALSE, so these two calls need no check
    // for a header first.
    CDib empty;
    EXPECT_EQ(empty.GetSize().cx, 0);
    EXPECT_EQ(empty.BuildPalette(), FALSE);
}

} // namespace
