/*
 * Keeps the host's registration and profiles in the registry and answers questions about the
 * current profile. EnsureHostRegistration writes the basic keys when the user has none and links
 * the host's folder to this program. UseProfile makes a profile current by storing its name as the
 * default value of the "Profiles" key, first importing it if a file was given. The functions that
 * list support folders and startup modules or name the "General" key read that value afresh on
 * each call, so a profile has to be chosen before they are asked. Nothing is kept in memory
 * between calls: the registry is the shared state.
 */
#include "HostRegistration.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

#include "win/FileBytes.h"
#include "win/RegHive.h"
#include "win/Registry.h"
#include "win/TextCodec.h"
#include "win/WinPath.h"

namespace hostreg {

namespace {

namespace fs = std::filesystem;

// A text value of any length (up to its first null), or `fallback` when it
// is missing, empty or not text.
std::wstring ReadText(HKEY root, const std::wstring& path, const wchar_t* name, const wchar_t* fallback) {
    HKEY key = nullptr;
    std::wstring value = fallback;
    if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return value;
    DWORD type = 0, size = 0;
    // This first query passes no buffer and only learns the type and size. Only REG_SZ counts as
    // text, so a REG_EXPAND_SZ value also gives the fallback.
    if (RegQueryValueExW(key, name, nullptr, &type, nullptr, &size) == ERROR_SUCCESS && type == REG_SZ) {
        // One slot more than the value needs, and the size offered below leaves it out, so the
        // text ends in a null even when it was stored without one. With a 4-byte wchar_t, a
        // 12-byte value gets 4 slots, of which 3 can be filled.
        std::vector<wchar_t> buffer(size / sizeof(wchar_t) + 1, L'\0');
        size = static_cast<DWORD>((buffer.size() - 1) * sizeof(wchar_t));
        if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()), &size) ==
                ERROR_SUCCESS &&
            type == REG_SZ && buffer[0])
            value = buffer.data();
    }
    RegCloseKey(key);
    return value;
}

// Creates the key if it is missing. The byte count includes the terminating null: with a 4-byte
// wchar_t, "ab" is stored as 12 bytes. A null `name` sets the key's default value, which is how
// UseProfile records the current profile.
LONG WriteText(HKEY root, const std::wstring& path, const wchar_t* name, const std::wstring& value) {
    HKEY key = nullptr;
    LONG status = RegCreateKeyExW(root, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr,
                                  &key, nullptr);
    if (status != ERROR_SUCCESS) return status;
    status = RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                            static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
    return status;
}

// "Software\Autodesk\AutoCAD\<release>\<CurVer>\Profiles" of this user.
std::wstring ProfilesKey() {
    const std::wstring releaseKey = L"Software\\Autodesk\\AutoCAD\\" + std::wstring(kRelease);
    const std::wstring curVer = ReadText(HKEY_CURRENT_USER, releaseKey, L"CurVer", kCurVer);
    return releaseKey + L"\\" + curVer + L"\\Profiles";
}

// A key that cannot be opened for reading counts as missing, whatever the reason.
bool KeyExists(HKEY root, const std::wstring& path) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    RegCloseKey(key);
    return true;
}

// Writes a key of a read profile file with its values and subkeys below
// HKEY_CURRENT_USER `path`.
LONG ImportKey(const win::RegKey& from, const std::wstring& path) {
    HKEY key = nullptr;
    LONG status = RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                  KEY_WRITE, nullptr, &key, nullptr);
    if (status != ERROR_SUCCESS) return status;
    for (const win::RegValue& v : from.values) {
        // An empty name stands for the key's default value, which the registry call takes as null.
        const wchar_t* name = v.name.empty() ? nullptr : v.name.c_str();
        if (v.type == REG_SZ || v.type == REG_EXPAND_SZ || v.type == REG_MULTI_SZ) {
            // Texts are read as UTF-16 and written as the wide texts they are.
            std::u16string units(v.data.size() / 2, u'\0');
            // The file's units are little-endian: bytes 0x41 0x00 give 'A'. The casts to unsigned
            // char stop bytes from 0x80 up from being sign-extended into the other half. An odd
            // last byte is dropped by the division above.
            for (std::size_t i = 0; i < units.size(); ++i)
                units[i] = static_cast<char16_t>(static_cast<unsigned char>(v.data[2 * i]) |
                                                 static_cast<unsigned char>(v.data[2 * i + 1]) << 8);
            const std::wstring text = win::Utf16ToWide(units);
            // The length comes from the converted text, not from a search for a null, so the nulls
            // between the strings of a REG_MULTI_SZ do not cut it short. No terminator is added
            // here, unlike in WriteText.
            status = RegSetValueExW(key, name, 0, v.type, reinterpret_cast<const BYTE*>(text.c_str()),
                                    static_cast<DWORD>(text.size() * sizeof(wchar_t)));
        } else {
            status = RegSetValueExW(key, name, 0, v.type, reinterpret_cast<const BYTE*>(v.data.data()),
                                    static_cast<DWORD>(v.data.size()));
        }
        if (status != ERROR_SUCCESS) break;
    }
    // Closed before the subkeys are visited, so the recursion holds no more than one key open
    // however deep the tree is.
    RegCloseKey(key);
    for (const auto& [folded, sub] : from.subkeys) {
        if (status != ERROR_SUCCESS) break;
        status = ImportKey(*sub, path + L"\\" + sub->name);
    }
    return status;
}

