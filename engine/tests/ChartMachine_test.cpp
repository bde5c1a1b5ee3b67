// The chart machine: how the next-state codes move the state index, when a
// run ends, and what a cancelled getter leaves behind.
#include <memory>

#include "ChartTestKit.h"
#include "EngineFixture.h"

using enginetest::CallLog;
using enginetest::MakeChart;

namespace {

class ChartMachine : public EngineTest {};

struct CodeCase {
    const char* name;
    int repeat;
    std::vector<std::deque<int>> codes; // per state, the codes its action returns
    int result;
    int index;            // state index after the run
    const char* performs; // the actions that ran, in order
};

TEST_F(ChartMachine, NextStateCodesMoveTheIndex) {
    const CodeCase cases[] = {
        {"one state once", 0, {{-1}}, 0, 0, "s0"},
        {"stay in state 0 ends a plain chart", 0, {{-2}}, 0, 0, "s0"},
        {"back from state 0 stays at 0", 0, {{-3}}, 0, 0, "s0"},
        {"two states in order", 0, {{-1}, {-1}}, 0, 0, "s0 s1"},
        {"stay repeats the state", 0, {{-1}, {-2, -1}}, 0, 0, "s0 s1 s1"},
        {"back one state", 0, {{-1}, {-1, -1}, {-3, -1}}, 0, 0, "s0 s1 s2 s1 s2"},
        {"jump to a state", 0, {{2}, {-1}, {-1}}, 0, 0, "s0 s2"},
        {"jump past the end finishes", 0, {{-1}, {7}}, 0, 7, "s0 s1"},
        {"unknown negative code finishes", 0, {{-1}, {-9}}, 0, -9, "s0 s1"},
        {"abort", 0, {{-1}, {-4}}, 1, 1, "s0 s1"},
        {"repeat flag 2 runs once", 2, {{-1}, {-1}}, 0, 0, "s0 s1"},
        {"repeating chart starts again until aborted", 1, {{-1, -1}, {-1, -4}}, 1, 1, "s0 s1 s0 s1"},
    };
    for (const CodeCase& c : cases) {
        SCOPED_TRACE(c.name);
        CallLog log;
        std::unique_ptr<ChartAction> chart(MakeChart(&log, c.repeat, c.codes));
        EXPECT_EQ(chart->Run(), c.result);
        EXPECT_EQ(chart->StateIndex(), c.index);
        std::string performs;
        for (const std::string& call : log.calls) {
            const auto at = call.find(".perform");
            if (at == std::string::npos) continue;
            if (!performs.empty()) performs += ' ';
            performs.append(call, 0, at);
        }
        EXPECT_EQ(performs, c.performs);
    }
}

TEST_F(ChartMachine, EachStateIsBracketedAndStartsWithoutOption) {
    CallLog log;
    std::unique_ptr<ChartAction> chart(MakeChart(&log, 0, {{-1}, {-4}}, {{0, 0, 1}, {}}));
    EXPECT_EQ(chart->Run(), 1);
    // Ask again until accepted; the option is '0' at every action although
    // the previous action set one; End follows the action, also on abort.
    EXPECT_EQ(log.Joined(), "s0.begin s0.acquire0 s0.acquire0 s0.acquire1 s0.perform(0) s0.end "
                            "s1.begin s1.acquire1 s1.perform(0) s1.end");
}

TEST_F(ChartMachine, CancelKeepsStateAndRecordForTheNextRun) {
    CallLog log;
    // State 0 accepts, then cancels on its second visit; state 1 cancels once.
    std::unique_ptr<ChartAction> chart(
        MakeChart(&log, 1, {{-1}, {-1}},
                  {{GetPointBase::kAccepted, GetPointBase::kCancelled}, {GetPointBase::kCancelled}}));
    EXPECT_EQ(chart->Run(), 1);
    EXPECT_EQ(log.calls.back(), "s1.end"); // no action after a cancel
    EXPECT_EQ(chart->StateIndex(), 1);
    EXPECT_EQ(chart->Input()->m_points->length(), 1);

    // The next run continues in state 1 with the point of state 0.
    log.calls.clear();
    EXPECT_EQ(chart->Run(), 1);
    EXPECT_EQ(log.Joined(), "s1.begin s1.acquire1 s1.perform(0) s1.end s0.begin s0.acquire2 s0.end");
    EXPECT_EQ(chart->Input()->m_points->length(), 2);
    EXPECT_EQ(chart->StateIndex(), 0);

    // An input error ends a run the same way.
    log.calls.clear();
    std::unique_ptr<ChartAction> other(MakeChart(&log, 0, {{-1}}, {{GetPointBase::kInputError}}));
    EXPECT_EQ(other->Run(), 1);
    EXPECT_EQ(log.Joined(), "s0.begin s0.acquire3 s0.end");
}

TEST_F(ChartMachine, ResetEmptiesTheRecordButKeepsTheOption) {
    CallLog log;
    std::unique_ptr<ChartAction> chart(MakeChart(&log, 0, {{-1}, {-1}}, {{}, {GetPointBase::kCancelled}}));
    chart->Run();
    chart->Input()->m_option = 'l';
    chart->Input()->m_ids->append(AcDbObjectId());
    chart->Reset();
    EXPECT_EQ(chart->StateIndex(), 0);
    EXPECT_EQ(chart->Input()->m_points->length(), 0);
    EXPECT_EQ(chart->Input()->m_ids->length(), 0);
    EXPECT_EQ(chart->Input()->m_option, 'l');
}

TEST_F(ChartMachine, ARunPastTheEndReturnsAtOnceUntilReset) {
    CallLog log;
    std::unique_ptr<ChartAction> chart(MakeChart(&log, 1, {{5, -4}}));
    EXPECT_EQ(chart->Run(), 0);
    log.calls.clear();
    EXPECT_EQ(chart->Run(), 0);
    EXPECT_TRUE(log.calls.empty());
    chart->Reset();
    EXPECT_EQ(chart->Run(), 1);
}

TEST_F(ChartMachine, DestructionFreesStatesInOrder) {
    CallLog log;
    delete MakeChart(&log, 0, {{}, {}});
    EXPECT_EQ(log.Joined(), "s0.deleted s1.deleted");
    // A chart without record or states is fine too.
    ISList none;
    delete new ChartAction(0, &none);
}

} // namespace
