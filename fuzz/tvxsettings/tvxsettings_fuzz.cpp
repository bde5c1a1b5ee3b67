// Puts arbitrary bytes in place of the per-machine registry hive and reads
// the TVX2DWG tree from it: Load, every accessor and the character maps.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/tvxconv/TvxConvSettings.h"
#include "win/Registry.h"
#include "win/RegistryStore.h"
#include "win/WinPath.h"

namespace {

// Set once in LLVMFuzzerInitialize and shared by all inputs; each input overwrites its contents
// through Load.
TvxConvSettings* gSettings = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "corvane-fuzz-tvxsettings-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) std::abort();
    // Has to come before the first Instance() call, whose construction writes defaults that then
    // land in the temporary folder.
    win::ResetForTests(pattern);
    // Made once: its construction writes the defaults, the inputs replace them.
    gSettings = &TvxConvSettings::Instance();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    {
        // The inner block closes the stream, so the bytes are in the file before RegistryReload
        // reads it. The order is fixed: write the file, reload the registry, then Load the
        // settings.
        std::ofstream out(win::RegistryHiveFile(HKEY_LOCAL_MACHINE), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    win::RegistryReload();
    TvxConvSettings& s = *gSettings;
    s.Load();
    // Starts below zero and runs past 255, so the lookups also get numbers that need not have an
    // entry.
    for (int n = -1; n < 260; n += 1) {
        s.GetPenColor(n);
        s.GetFillColor(n);
        s.GetPenLineWeight(n);
        s.GetLayerName(n);
        s.GetPenLayer(n);
        s.GetLinestyleName(n);
        s.GetLinestyleFile(n);
    }
    for (unsigned code = 0; code < 20; ++code)
        s.GetArrow(code);
    s.GetTemplate();
    s.GetLayerInfo();
    s.GetTextMode();
    s.GetGroupMode();
    s.GetHatchMode();
    s.GetHatchInteractive();
    s.GetHatchColor();
    s.GetHatchDouble();
    s.GetDimOrdinate();
    s.GetTolDecimals();
    s.GetParagraphFactor();
    s.GetSingleLineFactor();
    s.GetLineSpacingFactor();
    s.GetHatchSpacing();
    s.GetHatchAngle();
    s.GetHatchPattern();
    // Holds brackets, a bar, a percent sign, a control character and a letter outside ASCII, next
    // to plain letters.
    const std::wstring sample = L"[a]{b}|c~%\x7F\u00e4";
    for (const wchar_t* font : {L"DIN1", L"ISO3098-1", L"mass", L"std", L"none"}) {
        s.GetTextStyle(font);
        s.GetFontFile(font);
        s.MapText(sample.c_str(), font, L"std");
        s.MapText(sample.c_str(), font, nullptr);
    }
    // Null for text, font and fallback at once.
    s.MapText(nullptr, nullptr, nullptr);
    return 0;
}
