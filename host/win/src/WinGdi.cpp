/*
 * Implements the GDI calls in memory: drawing writes pixels into Dib buffers instead of going to a
 * display. A handle is the address of a GdiObj or Dc, and the one process-wide Gdi keeps the sets
 * against which handles are checked before use. A DC obtained for a window draws on that window's
 * Surface, while a memory DC draws on its own 1x1 surface until a bitmap is selected; fills, lines
 * and blits then write through Dc::target. Text is measured and, on window DCs, recorded rather
 * than rasterised, so the texts on a window can be read back until a fill covers them.
 */
#include "win/WinGdi.h"
#include "win/Dib.h"
#include "win/GdiSurface.h"
#include "RunLength.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cwchar>
#include <map>
#include <memory>
#include <set>

namespace win {

namespace {

enum class ObjKind { Bitmap, Brush, Pen, Font, Palette };

// One struct serves all object kinds, and `kind` tells which of the fields mean anything. Its
// address doubles as the handle, so an object must stay where it was allocated until it is
// deleted.
struct GdiObj {
    ObjKind kind;
    Dib dib;                           // Bitmap
    COLORREF color = 0;                // Brush, Pen
    bool nullObj = false;              // NULL_BRUSH / NULL_PEN
    LOGFONTW font{};                   // Font
    std::vector<PALETTEENTRY> entries; // Palette
    // DeleteObject answers TRUE for such an object but leaves it alive, because the stock map owns
    // it.
    bool stock = false;
};

struct Dc {
    // Not owned. After NewDc it points at a window's surface, at the pixels of the selected bitmap
    // or at memoryDefault below, and the drawing calls use it without a null check.
    Dib* target = nullptr; // surface drawn on
    // Null for memory and desktop DCs. Only a DC with a window records texts and erases them
    // again.
    HWND window = nullptr;
    HGDIOBJ bitmap = nullptr;
    HGDIOBJ brush = nullptr;
    HGDIOBJ pen = nullptr;
    HGDIOBJ font = nullptr;
    HGDIOBJ palette = nullptr;
    COLORREF text = 0;
    COLORREF bk = RGB(255, 255, 255);
    int bkMode = OPAQUE;
    int stretch = COLORONCOLOR;
    POINT pos{0, 0};
    // `target` may point at this member, so a Dc must not be copied or moved; that is why DCs live
    // on the heap and are passed by pointer.
    Dib memoryDefault{1, 1, 32, true}; // what a memory DC draws on while its default bitmap is selected
};

// A text drawn on a surface, the rectangle it was drawn into, its colour
// and its DrawTextW format (0 for TextOutW).
struct DrawnText {
    std::wstring text;
    RECT rect;
    COLORREF colour = 0;
    UINT format = 0;
};

struct Surface {
    Dib dib;
    std::vector<DrawnText> texts; // those no fill has covered since
};

struct Gdi {
    // Holds the created objects and the stock ones alike; being in this set is what makes a handle
    // valid.
    std::set<GdiObj*> objects;
    std::set<Dc*> dcs;
    // DCs keep pointers to the Dib inside a Surface. A std::map leaves its elements in place when
    // others are added, which a vector or a rehashing flat table would not.
    std::map<HWND, Surface> surfaces;
    std::map<int, std::unique_ptr<GdiObj>> stock; // owned: they live as long as the process
    GdiObj* defaultBitmap = nullptr;              // among the stock objects
};

// Lives as long as the process: drawing objects of static objects may be
// deleted while the process ends.
Gdi& G() {
    static Gdi* g = new Gdi;
    return *g;
}

// Turns a handle into its object by looking the address up in the set before anything is
// dereferenced. A null, foreign or already deleted handle therefore gives nullptr instead of a bad
// read.
GdiObj* Obj(HGDIOBJ h) {
    auto* o = reinterpret_cast<GdiObj*>(h);
    return G().objects.count(o) ? o : nullptr;
}

// Same lookup as Obj, against the set of live DCs.
Dc* DcOf(HDC h) {
    auto* d = reinterpret_cast<Dc*>(h);
    return G().dcs.count(d) ? d : nullptr;
}

// Sets one drawing setting of a DC and returns the one it replaced, or
// `invalid` for an unknown DC.
template <typename T> T SwapSetting(HDC h, T Dc::*setting, T value, T invalid) {
    Dc* d = DcOf(h);
    if (!d) {
        return invalid;
    }
    const T old = d->*setting;
    d->*setting = value;
    return old;
}

// Ownership passes from the unique_ptr to the registry as a raw pointer; DeleteObject is the place
// that frees it.
HGDIOBJ Add(std::unique_ptr<GdiObj> o) {
    GdiObj* raw = o.release();
    G().objects.insert(raw);
    return reinterpret_cast<HGDIOBJ>(raw);
}

// Creates a stock object on first request and returns the same handle from then on. An index
// without a case of its own becomes the dialog font, and GetSysColorBrush depends on this: it asks
// for an index of 1000 or more and then turns the result into a brush.
HGDIOBJ Stock(int i) {
    auto& s = G().stock;
    auto it = s.find(i);
    if (it != s.end()) {
        return reinterpret_cast<HGDIOBJ>(it->second.get());
    }
    auto o = std::make_unique<GdiObj>();
    o->stock = true;
    switch (i) {
    case WHITE_BRUSH:
        o->kind = ObjKind::Brush;
        o->color = RGB(255, 255, 255);
        break;
    case LTGRAY_BRUSH:
        o->kind = ObjKind::Brush;
        o->color = RGB(192, 192, 192);
        break;
    case GRAY_BRUSH:
        o->kind = ObjKind::Brush;
        o->color = RGB(128, 128, 128);
        break;
    case BLACK_BRUSH:
        // The colour stays at its default of 0, which is black; BLACK_PEN below does the same.
        o->kind = ObjKind::Brush;
        break;
    case NULL_BRUSH:
        o->kind = ObjKind::Brush;
        o->nullObj = true;
        break;
    case WHITE_PEN:
        o->kind = ObjKind::Pen;
        o->color = RGB(255, 255, 255);
        break;
    case BLACK_PEN:
        o->kind = ObjKind::Pen;
        break;
    case NULL_PEN:
        o->kind = ObjKind::Pen;
        o->nullObj = true;
        break;
    default:
        o->kind = ObjKind::Font;
        // A negative lfHeight gives the character height. Extent takes its absolute value plus 2,
        // so the line height becomes 11 + 2 = 13.
        o->font.lfHeight = -11;
        o->font.lfWeight = FW_NORMAL;
        std::wcscpy(o->font.lfFaceName, L"MS Shell Dlg");
        break;
    }
    GdiObj* raw = o.get();
    G().objects.insert(raw);
    s[i] = std::move(o);
    return reinterpret_cast<HGDIOBJ>(raw);
}

// Returns the window's surface at its current client size. When the size has changed, a new buffer
// filled with the button face colour replaces the old pixels. The Dib is assigned in place, so DCs
// already handed out for the window still point at the right object, now with the new size.
Dib& EnsureSurface(HWND hwnd) {
    RECT rc{};
    GetClientRect(hwnd, &rc);
    // An empty client area still gets a 1x1 surface, so there is always a pixel to draw on.
    const int w = std::max<LONG>(1, rc.right);
    const int h = std::max<LONG>(1, rc.bottom);
    Surface& s = G().surfaces[hwnd];
    if (s.dib.width() != w || s.dib.height() != h) {
        s.dib = Dib(w, h, 32, true);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                s.dib.setPixel(x, y, GetSysColor(COLOR_BTNFACE));
            }
        }
    }
    return s.dib;
}

// The 1x1 monochrome bitmap that a new memory DC has selected, as on the
// platform: the first bitmap selected into the DC gives it back, and
// selecting it back lets that bitmap go (a bitmap still selected cannot be
// deleted). Drawing while it is selected goes to the DC's own 1x1 surface.
HGDIOBJ DefaultBitmap() {
    Gdi& g = G();
    if (!g.defaultBitmap) {
        auto o = std::make_unique<GdiObj>();
        o->kind = ObjKind::Bitmap;
        o->dib = Dib(1, 1, 1, true);
        o->stock = true;
        g.defaultBitmap = o.get();
        g.objects.insert(o.get());
        // The key -1 lies outside the stock indexes handled in Stock and the range from 1000 up
        // that GetSysColorBrush uses.
        g.stock[-1] = std::move(o);
    }
    return reinterpret_cast<HGDIOBJ>(g.defaultBitmap);
}

// A null target makes a memory DC, which starts with the default bitmap selected and draws on its
// own surface. A window DC has no bitmap, so its `bitmap` starts as null. The DC lives until
// DeleteDC or ReleaseDC.
HDC NewDc(Dib* target, HWND window) {
    auto* d = new Dc;
    d->target = target ? target : &d->memoryDefault;
    d->bitmap = target ? nullptr : DefaultBitmap();
    d->window = window;
    d->brush = Stock(WHITE_BRUSH);
    d->pen = Stock(BLACK_PEN);
    d->font = Stock(DEFAULT_GUI_FONT);
    G().dcs.insert(d);
    return reinterpret_cast<HDC>(d);
}

// Fills the part of the rectangle inside the surface; right and bottom are exclusive. On a surface
// 10 wide, left -3 and right 4 fill columns 0 to 3. An inverted rectangle, or one wholly outside,
// leaves the loops with nothing to do.
void Fill(Dib& dib, const RECT& r, COLORREF c) {
    const int l = std::max<LONG>(0, r.left);
    const int t = std::max<LONG>(0, r.top);
    const int rr = std::min<LONG>(dib.width(), r.right);
    const int b = std::min<LONG>(dib.height(), r.bottom);
    for (int y = t; y < b; ++y) {
        for (int x = l; x < rr; ++x) {
            dib.setPixel(x, y, c);
        }
    }
}

// A fill on a window's surface paints over the texts whose rectangle (within
// the surface) it covers: they are no longer on the window.
void FillOverTexts(Dc* d, const RECT& r) {
    if (!d || !d->window || !d->target) {
        return;
    }
    auto it = G().surfaces.find(d->window);
    if (it == G().surfaces.end()) {
        return;
    }
    const LONG w = d->target->width();
    const LONG h = d->target->height();
    auto clip = [w, h](const RECT& a) {
        return RECT{std::max<LONG>(0, a.left), std::max<LONG>(0, a.top), std::min<LONG>(w, a.right),
                    std::min<LONG>(h, a.bottom)};
    };
    // Both rectangles are clipped to the surface before they are compared, so only the visible
    // part of a text counts. On a surface 100 wide, a text spanning 90 to 130 becomes 90 to 100,
    // and a fill from 0 to 100 covers it in that direction.
    const RECT fill = clip(r);
    std::erase_if(it->second.texts, [&](const DrawnText& t) {
        const RECT c = clip(t.rect);
        // The fill has to contain the whole clipped rectangle; a text that is only partly painted
        // over stays on the list.
        return c.left >= fill.left && c.top >= fill.top && c.right <= fill.right && c.bottom <= fill.bottom;
    });
}

// Combines one source pixel with the destination pixel. Colours use the low 24 bits, and the masks
// keep the top byte at zero: NOTSRCCOPY of 0x0000FF gives 0xFFFF00, not 0xFFFFFF00. Codes without
// a case, SRCCOPY among them, yield the source.
COLORREF Rop(COLORREF dst, COLORREF src, DWORD rop, COLORREF pattern) {
    switch (rop) {
    case SRCPAINT:
        return (dst | src) & 0xFFFFFF;
    case SRCAND:
        return dst & src;
    case SRCINVERT:
        return (dst ^ src) & 0xFFFFFF;
    case NOTSRCCOPY:
        return ~src & 0xFFFFFF;
    case PATCOPY:
        return pattern;
    case BLACKNESS:
        return 0;
    case WHITENESS:
        return 0xFFFFFF;
    default:
        return src;
    }
}

