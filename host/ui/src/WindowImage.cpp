#include "ui/WindowImage.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "UiInternal.h"
#include "ui/ControlState.h"
#include "ui/Controls.h"
#include "ui/ResourceTable.h"
#include "win/WinGdi.h"
#include "win/Dib.h"
#include "win/GdiSurface.h"
#include "win/TextFont.h"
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

// The texts a control shows (what `show` lists of it), placed on the
// canvas: captions, labels, edit texts, rows and columns of lists, the tree's
// lines in view, tab headers, and what the program drew on it.
constexpr double kFontSize = 11;
constexpr int kLine = 16; // list and tree lines, as their item rectangles

void AddLines(std::vector<win::TextRun>& runs, const std::wstring& text, RECT box, COLORREF colour) {
    std::size_t start = 0;
    while (start <= text.size() && box.top < box.bottom) {
        std::size_t end = std::min(text.find(L'\n', start), text.size());
        std::wstring line = text.substr(start, end - start);
        if (!line.empty() && line.back() == L'\r') line.pop_back();
        runs.push_back({line, static_cast<int>(box.left), static_cast<int>(box.top),
                        static_cast<int>(box.right), static_cast<int>(std::min(box.bottom, box.top + kLine)),
                        kFontSize, colour, false});
        box.top += kLine;
        start = end + 1;
    }
}

// A push button's caption: its lines (a multiline button's also wrapped
// between words at the button's width), each centred, the whole block
// centred in the button.
void AddCaption(std::vector<win::TextRun>& runs, const std::wstring& text, RECT box, bool multiline,
                COLORREF colour) {
    std::vector<std::wstring> lines;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find(L'\n', start), text.size());
        std::wstring line = text.substr(start, end - start);
        if (!line.empty() && line.back() == L'\r') line.pop_back();
        if (multiline) {
            for (std::wstring& part : win::WrappedMTextLines(line, kFontSize, box.right - box.left))
                lines.push_back(std::move(part));
        } else {
            lines.push_back(std::move(line));
        }
        start = end + 1;
    }
    const LONG height = static_cast<LONG>(lines.size()) * kLine;
    LONG top = box.top + (box.bottom - box.top - height) / 2;
    for (const std::wstring& line : lines) {
        runs.push_back({line, static_cast<int>(box.left), static_cast<int>(std::max(box.top, top)),
                        static_cast<int>(box.right), static_cast<int>(std::min(box.bottom, top + kLine)),
                        kFontSize, colour, true});
        top += kLine;
    }
}

// The runs of a control's own label in its box `all`: a push button's
// caption, a check box's or radio button's label beside its box, a group
// box's title, a static text's lines. Nothing for other kinds.
void LabelRuns(ControlKind kind, DWORD style, const std::wstring& text, RECT all, COLORREF ink,
               std::vector<win::TextRun>& runs) {
    auto run = [&](std::wstring shown, LONG left, LONG top, LONG right, LONG bottom) {
        runs.push_back({std::move(shown), static_cast<int>(left), static_cast<int>(top),
                        static_cast<int>(right), static_cast<int>(bottom), kFontSize, ink, false});
    };
    switch (kind) {
    case ControlKind::Button:
        AddCaption(runs, WithoutMnemonic(text), RECT{all.left + 2, all.top, all.right - 2, all.bottom},
                   (style & BS_MULTILINE) != 0, ink);
        break;
    case ControlKind::CheckBox:
    case ControlKind::RadioButton: {
        // The label's line is a whole text line high, centred on the
        // control, also where the control is lower than that.
        const LONG side = std::min<LONG>(13, all.bottom - all.top);
        const LONG middle = (all.top + all.bottom) / 2;
        run(WithoutMnemonic(text), all.left + side + 4, std::min(all.top, middle - kLine / 2), all.right,
            std::max(all.bottom, middle + kLine / 2));
        break;
    }
    case ControlKind::GroupBox:
        run(WithoutMnemonic(text), all.left + 8, all.top, all.right - 8, all.top + 13);
        break;
    case ControlKind::Static:
        AddLines(runs, WithoutMnemonic(text), all, ink);
        break;
    default:
        break;
    }
}

void ControlTexts(HWND h, POINT at, std::vector<win::TextRun>& runs) {
    ControlState* s = StateOf(h);
    RECT client{};
    GetClientRect(h, &client);
    const RECT all{at.x, at.y, at.x + client.right, at.y + client.bottom};
    const COLORREF ink = IsWindowEnabled(h) ? GetSysColor(COLOR_WINDOWTEXT) : GetSysColor(COLOR_BTNSHADOW);
    auto run = [&](std::wstring text, LONG left, LONG top, LONG right, LONG bottom, bool centred = false) {
        runs.push_back({std::move(text), static_cast<int>(left), static_cast<int>(top),
                        static_cast<int>(right), static_cast<int>(bottom), kFontSize, ink, centred});
    };
    const DWORD style = static_cast<DWORD>(GetWindowLongW(h, GWL_STYLE));
    const bool ownerDrawn = (style & BS_TYPEMASK) == BS_OWNERDRAW;
    const std::wstring text = win::WindowText(h);
    if (s) {
        switch (s->kind) {
        case ControlKind::Button:
            if (!ownerDrawn) LabelRuns(s->kind, style, text, all, ink, runs);
            break;
        case ControlKind::CheckBox:
        case ControlKind::RadioButton:
        case ControlKind::GroupBox:
        case ControlKind::Static:
            LabelRuns(s->kind, style, text, all, ink, runs);
            break;
        case ControlKind::Edit:
            AddLines(runs, text, RECT{all.left + 3, all.top + 1, all.right - 3, all.bottom - 1}, ink);
            break;
        case ControlKind::ComboBox:
            run(text, all.left + 3, all.top + 1, all.right - 3, std::min(all.bottom, all.top + 20));
            break;
        case ControlKind::ListBox:
        case ControlKind::ListView: {
            LONG top = all.top + 1;
            std::vector<LONG> lefts;
            LONG left = all.left + 3;
            for (std::size_t c = 0; c < std::max<std::size_t>(1, s->columns.size()); ++c) {
                lefts.push_back(left);
                left += c < s->columnWidths.size() && s->columnWidths[c] > 0 ? s->columnWidths[c] : 100;
            }
            auto cells = [&](const std::vector<std::wstring>& row) {
                for (std::size_t c = 0; c < row.size() && c < lefts.size(); ++c)
                    run(row[c], lefts[c], top, c + 1 < lefts.size() ? lefts[c + 1] - 2 : all.right - 2,
                        std::min(all.bottom, top + kLine));
                top += kLine;
            };
            if (!s->columns.empty()) cells(s->columns);
            for (const ListRow& row : s->rows) {
                if (top >= all.bottom) break;
                cells(row.cells);
            }
            break;
        }
        case ControlKind::TreeView: {
            LONG top = all.top + 1;
            for (HTREEITEM item : s->linesInView()) {
                if (top >= all.bottom) break;
                const TreeNode* n = s->node(item);
                if (!n) continue;
                int depth = 0;
                for (const TreeNode* p = s->node(n->parent); p && depth < 64; p = s->node(p->parent))
                    ++depth;
                const bool button = !n->children.empty() || n->childrenHint > 0;
                const LONG left = all.left + 3 + depth * 16;
                if (button) run((n->state & TVIS_EXPANDED) ? L"-" : L"+", left, top, left + 12, top + kLine);
                run(n->text, left + 14, top, all.right - 2, std::min(all.bottom, top + kLine));
                top += kLine;
            }
            break;
        }
        case ControlKind::Tab: {
            LONG left = all.left + 2;
            std::vector<std::wstring> headers = s->tabs;
            if (headers.empty())
                for (const ListRow& row : s->rows)
                    headers.push_back(row.cells.empty() ? std::wstring() : row.cells[0]);
            for (const std::wstring& tab : headers) {
                const std::wstring shown = WithoutMnemonic(tab);
                const LONG width = static_cast<LONG>(win::MeasureText(shown, kFontSize).advance) + 12;
                run(shown, left, all.top, std::min(all.right, left + width),
                    std::min(all.bottom, all.top + 20), true);
                left += width;
            }
            break;
        }
        default:
            break;
        }
    }
    // What the program drew on it (owner-drawn buttons, windows that paint themselves).
    for (const win::TextDrawn& d : win::TextsDrawnAt(h)) {
        const bool centred = (d.format & DT_CENTER) != 0;
        runs.push_back({d.text, static_cast<int>(at.x + d.rect.left), static_cast<int>(at.y + d.rect.top),
                        static_cast<int>(at.x + d.rect.right), static_cast<int>(at.y + d.rect.bottom),
                        kFontSize, d.colour, centred});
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
    // Its texts before the children and later siblings, which lie over them.
    std::vector<win::TextRun> runs;
    ControlTexts(h, at, runs);
    win::DrawTextRuns(canvas, runs);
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
    win::ResetTextFonts();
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

std::vector<std::wstring> ClippedLabels(const DialogTemplate& dialog) {
    std::vector<std::wstring> clipped;
    for (const ControlTemplate& c : dialog.controls) {
        if (c.hidden || c.text.empty()) continue;
        // An owner-drawn button draws its own face (its text is a name).
        if ((c.style & BS_TYPEMASK) == BS_OWNERDRAW &&
            (c.kind == ControlKind::Button || c.kind == ControlKind::BitmapButton))
            continue;
        // A static text of more than one line wraps between words on the
        // platform; one of a single line shows what fits.
        if (c.kind == ControlKind::Static && c.cy >= 16) continue;
        const RECT box = DialogUnitsToPixels(c.x, c.y, c.cx, c.cy);
        std::vector<win::TextRun> runs;
        LabelRuns(c.kind, c.style, c.text, box, 0, runs);
        for (const win::TextRun& r : runs) {
            const double wide = win::MeasureText(r.text, r.size).advance;
            if (wide > r.right - r.left)
                clipped.push_back(std::to_wstring(c.id) + L" \"" + r.text + L"\": " +
                                  std::to_wstring(static_cast<int>(std::ceil(wide))) + L" px in " +
                                  std::to_wstring(r.right - r.left));
        }
    }
    win::ResetTextFonts();
    return clipped;
}

} // namespace ui
