// A second process for the peer service's tests. It starts the service on the
// root of CORVANE_ROOT, prints "ready <pid>" and serves until asked to quit,
// its parent goes away or twenty seconds have passed (a test never hangs on it).
// Its methods:
//   1 echo: the reply is the request's payload
//   2 call back: calls method 1 of the caller with the request's text and
//     replies with what came back
//   3 slow: replies only after the milliseconds the request names
//   4 text length: reads a text and replies its length
//   9 quit: replies, then ends
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "win/PeerService.h"
#include "win/WinPath.h"

namespace ipc = win::ipc;

int main() {
    win::ResolveRoot("");
    std::string error;
    if (!ipc::Start(error)) {
        std::printf("error %s\n", error.c_str());
        return 1;
    }
    bool quit = false;
    ipc::Serve(1, [](const ipc::Incoming&, ipc::Reader& in, ipc::Writer& out, std::uint32_t&) {
        ipc::Bytes rest;
        while (in.left() > 0) {
            std::uint8_t b = 0;
            in.U8(b);
            rest.push_back(b);
        }
        for (auto b : rest)
            out.U8(b);
        return true;
    });
    ipc::Serve(2, [](const ipc::Incoming& call, ipc::Reader& in, ipc::Writer& out, std::uint32_t& status) {
        std::wstring text;
        if (!in.Text(text)) return false;
        ipc::Writer w;
        w.Text(L"back:" + text);
        ipc::Bytes reply;
        const auto r = ipc::Call(call.peerPid, 1, w.bytes(), reply, status, 5000);
        if (r != ipc::CallResult::kOk) status = 0x80010108u;
        for (auto b : reply)
            out.U8(b);
        return true;
    });
    ipc::Serve(3, [](const ipc::Incoming&, ipc::Reader& in, ipc::Writer& out, std::uint32_t&) {
        std::uint32_t ms = 0;
        if (!in.U32(ms)) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(std::min<std::uint32_t>(ms, 5000)));
        out.U32(ms);
        return true;
    });
    ipc::Serve(4, [](const ipc::Incoming&, ipc::Reader& in, ipc::Writer& out, std::uint32_t&) {
        std::wstring text;
        if (!in.Text(text) || !in.atEnd()) return false;
        out.U32(static_cast<std::uint32_t>(text.size()));
        return true;
    });
    ipc::Serve(9, [&quit](const ipc::Incoming&, ipc::Reader&, ipc::Writer&, std::uint32_t&) {
        quit = true;
        return true;
    });
    std::printf("ready %d\n", static_cast<int>(::getpid()));
    std::fflush(stdout);
    const pid_t parent = ::getppid();
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!quit && ::getppid() == parent && std::chrono::steady_clock::now() < end)
        ipc::Pump(100);
    ipc::Stop();
    return 0;
}
