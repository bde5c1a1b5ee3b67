// The host's block application makes drawing previews; a drawing file keeps
// its preview and shows it in a window.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "db/AcDbCircle.h"
#include "db/AcDbDatabase.h"
#include "db/AcDbLine.h"
#include "db/AcDbSymbolTable.h"
#include "ed/AcRxApp.h"
#include "testsupport/TempRoot.h"
#include "win/GdiSurface.h"
#include "win/WinProcess.h"
#include "win/WinWindow.h"

namespace {

// Takes one drawing preview through its whole life: a database with a line and a circle gets a
// bitmap from a function looked up in a loaded module, the drawing is saved and read back, and the
// file's preview is painted into a window whose pixels are then checked. The bytes copied out
// after the preview is made are the reference for the reloaded drawing. The last checks cover a
// file without a preview, an absent file and a bitmap header that is refused.
class AcBlockPreview : public cvtest::RootTest {};

void addTo(AcDbDatabase& db, AcDbEntity* e) {
    AcDbBlockTableRecord* ms = nullptr;
    ASSERT_EQ(acdbOpenObject(ms, db.modelSpaceId(), AcDb::kForWrite), Acad::eOk);
    ASSERT_EQ(ms->appendAcDbEntity(e), Acad::eOk);
    e->close();
    ms->close();
}

// Copies the header and pixel rows into a vector, so that previews of two databases compare by
// content; no preview gives an empty vector. Rows are padded to 4 bytes: 160 pixels of 24 bits are
// 3840 bits, or 480 bytes. A height may be negative for top-down rows, hence the abs. No colour
// table is counted, which suits 24-bit images.
std::vector<unsigned char> packedOf(const AcDbDatabase& db) {
    const auto* p = static_cast<const unsigned char*>(db.thumbnailBitmap());
    if (!p) return {};
    BITMAPINFOHEADER h;
    std::memcpy(&h, p, sizeof h);
    const size_t stride = ((static_cast<size_t>(h.biWidth) * h.biBitCount + 31) / 32) * 4;
    return std::vector<unsigned char>(p, p + sizeof h + stride * static_cast<size_t>(std::abs(h.biHeight)));
}

LRESULT PlainProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    return DefWindowProcW(hwnd, msg, wp, lp);
}

TEST_F(AcBlockPreview, PreviewIsMadeFiledAndShown) {
    AcDbDatabase db(true, true);
    addTo(db, new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(100, 50, 0)));
    addTo(db, new AcDbCircle(AcGePoint3d(50, 25, 0), AcGeVector3d(0, 0, 1), 20));
    EXPECT_EQ(db.thumbnailBitmap(), nullptr);

    // As a module does it: the application by name, then its export from the library.
    ASSERT_NE(acrxLoadApp(L"AcadBlock"), nullptr);
    HMODULE lib = LoadLibraryW(L"acblock.arx");
    ASSERT_NE(lib, nullptr);
    using MakePreview = Acad::ErrorStatus (*)(AcDbDatabase*, const void*);
    // The cast is unchecked, so MakePreview must match the export's real signature.
    auto make = reinterpret_cast<MakePreview>(GetProcAddress(lib, "acdbMakeDrawingPreview"));
    ASSERT_NE(make, nullptr);
    ASSERT_EQ(make(&db, nullptr), Acad::eOk);
    const std::vector<unsigned char> made = packedOf(db);
    ASSERT_FALSE(made.empty());
    BITMAPINFOHEADER header;
    std::memcpy(&header, made.data(), sizeof header);
    EXPECT_EQ(header.biWidth, 160);
    EXPECT_EQ(header.biBitCount, 24);
    FreeLibrary(lib);
    EXPECT_NE(acrxUnloadApp(L"AcadBlock"), nullptr);

    const std::wstring file = (m_root / "symbol.dwg").wstring();
    ASSERT_EQ(db.saveAs(file.c_str()), Acad::eOk);
    // Built without default contents, because readDwgFile fills an empty database.
    AcDbDatabase again(false, true);
    ASSERT_EQ(again.readDwgFile(file.c_str()), Acad::eOk);
    EXPECT_EQ(packedOf(again), made);

    WNDCLASSW wc{};
    wc.lpfnWndProc = PlainProc;
    wc.lpszClassName = L"CrvnPreview";
    RegisterClassW(&wc);
    HWND frame = CreateWindowExW(0, L"CrvnPreview", L"", WS_OVERLAPPED, 0, 0, 100, 60, nullptr, nullptr,
                                 nullptr, nullptr);
    ASSERT_NE(frame, nullptr);
    const Adesk::UInt32 grey = RGB(192, 192, 192);
    ASSERT_TRUE(acdbDisplayPreviewFromDwg(file.c_str(), frame, &grey));
    const win::Dib* surface = win::WindowSurface(frame);
    ASSERT_NE(surface, nullptr);
    // The 160 x 120 image is halved to 80 x 60 and centred: grey on either side.
    EXPECT_EQ(surface->pixel(2, 30), RGB(192, 192, 192));
    // Columns 10 to 89 are the 80 the image covers in the 100-wide window, so the margins are not
    // counted.
    int black = 0;
    for (int y = 0; y < surface->height(); ++y)
        for (int x = 10; x < 90; ++x)
            black += surface->pixel(x, y) == RGB(0, 0, 0);
    EXPECT_GT(black, 20);

    // Without a preview, or without a file, nothing is drawn.
    ASSERT_EQ(again.setThumbnailBitmap(nullptr), Acad::eOk);
    const std::wstring bare = (m_root / "bare.dwg").wstring();
    ASSERT_EQ(again.saveAs(bare.c_str()), Acad::eOk);
    EXPECT_FALSE(acdbDisplayPreviewFromDwg(bare.c_str(), frame));
    EXPECT_FALSE(acdbDisplayPreviewFromDwg((m_root / "none.dwg").wstring().c_str(), frame));
    DestroyWindow(frame);

    // Only the compression differs from the accepted header, so the refusal can be put down to it.
    BITMAPINFOHEADER bad = header;
    bad.biCompression = BI_RLE8;
    EXPECT_EQ(db.setThumbnailBitmap(&bad), Acad::eInvalidInput);
}

} // namespace
