// Two processes of one root: the benchmark starts itself again as the other
// process ("--peer"), which registers an object under "!bench" and 99 more
// names in the running object table and serves until the benchmark ends.
//   BM_InvokeRoundTrip  one Invoke of the other process's Echo with a short BSTR
//   BM_TypedCall        one vtable call through a typed proxy of a dual interface
//                       (IAcadState::get_IsQuiescent of the same object)
//   BM_EnumRunning      the running object table of both processes, 100 entries, read out
//   BM_DdeRequest       one DDE request of a short item, answered with a short text by the
//                       other process's DDE server
//   BM_PeerMemory       250 peers (a third process, "--flood") each send 15.9 MB of a
//                       16 MB record and stop short of its end, so that no record is ever
//                       whole; the service closes the connections that would pass its 64 MiB
//                       bound on held bytes. Counters: the peak of the resident set above its
//                       start while they send (MiB, and over the bound: to stay at or below
//                       1.5), and what stays above the start once the peers have gone (MiB).
//   BM_ReadingPeerMemory 6 peers (a third process, "--readers") each ask for 30 replies of
//                       1 MiB, read them all and then sit idle. Counters: what the service
//                       holds above its start while they sit (MiB, and over the 64 MiB bound:
//                       to stay well below 1), and after they have gone (MiB).
// The memory figures of a sanitizer build are read with its quarantine off
// (ASAN_OPTIONS=quarantine_size_mb=0): the quarantine keeps freed memory.
#include <benchmark/benchmark.h>

#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <spawn.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "com/AcadAutomation.h"
#include "com/Ddeml.h"
#include "com/DispatchTable.h"
#include "com/ObjIdl.h"
#include "com/OleAuto.h"
#include "win/PeerService.h"
#include "win/WinPath.h"

extern char** environ;

