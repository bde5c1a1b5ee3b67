#include "ed/DrawingLocks.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <thread>

#include "win/TextCodec.h"
#include "win/WinPath.h"

namespace ed {

namespace {

struct Held {
    int fd = -1;
    std::filesystem::path file;
    std::set<const AcApDocument*> docs;
};

// The locks this process holds, by lock file.
std::map<std::string, Held>& held() {
    static std::map<std::string, Held> locks;
    return locks;
}

std::filesystem::path lockFolder() {
    return win::Root() / "ipc" / "locks";
}

// The lock file of a drawing file: named by a hash of its real path, so that
// every way of naming the file (drive letter, case, Linux path) meets.
std::filesystem::path lockFileOf(const std::wstring& path) {
    std::error_code ec;
    std::filesystem::path real = std::filesystem::weakly_canonical(win::MapPath(path), ec);
    if (ec) real = std::filesystem::absolute(win::MapPath(path), ec).lexically_normal();
    std::uint64_t hash = 14695981039346656037ULL; // FNV-1a
    for (unsigned char c : real.string()) {
        hash ^= c;
        hash *= 1099511628211ULL;
    }
    char name[32];
    std::snprintf(name, sizeof name, "%016llx.lock", static_cast<unsigned long long>(hash));
    return lockFolder() / name;
}

std::wstring holderText(int fd) {
    char buffer[256] = {};
    const ssize_t n = ::pread(fd, buffer, sizeof buffer - 1, 0);
    std::string text(buffer, n > 0 ? static_cast<std::size_t>(n) : 0);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\0'))
        text.pop_back();
    return text.empty() ? L"another program" : win::Utf8ToWide(text);
}

std::string ownHolderText() {
    char name[64] = "cvhost";
    if (FILE* f = std::fopen("/proc/self/comm", "re")) {
        if (std::fgets(name, sizeof name, f)) name[std::strcspn(name, "\n")] = '\0';
        std::fclose(f);
    }
    return std::string(name) + ", process " + std::to_string(::getpid()) + "\n";
}

// Whether fd still is the file at `file` (a holder letting go removes it).
bool stillThere(int fd, const std::filesystem::path& file) {
    struct stat open {
    }, named{};
    return ::fstat(fd, &open) == 0 && ::stat(file.c_str(), &named) == 0 && open.st_dev == named.st_dev &&
           open.st_ino == named.st_ino;
}

} // namespace

bool takeDrawingLock(const AcApDocument* doc, const std::wstring& path, std::wstring& holder) {
    holder.clear();
    const std::filesystem::path file = lockFileOf(path);
    if (auto it = held().find(file.string()); it != held().end() && it->second.docs.count(doc)) return true;
    releaseDrawingLock(doc);
    if (auto it = held().find(file.string()); it != held().end()) {
        it->second.docs.insert(doc);
        return true;
    }
    std::error_code ec;
    std::filesystem::create_directories(lockFolder(), ec);
    // A probe of another program holds the lock shared for an instant: a
    // few tries tell it from a holder.
    for (int attempt = 0; attempt < 20; ++attempt) {
        const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0) return true;
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int err = errno;
            if (err == EWOULDBLOCK && attempt >= 4) {
                holder = holderText(fd);
                ::close(fd);
                return false;
            }
            ::close(fd);
            if (err != EWOULDBLOCK && err != EINTR) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            continue;
        }
        // Taken from a holder that let go meanwhile: its file is gone.
        if (!stillThere(fd, file)) {
            ::close(fd);
            continue;
        }
        const std::string text = ownHolderText();
        if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, text.data(), text.size(), 0) < 0) {
            // The lock holds without the words.
        }
        held()[file.string()] = Held{fd, file, {doc}};
        return true;
    }
    return true;
}

void releaseDrawingLock(const AcApDocument* doc) {
    for (auto it = held().begin(); it != held().end();) {
        Held& h = it->second;
        if (!h.docs.erase(doc) || !h.docs.empty()) {
            ++it;
            continue;
        }
        // Removed while still locked, so that no program takes a file that
        // is about to go.
        ::unlink(h.file.c_str());
        ::close(h.fd);
        it = held().erase(it);
    }
}

std::wstring drawingLockHolder(const std::wstring& path) {
    if (path.empty()) return std::wstring();
    const std::filesystem::path file = lockFileOf(path);
    if (held().count(file.string())) return std::wstring();
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return std::wstring();
    std::wstring holder;
    if (::flock(fd, LOCK_SH | LOCK_NB) == 0)
        ::flock(fd, LOCK_UN);
    else if (errno == EWOULDBLOCK)
        holder = holderText(fd);
    ::close(fd);
    return holder;
}

} // namespace ed
