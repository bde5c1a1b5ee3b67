/*
 * Turns drawing text with its control codes into plain lines, wraps and measures them, and paints
 * text runs onto a bitmap through cairo. Contents pass through ShownMTextLines, which calls
 * ShownText for each line, and then through WrapBetweenWords, which relies on MeasureText.
 * Measuring and painting use the same face and the same unhinted options, so that measured widths
 * hold for painted text. One scaled font, guarded by a mutex, is shared by all measuring and built
 * on first use; ResetTextFonts drops it along with the library caches.
 */
#include "win/TextFont.h"

#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cwctype>
#include <mutex>

#include "win/TextCodec.h"

namespace win {

namespace {

// Used for both measuring and painting; changing it in one place only would make wrapped lines
// miss their width.
constexpr char kFace[] = "DejaVu Sans";
// The measuring font's size; measures scale linearly with it (no hinting).
constexpr double kMeasureSize = 100.0;

// Hinting would round glyph sizes differently at each font size and break the scaling from one
// measured size. The caller owns the result and must destroy it.
cairo_font_options_t* LinearOptions() {
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    return options;
}

struct MeasuringFont {
    std::mutex mutex;
    cairo_scaled_font_t* font = nullptr;

    // Call with the mutex held, since the font is created here without a lock of its own.
    // Measuring() has finished building the object before the exit handler is registered, so the
    // handler runs before the object is destroyed.
    cairo_scaled_font_t* Get() {
        if (font) return font;
        // The font caches go at the end, so that nothing is left allocated.
        static const bool once = [] { return std::atexit(ResetTextFonts) == 0; }();
        (void)once;
        cairo_font_face_t* face =
            cairo_toy_font_face_create(kFace, CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
        cairo_matrix_t size, identity;
        cairo_matrix_init_scale(&size, kMeasureSize, kMeasureSize);
        cairo_matrix_init_identity(&identity);
        cairo_font_options_t* options = LinearOptions();
        font = cairo_scaled_font_create(face, &size, &identity, options);
        // The scaled font keeps what it needs of the options and the face, so both can be released
        // here.
        cairo_font_options_destroy(options);
        cairo_font_face_destroy(face);
        return font;
    }
};

MeasuringFont& Measuring() {
    static MeasuringFont m;
    return m;
}

bool Digit(wchar_t c) {
    return c >= L'0' && c <= L'9';
}

} // namespace

// Codes are two percent signs and a letter or three digits: "45%%d" becomes 45 and a degree sign.
// Letters count in either case.
std::wstring ShownText(std::wstring_view text) {
    std::wstring out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A pair of percent signs with nothing after it is plain text and is copied.
        if (text[i] != L'%' || i + 2 >= text.size() || text[i + 1] != L'%') {
            out += text[i];
            continue;
        }
        const wchar_t code = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(text[i + 2])));
        if (code == L'd') {
            out += L'\u00B0';
        } else if (code == L'c') {
            out += L'\u2300';
        } else if (code == L'p') {
            out += L'\u00B1';
        } else if (code == L'%') {
            out += L'%';
        } else if (code == L'o' || code == L'u') {
            // over- or underlining switched: nothing shown
        } else if (i + 4 < text.size() && Digit(text[i + 2]) && Digit(text[i + 3]) && Digit(text[i + 4])) {
            // "%%065" gives 65, the letter A. With fewer than three digits the characters are
            // copied unchanged.
            const int n = (text[i + 2] - L'0') * 100 + (text[i + 3] - L'0') * 10 + (text[i + 4] - L'0');
            // Numbers below 32 are control characters and show nothing. Those up to 255 are read
            // as code page 1252, where 128 is the euro sign, and larger ones as the character
            // number itself.
            if (n >= 32 && n < 256) {
                out += Cp1252ToWide(std::string(1, static_cast<char>(n)));
            } else if (n >= 256) {
                out += static_cast<wchar_t>(n);
            }
            // Skips four of the five characters; the loop steps over the last.
            i += 4;
            continue;
        } else {
            // An unknown code stays visible as written.
            out += text.substr(i, 3);
        }
        i += 2;
    }
    return out;
}

// Starts with one line, so empty text gives one empty line. "{\fArial;A}\PB" gives the lines A and
// B.
std::vector<std::wstring> ShownMTextLines(std::wstring_view text) {
    std::vector<std::wstring> lines(1);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const wchar_t c = text[i];
        // A backslash at the very end has no code after it and is kept as text.
        if (c == L'\\' && i + 1 < text.size()) {
            const wchar_t code = text[i + 1];
            if (code == L'P') {
                lines.emplace_back();
                ++i;
            } else if (code == L'\\' || code == L'{' || code == L'}') {
                lines.back() += code;
                ++i;
            } else if (std::wstring_view(L"ACFHQTWfp").find(code) != std::wstring_view::npos) {
                // These codes carry a value that ends at a semicolon, and all of it is dropped.
                // Without a semicolon the rest of the text goes too.
                const std::size_t semi = text.find(L';', i);
                i = semi == std::wstring_view::npos ? text.size() : semi;
            } else {
                ++i; // \L, \l, \O, \o … switch underlining and the like
            }
        } else if (c != L'{' && c != L'}') {
            lines.back() += c;
        }
    }
    // Percent codes are resolved only after the split, so the characters they produce are not read
    // as backslash codes or braces.
    for (std::wstring& line : lines)
        line = ShownText(line);
    return lines;
}

// Fills each line with as many words as fit: if "aa bb" fits but "aa bb cc" does not, the result
// is "aa bb" and "cc". Lines are appended to `out`, and at least one is added even for empty
// input.
void WrapBetweenWords(std::wstring_view line, double size, double width, std::vector<std::wstring>& out) {
    // Written with negations so that NaN also means no wrapping.
    if (!(width > 0) || !(size > 0)) {
        out.emplace_back(line);
        return;
    }
    std::wstring current;
    std::size_t at = 0;
    while (at < line.size()) {
        // find gives npos when no blank is left, and min turns that into the end of the line.
        const std::size_t blank = std::min(line.find(L' ', at), line.size());
        const std::wstring_view word = line.substr(at, blank - at);
        std::wstring longer = current;
        if (!current.empty()) longer += L' ';
        longer += word;
        // A first word is accepted unmeasured, so a word wider than the limit gets a line of its
        // own and is never cut.
        if (!current.empty() && MeasureText(longer, size).advance > width) {
            out.push_back(std::move(current));
            current = word;
        } else {
            current = std::move(longer);
        }
        at = blank + 1;
    }
    out.push_back(std::move(current));
}

std::vector<std::wstring> WrappedMTextLines(std::wstring_view contents, double size, double width) {
    std::vector<std::wstring> wrapped;
    for (const std::wstring& line : ShownMTextLines(contents))
        WrapBetweenWords(line, size, width, wrapped);
    return wrapped;
}

// Measures at the fixed size and scales: at size 25 the factor is 0.25, so an advance of 60
// becomes 15.
TextMeasure MeasureText(std::wstring_view shown, double size) {
    TextMeasure m;
    if (shown.empty() || !(size > 0)) return m;
    const std::string utf8 = WideToUtf8(shown);
    cairo_text_extents_t ext{};
    {
        MeasuringFont& f = Measuring();
        // Held through the measuring call too, so that ReleaseTextFonts cannot destroy the font
        // while it is in use.
        std::lock_guard<std::mutex> lock(f.mutex);
        cairo_scaled_font_text_extents(f.Get(), utf8.c_str(), &ext);
    }
    const double k = size / kMeasureSize;
    m.advance = ext.x_advance * k;
    // Blanks advance but have no ink, so for them the box keeps its initial values.
    if (ext.width > 0 && ext.height > 0) {
        m.left = ext.x_bearing * k;
        m.right = (ext.x_bearing + ext.width) * k;
        // Cairo counts y downwards from the baseline, and the result counts upwards. At size 100,
        // a bearing of -70 and a height of 90 give top 70 and bottom -20.
        m.top = -ext.y_bearing * k;
        m.bottom = -(ext.y_bearing + ext.height) * k;
    }
    return m;
}

void SelectTextFont(_cairo* cr, double size) {
    cairo_select_font_face(cr, kFace, CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, size);
    cairo_font_options_t* options = LinearOptions();
    cairo_set_font_options(cr, options);
    cairo_font_options_destroy(options);
}

