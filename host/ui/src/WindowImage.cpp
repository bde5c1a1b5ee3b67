/*
 * Renders a window and its visible descendants into an in-memory bitmap, writes that bitmap as a
 * PNG, and lists labels that are too wide or too high for their controls. Compose drives the
 * picture: each window is drawn on its own surface, the surface is copied to the canvas, the
 * window's texts go on top, and then the children follow in the same way. The reports share the
 * label layout of the picture (LabelRuns, WrappedLines), so a change to that layout alters both
 * what is drawn and what counts as cut off.
 */
#include "ui/WindowImage.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "UiInternal.h"
#include "ui/CommCtrl.h"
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

// The right and bottom edges are exclusive, so the outline's last column is right - 1 and its last
// row bottom - 1. Coordinates go to setPixel as they are, with no clipping here.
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

// Clips the rectangle to the bitmap first, so it may lie partly or wholly outside. An empty or
// inverted rectangle paints nothing.
void Fill(win::Dib& d, const RECT& r, COLORREF c) {
    for (LONG y = std::max<LONG>(0, r.top); y < std::min<LONG>(d.height(), r.bottom); ++y) {
        for (LONG x = std::max<LONG>(0, r.left); x < std::min<LONG>(d.width(), r.right); ++x) {
            d.setPixel(static_cast<int>(x), static_cast<int>(y), c);
        }
    }
}

// A drop-down combo box shows its face only: its window's height is that
// of the list it drops.
constexpr LONG kComboFace = 21;

// The mask 0x3 isolates the combo box type from the other style bits. A drop-down 120 high counts
// as 21, one 18 high stays 18, and a CBS_SIMPLE box keeps its full height because its list is
// always open.
LONG ShownHeight(HWND h, LONG height) {
    const ControlState* s = StateOf(h);
    if (s && s->kind == ControlKind::ComboBox &&
        (static_cast<DWORD>(GetWindowLongW(h, GWL_STYLE)) & 0x3) != CBS_SIMPLE)
        return std::min(height, kComboFace);
    return height;
}

// The control drawn on its own surface.
void DrawControl(HWND h) {
    ControlState* s = StateOf(h);
    win::Dib* surface = win::WindowSurface(h);
    if (!s || !surface) {
        return;
    }
    const RECT all{0, 0, surface->width(), ShownHeight(h, surface->height())};
    const DWORD style = static_cast<DWORD>(GetWindowLongW(h, GWL_STYLE));
    // The low style bits mean different things for different control kinds, so a matching value
    // counts as owner-drawn only on a button. The program paints the whole face then, and neither
    // the standard face nor the image below is added.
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
        // The box is square and at most 13 pixels, shrinking with a lower control. LabelRuns
        // computes the same side to place the label, so the two must change together.
        const int side = std::min(13, surface->height());
        const RECT box{0, 0, side, side};
        Fill(*surface, box, GetSysColor(COLOR_WINDOW));
        Frame(*surface, box, GetSysColor(COLOR_BTNSHADOW));
        // Every non-zero check state gets the same mark. With a side of 13 it covers pixels 3 to 9
        // both ways; with a side of 6 or less the rectangle is empty and no mark appears.
        if (s->check) {
            Fill(*surface, RECT{3, 3, side - 3, side - 3}, GetSysColor(COLOR_WINDOWTEXT));
        }
        break;
    }
    case ControlKind::GroupBox:
        // The frame starts 6 pixels down so that its top line runs through the middle of the
        // title, which LabelRuns places in the top 13 pixels.
        Frame(*surface, RECT{0, 6, all.right, all.bottom}, GetSysColor(COLOR_BTNSHADOW));
        break;
    case ControlKind::Slider:
        // A track two pixels thick around the middle: a slider 30 high gets rows 14 and 15.
        Fill(*surface, RECT{0, all.bottom / 2 - 1, all.right, all.bottom / 2 + 1},
             GetSysColor(COLOR_BTNSHADOW));
        break;
    // Kinds without a case of their own, such as Static and Tab, keep what their surface already
    // holds, apart from an image copied below.
    default:
        break;
    }
    // The image is copied unscaled from the top left corner and cut to the smaller of the two
    // sizes. Push buttons are left out.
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

// A static text this high or higher (16 dialog units) has room for more
// than one line: it wraps between words, as on the platform.
constexpr LONG kWrappingStatic = 26;

