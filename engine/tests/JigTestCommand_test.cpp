// CVTESTJIG of enginetestplugin for the jigs that only draw (the markers and
// the in-memory curves): what the jig drew at the last cursor sample is the
// host's drag record, which cvhost does not show.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "EngineFixture.h"
#include "db/AcDbDatabase.h"
#include "db/GiRecorder.h"
#include "ed/AcRxApp.h"
#include "ed/Display.h"

namespace {

using JigCmdKind = cvgi::Primitive::Kind;

class JigTestCommandTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        ASSERT_TRUE(acrxDynamicLinker->loadModule(L"enginetestplugin", false))
            << acrxDynamicLinker->lastError();
    }
    // Runs CVTESTJIG with the answers; what the jig drew at its last sample.
    std::vector<cvgi::Primitive> Drawn(std::initializer_list<std::wstring> answers) {
        Run(L"CVTESTJIG", answers);
        return ed::dragDrawing();
    }
    double Dimtxt() const { return Db()->dimtxt(); }
};

TEST_F(JigTestCommandTest, CurveJigsDrawTheirMemberNotThePlaceholder) {
    std::vector<cvgi::Primitive> drawn = Drawn({L"JigCircle", L"3,4", L"~8,4", L"8,4"});
    ASSERT_EQ(drawn.size(), 1u) << cvgi::describe(drawn).c_str();
    EXPECT_EQ(drawn[0].kind, JigCmdKind::Circle);
    EXPECT_TRUE(drawn[0].center.isEqualTo(AcGePoint3d(3, 4, 0)));
    EXPECT_DOUBLE_EQ(drawn[0].radius, 5);

    // The arc keeps the radius of its second point; only its end follows.
    drawn = Drawn({L"JigArc", L"0,0", L"5,0", L"~0,9", L"0,9"});
    ASSERT_EQ(drawn.size(), 1u) << cvgi::describe(drawn).c_str();
    EXPECT_EQ(drawn[0].kind, JigCmdKind::Arc);
    EXPECT_DOUBLE_EQ(drawn[0].radius, 5);
    EXPECT_NEAR(drawn[0].sweep, M_PI / 2, 1e-9);

    drawn = Drawn({L"JigCircle3P", L"0,0", L"10,0", L"~5,5", L"5,5"});
    ASSERT_EQ(drawn.size(), 1u) << cvgi::describe(drawn).c_str();
    EXPECT_TRUE(drawn[0].center.isEqualTo(AcGePoint3d(5, 0, 0)));
    EXPECT_NEAR(drawn[0].radius, 5, 1e-9);
    EXPECT_EQ(Count(L"TESTREC option=p value=0 ids=1 points="), 3);
}

} // namespace
