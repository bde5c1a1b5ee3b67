// Two processes of one root: the benchmark starts itself again as the other
// process ("--peer"), which registers an object under "!bench" and 99 more
// names in the running object table and serves until the benchmark ends.
//   BM_InvokeRoundTrip  one Invoke of the other process's Echo with a short BSTR
//   BM_TypedCall        one vtable call through a typed proxy of a dual interface
//                       (IAcadState::get_IsQuiescent of the same object)
//   BM_EnumRunning      the running object table of both processes, 100 entries, read out
//   BM_DdeRequest       one DDE request of a short item, answered with a short text by the
//                       other process's DDE server
#include <benchmark/benchmark.h>

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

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
