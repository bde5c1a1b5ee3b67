#include "win/PeerService.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <span>

#include "win/FileBytes.h"
#include "win/WinPath.h"
#include "win/WinWindow.h"
#include "WindowsAcross.h"

namespace win::ipc {

namespace {

// What a connection has read and not yet taken as records (and, of the same
// kind, the replies its peer has not read yet). The bytes live in
// pages of their own, grown in place of the address space (a move there
// copies nothing) and given back to the system as soon as they are taken: a
// record not yet whole costs about the bytes it holds, never twice as much,
// and nothing of it stays once its peer goes.
class InputBuffer {
public:
    InputBuffer() = default;
    InputBuffer(const InputBuffer&) = delete;
    InputBuffer& operator=(const InputBuffer&) = delete;
    ~InputBuffer() { Release(); }

    std::span<const std::uint8_t> bytes() const { return {m_data + m_begin, m_end - m_begin}; }
    std::size_t size() const { return m_end - m_begin; }

    // Room for `n` more bytes at the end (null when there is no memory for it).
    std::uint8_t* Room(std::size_t n) {
        if (m_capacity - m_end >= n) return m_data + m_end;
        Compact();
        if (m_capacity - m_end >= n) return m_data + m_end;
        const std::size_t want = PageRound(std::max(m_end + n, m_capacity * 2));
        void* p = m_data ? ::mremap(m_data, m_capacity, want, MREMAP_MAYMOVE)
                         : ::mmap(nullptr, want, PROT_READ | PROT_WRITE,
                                  MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (p == MAP_FAILED) return nullptr;
        m_data = static_cast<std::uint8_t*>(p);
        m_capacity = want;
        return m_data + m_end;
    }
    void Grew(std::size_t n) { m_end += n; }
    // Everything goes, pages and all.
    void Clear() { Release(); }

    // The first `n` bytes are taken.
    void Consume(std::size_t n) {
        m_begin += n;
        if (m_begin == m_end) {
            m_begin = m_end = 0;
            // A small buffer stays for the next record; the pages of a large one go back.
            if (m_capacity > kKeptBytes) Shrink();
        }
    }

private:
    static constexpr std::size_t kKeptBytes = 64 * 1024;

    static std::size_t PageRound(std::size_t n) {
        static const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
        return (n + page - 1) / page * page;
    }
    // What was taken leaves the front; the pages behind what stays are given back.
    void Compact() {
        if (m_begin == 0) return;
        std::memmove(m_data, m_data + m_begin, m_end - m_begin);
        m_end -= m_begin;
        m_begin = 0;
        if (m_capacity > kKeptBytes) Shrink();
    }
    void Shrink() {
        const std::size_t keep = PageRound(std::max(m_end, kKeptBytes));
        if (keep >= m_capacity) return;
        void* p = ::mremap(m_data, m_capacity, keep, 0);
        if (p == MAP_FAILED) return;
        m_capacity = keep;
    }
    void Release() {
        if (m_data) ::munmap(m_data, m_capacity);
        m_data = nullptr;
        m_capacity = m_begin = m_end = 0;
    }

    std::uint8_t* m_data = nullptr;
    std::size_t m_capacity = 0;
    std::size_t m_begin = 0; // what was taken lies before
    std::size_t m_end = 0;
};

struct Connection {
    int fd = -1;
    std::uint32_t peerPid = 0;
    bool outgoing = false; // made by Call: carries our requests and their replies
    bool closed = false;
    InputBuffer input;
    // Replies waiting for the peer to read them, in a buffer of the same kind:
    // its pages go back once the peer has read them.
    InputBuffer output;

