/*
 * Implements MFC-style wrappers over the Win32 GDI calls: graphic objects, device contexts and a
 * list of equally sized images. The creating methods of the graphic objects pass the new handle to
 * one attach step, which turns a failed creation into FALSE. Handles that come back from GDI, such
 * as the previously selected object, are wrapped through process-wide maps keyed by handle. Device
 * contexts keep an ownership flag that decides whether the destructor deletes them, while the
 * window-bound ones release theirs first. An image list must be given its cell size before
 * pictures are added.
 */
#include "ui/UiGdi.h"

#include <cwchar>
#include <map>

#include "ui/ResourceTable.h"
#include "ui/Wnd.h"
#include "win/Dib.h"
#include "win/GdiSurface.h"

// Refuses a null handle as well as a second one, so an object that already holds a handle has to
// be detached or deleted before it can be filled again.
BOOL CGdiObject::Attach(HGDIOBJ h) {
    if (m_hObject || !h) {
        return FALSE;
    }
    m_hObject = h;
    return TRUE;
}

HGDIOBJ CGdiObject::Detach() {
    HGDIOBJ h = m_hObject;
    m_hObject = nullptr;
    return h;
}

BOOL CGdiObject::DeleteObject() {
    if (!m_hObject) {
        return FALSE;
    }
    const BOOL r = ::DeleteObject(m_hObject);
    // Forgotten even when GDI reports failure, so a second call returns FALSE and does not reach
    // GDI.
    m_hObject = nullptr;
    return r;
}

BOOL CBitmap::LoadBitmap(UINT id) {
    auto dib = ui::FindBitmap(id);
    return dib && Attach(win::CreateBitmapFromDib(*dib));
}

BOOL CBitmap::LoadBitmap(const wchar_t* name) {
    if (!name) {
        return FALSE;
    }
    // MAKEINTRESOURCE ids arrive as small pointer values.
    const auto raw = reinterpret_cast<std::uintptr_t>(name);
    if (raw < 0x10000) {
        return LoadBitmap(static_cast<UINT>(raw));
    }
    auto dib = ui::FindBitmap(std::wstring(name));
    return dib && Attach(win::CreateBitmapFromDib(*dib));
}

BOOL CBitmap::CreateCompatibleBitmap(CDC* dc, int cx, int cy) {
    return Attach(::CreateCompatibleBitmap(dc ? dc->m_hDC : nullptr, cx, cy));
}

BOOL CBitmap::CreateBitmap(int w, int h, UINT planes, UINT bits, const void* data) {
    return Attach(::CreateBitmap(w, h, planes, bits, data));
}

int CBitmap::GetBitmap(BITMAP* bm) const {
    return ::GetObjectW(m_hObject, sizeof(BITMAP), bm);
}

CSize CBitmap::GetBitmapDimension() const {
    // Zeroed first, so that a bitmap that cannot be queried gives 0 by 0.
    BITMAP bm{};
    GetBitmap(&bm);
    return CSize(bm.bmWidth, bm.bmHeight);
}

namespace {

// A wrapper handed out for a handle it does not own.
struct BorrowedBitmap : CBitmap {
    // Empties the handle before the base destructors run, leaving them nothing to delete.
    ~BorrowedBitmap() override { Detach(); }
};

} // namespace

CBitmap* CBitmap::FromHandle(HBITMAP h) {
    // Wrappers live as long as the process, like the framework's temporary
    // map between idle times; they never delete the handle.
    static auto* wrappers = new std::map<HBITMAP, std::unique_ptr<BorrowedBitmap>>;
    auto& w = (*wrappers)[h];
    if (!w) {
        w = std::make_unique<BorrowedBitmap>();
    }
    // Set on every call, since an earlier user may have detached or deleted through the shared
    // wrapper.
    w->m_hObject = h;
    return w.get();
}

BOOL CBrush::CreateSolidBrush(COLORREF c) {
    return Attach(::CreateSolidBrush(c));
}

BOOL CBrush::CreateSysColorBrush(int index) {
    return Attach(::CreateSolidBrush(GetSysColor(index)));
}

BOOL CPen::CreatePen(int style, int width, COLORREF c) {
    return Attach(::CreatePen(style, width, c));
}

BOOL CFont::CreateFontIndirect(const LOGFONTW* lf) {
    return Attach(::CreateFontIndirectW(lf));
}

