// The direct-action services on large work lists, each request sent through
// the document's dispatcher as "CV" sends it.
//
// BM_RepeatTransform: "CV 1004 7" with the stored transform repeated three
// times, copying, on a work list of 1k, 10k and 100k lines (three copies of
// every line). The time should grow with the count, not its square.
// BM_UnitFactorUpdate: "CV 1006 29" (dimension unit metre) answered "Ja" on a
// drawing of 1k, 10k and 100k dimensions: every dimension gets the new unit
// factor and suffix and its picture remade. Time and memory (the drawing and
// its undo records included) should grow with the count.
// BM_UnitFactorUpdateCold: the same request once in a child process on
// memory it has never touched (its cpu_s includes the copy-on-write faults
// on the drawing the parent made); peak_per_dim and kept_per_dim are the bytes
// the request needs at most and keeps (its undo records) per dimension.
// (More requests of the services join here as their own benchmarks.)
#include <benchmark/benchmark.h>

#include "BenchHost.h"
#include "ChildRun.h"
#include "engine/core/AcApdrafterDocManagerReactor.h"
#include "cvacaddb/AcadDb.h"
#include "engine/core/CommandDispatcher.h"
#include "cvacaddb/CorvaneVars.h"
#include "cvacaddb/CvAccessors.h"
#include "db/AcDbDatabase.h"
#include "db/AcDbLine.h"
#include "db/AcDbRotatedDimension.h"
#include "db/AcDbSymbolTable.h"
#include "ed/AcApDocManager.h"
#include "ed/EdSession.h"
#include "ed/InputSource.h"

namespace {

// A new drawing with n short lines, ten units apart, all in the work list.
bool DrawingWithWorkList(int n) {
    const AcDbObjectIdArray ids = benchhost::NewDrawing(
        n, [](int i) { return new AcDbLine(AcGePoint3d(0, 10.0 * i, 0), AcGePoint3d(1, 10.0 * i, 0)); });
    if (ids.length() != n) return false;
    AcadDb* db = TheAcadDb();
    if (!db) return false;
    db->AddToWorkList(&ids);
    CorvaneVars* vars = TheCorvaneVars(AcDb::kForWrite);
    if (!vars) return false;
    vars->SetRepeatTransform(AcGeMatrix3d::translation(AcGeVector3d(5, 0, 0)), 1, 3, true);
    return db->NumWorkListEntities() == n;
}

int ModelSpaceCount() {
    AcDbBlockTableRecord* ms = nullptr;
    if (acdbOpenObject(ms, acDocManager->curDocument()->database()->modelSpaceId(), AcDb::kForRead) !=
        Acad::eOk)
        return -1;
    int count = 0;
    AcDbBlockTableRecordIterator* it = nullptr;
    ms->newIterator(it);
    for (; !it->done(); it->step())
        ++count;
    delete it;
    ms->close();
    return count;
}

void BM_RepeatTransform(benchmark::State& state) {
    if (!benchhost::Ready(benchhost::Modules::Engine)) {
        state.SkipWithError("host not ready");
        return;
    }
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        const bool made = DrawingWithWorkList(n);
        CommandDispatcher* dispatcher = AcApdrafterDocManagerReactor::Instance()->GetCurrentDispatcher();
        state.ResumeTiming();
        if (!made || !dispatcher) {
            state.SkipWithError("drawing not made");
            break;
        }
        dispatcher->Dispatch(1004, 7, L"arg");
        state.PauseTiming();
        const bool copied = ModelSpaceCount() == 4 * n;
        state.ResumeTiming();
        if (!copied) {
            state.SkipWithError("not three copies of each line");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * n);
    acDocManager->closeAll();
}

BENCHMARK(BM_RepeatTransform)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// A new drawing with n rotated dimensions, ten units apart.
bool DrawingWithDimensions(int n) {
    return benchhost::NewDrawing(n, [](int i) {
               return new AcDbRotatedDimension(0.0, AcGePoint3d(0, 10.0 * i, 0), AcGePoint3d(20, 10.0 * i, 0),
                                               AcGePoint3d(10, 10.0 * i + 5, 0), L"", AcDbObjectId());
           }).length() == n;
}

void BM_UnitFactorUpdate(benchmark::State& state) {
    if (!benchhost::Ready(benchhost::Modules::Engine)) {
        state.SkipWithError("host not ready");
        return;
    }
    const int n = static_cast<int>(state.range(0));
    ed::QueueInput input;
    ed::session().pushInput(&input);
    for (auto _ : state) {
        state.PauseTiming();
        const bool made = DrawingWithDimensions(n);
        CommandDispatcher* dispatcher = AcApdrafterDocManagerReactor::Instance()->GetCurrentDispatcher();
        input.push(L"Ja");
        state.ResumeTiming();
        if (!made || !dispatcher) {
            state.SkipWithError("drawing not made");
            break;
        }
        dispatcher->Dispatch(1006, 29, L"arg");
        state.PauseTiming();
        const bool answered =
            input.remaining() == 0 && acDocManager->curDocument()->database()->dimlfac() == 0.001;
        state.ResumeTiming();
        if (!answered) {
            state.SkipWithError("the question was not asked or the factor not set");
            break;
        }
    }
    ed::session().popInput(&input);
    state.SetItemsProcessed(state.iterations() * n);
    acDocManager->closeAll();
}

BENCHMARK(BM_UnitFactorUpdate)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_UnitFactorUpdateCold(benchmark::State& state) {
    if (!benchhost::Ready(benchhost::Modules::Engine)) {
        state.SkipWithError("host not ready");
        return;
    }
    const int n = static_cast<int>(state.range(0));
    ed::QueueInput input;
    ed::session().pushInput(&input);
    benchchild::Figures f;
    for (auto _ : state) {
        state.PauseTiming();
        const bool made = DrawingWithDimensions(n);
        CommandDispatcher* dispatcher = AcApdrafterDocManagerReactor::Instance()->GetCurrentDispatcher();
        state.ResumeTiming();
        if (!made || !dispatcher) {
            state.SkipWithError("drawing not made");
            break;
        }
        f = benchchild::Run([&] {
            input.push(L"Ja");
            dispatcher->Dispatch(1006, 29, L"arg");
            return input.remaining() == 0 && acDocManager->curDocument()->database()->dimlfac() == 0.001;
        });
        if (!f.ok) {
            state.SkipWithError("the question was not asked or the factor not set");
            break;
        }
        state.SetIterationTime(f.cpuSeconds);
    }
    ed::session().popInput(&input);
    state.counters["cpu_s"] = f.cpuSeconds;
    state.counters["peak_per_dim"] = f.peakAbove() / n;
    state.counters["kept_per_dim"] = f.keptAbove() / n;
    state.SetItemsProcessed(state.iterations() * n);
    acDocManager->closeAll();
}

BENCHMARK(BM_UnitFactorUpdateCold)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1);

} // namespace