// Estimates the size of a text without font metrics. Lines break only at '\n', and '\r' takes no
// width. With the default font, "OK\r\nNo!" has a widest line of 3 * 6 = 18 and 2 lines of 13, so
// 18 by 26. An empty text still counts as one line.
SIZE Extent(const std::wstring_view text, const GdiObj* font) {
    // An average dialog font: 6 pixels per character (7 when bold), 13 high.
    const LONG height = font && font->font.lfHeight ? std::abs(font->font.lfHeight) + 2 : 13;
    const LONG perChar = (font && font->font.lfWeight >= FW_SEMIBOLD) ? 7 : 6;
    LONG widest = 0;
    LONG lines = 1;
    LONG current = 0;
    for (wchar_t c : text) {
        if (c == L'\n') {
            ++lines;
            current = 0;
            continue;
        }
        if (c != L'\r') {
            current += perChar;
            widest = std::max(widest, current);
        }
    }
    return SIZE{widest, height * lines};
}

} // namespace

// The pointer leads to the object's live pixels, not a copy, and stays valid until the bitmap is
// deleted. A handle of another kind gives nullptr.
Dib* BitmapOf(HBITMAP h) {
    GdiObj* o = Obj(h);
    return o && o->kind == ObjKind::Bitmap ? &o->dib : nullptr;
}

// The bitmap gets its own copy of the pixels, so the caller's Dib can be changed or dropped
// afterwards.
HBITMAP CreateBitmapFromDib(const Dib& dib) {
    auto o = std::make_unique<GdiObj>();
    o->kind = ObjKind::Bitmap;
    o->dib = dib;
    return Add(std::move(o));
}

// For a window that no longer exists, this drops its surface and recorded texts and returns
// nullptr. Otherwise the surface is first brought to the current client size.
Dib* WindowSurface(HWND hwnd) {
    if (!IsWindow(hwnd)) {
        G().surfaces.erase(hwnd);
        return nullptr;
    }
    return &EnsureSurface(hwnd);
}

bool PaintWindowToPng(HWND hwnd, std::wstring_view path) {
    if (!IsWindow(hwnd)) {
        return false;
    }
    // Lets the window handle a pending paint before its pixels are read. That may run window code,
    // so WindowSurface checks the window once more.
    UpdateWindow(hwnd);
    Dib* s = WindowSurface(hwnd);
    return s && WritePngFile(path, *s);
}

// Returns the recorded texts in the order they were drawn, as copies; a window without a surface
// gives an empty list.
std::vector<std::wstring> TextsDrawn(HWND hwnd) {
    auto it = G().surfaces.find(hwnd);
    std::vector<std::wstring> texts;
    if (it != G().surfaces.end()) {
        for (const DrawnText& t : it->second.texts) {
            texts.push_back(t.text);
        }
    }
    return texts;
}

std::vector<TextDrawn> TextsDrawnAt(HWND hwnd) {
    std::vector<TextDrawn> texts;
    auto it = G().surfaces.find(hwnd);
    if (it != G().surfaces.end()) {
        for (const DrawnText& t : it->second.texts) {
            texts.push_back(TextDrawn{t.text, t.rect, t.colour, t.format});
        }
    }
    return texts;
}

} // namespace win

using namespace win;

// No window, or the desktop, gives a memory DC on a 1x1 surface. Each call makes a new DC with
// default settings, so nothing selected or set on an earlier DC for the same window carries over.
HDC GetDC(HWND hWnd) {
    if (!hWnd || hWnd == GetDesktopWindow()) {
        return NewDc(nullptr, nullptr);
    }
    if (!IsWindow(hWnd)) {
        return nullptr;
    }
    return NewDc(&EnsureSurface(hWnd), hWnd);
}

// Destroys the DC outright, since GetDC makes a new one for each call. The window argument plays
// no part.
int ReleaseDC(HWND, HDC hDC) {
    return DeleteDC(hDC);
}

// Reports the whole client area as needing paint, whatever was invalidated, and the zeroed
// structure leaves fErase at FALSE. If GetDC fails, ps->hdc is null and EndPaint then returns
// FALSE.
HDC BeginPaint(HWND hWnd, PAINTSTRUCT* ps) {
    HDC dc = GetDC(hWnd);
    if (ps) {
        std::memset(ps, 0, sizeof(*ps));
        ps->hdc = dc;
        GetClientRect(hWnd, &ps->rcPaint);
    }
    return dc;
}

BOOL EndPaint(HWND hWnd, const PAINTSTRUCT* ps) {
    return ps ? ReleaseDC(hWnd, ps->hdc) : FALSE;
}

HDC CreateCompatibleDC(HDC) {
    return NewDc(nullptr, nullptr);
}

// Frees only the DC. The objects selected into it live on, and a bitmap that was selected here can
// now be deleted unless another DC still holds it.
BOOL DeleteDC(HDC hdc) {
    Dc* d = DcOf(hdc);
    if (!d) {
        return FALSE;
    }
    G().dcs.erase(d);
    delete d;
    return TRUE;
}

// Describes one fixed device for whichever DC is passed: 32-bit colour at 96 dpi, as large as the
// screen metrics say.
int GetDeviceCaps(HDC, int index) {
    switch (index) {
    case HORZRES:
        return GetSystemMetrics(SM_CXSCREEN);
    case VERTRES:
        return GetSystemMetrics(SM_CYSCREEN);
    case BITSPIXEL:
        return 32;
    case PLANES:
        return 1;
    case NUMCOLORS:
        // The platform's answer for devices with more than 8 bits per pixel.
        return -1;
    case RASTERCAPS:
        return 0x7E99; // bit copies, stretches, DIBs; no RC_PALETTE
    case LOGPIXELSX:
    case LOGPIXELSY:
        return 96;
    case SIZEPALETTE:
    case NUMRESERVED:
        return 0;
    default:
        return 0;
    }
}

HBITMAP CreateCompatibleBitmap(HDC, int cx, int cy) {
    if (cx <= 0 || cy <= 0) {
        return nullptr;
    }
    return CreateBitmapFromDib(Dib(cx, cy, 32, true));
}

