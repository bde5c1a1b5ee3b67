/*
 * Checks calls between processes over Unix sockets, and the window and message functions that use
 * them to reach windows of another process. The fixture starts this process's service and gives it
 * an echo method; a test then runs a child process as the other side, or connects raw sockets to
 * its own service. That service works on the test's own thread, so what a raw socket sent is
 * answered while the test pumps. Limits, served methods and the service itself belong to the whole
 * process, so a change one test makes would reach the next without the reset registered at the
 * end.
 */
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "WinTestRoot.h"
#include "testsupport/ChildProcess.h"
#include "testsupport/ResetHooks.h"
#include "win/PeerService.h"
#include "win/WinProcess.h"
#include "win/WinWindow.h"
#include "win/WindowRecords.h"

namespace fs = std::filesystem;
namespace ipc = win::ipc;

namespace {

// The second process of the tests (win_peer_child) with the handles of its windows.
class PeerChild : public cvtest::ChildProcess {
public:
    // Reads the child's first output line. The %*d reads a number without storing it, so sscanf
    // returns 3 when the three handles were found; otherwise m_ready stays false and a handle that
    // was not read stays null.
    PeerChild() : ChildProcess("win_peer_child") {
        unsigned long long top = 0;
        unsigned long long inner = 0;
        unsigned long long owned = 0;
        m_ready = std::sscanf(firstLine().c_str(), "ready %*d %llu %llu %llu", &top, &inner, &owned) == 3;
        EXPECT_TRUE(m_ready) << firstLine();
        m_top = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(top));
        m_inner = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(inner));
        m_owned = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(owned));
    }

    // Tests assert this before they use a handle. The constructor can only note a failure, because
    // ASSERT_TRUE returns from its function and cannot stand in a constructor.
    bool ready() const { return m_ready; }
    HWND top() const { return m_top; }
    HWND inner() const { return m_inner; }
    HWND owned() const { return m_owned; }

private:
    bool m_ready = false;
    HWND m_top = nullptr;
    HWND m_inner = nullptr;
    HWND m_owned = nullptr;
};

class PeerService : public WinTestRoot {
protected:
    // The base class goes first, since the socket folder is derived from the test root. A failed
    // ASSERT in SetUp keeps the test body from running, so no test starts without a running
    // service.
    void SetUp() override {
        WinTestRoot::SetUp();
        std::string error;
        ASSERT_TRUE(ipc::Start(error)) << error;
        // Method 1 of this process echoes, for the child's callbacks.
        ipc::Serve(1, [](const ipc::Incoming&, ipc::Reader& in, ipc::Writer& out, std::uint32_t&) {
            // A payload that does not read as a text makes the method return false with nothing
            // written to its reply.
            std::wstring text;
            if (!in.Text(text)) return false;
            out.Text(text);
            return true;
        });
    }

    static ipc::Bytes TextPayload(std::wstring_view text) {
        ipc::Writer w;
        w.Text(text);
        return w.take();
    }

    // A payload that is no text is a noted failure, not the end of the test; the text returned
    // then usually fails the caller's comparison too.
    static std::wstring TextOf(const ipc::Bytes& bytes) {
        ipc::Reader r(bytes);
        std::wstring text;
        EXPECT_TRUE(r.Text(text));
        return text;
    }
};

// A peer of the test's own: a raw socket to this process's service, whose
// records are served only while the test pumps.
class RawPeer {
public:
    explicit RawPeer(const fs::path& root) {
        // SOCK_CLOEXEC keeps a program started later from inheriting the socket, which would hold
        // the connection open after Close.
        m_fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        const std::string path = (ipc::SocketFolder(root) / (std::to_string(::getpid()) + ".sock")).string();
        std::memcpy(addr.sun_path, path.c_str(), std::min(path.size() + 1, sizeof addr.sun_path));
        // Connecting to a listening Unix socket succeeds as soon as there is room in its backlog,
        // before the service accepts. So the constructor needs no pump, and peers built one after
        // another wait in that order.
        EXPECT_EQ(::connect(m_fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr), 0);
    }
    ~RawPeer() { Close(); }
    // A copy would own the same descriptor and close it a second time.
    RawPeer(const RawPeer&) = delete;
    RawPeer& operator=(const RawPeer&) = delete;

