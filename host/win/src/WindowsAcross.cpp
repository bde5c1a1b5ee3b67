/*
 * Lets one process use windows that belong to another process, by carrying a small set of window
 * calls over ipc. A handle names its owner: the upper 32 bits hold the process id, so a request
 * can be routed from the handle alone. On the asking side the Remote functions pack arguments, and
 * Ask starts the service if needed, calls the owner and unpacks the reply. On the owning side
 * ServeWindow reads the same fields in the same order, runs the real window function and writes
 * back a found flag, a value and a text. ServeWindowMethods must have run in the owner for its
 * requests to reach these handlers.
 */
#include "WindowsAcross.h"

#include <unistd.h>

#include <cstdio>

#include "win/PeerService.h"
#include "win/WindowRecords.h"

namespace win::across {

namespace {

constexpr std::uint32_t kMethodTopLevel = 0x101;
constexpr std::uint32_t kMethodWindow = 0x102;

// What a kMethodWindow request asks of the window.
enum class WindowOp : std::uint32_t {
    // These numbers travel in the request, counting up from 1 to 8 for kCopyData. Inserting or
    // reordering entries changes their meaning for a peer built with the old order.
    kIsWindow = 1,
    kText,
    kParent,
    kIsIconic,
    kShow,
    kForeground,
    kSend,
    kCopyData,
};

constexpr int kAskWaitMs = 5000;

std::uint64_t ValueOf(HWND h) {
    return static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(h));
}

HWND HandleOf(std::uint64_t v) {
    return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(v));
}

// Messages whose parameters are plain values may cross; those that carry a
// pointer cross only when the data is copied (WM_COPYDATA).
bool ValuesOnly(UINT msg) {
    // WM_USER is 0x0400, so private, WM_APP and registered messages all pass, while a lower one
    // such as WM_SETTEXT (0x000C) is refused. Both RemoteSend and ServeWindow apply this test.
    return msg == WM_NULL || msg == WM_CLOSE || msg == WM_SYSCOMMAND || msg == WM_COMMAND || msg >= WM_USER;
}

// Returning false rejects a malformed request. A well-formed request for a window that is not here
// still gets a reply, with the found flag 0.
bool ServeWindow(const ipc::Incoming&, ipc::Reader& in, ipc::Writer& out, std::uint32_t&) {
    std::uint64_t handle = 0;
    std::uint32_t op = 0;
    if (!in.U64(handle) || !in.U32(op)) return false;
    HWND h = HandleOf(handle);
    // The owner half is compared as well as IsWindow, so this process answers only for handles
    // that carry its own id.
    const bool mine = OwnerOf(h) == static_cast<std::uint32_t>(::getpid()) && IsWindow(h);
    std::int64_t result = 0;
    std::wstring text;
    switch (static_cast<WindowOp>(op)) {
    case WindowOp::kIsWindow:
        result = mine ? 1 : 0;
        break;
    case WindowOp::kText: {
        if (mine) {
            // The length excludes the terminating null, hence n + 1 for the buffer. The resize
            // then cuts it to the count actually copied: for "abc", 4 characters are allocated and
            // 3 kept.
            const int n = GetWindowTextLengthW(h);
            std::wstring buffer(static_cast<std::size_t>(n) + 1, L'\0');
            buffer.resize(static_cast<std::size_t>(GetWindowTextW(h, buffer.data(), n + 1)));
            text = buffer;
        }
        break;
    }
    case WindowOp::kParent:
        result = mine ? static_cast<std::int64_t>(ValueOf(GetParent(h))) : 0;
        break;
    case WindowOp::kIsIconic:
        result = mine ? IsIconic(h) : 0;
        break;
    case WindowOp::kShow: {
        std::int32_t cmd = 0;
        if (!in.I32(cmd)) return false;
        result = mine ? ShowWindow(h, cmd) : 0;
        break;
    }
    case WindowOp::kForeground:
        result = mine ? SetForegroundWindow(h) : 0;
        break;
    case WindowOp::kSend: {
        std::uint32_t msg = 0;
        std::uint64_t wp = 0;
        std::uint64_t lp = 0;
        if (!in.U32(msg) || !in.U64(wp) || !in.U64(lp) || !ValuesOnly(msg)) return false;
        result = mine ? SendMessageW(h, msg, static_cast<WPARAM>(wp), static_cast<LPARAM>(lp)) : 0;
        break;
    }
    case WindowOp::kCopyData: {
        std::uint64_t sender = 0;
        std::uint64_t data = 0;
        ipc::Bytes bytes;
        if (!in.U64(sender) || !in.U64(data) || !in.Blob(bytes)) return false;
        if (mine) {
            // The struct and its bytes are locals here, so the receiver's pointer is good only
            // while SendMessageW runs.
            COPYDATASTRUCT cds{static_cast<ULONG_PTR>(data), static_cast<DWORD>(bytes.size()),
                               bytes.empty() ? nullptr : bytes.data()};
            result =
                SendMessageW(h, WM_COPYDATA, static_cast<WPARAM>(sender), reinterpret_cast<LPARAM>(&cds));
        }
        break;
    }
    default:
        return false;
    }
    if (!in.atEnd()) return false;
    out.U8(mine ? 1 : 0);
    out.U64(static_cast<std::uint64_t>(result));
    out.Text(text);
    return true;
}

