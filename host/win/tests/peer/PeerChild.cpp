// A second process for the peer service's tests. It starts the service on the
// root of CORVANE_ROOT, makes the top-level window "peer child" (class
// PeerChildWnd) with the child window "inner" and the pop-up "owned" it owns,
// prints "ready <pid> <top> <inner> <owned>" (the handles in decimal) and
// serves until asked to quit,
// its parent goes away or twenty seconds have passed (a test never hangs on it).
// Its methods:
//   1 echo: the reply is the request's payload
//   2 call back: calls method 1 of the caller with the request's text and
//     replies with what came back
//   3 slow: replies only after the milliseconds the request names
//   4 text length: reads a text and replies its length
//   6 later: reads a window handle and a text, replies, and then sends the
//     text with WM_COPYDATA (dwData 1) to that window
//   9 quit: replies, then ends
// Its window takes WM_COPYDATA text (wide characters) as its title and answers
// the number of bytes, except for dwData 99, which it answers only after 1.5 s;
// WM_USER + 1 answers wParam + lParam.
//
// "win_peer_child send TITLE TEXT" instead sends TEXT (wide characters with
// their null) with WM_COPYDATA and dwData 1 to the first top-level window of
// the root titled TITLE, prints the answer and ends (2: no such window);
// TEXT "@name" sends the file's text.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <utility>

#include "win/PeerService.h"
#include "win/TextCodec.h"
#include "win/WinWindow.h"
#include "win/WinPath.h"

namespace ipc = win::ipc;

namespace {

LRESULT ChildProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_COPYDATA) {
        const auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(lp);
        if (cds->dwData == 99) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1500));
            return 1;
        }
        std::wstring text(static_cast<const wchar_t*>(cds->lpData), cds->cbData / sizeof(wchar_t));
        SetWindowTextW(hwnd, text.c_str());
        return static_cast<LRESULT>(cds->cbData);
    }
    if (msg == WM_USER + 1) return static_cast<LRESULT>(wp + static_cast<WPARAM>(lp));
    return DefWindowProcW(hwnd, msg, wp, lp);
}

} // namespace

BOOL FindTitled(HWND hwnd, LPARAM lp) {
    auto* want = reinterpret_cast<std::pair<std::wstring, HWND>*>(lp);
    wchar_t text[256];
    GetWindowTextW(hwnd, text, 256);
    if (want->first != text) return TRUE;
    want->second = hwnd;
    return FALSE;
}

int Send(const std::wstring& title, const std::wstring& text) {
    std::pair<std::wstring, HWND> want{title, nullptr};
    EnumWindows(FindTitled, reinterpret_cast<LPARAM>(&want));
    if (!want.second) return 2;
    COPYDATASTRUCT cds{1, static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)),
                       const_cast<wchar_t*>(text.c_str())};
    DWORD_PTR result = 0;
    const LRESULT ok = SendMessageTimeoutW(want.second, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds),
                                           SMTO_NORMAL, 10000, &result);
    std::printf("sent %d %llu\n", ok ? 1 : 0, static_cast<unsigned long long>(result));
    return ok ? 0 : 1;
}

int main(int argc, char** argv) {
    win::ResolveRoot("");
    if (argc == 4 && std::string(argv[1]) == "send") {
        // "@name": the text is the file's (longer than an argument may be).
        std::string text = argv[3];
        if (text.starts_with("@")) {
            std::ifstream in(text.substr(1), std::ios::binary);
            text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        const int rc = Send(win::Utf8ToWide(argv[2]), win::Utf8ToWide(text));
        ipc::Stop();
        return rc;
    }
    std::string error;
    if (!ipc::Start(error)) {
        std::printf("error %s\n", error.c_str());
        return 1;
    }
    bool quit = false;
    std::pair<HWND, std::wstring> later{nullptr, L""};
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
    ipc::Serve(6, [&later](const ipc::Incoming&, ipc::Reader& in, ipc::Writer&, std::uint32_t&) {
        std::uint64_t h = 0;
        if (!in.U64(h) || !in.Text(later.second)) return false;
        later.first = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(h));
        return true;
    });
    ipc::Serve(9, [&quit](const ipc::Incoming&, ipc::Reader&, ipc::Writer&, std::uint32_t&) {
        quit = true;
        return true;
    });
    WNDCLASSW wc{};
    wc.lpfnWndProc = ChildProc;
    wc.lpszClassName = L"PeerChildWnd";
    RegisterClassW(&wc);
    HWND top = CreateWindowExW(0, L"PeerChildWnd", L"peer child", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100,
                               nullptr, nullptr, nullptr, nullptr);
    HWND inner =
        CreateWindowExW(0, L"PeerChildWnd", L"inner", WS_CHILD, 0, 0, 10, 10, top, nullptr, nullptr, nullptr);
    HWND owned = CreateWindowExW(0, L"PeerChildWnd", L"owned", WS_POPUP | WS_CAPTION, 0, 0, 10, 10, top,
                                 nullptr, nullptr, nullptr);
    std::printf("ready %d %llu %llu %llu\n", static_cast<int>(::getpid()),
                static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(top)),
                static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(inner)),
                static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(owned)));
    std::fflush(stdout);
    const pid_t parent = ::getppid();
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!quit && ::getppid() == parent && std::chrono::steady_clock::now() < end) {
        ipc::Pump(100);
        if (later.first) {
            const std::wstring& text = later.second;
            COPYDATASTRUCT cds{1, static_cast<DWORD>(text.size() * sizeof(wchar_t)),
                               const_cast<wchar_t*>(text.data())};
            DWORD_PTR result = 0;
            SendMessageTimeoutW(later.first, WM_COPYDATA, reinterpret_cast<WPARAM>(top),
                                reinterpret_cast<LPARAM>(&cds), SMTO_NORMAL, 5000, &result);
            later.first = nullptr;
        }
    }
    ipc::Stop();
    return 0;
}
