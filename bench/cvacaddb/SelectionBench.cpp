// Selection on large drawings, as the engine selects: a crossing box over
// the whole drawing cut to an actual group holding half of it, and the
// nearest-entity search sorting every selected entity by distance. 10k and
// 100k entities: the time should grow with the count, not its square.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "BenchHost.h"
#include "cvacaddb/CorvaneVars.h"
#include "cvacaddb/CvAccessors.h"
#include "cvacaddb/GroupManager.h"
#include "cvacaddb/SelectionSet.h"
#include "db/AcDbDatabase.h"
#include "db/AcDbLine.h"
#include "db/AcDbSymbolTable.h"
#include "ed/AcApDocManager.h"

namespace {

// Appends lines, one a unit above the other from row first on, in pairs at
// the same distance from the left end.
void AppendLines(AcApDocument* doc, int first, int count) {
    AcDbBlockTableRecord* ms = nullptr;
    if (acdbOpenObject(ms, doc->database()->modelSpaceId(), AcDb::kForWrite) != Acad::eOk) return;
    for (int i = first; i < first + count; ++i) {
        auto* line = new AcDbLine(AcGePoint3d(0, i / 2, 0), AcGePoint3d(10, i / 2 + 1, 0));
        AcDbObjectId id;
        ms->appendAcDbEntity(id, line);
        line->close();
    }
    ms->close();
}

// A new drawing with grouping on and n lines; with halfInGroup the first
// half are the members of the group "Halb", which is the actual group.
void DrawingOfLines(int n, bool halfInGroup) {
    acDocManager->closeAll();
    AcApDocument* doc = acDocManager->newDocument();
    TheCorvaneVars(AcDb::kForWrite, doc)->SetGroupMode(1, true);
    GroupManager* gm = TheGroupMgr(doc);
    if (halfInGroup) gm->CreateNewGroup(L"Halb", nullptr, false);
    gm->ClearNewEntities();
    AppendLines(doc, 0, n / 2);
    if (halfInGroup) gm->AddNewEntitiesToActualGroup(false);
    AppendLines(doc, n / 2, n - n / 2);
    gm->ClearNewEntities();
}

void BM_SelectByBoxWithGroupCut(benchmark::State& state) {
    if (!benchhost::Ready(benchhost::Modules::DrawingAccess)) {
        state.SkipWithError("no host");
        return;
    }
    const int n = static_cast<int>(state.range(0));
    DrawingOfLines(n, true);
    int kept = 0;
    for (auto _ : state) {
        SelectionSet sel;
        sel.SelectByBox(AcGePoint3d(-1, -1, 0), AcGePoint3d(11, n, 0));
        kept = sel.GetNumEntities();
        benchmark::DoNotOptimize(kept);
    }
    if (kept != n / 2) state.SkipWithError("the cut kept the wrong entities");
    state.SetItemsProcessed(state.iterations() * n);
}

void BM_GetClosestEntitySorted(benchmark::State& state) {
    if (!benchhost::Ready(benchhost::Modules::DrawingAccess)) {
        state.SkipWithError("no host");
        return;
    }
    const int n = static_cast<int>(state.range(0));
    DrawingOfLines(n, false);
    SelectionSet sel;
    if (sel.SelectByFilterOnly() != RTNORM || sel.GetNumEntities() != n) {
        state.SkipWithError("selection failed");
        return;
    }
    AcDbObjectIdArray sorted;
    for (auto _ : state) {
        benchmark::DoNotOptimize(sel.GetClosestEntity(AcGePoint3d(-5, n / 3, 0), &sorted));
    }
    if (sorted.length() != n) state.SkipWithError("entities left out");
    state.SetItemsProcessed(state.iterations() * n);
}

BENCHMARK(BM_SelectByBoxWithGroupCut)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GetClosestEntitySorted)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace
