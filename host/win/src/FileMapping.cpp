// File handles and file mappings on POSIX descriptors and mmap.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <mutex>

#include "KernelObjects.h"
#include "win/FileBytes.h"
#include "win/FileInformation.h"
#include "win/WinFile.h"
#include "win/WinPath.h"

namespace {

namespace fs = std::filesystem;

// View offsets must be multiples of 65536, the platform's allocation granularity. Such an offset
// is also a multiple of the usual 4096-byte page, as mmap requires.
constexpr std::uint64_t kViewAlignment = 64 * 1024;

// Owns its descriptor. The calls below hold a shared pointer while they work, so the descriptor
// stays open until the last of them has finished, even if the handle is closed meanwhile.
struct FileObject : win::kernel::Object {
    int fd = -1;
    // Whether the handle was opened for writing; WriteFile and writable mappings depend on it.
    bool writable = false;
    ~FileObject() override {
        if (fd >= 0) {
            ::close(fd);
        }
    }
};

struct MappingObject : win::kernel::Object {
    int fd = -1; // its own descriptor: the file handle may be closed first
    bool writable = false;
    // Fixed when the mapping is created. Views are checked against this value, not against the
    // file's current length.
    std::uint64_t size = 0;
    ~MappingObject() override {
        if (fd >= 0) {
            ::close(fd);
        }
    }
};

// Maps the start address of each live view to its length, because munmap needs a length and
// callers pass only an address. The order by address lets FlushViewOfFile find the view around an
// inner address. The mutex guards the map.
struct Views {
    std::mutex m;
    std::map<const void*, std::size_t> lengths;
};

Views& TheViews() {
    // Never deleted, so views can still be unmapped while static objects are being destroyed at
    // exit.
    static Views* v = new Views;
    return *v;
}

// Translates errno values for SetLastError. Whatever is not listed, including EACCES and EPERM,
// becomes ERROR_ACCESS_DENIED.
DWORD ErrorOf(int err) {
    switch (err) {
    case ENOENT:
        return ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
        return ERROR_PATH_NOT_FOUND;
    case EEXIST:
        return ERROR_FILE_EXISTS;
    case ENOSPC:
        return ERROR_DISK_FULL;
    case EMFILE:
    case ENFILE:
        return ERROR_TOO_MANY_OPEN_FILES;
    case ENOMEM:
        return ERROR_NOT_ENOUGH_MEMORY;
    case EINVAL:
        return ERROR_INVALID_PARAMETER;
    default:
        return ERROR_ACCESS_DENIED;
    }
}

// Gives null when the handle refers to another kind of object, so a mapping handle passed to
// ReadFile fails as an invalid handle.
template <class T> std::shared_ptr<T> ObjectOf(HANDLE h) {
    return std::dynamic_pointer_cast<T>(win::kernel::Get(h));
}

} // namespace

