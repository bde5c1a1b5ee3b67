// The group commands on drawings of 1k and 10k groups of ten lines each; the
// time should grow with the entities moved, not with their square.
// BM_BringToTop: one pass of the bring-to-top chart's action (the pick, the
// move of the picked group in the sort table, the regeneration).
// BM_SendUnderObject: one pass of the send-under chart (the group picked
// whole and highlighted, the reference picked, the move, the regeneration).
// BM_AssignAll: one pass of the assignment chart picking every entity of
// the drawing ("ALL"), which moves them all into the actual group.
#include <benchmark/benchmark.h>

#include <string>

#include "BenchHost.h"
#include "cvacaddb/CorvaneVars.h"
#include "cvacaddb/CvAccessors.h"
#include "cvacaddb/GroupManager.h"
#include "engine/core/InputData.h"
#include "engine/groups/GroupCharts.h"
#include "db/AcDbLine.h"
#include "ed/AcApDocManager.h"
#include "ed/EdSession.h"
#include "ed/InputSource.h"

namespace {

constexpr int kLinesPerGroup = 10;

// Group g lies in a cell of 20 x 20 units: ten lines one unit apart.
AcGePoint3d CellOrigin(int g) {
    return AcGePoint3d(20.0 * (g % 100), 20.0 * (g / 100), 0);
}
AcGePoint3d PickOf(int g) {
    return CellOrigin(g) + AcGeVector3d(5, 0, 0);
}

// A new drawing of `groups` groups below the root, the root actual, group
// mode on; the ids of the groups.
AcDbObjectIdArray GroupDrawing(int groups) {
    const AcDbObjectIdArray lines = benchhost::NewDrawing(groups * kLinesPerGroup, [](int i) {
        const AcGePoint3d o = CellOrigin(i / kLinesPerGroup);
        const double y = o.y + i % kLinesPerGroup;
        return new AcDbLine(AcGePoint3d(o.x, y, 0), AcGePoint3d(o.x + 10, y, 0));
    });
    AcDbObjectIdArray made;
    GroupManager* gm = TheGroupMgr();
    gm->ClearNewEntities();
    for (int g = 0; g < groups; ++g) {
        gm->CreateNewGroup((L"G" + std::to_wstring(g)).c_str(), nullptr, false);
        made.append(gm->GetActualGroupDictId());
        AcDbObjectIdArray members;
        for (int i = 0; i < kLinesPerGroup; ++i)
            members.append(lines[g * kLinesPerGroup + i]);
        gm->AssignEntitiesToGroup(members, AcDbObjectId());
        gm->SetRootGroup(false);
    }
    TheCorvaneVars(AcDb::kForWrite)->SetGroupMode(1, true);
    return made;
}

// The host with the engine and a drawing of state.range(0) groups; false
// (the run marked skipped) when either cannot be had.
bool PrepareGroups(benchmark::State& state, AcDbObjectIdArray& made) {
    if (!benchhost::Ready(benchhost::Modules::Engine)) {
        state.SkipWithError("host not ready");
        return false;
    }
    made = GroupDrawing(static_cast<int>(state.range(0)));
    if (made.length() != state.range(0)) {
        state.SkipWithError("drawing not made");
        return false;
    }
    return true;
}

void BM_BringToTop(benchmark::State& state) {
    AcDbObjectIdArray made;
    if (!PrepareGroups(state, made)) return;
    const int groups = made.length();
    ActionChangeDrawOrder action(0);
    InputData record;
    int g = 0;
    for (auto _ : state) {
        record.m_points->append(PickOf(g));
        if (action.Perform(&record) != kNextState) {
            state.SkipWithError("nothing picked");
            break;
        }
        g = (g + 7) % groups;
    }
    state.SetItemsProcessed(state.iterations() * kLinesPerGroup);
    state.SetComplexityN(groups);
    acDocManager->closeAll();
}

void BM_SendUnderObject(benchmark::State& state) {
    AcDbObjectIdArray made;
    if (!PrepareGroups(state, made)) return;
    const int groups = made.length();
    ActionSelEntity pickGroup(L"", 1, 0, 1, 0);
    ActionChangeDrawOrder under(1);
    InputData record;
    int g = 0;
    for (auto _ : state) {
        record.m_points->append(PickOf(g));
        const int first = pickGroup.Perform(&record);
        record.m_points->append(PickOf((g + groups / 2) % groups));
        if (first != kNextState || under.Perform(&record) != kNextState) {
            state.SkipWithError("nothing picked");
            break;
        }
        g = (g + 7) % groups;
    }
    state.SetItemsProcessed(state.iterations() * kLinesPerGroup);
    state.SetComplexityN(groups);
    acDocManager->closeAll();
}

void BM_AssignAll(benchmark::State& state) {
    AcDbObjectIdArray made;
    if (!PrepareGroups(state, made)) return;
    const int groups = made.length();
    ed::QueueInput input;
    ed::session().pushInput(&input);
    GroupManager* gm = TheGroupMgr();
    ActionAssignToGroup action;
    InputData record;
    record.m_selectAtPoint = 0;
    int target = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Every entity changes its group in each pass: two groups take turns.
        gm->SetNewActualGroup(made[target], false);
        target = 1 - target;
        input.push(L"ALL").enter();
        state.ResumeTiming();
        if (action.Perform(&record) != kNextState) {
            state.SkipWithError("nothing picked");
            break;
        }
    }
    ed::session().popInput(&input);
    state.SetItemsProcessed(state.iterations() * groups * kLinesPerGroup);
    state.SetComplexityN(groups);
    acDocManager->closeAll();
}

BENCHMARK(BM_BringToTop)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SendUnderObject)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AssignAll)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace
