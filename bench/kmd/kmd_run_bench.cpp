// The code program stepped element by element over programs of 1 000 and
// 10 000 lines (the cursor moves on, nothing is scanned again), and the ear
// cutting of face outlines of 100 and 1 000 points.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "LibraryFixture.h"
#include "kmd/KmdEngine.h"
#include "kmdhost/FaceTrace.h"

namespace {

// Writes a library with one variant whose code table holds exactly the given number of lines,
// alternating code 4 with constants and code 3 with expressions in d and l, and returns its path.
// The line count is part of the file name, so the two sizes never share a file.
std::wstring WriteProgram(int lines) {
    using namespace kmdtest;
    VariantDesc v = SampleVariant(L"bench");
    v.sections[kCodes].table.clear();
    for (int i = 0; i < lines; ++i)
        v.sections[kCodes].table.push_back(
            {List(i % 2 ? L"3" : L"4", {i % 2 ? L"d/8" : L"30", i % 2 ? L"l/40" : L"1"})});
    const auto bytes = BuildLibrary({v});
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("kmd_run_bench_" + std::to_string(lines) + ".kmd");
    // The temporary stream closes at the end of this statement, so the file is complete before its
    // path is handed back.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path.wstring();
}

void BM_ElemNext(benchmark::State& state) {
    const int lines = static_cast<int>(state.range(0));
    const std::wstring path = WriteProgram(lines);
    if (LibOpenFile(path.c_str()) <= 0 || LibSelectVariant(0) <= 0 || LibSelectValue(0) <= 0) {
        state.SkipWithError("the library does not open");
        return;
    }
    long elements = 0;
    for (auto _ : state) {
        // Kind 0 ends the walk.
        for (int kind = ElemFirst(0); kind != 0; kind = ElemNext())
            ++elements;
    }
    // A full walk gives one element more than the program has lines: 1001 for 1000.
    if (elements / static_cast<long>(state.iterations()) != lines + 1)
        state.SkipWithError("elements missing");
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * lines);
    LibReleaseAll();
    std::filesystem::remove(std::filesystem::path(path));
}
BENCHMARK(BM_ElemNext)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// A closed outline of twenty lobes, as twenty arcs flattened give it: concave
// between the lobes.
std::vector<kmdface::Pt> Lobes(int points) {
    std::vector<kmdface::Pt> out;
    for (int i = 0; i < points; ++i) {
        const double t = 2 * M_PI * i / points;
        // |sin(10t)| has twenty humps in one turn, so the radius runs between 10 and 12 and drops
        // to 10 at the concave corners; 100 points give five per lobe.
        const double r = 10 + 2 * std::fabs(std::sin(10 * t));
        out.push_back({r * std::cos(t), r * std::sin(t)});
    }
    return out;
}

void BM_Triangulate(benchmark::State& state) {
    const std::vector<kmdface::Pt> polygon = Lobes(static_cast<int>(state.range(0)));
    std::size_t vertices = 0;
    for (auto _ : state)
        vertices = kmdface::Triangulate(polygon).size();
    // A simple polygon of n points cuts into n - 2 triangles of three vertices each: 294 vertices
    // for 100 points.
    if (vertices != 3 * (polygon.size() - 2)) state.SkipWithError("the outline was not cut whole");
}
BENCHMARK(BM_Triangulate)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

} // namespace