// Asks the owner; false when no answer came (or the window is gone there).
bool Ask(HWND hwnd, WindowOp op, const ipc::Writer& args, int timeoutMs, std::int64_t& result,
         std::wstring* text = nullptr, bool* timedOut = nullptr) {
    // Cleared before any early return, so the caller never reads a stale flag.
    if (timedOut) *timedOut = false;
    if (!EnsureService()) return false;
    ipc::Writer w;
    w.U64(ValueOf(hwnd));
    w.U32(static_cast<std::uint32_t>(op));
    ipc::Bytes request = w.take();
    // The operation's arguments follow the handle and op directly, because ServeWindow reads all
    // of them from one stream.
    request.insert(request.end(), args.bytes().begin(), args.bytes().end());
    ipc::Bytes reply;
    std::uint32_t status = 0;
    const ipc::CallResult r = ipc::Call(OwnerOf(hwnd), kMethodWindow, request, reply, status, timeoutMs);
    if (r == ipc::CallResult::kTimeout && timedOut) *timedOut = true;
    if (r != ipc::CallResult::kOk || status != 0) return false;
    ipc::Reader in(reply);
    std::uint8_t found = 0;
    std::uint64_t value = 0;
    std::wstring t;
    if (!in.U8(found) || !in.U64(value) || !in.Text(t) || !found) return false;
    // result and text are written only on success, so callers set their defaults first.
    result = static_cast<std::int64_t>(value);
    if (text) *text = std::move(t);
    return true;
}

// A failed call and a genuine 0 look the same here. Callers that must tell them apart use Ask.
std::int64_t AskValue(HWND hwnd, WindowOp op, const ipc::Writer& args = ipc::Writer()) {
    std::int64_t result = 0;
    return Ask(hwnd, op, args, kAskWaitMs, result) ? result : 0;
}

} // namespace

// For example, 0x0000123400000010 gives owner 0x1234, which is process 4660.
std::uint32_t OwnerOf(HWND hwnd) {
    return static_cast<std::uint32_t>(ValueOf(hwnd) >> 32);
}

bool IsRemote(HWND hwnd) {
    // Process ids stay below 2^22; the special handles (HWND_TOPMOST = -1 ...)
    // have all bits of the upper half set.
    constexpr std::uint32_t kPidLimit = 1u << 22;
    const std::uint32_t owner = OwnerOf(hwnd);
    // Null and small special handles such as HWND_BROADCAST (0xFFFF) have owner 0 and so count as
    // local, as do this process's own windows.
    return owner != 0 && owner <= kPidLimit && owner != static_cast<std::uint32_t>(::getpid());
}

// A stopped service is not started again. A failed start is retried on the next call, but the same
// error is printed only once in a row.
bool EnsureService() {
    if (ipc::Running()) return true;
    if (ipc::Stopped()) return false;
    std::string error;
    if (ipc::Start(error)) return true;
    static std::string told;
    if (told != error) std::fprintf(stderr, "%s\n", error.c_str());
    told = error;
    return false;
}

