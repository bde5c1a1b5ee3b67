// Importing generated Tarvix drawings of 10k, 100k and 1M elements of the
// kinds the conversion makes entities of (lines, tangents, arcs, fillets,
// circles, ellipses, splines, markers, construction lines), every tenth
// element a group of lines that the conversion dissolves. Timed: the reader
// alone, and the whole import (settings load, model load, conversion into a
// fresh drawing with its report), so that the two can be compared.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <vector>

#include "engine/tvxconv/GeomArxView.h"
#include "engine/tvxconv/TvxConvProtocols.h"
#include "engine/tvxconv/TvxConvSettings.h"
#include "TvxFixture.h"
#include "db/AcDbDatabase.h"
#include "ed/AcApDocManager.h"
#include "ed/AcRxApp.h"
#include "tvx/ISGeomModel.h"
#include "win/WinPath.h"

namespace {

const std::vector<std::uint8_t>& Drawing(int elements) {
    static std::map<int, std::vector<std::uint8_t>> cache;
    auto found = cache.find(elements);
    if (found != cache.end()) return found->second;
    using namespace tvxtest;
    Writer w(700);
    for (int layer = 0; layer < 16; ++layer)
        w.Layer(static_cast<std::uint8_t>(layer), 1, 2, "layer");
    w.EndLayers().SectionMarker();
    int id = 1;
    int made = 0;
    while (made < elements) {
        const double x = made % 1000;
        const double y = made / 1000;
        const Pen pen{
            .linetype = 0, .pen = static_cast<std::uint8_t>(1 + made % 8), .layer = 1, .scale = 1.0};
        switch (made % 10) {
        case 0:
            w.Group({.id = id++}, x, y, x + 1, y + 1);
            ++made;
            for (int k = 0; k < 5 && made < elements; ++k, ++made)
                w.Line({.id = id++}, x, y + k, x + 1, y + k, 11, pen);
            w.EndList();
            break;
        case 1:
            w.Line({.id = id++}, x, y, x + 5, y + 3, 11, pen), ++made;
            break;
        case 2:
            w.Line({.id = id++}, x, y, x + 2, y + 7, 31, pen), ++made;
            break;
        case 3:
            w.Arc({.id = id++}, x, y, 2.5, 0.0, 1.5, 12, 0.0, pen), ++made;
            break;
        case 4:
            w.Arc({.id = id++}, x, y, 1.5, 0.5, -1.0, 26, 0.0, pen), ++made;
            break;
        case 5:
            w.Arc({.id = id++}, x, y, 3.0, 0.0, 7.0, 16, 0.3, pen), ++made;
            break;
        case 6:
            w.Ellipse({.id = id++}, x, y, 4.0, 2.0, 0.3, 0.0, 2.0, 13, pen), ++made;
            break;
        case 7:
            w.Spline({.id = id++}, 0, 0, {{x, y}, {3, 0}, {0, 3}, {x + 4, y + 3}}, {}, pen);
            ++made;
            break;
        case 8:
            w.Marker({.id = id++}, x, y, 1, 0.0, "", pen), ++made;
            break;
        default:
            w.Line({.id = id++}, x, y, x + 1, y + 1, 24, pen), ++made;
            break;
        }
    }
    Header header;
    header.version = VersionLine(700);
    header.scale = "1:1";
    return cache.emplace(elements, w.File(header)).first->second;
}

void BM_ReadTarvix(benchmark::State& state) {
    const std::vector<std::uint8_t>& bytes = Drawing(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        ISGeomModel model;
        if (model.Load(bytes) != 0) state.SkipWithError("load failed");
        benchmark::DoNotOptimize(model.recordCount);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_ImportTarvix(benchmark::State& state) {
    const std::vector<std::uint8_t>& bytes = Drawing(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        acDocManager->closeAll();
        acDocManager->newDocument();
        state.ResumeTiming();
        {
            TvxConvSettings::Instance().Load();
            ISGeomModel model;
            if (model.Load(bytes) != 0) state.SkipWithError("load failed");
            AcadDb* slot = nullptr;
            // The view holds the drawing's dimension styles open: it goes
            // before the drawing.
            GeomArxView view(&model);
            view.SetDatabaseSlot(&slot);
            view.Convert(-1.0, false);
            if (view.Stats().lines == 0) state.SkipWithError("nothing converted");
        }
        state.PauseTiming();
        acDocManager->closeAll();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

BENCHMARK(BM_ReadTarvix)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportTarvix)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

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
