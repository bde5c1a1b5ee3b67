// Windows of other processes of the root: a window's handle carries the id of
// its process, and what is asked of a window of another process runs there,
// through the peer service.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "win/WinWindow.h"

namespace win::across {

// The process that owns a window (from its handle).
std::uint32_t OwnerOf(HWND hwnd);
// True for a handle of another process (whether or not it still exists).
bool IsRemote(HWND hwnd);

// Starts the peer service when it does not run (one line on the error output
// when it cannot); whether it runs.
bool EnsureService();

// The peer service's methods for windows (Start registers them).
void ServeWindowMethods();

// The top-level windows of every peer, peer by peer.
std::vector<HWND> PeerTopLevelWindows();

// What each call does on the owner; a window that is gone (or a peer that
// does not answer) gives 0 / false / an empty text.
BOOL RemoteIsWindow(HWND hwnd);
std::wstring RemoteText(HWND hwnd);
HWND RemoteParent(HWND hwnd);
BOOL RemoteIsIconic(HWND hwnd);
BOOL RemoteShowWindow(HWND hwnd, int cmd);
BOOL RemoteSetForeground(HWND hwnd);
enum class SendResult {
    kDelivered, // the window's procedure ran; result is its answer
    kNoWindow,  // no such window (or its process went away)
    kTimeout,   // no answer in time
    kNotSent,   // a message whose pointers cannot cross (or copied data too large)
};
SendResult RemoteSend(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, int timeoutMs, LRESULT& result);

// How long a plain SendMessageW waits for another process.
inline constexpr int kSendWaitMs = 30000;

} // namespace win::across