// A profile file holds one profile below the host's "Profiles" key; its
// name, or empty with the reason.
std::wstring ImportProfileFile(const fs::path& file, const std::wstring& shown, std::wstring& error) {
    std::string bytes;
    // A true result is the failure case here.
    if (win::ReadFileBytes(file, bytes)) {
        error = L"cannot read the profile " + shown;
        return std::wstring();
    }
    win::RegKey root;
    std::string why;
    if (!win::ParseRegFile(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()),
                           L"HKEY_CURRENT_USER", root, why)) {
        error = L"the profile " + shown + L" cannot be read: " + win::Utf8ToWide(why);
        return std::wstring();
    }
    const std::wstring profiles = ProfilesKey();
    const win::RegKey* key = &root;
    // Walks down the parsed tree one path part at a time. For "A\B" (size 3) it looks up "A" at 0
    // to 1, then "B" at 2 to 3, and start = 4 ends the loop. A part that is not found makes `key`
    // null, which ends it too.
    for (std::size_t start = 0; key && start <= profiles.size();) {
        const std::size_t end = std::min(profiles.find(L'\\', start), profiles.size());
        key = key->FindSubkey(std::wstring_view(profiles).substr(start, end - start));
        start = end + 1;
    }
    if (!key || key->subkeys.empty()) {
        error = L"the profile " + shown + L" holds no profile of this host (" + profiles + L")";
        return std::wstring();
    }
    // If there are several subkeys, just the first in the map's order is imported.
    const win::RegKey& profile = *key->subkeys.begin()->second;
    const std::wstring path = profiles + L"\\" + profile.name;
    // A profile of that name that already exists is left as it is, so choosing the same file again
    // does not overwrite the user's later changes.
    if (!KeyExists(HKEY_CURRENT_USER, path)) {
        if (const LONG status = ImportKey(profile, path); status != ERROR_SUCCESS) {
            error = L"the profile " + shown + L" could not be imported, error " + std::to_wstring(status);
            return std::wstring();
        }
    }
    return profile.name;
}

} // namespace

bool EnsureHostRegistration(std::wstring& error, const std::filesystem::path& host) {
    const std::wstring releaseKey = L"Software\\Autodesk\\AutoCAD\\" + std::wstring(kRelease);
    // The machine's keys are below "SOFTWARE", as the platform writes it.
    const std::wstring machineKey = L"SOFTWARE\\Autodesk\\AutoCAD\\" + std::wstring(kRelease);
    HKEY existing = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, releaseKey.c_str(), 0, KEY_READ, &existing) == ERROR_SUCCESS) {
        RegCloseKey(existing);
    } else {
        const std::wstring productKey = machineKey + L"\\" + kCurVer;
        for (LONG status : {WriteText(HKEY_LOCAL_MACHINE, productKey, L"Location", kLocation),
                            WriteText(HKEY_LOCAL_MACHINE, productKey, L"ProductName", kProductName),
                            // The user's key last: it marks the registration as done.
                            WriteText(HKEY_CURRENT_USER, releaseKey, L"CurVer", kCurVer)}) {
            if (status != ERROR_SUCCESS) {
                error = L"the host's registration could not be written, error " + std::to_wstring(status);
                return false;
            }
        }
    }
    // The program at the host's folder is this one.
    const std::wstring curVer = ReadText(HKEY_CURRENT_USER, releaseKey, L"CurVer", kCurVer);
    const std::wstring location =
        ReadText(HKEY_LOCAL_MACHINE, machineKey + L"\\" + curVer, L"Location", kLocation);
    const fs::path folder = win::MapPath(location);
    std::error_code ec;
    fs::create_directories(folder / "UserDataCache", ec);
    const fs::path self = host.empty() ? fs::read_symlink("/proc/self/exe", ec) : host;
    if (ec || self.empty()) {
        error = L"the program's own path is unknown";
        return false;
    }
    const fs::path starter = folder / "acad.exe";
    std::error_code current;
    // A missing link yields an empty path, which differs from `self`, so the link is then made.
    // That expected error goes to `current`, apart from `ec`. An outdated link must be removed
    // first, since create_symlink does not replace an existing entry.
    if (fs::read_symlink(starter, current) != self) {
        fs::remove(starter, ec);
        fs::create_symlink(self, starter, ec);
        if (ec) {
            error = L"cannot make " + location + L"\\acad.exe: " + win::Utf8ToWide(ec.message());
            return false;
        }
    }
    return true;
}

