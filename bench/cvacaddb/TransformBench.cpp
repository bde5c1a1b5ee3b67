// Copying grouped entities as the engine's copy command does: n lines in
// groups of 100 below the root, copied by TransformEntities with a
// translation in group mode, so that every copy is asked for its group, the
// copied groups are registered once and the copies leave the new entities.
// The copies become the selection (CopyMode 1). Between the rounds the copies
// are erased with the timer stopped, so every round copies the same drawing.
#include <benchmark/benchmark.h>

#include <string>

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

constexpr int kGroupSize = 100;

// A new current drawing with n lines in groups of kGroupSize.
AcDbObjectIdArray GroupedDrawing(int n) {
    AcDbObjectIdArray ids = benchhost::NewDrawing(
        n, [](int i) { return new AcDbLine(AcGePoint3d(0, i, 0), AcGePoint3d(10, i, 0)); });
    AcApDocument* doc = acDocManager->curDocument();
    GroupManager* gm = TheGroupMgr(doc);
    for (int first = 0; first < ids.length(); first += kGroupSize) {
        const std::wstring name = L"G" + std::to_wstring(first / kGroupSize);
        gm->CreateNewGroup(name.c_str(), nullptr, false);
        AcDbObjectIdArray members;
        for (int i = first; i < first + kGroupSize && i < ids.length(); ++i)
            members.append(ids[i]);
        gm->AssignEntitiesToGroup(members, AcDbObjectId());
        gm->SetRootGroup(false);
    }
    gm->ClearNewEntities();
    CorvaneVars* vars = TheCorvaneVars(AcDb::kForWrite, doc);
    vars->SetGroupMode(1, false);
    vars->SetCopyMode(1, true);
    return ids;
}

void BM_TransformEntitiesCopyGrouped(benchmark::State& state) {
    if (!benchhost::Ready(benchhost::Modules::DrawingAccess)) {
        state.SkipWithError("cvacaddb24 not loaded");
        return;
    }
    const int n = static_cast<int>(state.range(0));
    const AcDbObjectIdArray sources = GroupedDrawing(n);
    AcadDb* adb = TheAcadDb(nullptr);
    AcGeMatrix3d move = AcGeMatrix3d::translation(AcGeVector3d(0, n + 10.0, 0));
    for (auto _ : state) {
        AcDbObjectIdArray ids = sources;
        if (adb->TransformEntities(&ids, move, 1, 0) != Acad::eOk || ids.length() != n)
            state.SkipWithError("copies not made");
        state.PauseTiming();
        for (const AcDbObjectId& id : ids) {
            AcDbEntity* ent = nullptr;
            if (acdbOpenObject(ent, id, AcDb::kForWrite) != Acad::eOk) continue;
            ent->erase();
            ent->close();
        }
        TheGroupMgr(nullptr)->ClearNewEntities();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * n);
}

BENCHMARK(BM_TransformEntitiesCopyGrouped)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace
