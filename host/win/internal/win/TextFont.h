// Texts as the stand-in's screen shows them: the one font every picture
// draws with (the drawing's pictures and the windows'), the special codes of
// drawing texts as the host shows them, and the measures of a text in that
// font, so that what is measured (a text's extents, its alignment) is what
// is drawn.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "win/Dib.h"

struct _cairo;

namespace win {

// A drawing text of height h is drawn with a font of size h * kTextEm: its
// capitals are then about as high as the text.
inline constexpr double kTextEm = 1.4;

// The text with the special codes of drawing texts replaced by what they
// show: %%d the degree sign, %%c the diameter sign, %%p plus-minus, %%% a
// percent sign, %%nnn the character of that code (three digits, code page
// 1252); %%o and %%u (over- and underlining on and off) show nothing. Any
// other %% stays as typed.
std::wstring ShownText(std::wstring_view text);

// The lines of multiline text contents as shown: paragraph breaks split,
// format codes and grouping braces dropped, special codes replaced.
std::vector<std::wstring> ShownMTextLines(std::wstring_view contents);

// One shown line wrapped between words so that each piece fits `width`
// at font size `size` (a word wider than that keeps a piece of its own),
// the pieces appended to `out`; the line as it is when the width is not
// positive. Blanks at the line's end start no piece of their own.
void WrapBetweenWords(std::wstring_view line, double size, double width, std::vector<std::wstring>& out);

// The lines of multiline text contents as laid out: ShownMTextLines, each
// wrapped between words (WrapBetweenWords).
std::vector<std::wstring> WrappedMTextLines(std::wstring_view contents, double size, double width);

// A text's measures in the screen's font at `size` (the font size), in the
// same units: the advance along the baseline and the ink's box (x to the
// right, y up from the baseline).
struct TextMeasure {
    double advance = 0;
    double left = 0, right = 0, bottom = 0, top = 0;
};
TextMeasure MeasureText(std::wstring_view shown, double size);

// Selects the screen's font at `size` on a cairo context, with the metrics
// that MeasureText uses (not rounded to device pixels).
void SelectTextFont(_cairo* cr, double size);

// The measuring font goes (before the font caches are reset).
void ReleaseTextFonts();
// The measuring font and every font cache go (cairo's and fontconfig's),
// once nothing drawn with them is left: after each picture, and at the end.
void ResetTextFonts();

// Texts drawn into a bitmap of a window's picture: each at its box's left
// edge (or centred in it), its baseline centred vertically, clipped to the
// box. The font caches stay (ResetTextFonts once the picture is done).
struct TextRun {
    std::wstring text;
    int left = 0, top = 0, right = 0, bottom = 0;
    double size = 12;
    unsigned colour = 0; // 0x00BBGGRR
    bool centred = false;
};
void DrawTextRuns(Dib& canvas, const std::vector<TextRun>& runs);

} // namespace win