    bool Unsent() const { return output.size() > 0; }
    std::size_t Held() const { return input.size() + output.size(); }
};

struct PeerState {
    bool running = false;
    std::filesystem::path root;
    std::filesystem::path socketPath;
    std::filesystem::path entryPath;
    int listenFd = -1;
    // By a number of their own, so that a connection found again after a
    // handler ran (which may have closed or added some) is the same one.
    std::map<std::uint64_t, std::unique_ptr<Connection>> connections;
    std::uint64_t nextConnection = 1;
    std::map<std::uint32_t, std::uint64_t> outgoingByPid;
    std::map<std::uint32_t, Handler> handlers;
    std::uint64_t nextRequestId = 1;
    // Replies read while waiting for another one, by request id.
    std::map<std::uint64_t, Record> replies;
    // Requests still waited for, with their connection.
    std::map<std::uint64_t, std::uint64_t> waiting;
    std::uint64_t refused = 0;
    bool stopped = false; // by Stop: not started again on demand
    std::function<void(std::uint32_t)> goneHook;
    std::function<void()> waitHook;  // the program's own input while a call waits
    std::vector<std::uint32_t> gone; // peers found gone, told after the wait
    std::optional<Limits> testLimits;
    // After accept() found no descriptor: the listening socket is left out of
    // the waits until then (it stays readable, and a wait on it would not wait).
    std::chrono::steady_clock::time_point acceptResume{};
    bool acceptFailureTold = false; // one line until accepting works again
    bool capTold = false;           // one line until a connection is taken again
};

PeerState& P() {
    static PeerState* s = new PeerState; // outlives static objects that stop it
    return *s;
}

using Clock = std::chrono::steady_clock;

Limits CurrentLimits() {
    return P().testLimits ? *P().testLimits : DefaultLimits();
}

int MsLeft(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left <= 0 ? 0 : static_cast<int>(std::min<long long>(left, 1 << 30));
}

void LogLine(const std::string& text) {
    std::fprintf(stderr, "ipc[%d]: %s\n", static_cast<int>(::getpid()), text.c_str());
}

std::uint64_t HashOf(const std::string& text) {
    std::uint64_t h = 1469598103934665603ull; // FNV-1a
    for (unsigned char c : text) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

std::filesystem::path SocketOf(const std::filesystem::path& folder, std::uint32_t pid) {
    return folder / (std::to_string(pid) + ".sock");
}

bool FillAddress(const std::filesystem::path& path, sockaddr_un& addr) {
    const std::string text = path.string();
    std::memset(&addr, 0, sizeof addr);
    addr.sun_family = AF_UNIX;
    if (text.size() >= sizeof addr.sun_path) return false;
    std::memcpy(addr.sun_path, text.c_str(), text.size() + 1);
    return true;
}

// Makes the folder if missing and checks that it is this user's alone.
bool PrivateFolder(const std::filesystem::path& folder, std::string& error) {
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        error = "cannot make the socket folder " + folder.string() + ": " + std::strerror(errno);
        return false;
    }
    struct stat st {};
    if (::lstat(folder.c_str(), &st) != 0) {
        error = "cannot look at the socket folder " + folder.string() + ": " + std::strerror(errno);
        return false;
    }
    if (!S_ISDIR(st.st_mode)) {
        error = "the socket folder " + folder.string() + " is not a folder";
        return false;
    }
    if (st.st_uid != ::geteuid() || (st.st_mode & 077) != 0) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%03o", static_cast<unsigned>(st.st_mode & 0777));
        error = "the socket folder " + folder.string() + " is not private to this user (owner " +
                std::to_string(st.st_uid) + ", mode " + mode + ")";
        return false;
    }
    return true;
}

bool SameUser(int fd, std::uint32_t& pid) {
    ucred cred{};
    socklen_t len = sizeof cred;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) return false;
    pid = static_cast<std::uint32_t>(cred.pid);
    return cred.uid == ::geteuid();
}

void SetNonBlocking(int fd) {
    const int flags = ::fcntl(fd, F_GETFL, 0);
    ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    ::fcntl(fd, F_SETFD, FD_CLOEXEC);
}

Connection* ConnectionOf(std::uint64_t key) {
    auto& c = P().connections;
    auto it = c.find(key);
    return it == c.end() || it->second->closed ? nullptr : it->second.get();
}

void CloseConnection(std::uint64_t key) {
    PeerState& s = P();
    auto it = s.connections.find(key);
    if (it == s.connections.end()) return;
    Connection& c = *it->second;
    if (c.fd >= 0) ::close(c.fd);
    c.fd = -1;
    c.closed = true;
    c.input.Clear(); // what a closed connection held is of no use, also while a call still waits on it
    s.gone.push_back(c.peerPid);
    if (c.outgoing) {
        auto o = s.outgoingByPid.find(c.peerPid);
        if (o != s.outgoingByPid.end() && o->second == key) s.outgoingByPid.erase(o);
    }
    // Closed connections stay until no call waits on them, so that the
    // waiting call learns that its peer went away.
    bool waitedFor = false;
    for (const auto& w : s.waiting)
        waitedFor = waitedFor || w.second == key;
    if (!waitedFor) s.connections.erase(it);
}

void DropClosed() {
    PeerState& s = P();
    for (auto it = s.connections.begin(); it != s.connections.end();) {
        bool waitedFor = false;
        for (const auto& w : s.waiting)
            waitedFor = waitedFor || w.second == it->first;
        if (it->second->closed && !waitedFor) {
            it = s.connections.erase(it);
        } else {
            ++it;
        }
    }
}

void Refuse(std::uint64_t key, const std::string& why) {
    PeerState& s = P();
    ++s.refused;
    const Connection* c = ConnectionOf(key);
    LogLine("record from process " + std::to_string(c ? c->peerPid : 0) + " refused (" + why +
            "); its connection is closed");
    CloseConnection(key);
}

// Writes all of `bytes`, waiting for room at most until the deadline.
// False when the bytes did not all go: `timedOut` tells a deadline passed
// from a socket the other end has closed.
bool WriteAll(int fd, const Bytes& bytes, Clock::time_point deadline, bool* timedOut = nullptr) {
    if (timedOut) *timedOut = false;
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd p{fd, POLLOUT, 0};
            const int left = MsLeft(deadline);
            if (left == 0 || ::poll(&p, 1, left) <= 0) {
                if (timedOut) *timedOut = true;
                return false;
            }
            continue;
        }
        return false;
    }
    return true;
}

