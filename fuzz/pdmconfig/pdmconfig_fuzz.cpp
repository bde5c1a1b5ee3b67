// Arbitrary bytes as the PDM double's configuration file: read, and when it
// is taken, every macro's expression and value evaluated in every record.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "pdm/PdmDouble.h"
#include "win/WinPath.h"

namespace {

std::filesystem::path g_folder;

void SetUp() {
    if (!g_folder.empty()) return;
    std::string pattern = (std::filesystem::temp_directory_path() / "pdmconfig-fuzz-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) std::abort();
    g_folder = pattern;
    win::ResetForTests(g_folder);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    SetUp();
    pdm::Config config = pdm::DefaultConfig();
    std::string error;
    if (!pdm::ReadConfig(std::string_view(reinterpret_cast<const char*>(data), size), config, error))
        return 0;
    pdm::Pdm pdm(config, g_folder / "pdm.log");
    for (const auto& [expression, value] : config.macros) {
        pdm.Evaluate(expression);
        pdm.Evaluate(value);
        for (const pdm::Record& record : config.records)
            pdm.Evaluate(value, &record);
    }
    return 0;
}
