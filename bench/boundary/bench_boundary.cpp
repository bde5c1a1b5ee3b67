// Boundary tracing around a point inside a small square in drawings of 10k
// and 100k curves, most of them far away (lines and circles on a grid): only
// the curves near the point should go into the arrangement.

#include <benchmark/benchmark.h>

#include <memory>

#include "db/AcDbCircle.h"
#include "db/AcDbDatabase.h"
#include "db/AcDbLine.h"
#include "db/AcDbSymbolTable.h"
#include "db/Boundary.h"

namespace {

std::unique_ptr<AcDbDatabase> makeDrawing(long n) {
    auto db = std::make_unique<AcDbDatabase>(true);
    db->disableUndoRecording(true);
    AcDbBlockTableRecord* ms = nullptr;
    acdbOpenObject(ms, db->modelSpaceId(), AcDb::kForWrite);
    auto add = [&](AcDbEntity* e) {
        ms->appendAcDbEntity(e);
        e->close();
    };
    const AcGePoint3d corners[] = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}};
    for (int i = 0; i < 4; ++i)
        add(new AcDbLine(corners[i], corners[(i + 1) % 4]));
    for (long i = 4; i < n; ++i) {
        const double x = 100.0 + static_cast<double>(i % 1000) * 3.0, y = static_cast<double>(i / 1000) * 3.0;
        if (i % 2 == 0)
            add(new AcDbLine(AcGePoint3d(x, y, 0), AcGePoint3d(x + 2.0, y + 1.0, 0)));
        else
            add(new AcDbCircle(AcGePoint3d(x, y, 0), AcGeVector3d(0, 0, 1), 1.0));
    }
    ms->close();
    db->disableUndoRecording(false);
    return db;
}

void BM_TraceBoundary(benchmark::State& state) {
    auto db = makeDrawing(state.range(0));
    cvdb::BoundaryStats stats;
    for (auto _ : state) {
        cvdb::Boundary b;
        stats = cvdb::BoundaryStats();
        const cvdb::BoundaryStatus s =
            cvdb::traceBoundary(db->modelSpaceId(), AcGePoint2d(5, 5), true, b, &stats);
        if (s != cvdb::BoundaryStatus::kFound) state.SkipWithError("no boundary");
        benchmark::DoNotOptimize(b.outer.area);
    }
    state.counters["examined"] = static_cast<double>(stats.curvesExamined);
    state.counters["passes"] = stats.passes;
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_TraceBoundary)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity();

// A point outside every loop: the search widens until it has seen the whole
// drawing, which is the slow path (every curve goes into the arrangement).
void BM_TraceBoundaryMiss(benchmark::State& state) {
    auto db = makeDrawing(state.range(0));
    for (auto _ : state) {
        cvdb::Boundary b;
        const cvdb::BoundaryStatus s = cvdb::traceBoundary(db->modelSpaceId(), AcGePoint2d(50, 5), true, b);
        if (s != cvdb::BoundaryStatus::kNone) state.SkipWithError("a boundary outside");
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_TraceBoundaryMiss)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity();

} // namespace

BENCHMARK_MAIN();
