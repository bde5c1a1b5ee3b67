// Tagged pairs in extended entity data: round trips, the exact chains
// written, sub-groups, and chains as damaged drawings bring them.
#include <functional>
#include <string>
#include <vector>

#include "cvacaddb/CvXData.h"
#include "CvdbFixture.h"
#include "db/AcDbLine.h"
#include "db/DbResbuf.h"

namespace {

// A readable form of a chain: "1001:CORVANEQ9Z4 1002:{ 1070:41 1040:2.5 1002:}".
std::wstring Dump(const resbuf* rb) {
    // Items are joined by single blanks, each as its type code, a colon and its value, so one
    // string comparison covers order, types and values of a whole chain. A null chain gives an
    // empty string, which is how the tests see that no data is present.
    std::wstring out;
    for (; rb; rb = rb->rbnext) {
        if (!out.empty()) out += L' ';
        out += std::to_wstring(rb->restype) + L':';
        switch (acdbRbValueKind(rb->restype)) {
        case RTSHORT:
            out += std::to_wstring(rb->resval.rint);
            break;
        case RTREAL: {
            std::wstring r = std::to_wstring(rb->resval.rreal);
            // to_wstring writes six decimals, so 2.5 arrives as "2.500000" and becomes "2.5", and
            // 4.0 becomes "4." and then "4". The search stops at the point, so zeros in front of
            // it, as in 10, are kept.
            r.erase(r.find_last_not_of(L'0') + 1);
            if (!r.empty() && r.back() == L'.') r.pop_back();
            out += r;
            break;
        }
        case RTSTR:
            out += rb->resval.rstring ? rb->resval.rstring : L"(null)";
            break;
        default:
            out += L"?";
            break;
        }
    }
    return out;
}

class CvdbXData : public CvdbTest {
protected:
    void SetUp() override {
        CvdbTest::SetUp();
        // Both names must be registered before any test writes, since setXData refuses data of an
        // unregistered application.
        acdbRegApp(kCvAppName);
        acdbRegApp(L"OTHERAPP");
        // The line is never added to a database, so the fixture owns it and TearDown deletes it.
        m_line = new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(1, 0, 0));
    }
    void TearDown() override {
        delete m_line;
        CvdbTest::TearDown();
    }
    std::wstring Data(const ACHAR* app = kCvAppName) const {
        resbuf* group = GetAppXData(m_line, app);
        std::wstring s = Dump(group);
        acutRelRb(group);
        return s;
    }
    // setXData copies the chain, so it is released here. A failed ASSERT leaves only this helper,
    // not the test that called it.
    void Write(resbuf* chain) {
        ASSERT_NE(chain, nullptr);
        ASSERT_EQ(m_line->setXData(chain), Acad::eOk);
        acutRelRb(chain);
    }
    // Folds three outcomes into one number: the stored real, -1 when the pair is not found, and -2
    // when a value is found that is not a 1040 item. Test values must therefore not be negative.
    double Scale() {
        resbuf* v = nullptr;
        if (!GetXDataPairValue(m_line, kCvAppName, kCvTagScale, v)) return -1.0;
        double d = v->restype == 1040 ? v->resval.rreal : -2.0;
        acutRelRb(v);
        return d;
    }
    AcDbLine* m_line = nullptr;
};

TEST_F(CvdbXData, PairsAreCreatedReplacedInPlaceAndRemoved) {
    EXPECT_EQ(Data(), L"");
    SetXDataPair(m_line, acutBuildList(1070, 41, 1040, 2.5, 0), kCvAppName);
    EXPECT_EQ(Data(), L"1001:CORVANEQ9Z4 1002:{ 1070:41 1040:2.5 1002:}");
    SetEntityPen(m_line, 7);
    // The pair for 41 exists, so its value changes where it stands, ahead of the pen pair written
    // after it. A remove and append would put 41 behind 62.
    SetXDataPair(m_line, acutBuildList(1070, 41, 1040, 4.0, 0), kCvAppName);
    EXPECT_EQ(Data(), L"1001:CORVANEQ9Z4 1002:{ 1070:41 1040:4 1070:62 1070:7 1002:}");
    EXPECT_EQ(Scale(), 4.0);

    RemoveXDataPair(m_line, 41, kCvAppName);
    EXPECT_EQ(Data(), L"1001:CORVANEQ9Z4 1002:{ 1070:62 1070:7 1002:}");
    RemoveXDataPair(m_line, 62, kCvAppName);
    // The second removal finds nothing and must leave the chain alone. The empty pair of braces
    // stays after the last pair is gone.
    RemoveXDataPair(m_line, 62, kCvAppName);
    EXPECT_EQ(Data(), L"1001:CORVANEQ9Z4 1002:{ 1002:}");
    EXPECT_EQ(Scale(), -1.0);

    // Text values come back as the caller's copy.
    SetXDataPair(m_line, acutBuildList(1070, 5, 1000, L"name", 0), kCvAppName);
    resbuf* v = nullptr;
    ASSERT_EQ(GetXDataPairValue(m_line, kCvAppName, 5, v), 1);
    EXPECT_EQ(std::wstring(v->resval.rstring), L"name");
    acutRelRb(v);
}

TEST_F(CvdbXData, SubGroupsAndOtherApplicationsStayApart) {
    // Uses the same tag 41 without braces under another application, so a look-up or write that
    // ignored the application name would show as a 9 or as changed data.
    Write(acutBuildList(1001, L"OTHERAPP", 1070, 41, 1040, 9.0, 0));
    SetXDataPair(m_line, acutBuildList(1070, 41, 1040, 2.0, 0), kCvAppName, L"DSTYLE");
    EXPECT_EQ(Data(), L"1001:CORVANEQ9Z4 1000:DSTYLE 1002:{ 1070:41 1040:2 1002:}");
    resbuf* v = nullptr;
    EXPECT_EQ(GetXDataPairValue(m_line, kCvAppName, 41, v, L"DSTYLE"), 1);
    acutRelRb(v);
    // The sub-group's pairs are visible only when its name is given; the plain look-up does not
    // descend into it.
    EXPECT_EQ(GetXDataPairValue(m_line, kCvAppName, 41, v), 0) << "outside the sub-group";
    EXPECT_EQ(GetXDataPairValue(m_line, kCvAppName, 41, v, L"OTHER"), 0);
    EXPECT_EQ(Data(L"OTHERAPP"), L"1001:OTHERAPP 1070:41 1040:9");
    // The application name is compared exactly.
    EXPECT_EQ(GetAppXData(m_line, L"corvaneq9z4"), nullptr);
    EXPECT_EQ(GetXDataPairValue(m_line, L"corvaneq9z4", 41, v), 0);
    // After the release above, v still held the old address. Finding it null shows that a failed
    // look-up clears the result, so callers need not test a stale pointer.
    EXPECT_EQ(v, nullptr);
}

