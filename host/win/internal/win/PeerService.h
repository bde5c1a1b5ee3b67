// The peer service: how the processes of one root call each other.
//
// Each process that starts it listens on a Unix-domain socket in a short
// runtime folder of its own user, keyed by a hash of the root
// ($XDG_RUNTIME_DIR or /tmp, then "corvane-<uid>-<hash>/<pid>.sock"; socket
// paths hold 107 bytes), and announces itself with the file <root>/ipc/<pid>.
// Peers are found by listing that folder; an entry whose process is gone is
// removed by whoever finds it.
//
// Who may connect: the runtime folder must be a real folder owned by this
// user with no rights for others (checked on every start, else the start is
// refused); an accepted connection is served only when its peer credentials
// show the same user, and a connection made is used only when the listening
// side is this user's process of the announced id. Nothing listens on a
// network address. A record that breaks a bound (length, kind, a count in its
// payload) closes that connection with one line on the error output; the
// process carries on.
//
// What connections may cost is bounded (Limits): connections beyond a number
// are closed as soon as they are accepted; what all connections hold together
// (records not yet whole, replies not yet read) has a ceiling, and the
// connection that would pass it is closed; replies wait in a queue of their
// connection and leave as its peer reads them, so a peer that does not read
// holds up nobody, and one whose queue passes its bound is disconnected. When
// no descriptor is left to accept a connection with, accepting pauses for a
// while instead of trying again at once.
//
// One thread, as the host: requests are served only while the process waits
// here — in Call (so a callback reaches a caller that waits for its reply),
// in Pump (the message loop, cvhost's wait for input).
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <poll.h>
#include <string>
#include <vector>

#include "win/IpcRecord.h"

namespace win::ipc {

// What a request's handler sees of it.
struct Incoming {
    std::uint32_t peerPid = 0; // from the connection's credentials
    std::uint32_t method = 0;
};

// Reads the request from `in`, writes the reply's payload to `out` and sets
// its status (an HRESULT, S_OK unless set). False when the payload is
// malformed: the connection is then closed.
using Handler = std::function<bool(const Incoming& call, Reader& in, Writer& out, std::uint32_t& status)>;

enum class CallResult {
    kOk,           // a reply came (its status may still be a failure)
    kNoPeer,       // no live process of that id serves on this root
    kDisconnected, // the peer went away before it replied
    kTimeout,      // no reply within the time
    kNotStarted,   // this process has no service
};

// The status of a reply to a request whose method nobody serves.
inline constexpr std::uint32_t kStatusNotImplemented = 0x80004001u; // E_NOTIMPL

// Starts the service on the current root (win::Root()): makes and checks the
// runtime folder, listens and announces. True when it runs (also when it ran
// already on this root); else false with one line saying why.
bool Start(std::string& error);
bool Running();
// Stops listening, closes every connection and removes the announcement.
void Stop();
// Whether Stop ended a running service (a process that ends stops it; what
// would start it on demand then leaves it stopped).
bool Stopped();

// The handler of a method (replacing any earlier one); an empty one removes it.
void Serve(std::uint32_t method, Handler handler);

// Called with the id of a peer process that has gone (a connection with it
// closed and the process no longer runs), after the wait that found it; one
// hook, replacing any earlier one.
void OnPeerGone(std::function<void(std::uint32_t pid)> hook);

// The ids of the live peers of this root (this process left out), lowest first.
std::vector<std::uint32_t> Peers();

// The wait of a call that lasts as long as the peer process lives (a call of
// the platform's objects): meanwhile this process's own posted messages are
// dispatched too; the peer's end ends the call with kDisconnected at once.
inline constexpr int kWaitWhilePeerLives = -1;

// Sends a request to process `pid` and waits for its reply at most
// `timeoutMs` (or kWaitWhilePeerLives), serving requests that come in
// meanwhile. A reply that comes after its call gave up is dropped. A request
// that the other end refuses to take (its connection closed) is
// kDisconnected, whatever the state of its process.
CallResult Call(std::uint32_t pid, std::uint32_t method, const Bytes& payload, Bytes& reply,
                std::uint32_t& status, int timeoutMs);

// Serves the requests that come within `timeoutMs` (0: only those waiting
// now), returning after the first batch; how many were served.
int Pump(int timeoutMs);

// What a call that waits while its peer lives also serves at each look, as
// the platform's modal loop of a call delivers the program's own input (the
// PDM double's verbs); none by default.
void SetCallWaitHook(std::function<void()> hook);

// The descriptors to wait on, with their events, when a request may be
// waiting or a queued reply may leave (for a wait that also watches other
// things, such as standard input); Pump serves what they report.
std::vector<pollfd> WaitDescriptors();

// The bounds on what connections cost.
struct Limits {
    std::size_t maxConnections; // accepted connections at once (those that call this process)
    std::size_t maxHeldBytes;   // unread records and queued replies of all connections together
    std::size_t maxQueuedBytes; // replies queued for one peer
    int acceptPauseMs;          // after accepting failed for want of descriptors
};
// A quarter of the process's descriptors for connections (at most 256),
// 64 MiB held in total, two whole records queued a peer, 100 ms.
Limits DefaultLimits();

// The runtime folder for `root` (made or not).
std::filesystem::path SocketFolder(const std::filesystem::path& root);
// Records refused since the start (for tests and the log).
std::uint64_t RefusedRecords();

// Test hook: bounds of the test's own (the defaults again at ResetForTests).
void SetLimitsForTests(const Limits& limits);

// Test hook: Stop, every handler dropped, the count of refusals back to 0.
void ResetForTests();

} // namespace win::ipc
