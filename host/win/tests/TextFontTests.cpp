#include <gtest/gtest.h>

#include "win/TextCodec.h"
#include "win/TextFont.h"

namespace {

TEST(TextFont, SpecialCodesShowAsTheHostShowsThem) {
    struct Case {
        const wchar_t* typed;
        const wchar_t* shown;
    };
    const Case cases[] = {
        {L"45%%d", L"45\u00B0"},
        {L"%%c20 %%p0.1 30%%D", L"\u230020 \u00B10.1 30\u00B0"},
        {L"%%C%%P", L"\u2300\u00B1"},
        {L"100%%%", L"100%"},
        {L"%%176 %%065%%0661", L"\u00B0 AB1"},
        {L"%%128", L"\u20AC"},                   // the code page's euro sign
        {L"%%uunder%%u %%oover", L"under over"}, // lines switched: nothing shown
        {L"50% and %%x and %%", L"50% and %%x and %%"},
        {L"%%1 %%12", L"%%1 %%12"}, // fewer than three digits stay as typed
        {L"%%007", L""},            // a control character shows nothing
    };
    for (const Case& c : cases)
        EXPECT_EQ(win::ShownText(c.typed), c.shown) << win::WideToUtf8(c.typed);
}

TEST(TextFont, MultilineTextsShowTheirLinesWithoutFormatCodes) {
    const std::vector<std::wstring> lines =
        win::ShownMTextLines(L"{\\fArial|b0;\\H2.5;%%c10}\\P\\Lh7\\l %%p1\\\\");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], L"\u230010");
    EXPECT_EQ(lines[1], L"h7 \u00B11\\");
}

TEST(TextFont, MeasuresFollowTheLettersAndScaleWithTheSize) {
    const win::TextMeasure wide = win::MeasureText(L"WWWW", 14);
    const win::TextMeasure narrow = win::MeasureText(L"iiii", 14);
    EXPECT_GT(wide.advance, 1.5 * narrow.advance);
    // Wider than the 0.7 of the height per letter an estimate would give.
    EXPECT_GT(wide.advance, 4 * 0.7 * 10);
    EXPECT_NEAR(win::MeasureText(L"WWWW", 28).advance, 2 * wide.advance, 1e-6);
    // The ink: above the baseline for capitals, below it for descenders.
    EXPECT_GT(wide.top, 0);
    EXPECT_NEAR(wide.bottom, 0, 0.5);
    EXPECT_LT(win::MeasureText(L"gjp", 14).bottom, -1);
    EXPECT_EQ(win::MeasureText(L"", 14).advance, 0);
    EXPECT_EQ(win::MeasureText(L"W", 0).advance, 0);
}

} // namespace
