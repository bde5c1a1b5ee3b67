// The group and part service: balloons for the work list's groups, each
// group once, and the codes that take a group id.
#include <vector>

#include "DaGroup.h"
#include "EngineFixture.h"
#include "ServiceSteps.h"
#include "cvacaddb/AcadDb.h"
#include "cvacaddb/CvAccessors.h"
#include "cvacaddb/GroupManager.h"
#include "db/AcDbLine.h"
#include "db/AcDbSymbolTable.h"
#include "engine/core/CommandDispatcher.h"
#include "ui/MessageBoxLog.h"

namespace {

class GroupService : public EngineTest {
protected:
    int Execute(int code, const wchar_t* args = L"0") {
        return Dispatcher()->GetService(8)->Execute(code, args);
    }
    static AcDbObjectId Line(double y) {
        return Append(new AcDbLine(AcGePoint3d(0, y, 0), AcGePoint3d(10, y, 0)));
    }
    // A new group below the actual group with two lines; their ids.
    static std::vector<AcDbObjectId> Group(const wchar_t* name, AcDbObjectId& group) {
        GroupManager* groups = TheGroupMgr();
        groups->AddNewEntitiesToActualGroup(false);
        AcGePoint3d origin(0, 0, 0);
        EXPECT_EQ(groups->CreateNewGroup(name, &origin, false), Acad::eOk);
        group = groups->GetActualGroupDictId();
        std::vector<AcDbObjectId> lines = {Line(1), Line(2)};
        groups->AddNewEntitiesToActualGroup(false);
        groups->SetGroupUp(false);
        return lines;
    }
    static void WorkList(const std::vector<AcDbObjectId>& list) {
        AcDbObjectIdArray ids;
        for (const AcDbObjectId& id : list)
            ids.append(id);
        TheAcadDb()->AddToWorkList(&ids);
    }
};

// Top groups: each once in the order met; entities of the actual group
// itself count for none.
TEST_F(GroupService, TopGroupsOnceEachAndNoneForTheActualGroup) {
    AcDbObjectId a, b;
    const std::vector<AcDbObjectId> inA = Group(L"A", a);
    const std::vector<AcDbObjectId> inB = Group(L"B", b);
    const AcDbObjectId loose = Line(9);
    TheGroupMgr()->AddNewEntitiesToActualGroup(false);
    AcDbObjectIdArray entities;
    for (const AcDbObjectId& id : {inB[0], loose, inA[0], inB[1], inA[1]})
        entities.append(id);
    const AcDbObjectIdArray top = svcsteps::TopGroupsOf(entities);
    ASSERT_EQ(top.length(), 2);
    EXPECT_EQ(top[0], b);
    EXPECT_EQ(top[1], a);

    // Balloons go once for the two entities of one group (here: the add-on
    // is missing and says so once), and not at all for loose entities.
    ui::ClearMessageBoxLog();
    WorkList(inA);
    EXPECT_EQ(Execute(3, L"0"), 1);
    EXPECT_EQ(ui::MessageBoxLog().size(), 1u);
    TheAcadDb()->ClearWorkList(false);
    ui::ClearMessageBoxLog();
    WorkList({loose});
    EXPECT_EQ(Execute(3, L"0"), 1);
    EXPECT_TRUE(ui::MessageBoxLog().empty());
}

// Code 2 hides the part references for "0", shows them otherwise, and
// regenerates each time.
TEST_F(GroupService, PartReferenceLayerOffAndOn) {
    AcDbObjectId layer;
    ASSERT_EQ(TheAcadDb()->CreateLayer(L"AM_PAREF", layer), Acad::eOk);
    auto isOff = [&layer] {
        AcDbLayerTableRecord* rec = nullptr;
        if (acdbOpenObject(rec, layer, AcDb::kForRead) != Acad::eOk) return false;
        const bool off = rec->isOff();
        rec->close();
        return off;
    };
    const struct {
        const wchar_t* arg;
        bool off;
    } rows[] = {{L"0", true}, {L"1", false}, {L"0", true}, {L"arg", false}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.arg);
        CommandLog log;
        EXPECT_EQ(Execute(2, r.arg), 0);
        EXPECT_EQ(isOff(), r.off);
        EXPECT_EQ(log.m_started, std::vector<std::wstring>{L"REGEN"});
    }
}

// Codes 4 and 5 do nothing for an id that names no group; code 6 is no code.
TEST_F(GroupService, IdCodesAndUnknownCodes) {
    const AcDbObjectId line = Line(0);
    wchar_t hex[32];
    std::swprintf(hex, 32, L"%llx", static_cast<unsigned long long>(line.asOldId()));
    ui::ClearMessageBoxLog();
    for (const wchar_t* arg : {L"0", L"arg", static_cast<const wchar_t*>(hex)}) {
        EXPECT_EQ(Execute(4, arg), 1);
        EXPECT_EQ(Execute(5, arg), 1);
    }
    EXPECT_TRUE(ui::MessageBoxLog().empty()) << "the add-on was never asked";
    EXPECT_EQ(Execute(6), 2);
    EXPECT_EQ(Execute(-1), 2);
}

} // namespace