    // May be called more than once. Without the -1, the destructor of a peer closed earlier could
    // close a newer socket that was given the same number.
    void Close() {
        if (m_fd >= 0) ::close(m_fd);
        m_fd = -1;
    }
    // True if the socket took the whole of the bytes at once. The send must not block, because the
    // receiving service runs on this same thread and could not make room. MSG_NOSIGNAL turns a
    // closed connection into an error instead of a SIGPIPE that would end the test program.
    bool Send(const ipc::Bytes& bytes) {
        return ::send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT) ==
               static_cast<ssize_t>(bytes.size());
    }
    // Pumps the service until `count` more records came (true), the
    // connection ended or ten seconds passed.
    bool Read(std::size_t count, std::vector<ipc::Record>& records) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (count > 0 && std::chrono::steady_clock::now() < end) {
            ipc::Record record;
            std::size_t used = 0;
            std::string reason;
            // Looks at what is already here before it pumps, since one receive can bring several
            // records. Only the bytes used are erased, so the start of a following record stays
            // for the next round or the next Read.
            if (ipc::TakeRecord(m_input, record, used, reason) == ipc::FrameResult::kComplete) {
                m_input.erase(m_input.begin(), m_input.begin() + static_cast<std::ptrdiff_t>(used));
                records.push_back(std::move(record));
                --count;
                continue;
            }
            // The service takes requests and sends replies inside this pump; without it the
            // receive below would find nothing however long the loop ran.
            ipc::Pump(10);
            if (ReceiveSome() == 0) return false;
        }
        return count == 0;
    }
    // Pumps the service until it closed the connection (true; what came
    // before is dropped) or ten seconds passed.
    bool Closed() {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < end) {
            ipc::Pump(10);
            if (ReceiveSome() == 0) return true;
            // The end of a connection is reported after the bytes sent before it, so these have to
            // be read off first.
            m_input.clear();
        }
        return false;
    }

private:
    // 0 at the end of the connection, else what came (-1: nothing now).
    ssize_t ReceiveSome() {
        std::uint8_t buffer[65536];
        // Takes at most 64 KiB and does not wait, so a larger reply gathers in m_input over
        // several calls.
        const ssize_t n = ::recv(m_fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n > 0) m_input.insert(m_input.end(), buffer, buffer + n);
        // An error other than "nothing now" counts as the end as well. Linux, for one, reports
        // ECONNRESET when the other side closed a Unix socket with bytes still unread.
        return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) ? 0 : n;
    }

    int m_fd = -1;
    ipc::Bytes m_input;
};

TEST_F(PeerService, RecordsAreTakenOnlyWhenWhole) {
    ipc::Record record{ipc::kRequest, 7, 42, {1, 2, 3}};
    const ipc::Bytes bytes = ipc::EncodeRecord(record);
    ipc::Record got;
    std::size_t used = 0;
    std::string reason;
    // Tries each true prefix, from no bytes at all up to one byte short of the record.
    for (std::size_t n = 0; n < bytes.size(); ++n) {
        EXPECT_EQ(ipc::TakeRecord(std::span(bytes.data(), n), got, used, reason), ipc::FrameResult::kNeedMore)
            << n;
    }
    // With two records back to back, used has to be the length of the first alone, because a
    // reader erases that many bytes and goes on with the second.
    ipc::Bytes two = bytes;
    two.insert(two.end(), bytes.begin(), bytes.end());
    ASSERT_EQ(ipc::TakeRecord(two, got, used, reason), ipc::FrameResult::kComplete);
    EXPECT_EQ(used, bytes.size());
    EXPECT_EQ(got.code, 7u);
    EXPECT_EQ(got.id, 42u);
    EXPECT_EQ(got.payload, record.payload);
}

TEST_F(PeerService, TwoProcessesCallEachOtherAndCallbacksReachTheWaitingCaller) {
    PeerChild child;
    ASSERT_TRUE(child.ready());
    EXPECT_EQ(ipc::Peers(), std::vector<std::uint32_t>{child.pid()});
    EXPECT_TRUE(fs::exists(m_root / "ipc" / std::to_string(::getpid())));

    ipc::Bytes reply;
    // Starts at 1 so that the 0 checked below must have been written by the call.
    std::uint32_t status = 1;
    ASSERT_EQ(ipc::Call(child.pid(), 1, TextPayload(L"grüß"), reply, status, 5000), ipc::CallResult::kOk);
    EXPECT_EQ(status, 0u);
    EXPECT_EQ(TextOf(reply), L"grüß");

    // The child calls this process back while it waits for the reply.
    ASSERT_EQ(ipc::Call(child.pid(), 2, TextPayload(L"x"), reply, status, 5000), ipc::CallResult::kOk);
    // The child's method 2 calls the echo method of this process, which therefore has to run
    // inside the Call above. If Call did not serve requests while it waits, both sides would wait
    // until the time ran out.
    EXPECT_EQ(status, 0u);
    EXPECT_EQ(TextOf(reply), L"back:x");

    // The result of the call and the status are separate: a reply did come, hence kOk, and the
    // status in it says that the child has no method 77.
    ASSERT_EQ(ipc::Call(child.pid(), 77, {}, reply, status, 5000), ipc::CallResult::kOk);
    EXPECT_EQ(status, ipc::kStatusNotImplemented);

    // Kept from before Reap, for the check of the registration after the child has ended.
    const std::uint32_t pid = child.pid();
    ASSERT_EQ(ipc::Call(pid, 9, {}, reply, status, 5000), ipc::CallResult::kOk);
    EXPECT_EQ(child.Reap(), 0);
    EXPECT_TRUE(ipc::Peers().empty());
    EXPECT_FALSE(fs::exists(m_root / "ipc" / std::to_string(pid)));
}