// How often a call that waits while its peer lives looks at the peer and at
// this process's own messages.
constexpr int kLivenessSliceMs = 100;

// Such a call keeps this process's own posted messages going, as a call of the
// platform does; a quit stays for the message loop.
void DispatchOwnMessages() {
    MSG msg{};
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(msg.wParam));
            return;
        }
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

// What all connections hold together.
std::size_t HeldBytes() {
    std::size_t held = 0;
    for (const auto& [key, c] : P().connections)
        held += c->Held();
    return held;
}

// Sends what the connection's queue holds as far as the peer takes it now;
// false when the connection failed (it is closed then).
bool Flush(std::uint64_t key) {
    Connection* c = ConnectionOf(key);
    if (!c) return false;
    while (c->output.size() > 0) {
        const std::span<const std::uint8_t> rest = c->output.bytes();
        const ssize_t n = ::send(c->fd, rest.data(), rest.size(), MSG_NOSIGNAL);
        if (n > 0) {
            c->output.Consume(static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        CloseConnection(key);
        return false;
    }
    return true;
}

// Closes a connection that would pass a bound on what it holds.
void Drop(std::uint64_t key, const std::string& why) {
    PeerState& s = P();
    ++s.refused;
    const Connection* c = ConnectionOf(key);
    LogLine("connection of process " + std::to_string(c ? c->peerPid : 0) + " closed (" + why + ")");
    CloseConnection(key);
}

// Queues a reply behind those its peer has not read yet and sends what it
// takes now.
void QueueReply(std::uint64_t key, const Bytes& bytes) {
    Connection* c = ConnectionOf(key);
    if (!c) return;
    const Limits limits = CurrentLimits();
    const std::size_t queued = c->output.size();
    if (queued + bytes.size() > limits.maxQueuedBytes) {
        Drop(key, "its peer leaves more than " + std::to_string(limits.maxQueuedBytes) +
                      " bytes of replies unread");
        return;
    }
    if (HeldBytes() + bytes.size() > limits.maxHeldBytes) {
        Drop(key, "the connections would hold more than " + std::to_string(limits.maxHeldBytes) +
                      " bytes together");
        return;
    }
    if (bytes.empty()) return;
    std::uint8_t* room = c->output.Room(bytes.size());
    if (!room) {
        Drop(key, "no memory for its replies");
        return;
    }
    std::memcpy(room, bytes.data(), bytes.size());
    c->output.Grew(bytes.size());
    Flush(key);
}

void ServeRequest(std::uint64_t key, Record request) {
    PeerState& s = P();
    Connection* c = ConnectionOf(key);
    if (!c) return;
    Incoming call{c->peerPid, request.code};
    Record reply;
    reply.kind = kReply;
    reply.id = request.id;
    auto h = s.handlers.find(request.code);
    if (h == s.handlers.end()) {
        reply.code = kStatusNotImplemented;
    } else {
        Handler handler = h->second; // a handler may replace itself
        Reader in(request.payload);
        Writer out;
        std::uint32_t status = 0;
        if (!handler(call, in, out, status)) {
            Refuse(key, "malformed request of method " + std::to_string(request.code));
            return;
        }
        reply.code = status;
        reply.payload = out.take();
    }
    QueueReply(key, EncodeRecord(reply));
}

// Reads what a connection has; serves complete requests and keeps complete
// replies. Returns the number of requests served.
int ReadConnection(std::uint64_t key) {
    Connection* c = ConnectionOf(key);
    if (!c) return 0;
    constexpr std::size_t kChunk = 65536;
    const std::size_t maxHeld = CurrentLimits().maxHeldBytes;
    for (;;) {
        // Read straight behind what the connection holds; a chunk that
        // passes the bound is let go with its connection.
        std::uint8_t* room = c->input.Room(kChunk);
        if (!room) {
            Drop(key, "no memory for what it sends");
            return 0;
        }
        const ssize_t n = ::recv(c->fd, room, kChunk, 0);
        if (n > 0) {
            if (HeldBytes() + static_cast<std::size_t>(n) > maxHeld) {
                Drop(key,
                     "the connections would hold more than " + std::to_string(maxHeld) + " bytes together");
                return 0;
            }
            c->input.Grew(static_cast<std::size_t>(n));
            if (static_cast<std::size_t>(n) < kChunk) break;
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        CloseConnection(key); // the peer closed it or went away
        return 0;
    }
    int served = 0;
    for (;;) {
        c = ConnectionOf(key);
        if (!c) return served;
        Record record;
        std::size_t used = 0;
        std::string reason;
        const FrameResult r = TakeRecord(c->input.bytes(), record, used, reason);
        if (r == FrameResult::kNeedMore) return served;
        if (r == FrameResult::kBad) {
            Refuse(key, reason);
            return served;
        }
        c->input.Consume(used);
        if (c->outgoing != (record.kind == kReply)) {
            Refuse(key,
                   c->outgoing ? "a request where only replies come" : "a reply where only requests come");
            return served;
        }
        if (record.kind == kReply) {
            PeerState& s = P();
            auto w = s.waiting.find(record.id);
            if (w != s.waiting.end() && w->second == key) s.replies[record.id] = std::move(record);
            // else: the reply of a call that gave up
            continue;
        }
        ServeRequest(key, std::move(record));
        ++served;
    }
}

std::size_t IncomingConnections() {
    std::size_t n = 0;
    for (const auto& [key, c] : P().connections)
        n += !c->closed && !c->outgoing;
    return n;
}

bool AcceptPaused() {
    return P().acceptResume != Clock::time_point{} && Clock::now() < P().acceptResume;
}

void Accept() {
    PeerState& s = P();
    const Limits limits = CurrentLimits();
    for (;;) {
        const int fd = ::accept(s.listenFd, nullptr, nullptr);
        if (fd < 0) {
            const int err = errno;
            if (err == EINTR || err == ECONNABORTED) continue;
            if (err == EMFILE || err == ENFILE || err == ENOBUFS || err == ENOMEM) {
                // The connection waits in the backlog; accepting again at
                // once would find no descriptor either.
                s.acceptResume = Clock::now() + std::chrono::milliseconds(limits.acceptPauseMs);
                if (!s.acceptFailureTold) {
                    LogLine(std::string("cannot accept a connection (") + std::strerror(err) +
                            "); accepting again in " + std::to_string(limits.acceptPauseMs) + " ms");
                    s.acceptFailureTold = true;
                }
            }
            return;
        }
        s.acceptResume = Clock::time_point{};
        s.acceptFailureTold = false;
        if (IncomingConnections() >= limits.maxConnections) {
            ++s.refused;
            if (!s.capTold) {
                LogLine("more than " + std::to_string(limits.maxConnections) +
                        " connections: further ones are closed at once");
                s.capTold = true;
            }
            ::close(fd);
            continue;
        }
        s.capTold = false;
        std::uint32_t pid = 0;
        if (!SameUser(fd, pid)) {
            ++s.refused;
            LogLine("connection of another user refused");
            ::close(fd);
            continue;
        }
        SetNonBlocking(fd);
        auto c = std::make_unique<Connection>();
        c->fd = fd;
        c->peerPid = pid;
        s.connections[s.nextConnection++] = std::move(c);
    }
}

bool ProcessAlive(std::uint32_t pid);

// Tells the hook of the peers whose connections closed and whose processes have ended.
void TellGone() {
    PeerState& s = P();
    std::vector<std::uint32_t> closed;
    closed.swap(s.gone);
    for (std::uint32_t pid : closed) {
        if (pid != 0 && !ProcessAlive(pid) && s.goneHook) s.goneHook(pid);
    }
}

// One wait for anything to read (at most timeoutMs), then everything read
// and served. Returns the requests served.
int WaitOnce(int timeoutMs) {
    PeerState& s = P();
    std::vector<pollfd> fds;
    std::vector<std::uint64_t> keys;
    const bool paused = AcceptPaused();
    if (s.listenFd >= 0 && !paused) {
        fds.push_back({s.listenFd, POLLIN, 0});
        keys.push_back(0);
    }
    for (const auto& [key, c] : s.connections) {
        if (c->closed) continue;
        fds.push_back({c->fd, static_cast<short>(POLLIN | (c->Unsent() ? POLLOUT : 0)), 0});
        keys.push_back(key);
    }
    // A paused accept takes up again when its pause is over, also within a long wait.
    if (paused) timeoutMs = std::min(timeoutMs, std::max(1, MsLeft(s.acceptResume)));
    if (fds.empty()) {
        if (paused && timeoutMs > 0) ::poll(nullptr, 0, timeoutMs);
        return 0;
    }
    int n = ::poll(fds.data(), fds.size(), timeoutMs);
    if (n <= 0) return 0;
    int served = 0;
    for (std::size_t i = 0; i < fds.size(); ++i) {
        if (fds[i].revents == 0) continue;
        if (keys[i] == 0) {
            Accept();
            continue;
        }
        if ((fds[i].revents & POLLOUT) && !Flush(keys[i])) continue;
        if (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) served += ReadConnection(keys[i]);
    }
    DropClosed();
    TellGone();
    return served;
}

// The announcement of a process that is gone, and its socket, are removed.
void ForgetPeer(std::uint32_t pid) {
    PeerState& s = P();
    std::error_code ec;
    std::filesystem::remove(Root() / "ipc" / std::to_string(pid), ec);
    std::filesystem::remove(SocketOf(SocketFolder(Root()), pid), ec);
    auto o = s.outgoingByPid.find(pid);
    if (o != s.outgoingByPid.end()) CloseConnection(o->second);
}

// A process that has ended but is not yet reaped (a zombie) is not alive.
bool ProcessAlive(std::uint32_t pid) {
    if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno != EPERM) return false;
    const int fd = ::open(("/proc/" + std::to_string(pid) + "/stat").c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return true;
    char buffer[512];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    ::close(fd);
    const std::string stat(buffer, n > 0 ? static_cast<std::size_t>(n) : 0);
    const std::size_t name = stat.rfind(')'); // the state follows the parenthesised name
    return name == std::string::npos || name + 2 >= stat.size() ||
           (stat[name + 2] != 'Z' && stat[name + 2] != 'X');
}

// The connection to `pid`, made if needed; 0 when there is none to have.
std::uint64_t OutgoingTo(std::uint32_t pid) {
    PeerState& s = P();
    auto o = s.outgoingByPid.find(pid);
    if (o != s.outgoingByPid.end() && ConnectionOf(o->second)) return o->second;
    if (!std::filesystem::exists(Root() / "ipc" / std::to_string(pid))) return 0;
    sockaddr_un addr{};
    if (!FillAddress(SocketOf(SocketFolder(Root()), pid), addr)) return 0;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return 0;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
        const int err = errno;
        ::close(fd);
        if (err == ECONNREFUSED || err == ENOENT || !ProcessAlive(pid)) ForgetPeer(pid);
        return 0;
    }
    std::uint32_t listener = 0;
    if (!SameUser(fd, listener) || listener != pid) {
        LogLine("the socket of process " + std::to_string(pid) + " is served by another process or user");
        ::close(fd);
        return 0;
    }
    SetNonBlocking(fd);
    auto c = std::make_unique<Connection>();
    c->fd = fd;
    c->peerPid = pid;
    c->outgoing = true;
    const std::uint64_t key = s.nextConnection++;
    s.connections[key] = std::move(c);
    s.outgoingByPid[pid] = key;
    return key;
}

} // namespace

std::filesystem::path SocketFolder(const std::filesystem::path& root) {
    std::filesystem::path base = "/tmp";
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && runtime[0] == '/') {
        // Only where a socket path of ours still fits.
        if (std::strlen(runtime) < 48) base = runtime;
    }
    char hash[17];
    std::snprintf(
        hash, sizeof hash, "%016llx",
        static_cast<unsigned long long>(HashOf(std::filesystem::absolute(root).lexically_normal().string())));
    return base / ("corvane-" + std::to_string(::geteuid()) + "-" + hash);
}

