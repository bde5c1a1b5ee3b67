// The default installation on a new machine root (copying the installation
// files, linking the programs, registering the servers), and the mapping of a
// path of the installation on a root as the installation leaves it: the
// host's state folders that are made later (the outside programs' logs, the
// PDM's files, the peers' sockets) are still missing there.
#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>

#include <benchmark/benchmark.h>

#include "install/CorvaneInstall.h"
#include "win/WinPath.h"

namespace {

namespace fs = std::filesystem;

// A folder of the program's own in the temporary folder, removed at its end.
struct BenchFolder {
    fs::path path;
    BenchFolder() {
        std::string pattern = (fs::temp_directory_path() / "corvane-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data())) path = pattern;
    }
    ~BenchFolder() {
        std::error_code ec;
        if (!path.empty()) fs::remove_all(path, ec);
    }
};

BenchFolder& Folder() {
    static BenchFolder folder;
    return folder;
}

void BM_DefaultInstallation(benchmark::State& state) {
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const fs::path root = Folder().path / ("root" + std::to_string(n++));
        win::ResetForTests(root);
        state.ResumeTiming();
        const cvinstall::InstallResult result = cvinstall::EnsureDefaultInstallation();
        if (result.outcome != cvinstall::InstallOutcome::LaidOut) state.SkipWithError("not laid out");
        state.PauseTiming();
        std::error_code ec;
        fs::remove_all(root, ec);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_DefaultInstallation)->Unit(benchmark::kMillisecond);

void BM_MapInstallationPath(benchmark::State& state) {
    win::ResetForTests(Folder().path / "mapped");
    cvinstall::EnsureDefaultInstallation();
    const std::wstring path = L"C:\\Program Files\\Wexmoor\\Corvane 2024\\lib\\Q9Z4\\menu\\new.mnu";
    for (auto _ : state)
        benchmark::DoNotOptimize(win::MapPath(path));
}
BENCHMARK(BM_MapInstallationPath)->Unit(benchmark::kMicrosecond);

} // namespace
