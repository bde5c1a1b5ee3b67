// acutWcMatch: the wild-card rules of LISP's wcmatch.
#include <gtest/gtest.h>

#include <string>

#include "ed/aced.h"

namespace {

struct WcCase {
    const wchar_t* text;
    const wchar_t* pattern;
    bool match;
};

TEST(EdWcMatch, PatternRules) {
    const WcCase cases[] = {
        {L"LINE", L"LINE", true},
        {L"LINE", L"LWPOLYLINE", false}, // whole names, no substring
        {L"LWPOLYLINE", L"LINE", false},
        {L"LINE", L"line", false}, // case counts
        {L"ARC", L"LINE,ARC,CIRCLE", true},
        {L"ELLIPSE", L"LINE,ARC,CIRCLE", false},
        {L"LINE", L"LINE,", true},
        {L"", L"LINE,", true}, // an empty alternative takes the empty text
        {L"LWPOLYLINE", L"*LINE", true},
        {L"LINE", L"*LINE", true},
        {L"POLYLINE2", L"*LINE", false},
        {L"A1B", L"A#B", true},
        {L"AXB", L"A#B", false},
        {L"AXB", L"A@B", true},
        {L"A-B", L"A.B", true},
        {L"AXB", L"A.B", false},
        {L"AB", L"A?B", false},
        {L"ACB", L"A?B", true},
        {L"CIRCLE", L"~LINE", true},
        {L"LINE", L"~LINE", false},
        {L"LINE", L"~ARC,LINE", true}, // each alternative on its own
        {L"B", L"[ABC]", true},
        {L"D", L"[ABC]", false},
        {L"D", L"[~ABC]", true},
        {L"M", L"[A-Z]", true},
        {L"5", L"[A-Z]", false},
        {L"*", L"`*", true},
        {L"X", L"`*", false},
        {L"A,B", L"A`,B", true},
        {L"[", L"[", true}, // an open bracket alone is a character
        {L"ABCABCABCABCABCABCABCABCABCABCX", L"*A*B*C*A*B*C*A*B*C*A*B*C*Y", false},
    };
    for (const WcCase& c : cases)
        EXPECT_EQ(acutWcMatch(c.text, c.pattern) == RTNORM, c.match)
            << "text " << testing::PrintToString(std::wstring(c.text)) << " pattern "
            << testing::PrintToString(std::wstring(c.pattern));
    EXPECT_EQ(acutWcMatch(nullptr, L"*"), RTERROR);
    EXPECT_EQ(acutWcMatch(L"A", nullptr), RTERROR);
}

} // namespace
