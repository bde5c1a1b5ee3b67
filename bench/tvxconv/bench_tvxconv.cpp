// Importing generated Tarvix drawings of 10k, 100k and 1M elements of the
// kinds the conversion makes entities of (lines, tangents, arcs, fillets,
// circles, ellipses, splines, markers, construction lines), every tenth
// element a group of lines that the conversion dissolves. Timed: the reader
// alone, and the whole import (settings load, model load, conversion into a
// fresh drawing with its report), so that the two can be compared; and a
// drawing of every kind, dimension chains and hatches included, in each
// group mode.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <utility>
#include <filesystem>
#include <map>
#include <vector>

#include "engine/tvxconv/GeomArxView.h"
#include "engine/tvxconv/TvxConvProtocols.h"
#include "engine/tvxconv/TvxConvSettings.h"
#include "ChildRun.h"
#include "TvxBenchDrawing.h"
#include "db/AcDbDatabase.h"
#include "ed/AcApDocManager.h"
#include "ed/AcRxApp.h"
#include "tvx/ISElements.h"
#include "tvx/ISGeomModel.h"
#include "win/Registry.h"
#include "win/WinPath.h"

namespace {

// One whole import: settings, reader, conversion into a fresh drawing, report.
bool Import(const std::vector<std::uint8_t>& bytes) {
    TvxConvSettings::Instance().Load();
    ISGeomModel model;
    if (model.Load(bytes) != 0) return false;
    AcadDb* slot = nullptr;
    // The view holds the drawing's dimension styles open: it goes before the drawing.
    GeomArxView view(&model);
    view.SetDatabaseSlot(&slot);
    view.Convert(-1.0, false);
    return view.Stats().lines != 0;
}

void BM_ReadTarvixWarm(benchmark::State& state) {
    benchchild::KeepFreedMemory();
    const std::vector<std::uint8_t>& bytes = benchtvx::Drawing(static_cast<int>(state.range(0)));
    {
        ISGeomModel warmUp;
        warmUp.Load(bytes);
    }
    for (auto _ : state) {
        ISGeomModel model;
        if (model.Load(bytes) != 0) state.SkipWithError("load failed");
        benchmark::DoNotOptimize(model.recordCount);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_ImportTarvixWarm(benchmark::State& state) {
    benchchild::KeepFreedMemory();
    const std::vector<std::uint8_t>& bytes = benchtvx::Drawing(static_cast<int>(state.range(0)));
    bool warmedUp = false;
    for (auto _ : state) {
        state.PauseTiming();
        acDocManager->closeAll();
        acDocManager->newDocument();
        if (!warmedUp) {
            // The round that warms the memory, untimed.
            warmedUp = true;
            Import(bytes);
            acDocManager->closeAll();
            acDocManager->newDocument();
        }
        state.ResumeTiming();
        if (!Import(bytes)) state.SkipWithError("nothing converted");
        state.PauseTiming();
        acDocManager->closeAll();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// Cold: the reader alone and the whole import, each once in a fresh child,
// in turn; x_read is the import's seconds against the reader's.
void BM_ImportTarvixCold(benchmark::State& state) {
    const std::vector<std::uint8_t>& bytes = benchtvx::Drawing(static_cast<int>(state.range(0)));
    benchchild::Figures read, whole;
    double ratio = 0;
    for (auto _ : state) {
        read = benchchild::Run([&] {
            auto* model = new ISGeomModel; // kept to the end of the child
            return model->Load(bytes) == 0;
        });
        whole = benchchild::Run([&] {
            acDocManager->closeAll();
            acDocManager->newDocument();
            return Import(bytes);
        });
        if (!read.ok || !whole.ok) state.SkipWithError("import failed");
        state.SetIterationTime(whole.cpuSeconds);
        ratio += whole.cpuSeconds / read.cpuSeconds;
    }
    const double file = static_cast<double>(bytes.size());
    state.counters["cpu_s"] = whole.cpuSeconds;
    state.counters["read_cpu_s"] = read.cpuSeconds;
    state.counters["x_read"] = ratio / static_cast<double>(state.iterations());
    state.counters["peak_MB"] = whole.peakAbove() / 1e6;
    state.counters["peak_file"] = whole.peakAbove() / file;
    state.counters["read_peak_file"] = read.peakAbove() / file;
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The group setting of the tree for a conversion mode: 0 blocks, 1 groups of
// the host, 2 dissolved. Pattern hatches are converted without asking.
void SetGroupMode(int mode) {
    static const DWORD setting[] = {1, 0, 3};
    HKEY key = nullptr;
    RegCreateKeyExW(HKEY_LOCAL_MACHINE, L"Software\\Wexmoor Software Entwicklungs GmbH\\TVX2DWG\\Group", 0,
                    nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
    const DWORD values[] = {setting[mode], 0};
    const wchar_t* names[] = {L"TVXGruppen", L"Interaktiv"};
    for (int i = 0; i < 2; ++i)
        RegSetValueExW(key, names[i], 0, REG_DWORD, reinterpret_cast<const BYTE*>(&values[i]), sizeof(DWORD));
    RegCloseKey(key);
}

// Every kind (dimension chains, hatches, pattern hatches, contours, nested
// groups among the plain elements) in each group mode, once per size: the
// import of a fresh drawing; the time per element must stay flat per 10x.
void BM_ImportEveryKind(benchmark::State& state) {
    benchchild::KeepFreedMemory();
    const std::vector<std::uint8_t>& bytes = benchtvx::EveryKind(static_cast<int>(state.range(0)));
    SetGroupMode(static_cast<int>(state.range(1)));
    for (auto _ : state) {
        state.PauseTiming();
        acDocManager->closeAll();
        acDocManager->newDocument();
        state.ResumeTiming();
        if (!Import(bytes)) state.SkipWithError("nothing converted");
    }
    acDocManager->closeAll();
    acDocManager->newDocument();
    SetGroupMode(1);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// One contour whose boundary is a polygon of n lines given in a scrambled
// order, every other one reversed: the chain is found through the end point
// index, so the time grows with n, not n squared.
void BM_ContourBoundary(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        acDocManager->closeAll();
        acDocManager->newDocument();
        TvxConvSettings::Instance().Load();
        ISGeomModel model;
        auto contour = std::make_unique<ISContourGeom>();
        const double step = 2 * 3.14159265358979323846 / n;
        for (int k = 0; k < n; ++k) {
            // A stride coprime to n scrambles the order.
            const int i = static_cast<int>((static_cast<long long>(k) * 7919) % n);
            ISPoint a{1000 * std::cos(i * step), 1000 * std::sin(i * step)};
            ISPoint b{1000 * std::cos((i + 1) * step), 1000 * std::sin((i + 1) * step)};
            if (k % 2) std::swap(a, b);
            contour->AddMember(std::make_unique<ISLineGeom>(a, b));
        }
        model.elements.AddMember(std::move(contour));
        model.recordCount = n + 1;
        AcadDb* slot = nullptr;
        GeomArxView view(&model);
        view.SetDatabaseSlot(&slot);
        state.ResumeTiming();
        view.Convert(-1.0, false);
        if (view.Stats().areaErrors != 0) state.SkipWithError("the boundary did not close");
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

BENCHMARK(BM_ReadTarvixWarm)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportTarvixWarm)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ContourBoundary)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(BM_ImportEveryKind)
    ->ArgsProduct({{10000, 100000, 1000000}, {0, 1, 2}})
    ->ArgNames({"elements", "mode"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(BM_ImportTarvixCold)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);

} // namespace

int main(int argc, char** argv) {
    // A machine of its own in a temporary folder, cvacaddb24 loaded as the
    // host loads it; the report lands in the machine's current folder.
    std::string pattern = (std::filesystem::temp_directory_path() / "corvane-bench-tvxconv-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) return 1;
    win::ResetForTests(pattern);
    acDocManager->newDocument();
    if (!acrxDynamicLinker->loadModule(L"cvacaddb24", false)) return 1;
    RegisterTvxConvProtocols();
    // Made once per process, as in the host: its construction writes the
    // missing defaults of the settings tree, which no import repeats.
    TvxConvSettings::Instance();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    TvxConvSettings::DeleteInstance();
    acDocManager->closeAll();
    acrxDynamicLinker->unloadAll();
    std::error_code ec;
    std::filesystem::remove_all(pattern, ec);
    return 0;
}
