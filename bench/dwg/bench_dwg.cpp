// Saving, opening and exporting drawings of 10k, 100k and 1M entities (half
// lines, half circles).
//
// Warm runs repeat the operation in this process, where memory freed by the
// round before is used again. Cold runs do it once in a fresh child process
// (see ChildRun.h); their counters say what the operation costs there:
//   cpu_s       user + system seconds of the operation (also the time shown),
//   x_read      those seconds against reading the same file through a 128 KiB
//               buffer in another fresh child, as `cat` does (open only),
//   peak_MB     the highest resident set above the start,
//   kept_MB     the resident set above the start that remains (the drawing
//               an open makes),
//   peak_kept   peak over kept (open), or
//   peak_file   peak over the file's size (save, DXF export).

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>

#include "ChildRun.h"
#include "db/AcDbCircle.h"
#include "db/AcDbDatabase.h"
#include "db/AcDbLine.h"
#include "db/AcDbSymbolTable.h"

namespace {

constexpr double kMB = 1e6;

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

std::filesystem::path tempPath(const char* what) {
    return std::filesystem::temp_directory_path() / ("bench_dwg_" + std::to_string(::getpid()) + what);
}

// The drawing of n entities saved once, for the open cases.
const std::filesystem::path& savedDrawing(long n) {
    static std::map<long, std::filesystem::path> files;
    auto found = files.find(n);
    if (found != files.end()) return found->second;
    // Appended piece by piece: GCC 12 warns falsely (-Wrestrict) on a literal + a temporary string.
    std::string name = "_";
    name += std::to_string(n);
    name += ".dwg";
    const auto path = tempPath(name.c_str());
    makeDrawing(n)->saveAs(path.wstring().c_str(), false);
    return files.emplace(n, path).first->second;
}

struct RemoveFiles {
    ~RemoveFiles() {
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator(std::filesystem::temp_directory_path(), ec))
            if (e.path().filename().string().rfind("bench_dwg_" + std::to_string(::getpid()), 0) == 0)
                std::filesystem::remove(e.path(), ec);
    }
} removeFiles;

void fileCounters(benchmark::State& state, const std::filesystem::path& path) {
    std::error_code ec;
    state.counters["file_MB"] = static_cast<double>(std::filesystem::file_size(path, ec)) / kMB;
}

void BM_BuildDrawing(benchmark::State& state) {
    for (auto _ : state) {
        auto db = makeDrawing(state.range(0));
        benchmark::DoNotOptimize(db.get());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_SaveWarm(benchmark::State& state) {
    benchchild::KeepFreedMemory();
    auto db = makeDrawing(state.range(0));
    const std::wstring path = tempPath(".dwg").wstring();
    db->saveAs(path.c_str(), false); // the round that warms the memory
    for (auto _ : state)
        if (db->saveAs(path.c_str(), false) != Acad::eOk) state.SkipWithError("save failed");
    fileCounters(state, path);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_SaveCold(benchmark::State& state) {
    auto db = makeDrawing(state.range(0));
    const auto path = tempPath(".dwg");
    benchchild::Figures f;
    for (auto _ : state) {
        f = benchchild::Run([&] { return db->saveAs(path.wstring().c_str(), false) == Acad::eOk; });
        if (!f.ok) state.SkipWithError("save failed");
        state.SetIterationTime(f.cpuSeconds);
    }
    const double file = static_cast<double>(std::filesystem::file_size(path));
    fileCounters(state, path);
    state.counters["cpu_s"] = f.cpuSeconds;
    state.counters["peak_MB"] = f.peakAbove() / kMB;
    state.counters["peak_file"] = f.peakAbove() / file;
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_OpenWarm(benchmark::State& state) {
    benchchild::KeepFreedMemory();
    const auto& path = savedDrawing(state.range(0));
    // Each round opens into a new database and closes it untimed: the next
    // one gets the memory of the drawing before.
    auto open = [&] {
        auto db = std::make_unique<AcDbDatabase>(false, true);
        return db->readDwgFile(path.wstring().c_str()) == Acad::eOk ? std::move(db) : nullptr;
    };
    open(); // the round that warms the memory
    for (auto _ : state) {
        auto db = open();
        if (!db) state.SkipWithError("open failed");
        state.PauseTiming();
        db.reset();
        state.ResumeTiming();
    }
    fileCounters(state, path);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_OpenCold(benchmark::State& state) {
    const auto& path = savedDrawing(state.range(0));
    benchchild::Figures f, read;
    double ratio = 0;
    for (auto _ : state) {
        // The yardstick and the open in turn, so that both see the same machine.
        read = benchchild::Run([&] { return benchchild::ReadThrough(path.c_str()); });
        f = benchchild::Run([&] {
            // Kept to the end of the child: what stays resident is the drawing.
            auto* db = new AcDbDatabase(false, true);
            return db->readDwgFile(path.wstring().c_str()) == Acad::eOk;
        });
        if (!f.ok || !read.ok) state.SkipWithError("open failed");
        state.SetIterationTime(f.cpuSeconds);
        ratio += f.cpuSeconds / read.cpuSeconds;
    }
    fileCounters(state, path);
    state.counters["cpu_s"] = f.cpuSeconds;
    state.counters["x_read"] = ratio / static_cast<double>(state.iterations());
    state.counters["peak_MB"] = f.peakAbove() / kMB;
    state.counters["kept_MB"] = f.keptAbove() / kMB;
    state.counters["peak_kept"] = f.peakAbove() / f.keptAbove();
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_DxfOutWarm(benchmark::State& state) {
    benchchild::KeepFreedMemory();
    auto db = makeDrawing(state.range(0));
    const std::wstring path = tempPath(".dxf").wstring();
    db->dxfOut(path.c_str());
    for (auto _ : state)
        if (db->dxfOut(path.c_str()) != Acad::eOk) state.SkipWithError("DXF export failed");
    fileCounters(state, path);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_DxfOutCold(benchmark::State& state) {
    auto db = makeDrawing(state.range(0));
    const auto path = tempPath(".dxf");
    benchchild::Figures f;
    for (auto _ : state) {
        f = benchchild::Run([&] { return db->dxfOut(path.wstring().c_str()) == Acad::eOk; });
        if (!f.ok) state.SkipWithError("DXF export failed");
        state.SetIterationTime(f.cpuSeconds);
    }
    const double file = static_cast<double>(std::filesystem::file_size(path));
    fileCounters(state, path);
    state.counters["cpu_s"] = f.cpuSeconds;
    state.counters["peak_MB"] = f.peakAbove() / kMB;
    state.counters["peak_file"] = f.peakAbove() / file;
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void Sizes(benchmark::internal::Benchmark* b) {
    b->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
}
void ColdSizes(benchmark::internal::Benchmark* b) {
    Sizes(b);
    b->UseManualTime()->Iterations(3);
}

} // namespace

BENCHMARK(BM_BuildDrawing)->Apply(Sizes);
BENCHMARK(BM_SaveWarm)->Apply(Sizes);
BENCHMARK(BM_SaveCold)->Apply(ColdSizes);
BENCHMARK(BM_OpenWarm)->Apply(Sizes);
BENCHMARK(BM_OpenCold)->Apply(ColdSizes);
BENCHMARK(BM_DxfOutWarm)->Apply(Sizes);
BENCHMARK(BM_DxfOutCold)->Apply(ColdSizes);

BENCHMARK_MAIN();