// A label's own lines, split at its line ends (a CR before one dropped).
std::vector<std::wstring> OwnLines(const std::wstring& text) {
    std::vector<std::wstring> lines;
    std::size_t start = 0;
    // The test is <= so that an empty text still yields one empty line and a closing line end adds
    // an empty last one: "a\r\nb\n" gives "a", "b" and "". Without a further line end, `end` is
    // the text's size and `start` moves past it, which ends the loop.
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find(L'\n', start), text.size());
        std::wstring line = text.substr(start, end - start);
        if (!line.empty() && line.back() == L'\r') line.pop_back();
        lines.push_back(std::move(line));
        start = end + 1;
    }
    return lines;
}

// A label's lines as shown in `width`: its own lines, each wrapped between
// words.
std::vector<std::wstring> WrappedLines(const std::wstring& text, LONG width) {
    std::vector<std::wstring> lines;
    for (const std::wstring& line : OwnLines(text))
        win::WrapBetweenWords(line, kFontSize, width, lines);
    return lines;
}

// Stacks the lines from the top of the box, using the box's own top (a copy) as the cursor. Lines
// that would start at or below the bottom are dropped and the last one is cut: a box 40 high takes
// lines at 0-16, 16-32 and 32-40.
void AddLines(std::vector<win::TextRun>& runs, const std::wstring& text, RECT box, COLORREF colour) {
    for (const std::wstring& line : OwnLines(text)) {
        if (box.top >= box.bottom) break;
        runs.push_back({line, static_cast<int>(box.left), static_cast<int>(box.top),
                        static_cast<int>(box.right), static_cast<int>(std::min(box.bottom, box.top + kLine)),
                        kFontSize, colour, false});
        box.top += kLine;
    }
}

// A push button's caption: its lines (a multiline button's also wrapped
// between words at the button's width), each centred, the whole block
// centred in the button.
void AddCaption(std::vector<win::TextRun>& runs, const std::wstring& text, RECT box, bool multiline,
                COLORREF colour) {
    std::vector<std::wstring> lines = multiline ? WrappedLines(text, box.right - box.left) : OwnLines(text);
    const LONG height = static_cast<LONG>(lines.size()) * kLine;
    // Two lines in a button 40 high take 32 pixels and start at 4. Three lines in one 30 high
    // start at -9, and the limits below cut them to 0-7, 7-23 and 23-30. Unlike AddLines, no line
    // is dropped, because ClippedRuns counts the runs to learn the caption's full height.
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
        const LONG left = all.left + side + 4;
        if ((style & BS_MULTILINE) == 0) {
            // A control 8 high at 100 has its middle at 104, so the run spans 96 to 112. One 20
            // high keeps its own 100 to 120, which already holds a whole line.
            run(WithoutMnemonic(text), left, std::min(all.top, middle - kLine / 2), all.right,
                std::max(all.bottom, middle + kLine / 2));
            break;
        }
        // A multiline label wraps between words beside the box, its lines
        // centred on the control as a block.
        const std::vector<std::wstring> lines = WrappedLines(WithoutMnemonic(text), all.right - left);
        // Three lines around a middle of 50 run from 26 to 74. They are not cut to the control, so
        // ClippedRuns can still count them all.
        LONG top = middle - static_cast<LONG>(lines.size()) * kLine / 2;
        for (const std::wstring& line : lines) {
            run(line, left, top, all.right, top + kLine);
            top += kLine;
        }
        break;
    }
    case ControlKind::GroupBox:
        run(WithoutMnemonic(text), all.left + 8, all.top, all.right - 8, all.top + 13);
        break;
    case ControlKind::Static:
        if (all.bottom - all.top >= kWrappingStatic) {
            std::wstring wrapped;
            // The wrapped lines are joined with line ends again because AddLines splits its text
            // itself, and it is AddLines that stops at the bottom of the box.
            for (const std::wstring& line : WrappedLines(WithoutMnemonic(text), all.right - all.left))
                wrapped += (wrapped.empty() ? L"" : L"\n") + line;
            AddLines(runs, wrapped, all, ink);
        } else {
            // A lower static text is never wrapped: only its own line ends break it, and a line
            // that is too long stays one run.
            AddLines(runs, WithoutMnemonic(text), all, ink);
        }
        break;
    default:
        break;
    }
}

