// Arbitrary bytes as a profile template: each line through the placeholder
// replacement, then the whole file through the copy (which must end, and
// write every line with the placeholders replaced).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "createprofile/ProfileFile.h"
#include "win/TextCodec.h"
#include "win/WinPath.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool ready = [] {
        const auto root = std::filesystem::temp_directory_path() / "profiletemplate_fuzz";
        std::filesystem::create_directories(root / "drives" / "c");
        win::SetRoot(root);
        return true;
    }();
    (void)ready;
    ProfileValues values;
    values.release = L"R24.0";
    values.curVer = L"ACAD-7101:407";
    values.profileName = L"<CV_PROFILE>";
    values.location = L"C:\\\\x\\\\";
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::wstring line = win::Cp1252ToWide(bytes);
    const std::wstring out = ReplacePlaceholders(line, values);
    if (out.find(L"<ACAD_VER>") != std::wstring::npos && line.find(L"<ACAD_VER>") == std::wstring::npos)
        __builtin_trap();
    const auto file =
        std::filesystem::temp_directory_path() / "profiletemplate_fuzz" / "drives" / "c" / "t.arg";
    if (std::FILE* f = std::fopen(file.c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    CopyProfileTemplate(L"C:\\t.arg", L"C:\\out.arg", values);
    return 0;
}