// The size is in tenths of a point and is converted at a fixed 96 dpi; the device context is
// ignored. For 90 (9 points), 90 * 96 / 720 = 12, stored as -12 because a negative height means
// character height rather than cell height.
BOOL CFont::CreatePointFont(int pointSize, const wchar_t* face, CDC*) {
    LOGFONTW lf{};
    lf.lfHeight = -(pointSize * 96 / 720);
    lf.lfWeight = FW_NORMAL;
    // Copies at most 31 characters; the zeroed structure supplies the terminating null in the last
    // place.
    std::wcsncpy(lf.lfFaceName, face ? face : L"", 31);
    return CreateFontIndirect(&lf);
}

int CFont::GetLogFont(LOGFONTW* lf) const {
    return ::GetObjectW(m_hObject, sizeof(LOGFONTW), lf);
}

BOOL CPalette::CreatePalette(const LOGPALETTE* lp) {
    return Attach(::CreatePalette(lp));
}

CDC::~CDC() {
    if (m_owns) {
        DeleteDC();
    }
}

CDC* CDC::FromHandle(HDC h) {
    static auto* wrappers = new std::map<HDC, std::unique_ptr<CDC>>;
    auto& w = (*wrappers)[h];
    if (!w) {
        w = std::make_unique<CDC>();
    }
    w->m_hDC = h;
    return w.get();
}

BOOL CDC::CreateCompatibleDC(CDC* dc) {
    if (m_hDC) {
        return FALSE;
    }
    m_hDC = ::CreateCompatibleDC(dc ? dc->m_hDC : nullptr);
    // Only a context created here is owned; one taken through Attach is left alone by the
    // destructor.
    m_owns = m_hDC != nullptr;
    return m_owns ? TRUE : FALSE;
}

BOOL CDC::DeleteDC() {
    if (!m_hDC) {
        return FALSE;
    }
    const BOOL r = ::DeleteDC(m_hDC);
    m_hDC = nullptr;
    m_owns = false;
    return r;
}

BOOL CDC::Attach(HDC h) {
    if (m_hDC || !h) {
        return FALSE;
    }
    m_hDC = h;
    m_owns = false;
    return TRUE;
}

// Ownership goes with the handle: the caller now has to delete a context that was created here.
HDC CDC::Detach() {
    HDC h = m_hDC;
    m_hDC = nullptr;
    m_owns = false;
    return h;
}

// The previous object comes back in a shared wrapper that doesn't own it, meant for selecting it
// back later.
CBitmap* CDC::SelectObject(CBitmap* b) {
    HGDIOBJ old = ::SelectObject(m_hDC, b ? b->m_hObject : nullptr);
    return old ? CBitmap::FromHandle(old) : nullptr;
}

CGdiObject* CDC::SelectObject(CGdiObject* o) {
    HGDIOBJ old = ::SelectObject(m_hDC, o ? o->m_hObject : nullptr);
    return old ? CBitmap::FromHandle(old) : nullptr;
}

CGdiObject* CDC::SelectStockObject(int i) {
    HGDIOBJ old = ::SelectObject(m_hDC, GetStockObject(i));
    return old ? CBitmap::FromHandle(old) : nullptr;
}

// The previous palette is not reported, so callers can't restore it from the result.
CPalette* CDC::SelectPalette(CPalette* p, BOOL bkgd) {
    ::SelectPalette(m_hDC, p ? p->m_hObject : nullptr, bkgd);
    return nullptr;
}

BOOL CDC::BitBlt(int x, int y, int w, int h, CDC* src, int sx, int sy, DWORD rop) {
    return ::BitBlt(m_hDC, x, y, w, h, src ? src->m_hDC : nullptr, sx, sy, rop);
}

BOOL CDC::StretchBlt(int x, int y, int w, int h, CDC* src, int sx, int sy, int sw, int sh, DWORD rop) {
    return ::StretchBlt(m_hDC, x, y, w, h, src ? src->m_hDC : nullptr, sx, sy, sw, sh, rop);
}

void CDC::FillSolidRect(LPCRECT r, COLORREF c) {
    if (!r) {
        return;
    }
    HBRUSH b = ::CreateSolidBrush(c);
    ::FillRect(m_hDC, r, b);
    ::DeleteObject(b);
}

void CDC::FillSolidRect(int x, int y, int w, int h, COLORREF c) {
    const RECT r{x, y, x + w, y + h};
    FillSolidRect(&r, c);
}

CPoint CDC::MoveTo(int x, int y) {
    POINT old{};
    ::MoveToEx(m_hDC, x, y, &old);
    return CPoint(old);
}