HBITMAP CreateBitmap(int w, int h, UINT, UINT bitCount, const void* bits) {
    if (w <= 0 || h <= 0) {
        return nullptr;
    }
    Dib dib(w, h, static_cast<int>(bitCount), true);
    if (bits) {
        // Device bitmap rows are WORD aligned; copy row by row.
        const std::size_t src = ((static_cast<std::size_t>(w) * bitCount + 15) / 16) * 2;
        // A 1-bit row of 10 pixels takes ((10 + 15) / 16) * 2 = 2 bytes in the caller's buffer,
        // while the Dib may pad its rows further. Copying the smaller size, with each side
        // advancing by its own row size, keeps the rows aligned without reading or writing past
        // either one.
        const std::size_t n = std::min(src, dib.stride());
        for (int y = 0; y < h; ++y) {
            std::memcpy(dib.bits().data() + dib.stride() * static_cast<std::size_t>(y),
                        static_cast<const std::uint8_t*>(bits) + src * static_cast<std::size_t>(y), n);
        }
    }
    return CreateBitmapFromDib(dib);
}

namespace {

// Reads a DIB described by a header + colour table from caller memory;
// run-length images (bottom-up, biSizeImage bytes) are decoded.
bool DibFromInfo(const BITMAPINFO* bi, const void* bits, Dib& out) {
    if (!bi) {
        return false;
    }
    const BITMAPINFOHEADER& h = bi->bmiHeader;
    const int bc = h.biBitCount;
    // Each run-length code is accepted only with its own depth: BI_RLE8 with 8 bits, BI_RLE4 with
    // 4.
    const bool runLength = (h.biCompression == BI_RLE8 && bc == 8) || (h.biCompression == BI_RLE4 && bc == 4);
    // A negative height means top-down rows, which run-length images may not have. They also need
    // biSizeImage when pixels are given, because the decoder has no other way to know where the
    // data ends. The limit of 32768 bounds the buffer that is allocated next.
    if (h.biWidth <= 0 || h.biHeight == 0 || (bc != 1 && bc != 4 && bc != 8 && bc != 24 && bc != 32) ||
        (h.biCompression != BI_RGB && h.biCompression != BI_BITFIELDS && !runLength) || h.biWidth > 32768 ||
        std::abs(h.biHeight) > 32768 || (runLength && (h.biHeight < 0 || (bits && h.biSizeImage == 0)))) {
        return false;
    }
    Dib dib(h.biWidth, std::abs(h.biHeight), bc, h.biHeight < 0);
    if (bc <= 8) {
        // A biClrUsed of 0 stands for the full table, and a larger count is cut to what the depth
        // can index: at 4 bits, both 0 and 300 give 16 entries. The caller's memory must hold that
        // many entries after the header.
        const std::size_t n = h.biClrUsed ? std::min<std::size_t>(h.biClrUsed, 1u << bc) : (1u << bc);
        dib.palette().assign(bi->bmiColors, bi->bmiColors + n);
    }
    if (bits && runLength) {
        // Run-length data can skip pixels; clearing first gives those index 0.
        std::fill(dib.bits().begin(), dib.bits().end(), 0);
        if (!rle::Decode(static_cast<const std::uint8_t*>(bits), h.biSizeImage, dib)) {
            return false;
        }
    } else if (bits) {
        // Copies as many bytes as the Dib holds, so the caller's buffer must contain the complete
        // image with rows laid out as in the Dib.
        std::memcpy(dib.bits().data(), bits, dib.bits().size());
    }
    // Reached only on success, so `out` keeps its old value after a failure.
    out = std::move(dib);
    return true;
}

// A bitmap in the indexed format and size the caller's header asks for, each
// pixel the nearest entry of the caller's colour table (black outside the source).
Dib IndexedCopy(const Dib& src, const BITMAPINFO* bi) {
    // Expects a header already checked by the caller: a depth of 1, 4 or 8 and a valid size. The
    // image is cropped or extended to that size, not scaled.
    const BITMAPINFOHEADER& h = bi->bmiHeader;
    const int bc = h.biBitCount;
    Dib dib(h.biWidth, std::abs(h.biHeight), bc, false);
    const std::size_t n = h.biClrUsed ? std::min<std::size_t>(h.biClrUsed, 1u << bc) : (1u << bc);
    // The table has to be in place before the loop, since nearestIndex searches it.
    dib.palette().assign(bi->bmiColors, bi->bmiColors + n);
    // Remembers the index found for each colour, so the table is searched once per distinct colour
    // and not once per pixel.
    std::map<COLORREF, int> nearest;
    for (int y = 0; y < dib.height(); ++y) {
        for (int x = 0; x < dib.width(); ++x) {
            COLORREF c = src.pixel(x, y);
            if (c == CLR_INVALID) {
                c = 0;
            }
            auto it = nearest.find(c);
            if (it == nearest.end()) {
                it = nearest.emplace(c, dib.nearestIndex(c)).first;
            }
            dib.setIndex(x, y, it->second);
        }
    }
    return dib;
}

} // namespace

// The result is a 32-bit top-down bitmap whatever the source format. With CBM_INIT and a `bi`,
// both size and pixels come from `bi`; otherwise `h` alone gives the size.
HBITMAP CreateDIBitmap(HDC, const BITMAPINFOHEADER* h, DWORD init, const void* bits, const BITMAPINFO* bi,
                       UINT) {
    if (!h) {
        return nullptr;
    }
    Dib device(h->biWidth, std::abs(h->biHeight), 32, true);
    if ((init & CBM_INIT) && bi) {
        Dib src;
        if (!DibFromInfo(bi, bits, src)) {
            return nullptr;
        }
        device = Dib(src.width(), src.height(), 32, true);
        for (int y = 0; y < src.height(); ++y) {
            for (int x = 0; x < src.width(); ++x) {
                device.setPixel(x, y, src.pixel(x, y));
            }
        }
    }
    return CreateBitmapFromDib(device);
}

