// The drag of a large selection: Sampler::Drag builds the set of the
// record's ids (each entity and its layer looked at), runs the drag with one
// cursor pick, and frees everything again. 1k, 10k and 100k ids: the time
// should grow with the count, not its square.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "BenchHost.h"
#include "engine/core/InputData.h"
#include "engine/input/Sampler.h"
#include "db/AcDbDatabase.h"
#include "db/AcDbLine.h"
#include "db/AcDbSymbolTable.h"
#include "ed/AcApDocManager.h"
#include "ed/EdSession.h"
#include "ed/InputSource.h"

namespace {

// A new drawing with n lines; their ids go into the record.
void DrawingOfLines(int n, InputData& record) {
    *record.m_ids = benchhost::NewDrawing(
        n, [](int i) { return new AcDbLine(AcGePoint3d(0, i, 0), AcGePoint3d(10, i + 1, 0)); });
}

void BM_SamplerDrag(benchmark::State& state) {
    if (!benchhost::Ready(benchhost::Modules::Engine)) {
        state.SkipWithError("host not ready");
        return;
    }
    const int n = static_cast<int>(state.range(0));
    auto* record = new InputData;
    DrawingOfLines(n, *record);
    record->m_points->append(AcGePoint3d(0, 0, 0));
    SamplerMoveEntities sampler;
    sampler.m_dragEntities = 1;
    sampler.SetInput(record, L"mb2", L"\nZielpunkt: ");
    for (auto _ : state) {
        ed::QueueInput input;
        input.push(L"5,5");
        ed::session().pushInput(&input);
        benchmark::DoNotOptimize(sampler.Drag());
        ed::session().popInput(&input);
        ed::session().clearTranscript();
    }
    state.SetComplexityN(n);
    state.counters["ids"] = n;
    delete record;
}
BENCHMARK(BM_SamplerDrag)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity();

// The entity-picking half (an ActionSelEntity pick that highlights a record
// of 100k ids) is bench_engine_select.

} // namespace
