// Save + reopen and DXF export of drawings of 10k, 100k and 1M entities
// (half lines, half circles).

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>

#include "db/AcDbCircle.h"
#include "db/AcDbDatabase.h"
#include "db/AcDbLine.h"
#include "db/AcDbSymbolTable.h"

namespace {

std::unique_ptr<AcDbDatabase> makeDrawing(long n) {
    auto db = std::make_unique<AcDbDatabase>(true);
    db->disableUndoRecording(true);
    AcDbBlockTableRecord* ms = nullptr;
    acdbOpenObject(ms, db->modelSpaceId(), AcDb::kForWrite);
    for (long i = 0; i < n; ++i) {
        double x = static_cast<double>(i % 1000), y = static_cast<double>(i / 1000);
        AcDbEntity* e =
            (i % 2 == 0)
                ? static_cast<AcDbEntity*>(
                      new AcDbLine(AcGePoint3d(x, y, 0), AcGePoint3d(x + 0.5, y + 0.25, 0)))
                : static_cast<AcDbEntity*>(new AcDbCircle(AcGePoint3d(x, y, 0), AcGeVector3d(0, 0, 1), 0.3));
        ms->appendAcDbEntity(e);
        e->close();
    }
    ms->close();
    db->disableUndoRecording(false);
    return db;
}

// Resident memory of the process in bytes: now ("VmRSS") or its peak
// ("VmHWM"), which resetPeak starts again from the present.
double residentBytes(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0) return std::stod(line.substr(line.find(':') + 1)) * 1024.0;
    return 0;
}
void resetPeak() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

std::wstring tempPath(const char* ext) {
    auto p = std::filesystem::temp_directory_path() / ("bench_dwg_" + std::to_string(::getpid()) + ext);
    return p.wstring();
}

void BM_BuildDrawing(benchmark::State& state) {
    for (auto _ : state) {
        auto db = makeDrawing(state.range(0));
        benchmark::DoNotOptimize(db.get());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_SaveAndReopen(benchmark::State& state) {
    auto db = makeDrawing(state.range(0));
    std::wstring path = tempPath(".dwg");
    size_t bytes = 0;
    for (auto _ : state) {
        if (db->saveAs(path.c_str(), false) != Acad::eOk) state.SkipWithError("save failed");
        AcDbDatabase reopened(false);
        if (reopened.readDwgFile(path.c_str()) != Acad::eOk) state.SkipWithError("reopen failed");
        bytes = std::filesystem::file_size(path);
    }
    state.counters["file_MB"] = static_cast<double>(bytes) / 1e6;
    state.SetItemsProcessed(state.iterations() * state.range(0));
    std::filesystem::remove(path);
}

void BM_Save(benchmark::State& state) {
    auto db = makeDrawing(state.range(0));
    std::wstring path = tempPath(".dwg");
    for (auto _ : state)
        if (db->saveAs(path.c_str(), false) != Acad::eOk) state.SkipWithError("save failed");
    state.SetItemsProcessed(state.iterations() * state.range(0));
    std::filesystem::remove(path);
}

void BM_DxfOut(benchmark::State& state) {
    auto db = makeDrawing(state.range(0));
    std::wstring path = tempPath(".dxf");
    size_t bytes = 0;
    resetPeak();
    const double before = residentBytes("VmRSS:");
    for (auto _ : state) {
        if (db->dxfOut(path.c_str()) != Acad::eOk) state.SkipWithError("DXF export failed");
        bytes = std::filesystem::file_size(path);
    }
    state.counters["file_MB"] = static_cast<double>(bytes) / 1e6;
    // What the export needs beyond the drawing, against the file it writes.
    state.counters["peak_per_file"] = (residentBytes("VmHWM:") - before) / static_cast<double>(bytes);
    state.SetItemsProcessed(state.iterations() * state.range(0));
    std::filesystem::remove(path);
}

} // namespace

BENCHMARK(BM_BuildDrawing)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Save)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveAndReopen)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DxfOut)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