HBITMAP CreateDIBSection(HDC, const BITMAPINFO* bi, UINT, void** ppvBits, HANDLE, DWORD) {
    Dib dib;
    if (!DibFromInfo(bi, nullptr, dib)) {
        if (ppvBits) {
            *ppvBits = nullptr;
        }
        return nullptr;
    }
    // The registered bitmap holds a copy of `dib`, so the pointer handed to the caller must be
    // taken from that copy; one into the local `dib` would dangle on return. It is valid as long
    // as the bitmap exists.
    HBITMAP h = CreateBitmapFromDib(dib);
    if (ppvBits) {
        *ppvBits = BitmapOf(h)->bits().data();
    }
    return h;
}

// Works in three ways. Null bits with a biBitCount of 0 fill in the bitmap's own header; null bits
// with a format report the needed biSizeImage; otherwise rows are converted into the buffer. Width
// and height come from the caller's header, and pixels outside the bitmap come out black.
int GetDIBits(HDC, HBITMAP hbm, UINT start, UINT lines, LPVOID bits, BITMAPINFO* bi, UINT) {
    Dib* src = BitmapOf(hbm);
    if (!src || !bi) {
        return 0;
    }
    BITMAPINFOHEADER& h = bi->bmiHeader;
    const int bc = h.biBitCount;
    if (!bits && bc == 0) {
        const BITMAPINFOHEADER mine = src->header();
        h = mine;
        h.biHeight = src->height(); // bottom-up, as the platform reports
        return src->height();
    }
    const bool runLength = h.biCompression == BI_RLE8 || h.biCompression == BI_RLE4;
    if ((bc != 1 && bc != 4 && bc != 8 && bc != 24 && bc != 32) ||
        (h.biCompression != BI_RGB && !(h.biCompression == BI_RLE8 && bc == 8) &&
         !(h.biCompression == BI_RLE4 && bc == 4)) ||
        h.biWidth <= 0 || h.biWidth > 32768 || std::abs(h.biHeight) > 32768 ||
        (runLength && h.biHeight < 0)) {
        return 0;
    }
    // `start` and `lines` are not used on this path, because encoded rows have no fixed size at
    // which a part could begin.
    if (runLength) {
        // The whole image; the size is that of the encoding.
        const std::vector<std::uint8_t> encoded = rle::Encode(IndexedCopy(*src, bi));
        if (bits) {
            // On entry biSizeImage is the capacity of the buffer, and on return it is the encoded
            // length. A caller can ask for the length first by passing null bits.
            if (h.biSizeImage < encoded.size()) {
                return 0;
            }
            std::memcpy(bits, encoded.data(), encoded.size());
        }
        h.biSizeImage = static_cast<DWORD>(encoded.size());
        return src->height();
    }
    const int height = std::abs(h.biHeight);
    const bool topDown = h.biHeight < 0;
    // Rows are padded to 4 bytes: 5 pixels at 24 bits are 120 bits, (120 + 31) / 32 = 4 units, so
    // 16 bytes of which 15 carry pixels.
    const std::size_t stride = ((static_cast<std::size_t>(h.biWidth) * bc + 31) / 32) * 4;
    if (!bits) {
        h.biSizeImage = static_cast<DWORD>(stride * static_cast<std::size_t>(height));
        return src->height();
    }
    auto* out = static_cast<std::uint8_t*>(bits);
    const Dib indexed = bc <= 8 ? IndexedCopy(*src, bi) : Dib();
    int copied = 0;
    for (UINT i = 0; i < lines && static_cast<int>(start + i) < height; ++i) {
        const int storedRow = static_cast<int>(start + i);
        // Stored row 0 is the bottom line of a bottom-up image: with a height of 10 it reads y =
        // 9.
        const int y = topDown ? storedRow : height - 1 - storedRow;
        // Placed by `i`, not by storedRow: the first requested row goes to the start of the buffer
        // even when `start` is above 0.
        std::uint8_t* row = out + stride * i;
        if (bc <= 8) {
            // The 4-bit and 1-bit cases below OR their pixels into the bytes, so the row must
            // start at zero; this also clears the padding.
            std::memset(row, 0, stride);
            for (int x = 0; x < h.biWidth; ++x) {
                const int v = indexed.index(x, y);
                if (bc == 8) {
                    row[x] = static_cast<std::uint8_t>(v);
                } else if (bc == 4) {
                    // The left pixel takes the high half of the byte: indexes 5 and then 3 give
                    // 0x53.
                    row[x / 2] = static_cast<std::uint8_t>(row[x / 2] | (x % 2 ? v : v << 4));
                } else {
                    // The leftmost pixel is the highest bit: x = 9 goes to byte 1, bit 6.
                    row[x / 8] = static_cast<std::uint8_t>(row[x / 8] | (v << (7 - x % 8)));
                }
            }
            ++copied;
            continue;
        }
        for (int x = 0; x < h.biWidth; ++x) {
            COLORREF c = src->pixel(x, y);
            if (c == CLR_INVALID) {
                c = 0;
            }
            std::uint8_t* p = row + static_cast<std::size_t>(x) * static_cast<std::size_t>(bc / 8);
            // DIB pixels are stored blue, green, red, the reverse of the byte order in a COLORREF.
            p[0] = GetBValue(c);
            p[1] = GetGValue(c);
            p[2] = GetRValue(c);
            if (bc == 32) {
                p[3] = 0;
            }
        }
        ++copied;
    }
    return copied;
}

