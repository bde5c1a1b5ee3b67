// The pixels behind the stand-in's bitmaps and window surfaces (see WinGdi.h).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "win/Dib.h"
#include "win/WinGdi.h"

namespace win {

// The bitmap behind a bitmap handle (null for other handles).
Dib* BitmapOf(HBITMAP h);
// A bitmap handle for a copy of `dib` (kept as it is: bits and palette).
HBITMAP CreateBitmapFromDib(const Dib& dib);
// The surface a window paints on (client size, created on first use).
Dib* WindowSurface(HWND hwnd);
// Sends WM_PAINT (and WM_ERASEBKGND first) and writes the surface as PNG.
bool PaintWindowToPng(HWND hwnd, std::wstring_view path);
// Texts drawn with TextOutW / DrawTextW on a surface that no fill (FillRect,
// a filled Rectangle) has covered since: what the window shows now.
std::vector<std::wstring> TextsDrawn(HWND hwnd);
// The same with where they were drawn (surface pixels), their colour and
// their DrawTextW format (0 for TextOutW).
struct TextDrawn {
    std::wstring text;
    RECT rect;
    COLORREF colour;
    UINT format;
};
std::vector<TextDrawn> TextsDrawnAt(HWND hwnd);

} // namespace win
