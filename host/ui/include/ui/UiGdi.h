// The framework's drawing classes over win/WinGdi.h: device contexts
// (CDC, CPaintDC, CClientDC) and drawing objects (CBitmap, CBrush, CPen,
// CFont, CPalette). They own their handle and delete it in the destructor.
#pragma once

#include <memory>
#include <vector>

#include "ui/Resources.h"
#include "ui/UiTypes.h"
#include "win/WinGdi.h"

class CWnd;

// Copying is disabled because the destructor deletes the handle: two objects holding the same one
// would delete it twice. The derived classes add no data of their own, so this one destructor
// cleans up for each of them.
class CGdiObject {
public:
    CGdiObject() = default;
    virtual ~CGdiObject() { DeleteObject(); }
    CGdiObject(const CGdiObject&) = delete;
    CGdiObject& operator=(const CGdiObject&) = delete;
    HGDIOBJ m_hObject = nullptr;
    HGDIOBJ GetSafeHandle() const { return m_hObject; }
    // Hands out the handle without giving up ownership. It dies with this object, so the object
    // must outlive each use of the handle.
    operator HGDIOBJ() const { return m_hObject; }
    BOOL Attach(HGDIOBJ h);
    HGDIOBJ Detach();
    BOOL DeleteObject();
};

class CBitmap : public CGdiObject {
public:
    // From the bitmap resources of the current resource module.
    BOOL LoadBitmap(UINT id);
    BOOL LoadBitmap(const wchar_t* name);
    BOOL CreateCompatibleBitmap(class CDC* dc, int cx, int cy);
    BOOL CreateBitmap(int w, int h, UINT planes, UINT bits, const void* data);
    int GetBitmap(BITMAP* bm) const;
    CSize GetBitmapDimension() const;
    static CBitmap* FromHandle(HBITMAP h);
    // No cast is needed, since an HGDIOBJ converts to HBITMAP here; the brush, font and palette
    // conversions rely on the same thing.
    operator HBITMAP() const { return m_hObject; }
};

class CBrush : public CGdiObject {
public:
    CBrush() = default;
    // Explicit, so a colour value is not silently turned into a brush. The BOOL of
    // CreateSolidBrush is dropped, which leaves the caller only the handle to test.
    explicit CBrush(COLORREF c) { CreateSolidBrush(c); }
    BOOL CreateSolidBrush(COLORREF c);
    BOOL CreateSysColorBrush(int index);
    operator HBRUSH() const { return m_hObject; }
};

class CPen : public CGdiObject {
public:
    CPen() = default;
    CPen(int style, int width, COLORREF c) { CreatePen(style, width, c); }
    BOOL CreatePen(int style, int width, COLORREF c);
};

class CFont : public CGdiObject {
public:
    BOOL CreateFontIndirect(const LOGFONTW* lf);
    // Height in tenths of a point.
    BOOL CreatePointFont(int pointSize, const wchar_t* face, class CDC* dc = nullptr);
    int GetLogFont(LOGFONTW* lf) const;
    operator HFONT() const { return m_hObject; }
};

class CPalette : public CGdiObject {
public:
    BOOL CreatePalette(const LOGPALETTE* lp);
    operator HPALETTE() const { return m_hObject; }
};

class CDC {
public:
    CDC() = default;
    virtual ~CDC();
    CDC(const CDC&) = delete;
    CDC& operator=(const CDC&) = delete;
    HDC m_hDC = nullptr;
    HDC GetSafeHdc() const { return m_hDC; }
    operator HDC() const { return m_hDC; }
    static CDC* FromHandle(HDC h);

    BOOL CreateCompatibleDC(CDC* dc);
    BOOL DeleteDC();
    BOOL Attach(HDC h);
    HDC Detach();

    CBitmap* SelectObject(CBitmap* b);
    // A CPen*, CBrush* or CFont* ends up in this overload, while a CBitmap* takes the one above
    // and gets a typed result back.
    CGdiObject* SelectObject(CGdiObject* o);
    // The leading :: is required: inside the class the plain name finds only the one-argument
    // members. By the usual GDI rule, keep the returned handle and select it back before the new
    // object is deleted.
    HGDIOBJ SelectObject(HGDIOBJ h) { return ::SelectObject(m_hDC, h); }
    CGdiObject* SelectStockObject(int i);
    CPalette* SelectPalette(CPalette* p, BOOL bkgd);
    UINT RealizePalette() { return ::RealizePalette(m_hDC); }
    int GetDeviceCaps(int i) const { return ::GetDeviceCaps(m_hDC, i); }