// Answers for bitmaps and fonts; other kinds return 0. A null buffer asks for the size needed, and
// a buffer that is too small gets nothing.
int GetObjectW(HGDIOBJ h, int c, LPVOID pv) {
    GdiObj* o = Obj(h);
    if (!o) {
        return 0;
    }
    if (o->kind == ObjKind::Bitmap) {
        if (!pv) {
            return sizeof(BITMAP);
        }
        if (c < static_cast<int>(sizeof(BITMAP))) {
            return 0;
        }
        BITMAP bm{};
        bm.bmWidth = o->dib.width();
        bm.bmHeight = o->dib.height();
        bm.bmWidthBytes = static_cast<LONG>(o->dib.stride());
        bm.bmPlanes = 1;
        bm.bmBitsPixel = static_cast<WORD>(o->dib.bitCount());
        // Points at the live pixels, so it must not be used after the bitmap is deleted.
        bm.bmBits = o->dib.bits().data();
        std::memcpy(pv, &bm, sizeof(bm));
        return sizeof(BITMAP);
    }
    if (o->kind == ObjKind::Font) {
        if (!pv) {
            return sizeof(LOGFONTW);
        }
        if (c < static_cast<int>(sizeof(LOGFONTW))) {
            return 0;
        }
        std::memcpy(pv, &o->font, sizeof(LOGFONTW));
        return sizeof(LOGFONTW);
    }
    return 0;
}

HBRUSH CreateSolidBrush(COLORREF color) {
    auto o = std::make_unique<GdiObj>();
    o->kind = ObjKind::Brush;
    // Drops the top byte, in which a COLORREF may carry a palette flag, leaving plain RGB.
    o->color = color & 0xFFFFFF;
    return Add(std::move(o));
}

HBRUSH GetSysColorBrush(int index) {
    // Kept per index, like the platform's (never deleted by the caller).
    HGDIOBJ h = Stock(1000 + index);
    GdiObj* o = reinterpret_cast<GdiObj*>(h);
    // Stock makes a font for this index at first, so the kind is set here. The colour is read anew
    // on each call, which lets the shared brush follow a changed system colour.
    o->kind = ObjKind::Brush;
    o->color = GetSysColor(index);
    return h;
}

// Style and width are ignored: LineTo and Rectangle draw solid lines one pixel wide.
HPEN CreatePen(int, int, COLORREF color) {
    auto o = std::make_unique<GdiObj>();
    o->kind = ObjKind::Pen;
    o->color = color & 0xFFFFFF;
    return Add(std::move(o));
}

HFONT CreateFontIndirectW(const LOGFONTW* lf) {
    if (!lf) {
        return nullptr;
    }
    auto o = std::make_unique<GdiObj>();
    o->kind = ObjKind::Font;
    o->font = *lf;
    return Add(std::move(o));
}

HGDIOBJ GetStockObject(int i) {
    return Stock(i);
}

// The object's kind decides which slot of the DC is replaced, and the former occupant is returned
// so the caller can restore it. Null does not always mean failure: the first palette selected into
// a DC also returns null, as that slot starts empty.
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ h) {
    Dc* d = DcOf(hdc);
    GdiObj* o = Obj(h);
    if (!d || !o) {
        return nullptr;
    }
    HGDIOBJ old = nullptr;
    switch (o->kind) {
    case ObjKind::Bitmap:
        old = d->bitmap;
        d->bitmap = h;
        // The default bitmap is one object shared by the memory DCs, so each of them draws on its
        // own memoryDefault instead of on shared pixels.
        d->target = o == G().defaultBitmap ? &d->memoryDefault : &o->dib;
        break;
    case ObjKind::Brush:
        old = d->brush;
        d->brush = h;
        break;
    case ObjKind::Pen:
        old = d->pen;
        d->pen = h;
        break;
    case ObjKind::Font:
        old = d->font;
        d->font = h;
        break;
    case ObjKind::Palette:
        old = d->palette;
        d->palette = h;
        break;
    }
    return old;
}

BOOL DeleteObject(HGDIOBJ h) {
    GdiObj* o = Obj(h);
    if (!o || o->stock) {
        return o ? TRUE : FALSE;
    }
    // A bitmap still selected into a DC must not leave the DC pointing at freed pixels.
    for (Dc* d : G().dcs) {
        // Only bitmaps need this check, because `target` points straight into them. Brushes, pens,
        // fonts and palettes are kept as handles and looked up through Obj at each use, so a
        // deleted one is simply not found.
        if (d->bitmap == h) {
            return FALSE;
        }
    }
    G().objects.erase(o);
    delete o;
    return TRUE;
}

HPALETTE CreatePalette(const LOGPALETTE* lp) {
    // 0x300 is the one version number the platform defines for a LOGPALETTE.
    if (!lp || lp->palVersion != 0x300) {
        return nullptr;
    }
    auto o = std::make_unique<GdiObj>();
    o->kind = ObjKind::Palette;
    o->entries.assign(lp->palPalEntry, lp->palPalEntry + lp->palNumEntries);
    return Add(std::move(o));
}

HPALETTE SelectPalette(HDC hdc, HPALETTE pal, BOOL) {
    return SelectObject(hdc, pal);
}

// Reports the number of entries in the selected palette, or 0 without one; no pixel or colour is
// remapped.
UINT RealizePalette(HDC hdc) {
    Dc* d = DcOf(hdc);
    GdiObj* p = d ? Obj(d->palette) : nullptr;
    return p ? static_cast<UINT>(p->entries.size()) : 0;
}

UINT GetSystemPaletteEntries(HDC, UINT, UINT, PALETTEENTRY*) {
    return 0; // a true-colour device has no system palette
}

COLORREF GetPixel(HDC hdc, int x, int y) {
    Dc* d = DcOf(hdc);
    return d ? d->target->pixel(x, y) : CLR_INVALID;
}

COLORREF SetPixel(HDC hdc, int x, int y, COLORREF color) {
    Dc* d = DcOf(hdc);
    if (!d || x < 0 || y < 0 || x >= d->target->width() || y >= d->target->height()) {
        return static_cast<COLORREF>(-1);
    }
    d->target->setPixel(x, y, color & 0xFFFFFF);
    // Reads the pixel back, so the caller learns the colour the surface now holds.
    return d->target->pixel(x, y);
}

// Equal source and destination sizes make StretchBlt step one source pixel per destination pixel.
BOOL BitBlt(HDC hdc, int x, int y, int cx, int cy, HDC src, int x1, int y1, DWORD rop) {
    return StretchBlt(hdc, x, y, cx, cy, src, x1, y1, cx, cy, rop);
}