// The right and bottom edges take the two corners they share with the others. For a 10 by 5
// rectangle at 0,0 the top line covers x 0 to 8 and the left one y 0 to 3, then the right column x
// = 9 and the bottom row y = 4 are drawn full length.
void CDC::Draw3dRect(LPCRECT r, COLORREF tl, COLORREF br) {
    if (!r) {
        return;
    }
    const int w = r->right - r->left;
    const int h = r->bottom - r->top;
    FillSolidRect(r->left, r->top, w - 1, 1, tl);
    FillSolidRect(r->left, r->top, 1, h - 1, tl);
    FillSolidRect(r->left + w - 1, r->top, 1, h, br);
    FillSolidRect(r->left, r->top + h - 1, w, 1, br);
}

CSize CDC::GetTextExtent(const CString& s) const {
    SIZE sz{};
    ::GetTextExtentPoint32W(m_hDC, s, s.GetLength(), &sz);
    return CSize(sz);
}

CPaintDC::CPaintDC(CWnd* wnd) : m_hwnd(wnd ? wnd->m_hWnd : nullptr) {
    m_hDC = ::BeginPaint(m_hwnd, &m_ps);
}

CPaintDC::~CPaintDC() {
    ::EndPaint(m_hwnd, &m_ps);
    // Cleared so that the base destructor, which runs next, finds no context to delete.
    m_hDC = nullptr;
}

// Without a window the null handle makes GetDC return the context of the whole screen.
CClientDC::CClientDC(CWnd* wnd) : m_hwnd(wnd ? wnd->m_hWnd : nullptr) {
    m_hDC = ::GetDC(m_hwnd);
}

CClientDC::~CClientDC() {
    ::ReleaseDC(m_hwnd, m_hDC);
    m_hDC = nullptr;
}

CImageList::CImageList() = default;
CImageList::~CImageList() = default;

// Drops the images held so far. A size that isn't positive is still stored, and Add then answers
// -1.
BOOL CImageList::Create(int w, int h, UINT, int, int) {
    cx = w;
    cy = h;
    m_images.clear();
    return w > 0 && h > 0 ? TRUE : FALSE;
}

// Cuts a strip into cells from left to right and returns the index of the first one added. With cx
// = 16, a strip 50 wide gives cells at 0, 16 and 32, and the last 2 columns are dropped; a strip
// narrower than one cell gives -1. The mask colour is not applied.
int CImageList::Add(CBitmap* bitmap, COLORREF) {
    const win::Dib* src = bitmap ? win::BitmapOf(bitmap->m_hObject) : nullptr;
    if (!src || cx <= 0 || cy <= 0) {
        return -1;
    }
    const int first = GetImageCount();
    for (int x0 = 0; x0 + cx <= src->width(); x0 += cx) {
        win::Dib img(cx, cy, 32, true);
        for (int y = 0; y < cy; ++y) {
            for (int x = 0; x < cx; ++x) {
                const COLORREF c = src->pixel(x0 + x, y);
                img.setPixel(x, y, c == win::CLR_INVALID ? 0 : c);
            }
        }
        m_images.push_back(std::make_unique<win::Dib>(std::move(img)));
    }
    return GetImageCount() > first ? first : -1;
}

int CImageList::Add(CBitmap* bitmap, CBitmap*) {
    return Add(bitmap, static_cast<COLORREF>(0));
}

// Adds one image from the picture's top left corner without scaling: a larger picture is cropped,
// a smaller one fills only part of the cell. The picture is only read and stays with its owner.
int CImageList::Add(HICON icon) {
    // An icon handle is the module's picture (LoadIconW).
    const auto* src = reinterpret_cast<const win::Dib*>(icon);
    if (!src || cx <= 0 || cy <= 0) {
        return -1;
    }
    win::Dib img(cx, cy, 32, true);
    for (int y = 0; y < cy && y < src->height(); ++y) {
        for (int x = 0; x < cx && x < src->width(); ++x) {
            const COLORREF c = src->pixel(x, y);
            img.setPixel(x, y, c == win::CLR_INVALID ? 0 : c);
        }
    }
    m_images.push_back(std::make_unique<win::Dib>(std::move(img)));
    return GetImageCount() - 1;
}

BOOL CImageList::DeleteImageList() {
    m_images.clear();
    return TRUE;
}

// The list keeps ownership: the pointer holds until the images are cleared, and adding more
// doesn't move it.
const win::Dib* CImageList::Image(int i) const {
    return i >= 0 && i < GetImageCount() ? m_images[static_cast<std::size_t>(i)].get() : nullptr;
}
