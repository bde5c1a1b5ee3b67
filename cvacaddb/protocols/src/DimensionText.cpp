/*
 * Builds the text of drawing dimensions: numbers are formatted, wrapped in a prefix and suffix,
 * and extended with tolerances in MText formatting codes. The Ask functions prompt on the command
 * line and hand their answers back through reference arguments, while the others only compute
 * strings. AskTolerance fills a Tolerance that ToleranceText later turns into markup, so it has to
 * run first when the values come from the user. SplitPost is the shared step that decides what
 * goes before and after a number. Nothing is kept between calls.
 */
#include "DimensionText.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cwchar>
#include <vector>

#include "cvacaddb/CvMessages.h"
#include "ed/aced.h"

namespace cvdimtext {

namespace {

constexpr int kMaxDecimals = 16;

std::wstring Format(const char* conversion, double value, int decimals) {
    // A negative precision passed through "*" counts as omitted and would give six digits, so it
    // is raised to 0 here.
    decimals = std::clamp(decimals, 0, kMaxDecimals);
    const char fmt[] = {'%', '.', '*', *conversion, 0};
    // The first call only measures; the buffer then gets one extra char for the terminator, which
    // the returned string leaves out.
    const int n = std::snprintf(nullptr, 0, fmt, decimals, value);
    if (n <= 0) return L"";
    std::vector<char> buf(static_cast<size_t>(n) + 1);
    std::snprintf(buf.data(), buf.size(), fmt, decimals, value);
    return std::wstring(buf.begin(), buf.begin() + n);
}

// A complete number: the whole text is read, and it is finite.
bool ParseNumber(const std::wstring& text, double& value) {
    if (text.empty()) return false;
    wchar_t* end = nullptr;
    // wcstod stops at the first character it can't use, so "1.5mm" leaves end on "m" and is
    // rejected. value is overwritten even then, so callers must not rely on it after false.
    value = std::wcstod(text.c_str(), &end);
    return end && *end == 0 && std::isfinite(value);
}

// One value prompt: empty keeps, "." clears; false when the answer was not a normal one.
bool AskValue(int message, std::wstring& value) {
    const std::wstring prompt = L"\n" + CvMessageText(message) + L"<" + value + L">:";
    ACHAR buf[64] = {};
    // The 1 allows spaces in the answer, so Enter rather than the space bar ends the input.
    if (acedGetString(1, prompt.c_str(), buf) != RTNORM) return false;
    const std::wstring answer = buf;
    if (answer == L".")
        value.clear();
    else if (!answer.empty())
        value = answer;
    return true;
}

} // namespace

std::wstring Fixed(double value, int decimals) {
    return Format("f", value, decimals);
}
// With "g" the second argument counts significant digits, not decimal places: 12.3456 with 3 gives
// "12.3", where Fixed gives "12.346".
std::wstring General(double value, int decimals) {
    return Format("g", value, decimals);
}
std::wstring Fixed10(double value) {
    return Format("f", value, 10);
}

// Splits at the first "<>": "R<> mm" gives "R" and " mm". Without a marker the whole post becomes
// the suffix, so "mm" gives an empty prefix and "mm".
void SplitPost(const std::wstring& post, std::wstring& prefix, std::wstring& suffix, bool& hadMarker) {
    const size_t at = post.find(L"<>");
    hadMarker = at != std::wstring::npos;
    prefix = hadMarker ? post.substr(0, at) : L"";
    suffix = hadMarker ? post.substr(at + 2) : post;
}

bool AskFreeText(double value, int decimals, std::wstring& text) {
    std::wstring prompt = L"\n" + CvMessageText(173) + L" [";
    prompt += value > 0.0 ? Fixed(value, decimals) : L"<>";
    prompt += L"]: ";
    ACHAR buf[128] = {};
    if (acedGetString(1, prompt.c_str(), buf) != RTNORM) return false;
    text = buf;
    return true;
}

bool AskUnderline(const std::wstring& text, const std::wstring& post, std::wstring& result) {
    std::wstring prefix, suffix;
    bool hadMarker = false;
    SplitPost(post, prefix, suffix, hadMarker);
    const std::wstring yes = CvMessageText(32);
    const std::wstring keywords = yes + L" " + CvMessageText(33);
    // The keyword list applies to the next input call only, so no other prompt may come between
    // these two.
    acedInitGet(0, keywords.c_str());
    ACHAR buf[64] = {};
    const int rc = acedGetKword(CvMessageText(174).c_str(), buf);
    if (rc == RTNORM && yes == buf)
        result = L"\\L" + prefix + text + suffix + L"\\l";
    else
        result = prefix + text + suffix;
    return true;
}

// tol.unequal only selects the default offered in angle brackets; the choice itself goes into
// tol.kind. A false return can come after kind or upper has already changed, so callers should not
// treat tol as untouched.
bool AskTolerance(Tolerance& tol, int decimals, bool generalFormat) {
    const std::wstring symmetric = CvMessageText(176), deviation = CvMessageText(177),
                       texts = CvMessageText(178);
    const std::wstring keywords = symmetric + L" " + deviation + L" " + texts;
    std::wstring prompt = L"\n" + CvMessageText(175) + L": ";
    if (tol.unequal)
        prompt += symmetric + L"/" + texts + L"/<" + deviation + L">: ";
    else
        prompt += deviation + L"/" + texts + L"/<" + symmetric + L">: ";
    acedInitGet(0, keywords.c_str());
    ACHAR buf[64] = {};
    const int rc = acedGetKword(prompt.c_str(), buf);
    // A bare Enter can arrive as RTNONE or as an empty keyword, and both take the default.
    if (rc == RTNONE || (rc == RTNORM && buf[0] == 0))
        tol.kind = tol.unequal ? Tolerance::kDeviation : Tolerance::kSymmetric;
    else if (rc != RTNORM)
        return false;
    else if (symmetric == buf)
        tol.kind = Tolerance::kSymmetric;
    else if (deviation == buf)
        tol.kind = Tolerance::kDeviation;
    else
        tol.kind = Tolerance::kTexts;

    switch (tol.kind) {
    case Tolerance::kSymmetric:
        if (!AskValue(228, tol.upper)) return false;
        // Both sides share one value, so lower is overwritten even if it held something else.
        tol.lower = tol.upper;
        break;
    case Tolerance::kDeviation:
        if (!AskValue(170, tol.upper) || !AskValue(171, tol.lower)) return false;
        break;
    case Tolerance::kTexts:
        // Texts are the drafter's own: an empty answer leaves none.
        tol.upper.clear();
        tol.lower.clear();
        if (!AskValue(179, tol.upper) || !AskValue(180, tol.lower)) return false;
        break;
    }

    // Rewrites numeric answers in the dimension's own format: with two decimals ".05" becomes
    // "0.05". Other text stays as typed, with its value set to 0 and its flag false.
    auto number = [&](std::wstring& text, double& value, bool& isNumber) {
        isNumber = ParseNumber(text, value);
        if (!isNumber) {
            value = 0.0;
            return;
        }
        // The plus/minus sign is added later by ToleranceText, so "-0.1" must lose its own.
        if (tol.kind == Tolerance::kSymmetric) value = std::fabs(value);
        text = generalFormat ? General(value, decimals) : Fixed(value, decimals);
    };
    number(tol.upper, tol.upperValue, tol.upperIsNumber);
    number(tol.lower, tol.lowerValue, tol.lowerIsNumber);
    return true;
}

// Expects text that already carries the prefix and suffix from post; the prefix is therefore not
// added again.
std::wstring ToleranceText(const std::wstring& text, const std::wstring& post, const Tolerance& tol) {
    std::wstring prefix, suffix;
    bool inner = false;
    SplitPost(post, prefix, suffix, inner);
    std::wstring base = text;
    // Searching for an empty suffix would match at position 0 and cut the whole text away, hence
    // the check.
    if (!suffix.empty()) {
        const size_t at = text.find(suffix);
        if (at != std::wstring::npos) base = text.substr(0, at);
    }
    const std::wstring& upper = tol.upper;
    const std::wstring& lower = tol.lower;
    const std::wstring stack = L"{\\H0.666x;";
    switch (tol.kind) {
    case Tolerance::kDeviation: {
        // With a side missing, the stack follows the full text and no "+" is added, so the empty
        // side stays blank.
        if (upper.empty() || lower.empty())
            return text + L" " + stack + L"\\S" + upper + L"^" + lower + L";}";
        // Each value keeps the sign it was written with; one without gets "+".
        const std::wstring plus = upper[0] == L'-' ? L"" : L"+";
        const std::wstring minus = lower[0] == L'-' ? L"" : L"+";
        // With a marker the suffix follows the stack once: "25 mm", post "<> mm", +0.02 and -0.01
        // give "25{\H0.666x;\S+0.02^-0.01;} mm".
        if (inner) return base + stack + L"\\S" + plus + upper + L"^" + minus + lower + L";}" + suffix;
        // Without a marker the suffix is repeated on each value: "25mm" with post "mm" gives
        // "25mm{\H0.666x;\S+0.02mm^-0.01mm;}".
        return base + suffix + stack + L"\\S" + plus + upper + suffix + L"^" + minus + lower + suffix + L";}";
    }
    case Tolerance::kTexts:
        if (!upper.empty() && !lower.empty()) return text + L" " + upper + L"/" + lower;
        if (!upper.empty()) return text + L" " + upper;
        if (!lower.empty()) return text + L" " + lower;
        return text;
    case Tolerance::kSymmetric:
    default:
        if (upper.empty()) return text + L" " + stack + upper + L"}";
        // "%%p" is the AutoCAD code for the plus/minus sign.
        if (inner) return base + stack + L"%%p" + upper + L"}" + suffix;
        return base + suffix + stack + L"%%p" + upper + suffix + L"}";
    }
}

// Puts the measured length in place of "<>": "L=<>" with 12.5, two decimals and post "<> mm" gives
// "L=12.50 mm". Empty current text yields just the number and suffix. Text without a marker was
// fully overridden, so the function returns false and leaves result alone.
bool ArcLengthText(const std::wstring& current, double value, int decimals, const std::wstring& post,
                   std::wstring& result) {
    const size_t marker = current.find(L"<>");
    if (!current.empty() && marker == std::wstring::npos) return false;
    const std::wstring number = Fixed(value, decimals);
    std::wstring body = marker != std::wstring::npos
                            ? current.substr(0, marker) + number + current.substr(marker + 2)
                            : number;
    std::wstring prefix, suffix;
    bool hadMarker = false;
    SplitPost(post, prefix, suffix, hadMarker);
    result = body + suffix;
    return true;
}

} // namespace cvdimtext