TEST_F(PeerService, AKilledPeerIsForgottenAndItsCallsEnd) {
    PeerChild child;
    ASSERT_TRUE(child.ready());
    ipc::Bytes reply;
    std::uint32_t status = 0;
    // A call that works first, so the kDisconnected further down comes from the kill and not from
    // a connection that was never made.
    ASSERT_EQ(ipc::Call(child.pid(), 1, TextPayload(L"a"), reply, status, 5000), ipc::CallResult::kOk);
    ipc::Writer slow;
    slow.U32(3000);
    // Killed while it serves: the waiting call ends at once, not at its time.
    std::thread killer([pid = child.pid()] {
        // Gives the call time to reach the child. The three times lie far apart: killed after 0.2
        // seconds, a reply due after 3, and a time limit of 20, so the result and the elapsed time
        // show which of them ended the call.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        ::kill(static_cast<pid_t>(pid), SIGKILL);
    });
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(ipc::Call(child.pid(), 3, slow.bytes(), reply, status, 20000), ipc::CallResult::kDisconnected);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    killer.join();
    const std::uint32_t pid = child.pid();
    // A killed child keeps its process number until it is reaped, so this comes before the checks
    // that it is forgotten.
    child.Reap();
    // Must be looked at before Peers, which is the call that clears away what a dead peer left
    // behind.
    ASSERT_TRUE(fs::exists(m_root / "ipc" / std::to_string(pid))); // it had no time to go
    EXPECT_TRUE(ipc::Peers().empty());
    EXPECT_FALSE(fs::exists(m_root / "ipc" / std::to_string(pid)));
    EXPECT_FALSE(fs::exists(ipc::SocketFolder(m_root) / (std::to_string(pid) + ".sock")));
    // With the registration gone the answer is kNoPeer at once, not the kDisconnected of a
    // connection that broke.
    EXPECT_EQ(ipc::Call(pid, 1, TextPayload(L"a"), reply, status, 5000), ipc::CallResult::kNoPeer);
}

TEST_F(PeerService, ASlowReplyTimesOutAndComesTooLateForTheNextCall) {
    PeerChild child;
    ASSERT_TRUE(child.ready());
    ipc::Writer slow;
    slow.U32(500);
    ipc::Bytes reply;
    std::uint32_t status = 0;
    // The child takes 500 ms and the call waits 50, so the reply arrives when nobody waits for it
    // any more, probably during the next call. That call must pass it over and return its own
    // text.
    EXPECT_EQ(ipc::Call(child.pid(), 3, slow.bytes(), reply, status, 50), ipc::CallResult::kTimeout);
    ASSERT_EQ(ipc::Call(child.pid(), 1, TextPayload(L"next"), reply, status, 5000), ipc::CallResult::kOk);
    EXPECT_EQ(TextOf(reply), L"next");
}

// Raw bytes sent on a connection of their own: the child closes it and serves on.
TEST_F(PeerService, ABadRecordClosesOnlyItsConnection) {
    PeerChild child;
    ASSERT_TRUE(child.ready());
    auto record = [](std::uint8_t kind, std::uint32_t method, const ipc::Bytes& payload) {
        // The same id serves for each record, because each case has a connection of its own.
        return ipc::EncodeRecord(ipc::Record{kind, method, 1, payload});
    };
    ipc::Writer pastEnd; // a text of 1000 characters with one there
    // A text is a count followed by 32 bits for each character, so 1000 announces 4000 bytes where
    // 4 follow.
    pastEnd.U32(1000);
    pastEnd.U32('a');
    ipc::Writer surrogate;
    surrogate.U32(1);
    surrogate.U32(0xD800);
    ipc::Writer trailing;
    // A whole and valid text, then one byte too many: the reading of the text succeeds, and the
    // request must still be refused for what is left over.
    trailing.Text(L"ab");
    trailing.U8(0);
    struct Case {
        const char* what;
        ipc::Bytes bytes;
    };
    // The first four bytes of a record are its length, lowest byte first. The third case announces
    // 13 bytes and brings one, so the child has to refuse the kind without waiting for the rest;
    // if it waited, the poll below would run out.
    const Case cases[] = {
        {"length above the cap", {0xFF, 0xFF, 0xFF, 0x7F, 1}},
        {"length below the head", {3, 0, 0, 0, 1, 0, 0}},
        {"unknown kind", {13, 0, 0, 0, 9}},
        {"a reply where requests come", record(ipc::kReply, 0, {})},
        {"a count past the end", record(ipc::kRequest, 4, pastEnd.bytes())},
        {"a character outside Unicode", record(ipc::kRequest, 4, surrogate.bytes())},
        {"bytes after the text", record(ipc::kRequest, 4, trailing.bytes())},
    };
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const std::string path = (ipc::SocketFolder(m_root) / (std::to_string(child.pid()) + ".sock")).string();
    // Strictly less, so that the terminator copied below fits too.
    ASSERT_LT(path.size(), sizeof addr.sun_path);
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    for (const Case& c : cases) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        ASSERT_EQ(::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr), 0) << c.what;
        ASSERT_EQ(::send(fd, c.bytes.data(), c.bytes.size(), MSG_NOSIGNAL),
                  static_cast<ssize_t>(c.bytes.size()));
        // Bounds the wait to five seconds, as the recv on this blocking socket would otherwise
        // hang if the child kept the connection open.
        pollfd p{fd, POLLIN, 0};
        ASSERT_EQ(::poll(&p, 1, 5000), 1) << c.what;
        char byte = 0;
        EXPECT_EQ(::recv(fd, &byte, 1, 0), 0) << c.what; // closed without a reply
        ::close(fd);
    }
    ipc::Bytes reply;
    std::uint32_t status = 0;
    // After the bad connections the child still answers; its method 4 returns the number of
    // characters.
    ASSERT_EQ(ipc::Call(child.pid(), 4, TextPayload(L"abc"), reply, status, 5000), ipc::CallResult::kOk);
    ipc::Reader r(reply);
    std::uint32_t length = 0;
    EXPECT_TRUE(r.U32(length));
    EXPECT_EQ(length, 3u);
}