namespace {

constexpr int kEntries = 100;

// Late-bound Echo, and the dual interface IAcadState for the typed calls.
class Echo final : public com::DualDispatchObject<IAcadState> {
public:
    Echo() : DualDispatchObject(IID_IAcadState, L"bench") {
        m_table.Add(L"IsQuiescent", 1, DISPATCH_PROPERTYGET, {},
                    [](com::DispCall& call) { return call.ReturnBool(true); });
        m_table.Add(L"Echo", 2, DISPATCH_METHOD, {L"v"},
                    [](com::DispCall& call) { return VariantCopy(&call.result, call.Arg(0)); });
    }
    HRESULT get_IsQuiescent(VARIANT_BOOL* quiescent) override { return Dual().GetBool(1, quiescent); }
};

void Register(IRunningObjectTable* rot, IUnknown* object, const std::wstring& name) {
    IMoniker* m = nullptr;
    DWORD cookie = 0;
    CreateItemMoniker(L"!", name.c_str(), &m);
    rot->Register(0, object, m, &cookie);
    m->Release();
}

DWORD g_serverInst = 0;

HDDEDATA CALLBACK BenchServer(UINT type, UINT, HCONV, HSZ, HSZ, HDDEDATA, ULONG_PTR, ULONG_PTR) {
    if (type == XTYP_CONNECT) return reinterpret_cast<HDDEDATA>(1);
    if (type != XTYP_REQUEST) return nullptr;
    static const char kAnswer[] = "short text";
    return DdeCreateDataHandle(g_serverInst, reinterpret_cast<LPBYTE>(const_cast<char*>(kAnswer)),
                               sizeof kAnswer - 1, 0, nullptr, CF_TEXT, 0);
}

int Peer() {
    win::ResolveRoot("");
    CoInitialize(nullptr);
    IRunningObjectTable* rot = nullptr;
    GetRunningObjectTable(0, &rot);
    auto* echo = new Echo;
    Register(rot, echo->Identity(), L"bench");
    for (int i = 1; i < kEntries; ++i)
        Register(rot, echo->Identity(), L"entry" + std::to_wstring(i));
    echo->Release();
    DdeInitializeW(&g_serverInst, BenchServer, APPCLASS_STANDARD, 0);
    HSZ service = DdeCreateStringHandleW(g_serverInst, L"BENCHDDE", CP_WINUNICODE);
    DdeNameService(g_serverInst, service, nullptr, DNS_REGISTER);
    std::printf("ready\n");
    std::fflush(stdout);
    const pid_t parent = ::getppid();
    while (::getppid() == parent)
        win::ipc::Pump(200);
    DdeFreeStringHandle(g_serverInst, service);
    DdeUninitialize(g_serverInst);
    rot->Release();
    CoUninitialize();
    win::ipc::Stop();
    return 0;
}

constexpr int kFloodPeers = 250;
constexpr std::size_t kFloodRecord = 16'000'000; // the record's length, below kMaxRecordBytes
constexpr std::size_t kFloodSent = 15'900'000;   // what each peer sends of it

// A connection to the service's socket; -1 when there is none.
int ConnectTo(const char* socketPath) {
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, socketPath, sizeof addr.sun_path - 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Tells the benchmark (on standard output) that the peers are done, then
// keeps them, connected, until the benchmark ends.
void SayDoneAndSit() {
    std::printf("done\n");
    std::fflush(stdout);
    const pid_t parent = ::getppid();
    while (::getppid() == parent)
        ::pause();
}

// The flooding peers: connects kFloodPeers times to the socket, sends each
// connection the start of a record, says "done" when every connection has
// sent its part or was closed, then holds them until it is ended.
int Flood(const char* socketPath) {
    struct Peer {
        int fd;
        std::size_t sent;
    };
    std::vector<Peer> peers;
    std::vector<std::uint8_t> head(4 + 13, 0);
    const std::uint32_t length = static_cast<std::uint32_t>(kFloodRecord);
    std::memcpy(head.data(), &length, 4); // little-endian, as the records are
    head[4] = win::ipc::kRequest;
    for (int i = 0; i < kFloodPeers; ++i) {
        const int fd = ConnectTo(socketPath);
        if (fd < 0) return 1;
        if (::send(fd, head.data(), head.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(head.size())) return 1;
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL, 0) | O_NONBLOCK);
        peers.push_back({fd, head.size()});
    }
    static const std::vector<std::uint8_t> chunk(256 * 1024, 0x5A);
    for (;;) {
        std::vector<pollfd> fds;
        std::vector<Peer*> who;
        for (Peer& p : peers) {
            if (p.fd >= 0 && p.sent < kFloodSent) {
                fds.push_back({p.fd, POLLOUT, 0});
                who.push_back(&p);
            }
        }
        if (fds.empty()) break;
        if (::poll(fds.data(), fds.size(), 1000) < 0) return 1;
        for (std::size_t i = 0; i < fds.size(); ++i) {
            if (!fds[i].revents) continue;
            Peer& p = *who[i];
            const ssize_t n =
                ::send(p.fd, chunk.data(), std::min(chunk.size(), kFloodSent - p.sent), MSG_NOSIGNAL);
            if (n > 0) {
                p.sent += static_cast<std::size_t>(n);
            } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
                ::close(p.fd); // closed by the service
                p.fd = -1;
            }
        }
    }
    SayDoneAndSit();
    return 0;
}

constexpr std::uint32_t kBigReplyMethod = 0x7E57;
constexpr std::size_t kBigReply = 1u << 20;
constexpr int kReadingPeers = 6;
constexpr int kRepliesEach = 30;