bool Start(std::string& error) {
    PeerState& s = P();
    if (s.running && s.root == Root()) return true;
    Stop();
    const std::filesystem::path folder = SocketFolder(Root());
    if (!PrivateFolder(folder, error)) return false;
    const auto pid = static_cast<std::uint32_t>(::getpid());
    const std::filesystem::path socketPath = SocketOf(folder, pid);
    sockaddr_un addr{};
    if (!FillAddress(socketPath, addr)) {
        error = "the socket path " + socketPath.string() + " is too long";
        return false;
    }
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        error = std::string("cannot make a socket: ") + std::strerror(errno);
        return false;
    }
    ::unlink(socketPath.c_str()); // left by an earlier process of the same id
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 64) != 0) {
        error = "cannot listen on " + socketPath.string() + ": " + std::strerror(errno);
        ::close(fd);
        return false;
    }
    std::error_code ec;
    const std::filesystem::path entries = Root() / "ipc";
    std::filesystem::create_directories(entries, ec);
    const std::filesystem::path entry = entries / std::to_string(pid);
    const std::string text = socketPath.string() + "\n";
    if (WriteFileAtomic(entry, text)) {
        error = "cannot announce this process in " + entries.string();
        ::close(fd);
        ::unlink(socketPath.c_str());
        return false;
    }
    across::ServeWindowMethods();
    s.running = true;
    s.stopped = false;
    s.root = Root();
    s.socketPath = socketPath;
    s.entryPath = entry;
    s.listenFd = fd;
    return true;
}