// Chains from damaged drawings: every scan ends inside the chain, no read
// past an item, and writing keeps the other data.
TEST_F(CvdbXData, MalformedChainsAreReadSafelyAndWrittenSensibly) {
    struct Case {
        const char* what;
        // A function rather than a finished chain, so each chain is built only when its case runs
        // and Write can release it.
        std::function<resbuf*()> chain;
        double scale;            // what the reader finds for tag 41 (-1: none)
        const wchar_t* afterSet; // the group after writing (1070 41)(1040 3)
    };
    // Items inside the braces are read as tag and value pairs. A 41 with no value behind it, at
    // the chain's end or before the closing brace, is no pair: the reader finds nothing, and the
    // writer puts a full pair in front and keeps the lone item. A missing closing brace is not
    // added; the new pair goes to the end.
    const Case cases[] = {
        {"tag as the last item", [] { return acutBuildList(1001, kCvAppName, 1002, L"{", 1070, 41, 0); },
         -1.0, L"1001:CORVANEQ9Z4 1002:{ 1070:41 1040:3 1070:41"},
        {"no closing brace", [] { return acutBuildList(1001, kCvAppName, 1002, L"{", 1070, 62, 1070, 5, 0); },
         -1.0, L"1001:CORVANEQ9Z4 1002:{ 1070:62 1070:5 1070:41 1040:3"},
        {"tag followed by the closing brace",
         [] { return acutBuildList(1001, kCvAppName, 1002, L"{", 1070, 41, 1002, L"}", 0); }, -1.0,
         L"1001:CORVANEQ9Z4 1002:{ 1070:41 1040:3 1070:41 1002:}"},
        {"value of the wrong kind",
         [] { return acutBuildList(1001, kCvAppName, 1002, L"{", 1070, 41, 1000, L"x", 1002, L"}", 0); },
         -2.0, L"1001:CORVANEQ9Z4 1002:{ 1070:41 1040:3 1002:}"},
        {"unresolvable handle as a value",
         [] {
             // The pair before the wanted one has a handle that leads to no object. The scan must
             // step over it to reach 41, and writing must keep the handle text as it is.
             return acutBuildList(1001, kCvAppName, 1002, L"{", 1070, 7, 1005, L"FFFFF", 1070, 41, 1040, 1.5,
                                  1002, L"}", 0);
         },
         1.5, L"1001:CORVANEQ9Z4 1002:{ 1070:7 1005:FFFFF 1070:41 1040:3 1002:}"},
        {"no opening brace", [] { return acutBuildList(1001, kCvAppName, 1070, 41, 1040, 8.0, 0); }, -1.0,
         L"1001:CORVANEQ9Z4 1070:41 1040:8 1070:41 1040:3"},
        {"application alone", [] { return acutBuildList(1001, kCvAppName, 1000, L"", 0); }, -1.0,
         L"1001:CORVANEQ9Z4 1000: 1070:41 1040:3"},
        {"another application follows the group",
         [] {
             // The 41 with 6.0 belongs to OTHERAPP. The scan has to stop at the next 1001 item
             // although no brace closed the group, so the result is -1, and the new pair goes in
             // before that item.
             return acutBuildList(1001, kCvAppName, 1002, L"{", 1070, 62, 1070, 2, 1001, L"OTHERAPP", 1070,
                                  41, 1040, 6.0, 0);
         },
         -1.0, L"1001:CORVANEQ9Z4 1002:{ 1070:62 1070:2 1070:41 1040:3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts on a line without extended data, so nothing written for the previous
        // chain can reach this one. TearDown deletes the last line.
        delete m_line;
        m_line = new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(1, 0, 0));
        Write(c.chain());
        EXPECT_EQ(Scale(), c.scale);
        int pen = 0;
        resbuf* v = nullptr;
        // Looks for a second tag so that chains holding 62, and those without it, are scanned for
        // more than 41. A value found is the caller's to release.
        if (GetXDataPairValue(m_line, kCvAppName, 62, v)) {
            pen = v->resval.rint;
            acutRelRb(v);
        }
        SetXDataPair(m_line, acutBuildList(1070, 41, 1040, 3.0, 0), kCvAppName);
        EXPECT_EQ(Data(), c.afterSet);
        RemoveXDataPair(m_line, 99, kCvAppName);
        EXPECT_EQ(Data(), c.afterSet) << "removing a missing tag changes nothing";
        // Pair lists without their value item write nothing.
        SetXDataPair(m_line, acutBuildList(1070, 41, 0), kCvAppName);
        // A null entity and a null pair list are both accepted and leave the line's data as it
        // was.
        SetXDataPair(nullptr, acutBuildList(1070, 41, 1040, 1.0, 0), kCvAppName);
        SetXDataPair(m_line, nullptr, kCvAppName);
        EXPECT_EQ(Data(), c.afterSet);
        (void)pen;
    }
}

} // namespace
