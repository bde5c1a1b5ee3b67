// Reads arbitrary bytes as the host's pattern file the way the Tarvix
// import's pattern dialog lists it. Checked on every input: at most the
// dialog's number of rows, and no name holding the comma that ends it or a
// line break.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/tvxconv/HatchPatternDialog.h"
#include "win/WinFile.h"
#include "win/WinPath.h"

namespace {
const wchar_t* const kPath = L"C:\\acad.pat";
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::string pattern = (std::filesystem::temp_directory_path() / "corvane-fuzz-acadpat-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) std::abort();
    win::ResetForTests(pattern);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FILE* file = _wfopen(kPath, L"wb");
    if (!file) std::abort();
    if (size != 0 && std::fwrite(data, 1, size, file) != size) std::abort();
    std::fclose(file);
    const std::vector<std::wstring> names = HatchPatternDialog::ReadPatternNames(kPath);
    if (names.size() > static_cast<std::size_t>(HatchPatternDialog::kMaxPatterns)) std::abort();
    for (const std::wstring& name : names)
        if (name.find_first_of(L",\n") != std::wstring::npos) std::abort();
    return 0;
}
