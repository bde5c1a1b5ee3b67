// Walks a drawing of n lines with first/next through the entity adapter; the
// items per second stay the same from 10 000 to 100 000 entities when the
// walk is linear (the complexity fit shows O(N)).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "db/AcDbDatabase.h"
#include "db/AcDbHostApplicationServices.h"
#include "db/AcDbLine.h"
#include "db/AcDbSymbolTable.h"
#include "ed/aced.h"
#include "kmdhost/CadSys.h"

namespace {

long gFilled = 0;

// Model space of the current drawing holds exactly n lines.
void Fill(long n) {
    AcDbDatabase* db = acdbHostApplicationServices()->workingDatabase();
    AcDbBlockTableRecord* ms = nullptr;
    acdbOpenObject(ms, db->modelSpaceId(), AcDb::kForWrite);
    for (long i = gFilled; i < n; ++i) {
        const double x = static_cast<double>(i % 1000), y = static_cast<double>(i / 1000);
        auto* line = new AcDbLine(AcGePoint3d(x, y, 0), AcGePoint3d(x + 0.5, y, 0));
        ms->appendAcDbEntity(line);
        line->close();
    }
    ms->close();
    gFilled = n;
}

void BM_WalkFirstNext(benchmark::State& state) {
    const long n = state.range(0);
    Fill(n);
    for (auto _ : state) {
        CadSysEntity e;
        long count = 0;
        for (int ok = e.First(); ok && count < n; ok = e.Next())
            ++count;
        benchmark::DoNotOptimize(count);
    }
    state.SetItemsProcessed(state.iterations() * n);
    state.SetComplexityN(n);
}
BENCHMARK(BM_WalkFirstNext)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

} // namespace

int main(int argc, char** argv) {
    // A stand-in machine of its own in the temporary folder.
    const std::filesystem::path root =
        std::filesystem::temp_directory_path() / ("bench_kmdwalk_" + std::to_string(::getpid()));
    std::filesystem::create_directories(root);
    setenv("CORVANE_ROOT", root.c_str(), 1);
    if (!acDocManager->newDocument()) return 1;
    acDocManager->curDocument()->database()->disableUndoRecording(true);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    acDocManager->closeAll();
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
    return 0;
}
