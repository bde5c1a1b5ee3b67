// The construction actions in large drawings.
// BM_FinishedLine: one line as LineChart makes it (the jig appends it at the
// first point, the second point comes, ActionLine finishes it, then the
// chart machine's four dimension passes and the graphics flush) in drawings
// of 10k and 1M other entities: the time must not grow with the drawing.
// BM_LineFromXLine: the stretch of a picked construction line between its
// neighbouring crossings, among 1k and 10k construction lines that all cross
// it: the time grows linearly with their number.
#include <benchmark/benchmark.h>

#include "BenchHost.h"
#include "cvacaddb/CvAccessors.h"
#include "cvacaddb/DimReactorPasses.h"
#include "cvacaddb/GroupManager.h"
#include "engine/construct/ConstructCharts.h"
#include "engine/core/InputData.h"
#include "engine/input/JigLines.h"
#include "db/AcDbDatabase.h"
#include "db/AcDbLine.h"
#include "db/AcDbTransactionManager.h"
#include "db/AcDbXline.h"
#include "ed/AcApDocManager.h"

namespace {

void DrawingOfLines(int n) {
    static int current = -1;
    if (current == n && n >= 1000000) return;
    benchhost::NewDrawing(
        n, [](int i) { return new AcDbLine(AcGePoint3d(0, i, 0), AcGePoint3d(10, i + 1, 0)); });
    current = n;
}

void AfterAction() {
    ExecuteEntDimReactors();
    ExecuteDimEntReactors();
    ExecuteContDimReactors();
    ExecuteNCDimReactors();
    if (AcDbTransactionManager* tm = acDocManager->curDocument()->transactionManager()) {
        tm->queueForGraphicsFlush();
        tm->flushGraphics();
    }
}

void BM_FinishedLine(benchmark::State& state) {
    if (!benchhost::Ready(benchhost::Modules::Engine)) {
        state.SkipWithError("host not ready");
        return;
    }
    DrawingOfLines(static_cast<int>(state.range(0)));
    InputData record;
    ActionLine action;
    double t = 0;
    for (auto _ : state) {
        JigLine jig;
        record.m_points->append(AcGePoint3d(-50, t, 0));
        if (!jig.Start(&record)) {
            state.SkipWithError("the jig did not start");
            return;
        }
        record.m_points->append(AcGePoint3d(-20, t + 5, 0));
        action.Perform(&record);
        AfterAction();
        jig.End();
        // The next request puts the new line into the actual group.
        TheGroupMgr()->ClearNewEntities();
        t += 1;
    }
    state.counters["entities"] = static_cast<double>(state.range(0));
}

void BM_LineFromXLine(benchmark::State& state) {
    if (!benchhost::Ready(benchhost::Modules::Engine)) {
        state.SkipWithError("host not ready");
        return;
    }
    const int n = static_cast<int>(state.range(0));
    // The picked one along X, the others across it every 10 units.
    benchhost::NewDrawing(n, [](int i) {
        auto* xline = new AcDbXline;
        xline->setBasePoint(AcGePoint3d(i == 0 ? 0 : 10.0 * i, 0, 0));
        xline->setUnitDir(i == 0 ? AcGeVector3d::kXAxis : AcGeVector3d(0.3, 1, 0));
        return xline;
    });
    InputData record;
    ActionLineFromXLine action;
    for (auto _ : state) {
        record.m_points->append(AcGePoint3d(n * 5.0 + 3, 0, 0));
        benchmark::DoNotOptimize(action.Perform(&record));
        record.ResetAll();
    }
    state.counters["xlines"] = static_cast<double>(n);
    state.SetComplexityN(n);
}

BENCHMARK(BM_FinishedLine)->Arg(10000)->Arg(1000000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LineFromXLine)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

} // namespace
