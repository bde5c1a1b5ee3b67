#include "HostRegistration.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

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
    if (RegQueryValueExW(key, name, nullptr, &type, nullptr, &size) == ERROR_SUCCESS && type == REG_SZ) {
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
    for (std::size_t start = 0; start < path.size();) {
        const std::size_t end = std::min(path.find(L';', start), path.size());
        if (end > start) folders.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return folders;
}

} // namespace hostreg