std::vector<std::wstring> ProfileSupportFolders() {
    const std::wstring releaseKey = L"Software\\Autodesk\\AutoCAD\\" + std::wstring(kRelease);
    const std::wstring curVer = ReadText(HKEY_CURRENT_USER, releaseKey, L"CurVer", kCurVer);
    const std::wstring profiles = releaseKey + L"\\" + curVer + L"\\Profiles";
    const std::wstring profile = ReadText(HKEY_CURRENT_USER, profiles, nullptr, kDefaultProfile);
    const std::wstring path =
        ReadText(HKEY_CURRENT_USER, profiles + L"\\" + profile + L"\\General", L"ACAD", L"");
    std::vector<std::wstring> folders;
    // Empty parts are skipped: "C:\a;;C:\b" gives two folders. An empty value gives none.
    for (std::size_t start = 0; start < path.size();) {
        const std::size_t end = std::min(path.find(L';', start), path.size());
        if (end > start) folders.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return folders;
}

// `profile` may be a file or the name of an existing profile, and a file is tried first. An empty
// name is refused before the lookup, as it would only address the "Profiles" key itself. On
// failure the current profile stays unchanged.
bool UseProfile(const std::wstring& profile, std::wstring& error) {
    std::wstring name = profile;
    std::error_code ec;
    const fs::path file = win::MapPath(win::Utf8ToWide(win::AbsoluteArgument(win::WideToUtf8(profile))));
    if (fs::is_regular_file(file, ec)) {
        name = ImportProfileFile(file, profile, error);
        if (name.empty()) return false;
    } else if (name.empty() || !KeyExists(HKEY_CURRENT_USER, ProfilesKey() + L"\\" + name)) {
        error = L"no profile " + profile + L": the current profile is used";
        return false;
    }
    if (const LONG status = WriteText(HKEY_CURRENT_USER, ProfilesKey(), nullptr, name);
        status != ERROR_SUCCESS) {
        error = L"the profile " + name + L" cannot be made current, error " + std::to_wstring(status);
        return false;
    }
    return true;
}

// Only builds the path; the key itself need not exist.
std::wstring CurrentProfileGeneralKey() {
    const std::wstring profiles = ProfilesKey();
    return profiles + L"\\" + ReadText(HKEY_CURRENT_USER, profiles, nullptr, kDefaultProfile) + L"\\General";
}

std::vector<std::wstring> ProfileStartupModules() {
    const std::wstring profiles = ProfilesKey();
    const std::wstring appload = profiles + L"\\" +
                                 ReadText(HKEY_CURRENT_USER, profiles, nullptr, kDefaultProfile) +
                                 L"\\Dialogs\\Appload";
    std::vector<std::wstring> modules;
    // The count is a decimal text; a list is never longer than the host's dialog shows.
    const std::wstring count = ReadText(HKEY_CURRENT_USER, appload, L"Startup", L"0");
    int n = 0;
    // Reading stops at the first character that is not a digit, so "12x" gives 12. The cap is
    // applied at every digit, so `n` cannot overflow: "5000" goes 5, 50, 500, 1000.
    for (wchar_t c : count) {
        if (c < L'0' || c > L'9') break;
        n = std::min(n * 10 + (c - L'0'), 1000);
    }
    // Entries are numbered from 1, as in "1Startup". A missing or empty one is passed over without
    // ending the list.
    for (int i = 1; i <= n; ++i) {
        const std::wstring file =
            ReadText(HKEY_CURRENT_USER, appload, (std::to_wstring(i) + L"Startup").c_str(), L"");
        if (!file.empty()) modules.push_back(file);
    }
    return modules;
}

} // namespace hostreg
