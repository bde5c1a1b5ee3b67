// Arbitrary bytes as up to four shell link files C:\l\0.lnk .. 3.lnk (split
// at "\n--\n"), which may name each other; opening 0.lnk follows them to
// what they open, or fails, within a few links. Nothing is started: only the
// following of the links is run.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "win/ShellState.h"
#include "win/WinPath.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::string pattern = (std::filesystem::temp_directory_path() / "corvane-fuzz-links-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) std::abort();
    win::ResetForTests(pattern);
    std::filesystem::create_directories(win::Root() / "drives" / "c" / "l");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::filesystem::path folder = win::Root() / "drives" / "c" / "l";
    std::size_t start = 0;
    for (int i = 0; i < 4; ++i) {
        const std::size_t end = start <= bytes.size() ? bytes.find("\n--\n", start) : std::string_view::npos;
        const std::string_view part =
            start <= bytes.size() ? bytes.substr(start, end == std::string_view::npos ? end : end - start)
                                  : std::string_view();
        std::ofstream out(folder / (std::to_string(i) + ".lnk"), std::ios::binary | std::ios::trunc);
        out.write(part.data(), static_cast<std::streamsize>(part.size()));
        start = end == std::string_view::npos ? bytes.size() + 1 : end + 4;
    }
    win::ShellRequest request{L"open", L"C:\\l\\0.lnk", L"x", L"", 1};
    win::FollowShellLinks(request);
    // Every link opened is recorded: at most the chain's bound of them.
    if (win::ShellRequests().size() > 8) std::abort();
    win::ResetShellForTests();
    return 0;
}
