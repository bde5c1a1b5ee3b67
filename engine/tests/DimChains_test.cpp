// The chain and ordinate dimension charts: how the record carries a chain
// from one point to the next, where new members lie, the reactor they
// share, the scale check, adding to a chain by picking a member and taking
// a member out of it.
#include <cmath>
#include <string>
#include <vector>

#include "DimTestKit.h"
#include "LegacyRequests.h"
#include "cvacaddb/CorvaneEntityProtocols.h"
#include "engine/dimension/DimensionCharts.h"
#include "db/AcDbOrdinateDimension.h"
#include "db/AcDbRotatedDimension.h"

namespace {

using AcGe::kPi;
using dimtest::Links;

class DimChains : public dimtest::DimChartTest {
protected:
    void SetUp() override {
        DimChartTest::SetUp();
        // The extension lines start at the measured points.
        TheCorvaneVars(AcDb::kForWrite)->SetDimConstExtLines(0, true);
    }
    // The chain reactor of kind T on the dimension; null when it has none.
    template <typename T> static AcDbObjectId ChainOf(AcDbObjectId dim) {
        AcDbObjectId found;
        for (T* r : Reactors<T>(dim)) {
            found = r->objectId();
            r->close();
        }
        return found;
    }
    static bool InNCChain(AcDbObjectId id) {
        AcDbDimension* dim = nullptr;
        EXPECT_EQ(acdbOpenObject(dim, id, AcDb::kForRead), Acad::eOk);
        const bool in = EngineProtocolsOf(dim)->HasNCDimChain(dim);
        dim->close();
        return in;
    }
    // A rotated dimension in the drawing as the chain jigs leave one.
    static AcDbObjectId Member(const AcGePoint3d& a, const AcGePoint3d& b, const AcGePoint3d& line) {
        return Append(Action2PointDim::NewRotatedDim(a, b, line, AcGeVector3d::kZAxis, 0.0));
    }
    static AcDbRotatedDimension* OpenRotated(AcDbObjectId id) {
        AcDbRotatedDimension* dim = nullptr;
        EXPECT_EQ(acdbOpenObject(dim, id, AcDb::kForRead), Acad::eOk);
        return dim;
    }
    static void Fill(InputData& record, std::vector<AcGePoint3d> points, std::vector<AcDbObjectId> ids) {
        record.ResetAll();
        for (const AcGePoint3d& p : points)
            record.m_points->append(p);
        for (const AcDbObjectId& id : ids)
            record.m_ids->append(id);
    }
    static void ExpectRecord(const InputData& record, std::vector<AcGePoint3d> points,
                             std::vector<AcDbObjectId> ids, const std::string& what) {
        ASSERT_EQ(record.m_points->length(), static_cast<int>(points.size())) << what;
        for (std::size_t i = 0; i < points.size(); ++i)
            ExpectPoint(record.m_points->at(static_cast<int>(i)), points[i], what);
        ASSERT_EQ(record.m_ids->length(), static_cast<int>(ids.size())) << what;
        for (std::size_t i = 0; i < ids.size(); ++i)
            EXPECT_EQ(record.m_ids->at(static_cast<int>(i)), ids[i]) << what << " id " << i;
    }
};

// Every chart of these families by SubId, and by the old pair where it has
// one; all repeat.
TEST_F(DimChains, ChartsBySubIdAndOldPair) {
    const struct {
        int subId, oldSubId;
    } kCharts[] = {{29, 57}, {63, 58},  {64, 204}, {89, 0},  {87, 0},  {88, 0},
                   {26, 88}, {30, 115}, {31, 0},   {61, 86}, {62, 56}, {97, 0}};
    for (const auto& c : kCharts) {
        ChartAction* chart = CreateChart(c.subId);
        ASSERT_NE(chart, nullptr) << c.subId;
        EXPECT_EQ(chart->RepeatFlag(), 1) << c.subId;
        delete chart;
        if (c.oldSubId == 0) continue;
        int exeId = 0, subId = 0;
        EXPECT_TRUE(FindLegacyRequest(20, c.oldSubId, exeId, subId)) << c.oldSubId;
        EXPECT_EQ(exeId, EngineRequest::kChart);
        EXPECT_EQ(subId, c.subId) << "20/" << c.oldSubId;
    }
    DimOverrideChart overrides;
    EXPECT_EQ(overrides.RepeatFlag(), 1);
}

// A-B then C, both chains: the record after the first member and after
// each further one; a point over an entity of another scale is dropped
// (alert 81) and the record is as before; the new member lies on the first
// one's dimension line, is styled for its chain and shares its reactor.
TEST_F(DimChains, RecordEvolutionOfBothChains) {
    const AcGePoint3d a(0, 0, 0), b(50, 0, 0), c(120, 0, 0), line(25, 20, 0);
    const AcDbObjectId la = ScaledLine(a, AcGePoint3d(0, -10, 0), 1.0);
    const AcDbObjectId lb = ScaledLine(b, AcGePoint3d(50, -10, 0), 1.0);
    const AcDbObjectId lc = ScaledLine(c, AcGePoint3d(120, -10, 0), 1.0);
    const AcDbObjectId odd = ScaledLine(AcGePoint3d(80, 0, 0), AcGePoint3d(80, -10, 0), 3.0);
    for (bool continued : {true, false}) {
        const std::string what = continued ? "continued" : "running";
        ActionContinueDim1 contFirst;
        ActionContinueDim2 contNext;
        ActionNCDim1 ncFirst;
        ActionNCDim2 ncNext;
        Action& first = continued ? static_cast<Action&>(contFirst) : ncFirst;
        Action& next = continued ? static_cast<Action&>(contNext) : ncNext;
        const AcDbObjectId m = Member(a, b, line);
        InputData record;
        Fill(record, {a, b, line}, {la, lb, m});
        EXPECT_EQ(first.Perform(&record), kNextState) << what;
        if (continued)
            ExpectRecord(record, {b}, {lb, m}, what + " first");
        else
            ExpectRecord(record, {a}, {la, m}, what + " first");
        const std::vector<AcGePoint3d> anchor = {continued ? b : a};
        const std::vector<AcDbObjectId> kept = {continued ? lb : la, m};

        const int alerts = Alerts(81);
        record.m_points->append(AcGePoint3d(80, 0, 0));
        record.m_ids->append(odd);
        EXPECT_EQ(next.Perform(&record), kStayState) << what;
        EXPECT_EQ(Alerts(81), alerts + 1) << what;
        ExpectRecord(record, anchor, kept, what + " other scale");

        const std::size_t before = Dimensions().size();
        record.m_points->append(c);
        record.m_ids->append(lc);
        EXPECT_EQ(next.Perform(&record), kStayState) << what;
        ASSERT_EQ(Dimensions().size(), before + 1) << what;
        const AcDbObjectId made = Dimensions().back();
        if (continued)
            ExpectRecord(record, {c}, {lc, made}, what + " next");
        else
            ExpectRecord(record, {a}, {la, m}, what + " next");

        AcDbRotatedDimension* dim = OpenRotated(made);
        ASSERT_NE(dim, nullptr);
        ExpectPoint(dim->xLine1Point(), continued ? b : a, what);
        ExpectPoint(dim->xLine2Point(), c, what);
        EXPECT_NEAR(dim->dimLinePoint().y, 20.0, 1e-9) << what;
        EXPECT_TRUE(dim->dimse1()) << what;
        if (continued)
            EXPECT_EQ(dim->dimtmove(), 1) << what;
        else
            EXPECT_EQ(dim->dimblk1Name(), L"_NONE") << what;
        dim->close();
        EXPECT_EQ(LinksTo(lc, made), (Links{{1, 2}})) << what;
        if (continued) {
            EXPECT_FALSE(ChainOf<ContDimReactor>(m).isNull());
            EXPECT_EQ(ChainOf<ContDimReactor>(made), ChainOf<ContDimReactor>(m));
        } else {
            EXPECT_FALSE(ChainOf<NCDimReactor>(m).isNull());
            EXPECT_EQ(ChainOf<NCDimReactor>(made), ChainOf<NCDimReactor>(m));
        }

        // A record out of shape starts the chart again.
        record.m_points->append(c);
        EXPECT_EQ(next.Perform(&record), 0) << what;
        EXPECT_TRUE(record.m_points->isEmpty() && record.m_ids->isEmpty()) << what;
    }
}

// Through CV: the continued chain A-B-C gives two rotated dimensions on one
// dimension line sharing one reactor; the running chain A-B, A-C; adding
// to the running chain by picking its last member still starts at A.
TEST_F(DimChains, ChainsThroughCvAndAddingToTheRunningChain) {
    const AcDbObjectId la = Line(AcGePoint3d(0, 0, 0), AcGePoint3d(0, -10, 0));
    Line(AcGePoint3d(50, 0, 0), AcGePoint3d(50, -10, 0));
    Cv(29, {L"0,0", L"50,0", L"25,20", L"120,0"});
    std::vector<AcDbObjectId> dims = Dimensions();
    ASSERT_EQ(dims.size(), 2u);
    EXPECT_FALSE(ChainOf<ContDimReactor>(dims[0]).isNull());
    EXPECT_EQ(ChainOf<ContDimReactor>(dims[1]), ChainOf<ContDimReactor>(dims[0]));
    for (const AcDbObjectId& id : dims) {
        AcDbRotatedDimension* dim = OpenRotated(id);
        ASSERT_NE(dim, nullptr);
        EXPECT_NEAR(dim->dimLinePoint().y, 20.0, 1e-9);
        dim->close();
    }

    Cv(63, {L"0,0", L"50,0", L"25,40", L"120,0"});
    dims = Dimensions();
    ASSERT_EQ(dims.size(), 4u);
    const AcDbObjectId chain = ChainOf<NCDimReactor>(dims[2]);
    EXPECT_FALSE(chain.isNull());
    EXPECT_EQ(ChainOf<NCDimReactor>(dims[3]), chain);
    // The last member, picked where only it runs, and a new point.
    Cv(64, {L"100,40", L"160,0"});
    dims = Dimensions();
    ASSERT_EQ(dims.size(), 5u);
    EXPECT_EQ(ChainOf<NCDimReactor>(dims[4]), chain);
    AcDbRotatedDimension* added = OpenRotated(dims[4]);
    ASSERT_NE(added, nullptr);
    ExpectPoint(added->xLine1Point(), AcGePoint3d(0, 0, 0), "base");
    ExpectPoint(added->xLine2Point(), AcGePoint3d(160, 0, 0), "new point");
    EXPECT_NEAR(added->dimLinePoint().y, 40.0, 1e-9);
    added->close();
    EXPECT_EQ(LinksTo(la, dims[4]), (Links{{1, 1}}));
}

// A running chain without links, or a dimension outside any chain, is
// refused by the add chart: nothing is made.
TEST_F(DimChains, AddingNeedsAChainWithLinks) {
    Cv(63, {L"0,60", L"50,60", L"25,80"});
    Cv(24, {L"0,100", L"50,100", L"25,120"});
    const std::size_t before = Dimensions().size();
    ASSERT_EQ(before, 2u);
    for (const wchar_t* pick : {L"25,80", L"25,120"}) {
        Cv(64, {pick, L"100,60"});
        EXPECT_EQ(Dimensions().size(), before) << pick;
    }
}

// Removing from the running chain: the answer of text 33 keeps the member,
// Enter takes it out; outside a chain nothing is asked.
TEST_F(DimChains, RemoveFromTheRunningChain) {
    Line(AcGePoint3d(0, 0, 0), AcGePoint3d(0, -10, 0));
    Cv(63, {L"0,0", L"50,0", L"25,20", L"120,0"});
    const std::vector<AcDbObjectId> dims = Dimensions();
    ASSERT_EQ(dims.size(), 2u);
    const int asked = Count(DrafterText(269));
    Cv(89, {L"100,20", DrafterText(33)});
    EXPECT_EQ(Count(DrafterText(269)), asked + 1);
    EXPECT_TRUE(InNCChain(dims[1]));
    Cv(89, {L"100,20", L""});
    EXPECT_FALSE(InNCChain(dims[1]));
    EXPECT_TRUE(InNCChain(dims[0]));
    Cv(89, {L"100,20"});
    EXPECT_EQ(Count(DrafterText(269)), asked + 2);
}

// The origin dimension links its entity twice (indexes 1 and 2); further
// ordinates join its chain. Without an entity at the origin nothing is
// linked and adding to that set is refused.
TEST_F(DimChains, OrdinateSetLinksTheOriginTwice) {
    const AcDbObjectId origin = Line(AcGePoint3d(0, 0, 0), AcGePoint3d(-10, 0, 0));
    Line(AcGePoint3d(30, 5, 0), AcGePoint3d(40, 5, 0));
    Cv(87, {L"0,0", L"0,20", L"30,5"});
    std::vector<AcDbObjectId> dims = Dimensions();
    ASSERT_EQ(dims.size(), 2u);
    EXPECT_EQ(LinksTo(origin, dims[0]), (Links{{1, 1}, {1, 2}}));
    EXPECT_FALSE(ChainOf<NCDimReactor>(dims[0]).isNull());
    EXPECT_EQ(ChainOf<NCDimReactor>(dims[1]), ChainOf<NCDimReactor>(dims[0]));
    // Picking the second member adds from the same origin.
    Cv(88, {L"30,20", L"60,8"});
    dims = Dimensions();
    ASSERT_EQ(dims.size(), 3u);
    AcDbOrdinateDimension* ord = nullptr;
    ASSERT_EQ(acdbOpenObject(ord, dims[2], AcDb::kForRead), Acad::eOk);
    ExpectPoint(ord->origin(), AcGePoint3d(0, 0, 0), "origin");
    EXPECT_NEAR(ord->leaderEndPoint().y, 20.0, 1e-9);
    ord->close();

    Cv(87, {L"200,200", L"200,220", L"230,205"});
    dims = Dimensions();
    ASSERT_EQ(dims.size(), 5u);
    EXPECT_TRUE(DimLinks(dims[3]).empty());
    Cv(88, {L"200,220", L"250,210"});
    EXPECT_EQ(Dimensions().size(), 5u);
}

// A further ordinate takes the first one's origin, axis and rotation; its
// leader end lies level with the first one's across the measured axis.
TEST_F(DimChains, OrdinateLeaderFollowsTheSetsRotation) {
    struct Case {
        const char* what;
        double rotation;
        bool xAxis;
        AcGePoint3d leader, point, want;
    };
    const Case cases[] = {
        {"X", 0.0, true, {10, 20, 0}, {30, 5, 0}, {30, 20, 0}},
        {"Y", 0.0, false, {20, 10, 0}, {5, 30, 0}, {20, 30, 0}},
        {"X turned by 90 degrees", kPi / 2, true, {25, 10, 0}, {5, 30, 0}, {25, 30, 0}},
        {"Y turned by 90 degrees", kPi / 2, false, {10, 25, 0}, {30, 5, 0}, {30, 25, 0}},
    };
    for (const Case& c : cases) {
        auto* first = new AcDbOrdinateDimension(c.xAxis, AcGePoint3d(10, 10, 0), c.leader);
        first->setOrigin(AcGePoint3d(0, 0, 0));
        first->setHorizontalRotation(c.rotation);
        first->setDatabaseDefaults(Db());
        const AcDbObjectId f = Append(first);
        InputData record;
        Fill(record, {AcGePoint3d(0, 0, 0), c.point}, {AcDbObjectId(), f, AcDbObjectId()});
        ActionOrdDim2 action;
        EXPECT_EQ(action.Perform(&record), kStayState) << c.what;
        ExpectRecord(record, {AcGePoint3d(0, 0, 0)}, {AcDbObjectId(), f}, c.what);
        AcDbOrdinateDimension* made = nullptr;
        ASSERT_EQ(acdbOpenObject(made, Dimensions().back(), AcDb::kForRead), Acad::eOk);
        EXPECT_EQ(bool(made->isUsingXAxis()), c.xAxis) << c.what;
        EXPECT_DOUBLE_EQ(made->horizontalRotation(), c.rotation) << c.what;
        ExpectPoint(made->definingPoint(), c.point, c.what);
        ExpectPoint(made->leaderEndPoint(), c.want, c.what, 1e-9);
        made->close();
    }
}

} // namespace
