/*
 * Checks the conversion between ANSI bytes and wide text in both directions.
 */
#include "common/AnsiText.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(CommonAnsiText, EveryByteRoundTripsAndOtherCharactersBecomeQuestionMarks) {
    std::string all;
    for (int b = 0; b < 256; ++b)
        all.push_back(static_cast<char>(b));
    const std::wstring wide = AnsiToWide(all);
    ASSERT_EQ(wide.size(), 256u); // a zero byte is a character like any other
    EXPECT_EQ(wide[0x80], L'\u20AC');
    EXPECT_EQ(wide[0xE4], L'\u00E4');
    EXPECT_EQ(WideToAnsi(wide), all);

    struct Case {
        std::wstring text;
        std::string bytes;
    };
    // One literal is split because \xDF would otherwise take the following e as another hex digit.
    // The last case expects a single question mark for U+1F600, even where it takes two wide
    // units.
    const Case cases[] = {
        {L"", ""},
        {L"Gr\u00FC\u00DFe \u20AC", "Gr\xFC\xDF"
                                    "e \x80"},
        {L"a\u03A9b\U0001F600", "a?b?"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WideToAnsi(c.text), c.bytes);
    EXPECT_EQ(AnsiToWide(""), L"");
}

} // namespace