// Collects the texts of one window in canvas coordinates, where `at` is the window's corner on the
// canvas. The control's own texts are appended first and those the program drew last.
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
            // An owner-drawn button's window text is not shown. Whatever the program wrote on it
            // comes from win::TextsDrawnAt below.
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
            // The text stays within 20 pixels of the top, inside the face that ShownHeight leaves
            // visible.
            run(text, all.left + 3, all.top + 1, all.right - 3, std::min(all.bottom, all.top + 20));
            break;
        case ControlKind::ListBox:
        case ControlKind::ListView: {
            LONG top = all.top + 1;
            std::vector<LONG> lefts;
            LONG left = all.left + 3;
            // At least one column is set up, so a plain list without columns still has a place for
            // the first cell of each row. A missing or non-positive width counts as 100: two
            // columns with widths 50 and 0 start 3 and 53 pixels from the control's left edge.
            for (std::size_t c = 0; c < std::max<std::size_t>(1, s->columns.size()); ++c) {
                lefts.push_back(left);
                left += c < s->columnWidths.size() && s->columnWidths[c] > 0 ? s->columnWidths[c] : 100;
            }
            // Writes one row and moves `top` down a line, for the header and the rows alike. Each
            // cell ends 2 pixels before the next column, the last one 2 pixels before the
            // control's edge; cells beyond the known columns are left out.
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
                // An item without a node is skipped before `top` moves, so it leaves no gap.
                if (!n) continue;
                int depth = 0;
                // Depth is the number of ancestors, 16 pixels of indent each. The limit of 64 ends
                // the walk even if the parent links formed a loop.
                for (const TreeNode* p = s->node(n->parent); p && depth < 64; p = s->node(p->parent))
                    ++depth;
                // An item also gets a button when childrenHint alone is positive, so it can look
                // expandable before any child has been inserted.
                const bool button = !n->children.empty() || n->childrenHint > 0;
                const LONG left = all.left + 3 + depth * 16;
                if (button) run((n->state & TVIS_EXPANDED) ? L"-" : L"+", left, top, left + 12, top + kLine);
                // The text starts 14 pixels in whether or not there is a button, which keeps
                // siblings aligned.
                run(n->text, left + 14, top, all.right - 2, std::min(all.bottom, top + kLine));
                top += kLine;
            }
            break;
        }
        case ControlKind::Tab: {
            LONG left = all.left + 2;
            std::vector<std::wstring> headers = s->tabs;
            // A tab control without entries in `tabs` takes the first cell of each row as its
            // headers; a row without cells still holds its place with an empty one.
            if (headers.empty())
                for (const ListRow& row : s->rows)
                    headers.push_back(row.cells.empty() ? std::wstring() : row.cells[0]);
            for (const std::wstring& tab : headers) {
                const std::wstring shown = WithoutMnemonic(tab);
                // The 12 extra pixels leave 6 on each side of the centred header, and the next
                // header starts right where this one ends.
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

// A hidden window ends the walk here, so its children are not drawn either. The depth limit bounds
// the recursion.
void Compose(HWND h, win::Dib& canvas, POINT at, int depth) {
    if (depth > 32 || !IsWindowVisible(h)) {
        return;
    }
    if (ControlState* s = StateOf(h); s && s->kind == ControlKind::Custom) {
        // A custom window paints itself during this call, so its surface is up to date before it
        // is copied below.
        SendMessageW(h, WM_PAINT, 0, 0);
    } else {
        DrawControl(h);
    }
    if (const win::Dib* surface = win::WindowSurface(h)) {
        // Only the shown rows are copied; otherwise the closed list of a combo box would cover the
        // controls beneath it.
        for (int y = 0; y < ShownHeight(h, surface->height()); ++y) {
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
        // The child's screen corner is turned into the parent's client coordinates and added to
        // the parent's place: a child at 10,20 in a window drawn at 5,5 lands at 15,25.
        POINT corner{r.left, r.top};
        ScreenToClient(h, &corner);
        Compose(child, canvas, POINT{at.x + corner.x, at.y + corner.y}, depth + 1);
    }
}

} // namespace

// Returns an empty bitmap for a handle that is no window, which SaveWindowPng reports as an error.
// A window with an empty client area still gives a canvas of at least 1 by 1 pixel.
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

// `why` may be null. It is filled here when there is no picture; otherwise it is passed on to the
// PNG writer.
bool SaveWindowPng(HWND window, std::wstring_view path, std::wstring* why) {
    const win::Dib img = WindowImage(window);
    if (img.empty()) {
        if (why) *why = L"the window has no picture";
        return false;
    }
    return win::WritePngFile(path, img, why);
}

namespace {

// The runs of a control's label that its box cuts off, each as
// "<id> "<text>": <width> px in <room>".
void ClippedRuns(int id, ControlKind kind, DWORD style, const std::wstring& text, const RECT& box,
                 std::vector<std::wstring>& clipped) {
    if (text.empty()) return;
    // An owner-drawn button draws its own face (its text is a name).
    if ((style & BS_TYPEMASK) == BS_OWNERDRAW &&
        (kind == ControlKind::Button || kind == ControlKind::BitmapButton))
        return;
    // A static text of more than one line wraps: its lines must fit the
    // control's height too.
    if (kind == ControlKind::Static && box.bottom - box.top >= kWrappingStatic) {
        // The lines are measured here and not taken from LabelRuns, because AddLines drops those
        // below the bottom and the height test would miss them.
        const std::vector<std::wstring> lines = WrappedLines(WithoutMnemonic(text), box.right - box.left);
        for (const std::wstring& line : lines) {
            const double wide = win::MeasureText(line, kFontSize).advance;
            if (wide > box.right - box.left)
                clipped.push_back(std::to_wstring(id) + L" \"" + line + L"\": " +
                                  std::to_wstring(static_cast<int>(std::ceil(wide))) + L" px in " +
                                  std::to_wstring(box.right - box.left));
        }
        // Three lines take 48 pixels, so a control 40 high is reported as "48 px high in 40".
        const LONG high = static_cast<LONG>(lines.size()) * kLine;
        if (high > box.bottom - box.top) {
            std::wstring whole = WithoutMnemonic(text);
            std::replace(whole.begin(), whole.end(), L'\n', L' ');
            clipped.push_back(std::to_wstring(id) + L" \"" + whole + L"\": " + std::to_wstring(high) +
                              L" px high in " + std::to_wstring(box.bottom - box.top));
        }
        return;
    }
    std::vector<win::TextRun> runs;
    // The colour 0 is only a filler, since these runs are measured and not drawn. Kinds that
    // LabelRuns ignores yield no runs and so no report.
    LabelRuns(kind, style, text, box, 0, runs);
    for (const win::TextRun& r : runs) {
        const double wide = win::MeasureText(r.text, r.size).advance;
        // The exact width decides and the report rounds it up: 50.2 pixels in a room of 50 reads
        // "51 px in 50".
        if (wide > r.right - r.left)
            clipped.push_back(std::to_wstring(id) + L" \"" + r.text + L"\": " +
                              std::to_wstring(static_cast<int>(std::ceil(wide))) + L" px in " +
                              std::to_wstring(r.right - r.left));
    }
    // Lines of a wrapped caption or label beyond the control's height.
    if (runs.size() > 1 &&
        (kind == ControlKind::Button || kind == ControlKind::CheckBox || kind == ControlKind::RadioButton)) {
        // A check box or radio button counts as at least one line high, as its label may stand out
        // of a lower control. Two lines at a height of 10 are reported as 32 in 16, while a push
        // button is held to its real height.
        const LONG room = std::max<LONG>(box.bottom - box.top, kind == ControlKind::Button ? 0 : kLine);
        const LONG high = static_cast<LONG>(runs.size()) * kLine;
        if (high > room) {
            std::wstring whole = WithoutMnemonic(text);
            std::replace(whole.begin(), whole.end(), L'\n', L' ');
            clipped.push_back(std::to_wstring(id) + L" \"" + whole + L"\": " + std::to_wstring(high) +
                              L" px high in " + std::to_wstring(room));
        }
    }
}

// Checks the descendants but not `parent` itself. A hidden child is skipped with everything in it,
// while a visible one without control state is still searched for children.
void ClippedChildLabels(HWND parent, int depth, std::vector<std::wstring>& clipped) {
    if (depth > 32) return;
    for (HWND child : win::ChildWindows(parent)) {
        if (!IsWindowVisible(child)) continue;
        if (const ControlState* s = StateOf(child)) {
            RECT client{};
            GetClientRect(child, &client);
            ClippedRuns(GetDlgCtrlID(child), s->kind, static_cast<DWORD>(GetWindowLongW(child, GWL_STYLE)),
                        win::WindowText(child), client, clipped);
        }
        ClippedChildLabels(child, depth + 1, clipped);
    }
}

} // namespace

// Needs no open window: sizes come from the template's dialog units. Positions do not matter,
// since ClippedRuns compares only widths and heights.
std::vector<std::wstring> ClippedLabels(const DialogTemplate& dialog) {
    std::vector<std::wstring> clipped;
    for (const ControlTemplate& c : dialog.controls) {
        if (c.hidden) continue;
        // A placeholder ("!" and the words) is replaced by a catalogue text
        // when the dialog opens: the mark never shows.
        const std::wstring text = c.text.size() > 1 && c.text[0] == L'!' ? c.text.substr(1) : c.text;
        ClippedRuns(c.id, c.kind, c.style, text, DialogUnitsToPixels(c.x, c.y, c.cx, c.cy), clipped);
    }
    win::ResetTextFonts();
    return clipped;
}

// An invalid handle gives an empty list, the same result as a window whose labels all fit.
std::vector<std::wstring> ClippedLabels(HWND window) {
    std::vector<std::wstring> clipped;
    if (IsWindow(window)) ClippedChildLabels(window, 0, clipped);
    win::ResetTextFonts();
    return clipped;
}

} // namespace ui
