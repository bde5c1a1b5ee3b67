// The texts of dimensions: the free-text, underline and tolerance prompts
// and the texts they and the arc-length dimension compose. Texts come from
// drawings and users, so nothing here has a length limit.
#pragma once

#include <string>

namespace cvdimtext {

// A number as "%.<decimals>f" (or "%.<decimals>g").
std::wstring Fixed(double value, int decimals);
std::wstring General(double value, int decimals);
std::wstring Fixed10(double value);

// Splits DIMPOST at "<>": the part before and the part after; without "<>"
// the prefix is empty and the whole text is the suffix. hadMarker tells which.
void SplitPost(const std::wstring& post, std::wstring& prefix, std::wstring& suffix, bool& hadMarker);

// The free-text prompt with the measured value as the default; false when
// the user cancelled. An empty answer gives an empty text.
bool AskFreeText(double value, int decimals, std::wstring& text);
// Asks whether to underline a fixed text; the result is the text between
// DIMPOST's prefix and suffix, underlined on "yes".
bool AskUnderline(const std::wstring& text, const std::wstring& post, std::wstring& result);

struct Tolerance {
    enum Kind { kSymmetric, kDeviation, kTexts };
    Kind kind = kSymmetric;
    std::wstring upper = L"0.0", lower = L"0.0";
    bool unequal = false;
    double upperValue = 0.0, lowerValue = 0.0;
    bool upperIsNumber = false, lowerIsNumber = false;
};
// The tolerance prompt: kind and values; false when the user cancelled.
// Numbers are rewritten in the dimension's number format.
bool AskTolerance(Tolerance& tol, int decimals, bool generalFormat);
// The dimension text with the tolerance written into it.
std::wstring ToleranceText(const std::wstring& text, const std::wstring& post, const Tolerance& tol);

// The arc-length text: false when the current text is fixed (not empty and
// without "<>"); else the text with the number in place of "<>" and the
// unit of DIMPOST after it.
bool ArcLengthText(const std::wstring& current, double value, int decimals, const std::wstring& post,
                   std::wstring& result);

} // namespace cvdimtext