BOOL StretchBlt(HDC hdc, int xd, int yd, int wd, int hd, HDC src, int xs, int ys, int ws, int hs, DWORD rop) {
    Dc* d = DcOf(hdc);
    if (!d) {
        return FALSE;
    }
    Dc* s = DcOf(src);
    // These three operations work from the brush or a constant alone, so `src` may be null for
    // them.
    const bool needsSource = rop != PATCOPY && rop != BLACKNESS && rop != WHITENESS;
    if (needsSource && (!s || ws == 0 || hs == 0)) {
        return FALSE;
    }
    GdiObj* brush = Obj(d->brush);
    const COLORREF pattern = brush ? brush->color : 0;
    // Copy the source first so that a copy within one bitmap reads the old pixels.
    Dib source = needsSource ? *s->target : Dib();
    const int aw = std::abs(wd);
    const int ah = std::abs(hd);
    for (int j = 0; j < ah; ++j) {
        for (int i = 0; i < aw; ++i) {
            // A negative width or height draws from the origin towards the left or upwards, which
            // mirrors the image.
            const int dx = xd + (wd < 0 ? -i : i);
            const int dy = yd + (hd < 0 ? -j : j);
            if (dx < 0 || dy < 0 || dx >= d->target->width() || dy >= d->target->height()) {
                continue;
            }
            COLORREF sc = 0;
            if (needsSource) {
                // Takes one source pixel for each destination pixel: stretching 2 columns to 4
                // reads columns 0, 0, 1, 1. The product is formed in 64 bits so that it cannot
                // overflow, and `aw` is never 0 inside this loop.
                const int sx = xs + static_cast<int>(static_cast<long long>(i) * ws / aw);
                const int sy = ys + static_cast<int>(static_cast<long long>(j) * hs / ah);
                sc = source.pixel(sx, sy);
                if (sc == CLR_INVALID) {
                    // Where the source has no pixel, the destination keeps its own.
                    continue;
                }
            }
            d->target->setPixel(dx, dy, Rop(d->target->pixel(dx, dy), sc, rop, pattern));
        }
    }
    return TRUE;
}

int SetStretchBltMode(HDC hdc, int mode) {
    return SwapSetting(hdc, &Dc::stretch, mode, 0);
}

int FillRect(HDC hdc, const RECT* r, HBRUSH hbr) {
    Dc* d = DcOf(hdc);
    GdiObj* b = Obj(hbr);
    if (!d || !r) {
        return 0;
    }
    // The platform also takes a system colour index + 1 in place of a brush.
    const auto raw = reinterpret_cast<std::uintptr_t>(hbr);
    // Only a value that is no known brush is read as an index: COLOR_BTNFACE is 15, so callers
    // pass 16 and 16 - 1 selects it.
    const COLORREF c = b ? b->color : GetSysColor(static_cast<int>(raw) - 1);
    if (b && b->nullObj) {
        // A null brush counts as success but paints nothing, so the recorded texts stay as well.
        return 1;
    }
    Fill(*d->target, *r, c);
    FillOverTexts(d, *r);
    return 1;
}

// Draws the border as four strips one pixel thick, inside the rectangle: for 0, 0, 10, 5 the
// bottom strip is row 4 and the right strip is column 9. Going through FillRect means `hbr` may
// also be a system colour index + 1.
int FrameRect(HDC hdc, const RECT* r, HBRUSH hbr) {
    if (!r) {
        return 0;
    }
    const RECT top{r->left, r->top, r->right, r->top + 1};
    const RECT bottom{r->left, r->bottom - 1, r->right, r->bottom};
    const RECT left{r->left, r->top, r->left + 1, r->bottom};
    const RECT right{r->right - 1, r->top, r->right, r->bottom};
    FillRect(hdc, &top, hbr);
    FillRect(hdc, &bottom, hbr);
    FillRect(hdc, &left, hbr);
    return FillRect(hdc, &right, hbr);
}

BOOL Rectangle(HDC hdc, int l, int t, int r, int b) {
    Dc* d = DcOf(hdc);
    if (!d) {
        return FALSE;
    }
    GdiObj* brush = Obj(d->brush);
    // The interior comes first, so that the border drawn with the pen ends up on top of it.
    if (brush && !brush->nullObj) {
        Fill(*d->target, RECT{l, t, r, b}, brush->color);
        FillOverTexts(d, RECT{l, t, r, b});
    }
    GdiObj* pen = Obj(d->pen);
    if (pen && !pen->nullObj) {
        // FrameRect wants a brush, so one is made in the pen's colour and deleted right after;
        // otherwise each call would leave an object in the registry.
        HBRUSH tmp = CreateSolidBrush(pen->color);
        const RECT rc{l, t, r, b};
        FrameRect(hdc, &rc, tmp);
        DeleteObject(tmp);
    }
    return TRUE;
}

BOOL MoveToEx(HDC hdc, int x, int y, LPPOINT old) {
    Dc* d = DcOf(hdc);
    if (!d) {
        return FALSE;
    }
    if (old) {
        *old = d->pos;
    }
    d->pos = POINT{x, y};
    return TRUE;
}

BOOL LineTo(HDC hdc, int x, int y) {
    Dc* d = DcOf(hdc);
    if (!d) {
        return FALSE;
    }
    GdiObj* pen = Obj(d->pen);
    const COLORREF c = pen ? pen->color : 0;
    // With a null pen the loop still walks the line without painting, and the position still moves
    // to the end point.
    const bool draw = !(pen && pen->nullObj);
    // Bresenham; the end point itself is not drawn, as on the platform.
    int x0 = d->pos.x;
    int y0 = d->pos.y;
    const int dx = std::abs(x - x0);
    const int dy = -std::abs(y - y0);
    const int sx = x0 < x ? 1 : -1;
    const int sy = y0 < y ? 1 : -1;
    // From 0,0 to 3,1 this starts at 3 - 1 = 2, and the loop paints 0,0, then 1,0, then 2,1 before
    // it reaches the end point.
    int err = dx + dy;
    // The guard ends the walk after 200000 steps; the current position is set to the end point
    // even then.
    for (int guard = 0; guard < 200000 && !(x0 == x && y0 == y); ++guard) {
        if (draw) {
            d->target->setPixel(x0, y0, c);
        }
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x0 += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y0 += sy;
        }
    }
    d->pos = POINT{x, y};
    return TRUE;
}

