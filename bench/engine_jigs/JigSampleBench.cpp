// One cursor sample of a construction jig: UpdatePreview moves the preview
// and the jig's world draw draws it, as the host's drag does at every cursor
// move. JigLine (one line), JigPolygon with POLYSIDES 1024 (1024 lines), the
// two-point dimension Jig2PointDim2 and the entity dimension JigEntityDim on
// a circle, each in drawings of 10k and 1M other entities: the time must not grow
// with the drawing. The counter "live_allocs" is the number of allocations
// (operator new, which this program replaces for the whole process) still
// alive after the samples, summed over all samples: it must stay 0;
// "allocs_per_sample" shows what a sample allocates meanwhile.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <new>

#include "BenchHost.h"
#include "engine/core/InputData.h"
#include "engine/input/JigDims.h"
#include "engine/input/JigLineEntities.h"
#include "engine/input/JigLines.h"
#include "db/AcDbCircle.h"
#include "db/AcDbDatabase.h"
#include "db/AcDbLine.h"
#include "db/AcDbSymbolTable.h"
#include "db/GiRecorder.h"
#include "ed/AcApDocManager.h"
#include "ed/EdSession.h"
#include "ed/aced.h"

namespace {
std::atomic<long long> g_liveAllocs{0};
std::atomic<long long> g_allocs{0};

// Kept out of line: inlined into a delete of a pointer that an inlined new
// gave, GCC takes the free for one of a mismatched allocation
// (-Wmismatched-new-delete), though both ends are these replacements.
[[gnu::noinline]] void CountedRelease(void* p) noexcept {
    std::free(p);
}
} // namespace

// Every allocation of the process, the host's and the modules' included,
// goes through these.
void* operator new(std::size_t n) {
    void* p = std::malloc(n ? n : 1);
    if (!p) throw std::bad_alloc();
    g_liveAllocs.fetch_add(1, std::memory_order_relaxed);
    g_allocs.fetch_add(1, std::memory_order_relaxed);
    return p;
}
void operator delete(void* p) noexcept {
    if (!p) return;
    g_liveAllocs.fetch_sub(1, std::memory_order_relaxed);
    CountedRelease(p);
}
void operator delete(void* p, std::size_t) noexcept {
    operator delete(p);
}

namespace {

// The current drawing holds n lines besides what the jigs made. A drawing of
// a million lines is kept while n stays (it takes a while to make); the
// small one is made new for every run, so that the previews of earlier runs
// do not add up in it.
void DrawingOfLines(int n) {
    static int current = -1;
    if (current == n && n >= 1000000) return;
    benchhost::NewDrawing(
        n, [](int i) { return new AcDbLine(AcGePoint3d(0, i, 0), AcGePoint3d(10, i + 1, 0)); });
    current = n;
}

// Samples the jig on a record that `fill` gives (by default the origin as
// the first point), with undo recording off as during the getter's drag.
void SampleJig(benchmark::State& state, JigEntity* jig, const std::function<void(InputData&)>& fill = {}) {
    InputData record;
    if (fill)
        fill(record);
    else
        record.m_points->append(AcGePoint3d(0, 0, 0));
    if (!jig->Start(&record)) {
        state.SkipWithError("the jig did not start");
        delete jig;
        return;
    }
    AcDbDatabase* db = acDocManager->curDocument()->database();
    db->disableUndoRecording(true);
    auto sample = [&](double t) {
        jig->UpdatePreview(AcGePoint3d(50 + t, 30 - t, 0));
        cvgi::WorldDraw world(true);
        jig->worldDraw(&world);
        benchmark::DoNotOptimize(world.primitives().data());
    };
    sample(0); // what the first sample sets up once is not the sample's cost
    long long live = 0;
    const long long allocsBefore = g_allocs.load(std::memory_order_relaxed);
    double t = 0;
    for (auto _ : state) {
        const long long before = g_liveAllocs.load(std::memory_order_relaxed);
        sample(t);
        live += g_liveAllocs.load(std::memory_order_relaxed) - before;
        t = t > 20 ? 0 : t + 0.25;
    }
    db->disableUndoRecording(false);
    jig->Cancel();
    jig->End();
    delete jig;
    state.counters["entities"] = static_cast<double>(state.range(0));
    state.counters["live_allocs"] = static_cast<double>(live);
    state.counters["allocs_per_sample"] =
        benchmark::Counter(static_cast<double>(g_allocs.load(std::memory_order_relaxed) - allocsBefore),
                           benchmark::Counter::kAvgIterations);
}

void BM_JigLineSample(benchmark::State& state) {
    if (!benchhost::Ready(benchhost::Modules::Engine)) {
        state.SkipWithError("host not ready");
        return;
    }
    DrawingOfLines(static_cast<int>(state.range(0)));
    SampleJig(state, new JigLine);
}

void BM_JigPolygonSample(benchmark::State& state) {
    if (!benchhost::Ready(benchhost::Modules::Engine)) {
        state.SkipWithError("host not ready");
        return;
    }
    DrawingOfLines(static_cast<int>(state.range(0)));
    resbuf sides{};
    sides.restype = RTSHORT;
    sides.resval.rint = 1024;
    acedSetVar(L"POLYSIDES", &sides);
    SampleJig(state, new JigPolygon);
}

void BM_Jig2PointDim2Sample(benchmark::State& state) {
    if (!benchhost::Ready(benchhost::Modules::Engine)) {
        state.SkipWithError("host not ready");
        return;
    }
    DrawingOfLines(static_cast<int>(state.range(0)));
    // Two measured points on nothing, as the dimension point getter leaves
    // them; the cursor stays above and between them, so the text stays
    // inside (the host remakes the block's parts when the text moves out).
    SampleJig(state, new Jig2PointDim2, [](InputData& record) {
        record.m_points->append(AcGePoint3d(0, 0, 0));
        record.m_points->append(AcGePoint3d(100, 0, 0));
        record.m_ids->append(AcDbObjectId());
        record.m_ids->append(AcDbObjectId());
    });
}

void BM_JigEntityDimCircleSample(benchmark::State& state) {
    if (!benchhost::Ready(benchhost::Modules::Engine)) {
        state.SkipWithError("host not ready");
        return;
    }
    DrawingOfLines(static_cast<int>(state.range(0)));
    AcDbObjectId circle;
    AcDbBlockTableRecord* space = nullptr;
    AcDbDatabase* db = acDocManager->curDocument()->database();
    if (acdbOpenObject(space, db->currentSpaceId(), AcDb::kForWrite) != Acad::eOk) {
        state.SkipWithError("no model space");
        return;
    }
    auto* made = new AcDbCircle(AcGePoint3d(-40, 0, 0), AcGeVector3d::kZAxis, 15);
    if (space->appendAcDbEntity(circle, made) == Acad::eOk)
        made->close();
    else
        delete made;
    space->close();
    SampleJig(state, new JigEntityDim, [circle](InputData& record) { record.m_ids->append(circle); });
}

// Both sizes of one jig after the other, so that each drawing is made once.
BENCHMARK(BM_JigLineSample)->Arg(10000)->Arg(1000000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_JigPolygonSample)->Arg(10000)->Arg(1000000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Jig2PointDim2Sample)->Arg(10000)->Arg(1000000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_JigEntityDimCircleSample)->Arg(10000)->Arg(1000000)->Unit(benchmark::kMicrosecond);

} // namespace
