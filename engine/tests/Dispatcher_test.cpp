// The request dispatcher: legacy pairs, the group step, services, the
// remembered chart and when it resumes, and the pick-first rule.
#include <memory>

#include "cvacaddb/AcadDb.h"
#include "ChartTestKit.h"
#include "engine/core/CommandDispatcher.h"
#include "cvacaddb/CorvaneVars.h"
#include "cvacaddb/CvAccessors.h"
#include "engine/core/DirectAction.h"
#include "EngineFixture.h"
#include "cvacaddb/GroupManager.h"
#include "LegacyRequests.h"
#include "db/AcDbLine.h"
#include "ed/SelectionSets.h"

using enginetest::CallLog;
using enginetest::MakeChart;

namespace {

// A service that answers with a fixed result and notes its calls.
class TestService : public DirectAction {
public:
    TestService(CallLog* log, int result) : DirectAction(nullptr), m_log(log), m_result(result) {}
    ~TestService() override { m_log->calls.push_back("service.deleted"); }
    int Execute(int code, const wchar_t* args) override {
        m_log->calls.push_back("service.execute" + std::to_string(code) + ":" +
                               std::string(args, args + std::wcslen(args)));
        return m_result;
    }

private:
    CallLog* m_log;
    int m_result;
};

class Requests : public EngineTest {
protected:
    // A remembered chart whose first state cancels at every visit: each
    // resume shows as one "s0.acquire2".
    void RememberCancellingChart() {
        std::deque<int> cancels(20, GetPointBase::kCancelled);
        Dispatcher()->RunChart(MakeChart(&m_log, 1, {{-1}}, {cancels}));
        ASSERT_NE(Dispatcher()->GetRepeatChart(), nullptr);
        m_log.calls.clear();
    }
    int Resumes() const {
        int n = 0;
        for (const std::string& c : m_log.calls)
            n += c == "s0.acquire2";
        return n;
    }
    AcDbObjectId NewLine() { return Append(new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(1, 1, 0)), true); }
    void SetSelectMode(int mode) {
        CorvaneVars* vars = TheCorvaneVars(AcDb::kForWrite);
        ASSERT_NE(vars, nullptr);
        vars->SetSelectMode(static_cast<Adesk::Int16>(mode), true);
    }

    // The logs outlive the test body: the dispatcher may delete a chart at
    // the end of the test.
    CallLog m_log;
    CallLog m_other;
};

TEST_F(Requests, ServiceResultsDecideTheResume) {
    struct Case {
        int exeId;
        int serviceResult; // -1: no service in the slot
        int resumes;
        int alerts;
    };
    // Only a service that did its work brings the chart back; a request
    // that failed brings back nothing.
    const Case cases[] = {
        {1002, 0, 1, 0},  {1002, 2, 0, 1},  {1002, 1, 0, 0},
        {1002, 7, 0, 0},  {1007, -1, 0, 1}, // an empty slot answers like a service without the code
        {1009, -1, 0, 1}, {4711, -1, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.exeId * 100 + c.serviceResult);
        RememberCancellingChart();
        if (c.serviceResult >= 0)
            Dispatcher()->SetService(c.exeId - 1000, new TestService(&m_log, c.serviceResult));
        else if (c.exeId <= 1008)
            Dispatcher()->SetService(c.exeId - 1000, nullptr); // the slot is emptied for the case
        ed::session().clearTranscript();
        Dispatcher()->Dispatch(c.exeId, 3, L"arg");
        EXPECT_EQ(Resumes(), c.resumes);
        EXPECT_EQ(Count(L"** Not implemented yet **"), c.alerts);
        if (c.serviceResult >= 0) {
            EXPECT_EQ(m_log.calls.front(), "service.execute3:arg");
        }
        Dispatcher()->SetService(2, nullptr);
    }
}