ipc::Bytes Request(std::uint32_t method, std::uint64_t id, const ipc::Bytes& payload) {
    // Unlike ipc::Call, this lets the test choose the id, by which it recognises the reply.
    return ipc::EncodeRecord(ipc::Record{ipc::kRequest, method, id, payload});
}

// Whether the peer's echo call comes back.
bool Echoes(RawPeer& peer, std::uint64_t id) {
    ipc::Writer w;
    w.Text(L"echo");
    std::vector<ipc::Record> replies;
    // Takes the next record of this peer as the reply, so the peer must have no other replies
    // outstanding.
    if (!peer.Send(Request(1, id, w.bytes())) || !peer.Read(1, replies)) return false;
    return replies[0].id == id && replies[0].payload == w.bytes();
}

ipc::Limits LimitsWith(const std::function<void(ipc::Limits&)>& change) {
    // Starts from the defaults, so a test changes just the limit it is about and takes nothing
    // over from limits set before.
    ipc::Limits limits = ipc::DefaultLimits();
    change(limits);
    return limits;
}

TEST_F(PeerService, ConnectionsBeyondTheCapAreClosedAtOnce) {
    ipc::SetLimitsForTests(LimitsWith([](ipc::Limits& l) { l.maxConnections = 2; }));
    // The three wait in the backlog in this order and are accepted when the test first pumps, so
    // with a limit of 2 it is c that is one too many.
    RawPeer a(m_root), b(m_root), c(m_root);
    testing::internal::CaptureStderr();
    EXPECT_TRUE(c.Closed()); // accepted last
    const std::string told = testing::internal::GetCapturedStderr();
    EXPECT_NE(told.find("more than 2 connections"), std::string::npos) << told;
    EXPECT_TRUE(Echoes(a, 1));
    EXPECT_TRUE(Echoes(b, 2));
    // A place that becomes free is taken again.
    a.Close();
    // Lets the service notice that a has gone before d connects; otherwise d could still be
    // counted as the third.
    for (int i = 0; i < 5; ++i)
        ipc::Pump(10);
    RawPeer d(m_root);
    EXPECT_TRUE(Echoes(d, 3));
}

TEST_F(PeerService, AcceptingPausesWhenNoDescriptorIsLeft) {
    ipc::SetLimitsForTests(LimitsWith([](ipc::Limits& l) { l.acceptPauseMs = 50; }));
    const std::vector<pollfd> idle = ipc::WaitDescriptors();
    // With no connection open the one descriptor waited for is the listening socket. The check
    // matters because its number is looked for again below.
    ASSERT_EQ(idle.size(), 1u);
    const int listening = idle[0].fd;
    RawPeer peer(m_root); // waits in the backlog
    testing::internal::CaptureStderr();
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    // POSIX gives out the lowest free number, so opening and closing once shows where free numbers
    // begin.
    const int lowest = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    ::close(lowest);
    rlimit low = saved;
    // If the lowest free number is 10, the limit becomes 14 and at most 10 to 13 can still be
    // opened. The hard limit stays as it was, so the old soft limit can be set again without
    // privileges.
    low.rlim_cur = static_cast<rlim_t>(lowest + 4);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
    std::vector<int> filler;
    // Opens until the first failure, which leaves no number for the accept in the pump that
    // follows.
    for (int fd; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;)
        filler.push_back(fd);
    // The failed accept starts the pause of 50 ms, so the descriptors are asked for right after
    // it, while the pause still runs.
    ipc::Pump(0);
    const std::vector<pollfd> waits = ipc::WaitDescriptors();
    // Descriptors are given back before anything is checked, because reading the captured text
    // opens a file.
    for (int fd : filler)
        ::close(fd);
    ::setrlimit(RLIMIT_NOFILE, &saved);
    const std::string told = testing::internal::GetCapturedStderr();
    // Left out of the wait, which would not wait while it stays readable.
    EXPECT_TRUE(std::none_of(waits.begin(), waits.end(), [&](const pollfd& p) { return p.fd == listening; }));
    EXPECT_NE(told.find("Too many open files"), std::string::npos) << told;
    // After the pause the connection that waited is taken and served.
    EXPECT_TRUE(Echoes(peer, 1));
}

