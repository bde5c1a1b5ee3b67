// A DDE server in a second process for the tests of conversations across
// processes. On the root of CORVANE_ROOT it serves the service "TESTSVC",
// topic "System" (other topics are refused), prints "ready <pid>" and serves
// until its parent goes, it is told to quit or twenty seconds have passed.
// "dde_peer_child N" answers the first N transactions busy.
//
// Executes (wide text):
//   ack          accepted
//   refuse       not processed
//   hang:<ms>    waits that long without serving anything, then accepted
//   ask:<svc>    asks service <svc>, topic "System", for the item "back" and is
//                accepted when data came (a callback into a client that waits)
//   quit         accepted; then the server ends its instance and the process
// Requests (CF_TEXT answers):
//   echo:<text>  <text>
//   empty        no bytes at all
//   count        the number of executes accepted so far
//   none         not processed
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "com/Ddeml.h"
#include "win/PeerService.h"
#include "win/TextCodec.h"
#include "win/WinPath.h"

namespace {

DWORD g_inst = 0;
int g_busy = 0;
int g_accepted = 0;
bool g_quit = false;

std::wstring Text(HSZ hsz) {
    wchar_t buffer[256] = {};
    DdeQueryStringW(g_inst, hsz, buffer, 256, CP_WINUNICODE);
    return buffer;
}

HDDEDATA Answer(const std::string& text) {
    return DdeCreateDataHandle(g_inst, reinterpret_cast<LPBYTE>(const_cast<char*>(text.data())),
                               static_cast<DWORD>(text.size()), 0, nullptr, CF_TEXT, 0);
}

bool Ask(const std::wstring& service) {
    HSZ svc = DdeCreateStringHandleW(g_inst, service.c_str(), CP_WINUNICODE);
    HSZ topic = DdeCreateStringHandleW(g_inst, L"System", CP_WINUNICODE);
    HSZ item = DdeCreateStringHandleW(g_inst, L"back", CP_WINUNICODE);
    HCONV conv = DdeConnect(g_inst, svc, topic, nullptr);
    HDDEDATA data =
        conv ? DdeClientTransaction(nullptr, 0, conv, item, CF_TEXT, XTYP_REQUEST, 5000, nullptr) : nullptr;
    if (data) DdeFreeDataHandle(data);
    if (conv) DdeDisconnect(conv);
    DdeFreeStringHandle(g_inst, svc);
    DdeFreeStringHandle(g_inst, topic);
    DdeFreeStringHandle(g_inst, item);
    return data != nullptr;
}

HDDEDATA CALLBACK Callback(UINT type, UINT, HCONV, HSZ hsz1, HSZ hsz2, HDDEDATA data, ULONG_PTR, ULONG_PTR) {
    switch (type) {
    case XTYP_CONNECT:
        return reinterpret_cast<HDDEDATA>(static_cast<std::uintptr_t>(Text(hsz1) == L"System"));
    case XTYP_EXECUTE: {
        if (g_busy > 0) {
            --g_busy;
            return reinterpret_cast<HDDEDATA>(static_cast<std::uintptr_t>(DDE_FBUSY));
        }
        DWORD size = 0;
        const auto* chars = reinterpret_cast<const wchar_t*>(DdeAccessData(data, &size));
        std::wstring command(chars, size / sizeof(wchar_t));
        command.resize(std::min(command.find(L'\0'), command.size()));
        DdeUnaccessData(data);
        bool ok = true;
        if (command == L"refuse") {
            ok = false;
        } else if (command.rfind(L"hang:", 0) == 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(std::stoi(command.substr(5))));
        } else if (command.rfind(L"ask:", 0) == 0) {
            ok = Ask(command.substr(4));
        } else if (command == L"quit") {
            g_quit = true;
        }
        if (!ok) return reinterpret_cast<HDDEDATA>(static_cast<std::uintptr_t>(DDE_FNOTPROCESSED));
        ++g_accepted;
        return reinterpret_cast<HDDEDATA>(static_cast<std::uintptr_t>(DDE_FACK));
    }
    case XTYP_REQUEST: {
        if (g_busy > 0) {
            --g_busy;
            return reinterpret_cast<HDDEDATA>(static_cast<std::uintptr_t>(DDE_FBUSY));
        }
        const std::wstring item = Text(hsz2);
        if (item.rfind(L"echo:", 0) == 0) return Answer(win::WideToCp1252(item.substr(5)));
        if (item == L"empty") return Answer("");
        if (item == L"count") return Answer(std::to_string(g_accepted));
        return nullptr;
    }
    default:
        return nullptr;
    }
}

} // namespace

int main(int argc, char** argv) {
    win::ResolveRoot("");
    if (argc > 1) g_busy = std::atoi(argv[1]);
    if (DdeInitializeW(&g_inst, Callback, APPCLASS_STANDARD, 0) != DMLERR_NO_ERROR) return 1;
    HSZ service = DdeCreateStringHandleW(g_inst, L"TESTSVC", CP_WINUNICODE);
    DdeNameService(g_inst, service, nullptr, DNS_REGISTER);
    std::printf("ready %d\n", static_cast<int>(::getpid()));
    std::fflush(stdout);
    const pid_t parent = ::getppid();
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!g_quit && ::getppid() == parent && std::chrono::steady_clock::now() < end)
        win::ipc::Pump(100);
    DdeFreeStringHandle(g_inst, service);
    DdeUninitialize(g_inst);
    win::ipc::Stop();
    return 0;
}