// Turns the platform's access and disposition values into open flags. Share mode, flags and
// template are ignored, so opening a file here does not lock others out of it.
HANDLE CreateFileW(LPCWSTR name, DWORD access, DWORD /*share*/, LPSECURITY_ATTRIBUTES, DWORD disposition,
                   DWORD /*flags*/, HANDLE /*templateFile*/) {
    if (!name || !*name || disposition < CREATE_NEW || disposition > TRUNCATE_EXISTING) {
        SetLastError(static_cast<DWORD>(ERROR_INVALID_PARAMETER));
        return INVALID_HANDLE_VALUE;
    }
    win::SyncTextFiles();
    const fs::path path = win::MapPath(name);
    if (win::IsRefusedName(path)) {
        SetLastError(static_cast<DWORD>(ERROR_INVALID_NAME));
        return INVALID_HANDLE_VALUE;
    }
    const bool write = (access & (GENERIC_WRITE | GENERIC_ALL)) != 0;
    // Access with neither a read nor a write bit, as in a query for size or times, still needs a
    // descriptor and is opened for reading.
    const bool read = (access & (GENERIC_READ | GENERIC_ALL)) != 0 || !write;
    if (disposition == TRUNCATE_EXISTING && !write) {
        SetLastError(static_cast<DWORD>(ERROR_INVALID_PARAMETER));
        return INVALID_HANDLE_VALUE;
    }
    struct stat st {};
    // Must be asked before opening: once O_CREAT has run, an old file can no longer be told from a
    // new one.
    const bool existed = ::stat(path.c_str(), &st) == 0;
    if (existed && S_ISDIR(st.st_mode)) {
        SetLastError(static_cast<DWORD>(ERROR_ACCESS_DENIED));
        return INVALID_HANDLE_VALUE;
    }
    int flags = O_CLOEXEC | (read && write ? O_RDWR : write ? O_WRONLY : O_RDONLY);
    // CREATE_NEW relies on O_EXCL to fail with EEXIST if the file is there. OPEN_EXISTING takes
    // the default branch and adds no flag, so a missing file fails with ENOENT.
    switch (disposition) {
    case CREATE_NEW:
        flags |= O_CREAT | O_EXCL;
        break;
    case CREATE_ALWAYS:
        flags |= O_CREAT | O_TRUNC;
        break;
    case OPEN_ALWAYS:
        flags |= O_CREAT;
        break;
    case TRUNCATE_EXISTING:
        flags |= O_TRUNC;
        break;
    default:
        break;
    }
    const int fd = win::OpenFileWithoutWaiting(path, flags);
    if (fd < 0) {
        // Saved at once, because the folder check below may change errno.
        const int err = errno;
        DWORD code = ErrorOf(err);
        // Linux gives ENOENT for a missing file and a missing folder alike; the platform has a
        // code for each. For "C:\no\a.txt" without a folder "no" the answer is
        // ERROR_PATH_NOT_FOUND.
        if (err == ENOENT && !fs::is_directory(path.parent_path())) {
            code = ERROR_PATH_NOT_FOUND;
        }
        SetLastError(code);
        return INVALID_HANDLE_VALUE;
    }
    auto file = std::make_shared<FileObject>();
    file->fd = fd;
    file->writable = write;
    const bool reportsExisting = existed && (disposition == CREATE_ALWAYS || disposition == OPEN_ALWAYS);
    // ERROR_ALREADY_EXISTS accompanies a valid handle here. It is how callers of the two "always"
    // modes learn that the file was there before.
    SetLastError(reportsExisting ? static_cast<DWORD>(ERROR_ALREADY_EXISTS) : 0);
    return win::kernel::Add(std::move(file));
}

DWORD GetFileSize(HANDLE h, LPDWORD high) {
    auto file = ObjectOf<FileObject>(h);
    struct stat st {};
    if (!file || ::fstat(file->fd, &st) != 0) {
        SetLastError(static_cast<DWORD>(ERROR_INVALID_HANDLE));
        return INVALID_FILE_SIZE;
    }
    // The size is split into two halves: 5 GiB is 0x140000000, so high gets 1 and the result is
    // 0x40000000. Without high the upper half is lost.
    const auto size = static_cast<std::uint64_t>(st.st_size);
    if (high) {
        *high = static_cast<DWORD>(size >> 32);
    }
    // A low half of 0xFFFFFFFF equals INVALID_FILE_SIZE, so only the cleared error code marks it
    // as a real size.
    SetLastError(0);
    return static_cast<DWORD>(size & 0xFFFFFFFFu);
}

