#include "TextStreams.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <locale.h>

#include <cerrno>
#include <algorithm>
#include <cstdlib>
#include <cwchar>
#include <mutex>
#include <string>
#include <vector>

#include "win/CodePage.h"
#include "win/FileBytes.h"
#include "win/WinFile.h"
#include "win/TextCodec.h"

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
    bool crlf = true;  // text mode
    bool utf8 = false; // wide stream: the buffer holds UTF-8, the file code page 1252
};

// A stream of _wfopen that no wide function has used yet.
struct WinStream {
    FILE* stream = nullptr;
    int fd = -1;
    dev_t dev = 0;
    ino_t ino = 0;
    std::filesystem::path target;
    TextOpen how = TextOpen::Read;
    bool binary = false;
};

std::recursive_mutex& PendingMutex() {
    static std::recursive_mutex mutex;
    return mutex;
}

std::vector<PendingText>& Pending() {
    static std::vector<PendingText> pending;
    return pending;
}

std::vector<WinStream>& WinStreams() {
    static std::vector<WinStream> streams;
    return streams;
}

bool SameFile(int fd, dev_t dev, ino_t ino) {
    struct stat st {};
    return ::fstat(fd, &st) == 0 && st.st_dev == dev && st.st_ino == ino;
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
    return SameFile(p.stream, p.dev, p.ino);
}

// Length of `bytes` without a UTF-8 sequence cut off at its end.
std::size_t CompleteUtf8(std::string_view bytes) {
    std::size_t start = bytes.size();
    for (std::size_t back = 0; back < 4 && start > 0; ++back) {
        const auto c = static_cast<unsigned char>(bytes[start - 1]);
        if ((c & 0xC0) != 0x80) {
            const std::size_t need = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
            return bytes.size() - (start - 1) >= need ? bytes.size() : start - 1;
        }
        --start;
    }
    return bytes.size();
}

// What the named file receives for `bytes` of the buffer.
std::string ForFile(const PendingText& p, std::string_view bytes) {
    std::string out = p.utf8 ? WideToCp1252(Utf8ToWide(bytes)) : std::string(bytes);
    return p.crlf ? ToCrLf(out) : out;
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
        if (p.utf8) {
            bytes.resize(CompleteUtf8(bytes)); // the rest of a character follows later
        }
        const int fd = ::open(p.target.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
        if (fd >= 0) {
            WriteAll(fd, ForFile(p, bytes));
            ::close(fd);
        }
        p.synced += static_cast<off_t>(bytes.size());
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
        WriteAll(fd, ForFile(p, bytes));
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
    const int fd = OpenFileWithoutWaiting(target, flags);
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

void RegisterWinStream(FILE* stream, const std::filesystem::path& target, TextOpen how, bool binary) {
    struct stat st {};
    const int fd = ::fileno(stream);
    if (fd < 0 || ::fstat(fd, &st) != 0) {
        return;
    }
    std::lock_guard<std::recursive_mutex> guard(PendingMutex());
    auto& streams = WinStreams();
    // Forget streams that were closed (their descriptor now names something else).
    std::erase_if(streams, [&](const WinStream& w) {
        return w.stream == stream || w.fd == fd || !SameFile(w.fd, w.dev, w.ino);
    });
    streams.push_back(WinStream{stream, fd, st.st_dev, st.st_ino, target, how, binary});
}

namespace {

locale_t Utf8Locale() {
    static const locale_t utf8 = [] {
        locale_t l = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr);
        return l ? l : ::newlocale(LC_CTYPE_MASK, "C.utf8", nullptr);
    }();
    return utf8;
}

// Everything the descriptor's file holds, read through a descriptor of our own
// (the stream's may be write-only).
bool ReadAllOf(int fd, std::string& out) {
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    const int own = ::open(self.c_str(), O_RDONLY | O_CLOEXEC);
    if (own < 0) {
        return false;
    }
    struct stat st {};
    const bool ok = ::fstat(own, &st) == 0 && ReadRange(own, 0, st.st_size, out);
    ::close(own);
    return ok;
}

std::string Cp1252ToUtf8(std::string_view bytes) {
    return WideToUtf8(Cp1252ToWide(bytes));
}

} // namespace

// The C library fixes a stream's wide conversion when the stream is oriented,
// from the thread's locale, and in the C locale only ASCII converts. So before
// a stream of _wfopen is oriented wide, its descriptor is moved onto a private
// in-memory file that holds the content as UTF-8, and the stream is oriented
// with the UTF-8 conversion; syncs write the content back in code page 1252
// (characters it lacks as '?') and, in text mode, with CR LF.
void PrepareWideStream(FILE* stream) {
    std::lock_guard<std::recursive_mutex> guard(PendingMutex());
    auto& streams = WinStreams();
    const int fd = ::fileno(stream);
    auto it = std::find_if(streams.begin(), streams.end(), [&](const WinStream& w) {
        return w.stream == stream && w.fd == fd && SameFile(w.fd, w.dev, w.ino);
    });
    if (it == streams.end()) {
        return; // not a stream of _wfopen: the C library's own behaviour
    }
    const WinStream w = *it;
    streams.erase(it);
    const locale_t utf8 = Utf8Locale();
    if (!utf8) {
        return;
    }
    // Narrow output so far reaches the file first, as it was written.
    std::fflush(stream);
    long position = std::ftell(stream);
    auto& pending = Pending();
    for (auto p = pending.begin(); p != pending.end(); ++p) {
        if (p->stream == fd && StreamStillOpen(*p)) {
            SyncOne(*p);
            ::close(p->buffer);
            pending.erase(p);
            break;
        }
    }
    std::string raw;
    if (!ReadAllOf(fd, raw)) {
        return;
    }
    position = std::clamp<long>(position, 0, static_cast<long>(raw.size()));
    const std::string content = Cp1252ToUtf8(raw);
    const auto mappedPosition = static_cast<long>(
        Cp1252ToUtf8(std::string_view(raw).substr(0, static_cast<std::size_t>(position))).size());

    const int buffer = ::memfd_create("corvane-wide", MFD_CLOEXEC);
    if (buffer < 0) {
        return;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    const std::string self = "/proc/self/fd/" + std::to_string(buffer);
    const int view = flags < 0 || !WriteAll(buffer, content)
                         ? -1
                         : ::open(self.c_str(), (flags & (O_ACCMODE | O_APPEND)) | O_CLOEXEC);
    if (view < 0 || ::dup3(view, fd, O_CLOEXEC) < 0) {
        if (view >= 0) {
            ::close(view);
        }
        ::close(buffer);
        return;
    }
    ::close(view);
    // The stream holds no buffered bytes (flushed, nothing read wide yet): its
    // next read or write starts at the descriptor's offset.
    ::lseek(fd, mappedPosition, SEEK_SET);

    const locale_t previous = ::uselocale(utf8);
    ::fwide(stream, 1); // fwide is ours: the stream is no longer listed, so no recursion
    ::uselocale(previous);

    if (w.how == TextOpen::Read) {
        ::close(buffer);
        return;
    }
    struct stat st {};
    ::fstat(buffer, &st);
    PendingText p;
    p.buffer = buffer;
    p.stream = fd;
    p.dev = st.st_dev;
    p.ino = st.st_ino;
    p.target = w.target;
    p.crlf = !w.binary;
    p.utf8 = true;
    p.incremental = w.how == TextOpen::Write || w.how == TextOpen::Append;
    p.synced = st.st_size; // the file already holds this content
    p.lastSize = st.st_size;
    p.lastMtimeNs = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
    RegisterExitHook();
    pending.push_back(std::move(p));
}

} // namespace win::detail
