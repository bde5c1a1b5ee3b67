// The editor reactor on large drawings: COPY (a deep clone in model space)
// and WBLOCK (a block write to a new drawing) of n lines in 100 groups with
// group mode 1, so that the groups, their member lists and the settings go
// along; and the end of an ordinary command on an idle drawing of n lines,
// which must not depend on n.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "BenchHost.h"
#include "cvacaddb/CorvaneVars.h"
#include "cvacaddb/CvAccessors.h"
#include "cvacaddb/EditorReactor.h"
#include "cvacaddb/GroupManager.h"
#include "db/AcDbDatabase.h"
#include "db/AcDbIdMapping.h"
#include "db/AcDbLine.h"
#include "db/AcDbSymbolTable.h"
#include "ed/AcApDocManager.h"

namespace {

constexpr int kGroups = 100;

// A new current drawing with n lines; with groups, the lines fill 100 groups
// below the root and group mode is 1.
AcDbObjectIdArray NewDrawing(int n, bool grouped) {
    AcDbObjectIdArray ids = benchhost::NewDrawing(
        n, [](int i) { return new AcDbLine(AcGePoint3d(0, i, 0), AcGePoint3d(10, i, 0)); });
    AcApDocument* doc = acDocManager->curDocument();
    GroupManager* gm = TheGroupMgr(doc);
    gm->ClearNewEntities();
    if (!grouped) return ids;
    TheCorvaneVars(AcDb::kForWrite, doc)->SetGroupMode(1, true);
    const int size = (ids.length() + kGroups - 1) / kGroups;
    for (int g = 0; g < kGroups; ++g) {
        const std::wstring name = L"G" + std::to_wstring(g);
        if (gm->CreateNewGroup(name.c_str(), nullptr, false) != Acad::eOk) continue;
        const AcDbObjectId group = gm->GetActualGroupDictId();
        gm->SetRootGroup(false);
        AcDbObjectIdArray members;
        for (int i = g * size; i < ids.length() && i < (g + 1) * size; ++i)
            members.append(ids[i]);
        gm->AssignEntitiesToGroup(members, group);
    }
    return ids;
}

void BM_CopyGroupedEntities(benchmark::State& state) {
    if (!benchhost::Ready(benchhost::Modules::DrawingAccess)) {
        state.SkipWithError("cvacaddb24 did not load");
        return;
    }
    const int n = static_cast<int>(state.range(0));
    // Second argument 0: the host's clone alone (the reactor stands aside),
    // the floor of the scaling.
    EditorReactor::TheEditorReactor()->SetDeepCloneOn(state.range(1) != 0);
    for (auto _ : state) {
        state.PauseTiming();
        const AcDbObjectIdArray ids = NewDrawing(n, true);
        AcDbDatabase* db = acDocManager->curDocument()->database();
        state.ResumeTiming();
        AcDbIdMapping map;
        db->deepCloneObjects(ids, db->modelSpaceId(), map);
        benchmark::DoNotOptimize(map.numPairs());
    }
    EditorReactor::TheEditorReactor()->SetDeepCloneOn(true);
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_CopyGroupedEntities)
    ->ArgsProduct({{10000, 100000}, {1, 0}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

void BM_WblockGroupedEntities(benchmark::State& state) {
    if (!benchhost::Ready(benchhost::Modules::DrawingAccess)) {
        state.SkipWithError("cvacaddb24 did not load");
        return;
    }
    const int n = static_cast<int>(state.range(0));
    const AcDbObjectIdArray ids = NewDrawing(n, true);
    AcDbDatabase* db = acDocManager->curDocument()->database();
    EditorReactor::TheEditorReactor()->SetDeepCloneOn(state.range(1) != 0);
    for (auto _ : state) {
        AcDbDatabase* out = nullptr;
        db->wblock(out, ids, AcGePoint3d::kOrigin);
        state.PauseTiming();
        delete out;
        state.ResumeTiming();
    }
    EditorReactor::TheEditorReactor()->SetDeepCloneOn(true);
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_WblockGroupedEntities)
    ->ArgsProduct({{10000, 100000}, {1, 0}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// The reactor's share of an ordinary command on an idle drawing: start and
// end of LINE with nothing queued.
void BM_CommandEndOnIdleDrawing(benchmark::State& state) {
    if (!benchhost::Ready(benchhost::Modules::DrawingAccess)) {
        state.SkipWithError("cvacaddb24 did not load");
        return;
    }
    NewDrawing(static_cast<int>(state.range(0)), false);
    EditorReactor* reactor = EditorReactor::TheEditorReactor();
    for (auto _ : state) {
        reactor->commandWillStart(L"LINE");
        reactor->commandEnded(L"LINE");
    }
}
BENCHMARK(BM_CommandEndOnIdleDrawing)->Arg(0)->Arg(100000)->Unit(benchmark::kMicrosecond);

} // namespace
