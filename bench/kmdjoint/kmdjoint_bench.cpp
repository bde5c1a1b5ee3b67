// One refresh of the joint dialog without its pictures: after one entry is
// selected per component, the change check, the names and the selected
// position of all nine lists, then the size list over the selected variants.
// Tables of 200 and 2 000 entries, each disk, shaft and nut naming three
// screws in its case list; the time should grow linearly with the entries.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "LibraryFixture.h"
#include "kmd/KmdEngine.h"
#include "kmdhost/JointDialog.h"
#include "kmdhost/JointTable.h"

namespace {

std::string TableText(int entries) {
    const int screws = entries / kJointComponents + 1;
    std::string text;
    for (int i = 0; i < entries; ++i) {
        const int component = i < screws ? 0 : 1 + i % (kJointComponents - 1);
        const int n = i < screws ? i : i / kJointComponents;
        // Appended piece by piece: GCC 12 warns falsely (-Wrestrict) on a literal + a temporary string.
        text += '\\';
        text += std::to_string(component + 1);
        text += '\n';
        std::string tag(component == 0 ? "S" : "P");
        tag += std::to_string(n);
        text += "[" + tag + "] [Entry " + std::to_string(i) + "] [" + (component == 0 ? "Screw" : "Part") +
                "] [0]";
        if (component == 0) {
            text += " []";
        } else {
            const int a = n % screws, b = (n + 1) % screws, c = (n + 2) % screws;
            text += " [S" + std::to_string(a) + "|S" + std::to_string(b) + "|S" + std::to_string(c) + "]";
        }
        for (int k = 1; k < kJointComponents; ++k)
            text += " []";
        text += "\n";
    }
    return text;
}

std::wstring WriteLibrary() {
    using namespace kmdtest;
    const auto bytes = BuildLibrary({SampleVariant(L"Screw"), SampleVariant(L"Part")});
    const std::filesystem::path path = std::filesystem::temp_directory_path() / "kmdjoint_bench.kmd";
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path.wstring();
}

// withSizes: the size list is built as well (it reads the variants' value names).
void JointRefresh(benchmark::State& state, bool withSizes) {
    const int entries = static_cast<int>(state.range(0));
    const std::wstring library = WriteLibrary();
    if (LibOpenFile(library.c_str()) <= 0 || !JointTableLoadBytes(TableText(entries), L"bench.KML")) {
        state.SkipWithError("the library or the table does not load");
        return;
    }
    long names = 0;
    int round = 0;
    for (auto _ : state) {
        for (int k = 0; k < kJointComponents; ++k)
            JointTableSelect(k, round % 3);
        for (int k = 0; k < kJointComponents; ++k) {
            JointTableListChanged(k);
            for (const wchar_t* n = JointTableEntryName(k, 1); n; n = JointTableEntryName(k, 0))
                ++names;
            benchmark::DoNotOptimize(JointTableSelectedPosition(k));
        }
        if (withSizes) JointBuildSizeList();
        ++round;
    }
    benchmark::DoNotOptimize(names);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * entries);
    JointTableFree();
    LibReleaseAll();
    std::filesystem::remove(std::filesystem::path(library));
}
void BM_JointLists(benchmark::State& state) {
    JointRefresh(state, false);
}
void BM_JointRefresh(benchmark::State& state) {
    JointRefresh(state, true);
}
BENCHMARK(BM_JointLists)->Arg(200)->Arg(2000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_JointRefresh)->Arg(200)->Arg(2000)->Unit(benchmark::kMicrosecond);

} // namespace