void ReleaseTextFonts() {
    MeasuringFont& f = Measuring();
    std::lock_guard<std::mutex> lock(f.mutex);
    if (f.font) cairo_scaled_font_destroy(f.font);
    // Cleared so that the next measurement builds a new font instead of using the destroyed one.
    f.font = nullptr;
}

void DrawTextRuns(Dib& canvas, const std::vector<TextRun>& runs) {
    // Only the part of the canvas the texts lie in goes through cairo.
    int left = canvas.width(), top = canvas.height(), right = 0, bottom = 0;
    for (const TextRun& r : runs) {
        // The drawing loop has the same test, so a skipped run neither widens the area nor gets
        // painted.
        if (r.text.empty() || r.right <= r.left || r.bottom <= r.top) continue;
        left = std::min(left, std::max(0, r.left));
        top = std::min(top, std::max(0, r.top));
        right = std::max(right, std::min(canvas.width(), r.right));
        bottom = std::max(bottom, std::min(canvas.height(), r.bottom));
    }
    // With no usable run the bounds keep their inverted start values and end here, as do runs
    // wholly outside the canvas.
    if (right <= left || bottom <= top) return;
    const int w = right - left, h = bottom - top;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return;
    }
    // That part into the surface, the texts over it, and back.
    cairo_surface_flush(surface);
    unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    // The stride is in bytes, so the row is found before the cast and x is added in whole pixels.
    auto cell = [&](int x, int y) { return reinterpret_cast<std::uint32_t*>(data + y * stride) + x; };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // COLORREF keeps red in its lowest byte and the surface keeps it in bits 16 to 23, so
            // the channels are reordered here and again on the way back.
            const COLORREF c = canvas.pixel(left + x, top + y);
            *cell(x, y) = (static_cast<std::uint32_t>(GetRValue(c)) << 16) |
                          (static_cast<std::uint32_t>(GetGValue(c)) << 8) | GetBValue(c);
        }
    // Cairo has to be told that the pixels were changed behind its back before it draws on them.
    cairo_surface_mark_dirty(surface);
    cairo_t* cr = cairo_create(surface);
    // Lets the runs keep their canvas coordinates although the surface starts at left, top.
    cairo_translate(cr, -left, -top);
    for (const TextRun& r : runs) {
        if (r.text.empty() || r.right <= r.left || r.bottom <= r.top) continue;
        cairo_save(cr);
        // The clip keeps long text inside its box, and the restore after drawing lifts it for the
        // next run.
        cairo_rectangle(cr, r.left, r.top, r.right - r.left, r.bottom - r.top);
        cairo_clip(cr);
        SelectTextFont(cr, r.size);
        cairo_font_extents_t font{};
        cairo_font_extents(cr, &font);
        const std::string utf8 = WideToUtf8(r.text);
        double x = r.left;
        if (r.centred) {
            cairo_text_extents_t ext{};
            cairo_text_extents(cr, utf8.c_str(), &ext);
            // An advance of 60 in a box 100 wide starts 20 in. Text wider than the box starts at
            // its left edge, so only its end is cut off.
            x = r.left + std::max(0.0, (r.right - r.left - ext.x_advance) / 2);
        }
        // Centres the font's height, not the ink, so the baseline does not depend on the letters.
        // A box from 10 to 30 with ascent 12 and descent 4 gives 24.
        const double baseline = (r.top + r.bottom) / 2.0 + (font.ascent - font.descent) / 2;
        cairo_set_source_rgb(cr, GetRValue(r.colour) / 255.0, GetGValue(r.colour) / 255.0,
                             GetBValue(r.colour) / 255.0);
        cairo_move_to(cr, x, baseline);
        cairo_show_text(cr, utf8.c_str());
        cairo_restore(cr);
    }
    cairo_destroy(cr);
    // Finishes pending drawing before the pixels are read directly.
    cairo_surface_flush(surface);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const std::uint32_t v = *cell(x, y);
            canvas.setPixel(left + x, top + y, RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF));
        }
    cairo_surface_destroy(surface);
}

// The order matters: cairo's caches may only be reset once no cairo object is in use, and
// fontconfig is closed last because cairo's font data refers to it. Other code must hold no cairo
// objects when this runs.
void ResetTextFonts() {
    ReleaseTextFonts();
    cairo_debug_reset_static_data();
    FcFini();
}

} // namespace win