// The reading peers: each connection asks for kRepliesEach large replies at
// once and reads every one of them; "done" when all are read, then they sit
// (connected, idle) until the process is ended.
int Readers(const char* socketPath) {
    struct Reader {
        int fd;
        std::vector<std::uint8_t> pending;
        int replies = 0;
    };
    std::vector<Reader> readers;
    for (int i = 0; i < kReadingPeers; ++i) {
        const int fd = ConnectTo(socketPath);
        if (fd < 0) return 1;
        for (int r = 0; r < kRepliesEach; ++r) {
            win::ipc::Record request;
            request.kind = win::ipc::kRequest;
            request.code = kBigReplyMethod;
            request.id = static_cast<std::uint64_t>(r + 1);
            const win::ipc::Bytes bytes = win::ipc::EncodeRecord(request);
            if (::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(bytes.size()))
                return 1;
        }
        readers.push_back({fd, {}, 0});
    }
    std::vector<std::uint8_t> chunk(256 * 1024);
    for (;;) {
        std::vector<pollfd> fds;
        std::vector<Reader*> who;
        for (Reader& r : readers) {
            if (r.fd >= 0 && r.replies < kRepliesEach) {
                fds.push_back({r.fd, POLLIN, 0});
                who.push_back(&r);
            }
        }
        if (fds.empty()) break;
        if (::poll(fds.data(), fds.size(), 1000) < 0) return 1;
        for (std::size_t i = 0; i < fds.size(); ++i) {
            if (!fds[i].revents) continue;
            Reader& r = *who[i];
            const ssize_t n = ::recv(r.fd, chunk.data(), chunk.size(), 0);
            if (n <= 0) return 1; // the service closed it: the replies are lost
            r.pending.insert(r.pending.end(), chunk.begin(), chunk.begin() + n);
            // Whole records leave the front; only their count matters.
            std::size_t at = 0;
            while (r.pending.size() - at >= 4) {
                std::uint32_t length = 0;
                std::memcpy(&length, r.pending.data() + at, 4);
                if (r.pending.size() - at < 4 + static_cast<std::size_t>(length)) break;
                at += 4 + length;
                ++r.replies;
            }
            r.pending.erase(r.pending.begin(), r.pending.begin() + static_cast<std::ptrdiff_t>(at));
        }
    }
    SayDoneAndSit();
    return 0;
}

// A figure of /proc/self/status in KiB ("VmRSS", "VmHWM").
long StatusKiB(const std::string& field) {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind(field + ":", 0) == 0) return std::strtol(line.c_str() + field.size() + 1, nullptr, 10);
    }
    return -1;
}

// This program run again with `mode` and the socket's path, served until it
// writes its first byte (at most five minutes).
struct SpawnedSelf {
    bool piped = false;
    pid_t pid = 0; // 0: not started
    bool done = false;
};

SpawnedSelf SpawnSelfAndServe(const char* mode, const std::string& socketPath) {
    SpawnedSelf result;
    int out[2];
    if (::pipe(out) != 0) return result;
    result.piped = true;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    char* args[] = {const_cast<char*>(self.c_str()), const_cast<char*>(mode),
                    const_cast<char*>(socketPath.c_str()), nullptr};
    if (::posix_spawn(&result.pid, self.c_str(), &actions, nullptr, args, environ) != 0) result.pid = 0;
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(5);
    while (result.pid != 0 && !result.done && std::chrono::steady_clock::now() < end) {
        win::ipc::Pump(20);
        pollfd p{out[0], POLLIN, 0};
        result.done = ::poll(&p, 1, 0) == 1;
    }
    ::close(out[0]);
    return result;
}