TEST_F(Requests, LegacyPairsAndTheGroupStep) {
    struct Case {
        int exeId, subId;
        int resumes;
        bool groupStep;
    };
    const Case cases[] = {
        {20, 168, 0, true},                         // leads to 1000/67, which has no chart
        {99, 99, 0, false},                         // no row: nothing else happens
        {20, 0, 0, false},                          // no row either
        {1003, 22, 0, false},                       // the symbol insertion keeps the new entities
        {1003, 21, 0, true},  {1000, 200, 0, true}, // a SubId without chart
    };
    // The group step alone: no service answers 1003.
    Dispatcher()->SetService(3, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.exeId * 1000 + c.subId);
        RememberCancellingChart();
        TheGroupMgr()->ClearNewEntities();
        const AcDbObjectId line = NewLine();
        AcDbObjectIdArray fresh;
        TheGroupMgr()->GetNewEntities(fresh);
        ASSERT_EQ(fresh.length(), 1);
        ed::session().clearTranscript();
        Dispatcher()->Dispatch(c.exeId, c.subId, L"x");
        EXPECT_EQ(Count(L"** Not implemented yet **"), 1);
        EXPECT_EQ(Resumes(), c.resumes);
        TheGroupMgr()->GetNewEntities(fresh);
        EXPECT_EQ(fresh.length(), c.groupStep ? 0 : 1);
        (void)line;
    }
}

TEST_F(Requests, CancelledChartIsNotResumedAndStaysRemembered) {
    // A repeating chart that is cancelled in its second state.
    Dispatcher()->RunChart(
        MakeChart(&m_log, 1, {{-1}, {-1}}, {{}, std::deque<int>(10, GetPointBase::kCancelled)}));
    ChartAction* remembered = Dispatcher()->GetRepeatChart();
    ASSERT_NE(remembered, nullptr);
    EXPECT_EQ(remembered->StateIndex(), 1);

    // A non-repeating chart handed over runs once and takes its place: the
    // remembered one stays remembered but does not come back, neither then
    // nor after a later service.
    CallLog& once = m_other;
    m_log.calls.clear();
    Dispatcher()->RunChart(MakeChart(&once, 0, {{-1}}));
    EXPECT_EQ(Dispatcher()->GetRepeatChart(), remembered);
    EXPECT_EQ(once.calls.back(), "s0.deleted");
    Dispatcher()->SetService(2, new TestService(&m_log, DirectAction::kDone));
    Dispatcher()->Dispatch(1002, 3, L"x");
    EXPECT_EQ(m_log.Joined(), "service.execute3:x");
    Dispatcher()->SetService(2, nullptr);

    // "last" continues it where it was; dropping ends it; dropping twice is harmless.
    m_log.calls.clear();
    Dispatcher()->RunRepeatChart();
    EXPECT_EQ(m_log.calls.front(), "s1.begin");
    Dispatcher()->DropRepeatChart();
    EXPECT_EQ(Dispatcher()->GetRepeatChart(), nullptr);
    EXPECT_EQ(m_log.calls.back(), "s1.deleted");
    Dispatcher()->DropRepeatChart();
    Dispatcher()->RunRepeatChart();
}

TEST_F(Requests, AServiceBringsTheCancelledChartBackAtItsFirstStateOnly) {
    // Cancelled in its second state with the first state's point: the
    // service's resume starts it afresh; "last" would have gone on.
    Dispatcher()->RunChart(MakeChart(&m_log, 1, {{-1}, {-1}}, {{1, 2}, {2}}));
    ASSERT_EQ(Dispatcher()->GetRepeatChart()->StateIndex(), 1);
    ASSERT_EQ(Dispatcher()->GetRepeatChart()->Input()->m_points->length(), 1);
    m_log.calls.clear();
    Dispatcher()->SetService(2, new TestService(&m_log, DirectAction::kDone));
    Dispatcher()->Dispatch(1002, 3, L"x");
    ASSERT_GE(m_log.calls.size(), 2u);
    EXPECT_EQ(m_log.calls[1], "s0.begin");
    EXPECT_EQ(Dispatcher()->GetRepeatChart()->StateIndex(), 0);
    EXPECT_EQ(Dispatcher()->GetRepeatChart()->Input()->m_points->length(), 0);
    Dispatcher()->SetService(2, nullptr);
    Dispatcher()->DropRepeatChart();
}

TEST_F(Requests, ANewRepeatingChartReplacesTheOldBeforeItRuns) {
    RememberCancellingChart();
    CallLog& second = m_other;
    Dispatcher()->RunChart(MakeChart(&second, 1, {{-1}}, {{GetPointBase::kCancelled}}));
    // The old chart was destroyed before the new one asked anything.
    ASSERT_FALSE(m_log.calls.empty());
    EXPECT_EQ(m_log.calls.front(), "s0.deleted");
    EXPECT_EQ(second.calls.front(), "s0.begin");
}

