// The benchmark program of cvacaddb24: a machine of its own in a temporary
// folder, the module loaded as the host loads it; each case makes its drawings.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "ed/AcApDocManager.h"
#include "ed/AcRxApp.h"
#include "win/WinPath.h"

int main(int argc, char** argv) {
    std::string pattern = (std::filesystem::temp_directory_path() / "corvane-bench-cvacaddb-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) return 1;
    win::ResetForTests(pattern);
    acDocManager->newDocument();
    if (!acrxDynamicLinker->loadModule(L"cvacaddb24", false)) return 1;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    acDocManager->closeAll();
    acrxDynamicLinker->unloadAll();
    std::error_code ec;
    std::filesystem::remove_all(pattern, ec);
    return 0;
}
