// The work list and the actual-group display on large drawings: n ids added
// to and removed from the work list in 100 batches each (every removal
// unhighlights what is left, as the engine's work-list commands do), and the
// actual group (a tenth of the drawing) hidden and shown again. A baseline
// opens every entity as often as the work-list case does: at 100k entities
// the objects no longer fit the caches, which sets the floor of the scaling.
#include <benchmark/benchmark.h>

#include <vector>

#include "BenchHost.h"
#include "cvacaddb/AcadDb.h"
#include "cvacaddb/CorvaneVars.h"
#include "cvacaddb/CvAccessors.h"
#include "cvacaddb/GroupManager.h"
#include "db/AcDbDatabase.h"
#include "db/AcDbEntity.h"
#include "db/AcDbLine.h"
#include "db/AcDbSymbolTable.h"
#include "ed/AcApDocManager.h"

namespace {

constexpr int kBatches = 100;

// A new current drawing with n lines in model space.
AcDbObjectIdArray NewDrawing(int n) {
    AcDbObjectIdArray ids = benchhost::NewDrawing(
        n, [](int i) { return new AcDbLine(AcGePoint3d(0, i, 0), AcGePoint3d(10, i, 0)); });
    AcApDocument* doc = acDocManager->curDocument();
    TheGroupMgr(doc)->ClearNewEntities();
    return ids;
}

std::vector<AcDbObjectIdArray> Batches(const AcDbObjectIdArray& ids) {
    // Consecutive slices, as windows over a drawing select them.
    std::vector<AcDbObjectIdArray> out(kBatches);
    const int size = (ids.length() + kBatches - 1) / kBatches;
    for (int i = 0; i < ids.length(); ++i)
        out[static_cast<size_t>(i / size)].append(ids[i]);
    return out;
}

void BM_WorkListAddRemove(benchmark::State& state) {
    if (!benchhost::Ready(benchhost::Modules::DrawingAccess)) {
        state.SkipWithError("cvacaddb24 not loaded");
        return;
    }
    const int n = static_cast<int>(state.range(0));
    const auto batches = Batches(NewDrawing(n));
    AcadDb* adb = TheAcadDb(nullptr);
    for (auto _ : state) {
        for (const auto& batch : batches)
            adb->AddToWorkList(&batch);
        for (const auto& batch : batches)
            adb->RemoveFromWorkList(&batch);
        if (adb->NumWorkListEntities() != 0) state.SkipWithError("work list not emptied");
    }
    state.SetItemsProcessed(state.iterations() * n);
}

void BM_SetEntityColorHideThenShow(benchmark::State& state) {
    if (!benchhost::Ready(benchhost::Modules::DrawingAccess)) {
        state.SkipWithError("cvacaddb24 not loaded");
        return;
    }
    const int n = static_cast<int>(state.range(0));
    const AcDbObjectIdArray ids = NewDrawing(n);
    GroupManager* gm = TheGroupMgr(nullptr);
    gm->CreateNewGroup(L"Actual", nullptr, false);
    AcDbObjectIdArray members;
    for (int i = 0; i < n / 10; ++i)
        members.append(ids[i]);
    gm->AssignEntitiesToGroup(members, AcDbObjectId());
    AcadDb* adb = TheAcadDb(nullptr);
    for (auto _ : state) {
        adb->SetEntityColor(2);
        adb->SetEntityColor(0);
    }
    state.SetItemsProcessed(state.iterations() * n);
}

BENCHMARK(BM_WorkListAddRemove)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SetEntityColorHideThenShow)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The floor under both: every entity of the drawing opened for read and
// closed, as often as the work-list case opens them (50 times each).
void BM_OpenEveryEntityBaseline(benchmark::State& state) {
    if (!benchhost::Ready(benchhost::Modules::DrawingAccess)) {
        state.SkipWithError("cvacaddb24 not loaded");
        return;
    }
    const int n = static_cast<int>(state.range(0));
    const AcDbObjectIdArray ids = NewDrawing(n);
    for (auto _ : state) {
        for (int round = 0; round < kBatches / 2; ++round) {
            for (const AcDbObjectId& id : ids) {
                AcDbEntity* ent = nullptr;
                if (acdbOpenObject(ent, id, AcDb::kForRead) != Acad::eOk) continue;
                ent->unhighlight();
                ent->close();
            }
        }
    }
    state.SetItemsProcessed(state.iterations() * n);
}

BENCHMARK(BM_OpenEveryEntityBaseline)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace
