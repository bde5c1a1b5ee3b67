// The engine fixture for the group commands: a small tree of groups made
// through the group manager, the change reasons the group editor is sent,
// and requests of ExeId 1000 typed at CV.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "EngineFixture.h"
#include "cvacaddb/CorvaneVars.h"
#include "cvacaddb/CvAccessors.h"
#include "cvacaddb/GroupManager.h"
#include "engine/core/CommandDispatcher.h"
#include "engine/core/EngineCatalog.h"
#include "db/AcDbLine.h"
#include "ed/EdSession.h"

class GroupChartTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        Reasons().clear();
        GroupManager::RegisterGed(&RecordReason);
        // Picks are typed points at the selection prompt.
        TheCorvaneVars(AcDb::kForWrite)->SetSelectMode(0, true);
    }
    void TearDown() override {
        GroupManager::RegisterGed(nullptr);
        EngineTest::TearDown();
    }

    // The reasons sent to the group editor, with the group they named.
    static std::vector<std::pair<AcDbObjectId, int>>& Reasons() {
        static std::vector<std::pair<AcDbObjectId, int>> reasons;
        return reasons;
    }
    static std::vector<int> ReasonCodes() {
        std::vector<int> out;
        for (const auto& r : Reasons())
            out.push_back(r.second);
        return out;
    }
    static long RecordReason(AcApDocument*, AcDbObjectId* id, GroupManager::ChangeReason reason) {
        Reasons().emplace_back(id ? *id : AcDbObjectId(), static_cast<int>(reason));
        return 0;
    }

    static GroupManager* Gm() { return TheGroupMgr(); }
    static AcDbObjectId Line(double x1, double y1, double x2, double y2) {
        return Append(new AcDbLine(AcGePoint3d(x1, y1, 0), AcGePoint3d(x2, y2, 0)));
    }
    // A new child of the actual group holding the entities; the actual group
    // stays as it was.
    static AcDbObjectId Group(const wchar_t* name, std::initializer_list<AcDbObjectId> members) {
        const AcDbObjectId parent = Gm()->GetActualGroupDictId();
        EXPECT_EQ(Gm()->CreateNewGroup(name, nullptr, false), Acad::eOk);
        const AcDbObjectId group = Gm()->GetActualGroupDictId();
        AcDbObjectIdArray ids;
        for (const AcDbObjectId& id : members)
            ids.append(id);
        EXPECT_EQ(Gm()->AssignEntitiesToGroup(ids, AcDbObjectId()), Acad::eOk);
        Gm()->SetNewActualGroup(parent, false);
        return group;
    }
    static std::wstring GroupName(AcDbObjectId group) {
        ACHAR* name = Gm()->GetGroupName(group);
        std::wstring out = name ? name : L"";
        delete[] name;
        return out;
    }
    static int GroupMode() { return TheCorvaneVars(AcDb::kForRead)->GetGroupMode(true); }
    static void SetGroupMode(int mode) {
        TheCorvaneVars(AcDb::kForWrite)->SetGroupMode(static_cast<Adesk::Int16>(mode), true);
    }

    // CV with the request and the answers; a cancel ends a repeating chart.
    void Cv(int subId, std::vector<std::wstring> answers) {
        std::vector<std::wstring> all = {L"1000", std::to_wstring(subId), L"x"};
        all.insert(all.end(), answers.begin(), answers.end());
        if (answers.empty() || answers.back() != L"^C") all.push_back(L"^C");
        QueueAnswers(all, false);
        ed::session().runCommand(L"CV");
    }
};
