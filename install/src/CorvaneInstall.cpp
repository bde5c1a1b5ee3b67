#include "install/CorvaneInstall.h"

#include <string>

#include "win/Registry.h"
#include "win/WinFile.h"
#include "win/WinShell.h"

namespace cvinstall {

namespace {

namespace fs = std::filesystem;

class Key {
public:
    ~Key() {
        if (m_key) RegCloseKey(m_key);
    }
    HKEY* out() { return &m_key; }
    HKEY get() const { return m_key; }

private:
    HKEY m_key = nullptr;
};

LONG SetText(HKEY key, const wchar_t* name, const std::wstring& text) {
    return RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                          static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
}

bool HasProductKey() {
    Key key;
    const std::wstring path(kProductKey);
    return RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, key.out()) == ERROR_SUCCESS;
}

bool IsFolder(const std::wstring& path) {
    const DWORD attributes = path.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// The running program's folder, with its separator.
std::wstring ProgramFolder() {
    wchar_t file[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, file, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return std::wstring();
    return std::wstring(file, PathFindFileNameW(file));
}

// The platform's text for an error code, without the line break it ends with.
std::wstring ErrorMessage(DWORD code) {
    wchar_t text[512];
    DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
                                  0, text, 512, nullptr);
    while (length > 0 && (text[length - 1] == L'\r' || text[length - 1] == L'\n'))
        --length;
    return std::wstring(text, length);
}

// Copies the files and folders of `from` into `to` (which exists); files
// already there are kept. ERROR_SUCCESS or the first failure.
DWORD CopyFolder(const std::wstring& from, const std::wstring& to) {
    WIN32_FIND_DATAW found;
    const HANDLE find = FindFirstFileW((from + L"\\*").c_str(), &found);
    if (find == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : error;
    }
    DWORD result = ERROR_SUCCESS;
    do {
        const std::wstring name = found.cFileName;
        if (name == L"." || name == L"..") continue;
        const std::wstring source = from + L"\\" + name;
        const std::wstring target = to + L"\\" + name;
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            if (!CreateDirectoryW(target.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
                result = GetLastError();
            else
                result = CopyFolder(source, target);
        } else if (!CopyFileW(source.c_str(), target.c_str(), TRUE) && GetLastError() != ERROR_FILE_EXISTS) {
            result = GetLastError();
        }
    } while (result == ERROR_SUCCESS && FindNextFileW(find, &found));
    FindClose(find);
    return result;
}

// The suite's programs as the installation holds them in its folder "bin"
// (the names the modules start them by), and the built programs they are.
struct InstalledProgram {
    const wchar_t* built;
    const wchar_t* installed;
};
constexpr InstalledProgram kPrograms[] = {
    {L"Tvx2DwgConfig", L"tvx2dwgconfig.exe"},
    {L"CreateCorvaneProfile", L"CreateCorvaneProfile.exe"},
    {L"CorvaneAppMgr", L"CorvaneAppMgr.exe"},
};

// Links "<location>bin\<name>.exe" to each program built beside the running
// one where that link is missing or leads nowhere; a link that leads to a
// file stays as it is, so a laid-out machine is not written to.
// ERROR_SUCCESS or the first failure.
DWORD LinkPrograms(const std::wstring& location) {
    const std::wstring from = ProgramFolder();
    if (from.empty() || location.empty()) return ERROR_SUCCESS;
    const std::wstring bin = location + (location.back() == L'\\' ? L"bin" : L"\\bin");
    for (const InstalledProgram& program : kPrograms) {
        const std::wstring built = from + program.built;
        if (GetFileAttributesW(built.c_str()) == INVALID_FILE_ATTRIBUTES) continue; // not built here
        const std::wstring link = bin + L"\\" + program.installed;
        if (GetFileAttributesW(link.c_str()) != INVALID_FILE_ATTRIBUTES) continue;
        if (!CreateDirectoryW(bin.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
            return GetLastError();
        DeleteFileW(link.c_str()); // a link to a program that is gone
        if (!CreateSymbolicLinkW(link.c_str(), built.c_str(), 0)) return GetLastError();
    }
    return ERROR_SUCCESS;
}

// The product value `Location`, or empty.
std::wstring ProductLocation() {
    Key key;
    const std::wstring keyPath(kProductKey);
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, keyPath.c_str(), 0, KEY_READ, key.out()) != ERROR_SUCCESS)
        return std::wstring();
    // The size in bytes, two per character, as the platform counts text data;
    // it stays inside the buffer whatever the width of wchar_t.
    wchar_t location[MAX_PATH] = {};
    DWORD type = 0, size = (MAX_PATH - 1) * 2;
    if (RegQueryValueExW(key.get(), L"Location", nullptr, &type, reinterpret_cast<BYTE*>(location), &size) !=
            ERROR_SUCCESS ||
        type != REG_SZ)
        return std::wstring();
    return location;
}

} // namespace

fs::path InstallationSource() {
    const std::wstring beside = ProgramFolder() + L"corvane-install";
    if (IsFolder(beside)) return fs::path(beside);
#ifdef CORVANE_INSTALL_SOURCE_DIR
    const std::wstring source(L"" CORVANE_INSTALL_SOURCE_DIR);
    if (IsFolder(source)) return fs::path(source);
#endif
    return fs::path();
}

InstallResult EnsureDefaultInstallation() {
    if (HasProductKey()) {
        // A machine laid out before its programs were linked gets the links.
        LinkPrograms(ProductLocation());
        return {InstallOutcome::AlreadyInstalled, std::wstring()};
    }

    const fs::path source = InstallationSource();
    if (source.empty())
        return {InstallOutcome::Failed,
                L"Installation files not found (corvane-install beside the program)."};

    const std::wstring location(kDefaultLocation);
    const std::wstring folder = location.substr(0, location.size() - 1); // without the last backslash
    DWORD error = static_cast<DWORD>(SHCreateDirectoryExW(nullptr, folder.c_str(), nullptr));
    if (error == ERROR_ALREADY_EXISTS) error = ERROR_SUCCESS;
    if (error == ERROR_SUCCESS) error = CopyFolder(source.wstring(), folder);
    if (error != ERROR_SUCCESS)
        return {InstallOutcome::Failed,
                L"Installation files could not be copied to " + location + L": " + ErrorMessage(error)};
    error = LinkPrograms(location);
    if (error != ERROR_SUCCESS)
        return {InstallOutcome::Failed,
                L"The programs could not be linked into " + location + L"bin: " + ErrorMessage(error)};

    Key key;
    const std::wstring keyPath(kProductKey);
    LONG status = RegCreateKeyExW(HKEY_LOCAL_MACHINE, keyPath.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                  KEY_ALL_ACCESS, nullptr, key.out(), nullptr);
    if (status == ERROR_SUCCESS) {
        const DWORD revision = 0;
        const LONG results[] = {
            SetText(key.get(), L"Location", location),
            SetText(key.get(), L"AcadVer", std::wstring(kAcadVersion)),
            SetText(key.get(), L"ProductName", std::wstring(kProductName)),
            SetText(key.get(), L"AcadProfileTemplate", location + L"acad\\corvane2024.arg"),
            SetText(key.get(), L"AcadDrawingTemplate", location + L"template\\corvane2024.dwt"),
            RegSetValueExW(key.get(), L"Revision", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&revision),
                           sizeof revision),
        };
        for (LONG result : results)
            if (result != ERROR_SUCCESS) status = result;
    }
    if (status != ERROR_SUCCESS) {
        // A half-written key would count as an installation at the next start.
        RegDeleteKeyW(HKEY_LOCAL_MACHINE, keyPath.c_str());
        return {InstallOutcome::Failed, L"The product values could not be written (HKEY_LOCAL_MACHINE\\" +
                                            keyPath + L"), error " + std::to_wstring(status) + L"."};
    }
    return {InstallOutcome::LaidOut, std::wstring()};
}

std::wstring SupportFolder() {
    std::wstring folder = ProductLocation();
    if (folder.empty()) return folder;
    if (folder.back() != L'\\') folder += L'\\';
    return folder + L"acad";
}

} // namespace cvinstall
