// acutWcMatch: the wild-card rules of LISP's wcmatch.
#include <gtest/gtest.h>

#include <string>

#include "EdFixture.h"
#include "ed/aced.h"

namespace {

// Checks acutWcMatch against a table of texts and patterns, then the same rules as a selection
// filter applies them to entity types. The direct match tells upper from lower case, while the
// filter does not. The filter test draws one line and one circle and counts what each type list
// picks out of them.
struct WcCase {
    const wchar_t* text;
    const wchar_t* pattern;
    bool match;
};

TEST(EdWcMatch, PatternRules) {
    // The last row has many stars and fails only at its final letter, Y against X. A matcher that
    // tried every split of every star would take very long to say no.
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
    // Any code other than RTNORM counts as no match here, so the null arguments, which must give
    // RTERROR, are checked apart below.
    for (const WcCase& c : cases)
        EXPECT_EQ(acutWcMatch(c.text, c.pattern) == RTNORM, c.match)
            << "text " << testing::PrintToString(std::wstring(c.text)) << " pattern "
            << testing::PrintToString(std::wstring(c.pattern));
    EXPECT_EQ(acutWcMatch(nullptr, L"*"), RTERROR);
    EXPECT_EQ(acutWcMatch(L"A", nullptr), RTERROR);
}

// Selection filters follow the same rules, case ignored.
TEST_F(EdTest, FilterTypeListsFollowTheWildCardRules) {
    m_input.push(L"_line").push(L"0,0").push(L"10,0").enter();
    m_input.push(L"_circle").push(L"50,50").push(L"5");
    run();
    // With one line and one circle, "[LC]I*" fits both LINE and CIRCLE and gives 2, while "~LINE"
    // leaves the circle alone.
    const std::pair<const wchar_t*, int> cases[] = {
        {L"line", 1}, {L"LWPOLYLINE", 0}, {L"*LINE", 1}, {L"[LC]I*", 2}, {L"~LINE", 1}, {L"ARC,CIRCLE", 1},
    };
    for (const auto& [types, count] : cases) {
        resbuf* filter = acutBuildList(RTDXF0, types, 0);
        ads_name ss;
        // Starts at 0 because a filter that fits nothing makes acedSSGet fail, and then there is
        // no set to measure or to free.
        Adesk::Int32 n = 0;
        if (acedSSGet(L"_X", nullptr, nullptr, filter, ss) == RTNORM) {
            acedSSLength(ss, &n);
            acedSSFree(ss);
        }
        acutRelRb(filter);
        EXPECT_EQ(n, count) << testing::PrintToString(std::wstring(types));
    }
}

} // namespace