TEST_F(PeerService, TheConnectionsTogetherHoldAtMostTheirBound) {
    ipc::SetLimitsForTests(LimitsWith([](ipc::Limits& l) { l.maxHeldBytes = 64u << 10; }));
    ipc::Serve(5, [](const ipc::Incoming&, ipc::Reader& in, ipc::Writer& out, std::uint32_t&) {
        // Answers with the number of payload bytes, which shows at the end that the request held
        // back in two parts arrived whole.
        out.U32(static_cast<std::uint32_t>(in.left()));
        return true;
    });
    const ipc::Bytes request = Request(5, 1, ipc::Bytes(48u << 10, 'x'));
    // Each peer sends 40 KiB of a request of a little over 48 KiB. One of them fits the bound of
    // 64 KiB, the two together hold 80, and a whole request fits again once b is gone.
    const ipc::Bytes head(request.begin(), request.begin() + (40 << 10));
    const ipc::Bytes rest(request.begin() + (40 << 10), request.end());
    RawPeer a(m_root), b(m_root);
    ASSERT_TRUE(a.Send(head));
    // The bytes of a must be held before those of b arrive, so that it is b that goes over the
    // bound.
    for (int i = 0; i < 5; ++i)
        ipc::Pump(10);
    testing::internal::CaptureStderr();
    ASSERT_TRUE(b.Send(head));
    EXPECT_TRUE(b.Closed());
    const std::string told = testing::internal::GetCapturedStderr();
    EXPECT_NE(told.find("together"), std::string::npos) << told;
    EXPECT_EQ(std::count(told.begin(), told.end(), '\n'), 1) << told;
    // The first connection is served on.
    ASSERT_TRUE(a.Send(rest));
    std::vector<ipc::Record> replies;
    ASSERT_TRUE(a.Read(1, replies));
    ipc::Reader r(replies[0].payload);
    std::uint32_t size = 0;
    EXPECT_TRUE(r.U32(size));
    EXPECT_EQ(size, 48u << 10);
}

// A peer that asks and does not read its replies: the others are served
// meanwhile; it gets its replies when it reads, unless it lets more wait
// than its queue's bound.
TEST_F(PeerService, RepliesWaitForTheirPeerToReadThem) {
    ipc::Serve(7, [](const ipc::Incoming&, ipc::Reader& in, ipc::Writer& out, std::uint32_t&) {
        std::uint32_t size = 0;
        if (!in.U32(size)) return false;
        // A blob carries its size in four bytes before its data, hence the 4 added to the expected
        // payload size below.
        out.Blob(ipc::Bytes(size, 'r'));
        return true;
    });
    constexpr int kRequests = 40; // 40 replies of 64 KiB: more than a socket's buffer
    struct Case {
        std::size_t queueBound;
        bool servedWhole;
    };
    // 40 replies of 64 KiB are 2.5 MiB. They fit a queue of 8 MiB, while a queue of 1 MiB
    // overflows even after the socket's buffer has taken its share.
    for (const Case& c : {Case{8u << 20, true}, Case{1u << 20, false}}) {
        ipc::SetLimitsForTests(LimitsWith([&](ipc::Limits& l) { l.maxQueuedBytes = c.queueBound; }));
        RawPeer slow(m_root), other(m_root);
        for (int i = 1; i <= kRequests; ++i) {
            ipc::Writer w;
            w.U32(64u << 10);
            ASSERT_TRUE(slow.Send(Request(7, static_cast<std::uint64_t>(i), w.bytes())));
        }
        // Capturing starts before the first pump, since the slow peer may be dropped during the
        // echo already.
        testing::internal::CaptureStderr();
        // The echo does the pumping in which the slow peer's requests are served too, so it
        // succeeds only if their unread replies hold nobody up.
        EXPECT_TRUE(Echoes(other, 100)) << c.queueBound;
        if (c.servedWhole) {
            std::vector<ipc::Record> replies;
            ASSERT_TRUE(slow.Read(kRequests, replies));
            for (int i = 0; i < kRequests; ++i) {
                // The replies come in the order of the requests, which were numbered from 1.
                EXPECT_EQ(replies[i].id, static_cast<std::uint64_t>(i + 1));
                EXPECT_EQ(replies[i].payload.size(), 4u + (64u << 10));
            }
        } else {
            EXPECT_TRUE(slow.Closed());
        }
        const std::string told = testing::internal::GetCapturedStderr();
        EXPECT_EQ(told.find("unread") != std::string::npos, !c.servedWhole) << told;
    }
}

