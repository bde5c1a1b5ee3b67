#include "win/WinPath.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <vector>

#include "win/CodePage.h"
#include "win/Environment.h"
#include "win/Registry.h"
#include "win/TextCodec.h"
#include "win/EnvVars.h"
#include "win/RegistryStore.h"

namespace win {

namespace {

std::filesystem::path DefaultRoot() {
    const char* home = std::getenv("HOME");
    std::filesystem::path base =
        (home && *home == '/') ? std::filesystem::path(home) : std::filesystem::path("/tmp");
    return base / ".local" / "share" / "corvane";
}

std::optional<std::filesystem::path>& RootSlot() {
    static std::optional<std::filesystem::path> root;
    return root;
}

bool IsSep(wchar_t c) {
    return c == L'\\' || c == L'/';
}

bool IsDriveLetter(wchar_t c) {
    return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z');
}

std::filesystem::path DriveFolder(wchar_t letter) {
    const wchar_t lower = (letter >= L'A' && letter <= L'Z') ? static_cast<wchar_t>(letter + 32) : letter;
    return Root() / "drives" / WideToUtf8(std::wstring(1, lower));
}

std::filesystem::path CurrentDir() {
    std::error_code ec;
    std::filesystem::path cwd = std::filesystem::current_path(ec);
    return ec ? Root() : cwd;
}

// The drive folder that contains `p`, if any.
std::optional<std::filesystem::path> DriveOf(const std::filesystem::path& p) {
    const std::filesystem::path drives = Root() / "drives";
    const std::filesystem::path rel = p.lexically_relative(drives);
    if (rel.empty() || rel.begin() == rel.end()) {
        return std::nullopt;
    }
    const std::string first = rel.begin()->string();
    if (first.size() == 1 && IsDriveLetter(static_cast<wchar_t>(first[0]))) {
        return drives / first;
    }
    return std::nullopt;
}

std::vector<std::wstring> SplitComponents(std::wstring_view rest) {
    std::vector<std::wstring> parts;
    std::size_t i = 0;
    while (i < rest.size()) {
        while (i < rest.size() && IsSep(rest[i])) {
            ++i;
        }
        std::size_t j = i;
        while (j < rest.size() && !IsSep(rest[j])) {
            ++j;
        }
        if (j > i) {
            parts.emplace_back(rest.substr(i, j - i));
        }
        i = j;
    }
    return parts;
}

// Appends components to `base`, resolving "." and ".." (never above `base`),
// and matching existing names without regard to case while `matchCase` holds.
std::filesystem::path Walk(std::filesystem::path base, const std::vector<std::wstring>& parts,
                           bool matchCase) {
    std::vector<std::wstring> clean;
    for (const std::wstring& part : parts) {
        if (part == L".") {
            continue;
        }
        if (part == L"..") {
            if (!clean.empty()) {
                clean.pop_back();
            }
            continue;
        }
        clean.push_back(part);
    }
    std::filesystem::path cur = std::move(base);
    bool matching = matchCase;
    for (const std::wstring& part : clean) {
        const std::string utf8 = WideToUtf8(part);
        if (matching) {
            std::error_code ec;
            if (std::filesystem::exists(cur / utf8, ec)) {
                cur /= utf8;
                continue;
            }
            // Of several names that differ only in case, the smallest wins, so the
            // choice does not depend on the order of the folder.
            std::string best;
            if (std::filesystem::is_directory(cur, ec)) {
                for (const auto& entry : std::filesystem::directory_iterator(cur, ec)) {
                    std::string name = entry.path().filename().string();
                    if (EqualNoCase(Utf8ToWide(name), part) && (best.empty() || name < best)) {
                        best = std::move(name);
                    }
                }
            }
            if (!best.empty()) {
                cur /= best;
                continue;
            }
            matching = false;
        }
        cur /= utf8;
    }
    return cur;
}

} // namespace

const std::filesystem::path& Root() {
    std::optional<std::filesystem::path>& slot = RootSlot();
    if (!slot) {
        const char* env = std::getenv("CORVANE_ROOT");
        std::error_code ec;
        slot = (env && *env) ? std::filesystem::absolute(env, ec).lexically_normal() : DefaultRoot();
    }
    return *slot;
}

void SetRoot(const std::filesystem::path& root) {
    std::error_code ec;
    std::filesystem::path abs = std::filesystem::absolute(root, ec).lexically_normal();
    if (ec) {
        abs = root;
    }
    if (!abs.empty() && abs.filename().empty()) {
        abs = abs.parent_path(); // no trailing separator
    }
    // Setting the same root again keeps the registry's open handles.
    const bool changed = !RootSlot() || *RootSlot() != abs;
    RootSlot() = abs;
    std::filesystem::create_directories(abs / "drives" / "c", ec);
    ::setenv("CORVANE_ROOT", abs.c_str(), 1);
    if (changed) {
        RegistryReload();
    }
    ApplyEnvironmentDefaults(abs, false);
}

bool CheckRoot(const std::filesystem::path& root, std::string& error) {
    std::error_code ec;
    if (std::filesystem::exists(root, ec) && !std::filesystem::is_directory(root, ec)) {
        error = "the root " + root.string() + " is not a folder";
        return false;
    }
    if (!std::filesystem::is_directory(root, ec)) {
        // SetRoot tried already; trying again gives the reason.
        std::filesystem::create_directories(root, ec);
        error = "cannot create the root " + root.string() + ": " +
                (ec ? ec.message() : std::string("no such folder"));
        return false;
    }
    if (::access(root.c_str(), W_OK | X_OK) != 0 ||
        !std::filesystem::is_directory(root / "drives" / "c", ec)) {
        error = "cannot write the root " + root.string() + ": permission denied";
        return false;
    }
    return true;
}

std::filesystem::path ResolveRoot(std::string_view given) {
    std::filesystem::path root;
    if (!given.empty()) {
        root = std::filesystem::path(std::string(given));
    } else if (const char* env = std::getenv("CORVANE_ROOT"); env && *env) {
        root = env;
    } else {
        root = DefaultRoot();
    }
    SetRoot(root);
    return Root();
}

std::filesystem::path MapPath(std::wstring_view p) {
    // "\\?\C:\x" and "\\?\UNC\server\share" are long-path spellings of the same.
    if (p.starts_with(L"\\\\?\\UNC\\")) {
        return MapPath(L"\\\\" + std::wstring(p.substr(8)));
    }
    if (p.starts_with(L"\\\\?\\")) {
        p.remove_prefix(4);
    }
    if (p.size() >= 2 && IsDriveLetter(p[0]) && p[1] == L':') {
        return Walk(DriveFolder(p[0]), SplitComponents(p.substr(2)), true);
    }
    if (p.size() >= 2 && IsSep(p[0]) && IsSep(p[1])) {
        std::vector<std::wstring> parts = SplitComponents(p);
        std::filesystem::path base = Root() / "unc";
        // Server and share are kept as written; what lies below is matched.
        for (std::size_t i = 0; i < 2 && !parts.empty(); ++i) {
            base /= WideToUtf8(parts.front());
            parts.erase(parts.begin());
        }
        return Walk(base, parts, true);
    }
    if (!p.empty() && p[0] == L'/') {
        // A Linux path, taken as it is (backslashes appended by Windows-style code still separate).
        return Walk(std::filesystem::path("/"), SplitComponents(p), false);
    }
    if (!p.empty() && p[0] == L'\\') {
        const std::optional<std::filesystem::path> drive = DriveOf(CurrentDir());
        return Walk(drive ? *drive : DriveFolder(L'c'), SplitComponents(p), true);
    }
    // Relative: against the current directory; ".." may climb above it, as on the platform.
    const std::filesystem::path cwd = CurrentDir();
    std::vector<std::wstring> parts = SplitComponents(p);
    std::filesystem::path base = cwd;
    const std::optional<std::filesystem::path> drive = DriveOf(cwd);
    const std::filesystem::path floor = drive ? *drive : std::filesystem::path("/");
    while (!parts.empty() && parts.front() == L"..") {
        if (base != floor && base.has_relative_path()) {
            base = base.parent_path();
        }
        parts.erase(parts.begin());
    }
    return Walk(base, parts, true);
}

std::wstring ToWindowsPath(const std::filesystem::path& path) {
    std::error_code ec;
    std::filesystem::path abs = std::filesystem::absolute(path, ec).lexically_normal();
    if (ec) {
        abs = path;
    }
    if (const std::optional<std::filesystem::path> drive = DriveOf(abs)) {
        std::wstring out;
        out.push_back(static_cast<wchar_t>(FoldUpper(static_cast<wchar_t>(drive->filename().string()[0]))));
        out += L":\\";
        const std::filesystem::path rel = abs.lexically_relative(*drive);
        bool first = true;
        for (const auto& part : rel) {
            const std::string s = part.string();
            if (s.empty() || s == ".") {
                continue;
            }
            if (!first) {
                out.push_back(L'\\');
            }
            out += Utf8ToWide(s);
            first = false;
        }
        if (!first && abs.filename().empty()) {
            out.push_back(L'\\');
        }
        return out;
    }
    const std::filesystem::path unc = Root() / "unc";
    const std::filesystem::path rel = abs.lexically_relative(unc);
    if (!rel.empty() && rel.begin() != rel.end() && rel.begin()->string() != "..") {
        std::wstring out = L"\\";
        for (const auto& part : rel) {
            if (part.string().empty() || part.string() == ".") {
                continue;
            }
            out += L"\\" + Utf8ToWide(part.string());
        }
        return out;
    }
    return Utf8ToWide(abs.string());
}

std::filesystem::path ExecutableFolder() {
    std::error_code ec;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::path() : exe.parent_path();
}

std::filesystem::path ModuleFolderOf(const void* address) {
    Dl_info info{};
    if (::dladdr(address, &info) == 0 || !info.dli_fname || !*info.dli_fname) {
        return ExecutableFolder();
    }
    std::error_code ec;
    std::filesystem::path file = std::filesystem::canonical(info.dli_fname, ec);
    if (ec) {
        file = std::filesystem::absolute(info.dli_fname, ec);
    }
    return file.parent_path();
}

void ResetForTests(const std::filesystem::path& root) {
    SetRoot(root);
    RegistryReload();
    ApplyEnvironmentDefaults(Root(), true);
    std::error_code ec;
    std::filesystem::current_path(Root() / "drives" / "c", ec);
}

} // namespace win