bool Running() {
    return P().running;
}

bool Stopped() {
    return P().stopped;
}

Limits DefaultLimits() {
    Limits limits{256, 64u << 20, 2 * std::size_t{kMaxRecordBytes}, 100};
    rlimit files{};
    if (::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur != RLIM_INFINITY)
        limits.maxConnections = std::clamp<std::size_t>(files.rlim_cur / 4, 4, limits.maxConnections);
    return limits;
}

void SetLimitsForTests(const Limits& limits) {
    P().testLimits = limits;
}

void Stop() {
    PeerState& s = P();
    // Replies still queued get a short while to leave (a process that ends
    // after answering its last call).
    const Clock::time_point drainEnd = Clock::now() + std::chrono::milliseconds(500);
    for (;;) {
        std::vector<pollfd> fds;
        for (auto& [key, c] : s.connections) {
            if (!c->closed && c->Unsent()) fds.push_back({c->fd, POLLOUT, 0});
        }
        if (fds.empty() || MsLeft(drainEnd) == 0 || ::poll(fds.data(), fds.size(), MsLeft(drainEnd)) <= 0)
            break;
        std::vector<std::uint64_t> keys;
        for (auto& [key, c] : s.connections)
            keys.push_back(key);
        for (std::uint64_t key : keys)
            Flush(key);
    }
    for (auto& [key, c] : s.connections) {
        if (c->fd >= 0) ::close(c->fd);
    }
    s.connections.clear();
    s.outgoingByPid.clear();
    s.replies.clear();
    s.waiting.clear();
    s.gone.clear();
    s.acceptResume = Clock::time_point{};
    s.acceptFailureTold = false;
    s.capTold = false;
    if (!s.running) return;
    s.stopped = true;
    ::close(s.listenFd);
    s.listenFd = -1;
    std::error_code ec;
    std::filesystem::remove(s.entryPath, ec);
    std::filesystem::remove(s.socketPath, ec);
    ::rmdir(s.socketPath.parent_path().c_str()); // when no other process of the root uses it
    s.running = false;
}