TEST_F(PeerService, TheSocketFolderMustBeThisUsersAlone) {
    // SetUp has started the service; it has to be stopped so that each Start below examines the
    // folder afresh.
    ipc::Stop();
    const fs::path folder = ipc::SocketFolder(m_root);
    // A private folder, so that the link to it is refused for being a link and not for the mode of
    // its target.
    const fs::path elsewhere = m_root / "elsewhere";
    fs::create_directories(elsewhere);
    ::chmod(elsewhere.c_str(), 0700);
    struct Case {
        const char* what;
        std::function<void()> make;
        const char* error;
    };
    // The modes are set with chmod after the folder is made, because the umask would take bits
    // away from a mode given at creation.
    const Case cases[] = {
        {"open to the group", [&] { fs::create_directory(folder), ::chmod(folder.c_str(), 0750); },
         "mode 750"},
        {"open to all", [&] { fs::create_directory(folder), ::chmod(folder.c_str(), 0777); }, "mode 777"},
        {"a link", [&] { fs::create_directory_symlink(elsewhere, folder); }, "is not a folder"},
        {"a file", [&] { std::fclose(std::fopen(folder.c_str(), "w")); }, "is not a folder"},
    };
    for (const Case& c : cases) {
        std::error_code ec;
        // Clears what the case before made. For a link this removes the link and leaves its
        // target; a failure goes into ec instead of being thrown.
        fs::remove(folder, ec);
        c.make();
        std::string error;
        EXPECT_FALSE(ipc::Start(error)) << c.what;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.what << ": " << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
        EXPECT_FALSE(ipc::Running());
    }
    std::error_code ec;
    fs::remove(folder, ec);
    std::string error;
    EXPECT_TRUE(ipc::Start(error)) << error;
    // The folder is absent at this point, so Start makes it itself, and with rights for the owner
    // alone.
    EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all);
}

BOOL CollectWindow(HWND hwnd, LPARAM list) {
    // The vector's address travels through the LPARAM. Handles are appended, so a caller that
    // lists twice has to clear the vector in between.
    reinterpret_cast<std::vector<HWND>*>(list)->push_back(hwnd);
    return TRUE;
}

