// The framework's text class: formatting as the platform's wide printf reads
// its arguments, and the members dialog code uses.
#include <gtest/gtest.h>

#include "ui/CString.h"
#include "ui/ResourceTable.h"

TEST(UiCString, FormatReadsArgumentsAsThePlatform) {
    CString s;
    // In a wide format %s and %c take wide text and %hs narrow text. A width pads on the left and
    // a minus sign on the right; 1 shifted by 40 is 1099511627776.
    s.Format(L"%s|%d|%.2f|%c|%hs|%5s|%-3d|%%|%I64d", L"wide", -3, 1.5, L'Z', "narrow", L"ab", 7,
             static_cast<long long>(1) << 40);
    EXPECT_EQ(s, L"wide|-3|1.50|Z|narrow|   ab|7  |%|1099511627776");
    s.AppendFormat(L"+%ls", L"x");
    EXPECT_EQ(s.Right(2), L"+x");
}

TEST(UiCString, Members) {
    CString s(L"  Welle 20x40  ");
    s.Trim();
    EXPECT_EQ(s, L"Welle 20x40");
    EXPECT_EQ(s.Find(L'x'), 8);
    EXPECT_EQ(s.Mid(6, 2), L"20");
    // A count beyond the end and a negative start are both clamped to the text.
    EXPECT_EQ(s.Left(99), s);
    EXPECT_EQ(s.Mid(-5), s);
    EXPECT_EQ(CString(L"äbc").MakeUpper(), L"ÄBC");
    EXPECT_EQ(s.CompareNoCase(L"WELLE 20X40"), 0);
    CString r(L"a-b-c");
    // Inserted dashes are not searched again, so two matches give two replacements.
    EXPECT_EQ(r.Replace(L"-", L"--"), 2);
    EXPECT_EQ(r, L"a--b--c");
    wchar_t* buf = r.GetBuffer(20);
    buf[0] = L'Q';
    buf[1] = L'\0';
    // Without a length, ReleaseBuffer measures up to the terminator written above.
    r.ReleaseBuffer();
    EXPECT_EQ(r, L"Q");
    ui::RegisterString(ui::HostInstance(), 281, L"Allgemein");
    CString t;
    EXPECT_TRUE(t.LoadString(281));
    EXPECT_EQ(t, L"Allgemein");
    EXPECT_FALSE(t.LoadString(99999));
}