TEST_F(Requests, GroupChartsResetTheRememberedChartFirst) {
    // 45 and 46 put it back to state 0 (and empty its record) before their
    // own chart runs, here ended by its pick finding no input; a SubId
    // without a chart leaves it as it was, unrun.
    for (int subId : {45, 46, 999}) {
        SCOPED_TRACE(subId);
        Dispatcher()->RunChart(MakeChart(&m_log, 1, {{-1}, {-1}}, {{1, 2, 2}, {2}}));
        ASSERT_EQ(Dispatcher()->GetRepeatChart()->StateIndex(), 1);
        m_log.calls.clear();
        Dispatcher()->Dispatch(1000, subId, L"x");
        ASSERT_NE(Dispatcher()->GetRepeatChart(), nullptr);
        if (subId != 999) {
            EXPECT_EQ(Dispatcher()->GetRepeatChart()->StateIndex(), 0);
            EXPECT_EQ(Dispatcher()->GetRepeatChart()->Input()->m_points->length(), 0);
        } else {
            EXPECT_TRUE(m_log.calls.empty());
            EXPECT_EQ(Dispatcher()->GetRepeatChart()->StateIndex(), 1);
        }
        Dispatcher()->DropRepeatChart();
    }
}

TEST_F(Requests, PickFirstSurvivesOnlyForWorkListChartsInSelectMode0) {
    const AcDbObjectIdArray ids{NewLine(), NewLine(), NewLine()};
    struct Case {
        int selectMode;
        int subId;
        bool kept;
    };
    const Case cases[] = {{0, 5, true},  {0, 54, true},  {0, 12, false},
                          {1, 5, false}, {1, 54, false}, {1, 12, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.selectMode * 100 + c.subId);
        SetSelectMode(c.selectMode);
        ed::setPickfirst(std::vector<AcDbObjectId>(ids.begin(), ids.end()));
        Dispatcher()->Dispatch(1000, c.subId, L"x");
        EXPECT_EQ(ed::pickfirst().size(), c.kept ? 3u : 0u);
    }
    // Every resume of the remembered chart clears it (here after a service).
    SetSelectMode(0);
    RememberCancellingChart();
    Dispatcher()->SetService(2, new TestService(&m_log, DirectAction::kDone));
    ed::setPickfirst(std::vector<AcDbObjectId>(ids.begin(), ids.end()));
    Dispatcher()->Dispatch(1002, 3, L"x");
    EXPECT_EQ(Resumes(), 1);
    EXPECT_TRUE(ed::pickfirst().empty());
    Dispatcher()->SetService(2, nullptr);
}

TEST_F(Requests, DestructionDeletesTheServicesThroughTheirBase) {
    auto* dispatcher = new CommandDispatcher;
    dispatcher->SetService(4, new TestService(&m_log, 0));
    dispatcher->SetService(0, new TestService(&m_log, 0)); // slot 0 stays empty
    dispatcher->SetService(9, new TestService(&m_log, 0)); // no such slot
    dispatcher->RunChart(MakeChart(&m_log, 1, {{-1}}, {{GetPointBase::kCancelled}}));
    m_log.calls.clear();
    delete dispatcher;
    EXPECT_EQ(m_log.Joined(), "s0.deleted service.deleted");
}