TEST_F(PeerService, WindowsOfAnotherProcessAnswerThere) {
    // Made before the child's windows, so the listing below shows that the process comes before
    // age: this one stands first although it is the oldest.
    HWND own = CreateWindowExW(0, L"Static", L"own", WS_OVERLAPPEDWINDOW, 0, 0, 10, 10, nullptr, nullptr,
                               nullptr, nullptr);
    PeerChild child;
    ASSERT_TRUE(child.ready());
    std::vector<HWND> listed;
    EnumWindows(CollectWindow, reinterpret_cast<LPARAM>(&listed));
    // This process's own first; the peer's pop-up owned by its window is
    // top-level too (newest on top), its child window is not.
    EXPECT_EQ(listed, (std::vector<HWND>{own, child.owned(), child.top()}));
    EXPECT_NE(own, child.top());
    EXPECT_EQ(GetParent(child.owned()), child.top());

    wchar_t text[64];
    EXPECT_EQ(GetWindowTextW(child.top(), text, 64), 10);
    EXPECT_STREQ(text, L"peer child");
    // A buffer of 5 holds four characters and the terminator.
    EXPECT_EQ(GetWindowTextW(child.top(), text, 5), 4); // cut to the buffer
    EXPECT_STREQ(text, L"peer");
    EXPECT_EQ(GetParent(child.inner()), child.top());
    EXPECT_EQ(GetParent(child.top()), nullptr);
    EXPECT_TRUE(IsWindow(child.inner()));
    EXPECT_FALSE(IsIconic(child.top()));
    ShowWindow(child.top(), SW_MINIMIZE);
    EXPECT_TRUE(IsIconic(child.top()));
    EXPECT_TRUE(SetForegroundWindow(child.top()));

    // The data is copied into the other process, which makes it its title.
    const std::wstring title = L"grüß dich";
    // The title has 9 characters of four bytes each, so 36 bytes go over, without a terminator.
    // The receiver must take the length from cbData, which it also returns.
    COPYDATASTRUCT cds{1, static_cast<DWORD>(title.size() * sizeof(wchar_t)),
                       const_cast<wchar_t*>(title.data())};
    EXPECT_EQ(
        SendMessageW(child.top(), WM_COPYDATA, reinterpret_cast<WPARAM>(own), reinterpret_cast<LPARAM>(&cds)),
        static_cast<LRESULT>(cds.cbData));
    EXPECT_EQ(GetWindowTextW(child.top(), text, 64), static_cast<int>(title.size()));
    EXPECT_EQ(std::wstring(text), title);
    DWORD_PTR result = 0;
    // The child adds the two parameters, 40 and 2. The function's own return value says only that
    // an answer came; the answer itself is in result.
    EXPECT_NE(SendMessageTimeoutW(child.top(), WM_USER + 1, 40, 2, SMTO_NORMAL, 5000, &result), 0);
    EXPECT_EQ(result, 42u);
    // Pointers of this process mean nothing there: not sent.
    EXPECT_EQ(SendMessageW(child.top(), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"x")), 0);

    // A peer that does not answer in time.
    COPYDATASTRUCT slow{99, 0, nullptr};
    // Cleared so that ERROR_TIMEOUT below can only come from the call under test.
    SetLastError(0);
    EXPECT_EQ(SendMessageTimeoutW(child.top(), WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&slow),
                                  SMTO_ABORTIFHUNG, 100, &result),
              0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_TIMEOUT));

    // From here on the handle belongs to a process that has ended, and the functions below must
    // fail on it as on a window that was destroyed.
    const HWND gone = child.top();
    ipc::Bytes reply;
    std::uint32_t status = 0;
    ipc::Call(child.pid(), 9, {}, reply, status, 5000);
    EXPECT_EQ(child.Reap(), 0);
    EXPECT_FALSE(IsWindow(gone));
    EXPECT_EQ(GetWindowTextW(gone, text, 64), 0);
    EXPECT_EQ(SendMessageTimeoutW(gone, WM_USER + 1, 1, 1, SMTO_NORMAL, 100, &result), 0);
    listed.clear();
    EnumWindows(CollectWindow, reinterpret_cast<LPARAM>(&listed));
    EXPECT_EQ(listed, std::vector<HWND>{own});
    DestroyWindow(own);
}

// Every top-level window, owned ones included, newest first; no child window.
using WinWindows = WinTestRoot;

TEST_F(WinWindows, EnumWindowsListsOwnedWindowsButNotChildren) {
    auto make = [](const wchar_t* title, DWORD style, HWND parent) {
        return CreateWindowExW(0, L"Static", title, style, 0, 0, 10, 10, parent, nullptr, nullptr, nullptr);
    };
    HWND frame = make(L"frame", WS_OVERLAPPEDWINDOW, nullptr);
    HWND child = make(L"child", WS_CHILD, frame);
    HWND popup = make(L"popup", WS_POPUP | WS_CAPTION, frame);
    // Without WS_CHILD the parent given becomes the owner, and the window counts as top-level.
    HWND tool = make(L"tool", WS_OVERLAPPED | WS_CAPTION, frame);
    HWND inPopup = make(L"in popup", WS_CHILD, popup);
    ASSERT_TRUE(frame && child && popup && tool && inPopup);
    std::vector<HWND> listed;
    EnumWindows(CollectWindow, reinterpret_cast<LPARAM>(&listed));
    EXPECT_EQ(listed, (std::vector<HWND>{tool, popup, frame}));
    EXPECT_EQ(GetParent(popup), frame);
    EXPECT_EQ(FindWindowW(nullptr, L"popup"), popup);
    EXPECT_EQ(FindWindowW(nullptr, L"child"), nullptr);
    // The owner takes what it owns with it.
    DestroyWindow(frame);
    listed.clear();
    EnumWindows(CollectWindow, reinterpret_cast<LPARAM>(&listed));
    EXPECT_TRUE(listed.empty());
    EXPECT_FALSE(IsWindow(popup));
}

LRESULT CountingProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    // The string to fill, handed over by a WM_USER message and kept between calls. It belongs to
    // the test, which has to send WM_USER with 0 before the string goes away; while it is null,
    // WM_COPYDATA goes to the default procedure.
    static std::wstring* copied = nullptr;
    if (msg == WM_USER) copied = reinterpret_cast<std::wstring*>(lp);
    if (msg == WM_COPYDATA && copied) {
        const auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(lp);
        // The data is valid only while the message is handled, so it is copied here. Its size is
        // in bytes and becomes a count of characters.
        copied->assign(static_cast<const wchar_t*>(cds->lpData), cds->cbData / sizeof(wchar_t));
        PostQuitMessage(7);
        return 1;
    }
    // Returns the distance from WM_USER, so the result of a dispatch tells which message arrived:
    // WM_USER + 1 gives 1.
    if (msg >= WM_USER + 1 && msg <= WM_USER + 9) return static_cast<LRESULT>(msg - WM_USER);
    return DefWindowProcW(h, msg, wp, lp);
}

