#include "install/CorvaneInstall.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "com/ObjBase.h"
#include "common/RegKey.h"
#include "win/CodePage.h"
#include "win/FileInformation.h"
#include "win/Registry.h"
#include "win/WinFile.h"
#include "win/WinProcess.h"
#include "win/WinShell.h"

namespace cvinstall {

namespace {

namespace fs = std::filesystem;

bool HasProductKey() {
    cvreg::RegKey key;
    return key.Open(HKEY_LOCAL_MACHINE, std::wstring(kProductKey)) == ERROR_SUCCESS;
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

// The content of a file by a 64-bit hash (FNV-1a); false when it cannot be read.
bool HashOfFile(const std::wstring& path, unsigned long long& hash) {
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    hash = 14695981039346656037ULL;
    unsigned char buffer[65536];
    DWORD read = 0;
    bool ok = true;
    while ((ok = ReadFile(file, buffer, sizeof buffer, &read, nullptr) != FALSE) && read > 0)
        for (DWORD i = 0; i < read; ++i) {
            hash ^= buffer[i];
            hash *= 1099511628211ULL;
        }
    CloseHandle(file);
    return ok;
}

// The record of the files the installation laid out, "<hash> <path below
// the installation folder>" a line (UTF-8), so that a later build tells a
// file it installed, which it renews, from one changed on the machine,
// which it keeps.
constexpr const wchar_t* kRecordName = L"corvane-install.lst";
using InstalledFiles = std::map<std::wstring, unsigned long long>;

InstalledFiles ReadRecord(const std::wstring& folder) {
    InstalledFiles files;
    const HANDLE file = CreateFileW((folder + L"\\" + kRecordName).c_str(), GENERIC_READ, FILE_SHARE_READ,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return files;
    std::string text;
    char buffer[65536];
    DWORD read = 0;
    while (ReadFile(file, buffer, sizeof buffer, &read, nullptr) && read > 0)
        text.append(buffer, read);
    CloseHandle(file);
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        const std::size_t space = line.find(' ');
        if (space != 16 || line.size() <= 17) continue;
        const unsigned long long hash = std::strtoull(line.substr(0, 16).c_str(), nullptr, 16);
        const int size =
            MultiByteToWideChar(CP_UTF8, 0, line.data() + 17, static_cast<int>(line.size() - 17), nullptr, 0);
        std::wstring name(size > 0 ? static_cast<std::size_t>(size) : 0, L'\0');
        if (size > 0)
            MultiByteToWideChar(CP_UTF8, 0, line.data() + 17, static_cast<int>(line.size() - 17), name.data(),
                                size);
        files[name] = hash;
    }
    return files;
}

void WriteRecord(const std::wstring& folder, const InstalledFiles& files) {
    std::string text;
    for (const auto& [name, hash] : files) {
        char head[20];
        std::snprintf(head, sizeof head, "%016llx ", hash);
        const int size = WideCharToMultiByte(CP_UTF8, 0, name.c_str(), static_cast<int>(name.size()), nullptr,
                                             0, nullptr, nullptr);
        std::string bytes(size > 0 ? static_cast<std::size_t>(size) : 0, '\0');
        if (size > 0)
            WideCharToMultiByte(CP_UTF8, 0, name.c_str(), static_cast<int>(name.size()), bytes.data(), size,
                                nullptr, nullptr);
        text += head + bytes + "\n";
    }
    // Written beside and moved over the record, so that it is never half there.
    const std::wstring record = folder + L"\\" + kRecordName;
    const std::wstring written = record + L".new";
    const HANDLE file = CreateFileW(written.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    DWORD done = 0;
    const BOOL ok = WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &done, nullptr);
    CloseHandle(file);
    if (!ok || done != text.size() ||
        !MoveFileExW(written.c_str(), record.c_str(), MOVEFILE_REPLACE_EXISTING))
        DeleteFileW(written.c_str());
}

// A free name beside `path` for the file as it was ("<name>.old", "<name>.old2" ...).
std::wstring FreeOldName(const std::wstring& path) {
    for (int n = 1;; ++n) {
        const std::wstring name = path + L".old" + (n == 1 ? std::wstring() : std::to_wstring(n));
        if (GetFileAttributesW(name.c_str()) == INVALID_FILE_ATTRIBUTES) return name;
    }
}

// What a copy of the installation files keeps and says.
struct FileCopy {
    InstalledFiles recorded;  // as the record had them
    InstalledFiles installed; // as the installation has them now
    std::vector<std::wstring>* notes = nullptr;
};

// One installation file `source` at `target` (`name` below the installation
// folder): copied where it is missing; where it differs from the build's, it
// is renewed when it is as the installation laid it out, kept (and said)
// when it was changed on the machine, and, without a record of it (laid out
// by a build that kept none), renewed with the file as it was kept beside it
// (and said). ERROR_SUCCESS or the failure.
DWORD CopyInstallationFile(const std::wstring& source, const std::wstring& target, const std::wstring& name,
                           FileCopy& copy) {
    unsigned long long built = 0, there = 0;
    if (!HashOfFile(source, built)) return GetLastError();
    if (GetFileAttributesW(target.c_str()) == INVALID_FILE_ATTRIBUTES) {
        if (!CopyFileW(source.c_str(), target.c_str(), TRUE)) return GetLastError();
        copy.installed[name] = built;
        return ERROR_SUCCESS;
    }
    if (!HashOfFile(target, there) || there == built) {
        if (there == built) copy.installed[name] = built;
        return ERROR_SUCCESS;
    }
    const auto known = copy.recorded.find(name);
    if (known != copy.recorded.end() && known->second != there) {
        copy.installed[name] = known->second;
        if (copy.notes)
            copy.notes->push_back(target +
                                  L" was changed on this machine: kept, this build's file is not installed.");
        return ERROR_SUCCESS;
    }
    if (known == copy.recorded.end()) {
        const std::wstring old = FreeOldName(target);
        if (!CopyFileW(target.c_str(), old.c_str(), TRUE)) return GetLastError();
        if (copy.notes)
            copy.notes->push_back(target + L" is renewed; the file as it was is kept as " + old + L".");
    }
    if (!CopyFileW(source.c_str(), target.c_str(), FALSE)) return GetLastError();
    copy.installed[name] = built;
    return ERROR_SUCCESS;
}

// Copies the files and folders of `from` into `to` (which exists), each file
// as CopyInstallationFile does; `below` is `to` below the installation
// folder. ERROR_SUCCESS or the first failure.
DWORD CopyFolder(const std::wstring& from, const std::wstring& to, const std::wstring& below,
                 FileCopy& copy) {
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
        const std::wstring relative = below.empty() ? name : below + L"\\" + name;
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            if (!CreateDirectoryW(target.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
                result = GetLastError();
            else
                result = CopyFolder(source, target, relative, copy);
        } else {
            result = CopyInstallationFile(source, target, relative, copy);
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

// The plug-in modules of the suite, as the host profile's start-up list
// names them: "<location>bin\<name>.arx", the module built beside the
// running program.
constexpr const wchar_t* kModules[] = {L"cvacaddb24",  L"drafter24",          L"CRVNQ9Z4ui18",
                                       L"brvKmd24",    L"WexmoorSheetlink24", L"CRVNscale18",
                                       L"CRVNcvged18", L"CRVNDwg2Inv24"};

// Whether two names lead to one file (links followed).
bool SameFile(const std::wstring& a, const std::wstring& b) {
    BY_HANDLE_FILE_INFORMATION info[2]{};
    const std::wstring* names[2] = {&a, &b};
    for (int i = 0; i < 2; ++i) {
        HANDLE file =
            CreateFileW(names[i]->c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        if (file == INVALID_HANDLE_VALUE) return false;
        const BOOL got = GetFileInformationByHandle(file, &info[i]);
        CloseHandle(file);
        if (!got) return false;
    }
    return info[0].dwVolumeSerialNumber == info[1].dwVolumeSerialNumber &&
           info[0].nFileIndexHigh == info[1].nFileIndexHigh && info[0].nFileIndexLow == info[1].nFileIndexLow;
}

// Whether the name is a link (a reparse point), not a file of its own.
bool IsLink(const std::wstring& name) {
    WIN32_FIND_DATAW found{};
    HANDLE find = FindFirstFileW(name.c_str(), &found);
    if (find == INVALID_HANDLE_VALUE) return false;
    FindClose(find);
    return (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

// Links "<location>bin\<name>.exe" to each program built beside the running
// one, and "<name>.arx" to each module, where that link is missing, leads
// nowhere or leads to another build's file (the machine runs the modules of
// the build that runs); a link to this build's file, and a file that is no
// link, stay as they are. ERROR_SUCCESS or the first failure.
DWORD LinkPrograms(const std::wstring& location) {
    const std::wstring from = ProgramFolder();
    if (from.empty() || location.empty()) return ERROR_SUCCESS;
    const std::wstring bin = location + (location.back() == L'\\' ? L"bin" : L"\\bin");
    std::vector<std::pair<std::wstring, std::wstring>> files;
    for (const InstalledProgram& program : kPrograms)
        files.emplace_back(program.built, program.installed);
    for (const wchar_t* module : kModules)
        files.emplace_back(std::wstring(module) + L".so", std::wstring(module) + L".arx");
    for (const auto& [name, installed] : files) {
        const std::wstring built = from + name;
        if (GetFileAttributesW(built.c_str()) == INVALID_FILE_ATTRIBUTES) continue; // not built here
        const std::wstring link = bin + L"\\" + installed;
        if (GetFileAttributesW(link.c_str()) != INVALID_FILE_ATTRIBUTES &&
            (SameFile(link, built) || !IsLink(link)))
            continue;
        if (!CreateDirectoryW(bin.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
            return GetLastError();
        DeleteFileW(link.c_str()); // a link to a program that is gone or of another build
        if (!CreateSymbolicLinkW(link.c_str(), built.c_str(), 0)) return GetLastError();
    }
    return ERROR_SUCCESS;
}

// The in-process servers of the suite that the installation registers (the
// PDM's integration module among them); the proxy-stubs let the host's process call the PDM's callback and
// the link's automation object of another process by their interfaces.
constexpr const wchar_t* kServers[] = {L"Setwatch.dll", L"cai_dllps.dll", L"CRVNcmp24PS.dll",
                                       L"CrvnCAI18.dll"};

// Registers each server built beside the running program (its
// DllRegisterServer writes its classes to HKEY_CLASSES_ROOT); a server not
// built here is passed over. The first failure's code, or S_OK.
HRESULT RegisterServers() {
    const std::wstring from = ProgramFolder();
    if (from.empty()) return S_OK;
    const HRESULT init = CoInitialize(nullptr);
    HRESULT result = S_OK;
    for (const wchar_t* server : kServers) {
        const std::wstring path = from + server;
        HMODULE module = LoadLibraryW(path.c_str());
        if (!module) continue;
        auto reg = reinterpret_cast<HRESULT (*)()>(GetProcAddress(module, "DllRegisterServer"));
        const HRESULT hr = reg ? reg() : E_NOTIMPL;
        if (FAILED(hr) && SUCCEEDED(result)) result = hr;
        FreeLibrary(module);
    }
    if (SUCCEEDED(init)) CoUninitialize();
    return result;
}

// The product value `Location`, or empty.
std::wstring ProductLocation() {
    cvreg::RegKey key;
    std::wstring location;
    if (key.Open(HKEY_LOCAL_MACHINE, std::wstring(kProductKey)) == ERROR_SUCCESS)
        cvreg::QueryText(key.get(), L"Location", location, {.expandable = false, .maxChars = MAX_PATH - 1});
    return location;
}

// The support path of the host's current profile, as the host reads it at
// its start: value "ACAD" of HKEY_CURRENT_USER
// "Software\Autodesk\AutoCAD\<release>\<CurVer>\Profiles\<profile>\General",
// folders separated by ";" (the profile named by the default value of
// "Profiles", else "<<Unnamed Profile>>"). The
// installation's support folder is added to it when it lacks it; a machine
// without the host's registration has no profile to add it to.
LONG AddSupportFolderToHostProfile(const std::wstring& folder) {
    const std::wstring release = L"Software\\Autodesk\\AutoCAD\\" + std::wstring(kAcadVersion);
    cvreg::RegKey releaseKey;
    std::wstring curVer;
    if (releaseKey.Open(HKEY_CURRENT_USER, release) != ERROR_SUCCESS ||
        cvreg::QueryText(releaseKey.get(), L"CurVer", curVer) != cvreg::TextRead::Text || curVer.empty())
        return ERROR_SUCCESS;
    const std::wstring profiles = release + L"\\" + curVer + L"\\Profiles";
    cvreg::RegKey profilesKey;
    std::wstring profile;
    if (profilesKey.Open(HKEY_CURRENT_USER, profiles) == ERROR_SUCCESS)
        cvreg::QueryText(profilesKey.get(), nullptr, profile);
    if (profile.empty()) profile = L"<<Unnamed Profile>>";
    cvreg::RegKey general;
    const LONG status = general.Create(HKEY_CURRENT_USER, profiles + L"\\" + profile + L"\\General");
    if (status != ERROR_SUCCESS) return status;
    std::wstring path;
    cvreg::QueryText(general.get(), L"ACAD", path);
    for (std::size_t start = 0; start <= path.size();) {
        const std::size_t end = std::min(path.find(L';', start), path.size());
        if (CompareStringOrdinal(path.c_str() + start, static_cast<int>(end - start), folder.c_str(),
                                 static_cast<int>(folder.size()), TRUE) == CSTR_EQUAL)
            return ERROR_SUCCESS;
        start = end + 1;
    }
    return cvreg::SetText(general.get(), L"ACAD", path.empty() ? folder : path + L";" + folder);
}

// The folder of the default file names of the settings (the cut-and-paste
// drawing, the modeller's temporary drawing, the log); a failure is left
// to the command that writes there, which reports it.
void MakeTempFolder() {
    CreateDirectoryW(L"C:\\temp", nullptr);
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

namespace {

// Copies the installation files into `folder` (which exists), the source's,
// then those the build makes, as CopyInstallationFile does, and records
// them; what was kept is said in `notes`. ERROR_SUCCESS or the first failure.
DWORD CopyInstallationFiles(const fs::path& source, const std::wstring& folder,
                            std::vector<std::wstring>& notes) {
    FileCopy copy{ReadRecord(folder), {}, &notes};
    DWORD error = CopyFolder(source.wstring(), folder, std::wstring(), copy);
#ifdef CORVANE_INSTALL_GENERATED_DIR
    // In the build tree the files the build makes lie in a folder of their own.
    if (const std::wstring generated(L"" CORVANE_INSTALL_GENERATED_DIR);
        error == ERROR_SUCCESS && source.wstring() != ProgramFolder() + L"corvane-install" &&
        IsFolder(generated))
        error = CopyFolder(generated, folder, std::wstring(), copy);
#endif
    // What a failure left unseen keeps its earlier record.
    for (const auto& [name, hash] : copy.recorded)
        copy.installed.emplace(name, hash);
    WriteRecord(folder, copy.installed);
    return error;
}

} // namespace

InstallResult EnsureDefaultInstallation() {
    if (HasProductKey()) {
        // A machine laid out before its programs were linked, before the
        // host's profile knew its support folder, or by another build, gets
        // what it lacks and this build's files where the installation's own
        // differ; what was changed on the machine stays, and is said.
        std::wstring location = ProductLocation();
        if (!location.empty() && location.back() == L'\\') location.pop_back();
        std::vector<std::wstring> notes;
        if (const fs::path source = InstallationSource(); !source.empty() && IsFolder(location))
            if (const DWORD error = CopyInstallationFiles(source, location, notes); error != ERROR_SUCCESS)
                return {InstallOutcome::Failed,
                        L"Installation files could not be copied to " + location + L": " +
                            ErrorMessage(error),
                        notes};
        LinkPrograms(ProductLocation());
        RegisterServers();
        MakeTempFolder();
        if (const std::wstring support = SupportFolder(); !support.empty())
            AddSupportFolderToHostProfile(support);
        return {InstallOutcome::AlreadyInstalled, std::wstring(), notes};
    }

    const fs::path source = InstallationSource();
    if (source.empty())
        return {InstallOutcome::Failed,
                L"Installation files not found (corvane-install beside the program)."};

    const std::wstring location(kDefaultLocation);
    const std::wstring folder = location.substr(0, location.size() - 1); // without the last backslash
    DWORD error = static_cast<DWORD>(SHCreateDirectoryExW(nullptr, folder.c_str(), nullptr));
    if (error == ERROR_ALREADY_EXISTS) error = ERROR_SUCCESS;
    std::vector<std::wstring> notes;
    if (error == ERROR_SUCCESS) error = CopyInstallationFiles(source, folder, notes);
    if (error != ERROR_SUCCESS)
        return {InstallOutcome::Failed,
                L"Installation files could not be copied to " + location + L": " + ErrorMessage(error)};
    error = LinkPrograms(location);
    MakeTempFolder();
    if (error != ERROR_SUCCESS)
        return {InstallOutcome::Failed,
                L"The programs could not be linked into " + location + L"bin: " + ErrorMessage(error)};
    if (const HRESULT hr = RegisterServers(); FAILED(hr)) {
        wchar_t code[16];
        swprintf(code, 16, L"0x%08X", static_cast<unsigned>(hr));
        return {InstallOutcome::Failed,
                std::wstring(L"The servers of the suite could not be registered, error ") + code + L"."};
    }
    LONG status = AddSupportFolderToHostProfile(location + L"acad");
    if (status != ERROR_SUCCESS)
        return {InstallOutcome::Failed, L"The host's profile could not be given the support folder " +
                                            location + L"acad, error " + std::to_wstring(status) + L"."};

    cvreg::RegKey key;
    const std::wstring keyPath(kProductKey);
    status = key.Create(HKEY_LOCAL_MACHINE, keyPath);
    if (status == ERROR_SUCCESS) {
        const DWORD revision = 0;
        const LONG results[] = {
            cvreg::SetText(key.get(), L"Location", location),
            cvreg::SetText(key.get(), L"AcadVer", std::wstring(kAcadVersion)),
            cvreg::SetText(key.get(), L"ProductName", std::wstring(kProductName)),
            cvreg::SetText(key.get(), L"AcadProfileTemplate", location + L"acad\\corvane2024.arg"),
            cvreg::SetText(key.get(), L"AcadDrawingTemplate", location + L"template\\corvane2024.dwt"),
            RegSetValueExW(key.get(), L"Revision", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&revision),
                           sizeof revision),
        };
        for (LONG result : results)
            if (result != ERROR_SUCCESS) status = result;
    }
    key.Close();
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