void ServeWindowMethods() {
    ipc::Serve(kMethodTopLevel, [](const ipc::Incoming&, ipc::Reader& in, ipc::Writer& out, std::uint32_t&) {
        // This request has no arguments. The reply is a 32-bit count followed by that many 64-bit
        // handles, as PeerTopLevelWindows expects.
        if (!in.atEnd()) return false;
        std::vector<HWND> top = TopLevelWindows();
        out.U32(static_cast<std::uint32_t>(top.size()));
        for (HWND h : top)
            out.U64(ValueOf(h));
        return true;
    });
    ipc::Serve(kMethodWindow, ServeWindow);
}

std::vector<HWND> PeerTopLevelWindows() {
    std::vector<HWND> out;
    const std::vector<std::uint32_t> peers = ipc::Peers();
    // Peers are looked up first, so a process with none does not start the service for this.
    if (peers.empty() || !EnsureService()) return out;
    for (std::uint32_t pid : peers) {
        ipc::Bytes reply;
        std::uint32_t status = 0;
        // Peers are asked one after another and a failing one is skipped. Three that each time out
        // add about 15 seconds.
        if (ipc::Call(pid, kMethodTopLevel, {}, reply, status, kAskWaitMs) != ipc::CallResult::kOk ||
            status != 0)
            continue;
        ipc::Reader in(reply);
        std::uint32_t n = 0;
        // 8 is the size in bytes of one handle in the reply.
        if (!in.Count(n, 8)) continue;
        for (std::uint32_t i = 0; i < n; ++i) {
            std::uint64_t v = 0;
            in.U64(v);
            if (OwnerOf(HandleOf(v)) == pid) out.push_back(HandleOf(v)); // a peer speaks only for itself
        }
    }
    return out;
}

BOOL RemoteIsWindow(HWND hwnd) {
    return AskValue(hwnd, WindowOp::kIsWindow) ? TRUE : FALSE;
}

std::wstring RemoteText(HWND hwnd) {
    std::int64_t result = 0;
    std::wstring text;
    Ask(hwnd, WindowOp::kText, ipc::Writer(), kAskWaitMs, result, &text);
    return text;
}

HWND RemoteParent(HWND hwnd) {
    return HandleOf(static_cast<std::uint64_t>(AskValue(hwnd, WindowOp::kParent)));
}

BOOL RemoteIsIconic(HWND hwnd) {
    return AskValue(hwnd, WindowOp::kIsIconic) ? TRUE : FALSE;
}

BOOL RemoteShowWindow(HWND hwnd, int cmd) {
    ipc::Writer args;
    args.I32(cmd);
    // ShowWindow reports whether the window was visible before, so FALSE can mean it was hidden as
    // well as that no answer came.
    return AskValue(hwnd, WindowOp::kShow, args) ? TRUE : FALSE;
}

BOOL RemoteSetForeground(HWND hwnd) {
    return AskValue(hwnd, WindowOp::kForeground) ? TRUE : FALSE;
}

SendResult RemoteSend(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, int timeoutMs, LRESULT& result) {
    ipc::Writer args;
    WindowOp op = WindowOp::kSend;
    if (msg == WM_COPYDATA) {
        const auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(lp);
        // Zero bytes with a null pointer are accepted and cross as an empty blob, which the owner
        // turns back into a null lpData.
        if (!cds || (cds->cbData > 0 && !cds->lpData) || cds->cbData > ipc::kMaxRecordBytes / 2) {
            result = 0;
            return SendResult::kNotSent;
        }
        op = WindowOp::kCopyData;
        args.U64(static_cast<std::uint64_t>(wp));
        args.U64(static_cast<std::uint64_t>(cds->dwData));
        args.Blob(std::span(static_cast<const std::uint8_t*>(cds->lpData), cds->cbData));
    } else if (ValuesOnly(msg)) {
        args.U32(msg);
        args.U64(static_cast<std::uint64_t>(wp));
        args.U64(static_cast<std::uint64_t>(lp));
    } else {
        result = 0; // its pointers mean nothing in another process
        return SendResult::kNotSent;
    }
    std::int64_t value = 0;
    bool timedOut = false;
    const bool answered = Ask(hwnd, op, args, timeoutMs, value, nullptr, &timedOut);
    // On a timeout result keeps the caller's value; the other outcomes set it. kNoWindow also
    // covers a service that could not start or a call that failed otherwise.
    if (timedOut) return SendResult::kTimeout;
    result = answered ? static_cast<LRESULT>(value) : 0;
    return answered ? SendResult::kDelivered : SendResult::kNoWindow;
}

} // namespace win::across