TEST_F(PeerService, TheMessageLoopTakesPostedMessagesThenQuit) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = CountingProc;
    wc.lpszClassName = L"LoopTest";
    RegisterClassW(&wc);
    HWND h = CreateWindowExW(0, L"LoopTest", L"loop", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    PostMessageW(h, WM_USER + 1, 0, 0);
    PostMessageW(h, WM_USER + 2, 0, 0);
    PostQuitMessage(3);
    MSG m{};
    // The filter looks past WM_USER + 1, which was posted earlier, and PM_NOREMOVE leaves the
    // message found in its place for the order checked below.
    ASSERT_TRUE(PeekMessageW(&m, nullptr, WM_USER + 2, WM_USER + 2, PM_NOREMOVE));
    EXPECT_EQ(m.message, WM_USER + 2);
    EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, 0, QS_ALLINPUT), WAIT_OBJECT_0);
    ASSERT_TRUE(GetMessageW(&m, nullptr, 0, 0));
    EXPECT_EQ(m.message, WM_USER + 1);
    EXPECT_EQ(DispatchMessageW(&m), 1);
    ASSERT_TRUE(GetMessageW(&m, h, 0, 0));
    EXPECT_EQ(m.message, WM_USER + 2);
    // GetMessageW returns 0 for the quit message and uses it up, so the next peek finds an empty
    // queue.
    EXPECT_FALSE(GetMessageW(&m, nullptr, 0, 0)); // the quit message comes last
    EXPECT_EQ(m.message, WM_QUIT);
    EXPECT_EQ(m.wParam, 3u);
    EXPECT_FALSE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT), WAIT_TIMEOUT);
    // A manual-reset event that starts unset: the first wait has to run out, and a wait does not
    // reset it.
    HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    EXPECT_EQ(MsgWaitForMultipleObjects(1, &event, FALSE, 20, QS_ALLINPUT), WAIT_TIMEOUT);
    SetEvent(event);
    // With one handle the value WAIT_OBJECT_0 means the event; waiting input would give
    // WAIT_OBJECT_0 + 1.
    EXPECT_EQ(MsgWaitForMultipleObjects(1, &event, FALSE, 20, QS_ALLINPUT), WAIT_OBJECT_0);
    CloseHandle(event);
    EXPECT_EQ(MsgWaitForMultipleObjects(1, &event, FALSE, 20, QS_ALLINPUT), WAIT_FAILED);
    // The window goes before its class, as a class with open windows cannot be unregistered.
    DestroyWindow(h);
    UnregisterClassW(L"LoopTest", nullptr);
}

// Another process sends while this one waits in its message loop.
TEST_F(PeerService, TheMessageLoopServesAnotherProcess) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = CountingProc;
    wc.lpszClassName = L"LoopTest";
    RegisterClassW(&wc);
    HWND h = CreateWindowExW(0, L"LoopTest", L"loop", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    std::wstring copied;
    // Gives the window procedure the address of the local string. It must happen before the child
    // is told to send, or the copied data would be dropped.
    SendMessageW(h, WM_USER, 0, reinterpret_cast<LPARAM>(&copied));
    PeerChild child;
    ASSERT_TRUE(child.ready());
    ipc::Writer later;
    // Method 6 answers first and sends its text to this window afterwards, so the message comes
    // when this process is already in the loop below.
    later.U64(reinterpret_cast<std::uintptr_t>(h));
    later.Text(L"hallo");
    ipc::Bytes reply;
    std::uint32_t status = 0;
    ASSERT_EQ(ipc::Call(child.pid(), 6, later.bytes(), reply, status, 5000), ipc::CallResult::kOk);
    MSG m{};
    bool quit = false;
    // At most 50 waits of 100 ms, about five seconds, so a message that does not come fails the
    // test instead of hanging it.
    for (int i = 0; i < 50 && !quit; ++i) {
        // Serving the child can end a wait without leaving a message here; the peek then finds
        // nothing and the loop goes round again.
        if (MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_ALLINPUT) == WAIT_OBJECT_0)
            quit = PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE) && m.message == WM_QUIT;
    }
    EXPECT_TRUE(quit);
    EXPECT_EQ(m.wParam, 7u);
    EXPECT_EQ(copied, L"hallo");
    // Takes the address back from the static pointer in CountingProc before the string it names is
    // destroyed.
    SendMessageW(h, WM_USER, 0, 0);
    DestroyWindow(h);
    UnregisterClassW(L"LoopTest", nullptr);
}

// Registered while the program starts, before main. The tests do not put back the limits they set
// or the methods they add.
const cvtest::Reset kPeerReset([] { ipc::ResetForTests(); });

} // namespace
