// Loading generated Tarvix drawings of 10k, 100k and 1M elements of every
// kind in stated shares (see TvxBenchDrawing.h). Warm runs load again and
// again in this process; cold runs load once in a fresh child process (see
// ChildRun.h) and report cpu_s, the peak resident set above the start
// (peak_MB), that peak against the file (peak_file) and per element read
// (peak_per_element, bytes); a drawing of lines only gives the bytes per line
// element.
#include "ChildRun.h"
#include "TvxBenchDrawing.h"
#include "tvx/ISGeomModel.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

void BM_LoadTarvixWarm(benchmark::State& state) {
    benchchild::KeepFreedMemory();
    const std::vector<std::uint8_t>& bytes = benchtvx::Drawing(static_cast<int>(state.range(0)));
    {
        ISGeomModel warmUp;
        warmUp.Load(bytes);
    }
    for (auto _ : state) {
        ISGeomModel model;
        int result = model.Load(bytes);
        if (result != 0) state.SkipWithError("load failed");
        benchmark::DoNotOptimize(model.recordCount);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(bytes.size()));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// One cold load of `bytes`, with its figures; peak_per_element is the
// highest resident set above the start per element read, in bytes.
void LoadCold(benchmark::State& state, const std::vector<std::uint8_t>& bytes) {
    benchchild::Figures f;
    for (auto _ : state) {
        f = benchchild::Run([&] {
            auto* model = new ISGeomModel; // kept to the end of the child
            return model->Load(bytes) == 0;
        });
        if (!f.ok) state.SkipWithError("load failed");
        state.SetIterationTime(f.cpuSeconds);
    }
    state.counters["cpu_s"] = f.cpuSeconds;
    state.counters["peak_MB"] = f.peakAbove() / 1e6;
    state.counters["peak_file"] = f.peakAbove() / static_cast<double>(bytes.size());
    state.counters["peak_per_element"] = f.peakAbove() / static_cast<double>(state.range(0));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_LoadTarvixCold(benchmark::State& state) {
    LoadCold(state, benchtvx::Drawing(static_cast<int>(state.range(0))));
}

// Lines only: the reader's bytes per line element.
void BM_LoadTarvixLinesCold(benchmark::State& state) {
    LoadCold(state, benchtvx::Lines(static_cast<int>(state.range(0))));
}

} // namespace

BENCHMARK(BM_LoadTarvixWarm)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadTarvixCold)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);
BENCHMARK(BM_LoadTarvixLinesCold)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);