void OnPeerGone(std::function<void(std::uint32_t pid)> hook) {
    P().goneHook = std::move(hook);
}

void Serve(std::uint32_t method, Handler handler) {
    if (handler) {
        P().handlers[method] = std::move(handler);
    } else {
        P().handlers.erase(method);
    }
}

std::vector<std::uint32_t> Peers() {
    std::vector<std::uint32_t> out;
    std::error_code ec;
    const auto self = static_cast<std::uint32_t>(::getpid());
    for (const auto& e : std::filesystem::directory_iterator(Root() / "ipc", ec)) {
        const std::string name = e.path().filename().string();
        if (name.empty() || name.size() > 10 ||
            !std::all_of(name.begin(), name.end(), [](char ch) { return ch >= '0' && ch <= '9'; }))
            continue;
        const unsigned long long pid = std::strtoull(name.c_str(), nullptr, 10);
        if (pid == 0 || pid > 0xFFFFFFFFull || pid == self) continue;
        if (!ProcessAlive(static_cast<std::uint32_t>(pid))) {
            ForgetPeer(static_cast<std::uint32_t>(pid));
            continue;
        }
        out.push_back(static_cast<std::uint32_t>(pid));
    }
    std::sort(out.begin(), out.end());
    return out;
}

CallResult Call(std::uint32_t pid, std::uint32_t method, const Bytes& payload, Bytes& reply,
                std::uint32_t& status, int timeoutMs) {
    PeerState& s = P();
    reply.clear();
    status = 0;
    if (!s.running) return CallResult::kNotStarted;
    const bool whilePeerLives = timeoutMs == kWaitWhilePeerLives;
    // Waiting while the peer lives, a request that cannot leave is waited for as long too.
    const Clock::time_point deadline = whilePeerLives
                                           ? Clock::now() + std::chrono::hours(24 * 365)
                                           : Clock::now() + std::chrono::milliseconds(std::max(0, timeoutMs));
    const std::uint64_t key = OutgoingTo(pid);
    if (key == 0) return CallResult::kNoPeer;
    Record request;
    request.kind = kRequest;
    request.code = method;
    request.id = s.nextRequestId++;
    request.payload = payload;
    const std::uint64_t id = request.id;
    bool timedOut = false;
    if (!WriteAll(ConnectionOf(key)->fd, EncodeRecord(request), deadline, &timedOut)) {
        // Refused by the other end: it is gone, whatever its process state (a child of this
        // process that has ended stays to be seen until it is reaped).
        const bool waited = timedOut && ProcessAlive(pid);
        CloseConnection(key);
        return waited ? CallResult::kTimeout : CallResult::kDisconnected;
    }
    s.waiting[id] = key;
    CallResult result = CallResult::kTimeout;
    for (;;) {
        auto r = s.replies.find(id);
        if (r != s.replies.end()) {
            status = r->second.code;
            reply = std::move(r->second.payload);
            s.replies.erase(r);
            result = CallResult::kOk;
            break;
        }
        if (!ConnectionOf(key) || (whilePeerLives && !ProcessAlive(pid))) {
            result = CallResult::kDisconnected;
            break;
        }
        if (whilePeerLives) {
            WaitOnce(kLivenessSliceMs);
            DispatchOwnMessages();
            if (s.waitHook) s.waitHook();
            continue;
        }
        const int left = MsLeft(deadline);
        if (left == 0) break;
        WaitOnce(left);
    }
    s.waiting.erase(id);
    DropClosed();
    return result;
}

void SetCallWaitHook(std::function<void()> hook) {
    P().waitHook = std::move(hook);
}

int Pump(int timeoutMs) {
    if (!P().running) return 0;
    return WaitOnce(std::max(0, timeoutMs));
}

std::vector<pollfd> WaitDescriptors() {
    std::vector<pollfd> out;
    PeerState& s = P();
    if (s.listenFd >= 0 && !AcceptPaused()) out.push_back({s.listenFd, POLLIN, 0});
    for (const auto& [key, c] : s.connections) {
        if (!c->closed) out.push_back({c->fd, static_cast<short>(POLLIN | (c->Unsent() ? POLLOUT : 0)), 0});
    }
    return out;
}

std::uint64_t RefusedRecords() {
    return P().refused;
}

void ResetForTests() {
    Stop();
    P().handlers.clear();
    P().goneHook = nullptr;
    P().gone.clear();
    P().refused = 0;
    P().stopped = false;
    P().testLimits.reset();
}

} // namespace win::ipc
