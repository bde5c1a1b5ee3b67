// The work-list commands and the cut on drawings of 10k and 100k lines; each
// should grow linearly with the lines.
// BM_WindowAddGroups: one window add over every line with the group mode on
// (groups of ten lines, each taken whole).
// BM_PolygonRemove: one polygon removal of every line from a full work list.
// BM_BoxCut: one cut of a window that holds every line, half of them
// crossing its top edge (whole copies and inside pieces as temporaries).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>

#include "BenchHost.h"
#include "cvacaddb/AcadDb.h"
#include "cvacaddb/CorvaneVars.h"
#include "cvacaddb/CvAccessors.h"
#include "cvacaddb/GroupManager.h"
#include "engine/core/InputData.h"
#include "engine/groups/WorkListCharts.h"
#include "db/AcDbLine.h"
#include "ed/AcApDocManager.h"

namespace {

constexpr int kLinesPerGroup = 10;
constexpr int kColumns = 1000;

// Line i in a grid of 1000 columns, 10 units apart.
AcDbObjectIdArray LineDrawing(int n) {
    return benchhost::NewDrawing(n, [](int i) {
        const double x = 10.0 * (i % kColumns);
        const double y = 10.0 * (i / kColumns);
        return new AcDbLine(AcGePoint3d(x, y, 0), AcGePoint3d(x + 5, y + 1, 0));
    });
}

// The top right corner of a window around every line of the grid.
AcGePoint3d GridTop(int n) {
    return AcGePoint3d(10.0 * kColumns - 1, 10.0 * ((n - 1) / kColumns) + 5, 0);
}

void Groups(const AcDbObjectIdArray& lines) {
    GroupManager* gm = TheGroupMgr();
    gm->ClearNewEntities();
    for (int g = 0; g * kLinesPerGroup < lines.length(); ++g) {
        gm->CreateNewGroup((L"G" + std::to_wstring(g)).c_str(), nullptr, false);
        AcDbObjectIdArray members;
        for (int i = g * kLinesPerGroup; i < (g + 1) * kLinesPerGroup && i < lines.length(); ++i)
            members.append(lines[i]);
        gm->AssignEntitiesToGroup(members, AcDbObjectId());
        gm->SetRootGroup(false);
    }
}

void BM_WindowAddGroups(benchmark::State& state) {
    if (!benchhost::Ready(benchhost::Modules::Engine)) {
        state.SkipWithError("host not ready");
        return;
    }
    const int n = static_cast<int>(state.range(0));
    Groups(LineDrawing(n));
    TheCorvaneVars(AcDb::kForWrite)->SetGroupMode(1, true);
    AcadDb* adb = TheAcadDb();
    ActionWorkListAddBox action;
    InputData record;
    for (auto _ : state) {
        state.PauseTiming();
        adb->ClearWorkList(false);
        record.m_points->append(AcGePoint3d(-1, -1, 0));
        record.m_points->append(GridTop(n) + AcGeVector3d(20, 0, 0));
        state.ResumeTiming();
        action.Perform(&record);
    }
    if (adb->NumWorkListEntities() != n) state.SkipWithError("not every line listed");
    state.SetItemsProcessed(state.iterations() * n);
    state.SetComplexityN(n);
    acDocManager->closeAll();
}

void BM_PolygonRemove(benchmark::State& state) {
    if (!benchhost::Ready(benchhost::Modules::Engine)) {
        state.SkipWithError("host not ready");
        return;
    }
    const int n = static_cast<int>(state.range(0));
    const AcDbObjectIdArray lines = LineDrawing(n);
    TheCorvaneVars(AcDb::kForWrite)->SetGroupMode(0, true);
    AcadDb* adb = TheAcadDb();
    ActionWorkListRemovePoly action;
    InputData record;
    const AcGePoint3d top = GridTop(n) + AcGeVector3d(20, 0, 0);
    for (auto _ : state) {
        state.PauseTiming();
        adb->ClearWorkList(false);
        adb->AddToWorkList(&lines);
        for (const AcGePoint3d& p : {AcGePoint3d(-1, -1, 0), AcGePoint3d(top.x, -1, 0), top,
                                     AcGePoint3d(-1, top.y, 0), AcGePoint3d(-1, top.y, 0)})
            record.m_points->append(p);
        state.ResumeTiming();
        action.Perform(&record);
    }
    if (adb->NumWorkListEntities() != 0) state.SkipWithError("lines left in the list");
    state.SetItemsProcessed(state.iterations() * n);
    state.SetComplexityN(n);
    acDocManager->closeAll();
}

void BM_BoxCut(benchmark::State& state) {
    if (!benchhost::Ready(benchhost::Modules::Engine)) {
        state.SkipWithError("host not ready");
        return;
    }
    const int n = static_cast<int>(state.range(0));
    // Upright lines side by side from y = 0: every second one reaches above
    // the window's top edge at y = 10 and leaves its inside piece.
    benchhost::NewDrawing(n, [](int i) {
        const double x = 0.1 * i;
        return new AcDbLine(AcGePoint3d(x, 0, 0), AcGePoint3d(x, i % 2 ? 20.0 : 5.0, 0));
    });
    AcadDb* adb = TheAcadDb();
    ActionBoxCut action;
    const double right = 0.1 * n + 1;
    AcGePoint3dArray polygon;
    for (const AcGePoint3d& p : {AcGePoint3d(-1, -1, 0), AcGePoint3d(right, -1, 0), AcGePoint3d(right, 10, 0),
                                 AcGePoint3d(-1, 10, 0)})
        polygon.append(p);
    int listed = n;
    for (auto _ : state) {
        action.CutOut(polygon);
        state.PauseTiming();
        listed = std::min(listed, adb->NumWorkListEntities());
        adb->ClearWorkList(false);
        state.ResumeTiming();
    }
    if (listed != n) state.SkipWithError(("not every line cut: " + std::to_string(listed)).c_str());
    state.SetItemsProcessed(state.iterations() * n);
    state.SetComplexityN(n);
    acDocManager->closeAll();
}

BENCHMARK(BM_WindowAddGroups)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);
BENCHMARK(BM_PolygonRemove)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);
BENCHMARK(BM_BoxCut)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

} // namespace
