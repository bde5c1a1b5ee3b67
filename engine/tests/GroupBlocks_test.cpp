// Group blocks and back, the group origin, the attributes of a group's block
// reference and the edit of placed variant parts, through CV and through
// the charts that services build.
#include <cmath>

#include "GroupChartKit.h"
#include "cvacaddb/AcadDb.h"
#include "engine/core/InputData.h"
#include "engine/groups/GroupCharts.h"
#include "db/AcDbAttribute.h"
#include "db/AcDbBlockReference.h"
#include "db/AcDbSymbolTable.h"

namespace {

class GroupBlocks : public GroupChartTest {
protected:
    static AcGePoint3d Origin(AcDbObjectId group) {
        AcGePoint3d p(-1, -1, -1);
        Gm()->GetGroupOrigin(group, p);
        return p;
    }
    // The live block references and lines of model space.
    static std::vector<AcDbObjectId> Live(AcRxClass* type) {
        std::vector<AcDbObjectId> out;
        ForEachModelEntity([&](AcDbEntity* ent) {
            if (!ent->isErased() && ent->isKindOf(type)) out.push_back(ent->objectId());
        });
        return out;
    }
};

// A group becomes a group block and back; a declined question leaves each
// picked reference as it was, unhighlighted.
TEST_F(GroupBlocks, GroupBlockAndBack) {
    const AcDbObjectId a = Line(0, 0, 10, 0);
    const AcDbObjectId group = Group(L"Flansch", {a});
    QueueAnswers({L"5,0", L"Nein", L"5,0", L"", L"^C"}, false);
    Dispatcher()->RunChart(new Group2BlockRefChart);
    EXPECT_EQ(m_input.remaining(), 0u);
    EXPECT_EQ(ReasonCodes(), (std::vector<int>{9, 9, 3}));
    EXPECT_TRUE(IsErased(a) || Gm()->GetGroup(a) != group);
    const std::vector<AcDbObjectId> refs = Live(AcDbBlockReference::desc());
    ASSERT_EQ(refs.size(), 1u);

    Reasons().clear();
    QueueAnswers({L"5,0", L"", L"Nein", L"^C"}, false);
    Dispatcher()->RunChart(new BlockRef2GroupChart);
    EXPECT_FALSE(IsErased(refs[0]));
    EXPECT_FALSE(Highlighted(refs[0]));
    EXPECT_TRUE(Reasons().empty());

    QueueAnswers({L"5,0", L"", L"Ja", L"^C"}, false);
    Dispatcher()->RunChart(new BlockRef2GroupChart);
    EXPECT_EQ(m_input.remaining(), 0u);
    EXPECT_TRUE(IsErased(refs[0]));
    EXPECT_EQ(ReasonCodes(), std::vector<int>{1});
    EXPECT_EQ(Live(AcDbLine::desc()).size(), 1u);
}

// The origin of the group directly below the actual group moves, also for a
// pick two levels down and for a point equal to the old origin; a pick in
// the actual group itself asks again.
TEST_F(GroupBlocks, OriginOfTheGroupBelowTheActualGroup) {
    const AcDbObjectId loose = Line(0, 100, 10, 100);
    const AcDbObjectId a = Line(0, 0, 10, 0), w = Line(0, 20, 10, 20);
    const AcDbObjectId motor = Group(L"Motor", {a});
    Gm()->SetNewActualGroup(motor, false);
    Group(L"Welle", {w});
    Gm()->SetRootGroup(false);
    AcDbObjectId marker;
    Gm()->GetGroupBlockRef(motor, marker);
    ASSERT_TRUE(marker.isNull()) << "no origin yet";

    // The old origin is the world origin: given again, the marker is made.
    Cv(GroupSetOriginChart::kSubId, {L"5,100", L"5,20", L"0,0", L"5,20", L"30,40"});
    EXPECT_EQ(m_input.remaining(), 0u);
    EXPECT_EQ(Count(DrafterText(289)), 4) << "asked again after the pick in the actual group";
    EXPECT_EQ(Count(DrafterText(290)), 2);
    Gm()->GetGroupBlockRef(motor, marker);
    EXPECT_FALSE(marker.isNull());
    ExpectPoint(Origin(motor), AcGePoint3d(30, 40, 0), "origin");
    EXPECT_FALSE(Highlighted(a));
    EXPECT_EQ(ReasonCodes(), (std::vector<int>{9, 9}));
    EXPECT_EQ(GroupMode(), 1);
    (void)loose;

    // Built by a service with the group and its origin: once, then it ends.
    auto* record = new InputData;
    record->m_ids->append(motor);
    record->m_points->append(Origin(motor));
    QueueAnswers({L"-5,-5"}, false);
    Dispatcher()->RunChart(new GroupSetOriginChart2(record));
    EXPECT_EQ(m_input.remaining(), 0u);
    ExpectPoint(Origin(motor), AcGePoint3d(-5, -5, 0), "origin from the service's chart");
}

// Attributes of the group's block reference: none is an alert, some open
// the host's attribute editor on the reference.
TEST_F(GroupBlocks, AttributesNeedAnAttributedBlockReference) {
    const AcDbObjectId a = Line(0, 0, 10, 0);
    const AcDbObjectId group = Group(L"Teil", {a});
    CommandLog commands;
    Cv(GroupAttrChangeChart::kSubId, {L"5,0"});
    EXPECT_EQ(Count(DrafterText(288)), 1);

    AcGePoint3d at(0, 0, 0);
    ASSERT_EQ(Gm()->SetGroupOrigin(group, &at, nullptr), Acad::eOk);
    AcDbObjectId marker;
    Gm()->GetGroupBlockRef(group, marker);
    Cv(GroupAttrChangeChart::kSubId, {L"5,0"});
    EXPECT_EQ(Count(DrafterText(288)), 2) << "an origin marker without attributes";

    AcDbBlockReference* ref = nullptr;
    ASSERT_EQ(acdbOpenObject(ref, marker, AcDb::kForWrite), Acad::eOk);
    auto* attribute = new AcDbAttribute(AcGePoint3d(0, 0, 0), L"4711", L"NUMMER");
    ASSERT_EQ(ref->appendAttribute(attribute), Acad::eOk);
    attribute->close();
    ref->close();
    Cv(GroupAttrChangeChart::kSubId, {L"5,0", L"^C"});
    EXPECT_EQ(Count(DrafterText(288)), 2);
    bool ddatte = false;
    for (const std::wstring& c : commands.m_started)
        ddatte = ddatte || c == L"DDATTE" || c == L"_ddatte";
    EXPECT_TRUE(ddatte);
}

} // namespace