BOOL GetFileInformationByHandle(HANDLE h, LPBY_HANDLE_FILE_INFORMATION info) {
    auto file = ObjectOf<FileObject>(h);
    struct stat st {};
    if (!info || !file || ::fstat(file->fd, &st) != 0) {
        SetLastError(static_cast<DWORD>(info ? ERROR_INVALID_HANDLE : ERROR_INVALID_PARAMETER));
        return FALSE;
    }
    // FILETIME counts 100 ns ticks from 1601, so seconds are multiplied by ten million,
    // nanoseconds divided by 100, and the ticks between 1601 and 1970 added. Times before 1970
    // work too, since the unsigned sum wraps back into range.
    const auto time = [](const struct timespec& ts) {
        const unsigned long long t = static_cast<unsigned long long>(ts.tv_sec) * 10000000ULL +
                                     static_cast<unsigned long long>(ts.tv_nsec / 100) +
                                     116444736000000000ULL;
        return FILETIME{static_cast<DWORD>(t & 0xFFFFFFFF), static_cast<DWORD>(t >> 32)};
    };
    const auto size = static_cast<std::uint64_t>(st.st_size);
    const auto index = static_cast<std::uint64_t>(st.st_ino);
    *info = BY_HANDLE_FILE_INFORMATION{};
    info->dwFileAttributes = S_ISDIR(st.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_ARCHIVE;
    if (!(st.st_mode & S_IWUSR)) info->dwFileAttributes |= FILE_ATTRIBUTE_READONLY;
    // The Linux record used here has no creation time, so the time of the last status change is
    // given; it moves when permissions or contents change.
    info->ftCreationTime = time(st.st_ctim);
    info->ftLastAccessTime = time(st.st_atim);
    info->ftLastWriteTime = time(st.st_mtim);
    info->dwVolumeSerialNumber = static_cast<DWORD>(st.st_dev);
    info->nFileSizeHigh = static_cast<DWORD>(size >> 32);
    info->nFileSizeLow = static_cast<DWORD>(size & 0xFFFFFFFFu);
    info->nNumberOfLinks = static_cast<DWORD>(st.st_nlink);
    // The inode number serves as file index. Together with the volume number it lets callers see
    // that two handles refer to the same file.
    info->nFileIndexHigh = static_cast<DWORD>(index >> 32);
    info->nFileIndexLow = static_cast<DWORD>(index & 0xFFFFFFFFu);
    SetLastError(0);
    return TRUE;
}

// Reads from the descriptor's current position until the request is filled or the file ends.
// Reaching the end is a success with a smaller count, 0 if nothing was left. Overlapped requests
// are refused.
BOOL ReadFile(HANDLE h, LPVOID buffer, DWORD size, LPDWORD read, LPOVERLAPPED overlapped) {
    if (read) {
        *read = 0;
    }
    auto file = ObjectOf<FileObject>(h);
    if (!file || overlapped || (!buffer && size > 0)) {
        SetLastError(static_cast<DWORD>(file ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE));
        return FALSE;
    }
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::read(file->fd, static_cast<char*>(buffer) + done, size - done);
        // A signal interrupted the call before it read anything, so the same request is repeated.
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            SetLastError(ErrorOf(errno));
            // The count stays 0 here, even if earlier rounds of the loop read some bytes.
            return FALSE;
        }
        if (n == 0) {
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    if (read) {
        *read = static_cast<DWORD>(done);
    }
    SetLastError(0);
    return TRUE;
}

BOOL WriteFile(HANDLE h, LPCVOID buffer, DWORD size, LPDWORD written, LPOVERLAPPED overlapped) {
    if (written) {
        *written = 0;
    }
    auto file = ObjectOf<FileObject>(h);
    if (!file || overlapped || (!buffer && size > 0)) {
        SetLastError(static_cast<DWORD>(file ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE));
        return FALSE;
    }
    // Tested before the loop, so even a write of zero bytes fails on a read-only handle.
    if (!file->writable) {
        SetLastError(static_cast<DWORD>(ERROR_ACCESS_DENIED));
        return FALSE;
    }
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(file->fd, static_cast<const char*>(buffer) + done, size - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // A result of 0 with bytes still to write would keep the loop going forever, so it is
        // treated as a full disk. The bytes already written are reported with the failure.
        if (n <= 0) {
            SetLastError(ErrorOf(n < 0 ? errno : ENOSPC));
            if (written) {
                *written = static_cast<DWORD>(done);
            }
            return FALSE;
        }
        done += static_cast<std::size_t>(n);
    }
    if (written) {
        *written = static_cast<DWORD>(done);
    }
    SetLastError(0);
    return TRUE;
}

// Checks the protection against the file handle, settles the size and stores both with a duplicate
// descriptor; no memory is mapped until MapViewOfFile. The name is ignored, so two calls with the
// same name give separate objects.
HANDLE CreateFileMappingW(HANDLE h, LPSECURITY_ATTRIBUTES, DWORD protect, DWORD sizeHigh, DWORD sizeLow,
                          LPCWSTR /*name*/) {
    auto file = ObjectOf<FileObject>(h);
    if (!file) {
        SetLastError(static_cast<DWORD>(ERROR_INVALID_HANDLE));
        return nullptr;
    }
    // The low byte holds the page protection; section flags above it are dropped.
    const DWORD page = protect & 0xFF;
    // PAGE_WRITECOPY is not counted as writable: its changes stay private to the view, so a handle
    // opened for reading is enough.
    const bool writable = page == PAGE_READWRITE;
    if (page != PAGE_READONLY && page != PAGE_READWRITE && page != PAGE_WRITECOPY) {
        SetLastError(static_cast<DWORD>(ERROR_INVALID_PARAMETER));
        return nullptr;
    }
    if (writable && !file->writable) {
        SetLastError(static_cast<DWORD>(ERROR_ACCESS_DENIED));
        return nullptr;
    }
    struct stat st {};
    if (::fstat(file->fd, &st) != 0) {
        SetLastError(ErrorOf(errno));
        return nullptr;
    }
    std::uint64_t size = (static_cast<std::uint64_t>(sizeHigh) << 32) | sizeLow;
    const auto fileSize = static_cast<std::uint64_t>(st.st_size);
    // Size 0 asks for the whole file at its present length. An empty file has nothing to map, and
    // mmap would refuse a zero length.
    if (size == 0) {
        if (fileSize == 0) {
            SetLastError(static_cast<DWORD>(ERROR_FILE_INVALID));
            return nullptr;
        }
        size = fileSize;
    } else if (size > fileSize) {
        if (!writable) {
            SetLastError(static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
            return nullptr;
        }
        // The file is lengthened now, because touching a mapped page wholly past the end of the
        // file raises SIGBUS. Mapping 4096 bytes of a 100-byte file leaves it 4096 bytes long,
        // even if nothing is written.
        if (::ftruncate(file->fd, static_cast<off_t>(size)) != 0) {
            SetLastError(ErrorOf(errno));
            return nullptr;
        }
    }
    const int fd = ::dup(file->fd);
    if (fd < 0) {
        SetLastError(ErrorOf(errno));
        return nullptr;
    }
    auto mapping = std::make_shared<MappingObject>();
    mapping->fd = fd;
    mapping->writable = writable;
    mapping->size = size;
    SetLastError(0);
    return win::kernel::Add(std::move(mapping));
}

// Maps part of the file and records its length for later calls. The view stays valid after the
// mapping handle is closed, since mmap keeps its own reference to the file.
LPVOID MapViewOfFile(HANDLE h, DWORD access, DWORD offsetHigh, DWORD offsetLow, SIZE_T bytes) {
    auto mapping = ObjectOf<MappingObject>(h);
    if (!mapping) {
        SetLastError(static_cast<DWORD>(ERROR_INVALID_HANDLE));
        return nullptr;
    }
    const std::uint64_t offset = (static_cast<std::uint64_t>(offsetHigh) << 32) | offsetLow;
    if (offset % kViewAlignment != 0) {
        SetLastError(static_cast<DWORD>(ERROR_MAPPED_ALIGNMENT));
        return nullptr;
    }
    const bool write = (access & FILE_MAP_WRITE) != 0 && access != FILE_MAP_COPY;
    // FILE_MAP_ALL_ACCESS contains both the copy and the write bit. Write takes precedence, so a
    // private copy results only when the write bit is absent.
    const bool copy = (access & FILE_MAP_COPY) != 0 && !write;
    if (write && !mapping->writable) {
        SetLastError(static_cast<DWORD>(ERROR_ACCESS_DENIED));
        return nullptr;
    }
    // The offset is tested first so the subtraction cannot go below zero, and comparing with the
    // remainder avoids an overflow in offset plus bytes. With a size of 100000 and offset 65536,
    // at most 34464 bytes can be asked for.
    if (offset >= mapping->size || (bytes != 0 && bytes > mapping->size - offset)) {
        SetLastError(static_cast<DWORD>(ERROR_ACCESS_DENIED));
        return nullptr;
    }
    const std::size_t length = bytes != 0 ? bytes : static_cast<std::size_t>(mapping->size - offset);
    // A copy view needs write permission on its pages as well; MAP_PRIVATE keeps those changes out
    // of the file and away from other views.
    const int prot = PROT_READ | (write || copy ? PROT_WRITE : 0);
    void* view = ::mmap(nullptr, length, prot, copy ? MAP_PRIVATE : MAP_SHARED, mapping->fd,
                        static_cast<off_t>(offset));
    if (view == MAP_FAILED) {
        SetLastError(ErrorOf(errno));
        return nullptr;
    }
    std::lock_guard<std::mutex> lock(TheViews().m);
    TheViews().lengths[view] = length;
    SetLastError(0);
    return view;
}

// Accepts only the exact address MapViewOfFile returned; an address inside the view is not found.
BOOL UnmapViewOfFile(LPCVOID base) {
    std::size_t length = 0;
    {
        std::lock_guard<std::mutex> lock(TheViews().m);
        auto it = TheViews().lengths.find(base);
        if (it == TheViews().lengths.end()) {
            SetLastError(static_cast<DWORD>(ERROR_INVALID_ADDRESS));
            return FALSE;
        }
        length = it->second;
        // Erased before munmap runs. In the other order, another thread could be given the same
        // address by mmap and have its new entry erased here.
        TheViews().lengths.erase(it);
    }
    ::munmap(const_cast<void*>(base), length);
    return TRUE;
}

// Writes changed pages back and waits for them. The address may lie anywhere inside a view, and
// the range is cut off at the view's end.
BOOL FlushViewOfFile(LPCVOID base, SIZE_T bytes) {
    std::size_t length = 0;
    {
        std::lock_guard<std::mutex> lock(TheViews().m);
        // Finds the first view that starts after the address, so the one before it is the only
        // view that can contain it. At begin there is no such view.
        auto it = TheViews().lengths.upper_bound(base);
        if (it == TheViews().lengths.begin()) {
            SetLastError(static_cast<DWORD>(ERROR_INVALID_ADDRESS));
            return FALSE;
        }
        --it;
        const auto* start = static_cast<const char*>(it->first);
        const auto* at = static_cast<const char*>(base);
        // The view before the address may end short of it; one byte past the end is already
        // outside.
        if (at >= start + it->second) {
            SetLastError(static_cast<DWORD>(ERROR_INVALID_ADDRESS));
            return FALSE;
        }
        const std::size_t rest = it->second - static_cast<std::size_t>(at - start);
        length = bytes == 0 || bytes > rest ? rest : bytes;
        base = it->first; // msync wants a page-aligned start
        // Moving the start back requires adding the same distance to the length. In a view of
        // 10000 bytes, flushing 1000 from offset 5000 syncs 6000 bytes from the start.
        length += static_cast<std::size_t>(at - start);
    }
    // The lock is already released, so a slow disk does not hold up threads that map or unmap
    // other views.
    if (::msync(const_cast<void*>(base), length, MS_SYNC) != 0) {
        SetLastError(ErrorOf(errno));
        return FALSE;
    }
    return TRUE;
}
