// Feeds arbitrary bytes to the workbook reader (zip container, XML parts);
// whatever it reads must write again.

#include <cstddef>
#include <cstdint>
#include <filesystem>

#include "office/WorkbookFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<office::Sheet> sheets;
    std::wstring error;
    if (office::LoadWorkbookBytes({data, size}, sheets, error)) {
        const std::filesystem::path out = std::filesystem::temp_directory_path() / "workbook_fuzz.xlsx";
        office::SaveWorkbook(out, sheets, error);
    }
    return 0;
}