TEST(LegacyTable, EveryRowAndNoOther) {
    // The table as the panels of earlier releases know it: old ExeId, then
    // old SubId -> new ExeId/SubId pairs.
    const char* rows =
        "4:0=1003/4,1=1002/2,3=1003/5,4=1007/3,5=1007/1,6=1007/2;5:2=1006/54;6:1=1005/1,2=1005/0;"
        "10:101=1006/47,102=1006/70,105=1006/49,106=1006/50,107=1006/51,109=1006/48,110=1006/69,"
        "121=1006/37,122=1006/38,123=1006/42,124=1006/43,125=1006/4,126=1006/2,127=1006/3,133=1006/78,"
        "134=1006/24,135=1006/25,136=1006/26,137=1006/23,138=1006/19,139=1006/28,140=1006/29,"
        "141=1006/30,142=1006/31,143=1006/0,146=1006/52,147=1006/55,148=1006/56,149=1006/10,"
        "150=1006/11,151=1006/12,152=1006/7,156=1006/33,161=1006/57,162=1006/27,164=1006/58,"
        "166=1006/85,167=1006/18,177=1006/76,178=1006/77,185=1006/17,194=1006/32,195=1006/79,"
        "196=1006/60,209=1006/40,210=1006/20,211=1006/86,212=1006/22,213=1006/21,214=1006/8,"
        "215=1006/9,216=1006/6,217=1006/13,218=1006/14,219=1006/15,220=1006/16,228=1006/41,"
        "268=1006/68,269=1006/75;"
        "13:2=1001/0,15=1001/1,17=1001/1,19=1003/7,25=1006/59;"
        "16:0=1004/0,1=1004/1,2=1004/2,3=1004/5,4=1004/6,5=1004/8,9=1004/4;18:0=1005/5;"
        "20:1=1000/23,2=1000/1,3=1000/4,4=1000/2,5=1000/14,6=1000/21,7=1000/15,8=1000/16,9=1000/22,"
        "10=1000/58,11=1000/5,12=1000/3,16=1000/10,17=1000/6,18=1000/9,19=1000/8,21=1000/45,"
        "22=1000/41,23=1000/70,25=1000/39,27=1000/57,28=1000/77,29=1000/17,30=1000/65,31=1000/66,"
        "34=1000/18,35=1000/43,37=1000/42,40=1000/25,41=1000/24,42=1000/33,43=1000/48,45=1000/12,"
        "46=1000/13,47=1000/71,48=1000/36,49=1000/35,53=1000/34,54=1000/28,55=1000/40,56=1000/62,"
        "57=1000/29,58=1000/63,60=1000/51,63=1000/50,70=1000/37,71=1002/5,72=1000/49,73=1000/56,"
        "79=1005/2,84=1000/46,86=1000/61,88=1000/26,92=1000/86,100=1000/20,101=1000/79,102=1000/7,"
        "103=1000/78,104=1000/27,108=1000/44,109=1002/14,110=1000/19,115=1000/30,117=1000/69,"
        "148=1000/59,149=1000/60,161=1000/72,162=1000/73,163=1000/68,164=1000/74,168=1000/67,"
        "187=1000/32,189=1000/52,190=1000/53,191=1000/54,193=1000/47,195=1000/55,197=1000/11,"
        "204=1000/64;"
        "21:0=1003/3;22:3=1002/8,4=1002/12,6=1002/9;30:0=1002/3;31:0=1002/0;32:0=1002/1;43:0=1003/2;"
        "44:0=1003/9,1=1003/8;50:10=1006/61,11=1006/62,12=1006/63,13=1003/10,14=1003/11,15=1003/12;"
        "60:0=1003/1;64:0=1003/0;67:0=1006/39;88:0=1007/0;99:0=1004/7;109:0=1005/3;113:0=1002/7";
    std::map<std::pair<int, int>, std::pair<int, int>> expected;
    int oldExe = 0;
    for (const char* p = rows; *p;) {
        char* end = nullptr;
        int a = static_cast<int>(std::strtol(p, &end, 10));
        if (*end == ':') {
            oldExe = a;
            p = end + 1;
            continue;
        }
        const int e = static_cast<int>(std::strtol(end + 1, &end, 10));
        const int s = static_cast<int>(std::strtol(end + 1, &end, 10));
        expected[{oldExe, a}] = {e, s};
        p = *end ? end + 1 : end;
    }
    ASSERT_EQ(expected.size(), 183u);
    EXPECT_EQ(LegacyRequestCount(), 183);
    for (const auto& [old, now] : expected) {
        int e = -1, s = -1;
        ASSERT_TRUE(FindLegacyRequest(old.first, old.second, e, s)) << old.first << "/" << old.second;
        EXPECT_EQ(std::make_pair(e, s), now) << old.first << "/" << old.second;
    }
    // Absent pairs leave the outputs alone.
    for (auto [oe, os] : {std::pair{99, 99}, {20, 0}, {0, 0}, {-4, 0}, {1000, 1}, {20, 169}}) {
        int e = 5, s = 6;
        EXPECT_FALSE(FindLegacyRequest(oe, os, e, s)) << oe << "/" << os;
        EXPECT_EQ(e, 5);
        EXPECT_EQ(s, 6);
    }
}

} // namespace
