// The C runtime's functions on descriptors and its file status records.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cwctype>
#include <string_view>

#include "win/FileBytes.h"
#include "win/TextCodec.h"
#include "win/WinFile.h"
#include "win/WinPath.h"

namespace {

// Both separators count, so Linux-style slashes in a wide path are handled like backslashes.
bool IsSeparator(wchar_t c) {
    return c == L'\\' || c == L'/';
}

// Looks at the first two characters only, so "C:", "C:dir" and "C:\dir" all count as having a
// drive letter.
bool HasDriveLetter(std::wstring_view path) {
    return path.size() >= 2 && path[1] == L':' && std::iswalpha(static_cast<wint_t>(path[0]));
}

// The drive a path lies on: its own letter, else that of the current folder.
unsigned int DriveNumber(std::wstring_view path) {
    // C stays the answer when neither the path nor the current folder supplies a letter.
    wchar_t letter = L'C';
    if (HasDriveLetter(path)) {
        letter = path[0];
    } else {
        wchar_t cwd[MAX_PATH];
        const DWORD n = GetCurrentDirectoryW(MAX_PATH, cwd);
        // A result of MAX_PATH or more means the folder did not fit and cwd holds no usable text,
        // so it is not read.
        if (n > 0 && n < MAX_PATH && HasDriveLetter(cwd)) letter = cwd[0];
    }
    // Zero-based from A: "d:\x" folds to D and gives 3.
    return static_cast<unsigned int>(std::towupper(static_cast<wint_t>(letter)) - L'A');
}

// Compares the extension with its dot, ignoring case. The last dot must lie in the last path
// component: "C:\a.exe\readme" is no program, because a separator follows the dot.
bool IsProgram(std::wstring_view path) {
    const std::size_t dot = path.rfind(L'.');
    if (dot == std::wstring_view::npos || path.find_first_of(L"\\/", dot) != std::wstring_view::npos) {
        return false;
    }
    const std::wstring_view ext = path.substr(dot);
    for (const wchar_t* known : {L".exe", L".com", L".bat", L".cmd"}) {
        if (win::EqualNoCase(ext, known)) return true;
    }
    return false;
}

// The user's bits repeated for group and others, as the platform's runtime does.
unsigned short WithGroupAndOthers(unsigned short mode) {
    // Owner bits 0600 become 0600 | 0060 | 0006, which is 0666. The file type bits lie above the
    // mask and pass through unchanged.
    const unsigned short user = mode & 0700;
    return static_cast<unsigned short>(mode | (user >> 3) | (user >> 6));
}

// Fills the platform's record from the Linux one; false when the size does not fit.
bool Fill(const struct stat& st, unsigned short type, bool exec, struct _stat& out) {
    // Tested before the record is touched, so on failure the caller's record keeps its old
    // contents.
    if (st.st_size > INT32_MAX) {
        errno = EOVERFLOW;
        return false;
    }
    // Reading is granted unconditionally. Writing follows the owner's write bit alone, whoever the
    // process runs as.
    unsigned short mode = static_cast<unsigned short>(type | _S_IREAD);
    if (st.st_mode & S_IWUSR) mode |= _S_IWRITE;
    if (exec) mode |= _S_IEXEC;
    out = {};
    out.st_mode = WithGroupAndOthers(mode);
    out.st_nlink = 1;
    // Folders, pipes and devices report size 0; only regular files carry their length.
    out.st_size = type == _S_IFREG ? static_cast<std::int32_t>(st.st_size) : 0;
    out.st_atime = st.st_atim.tv_sec;
    out.st_mtime = st.st_mtim.tv_sec;
    out.st_ctime = st.st_ctim.tv_sec;
    return true;
}

// Sockets are reported as pipes, and whatever is not named here, such as a block device, counts as
// a regular file.
unsigned short TypeOf(const struct stat& st) {
    if (S_ISDIR(st.st_mode)) return _S_IFDIR;
    if (S_ISCHR(st.st_mode)) return _S_IFCHR;
    if (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode)) return _S_IFIFO;
    return _S_IFREG;
}

} // namespace

int _fileno(FILE* stream) {
    if (!stream) {
        errno = EINVAL;
        return -1;
    }
    return ::fileno(stream);
}

long _filelength(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        errno = EBADF;
        return -1;
    }
    // On 64-bit Linux a long could hold more, but lengths above 2147483647 are refused to keep to
    // the platform's 32-bit range.
    if (st.st_size > INT32_MAX) {
        errno = EOVERFLOW;
        return -1;
    }
    return static_cast<long>(st.st_size);
}

int _commit(int fd) {
    if (::fsync(fd) != 0) {
        // Descriptors that cannot be flushed (pipes, terminals) have nothing to write.
        if (errno == EINVAL || errno == EROFS) return 0;
        errno = EBADF;
        return -1;
    }
    return 0;
}

int _wstat(const wchar_t* path, struct _stat* buffer) {
    if (!path || !buffer) {
        errno = EINVAL;
        return -1;
    }
    std::wstring_view text(path);
    // "C:\dir\" names nothing on the platform; "C:\" and "\" are top folders.
    if (!text.empty() && IsSeparator(text.back())) {
        std::wstring_view rest = text.substr(0, text.size() - 1);
        const bool top = rest.empty() || (rest.size() == 2 && HasDriveLetter(rest));
        if (!top) {
            errno = ENOENT;
            return -1;
        }
    }
    // Linux allows * and ? in file names, so they are refused here before the path is mapped and
    // could match a real file.
    if (text.empty() || text.find_first_of(L"*?") != std::wstring_view::npos) {
        errno = ENOENT;
        return -1;
    }
    win::SyncTextFiles();
    struct stat st {};
    if (::stat(win::MapPath(text).c_str(), &st) != 0) {
        errno = ENOENT;
        return -1;
    }
    // By path, only folders are told apart; a device or pipe counts as a regular file here, unlike
    // in _fstat, which asks TypeOf.
    const unsigned short type = S_ISDIR(st.st_mode) ? _S_IFDIR : _S_IFREG;
    // The execute bit comes from the name as the caller wrote it, not from Linux permissions. A
    // writable "a.exe" ends with permission bits 0777, a writable "a.txt" with 0666.
    if (!Fill(st, type, type == _S_IFDIR || IsProgram(text), *buffer)) return -1;
    // Has to follow Fill, which clears the whole record first.
    buffer->st_dev = buffer->st_rdev = DriveNumber(text);
    return 0;
}

int _fstat(int fd, struct _stat* buffer) {
    if (!buffer) {
        errno = EINVAL;
        return -1;
    }
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0) {
        errno = EBADF;
        return -1;
    }
    const unsigned short type = TypeOf(st);
    // A descriptor has no name to judge by, so execute bits are left out even for a program file.
    if (!Fill(st, type, false, *buffer)) return -1;
    // Character devices carry their descriptor as device number; for other types both fields keep
    // the 0 set by Fill.
    if (type == _S_IFCHR) buffer->st_dev = buffer->st_rdev = static_cast<unsigned int>(fd);
    return 0;
}
