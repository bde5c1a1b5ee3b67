// The group tree commands through CV: which group a pick means, what the
// group editor is told, the actual group after change and step down, the
// assignment to the actual group and the dissolve question.
#include <memory>

#include "GroupChartKit.h"
#include "common/MessageCatalog.h"
#include "engine/core/InputData.h"
#include "engine/core/RequestTable.h"
#include "engine/groups/GroupCharts.h"

namespace {

class GroupTree : public GroupChartTest {
protected:
    // Root actual; "5,100" picks a line of the root, "5,0" a line of Motor,
    // "5,20" a line of Welle, a child of Motor; "500,500" picks nothing.
    void SetUp() override {
        GroupChartTest::SetUp();
        m_loose = Line(0, 100, 10, 100);
        m_a = Line(0, 0, 10, 0);
        m_w = Line(0, 20, 10, 20);
        m_motor = Group(L"Motor", {m_a});
        Gm()->SetNewActualGroup(m_motor, false);
        m_welle = Group(L"Welle", {m_w});
        Gm()->SetRootGroup(false);
        Reasons().clear();
    }

    AcDbObjectId m_loose, m_a, m_w, m_motor, m_welle;
};

// The group pick: a pick in the actual group itself and a miss do nothing,
// a pick two levels down means the group directly below the actual group,
// a cancel ends the chart; group mode is on afterwards.
TEST_F(GroupTree, FindSendsTheGroupBelowTheActualGroup) {
    SetGroupMode(0);
    Cv(FindGroupChart::kSubId, {L"5,100", L"5,20", L"500,500", L"^C"});
    EXPECT_EQ(m_input.remaining(), 0u);
    ASSERT_EQ(Reasons().size(), 1u);
    EXPECT_EQ(Reasons()[0], std::make_pair(m_motor, 8));
    EXPECT_EQ(Count(DrafterText(328)), 4) << "asked after each pick until the cancel";
    EXPECT_EQ(GroupMode(), 1);
    EXPECT_EQ(Gm()->GetActualGroupDictId(), Gm()->GetRootGroupDictId());
}

// What each command tells the group editor, its own reason first.
TEST_F(GroupTree, RenameAndDissolveReasons) {
    struct Case {
        int subId;
        std::vector<std::wstring> answers;
        std::vector<int> reasons;
        bool kept;
    };
    const Case cases[] = {
        {GroupNameChart::kSubId, {L"5,0", L"Antrieb"}, {9, 2}, true},
        {ExplodeGroupChart::kSubId, {L"5,0", L""}, {9, 6, 5}, false},
        {ExplodeGroupChart::kSubId, {L"5,0", L"Ja"}, {9, 6, 5}, false},
        {ExplodeGroupChart::kSubId, {L"5,0", L"Nein"}, {9}, true},
        // A pick directly in the actual group: no reason, nothing asked.
        {GroupNameChart::kSubId, {L"5,100"}, {}, true},
        {ExplodeGroupChart::kSubId, {L"5,100"}, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.subId) + " answers " + std::to_string(c.answers.size()));
        const AcDbObjectId a = Line(0, 0, 10, 0);
        const AcDbObjectId group = Group(L"Pumpe", {a});
        Reasons().clear();
        Cv(c.subId, c.answers);
        EXPECT_EQ(m_input.remaining(), 0u);
        EXPECT_EQ(ReasonCodes(), c.reasons);
        EXPECT_EQ(Gm()->GetGroup(a) == group, c.kept);
        EXPECT_FALSE(Highlighted(a));
        if (c.subId == GroupNameChart::kSubId && !c.reasons.empty()) {
            EXPECT_EQ(GroupName(group), L"Antrieb");
        }
        // The next case picks its own group at the same place.
        AcDbEntity* ent = nullptr;
        ASSERT_EQ(acdbOpenObject(ent, a, AcDb::kForWrite), Acad::eOk);
        ent->erase();
        ent->close();
    }
}

// Change makes the picked entity's innermost group actual, step down the
// group one level below the actual group; both end after one pick, also
// after a pick that means no group.
TEST_F(GroupTree, ChangeTakesTheInnermostGroupStepDownTheTopGroup) {
    struct Case {
        int subId;
        const wchar_t* pick;
        int actual; // 0 the root stays actual, 1 Motor, 2 Welle
    };
    const Case cases[] = {
        {ChangeGroupChart::kSubId, L"5,20", 2},  {GroupDownChart::kSubId, L"5,20", 1},
        {ChangeGroupChart::kSubId, L"5,100", 0}, {GroupDownChart::kSubId, L"5,100", 0},
        {GroupDownChart::kSubId, L"500,500", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.subId) + " at " + std::string(c.pick, c.pick + wcslen(c.pick)));
        Gm()->SetRootGroup(false);
        SetGroupMode(0);
        Reasons().clear();
        QueueAnswers({L"1000", std::to_wstring(c.subId), L"x", c.pick}, false);
        ed::session().runCommand(L"CV");
        EXPECT_EQ(m_input.remaining(), 0u);
        EXPECT_EQ(Dispatcher()->GetRepeatChart(), nullptr) << "the chart ended";
        const AcDbObjectId want = c.actual == 2   ? m_welle
                                  : c.actual == 1 ? m_motor
                                                  : Gm()->GetRootGroupDictId();
        EXPECT_EQ(Gm()->GetActualGroupDictId(), want);
        // Change also "changes" to the root group, the own group of a loose entity.
        const bool changed = c.actual != 0 || (c.subId == ChangeGroupChart::kSubId);
        EXPECT_EQ(ReasonCodes(), changed ? std::vector<int>{4} : std::vector<int>{});
        EXPECT_EQ(GroupMode(), 1);
    }
}

// Several picks join the actual group in one go, also from outside its part
// of the tree.
TEST_F(GroupTree, AssignMovesEveryPickIntoTheActualGroup) {
    Gm()->SetNewActualGroup(m_welle, false);
    Cv(AssignToGroupChart::kSubId, {L"5,0", L"5,100", L"", L"^C"});
    EXPECT_EQ(m_input.remaining(), 0u);
    EXPECT_EQ(Gm()->GetGroup(m_a), m_welle);
    EXPECT_EQ(Gm()->GetGroup(m_loose), m_welle);
    EXPECT_EQ(Gm()->GetGroup(m_w), m_welle);
    EXPECT_EQ(Gm()->GetActualGroupDictId(), m_welle);
}

// Keywords longer than any fixed answer buffer: Enter still dissolves, only
// the exact second keyword keeps the group.
TEST_F(GroupTree, DissolveQuestionTakesLongKeywords) {
    const std::string yes = "Selbstverstaendlichaufloesen";
    const std::string no = "Keinesfallsaufloesenbitteschoen";
    SetDrafterCatalog(new MessageCatalog(MessageCatalog::FromBytes(
        "31 \"Gruppe: \"\n32 \"" + yes + "\"\n33 \"" + no + "\"\n34 \"Aufloesen? \"\n")));
    const std::wstring wyes(yes.begin(), yes.end()), wno(no.begin(), no.end());
    for (const std::wstring& answer : {wno, std::wstring(L""), wyes}) {
        SCOPED_TRACE(answer);
        const AcDbObjectId a = Line(0, 50, 10, 50);
        const AcDbObjectId group = Group(L"Lang", {a});
        Cv(ExplodeGroupChart::kSubId, {L"5,50", answer});
        EXPECT_EQ(m_input.remaining(), 0u);
        EXPECT_EQ(Gm()->GetGroup(a) == group, answer == wno);
        AcDbEntity* ent = nullptr;
        ASSERT_EQ(acdbOpenObject(ent, a, AcDb::kForWrite), Acad::eOk);
        ent->erase();
        ent->close();
    }
}

// Every group chart of ExeId 1000: whether it repeats and what it asks
// first; the charts that services build exist with their own flags.
TEST_F(GroupTree, ChartTable) {
    struct Row {
        int subId, repeat, prompt;
    };
    const Row rows[] = {
        {99, 1, 327},  {46, 0, 127},  {45, 0, 125},  {100, 1, 328}, {47, 1, 129},
        {17, 1, 31},   {91, 1, 287},  {92, 1, 289},  {101, 1, 329}, {104, 1, 336},
        {107, 1, 339}, {105, 1, 337}, {106, 1, 338}, {108, 1, 341}, {109, 1, 343},
        {72, 1, 212},  {74, 1, 214},  {73, 1, 212},  {90, 1, 214},  {51, 1, 147},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.subId);
        std::unique_ptr<ChartAction> chart(CreateChart(row.subId));
        ASSERT_NE(chart, nullptr);
        EXPECT_EQ(chart->RepeatFlag(), row.repeat);
        const int before = Count(DrafterText(row.prompt));
        Cv(row.subId, {L"^C"});
        EXPECT_EQ(Count(DrafterText(row.prompt)), before + 1);
        EXPECT_EQ(m_input.remaining(), 0u);
    }
    EXPECT_EQ(BlockRef2GroupChart().RepeatFlag(), 1);
    EXPECT_EQ(Group2BlockRefChart().RepeatFlag(), 1);
    EXPECT_EQ(CreateBalloonChart().RepeatFlag(), 1);
    EXPECT_EQ(GroupSetOriginChart2(new InputData).RepeatFlag(), 0);
}

} // namespace