// Draws a push button frame and changes the caller's rectangle to the content area inside it: 0,
// 0, 75, 23 becomes 2, 2, 73, 21, or 3, 3, 74, 22 when pushed. Other control types are refused.
BOOL DrawFrameControl(HDC hdc, LPRECT r, UINT type, UINT state) {
    Dc* d = DcOf(hdc);
    if (!d || !r || type != DFC_BUTTON) {
        return FALSE;
    }
    Dib& t = *d->target;
    Fill(t, *r, GetSysColor(COLOR_BTNFACE));
    const bool pushed = (state & DFCS_PUSHED) != 0;
    // Pushing swaps light and dark between the top left and bottom right edges, which makes the
    // button look sunken.
    const COLORREF outerTL = pushed ? GetSysColor(COLOR_3DDKSHADOW) : GetSysColor(COLOR_BTNHIGHLIGHT);
    const COLORREF outerBR = pushed ? GetSysColor(COLOR_BTNHIGHLIGHT) : GetSysColor(COLOR_3DDKSHADOW);
    const COLORREF innerTL = pushed ? GetSysColor(COLOR_BTNSHADOW) : GetSysColor(COLOR_3DLIGHT);
    const COLORREF innerBR = pushed ? GetSysColor(COLOR_3DLIGHT) : GetSysColor(COLOR_BTNSHADOW);
    // Draws a one-pixel frame `inset` pixels inside the rectangle. The vertical sides come last
    // and decide the shared corners: the bottom left one gets `tl`, the top right one `br`.
    auto edge = [&](int inset, COLORREF tl, COLORREF br) {
        const LONG l = r->left + inset;
        const LONG tp = r->top + inset;
        const LONG rr = r->right - 1 - inset;
        const LONG b = r->bottom - 1 - inset;
        for (LONG x = l; x <= rr; ++x) {
            t.setPixel(static_cast<int>(x), static_cast<int>(tp), tl);
            t.setPixel(static_cast<int>(x), static_cast<int>(b), br);
        }
        for (LONG y = tp; y <= b; ++y) {
            t.setPixel(static_cast<int>(l), static_cast<int>(y), tl);
            t.setPixel(static_cast<int>(rr), static_cast<int>(y), br);
        }
    };
    // A flat button has no edges, but its content area shrinks all the same.
    if (!(state & DFCS_FLAT)) {
        edge(0, outerTL, outerBR);
        edge(1, innerTL, innerBR);
    }
    // The content area shrinks by the frame; pushed content moves one pixel.
    InflateRect(r, -2, -2);
    if (pushed) {
        OffsetRect(r, 1, 1);
    }
    return TRUE;
}

COLORREF SetTextColor(HDC hdc, COLORREF c) {
    return SwapSetting(hdc, &Dc::text, c, CLR_INVALID);
}

COLORREF SetBkColor(HDC hdc, COLORREF c) {
    return SwapSetting(hdc, &Dc::bk, c, CLR_INVALID);
}

int SetBkMode(HDC hdc, int mode) {
    // 0 can signal an unknown DC because the real modes, TRANSPARENT and OPAQUE, are 1 and 2.
    return SwapSetting(hdc, &Dc::bkMode, mode, 0);
}

namespace {

// A negative count means the string ends at its null character. The view refers to the caller's
// memory, so it may be used only during the call; Record makes a copy to keep.
std::wstring_view TextArg(LPCWSTR s, int c) {
    if (!s) {
        return {};
    }
    return c < 0 ? std::wstring_view(s) : std::wstring_view(s, static_cast<std::size_t>(c));
}

// Remembers a text with the DC's text colour at that moment, so a later SetTextColor does not
// alter it. Texts drawn on memory DCs are not kept.
void Record(Dc* d, std::wstring_view text, const RECT& rect, UINT format = 0) {
    if (d && d->window) {
        G().surfaces[d->window].texts.push_back(DrawnText{std::wstring(text), rect, d->text, format});
    }
}

} // namespace

// Measures the text to get the rectangle to record: "ab" at 10, 20 in the default font gives 10,
// 20, 22, 33.
BOOL TextOutW(HDC hdc, int x, int y, LPCWSTR s, int c) {
    Dc* d = DcOf(hdc);
    if (!d) {
        return FALSE;
    }
    const std::wstring_view text = TextArg(s, c);
    const SIZE sz = Extent(text, Obj(d->font));
    Record(d, text, RECT{x, y, x + sz.cx, y + sz.cy});
    return TRUE;
}

int DrawTextW(HDC hdc, LPCWSTR s, int c, LPRECT r, UINT format) {
    Dc* d = DcOf(hdc);
    if (!d || !r) {
        return 0;
    }
    const std::wstring_view text = TextArg(s, c);
    const SIZE sz = Extent(text, Obj(d->font));
    // Only measures: the rectangle is resized from its top left corner and nothing is recorded.
    if (format & DT_CALCRECT) {
        r->right = r->left + sz.cx;
        r->bottom = r->top + sz.cy;
        return sz.cy;
    }
    // Records the caller's whole rectangle, not the measured extent, so a later fill must cover
    // all of its visible part to remove the text.
    Record(d, text, *r, format);
    return sz.cy;
}

// An unknown DC is no error here: the text is then measured without a font, at 6 pixels per
// character and 13 per line.
BOOL GetTextExtentPoint32W(HDC hdc, LPCWSTR s, int c, LPSIZE size) {
    Dc* d = DcOf(hdc);
    if (!size) {
        return FALSE;
    }
    *size = Extent(TextArg(s, c), d ? Obj(d->font) : nullptr);
    return TRUE;
}
