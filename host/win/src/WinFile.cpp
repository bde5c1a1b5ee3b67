#include "win/WinFile.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cwchar>
#include <vector>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>

#include "TextStreams.h"
#include "win/CodePage.h"
#include "win/Environment.h"
#include "win/WinPath.h"
#include "win/TextCodec.h"
#include "win/EnvVars.h"
#include "win/FileBytes.h"
#include "win/RegistryStore.h"

namespace fs = std::filesystem;

namespace {

std::size_t& AtomicFailureBudget() {
    static std::size_t budget = static_cast<std::size_t>(-1); // -1 = no failure planned
    return budget;
}

// An empty name names no file (MapPath would give the current folder).
fs::path Mapped(const wchar_t* path) {
    win::SyncTextFiles();
    return *path ? win::MapPath(path) : fs::path();
}

bool Exists(const fs::path& p) {
    struct stat st {};
    return ::lstat(p.c_str(), &st) == 0;
}

bool IsDir(const fs::path& p) {
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// ERROR_PATH_NOT_FOUND when the folder of `p` is missing, else ERROR_FILE_NOT_FOUND;
// ERROR_ACCESS_DENIED for a name the mapping refused (a device, the machine's own files),
// ERROR_INVALID_NAME for a name the platform cannot hold.
DWORD NotFound(const fs::path& p) {
    if (win::IsRefusedName(p)) return ERROR_INVALID_NAME;
    if (!win::RefusalOf(p).empty()) return ERROR_ACCESS_DENIED;
    return IsDir(p.parent_path()) ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
}

DWORD FromErrno(int err, const fs::path& p) {
    switch (err) {
    case ENOENT:
        return NotFound(p);
    case ENOTDIR:
        return ERROR_PATH_NOT_FOUND;
    case EEXIST:
        return ERROR_ALREADY_EXISTS;
    case ENOTEMPTY:
        return ERROR_DIR_NOT_EMPTY;
    case ENOSPC:
        return ERROR_DISK_FULL;
    case ENAMETOOLONG:
        return ERROR_INVALID_NAME;
    case EMFILE:
    case ENFILE:
        return ERROR_TOO_MANY_OPEN_FILES;
    default:
        return ERROR_ACCESS_DENIED;
    }
}

BOOL Fail(DWORD code) {
    SetLastError(code);
    return FALSE;
}

DWORD AttributesOf(const fs::path& p, const struct stat& st) {
    DWORD attrs = S_ISDIR(st.st_mode)   ? FILE_ATTRIBUTE_DIRECTORY
                  : S_ISREG(st.st_mode) ? FILE_ATTRIBUTE_ARCHIVE
                                        : FILE_ATTRIBUTE_DEVICE;
    if (!(st.st_mode & S_IWUSR)) {
        attrs |= FILE_ATTRIBUTE_READONLY;
    }
    const std::string name = p.filename().string();
    if (!name.empty() && name[0] == '.' && name != "." && name != "..") {
        attrs |= FILE_ATTRIBUTE_HIDDEN;
    }
    return attrs;
}

FILETIME FromTimespec(const struct timespec& ts) {
    const unsigned long long t = static_cast<unsigned long long>(ts.tv_sec) * 10000000ULL +
                                 static_cast<unsigned long long>(ts.tv_nsec / 100) + 116444736000000000ULL;
    return FILETIME{static_cast<DWORD>(t & 0xFFFFFFFF), static_cast<DWORD>(t >> 32)};
}

// Copies a Windows path into a caller's character buffer: the platform's
// "length, or size needed with terminator" convention.
DWORD DeliverPath(const std::wstring& text, LPWSTR buffer, DWORD size) {
    if (!buffer || size < text.size() + 1) {
        return static_cast<DWORD>(text.size() + 1);
    }
    std::wcscpy(buffer, text.c_str());
    return static_cast<DWORD>(text.size());
}

bool CopyBytes(const fs::path& from, const fs::path& to, DWORD& error) {
    std::string bytes;
    if (std::error_code ec = win::ReadFileBytes(from, bytes)) {
        error = FromErrno(ec.value(), from);
        return false;
    }
    struct stat st {};
    const mode_t mode = ::stat(from.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0644;
    const int fd = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    if (fd < 0) {
        error = FromErrno(errno, to);
        return false;
    }
    std::string_view rest(bytes);
    while (!rest.empty()) {
        const ssize_t n = ::write(fd, rest.data(), rest.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            error = FromErrno(errno, to);
            ::close(fd);
            return false;
        }
        rest.remove_prefix(static_cast<std::size_t>(n));
    }
    ::close(fd);
    return true;
}

} // namespace

FILE* _wfopen(const wchar_t* filename, const wchar_t* mode) {
    if (!filename || !mode || !*filename) {
        errno = filename && !*filename ? ENOENT : EINVAL;
        return nullptr;
    }
    const wchar_t base = mode[0];
    if (base != L'r' && base != L'w' && base != L'a') {
        errno = EINVAL;
        return nullptr;
    }
    bool plus = false;
    bool binary = false;
    for (const wchar_t* m = mode + 1; *m && *m != L','; ++m) {
        if (*m == L'+')
            plus = true;
        else if (*m == L'b')
            binary = true;
        else if (*m == L't')
            binary = false;
    }
    const fs::path target = Mapped(filename);
    if (win::IsRefusedName(target)) {
        errno = EINVAL; // as the platform's runtime says of a name it cannot hold
        return nullptr;
    }
    if (binary) {
        if (IsDir(target)) {
            errno = EACCES;
            return nullptr;
        }
    }
    using win::detail::TextOpen;
    TextOpen how = TextOpen::Read;
    if (base == L'r') how = plus ? TextOpen::ReadPlus : TextOpen::Read;
    if (base == L'w') how = plus ? TextOpen::WritePlus : TextOpen::Write;
    if (base == L'a') how = plus ? TextOpen::AppendPlus : TextOpen::Append;
    FILE* stream = nullptr;
    if (binary) {
        std::string m(1, static_cast<char>(base));
        if (plus) m += '+';
        stream = win::OpenStreamWithoutWaiting(target, m.c_str());
    } else {
        stream = win::detail::OpenTextStream(target, how);
    }
    if (stream) {
        win::detail::RegisterWinStream(stream, target, how, binary);
    }
    return stream;
}

errno_t _wfopen_s(FILE** stream, const wchar_t* filename, const wchar_t* mode) {
    if (!stream) {
        return EINVAL;
    }
    *stream = _wfopen(filename, mode);
    return *stream ? 0 : errno;
}

int _wremove(const wchar_t* path) {
    if (!path) {
        errno = EINVAL;
        return -1;
    }
    const fs::path p = Mapped(path);
    if (IsDir(p)) {
        errno = EACCES;
        return -1;
    }
    return ::unlink(p.c_str());
}

int _wrename(const wchar_t* oldName, const wchar_t* newName) {
    if (!oldName || !newName) {
        errno = EINVAL;
        return -1;
    }
    const fs::path from = Mapped(oldName);
    const fs::path to = Mapped(newName);
    if (!Exists(from)) {
        errno = ENOENT;
        return -1;
    }
    if (Exists(to)) {
        errno = EACCES;
        return -1;
    }
    return std::rename(from.c_str(), to.c_str());
}

int _waccess(const wchar_t* path, int mode) {
    if (!path || (mode & ~6) != 0) {
        errno = EINVAL;
        return -1;
    }
    const fs::path p = Mapped(path);
    struct stat st {};
    if (::stat(p.c_str(), &st) != 0) {
        errno = ENOENT;
        return -1;
    }
    // Everything that exists can be read; the write bit stands for "not read-only".
    if ((mode & 2) && !(st.st_mode & S_IWUSR)) {
        errno = EACCES;
        return -1;
    }
    return 0;
}

int _wmkdir(const wchar_t* path) {
    if (!path) {
        errno = EINVAL;
        return -1;
    }
    return ::mkdir(Mapped(path).c_str(), 0777);
}

int _wrmdir(const wchar_t* path) {
    if (!path) {
        errno = EINVAL;
        return -1;
    }
    return ::rmdir(Mapped(path).c_str());
}

wchar_t* _wgetcwd(wchar_t* buffer, int maxlen) {
    std::error_code ec;
    const fs::path cwd = fs::current_path(ec);
    if (ec) {
        errno = ENOENT;
        return nullptr;
    }
    const std::wstring text = win::ToWindowsPath(cwd);
    if (!buffer) {
        const std::size_t n =
            std::max<std::size_t>(text.size() + 1, maxlen > 0 ? static_cast<std::size_t>(maxlen) : 0);
        buffer = static_cast<wchar_t*>(std::malloc(n * sizeof(wchar_t)));
        if (!buffer) {
            errno = ENOMEM;
            return nullptr;
        }
    } else if (maxlen <= 0 || static_cast<std::size_t>(maxlen) < text.size() + 1) {
        errno = ERANGE;
        return nullptr;
    }
    std::wcscpy(buffer, text.c_str());
    return buffer;
}

int _wchdir(const wchar_t* path) {
    if (!path) {
        errno = EINVAL;
        return -1;
    }
    const fs::path p = Mapped(path);
    if (win::InRootsOwnFolder(p)) {
        errno = EACCES;
        return -1;
    }
    return ::chdir(p.c_str());
}

DWORD GetFileAttributesW(LPCWSTR lpFileName) {
    if (!lpFileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_FILE_ATTRIBUTES;
    }
    const fs::path p = Mapped(lpFileName);
    struct stat st {};
    if (::stat(p.c_str(), &st) != 0) {
        SetLastError(FromErrno(errno, p));
        return INVALID_FILE_ATTRIBUTES;
    }
    return AttributesOf(p, st);
}

BOOL GetFileAttributesExW(LPCWSTR lpFileName, GET_FILEEX_INFO_LEVELS fInfoLevelId, LPVOID lpFileInformation) {
    if (!lpFileName || !lpFileInformation || fInfoLevelId != GetFileExInfoStandard) {
        return Fail(ERROR_INVALID_PARAMETER);
    }
    const fs::path p = Mapped(lpFileName);
    struct stat st {};
    if (::stat(p.c_str(), &st) != 0) {
        return Fail(FromErrno(errno, p));
    }
    WIN32_FILE_ATTRIBUTE_DATA data{};
    data.dwFileAttributes = AttributesOf(p, st);
    data.ftCreationTime = FromTimespec(st.st_ctim);
    data.ftLastAccessTime = FromTimespec(st.st_atim);
    data.ftLastWriteTime = FromTimespec(st.st_mtim);
    const auto size = S_ISDIR(st.st_mode) ? 0ULL : static_cast<unsigned long long>(st.st_size);
    data.nFileSizeHigh = static_cast<DWORD>(size >> 32);
    data.nFileSizeLow = static_cast<DWORD>(size & 0xFFFFFFFF);
    std::memcpy(lpFileInformation, &data, sizeof data);
    return TRUE;
}

BOOL CreateDirectoryW(LPCWSTR lpPathName, LPSECURITY_ATTRIBUTES /*lpSecurityAttributes*/) {
    if (!lpPathName) {
        return Fail(ERROR_INVALID_PARAMETER);
    }
    const fs::path p = Mapped(lpPathName);
    if (::mkdir(p.c_str(), 0777) != 0) {
        return Fail(errno == ENOENT && !win::IsRefusedName(p) ? ERROR_PATH_NOT_FOUND : FromErrno(errno, p));
    }
    return TRUE;
}

BOOL RemoveDirectoryW(LPCWSTR lpPathName) {
    if (!lpPathName) {
        return Fail(ERROR_INVALID_PARAMETER);
    }
    const fs::path p = Mapped(lpPathName);
    if (::rmdir(p.c_str()) != 0) {
        return Fail(errno == ENOTDIR ? ERROR_DIRECTORY : FromErrno(errno, p));
    }
    return TRUE;
}

BOOL CopyFileW(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName, BOOL bFailIfExists) {
    if (!lpExistingFileName || !lpNewFileName) {
        return Fail(ERROR_INVALID_PARAMETER);
    }
    const fs::path from = Mapped(lpExistingFileName);
    const fs::path to = Mapped(lpNewFileName);
    if (!Exists(from)) {
        return Fail(NotFound(from));
    }
    if (IsDir(from) || IsDir(to)) {
        return Fail(ERROR_ACCESS_DENIED);
    }
    if (Exists(to)) {
        if (bFailIfExists) {
            return Fail(ERROR_FILE_EXISTS);
        }
        if (fs::equivalent(from, to)) {
            return Fail(ERROR_SHARING_VIOLATION);
        }
    }
    DWORD error = ERROR_SUCCESS;
    if (!CopyBytes(from, to, error)) {
        return Fail(error);
    }
    return TRUE;
}

BOOL MoveFileExW(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName, DWORD dwFlags) {
    if (!lpExistingFileName || !lpNewFileName) {
        return Fail(ERROR_INVALID_PARAMETER);
    }
    const fs::path from = Mapped(lpExistingFileName);
    const fs::path to = Mapped(lpNewFileName);
    if (!Exists(from)) {
        return Fail(NotFound(from));
    }
    if (Exists(to)) {
        const bool replace = (dwFlags & MOVEFILE_REPLACE_EXISTING) && !IsDir(from) && !IsDir(to);
        // A name that differs only in case is the same file on the platform: a rename.
        const bool sameFile = fs::equivalent(from, to) && from != to;
        if (!replace && !sameFile) {
            return Fail(ERROR_ALREADY_EXISTS);
        }
    }
    if (!IsDir(to.parent_path())) {
        return Fail(ERROR_PATH_NOT_FOUND);
    }
    if (std::rename(from.c_str(), to.c_str()) == 0) {
        return TRUE;
    }
    if (errno == EXDEV && (dwFlags & MOVEFILE_COPY_ALLOWED) && !IsDir(from)) {
        DWORD error = ERROR_SUCCESS;
        if (!CopyBytes(from, to, error)) {
            return Fail(error);
        }
        ::unlink(from.c_str());
        return TRUE;
    }
    return Fail(FromErrno(errno, to));
}

BOOL MoveFileW(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName) {
    return MoveFileExW(lpExistingFileName, lpNewFileName, MOVEFILE_COPY_ALLOWED);
}

BOOL DeleteFileW(LPCWSTR lpFileName) {
    if (!lpFileName) {
        return Fail(ERROR_INVALID_PARAMETER);
    }
    const fs::path p = Mapped(lpFileName);
    if (!Exists(p)) {
        return Fail(NotFound(p));
    }
    if (IsDir(p)) {
        return Fail(ERROR_ACCESS_DENIED);
    }
    if (::unlink(p.c_str()) != 0) {
        return Fail(FromErrno(errno, p));
    }
    return TRUE;
}

BOOLEAN CreateSymbolicLinkW(LPCWSTR lpSymlinkFileName, LPCWSTR lpTargetFileName, DWORD) {
    if (!lpSymlinkFileName || !lpTargetFileName || !*lpSymlinkFileName || !*lpTargetFileName) {
        return Fail(ERROR_INVALID_PARAMETER);
    }
    const fs::path link = Mapped(lpSymlinkFileName);
    if (Exists(link)) {
        return Fail(ERROR_ALREADY_EXISTS);
    }
    if (!IsDir(link.parent_path())) {
        return Fail(ERROR_PATH_NOT_FOUND);
    }
    // A full path (drive, server or root folder) is mapped like any path; a
    // relative one stays relative to the link's folder, as far as the mapping
    // of the same path beside the link goes (".." stops at the drive).
    const std::wstring target(lpTargetFileName);
    const bool full = target[0] == L'\\' || target[0] == L'/' || (target.size() > 1 && target[1] == L':');
    fs::path to;
    if (full) {
        to = Mapped(lpTargetFileName);
    } else {
        const fs::path beside = win::MapPath(win::ToWindowsPath(link.parent_path()) + L"\\" + target);
        to = beside.lexically_relative(link.parent_path());
        if (to.empty()) to = beside;
    }
    if (::symlink(to.c_str(), link.c_str()) != 0) {
        return Fail(FromErrno(errno, link));
    }
    return TRUE;
}

DWORD GetCurrentDirectoryW(DWORD nBufferLength, LPWSTR lpBuffer) {
    std::error_code ec;
    const fs::path cwd = fs::current_path(ec);
    if (ec) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return 0;
    }
    return DeliverPath(win::ToWindowsPath(cwd), lpBuffer, nBufferLength);
}

BOOL SetCurrentDirectoryW(LPCWSTR lpPathName) {
    if (!lpPathName) {
        return Fail(ERROR_INVALID_PARAMETER);
    }
    const fs::path p = Mapped(lpPathName);
    if (!Exists(p)) {
        return Fail(NotFound(p));
    }
    if (!IsDir(p)) {
        return Fail(ERROR_DIRECTORY);
    }
    // The root's own folders (the root itself, its registry) are on no drive:
    // relative names from there would reach the machine's own files.
    if (win::InRootsOwnFolder(p)) {
        return Fail(ERROR_ACCESS_DENIED);
    }
    if (::chdir(p.c_str()) != 0) {
        return Fail(FromErrno(errno, p));
    }
    return TRUE;
}

DWORD GetTempPathW(DWORD nBufferLength, LPWSTR lpBuffer) {
    std::wstring dir;
    for (const wchar_t* name : {L"TMP", L"TEMP", L"USERPROFILE", L"windir"}) {
        if (auto value = win::GetEnv(name); value && !value->empty()) {
            dir = *value;
            break;
        }
    }
    if (dir.empty()) {
        dir = win::ToWindowsPath(win::Root() / "drives" / "c" / "Windows");
    }
    if (dir.back() != L'\\' && dir.back() != L'/') {
        dir.push_back(dir.front() == L'/' ? L'/' : L'\\');
    }
    return DeliverPath(dir, lpBuffer, nBufferLength);
}

DWORD GetModuleFileNameW(HMODULE hModule, LPWSTR lpFilename, DWORD nSize) {
    fs::path file;
    std::error_code ec;
    if (!hModule) {
        file = fs::read_symlink("/proc/self/exe", ec);
    } else {
        struct link_map* map = nullptr;
        if (::dlinfo(reinterpret_cast<void*>(hModule), RTLD_DI_LINKMAP, &map) == 0 && map && map->l_name &&
            *map->l_name) {
            file = fs::absolute(map->l_name, ec);
        } else {
            file = fs::read_symlink("/proc/self/exe", ec);
        }
    }
    if (file.empty()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    const std::wstring text = win::ToWindowsPath(file);
    if (!lpFilename || nSize == 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    if (text.size() + 1 > nSize) {
        std::wmemcpy(lpFilename, text.data(), nSize - 1);
        lpFilename[nSize - 1] = L'\0';
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return nSize;
    }
    std::wcscpy(lpFilename, text.c_str());
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(text.size());
}

namespace win {

namespace {

std::atomic<unsigned> g_tempCounter{0};

// ".NAME.tmp-" beside the target; the writer's process id and a counter follow.
std::string TempPrefix(const fs::path& target) {
    // Built by appending: GCC 12 reports a false -Wrestrict on chained string concatenation here.
    std::string name = ".";
    name.append(target.filename().string());
    name.append(".tmp-");
    return name;
}

fs::path NextTemporary(const fs::path& folder, const fs::path& target) {
    std::string name = TempPrefix(target);
    name.append(std::to_string(::getpid()));
    name.push_back('-');
    name.append(std::to_string(g_tempCounter++));
    return folder / name;
}

// Seconds since the epoch at which process `pid` started, or -1 when it
// cannot be read (/proc's start time in clock ticks after the boot time).
double ProcessStartTime(long pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return -1;
    // The command name is in parentheses and may hold blanks: fields count
    // from the last ')'; the start time is the 22nd field.
    const std::size_t close = line.rfind(')');
    if (close == std::string::npos) return -1;
    std::istringstream fields(line.substr(close + 1));
    std::string field;
    unsigned long long ticks = 0;
    for (int i = 3; i <= 22 && fields >> field; ++i)
        if (i == 22) ticks = std::strtoull(field.c_str(), nullptr, 10);
    if (ticks == 0) return -1;
    std::ifstream procStat("/proc/stat");
    unsigned long long boot = 0;
    while (std::getline(procStat, line))
        if (line.compare(0, 6, "btime ") == 0) boot = std::strtoull(line.c_str() + 6, nullptr, 10);
    const long hz = ::sysconf(_SC_CLK_TCK);
    if (boot == 0 || hz <= 0) return -1;
    return static_cast<double>(boot) + static_cast<double>(ticks) / static_cast<double>(hz);
}

// Temporaries of `target` left by writers that were killed: their process
// no longer runs, or its id now belongs to a process that started after the
// temporary was last written. Those of running writers (this one included)
// stay.
void RemoveStaleTemporaries(const fs::path& folder, const fs::path& target) {
    const std::string prefix = TempPrefix(target);
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) continue;
        const std::string rest = name.substr(prefix.size());
        const std::size_t dash = rest.find('-');
        if (dash == 0 || dash == std::string::npos ||
            rest.find_first_not_of("0123456789-") != std::string::npos)
            continue;
        const long pid = std::strtol(rest.substr(0, dash).c_str(), nullptr, 10);
        if (pid <= 0 || pid == ::getpid()) continue;
        if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) {
            ::unlink(it->path().c_str());
            continue;
        }
        // The id may have been given to a new process since: one that started
        // after the file was last written cannot be its writer (a second of
        // slack for the coarse boot time).
        struct stat st {};
        const double started = ProcessStartTime(pid);
        if (started > 0 && ::stat(it->path().c_str(), &st) == 0 &&
            started > static_cast<double>(st.st_mtim.tv_sec) + 1.0)
            ::unlink(it->path().c_str());
    }
}

// The file at `source` kept as `backup`, as atomically as the file itself:
// a second link to it (or, where the file system has none, a copy) under a
// temporary name, renamed over the backup. 0 or an errno value.
int KeepBackup(const fs::path& source, const fs::path& backup) {
    const fs::path folder = backup.parent_path().empty() ? fs::path(".") : backup.parent_path();
    RemoveStaleTemporaries(folder, backup);
    fs::path temp;
    for (int attempt = 0; attempt < 100; ++attempt) {
        temp = NextTemporary(folder, backup);
        if (::link(source.c_str(), temp.c_str()) == 0) break;
        if (errno == EEXIST) continue;
        // No links here: a copy.
        std::string bytes;
        if (std::error_code ec = ReadFileBytes(source, bytes)) return ec.value();
        struct stat st {};
        const mode_t mode = ::stat(source.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0644;
        const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd < 0) return errno;
        std::string_view rest = bytes;
        int err = 0;
        while (!rest.empty() && err == 0) {
            const ssize_t n = ::write(fd, rest.data(), rest.size());
            if (n < 0 && errno != EINTR) err = errno;
            if (n > 0) rest.remove_prefix(static_cast<std::size_t>(n));
        }
        if (err == 0 && ::fsync(fd) != 0) err = errno;
        if (::close(fd) != 0 && err == 0) err = errno;
        if (err != 0) {
            ::unlink(temp.c_str());
            return err;
        }
        break;
    }
    if (::rename(temp.c_str(), backup.c_str()) != 0) {
        const int err = errno;
        ::unlink(temp.c_str());
        return err;
    }
    // When the backup already is a link to the same file (a writer killed
    // after keeping its backup and before replacing the target), rename does
    // nothing and the temporary link is still there.
    ::unlink(temp.c_str());
    return 0;
}

} // namespace

std::error_code WriteFileAtomic(const fs::path& target, std::string_view bytes) {
    return WriteFileAtomic(target, bytes, fs::path());
}

std::error_code WriteFileAtomic(const fs::path& target, std::string_view bytes, const fs::path& backup) {
    AtomicFileWriter file;
    if (std::error_code ec = file.Open(target, backup)) return ec;
    if (std::error_code ec = file.Write(bytes)) return ec;
    return file.Commit();
}

AtomicFileWriter::~AtomicFileWriter() {
    if (m_fd >= 0) Fail(0);
}

std::error_code AtomicFileWriter::Fail(int err) {
    if (m_fd >= 0) {
        ::close(m_fd);
        if (!m_direct) ::unlink(m_temp.c_str());
        m_fd = -1;
    }
    m_error = std::error_code(err, std::generic_category());
    return m_error;
}

std::error_code AtomicFileWriter::Open(const fs::path& target, const fs::path& backup) {
    if (m_fd >= 0) Fail(0);
    m_error.clear();
    m_target = target;
    m_backup = backup;
    m_folder = target.parent_path().empty() ? fs::path(".") : target.parent_path();
    struct stat st {};
    const bool exists = ::stat(target.c_str(), &st) == 0;
    // A file with the read-only attribute is not replaced, as on the platform.
    if (exists && S_ISREG(st.st_mode) && !(st.st_mode & S_IWUSR)) {
        return m_error = std::error_code(EACCES, std::generic_category());
    }
    // A device (NUL) takes the bytes as they come: nothing to replace.
    m_direct = exists && S_ISCHR(st.st_mode);
    if (m_direct) {
        m_temp.clear();
        m_fd = ::open(target.c_str(), O_WRONLY | O_CLOEXEC);
        if (m_fd < 0) return m_error = std::error_code(errno, std::generic_category());
        m_budget = static_cast<std::size_t>(-1);
        return {};
    }
    const mode_t mode = exists ? (st.st_mode & 07777) : 0644;
    RemoveStaleTemporaries(m_folder, target);
    for (int attempt = 0;; ++attempt) {
        m_temp = NextTemporary(m_folder, target);
        m_fd = ::open(m_temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        // A name left by an earlier process of the same number is passed over.
        if (m_fd >= 0 || errno != EEXIST || attempt >= 100) break;
    }
    if (m_fd < 0) {
        m_error = std::error_code(errno, std::generic_category());
        return m_error;
    }
    // A planned failure belongs to this file.
    m_budget = AtomicFailureBudget();
    AtomicFailureBudget() = static_cast<std::size_t>(-1);
    return {};
}

std::error_code AtomicFileWriter::Write(std::string_view bytes) {
    if (m_fd < 0) return m_error ? m_error : std::make_error_code(std::errc::bad_file_descriptor);
    std::string_view rest = bytes;
    const bool planned = m_budget != static_cast<std::size_t>(-1);
    if (planned) {
        // Planned failure: a part of the data, then a full disk.
        rest = rest.substr(0, std::min(m_budget, rest.size()));
        m_budget -= rest.size();
    }
    while (!rest.empty()) {
        const ssize_t n = ::write(m_fd, rest.data(), rest.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return Fail(errno);
        }
        rest.remove_prefix(static_cast<std::size_t>(n));
    }
    if (planned && m_budget == 0) return Fail(ENOSPC);
    return {};
}

std::error_code AtomicFileWriter::Commit() {
    if (m_fd < 0) return m_error ? m_error : std::make_error_code(std::errc::bad_file_descriptor);
    if (m_budget != static_cast<std::size_t>(-1)) return Fail(ENOSPC);
    if (m_direct) {
        const int fd = m_fd;
        m_fd = -1;
        if (::close(fd) != 0) return m_error = std::error_code(errno, std::generic_category());
        return {};
    }
    if (::fsync(m_fd) != 0) return Fail(errno);
    const int fd = m_fd;
    m_fd = -1;
    if (::close(fd) != 0) {
        const int err = errno;
        ::unlink(m_temp.c_str());
        return m_error = std::error_code(err, std::generic_category());
    }
    // The backup only once the new file is complete: a failed write leaves both as they were.
    struct stat st {};
    if (!m_backup.empty() && ::stat(m_target.c_str(), &st) == 0) {
        if (const int err = KeepBackup(m_target, m_backup); err != 0) {
            ::unlink(m_temp.c_str());
            return m_error = std::error_code(err, std::generic_category());
        }
    }
    if (::rename(m_temp.c_str(), m_target.c_str()) != 0) {
        const int err = errno;
        ::unlink(m_temp.c_str());
        return m_error = std::error_code(err, std::generic_category());
    }
    // Make the rename itself durable.
    const int dir = ::open(m_folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    RegistryNoteHiveWritten(m_folder);
    return {};
}

namespace {

// Whether `st` is the null device, which takes and gives nothing (NUL).
bool IsNullDevice(const struct stat& st) {
    static const dev_t null = [] {
        struct stat n {};
        return ::stat("/dev/null", &n) == 0 && S_ISCHR(n.st_mode) ? n.st_rdev : static_cast<dev_t>(-1);
    }();
    return S_ISCHR(st.st_mode) && st.st_rdev == null;
}

// 0 when `st` is a file that can be opened without waiting, else the errno.
int RefusalErrno(const struct stat& st) {
    if (S_ISDIR(st.st_mode)) return EISDIR;
    if (!S_ISREG(st.st_mode) && !IsNullDevice(st)) return EACCES;
    return 0;
}

} // namespace

int OpenFileWithoutWaiting(const fs::path& path, int flags, unsigned mode) {
    // Not opened at all when it is no file: opening a device can act on it.
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) {
        if (const int err = RefusalErrno(st)) {
            errno = err;
            return -1;
        }
    }
    // Opened without waiting, and looked at again: the name may have changed meanwhile.
    const int fd = ::open(path.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, static_cast<mode_t>(mode));
    if (fd < 0) return -1;
    int err = ::fstat(fd, &st) == 0 ? RefusalErrno(st) : errno;
    if (err == 0) {
        const int fl = ::fcntl(fd, F_GETFL);
        if (fl < 0 || ::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK) != 0) err = errno;
    }
    if (err != 0) {
        ::close(fd);
        errno = err;
        return -1;
    }
    return fd;
}

FILE* OpenStreamWithoutWaiting(const fs::path& path, const char* mode) {
    if (!mode || !*mode) {
        errno = EINVAL;
        return nullptr;
    }
    const bool plus = std::strchr(mode, '+') != nullptr;
    int flags = 0;
    switch (mode[0]) {
    case 'r':
        flags = plus ? O_RDWR : O_RDONLY;
        break;
    case 'w':
        flags = (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_TRUNC;
        break;
    case 'a':
        flags = (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_APPEND;
        break;
    default:
        errno = EINVAL;
        return nullptr;
    }
    const int fd = OpenFileWithoutWaiting(path, flags);
    if (fd < 0) return nullptr;
    const char* fdMode = mode[0] == 'r'   ? (plus ? "r+" : "r")
                         : mode[0] == 'w' ? (plus ? "w+" : "w")
                                          : (plus ? "a+" : "a");
    FILE* stream = ::fdopen(fd, fdMode);
    if (!stream) {
        const int err = errno;
        ::close(fd);
        errno = err;
    }
    return stream;
}

namespace {

// "No bound" for ReadFileChecked (one below the largest size, so that the
// bound plus one still counts).
constexpr std::size_t kNoReadLimit = std::numeric_limits<std::size_t>::max() - 1;

// Reads a file opened without waiting: at most `limit` bytes (a larger file
// is EFBIG), and of a file that does not begin with `signature` no more than
// that many bytes. Nothing is kept after an error.
std::error_code ReadFileChecked(const fs::path& path, std::string_view signature, std::size_t limit,
                                std::string& bytes) {
    SyncTextFiles();
    bytes.clear();
    const int fd = OpenFileWithoutWaiting(path, O_RDONLY);
    if (fd < 0) {
        return std::error_code(errno, std::generic_category());
    }
    // The size is judged on what was opened, before anything is read: a file
    // that says it is larger than the limit costs no read at all. One that
    // grows while it is read still stops one byte past the limit.
    struct stat st {};
    const int sizeErr = ::fstat(fd, &st) != 0                                               ? errno
                        : st.st_size > 0 && static_cast<std::uintmax_t>(st.st_size) > limit ? EFBIG
                                                                                            : 0;
    if (sizeErr != 0) {
        ::close(fd);
        return std::error_code(sizeErr, std::generic_category());
    }
    char chunk[65536];
    int err = 0;
    while (bytes.size() <= limit) {
        // The signature's bytes first, then the rest only when they match.
        const std::size_t want =
            std::min(bytes.size() < signature.size() ? signature.size() - bytes.size() : sizeof chunk,
                     limit + 1 - bytes.size());
        const ssize_t n = ::read(fd, chunk, want);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) err = errno;
        if (n <= 0) break;
        bytes.append(chunk, static_cast<std::size_t>(n));
        if (bytes.size() == signature.size() && bytes != signature) break;
    }
    ::close(fd);
    if (err == 0 && bytes.size() > limit) err = EFBIG;
    if (err != 0) bytes.clear();
    return err == 0 ? std::error_code() : std::error_code(err, std::generic_category());
}

} // namespace

std::error_code ReadFileBytes(const fs::path& path, std::string& bytes) {
    return ReadFileChecked(path, {}, kNoReadLimit, bytes);
}

std::error_code ReadFileBounded(const fs::path& path, std::size_t limit, std::string& bytes) {
    return ReadFileChecked(path, {}, limit, bytes);
}

std::error_code ReadFileWithSignature(const fs::path& path, std::string_view signature, std::string& bytes) {
    return ReadFileChecked(path, signature, kNoReadLimit, bytes);
}

wchar_t* FgetwsAnsi(wchar_t* buffer, int count, FILE* stream) {
    if (!buffer || count <= 0 || !stream) {
        return nullptr;
    }
    std::vector<char> bytes(static_cast<std::size_t>(count));
    if (!std::fgets(bytes.data(), count, stream)) {
        return nullptr;
    }
    // A NUL byte inside the line ends the text, as with fgets itself.
    const std::wstring wide = Cp1252ToWide(std::string_view(bytes.data()));
    std::wmemcpy(buffer, wide.data(), wide.size());
    buffer[wide.size()] = L'\0';
    return buffer;
}

int FputwsAnsi(const wchar_t* text, FILE* stream) {
    if (!text || !stream) {
        return EOF;
    }
    return std::fputs(WideToCp1252(text).c_str(), stream);
}

int FwprintfAnsi(FILE* stream, const wchar_t* format, ...) {
    if (!stream || !format) {
        return -1;
    }
    std::vector<wchar_t> buffer(1024);
    while (true) {
        va_list args;
        va_start(args, format);
        const int n = std::vswprintf(buffer.data(), buffer.size(), format, args);
        va_end(args);
        if (n >= 0) {
            const std::string bytes =
                WideToCp1252(std::wstring_view(buffer.data(), static_cast<std::size_t>(n)));
            return std::fwrite(bytes.data(), 1, bytes.size(), stream) == bytes.size() ? n : -1;
        }
        if (buffer.size() >= (1u << 24)) {
            return -1; // a format error, not a short buffer
        }
        buffer.resize(buffer.size() * 4);
    }
}

std::wstring WriteFailureText(const std::error_code& ec, const fs::path& target) {
    struct stat st {};
    const bool exists = ::stat(target.c_str(), &st) == 0;
    if (exists && S_ISDIR(st.st_mode)) return L"a folder of that name is in the way";
    const int err =
        ec.category() == std::generic_category() || ec.category() == std::system_category() ? ec.value() : 0;
    switch (err) {
    case ENOSPC:
    case EDQUOT:
        return L"the disk is full";
    case EACCES:
    case EPERM:
        if (exists && S_ISREG(st.st_mode) && !(st.st_mode & S_IWUSR))
            return L"access denied, the file is read-only";
        return L"permission denied";
    case EROFS:
        return L"the disk is read-only";
    case EISDIR:
        return L"a folder of that name is in the way";
    case ENOENT:
    case ENOTDIR:
        return L"the folder does not exist";
    case EMFILE:
    case ENFILE:
        return L"too many open files";
    case ENAMETOOLONG:
        return L"the name is too long";
    default:
        return win::Utf8ToWide(ec.message());
    }
}

void FailNextAtomicWriteForTests(std::size_t bytesBeforeFailure) {
    AtomicFailureBudget() = bytesBeforeFailure;
}

void SyncTextFiles() {
    detail::SyncTextStreams();
}

FILETIME ToFileTime(fs::file_time_type time) {
    const auto sys = std::chrono::file_clock::to_sys(time);
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(sys.time_since_epoch()).count();
    struct timespec ts {};
    ts.tv_sec = static_cast<time_t>(ns / 1000000000LL);
    ts.tv_nsec = static_cast<long>(ns % 1000000000LL);
    return FromTimespec(ts);
}

} // namespace win
