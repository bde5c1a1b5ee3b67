// Maps arbitrary text as a Windows-style path, from a current directory on
// drive C of a stand-in machine in a temporary folder. Whatever the text, a
// path that is not a Linux one lands inside the root (or is the device NUL),
// and no path names the stand-in's own files (the hives, the call logs).
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "win/TextCodec.h"
#include "win/WinPath.h"

namespace {

namespace fs = std::filesystem;

// The path as the system calls see it: up to its first NUL, normalised.
fs::path AsOpened(const fs::path& p) {
    return fs::path(p.c_str()).lexically_normal();
}

bool Below(const fs::path& p, const fs::path& folder) {
    const fs::path rel = p.lexically_relative(folder);
    return !rel.empty() && *rel.begin() != "..";
}

// Whether a name is one of the platform's devices (its part before the first
// dot, trailing blanks left out): CON, PRN, AUX, NUL, CONIN$, CONOUT$, COM and
// LPT with 1 to 9 or a superscript 1 to 3.
bool IsDevice(const std::wstring& name) {
    std::wstring stem = name.substr(0, name.find(L'.'));
    while (!stem.empty() && stem.back() == L' ')
        stem.pop_back();
    for (wchar_t& c : stem)
        if (c >= L'a' && c <= L'z') c = static_cast<wchar_t>(c - 32);
    for (const wchar_t* device : {L"CON", L"PRN", L"AUX", L"NUL", L"CONIN$", L"CONOUT$"})
        if (stem == device) return true;
    return stem.size() == 4 && (stem.starts_with(L"COM") || stem.starts_with(L"LPT")) &&
           ((stem[3] >= L'1' && stem[3] <= L'9') || stem[3] == 0xB9 || stem[3] == 0xB2 || stem[3] == 0xB3);
}

bool IsSep(wchar_t c) {
    return c == L'\\' || c == L'/';
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::string pattern = (fs::temp_directory_path() / "corvane-fuzz-mappath-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) std::abort();
    win::ResetForTests(pattern);
    fs::create_directories(win::Root() / "drives" / "c" / "Program Files" / "Corvane");
    fs::create_directories(win::Root() / "unc" / "srv" / "share");
    fs::create_directories(win::Root() / "registry");
    fs::create_directories(win::Root() / "office");
    fs::create_directories(win::Root() / "pdm");
    fs::create_directories(win::Root() / "ipc");
    fs::current_path(win::Root() / "drives" / "c" / "Program Files");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Two readings of the bytes: UTF-8 text, and UTF-16 units as a wide API gets them.
    const std::wstring utf8 = win::Utf8ToWide(std::string_view(reinterpret_cast<const char*>(data), size));
    std::wstring units;
    for (std::size_t i = 0; i + 1 < size; i += 2)
        units.push_back(static_cast<wchar_t>(data[i] | (data[i + 1] << 8)));
    const fs::path root = win::Root();
    auto check = [&root](const std::wstring& text) {
        const fs::path mapped = AsOpened(win::MapPath(text));
        const bool linuxPath = !text.empty() && text[0] == L'/';
        // The one place off the root: NUL, which discards what is written.
        if (!linuxPath && !Below(mapped, root) && mapped != root && mapped != "/dev/null") std::abort();
        for (const char* own : {"registry", "office", "pdm", "ipc"}) {
            if (Below(mapped, root / own) || mapped == root / own) std::abort();
        }
        // No name the platform refuses reaches a drive; nor, but by a literal
        // "\\?\" path, a name with a trailing dot or blank, or a device.
        if (Below(mapped, root / "drives")) {
            for (const char c : mapped.lexically_relative(root).string()) {
                if ((c >= 0 && c < 32) || std::strchr(":*?<>|\"", c)) std::abort();
            }
            // (One that starts with "/" is a Linux path, whatever follows.)
            const bool literal =
                text.size() >= 4 && text[0] == L'\\' && IsSep(text[1]) && text[2] == L'?' && IsSep(text[3]);
            if (!literal) {
                for (const fs::path& part : mapped.lexically_relative(root)) {
                    const std::string name = part.string();
                    if (!name.empty() && name != "." && name != ".." &&
                        (name.back() == '.' || name.back() == ' '))
                        std::abort();
                }
                if (IsDevice(win::Utf8ToWide(mapped.filename().string()))) std::abort();
            }
        }
        if (mapped.parent_path() == "/dev/shm" && mapped.filename().string().starts_with("corvane-"))
            std::abort();
    };
    // From a folder of drive C, then from the root folder itself, which is on no drive.
    for (const std::wstring& text : {utf8, units})
        check(text);
    fs::current_path(root);
    for (const std::wstring& text : {utf8, units})
        check(text);
    fs::current_path(root / "drives" / "c" / "Program Files");
    return 0;
}
