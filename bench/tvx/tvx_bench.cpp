// Loading generated Tarvix drawings of 10k, 100k and 1M elements: lines,
// arcs, texts and dimensions, every tenth element a group of ten lines with a
// reference to an earlier element, so that the id hash and the reference
// resolution take part.
#include "TvxFixture.h"
#include "tvx/ISGeomModel.h"

#include <benchmark/benchmark.h>

#include <map>
#include <vector>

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
    Text text;
    Dimension dim;
    while (made < elements) {
        const double x = made % 1000;
        const double y = made / 1000;
        switch (made % 10) {
        case 0: {
            w.Group({.id = id++, .refs = {{.key = 1, .target = id > 20 ? id - 15 : 0}}}, x, y, x + 1, y + 1);
            ++made;
            for (int k = 0; k < 9 && made < elements; ++k, ++made)
                w.Line({.id = id++}, x, y + k, x + 1, y + k);
            w.EndList();
            break;
        }
        case 1:
        case 2:
        case 3:
        case 4:
            w.Line({.id = id++}, x, y, x + 5, y + 3);
            ++made;
            break;
        case 5:
        case 6:
            w.Arc({.id = id++}, x, y, 2.5, 0.0, 1.5);
            ++made;
            break;
        case 7:
        case 8:
            text.x = x;
            text.y = y;
            w.TextRec({.id = id++, .name = "txt"}, text);
            ++made;
            break;
        default:
            dim.p1x = x;
            dim.p2x = x + 10;
            dim.ref1 = id - 3;
            w.DimensionRec({.id = id++}, dim);
            ++made;
            break;
        }
    }
    Header header;
    header.version = VersionLine(700);
    return cache.emplace(elements, w.File(header)).first->second;
}

void BM_LoadTarvixDrawing(benchmark::State& state) {
    const std::vector<std::uint8_t>& bytes = Drawing(static_cast<int>(state.range(0)));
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

} // namespace

BENCHMARK(BM_LoadTarvixDrawing)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
