#include "ui/WindowImage.h"

#include <algorithm>

#include "UiInternal.h"
#include "ui/Controls.h"
#include "win/WinGdi.h"
#include "win/Dib.h"
#include "win/GdiSurface.h"
#include "win/WindowRecords.h"

namespace ui {

namespace {

void Frame(win::Dib& d, const RECT& r, COLORREF c) {
    for (LONG x = r.left; x < r.right; ++x) {
        d.setPixel(static_cast<int>(x), static_cast<int>(r.top), c);
        d.setPixel(static_cast<int>(x), static_cast<int>(r.bottom - 1), c);
    }
    for (LONG y = r.top; y < r.bottom; ++y) {
        d.setPixel(static_cast<int>(r.left), static_cast<int>(y), c);
        d.setPixel(static_cast<int>(r.right - 1), static_cast<int>(y), c);
    }
}

void Fill(win::Dib& d, const RECT& r, COLORREF c) {
    for (LONG y = std::max<LONG>(0, r.top); y < std::min<LONG>(d.height(), r.bottom); ++y) {
        for (LONG x = std::max<LONG>(0, r.left); x < std::min<LONG>(d.width(), r.right); ++x) {
            d.setPixel(static_cast<int>(x), static_cast<int>(y), c);
        }
    }
}

// The control drawn on its own surface.
void DrawControl(HWND h) {
    ControlState* s = StateOf(h);
    win::Dib* surface = win::WindowSurface(h);
    if (!s || !surface) {
        return;
    }
    const RECT all{0, 0, surface->width(), surface->height()};
    const DWORD style = static_cast<DWORD>(GetWindowLongW(h, GWL_STYLE));
    if ((style & BS_TYPEMASK) == BS_OWNERDRAW &&
        (s->kind == ControlKind::Button || s->kind == ControlKind::BitmapButton)) {
        PaintOwnerDrawn(h, false);
        return;
    }
    switch (s->kind) {
    case ControlKind::Button: {
        HDC dc = GetDC(h);
        RECT r = all;
        DrawFrameControl(dc, &r, DFC_BUTTON, DFCS_BUTTONPUSH | (IsWindowEnabled(h) ? 0 : DFCS_INACTIVE));
        ReleaseDC(h, dc);
        break;
    }
    case ControlKind::Edit:
    case ControlKind::ListBox:
    case ControlKind::ListView:
    case ControlKind::TreeView:
    case ControlKind::ComboBox:
        Fill(*surface, all, IsWindowEnabled(h) ? GetSysColor(COLOR_WINDOW) : GetSysColor(COLOR_BTNFACE));
        Frame(*surface, all, GetSysColor(COLOR_BTNSHADOW));
        break;
    case ControlKind::CheckBox:
    case ControlKind::RadioButton: {
        const int side = std::min(13, surface->height());
        const RECT box{0, 0, side, side};
        Fill(*surface, box, GetSysColor(COLOR_WINDOW));
        Frame(*surface, box, GetSysColor(COLOR_BTNSHADOW));
        if (s->check) {
            Fill(*surface, RECT{3, 3, side - 3, side - 3}, GetSysColor(COLOR_WINDOWTEXT));
        }
        break;
    }
    case ControlKind::GroupBox:
        Frame(*surface, RECT{0, 6, all.right, all.bottom}, GetSysColor(COLOR_BTNSHADOW));
        break;
    case ControlKind::Slider:
        Fill(*surface, RECT{0, all.bottom / 2 - 1, all.right, all.bottom / 2 + 1},
             GetSysColor(COLOR_BTNSHADOW));
        break;
    default:
        break;
    }
    if (s->image && s->kind != ControlKind::Button) {
        if (const win::Dib* img = win::BitmapOf(s->image)) {
            for (int y = 0; y < std::min(img->height(), surface->height()); ++y) {
                for (int x = 0; x < std::min(img->width(), surface->width()); ++x) {
                    surface->setPixel(x, y, img->pixel(x, y));
                }
            }
        }
    }
}

void Compose(HWND h, win::Dib& canvas, POINT at, int depth) {
    if (depth > 32 || !IsWindowVisible(h)) {
        return;
    }
    if (ControlState* s = StateOf(h); s && s->kind == ControlKind::Custom) {
        SendMessageW(h, WM_PAINT, 0, 0);
    } else {
        DrawControl(h);
    }
    if (const win::Dib* surface = win::WindowSurface(h)) {
        for (int y = 0; y < surface->height(); ++y) {
            for (int x = 0; x < surface->width(); ++x) {
                canvas.setPixel(at.x + x, at.y + y, surface->pixel(x, y));
            }
        }
    }
    for (HWND child : win::ChildWindows(h)) {
        RECT r{};
        GetWindowRect(child, &r);
        POINT corner{r.left, r.top};
        ScreenToClient(h, &corner);
        Compose(child, canvas, POINT{at.x + corner.x, at.y + corner.y}, depth + 1);
    }
}

} // namespace

win::Dib WindowImage(HWND window) {
    RECT client{};
    if (!IsWindow(window) || !GetClientRect(window, &client)) {
        return {};
    }
    win::Dib canvas(std::max<LONG>(1, client.right), std::max<LONG>(1, client.bottom), 24, true);
    Fill(canvas, client, GetSysColor(COLOR_BTNFACE));
    Compose(window, canvas, POINT{0, 0}, 0);
    return canvas;
}

bool SaveWindowPng(HWND window, std::wstring_view path, std::wstring* why) {
    const win::Dib img = WindowImage(window);
    if (img.empty()) {
        if (why) *why = L"the window has no picture";
        return false;
    }
    return win::WritePngFile(path, img, why);
}

} // namespace ui