    BOOL BitBlt(int x, int y, int w, int h, CDC* src, int sx, int sy, DWORD rop);
    BOOL StretchBlt(int x, int y, int w, int h, CDC* src, int sx, int sy, int sw, int sh, DWORD rop);
    int SetStretchBltMode(int mode) { return ::SetStretchBltMode(m_hDC, mode); }
    COLORREF GetPixel(int x, int y) const { return ::GetPixel(m_hDC, x, y); }
    COLORREF SetPixel(int x, int y, COLORREF c) { return ::SetPixel(m_hDC, x, y, c); }
    void FillSolidRect(LPCRECT r, COLORREF c);
    // Takes a width and a height, whereas Rectangle takes the right and bottom edges. The area
    // from (10,10) to (30,20) is 10, 10, 20, 10 here but 10, 10, 30, 20 there.
    void FillSolidRect(int x, int y, int w, int h, COLORREF c);
    // A null brush is passed on as a null handle instead of being dereferenced. The brush stays
    // the caller's.
    void FillRect(LPCRECT r, CBrush* b) { ::FillRect(m_hDC, r, b ? b->m_hObject : nullptr); }
    void FrameRect(LPCRECT r, CBrush* b) { ::FrameRect(m_hDC, r, b ? b->m_hObject : nullptr); }
    BOOL Rectangle(int l, int t, int r, int b) { return ::Rectangle(m_hDC, l, t, r, b); }
    // Unlike the brush above, r must not be null, because its four edges are read here.
    BOOL Rectangle(LPCRECT r) { return ::Rectangle(m_hDC, r->left, r->top, r->right, r->bottom); }
    CPoint MoveTo(int x, int y);
    BOOL LineTo(int x, int y) { return ::LineTo(m_hDC, x, y); }
    BOOL DrawFrameControl(LPRECT r, UINT type, UINT state) {
        return ::DrawFrameControl(m_hDC, r, type, state);
    }
    void Draw3dRect(LPCRECT r, COLORREF topLeft, COLORREF bottomRight);
    COLORREF SetTextColor(COLORREF c) { return ::SetTextColor(m_hDC, c); }
    COLORREF SetBkColor(COLORREF c) { return ::SetBkColor(m_hDC, c); }
    int SetBkMode(int mode) { return ::SetBkMode(m_hDC, mode); }
    BOOL TextOut(int x, int y, const CString& s) { return ::TextOutW(m_hDC, x, y, s, s.GetLength()); }
    // The rectangle is not const because with DT_CALCRECT the measured size is written back into
    // it; pass a copy if the original is still needed.
    int DrawText(const CString& s, LPRECT r, UINT format) {
        return ::DrawTextW(m_hDC, s, s.GetLength(), r, format);
    }
    CSize GetTextExtent(const CString& s) const;

protected:
    bool m_owns = false;
    HWND m_window = nullptr;
};

class CPaintDC : public CDC {
public:
    explicit CPaintDC(CWnd* wnd);
    ~CPaintDC() override;
    PAINTSTRUCT m_ps{};

private:
    // Kept as a handle rather than a CWnd*, so the destructor can work without the CWnd object.
    HWND m_hwnd;
};

class CClientDC : public CDC {
public:
    explicit CClientDC(CWnd* wnd);
    ~CClientDC() override;

private:
    HWND m_hwnd;
};

namespace win {
class Dib;
}

class CImageList {
public:
    CImageList();
    // Defined out of line because m_images holds unique_ptrs to win::Dib, which is only forward
    // declared here; an inline body would need its full definition.
    ~CImageList();
    CImageList(const CImageList&) = delete;
    CImageList& operator=(const CImageList&) = delete;
    // The width set here decides how Add cuts a strip: with cx 16, a bitmap 64 pixels wide gives
    // four images.
    BOOL Create(int cx, int cy, UINT flags, int initial, int grow);
    // Cuts the bitmap into images of the list's width.
    int Add(CBitmap* bitmap, COLORREF mask);
    int Add(CBitmap* bitmap, CBitmap* mask);
    // One image from an icon (LoadIconW); -1 for none.
    int Add(HICON icon);
    int GetImageCount() const { return static_cast<int>(m_images.size()); }
    BOOL DeleteImageList();
    // The list keeps ownership, so the pointer must not be deleted or used after the list is gone.
    const win::Dib* Image(int i) const;
    int cx = 0;
    int cy = 0;

private:
    std::vector<std::unique_ptr<win::Dib>> m_images;
};

inline constexpr UINT ILC_COLOR = 0x0000;
inline constexpr UINT ILC_MASK = 0x0001;
inline constexpr UINT ILC_COLOR4 = 0x0004;
inline constexpr UINT ILC_COLOR8 = 0x0008;
// Contains the bit of ILC_COLOR8, so testing that bit alone also matches a 24-bit list; compare
// the whole colour depth instead. ILC_MASK is a separate bit: ILC_COLOR24 | ILC_MASK is 0x19.
inline constexpr UINT ILC_COLOR24 = 0x0018;
inline constexpr UINT ILC_COLOR32 = 0x0020;
