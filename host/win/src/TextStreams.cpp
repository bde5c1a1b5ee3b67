#include "TextStreams.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "win/WinFile.h"

namespace win::detail {

namespace {

// A text stream writes into a private in-memory file; its content reaches the
// named file, each LF as CR LF, at every sync. Appending streams add what is
// new; streams that can also read or move around rewrite the whole file.
struct PendingText {
    int buffer = -1; // our own descriptor of the in-memory file
    int stream = -1; // the descriptor inside the caller's FILE
    dev_t dev = 0;
    ino_t ino = 0;
    std::filesystem::path target;
    bool incremental = true;
    off_t synced = 0;    // incremental: bytes of the buffer already written
    off_t lastSize = -1; // rewrite: buffer state at the last sync
    long long lastMtimeNs = -1;
};

std::recursive_mutex& PendingMutex() {
    static std::recursive_mutex mutex;
    return mutex;
}

std::vector<PendingText>& Pending() {
    static std::vector<PendingText> pending;
    return pending;
}

void SyncAtExit() {
    std::fflush(nullptr); // streams never closed still reach their files
    SyncTextStreams();
}

void RegisterExitHook() {
    static const bool registered = [] { return std::atexit(SyncAtExit) == 0; }();
    (void)registered;
}

std::string ToCrLf(std::string_view in) {
    std::string out;
    out.reserve(in.size() + in.size() / 16);
    for (char c : in) {
        if (c == '\n') {
            out.push_back('\r');
        }
        out.push_back(c);
    }
    return out;
}

// CR LF -> LF; a Ctrl-Z ends the text, as the platform's C runtime reads it.
std::string FromCrLf(std::string_view in) {
    std::string out;
    out.reserve(in.size());
    for (std::size_t i = 0; i < in.size(); ++i) {
        const char c = in[i];
        if (c == '\x1A') {
            break;
        }
        if (c == '\r' && i + 1 < in.size() && in[i + 1] == '\n') {
            continue;
        }
        out.push_back(c);
    }
    return out;
}

bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

bool ReadRange(int fd, off_t from, off_t to, std::string& out) {
    out.resize(static_cast<std::size_t>(to - from));
    std::size_t done = 0;
    while (done < out.size()) {
        const ssize_t n = ::pread(fd, out.data() + done, out.size() - done, from + static_cast<off_t>(done));
        if (n <= 0) {
            if (n < 0 && errno == EINTR) {
                continue;
            }
            out.resize(done);
            return n == 0;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

bool StreamStillOpen(const PendingText& p) {
    struct stat st {};
    return ::fstat(p.stream, &st) == 0 && st.st_dev == p.dev && st.st_ino == p.ino;
}

void SyncOne(PendingText& p) {
    struct stat st {};
    if (::fstat(p.buffer, &st) != 0) {
        return;
    }
    if (p.incremental) {
        if (st.st_size < p.synced) {
            p.synced = st.st_size;
        }
        if (st.st_size == p.synced) {
            return;
        }
        std::string bytes;
        ReadRange(p.buffer, p.synced, st.st_size, bytes);
        const int fd = ::open(p.target.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
        if (fd >= 0) {
            WriteAll(fd, ToCrLf(bytes));
            ::close(fd);
        }
        p.synced = st.st_size;
        return;
    }
    const long long mtime = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
    if (st.st_size == p.lastSize && mtime == p.lastMtimeNs) {
        return;
    }
    std::string bytes;
    ReadRange(p.buffer, 0, st.st_size, bytes);
    const int fd = ::open(p.target.c_str(), O_WRONLY | O_TRUNC | O_CREAT | O_CLOEXEC, 0666);
    if (fd >= 0) {
        WriteAll(fd, ToCrLf(bytes));
        ::close(fd);
    }
    p.lastSize = st.st_size;
    p.lastMtimeNs = mtime;
}

} // namespace

void SyncTextStreams() {
    std::lock_guard<std::recursive_mutex> guard(PendingMutex());
    auto& pending = Pending();
    for (std::size_t i = 0; i < pending.size();) {
        PendingText& p = pending[i];
        const bool open = StreamStillOpen(p);
        SyncOne(p);
        if (open) {
            ++i;
            continue;
        }
        ::close(p.buffer);
        pending.erase(pending.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

FILE* OpenTextStream(const std::filesystem::path& target, TextOpen how) {
    const bool reads = how == TextOpen::Read || how == TextOpen::ReadPlus || how == TextOpen::AppendPlus;
    const bool mustExist = how == TextOpen::Read || how == TextOpen::ReadPlus;
    std::error_code ec;
    if (std::filesystem::is_directory(target, ec)) {
        errno = EACCES;
        return nullptr;
    }
    // Open the named file first: its errors are the caller's errors.
    int flags = O_CLOEXEC;
    if (how == TextOpen::Read) {
        flags |= O_RDONLY;
    } else if (mustExist) {
        flags |= O_RDWR;
    } else {
        flags |= (reads ? O_RDWR : O_WRONLY) | O_CREAT;
        if (how == TextOpen::Write || how == TextOpen::WritePlus) {
            flags |= O_TRUNC;
        }
    }
    const int fd = ::open(target.c_str(), flags, 0666);
    if (fd < 0) {
        return nullptr;
    }
    std::string content;
    if (reads) {
        struct stat st {};
        if (::fstat(fd, &st) == 0) {
            ReadRange(fd, 0, st.st_size, content);
        }
        content = FromCrLf(content);
    }
    ::close(fd);

    const int buffer = ::memfd_create("corvane-text", MFD_CLOEXEC);
    if (buffer < 0) {
        return nullptr;
    }
    if (!content.empty() && !WriteAll(buffer, content)) {
        ::close(buffer);
        return nullptr;
    }
    const char* mode = "r";
    switch (how) {
    case TextOpen::Read:
        mode = "r";
        break;
    case TextOpen::Write:
        mode = "w";
        break;
    case TextOpen::Append:
        mode = "a";
        break;
    case TextOpen::ReadPlus:
        mode = "r+";
        break;
    case TextOpen::WritePlus:
        mode = "w+";
        break;
    case TextOpen::AppendPlus:
        mode = "a+";
        break;
    }
    const std::string self = "/proc/self/fd/" + std::to_string(buffer);
    FILE* stream = std::fopen(self.c_str(), (std::string(mode) + "e").c_str());
    if (!stream) {
        const int err = errno;
        ::close(buffer);
        errno = err;
        return nullptr;
    }
    if (how == TextOpen::Read) {
        ::close(buffer); // nothing to write back
        return stream;
    }
    struct stat st {};
    ::fstat(buffer, &st);
    PendingText p;
    p.buffer = buffer;
    p.stream = ::fileno(stream);
    p.dev = st.st_dev;
    p.ino = st.st_ino;
    p.target = target;
    p.incremental = how == TextOpen::Write || how == TextOpen::Append;
    if (!p.incremental) {
        p.lastSize = st.st_size; // the file already holds this content
        p.lastMtimeNs = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
    }
    RegisterExitHook();
    std::lock_guard<std::recursive_mutex> guard(PendingMutex());
    Pending().push_back(std::move(p));
    return stream;
}

} // namespace win::detail
