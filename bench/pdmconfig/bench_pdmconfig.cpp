// Reading the PDM double's configuration: each record key and each field name
// is looked up in a hash, so the time grows with the lines, not with the
// lines times the records (or fields) before them.

#include <benchmark/benchmark.h>

#include <string>

#include "pdm/PdmDouble.h"

namespace {

std::string Records(int count) {
    std::string text = "version 600\n";
    for (int i = 0; i < count; ++i)
        text += "record r" + std::to_string(i) + "\nfield FILE_NAME = C:\\vault\\r" + std::to_string(i) +
                ".dwg\n";
    return text;
}

std::string Fields(int count) {
    std::string text = "record one\n";
    for (int i = 0; i < count; ++i)
        text += "field F" + std::to_string(i) + " = " + std::to_string(i) + "\n";
    return text;
}

// Reads the configuration text that `make` gives for the benchmark's count.
void Read(benchmark::State& state, std::string (*make)(int)) {
    const std::string text = make(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        pdm::Config config = pdm::DefaultConfig();
        std::string error;
        if (!pdm::ReadConfig(text, config, error)) state.SkipWithError(error.c_str());
        benchmark::DoNotOptimize(config.records.size());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK_CAPTURE(Read, Records, Records)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Read, Fields, Fields)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