void BM_PeerMemory(benchmark::State& state) {
    const std::string socketPath =
        (win::ipc::SocketFolder(win::Root()) / (std::to_string(::getpid()) + ".sock")).string();
    for (auto _ : state) {
        const long start = StatusKiB("VmRSS");
        { std::ofstream("/proc/self/clear_refs") << "5"; } // the peak starts again from here
        const SpawnedSelf peers = SpawnSelfAndServe("--flood", socketPath);
        if (!peers.piped) {
            state.SkipWithError("no pipe");
            break;
        }
        const long peak = StatusKiB("VmHWM");
        if (peers.pid != 0) {
            ::kill(peers.pid, SIGTERM);
            ::waitpid(peers.pid, nullptr, 0);
        }
        for (int i = 0; i < 20; ++i)
            win::ipc::Pump(10); // the closed connections are seen and let go
        const long after = StatusKiB("VmRSS");
        if (!peers.done) {
            state.SkipWithError("the peers did not finish");
            break;
        }
        const double bound = 64.0 * 1024; // KiB
        state.counters["peak_above_start_MiB"] = (peak - start) / 1024.0;
        state.counters["peak_over_bound"] = (peak - start) / bound;
        state.counters["after_above_start_MiB"] = (after - start) / 1024.0;
    }
}
BENCHMARK(BM_PeerMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_ReadingPeerMemory(benchmark::State& state) {
    const std::string socketPath =
        (win::ipc::SocketFolder(win::Root()) / (std::to_string(::getpid()) + ".sock")).string();
    win::ipc::Serve(kBigReplyMethod, [](const win::ipc::Incoming&, win::ipc::Reader&, win::ipc::Writer& out,
                                        std::uint32_t& status) {
        static const std::vector<std::uint8_t> big(kBigReply, 0x5A);
        out.Blob(big);
        status = 0;
        return true;
    });
    for (auto _ : state) {
        const long start = StatusKiB("VmRSS");
        const SpawnedSelf peers = SpawnSelfAndServe("--readers", socketPath);
        if (!peers.piped) {
            state.SkipWithError("no pipe");
            break;
        }
        for (int i = 0; i < 10; ++i)
            win::ipc::Pump(10); // the peers sit, connected
        const long sitting = StatusKiB("VmRSS");
        if (peers.pid != 0) {
            ::kill(peers.pid, SIGTERM);
            ::waitpid(peers.pid, nullptr, 0);
        }
        for (int i = 0; i < 20; ++i)
            win::ipc::Pump(10);
        const long after = StatusKiB("VmRSS");
        if (!peers.done) {
            state.SkipWithError("the readers did not finish");
            break;
        }
        const double bound = 64.0 * 1024; // KiB
        state.counters["sitting_above_start_MiB"] = (sitting - start) / 1024.0;
        state.counters["sitting_over_bound"] = (sitting - start) / bound;
        state.counters["after_above_start_MiB"] = (after - start) / 1024.0;
    }
    win::ipc::Serve(kBigReplyMethod, nullptr);
}
BENCHMARK(BM_ReadingPeerMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

IDispatch* g_echo = nullptr;
DISPID g_echoId = 0;

void BM_InvokeRoundTrip(benchmark::State& state) {
    VARIANT arg;
    arg.vt = VT_BSTR;
    arg.bstrVal = SysAllocString(L"hello");
    DISPPARAMS params{&arg, nullptr, 1, 0};
    for (auto _ : state) {
        VARIANT result;
        VariantInit(&result);
        if (FAILED(
                g_echo->Invoke(g_echoId, IID_NULL, 0, DISPATCH_METHOD, &params, &result, nullptr, nullptr))) {
            state.SkipWithError("Invoke failed");
            break;
        }
        VariantClear(&result);
    }
    VariantClear(&arg);
}
BENCHMARK(BM_InvokeRoundTrip)->Iterations(10000)->Unit(benchmark::kMicrosecond);

IAcadState* g_state = nullptr;

void BM_TypedCall(benchmark::State& state) {
    for (auto _ : state) {
        VARIANT_BOOL quiescent = VARIANT_FALSE;
        if (FAILED(g_state->get_IsQuiescent(&quiescent)) || quiescent != VARIANT_TRUE) {
            state.SkipWithError("typed call failed");
            break;
        }
    }
}
BENCHMARK(BM_TypedCall)->Iterations(10000)->Unit(benchmark::kMicrosecond);

void BM_EnumRunning(benchmark::State& state) {
    IRunningObjectTable* rot = nullptr;
    GetRunningObjectTable(0, &rot);
    IBindCtx* pbc = nullptr;
    CreateBindCtx(0, &pbc);
    for (auto _ : state) {
        IEnumMoniker* e = nullptr;
        rot->EnumRunning(&e);
        IMoniker* m = nullptr;
        int n = 0;
        while (e->Next(1, &m, nullptr) == S_OK) {
            LPOLESTR name = nullptr;
            if (SUCCEEDED(m->GetDisplayName(pbc, nullptr, &name))) ++n;
            CoTaskMemFree(name);
            m->Release();
        }
        e->Release();
        if (n != kEntries) {
            state.SkipWithError("entries missing");
            break;
        }
    }
    pbc->Release();
    rot->Release();
}
BENCHMARK(BM_EnumRunning)->Unit(benchmark::kMicrosecond);

HDDEDATA CALLBACK BenchClient(UINT, UINT, HCONV, HSZ, HSZ, HDDEDATA, ULONG_PTR, ULONG_PTR) {
    return nullptr;
}

void BM_DdeRequest(benchmark::State& state) {
    DWORD inst = 0;
    DdeInitializeW(&inst, BenchClient, APPCMD_CLIENTONLY, 0);
    HSZ service = DdeCreateStringHandleW(inst, L"BENCHDDE", CP_WINUNICODE);
    HSZ topic = DdeCreateStringHandleW(inst, L"System", CP_WINUNICODE);
    HSZ item = DdeCreateStringHandleW(inst, L"#TxCRVN001", CP_WINUNICODE);
    HCONV conv = DdeConnect(inst, service, topic, nullptr);
    for (auto _ : state) {
        HDDEDATA data =
            conv ? DdeClientTransaction(nullptr, 0, conv, item, CF_TEXT, XTYP_REQUEST, 10000, nullptr)
                 : nullptr;
        if (!data) {
            state.SkipWithError("request failed");
            break;
        }
        DdeFreeDataHandle(data);
    }
    if (conv) DdeDisconnect(conv);
    DdeUninitialize(inst);
}
BENCHMARK(BM_DdeRequest)->Iterations(1000)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::string(argv[1]) == "--peer") return Peer();
    if (argc > 2 && std::string(argv[1]) == "--flood") return Flood(argv[2]);
    if (argc > 2 && std::string(argv[1]) == "--readers") return Readers(argv[2]);

    char pattern[] = "/tmp/corvane-benchipc-XXXXXX";
    if (!::mkdtemp(pattern)) return 1;
    const std::filesystem::path root = pattern;
    win::ResolveRoot(root.string()); // exported to the peer through CORVANE_ROOT
    int out[2];
    if (::pipe(out) != 0) return 1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    char* peerArgs[] = {const_cast<char*>(self.c_str()), const_cast<char*>("--peer"), nullptr};
    pid_t peer = 0;
    if (::posix_spawn(&peer, self.c_str(), &actions, nullptr, peerArgs, environ) != 0) return 1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    pollfd p{out[0], POLLIN, 0};
    char line[16] = {};
    const bool ready = ::poll(&p, 1, 20000) == 1 && ::read(out[0], line, sizeof line - 1) > 0;
    ::close(out[0]);

    int status = 1;
    CoInitialize(nullptr);
    if (ready) {
        IRunningObjectTable* rot = nullptr;
        GetRunningObjectTable(0, &rot);
        IMoniker* m = nullptr;
        CreateItemMoniker(L"!", L"bench", &m);
        IUnknown* unknown = nullptr;
        if (SUCCEEDED(rot->GetObject(m, &unknown)) &&
            SUCCEEDED(unknown->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&g_echo))) &&
            SUCCEEDED(unknown->QueryInterface(IID_IAcadState, reinterpret_cast<void**>(&g_state)))) {
            LPOLESTR name = const_cast<LPOLESTR>(L"Echo");
            g_echo->GetIDsOfNames(IID_NULL, &name, 1, 0, &g_echoId);
            benchmark::Initialize(&argc, argv);
            benchmark::RunSpecifiedBenchmarks();
            benchmark::Shutdown();
            g_state->Release();
            g_echo->Release();
            status = 0;
        } else {
            std::fprintf(stderr, "bench_ipc: the other process's object was not found\n");
            if (g_echo) g_echo->Release();
        }
        if (unknown) unknown->Release();
        m->Release();
        rot->Release();
    } else {
        std::fprintf(stderr, "bench_ipc: the other process did not start\n");
    }
    CoUninitialize();
    win::ipc::Stop();
    ::kill(peer, SIGTERM);
    ::waitpid(peer, nullptr, 0);
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
    return status;
}
