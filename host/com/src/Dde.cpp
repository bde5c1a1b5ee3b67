// DDE conversations over the peer service. A server process announces its
// service names in <root>/ipc/dde/<pid> (one a line, UTF-8); DdeConnect asks
// those processes in turn, this one first. Every transaction, in the process
// itself too, travels as a peer service call, so that a server's callback
// runs where the platform runs it: while its thread waits.
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cwchar>
#include <cwctype>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "com/DdeWire.h"
#include "com/Ddeml.h"
#include "win/FileBytes.h"
#include "win/PeerService.h"
#include "win/TextCodec.h"
#include "win/WinPath.h"

namespace ipc = win::ipc;

namespace com::dde {

// --- records --------------------------------------------------------------------------------------

void Write(ipc::Writer& out, const ConnectRequest& r) {
    // The order of the fields is the wire format: the matching Read takes them in the same order,
    // so both must change together. clientConv is the client's own handle, which the server keeps
    // to name the conversation when it ends it.
    out.Text(r.service);
    out.Text(r.topic);
    out.U64(r.clientConv);
}

void Write(ipc::Writer& out, const ConnectReply& r) {
    out.U8(r.accepted ? 1 : 0);
    out.U64(r.serverConv);
}

void Write(ipc::Writer& out, const TransactionRequest& r) {
    out.U64(r.serverConv);
    out.U32(r.type);
    out.U32(r.format);
    out.Text(r.item);
    out.Blob(r.data);
}

void Write(ipc::Writer& out, const TransactionReply& r) {
    // Travels as its number, and Read accepts 1 to 4 only. A new Answer value needs that range
    // widened too.
    out.U8(static_cast<std::uint8_t>(r.answer));
    out.U32(r.format);
    out.Blob(r.data);
}

void Write(ipc::Writer& out, const DisconnectRequest& r) {
    // Tells the receiver which of its tables conv belongs to: its server conversations when 1, its
    // client conversations when 0.
    out.U8(r.toServer ? 1 : 0);
    out.U64(r.conv);
}

bool Read(ipc::Reader& in, ConnectRequest& r) {
    // atEnd() comes last so that a record with bytes left over is refused as well as one that is
    // too short. On false the record may be half filled, so callers drop it.
    return in.Text(r.service) && in.Text(r.topic) && in.U64(r.clientConv) && in.atEnd();
}

bool Read(ipc::Reader& in, ConnectReply& r) {
    std::uint8_t accepted = 0;
    // A flag byte must be exactly 0 or 1; any other value marks the record as malformed.
    if (!in.U8(accepted) || accepted > 1 || !in.U64(r.serverConv) || !in.atEnd()) return false;
    r.accepted = accepted == 1;
    return true;
}

bool Read(ipc::Reader& in, TransactionRequest& r) {
    return in.U64(r.serverConv) && in.U32(r.type) && in.U32(r.format) && in.Text(r.item) && in.Blob(r.data) &&
           in.atEnd();
}

bool Read(ipc::Reader& in, TransactionReply& r) {
    std::uint8_t answer = 0;
    // The range is checked before the cast, so the switch in DdeClientTransaction never meets a
    // value outside the enumeration.
    if (!in.U8(answer) || answer < 1 || answer > 4) return false;
    r.answer = static_cast<Answer>(answer);
    return in.U32(r.format) && in.Blob(r.data) && in.atEnd();
}

bool Read(ipc::Reader& in, DisconnectRequest& r) {
    std::uint8_t toServer = 0;
    if (!in.U8(toServer) || toServer > 1 || !in.U64(r.conv) || !in.atEnd()) return false;
    r.toServer = toServer == 1;
    return true;
}

namespace {

// --- state ----------------------------------------------------------------------------------------

struct Instance {
    PFNCALLBACK callback = nullptr;
    // The afCmd bits of DdeInitializeW, replaced as a whole when it is called again for the same
    // instance. They are consulted at each event, so a change takes effect at once.
    DWORD flags = 0;
    // Stays until DdeGetLastError reads it or a later failure overwrites it; a successful call
    // doesn't clear it.
    UINT lastError = DMLERR_NO_ERROR;
    // Kept in the spelling first registered, but no two entries are equal once folded.
    std::vector<std::wstring> services;
    bool inSync = false; // a synchronous transaction of this instance waits
};

struct ClientConv {
    DWORD inst = 0;
    // serverPid and serverConv together name the other end: the number is a key in that process's
    // server table and means nothing in this one.
    std::uint32_t serverPid = 0;
    std::uint64_t serverConv = 0;
    // Turns false when the server ends the conversation or no longer knows it. The entry stays, so
    // the client's handle is still valid for DdeDisconnect while transactions on it are refused.
    bool alive = true;
};

struct ServerConv {
    DWORD inst = 0;
    // Besides being the address for a disconnect notice, this is checked against the calling
    // process before a transaction or a disconnect is accepted.
    std::uint32_t clientPid = 0;
    std::uint64_t clientConv = 0;
    // Service and topic each hold one string reference, taken in ServeConnect and given back in
    // EndServerConv. Null means the client left that name open.
    HSZ service = nullptr;
    HSZ topic = nullptr;
};

struct StringEntry {
    // The spelling of whoever created the handle first; later requests that differ only in case
    // get this text back.
    std::wstring text;
    int refs = 0;
};

struct DataEntry {
    ipc::Bytes bytes;
    UINT format = 0;
    // The owner, by which DdeUninitialize finds the data handles that go with an instance.
    DWORD inst = 0;
    // Only HDATA_APPOWNED matters here: with it, handing the data to a transaction doesn't free
    // the handle.
    UINT flags = 0;
};

struct DdeState {
    std::map<DWORD, Instance> instances;
    // Starts at 1 because 0 in *pidInst asks DdeInitializeW for a new instance.
    DWORD nextInstance = 1;
    // One number space for every handle, far above the answer flags that a
    // callback may return in their place.
    std::uintptr_t nextHandle = 0x10001;
    std::map<std::uintptr_t, ClientConv> clients;
    std::map<std::uintptr_t, ServerConv> servers;
    std::map<std::uintptr_t, StringEntry> strings;
    std::map<std::wstring, std::uintptr_t> stringByKey; // by the folded text
    std::map<std::uintptr_t, DataEntry> data;
    DWORD nextTransaction = 1;
};

DdeState& S() {
    static DdeState* s = new DdeState; // outlives static objects that end instances
    return *s;
}

// How long DdeConnect waits for each server that may hold the service.
constexpr int kConnectWaitMs = 5000;
// Atoms hold at most 255 characters.
constexpr std::size_t kMaxStringHandle = 255;

std::uint32_t SelfPid() {
    return static_cast<std::uint32_t>(::getpid());
}

std::wstring Fold(std::wstring_view text) {
    // Makes names comparable regardless of case. The mapping is one character to one character and
    // follows the C locale in force.
    std::wstring out(text);
    for (wchar_t& c : out)
        c = static_cast<wchar_t>(std::towupper(static_cast<wint_t>(c)));
    return out;
}

template <typename H> std::uintptr_t Value(H handle) {
    // A handle is a map key dressed as a pointer. It must never be dereferenced, only looked up.
    return reinterpret_cast<std::uintptr_t>(handle);
}

template <typename H> H HandleOf(std::uintptr_t value) {
    return reinterpret_cast<H>(value);
}

Instance* InstanceOf(DWORD id) {
    // The pointer stays good while other instances come and go, as std::map doesn't move its
    // nodes, but dies with its own instance. A callback may end that instance, so look it up again
    // after any callback or waiting call.
    auto it = S().instances.find(id);
    return it == S().instances.end() ? nullptr : &it->second;
}

void SetError(DWORD inst, UINT error) {
    // Does nothing for an instance that has ended, which makes it the right choice after a wait,
    // when an earlier Instance pointer may be stale.
    if (Instance* i = InstanceOf(inst)) i->lastError = error;
}

const std::wstring* TextOf(HSZ hsz) {
    auto it = S().strings.find(Value(hsz));
    return it == S().strings.end() ? nullptr : &it->second.text;
}

HSZ MakeString(std::wstring_view text) {
    DdeState& s = S();
    // Strings equal but for case share one handle across all instances: "Sales" and then "SALES"
    // give the same number, with two references and the text "Sales". DdeCmpStringHandles relies
    // on this.
    const std::wstring key = Fold(text);
    auto found = s.stringByKey.find(key);
    if (found != s.stringByKey.end()) {
        ++s.strings[found->second].refs;
        return HandleOf<HSZ>(found->second);
    }
    const std::uintptr_t h = s.nextHandle++;
    s.strings[h] = StringEntry{std::wstring(text), 1};
    s.stringByKey[key] = h;
    return HandleOf<HSZ>(h);
}

bool FreeString(HSZ hsz) {
    DdeState& s = S();
    auto it = s.strings.find(Value(hsz));
    if (it == s.strings.end()) return false;
    // The last reference removes the entry from both maps. The key goes first, because it is
    // computed from the text that the second erase destroys.
    if (--it->second.refs <= 0) {
        s.stringByKey.erase(Fold(it->second.text));
        s.strings.erase(it);
    }
    return true;
}

HDDEDATA MakeData(DWORD inst, ipc::Bytes bytes, UINT format, UINT flags) {
    DdeState& s = S();
    // Numbers only go up, so a freed handle is not mistaken for a newer one.
    const std::uintptr_t h = s.nextHandle++;
    s.data[h] = DataEntry{std::move(bytes), format, inst, flags};
    return HandleOf<HDDEDATA>(h);
}

DataEntry* DataOf(HDDEDATA h) {
    auto it = S().data.find(Value(h));
    return it == S().data.end() ? nullptr : &it->second;
}

bool ProcessAlive(std::uint32_t pid) {
    // Signal 0 delivers nothing and only checks that the process exists. EPERM means that it
    // exists but belongs to another user.
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

std::filesystem::path ServiceFolder() {
    return win::Root() / "ipc" / "dde";
}

// Rewrites this process's announcement from the instances' service names.
void AnnounceServices() {
    // The list is built afresh from all instances, so a name that one of them drops disappears
    // while the names of the others stay. With no names left the file itself is removed.
    std::string text;
    for (const auto& [id, inst] : S().instances)
        for (const std::wstring& name : inst.services)
            text += win::WideToUtf8(name) + "\n";
    const std::filesystem::path entry = ServiceFolder() / std::to_string(SelfPid());
    std::error_code ec;
    if (text.empty()) {
        std::filesystem::remove(entry, ec);
        return;
    }
    std::filesystem::create_directories(ServiceFolder(), ec);
    win::WriteFileAtomic(entry, text);
}

// The processes that announced `service` (any service when empty), this one first.
std::vector<std::uint32_t> ServersOf(const std::wstring& service) {
    std::vector<std::uint32_t> out;
    // Folded once here and compared with each announced name folded the same way, so "excel" finds
    // "Excel".
    const std::wstring wanted = Fold(service);
    std::error_code ec;
    // With the error code, a folder that doesn't exist yet gives an empty walk instead of an
    // exception: no process has announced a service.
    for (const auto& e : std::filesystem::directory_iterator(ServiceFolder(), ec)) {
        const std::string name = e.path().filename().string();
        // Announcements are named by process id, at most ten digits for 32 bits. Checking this
        // first also keeps stoull from throwing on any other file name.
        if (name.empty() || name.size() > 10 ||
            !std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        const unsigned long long pid = std::stoull(name);
        // Ten digits can still exceed 32 bits, as 9999999999 does. Zero is excluded because
        // kill(0, ...) addresses the caller's process group and would report it alive.
        if (pid == 0 || pid > 0xFFFFFFFFull) continue;
        // A process that ended without unregistering leaves its file behind; whoever looks next
        // removes it.
        if (!ProcessAlive(static_cast<std::uint32_t>(pid))) {
            std::filesystem::remove(e.path(), ec);
            continue;
        }
        std::string bytes;
        if (win::ReadFileBytes(e.path(), bytes)) continue;
        bool listed = wanted.empty();
        std::size_t start = 0;
        // Takes one line at a time and stops at the first match. A last line without a newline
        // counts too. The loop is skipped when any service will do.
        while (!listed && start < bytes.size()) {
            std::size_t end = bytes.find('\n', start);
            if (end == std::string::npos) end = bytes.size();
            listed = Fold(win::Utf8ToWide(std::string_view(bytes).substr(start, end - start))) == wanted;
            start = end + 1;
        }
        if (listed) out.push_back(static_cast<std::uint32_t>(pid));
    }
    // Directory order is arbitrary, so sorting gives a stable order of asking. The rotation then
    // moves only this process forward: with 200 as self, 100, 200, 300 becomes 200, 100, 300.
    std::sort(out.begin(), out.end());
    auto self = std::find(out.begin(), out.end(), SelfPid());
    if (self != out.end()) std::rotate(out.begin(), self, self + 1);
    return out;
}

HDDEDATA Notify(DWORD inst, UINT type, UINT fmt, HCONV conv, HSZ hsz1, HSZ hsz2, HDDEDATA data,
                ULONG_PTR d1 = 0, ULONG_PTR d2 = 0) {
    Instance* i = InstanceOf(inst);
    if (!i || !i->callback) return nullptr;
    // Copied out first, since the callback may end its own instance and destroy the entry that
    // holds the pointer.
    PFNCALLBACK callback = i->callback;
    // An exception from the application's callback stops here instead of unwinding through the
    // serving code, which would skip the release of its string and data handles.
    try {
        return callback(type, fmt, conv, hsz1, hsz2, data, d1, d2);
    } catch (...) {
        return nullptr; // taken as not processed
    }
}

// Tells the other side that a conversation ended; waits for nothing.
void PostDisconnect(std::uint32_t pid, bool toServer, std::uint64_t conv) {
    ipc::Writer w;
    Write(w, DisconnectRequest{toServer, conv});
    ipc::Bytes reply;
    std::uint32_t status = 0;
    // A timeout of 0 and the ignored result make this a notice only. If the other process is gone,
    // there is nobody left to tell.
    ipc::Call(pid, kMethodDisconnect, w.bytes(), reply, status, 0);
}

void EndServerConv(std::uintptr_t key, bool tellClient) {
    DdeState& s = S();
    auto it = s.servers.find(key);
    if (it == s.servers.end()) return;
    // Copied and erased before anyone is told, so a callback that calls DdeDisconnect on the same
    // handle finds nothing and gets FALSE instead of ending the conversation twice.
    const ServerConv conv = it->second;
    s.servers.erase(it);
    if (tellClient) PostDisconnect(conv.clientPid, false, conv.clientConv);
    // Looked up after the notice is posted. An instance that has ended gets no callback, but the
    // two string references below are released all the same.
    const Instance* inst = InstanceOf(conv.inst);
    if (inst && !(inst->flags & CBF_SKIP_DISCONNECTS))
        Notify(conv.inst, XTYP_DISCONNECT, 0, HandleOf<HCONV>(key), nullptr, nullptr, nullptr, 0, 0);
    FreeString(conv.service);
    FreeString(conv.topic);
}

// Conversations of clients that ended without saying so.
void DropDeadClients() {
    // The keys are gathered first because EndServerConv erases from the map being walked, and its
    // callback may change the map further.
    std::vector<std::uintptr_t> dead;
    for (const auto& [key, conv] : S().servers)
        if (conv.clientPid != SelfPid() && !ProcessAlive(conv.clientPid)) dead.push_back(key);
    for (std::uintptr_t key : dead)
        EndServerConv(key, false);
}

// --- serving --------------------------------------------------------------------------------------

bool ServeConnect(const ipc::Incoming& call, ipc::Reader& in, ipc::Writer& out, std::uint32_t&) {
    ConnectRequest request;
    // False is kept for a record that can't be read. A refused connection is an ordinary reply
    // with accepted left false.
    if (!Read(in, request)) return false;
    // No timer watches for lost clients; each incoming connect request is the occasion to clear
    // them out.
    DropDeadClients();
    ConnectReply reply;
    const std::wstring service = Fold(request.service);
    // Ids are collected before any callback runs, since a callback may add or end instances and so
    // disturb a walk over the map.
    std::vector<DWORD> candidates;
    for (const auto& [id, inst] : S().instances) {
        // These instances are passed over without a callback. An instance with no registered name
        // isn't a candidate either, even when the client asks for any service.
        if (inst.flags & (APPCMD_CLIENTONLY | CBF_FAIL_CONNECTIONS)) continue;
        for (const std::wstring& name : inst.services)
            if (service.empty() || Fold(name) == service) {
                candidates.push_back(id);
                // One entry per instance is enough, however many of its names match an empty
                // service.
                break;
            }
    }
    for (DWORD id : candidates) {
        if (!InstanceOf(id)) continue; // ended by an earlier callback
        // A name left empty reaches the callback as a null handle, meaning any. Otherwise
        // MakeString takes a reference that has to be either released or handed to the
        // conversation.
        HSZ topic = request.topic.empty() ? nullptr : MakeString(request.topic);
        HSZ svc = request.service.empty() ? nullptr : MakeString(request.service);
        const HDDEDATA ok = Notify(id, XTYP_CONNECT, 0, nullptr, topic, svc, nullptr);
        // A null result is a refusal, and the next candidate is asked. If the callback accepted
        // but ended its own instance, there is no one to hold the conversation, so both references
        // are released as well.
        if (!ok || !InstanceOf(id)) {
            if (topic) FreeString(topic);
            if (svc) FreeString(svc);
            continue;
        }
        const std::uintptr_t key = S().nextHandle++;
        // The references to svc and topic pass to this entry. It is stored before the confirm
        // callback, so that the handle given there already works.
        S().servers[key] = ServerConv{id, call.peerPid, request.clientConv, svc, topic};
        if (!(InstanceOf(id)->flags & CBF_SKIP_CONNECT_CONFIRMS))
            Notify(id, XTYP_CONNECT_CONFIRM, 0, HandleOf<HCONV>(key), topic, svc, nullptr);
        reply.accepted = true;
        reply.serverConv = key;
        // The first instance to accept gets the conversation; the remaining candidates aren't
        // asked.
        break;
    }
    Write(out, reply);
    return true;
}

bool ServeTransaction(const ipc::Incoming& call, ipc::Reader& in, ipc::Writer& out, std::uint32_t&) {
    TransactionRequest request;
    if (!Read(in, request)) return false;
    TransactionReply reply;
    auto it = S().servers.find(static_cast<std::uintptr_t>(request.serverConv));
    // A process speaks only for its own conversations.
    if (it == S().servers.end() || it->second.clientPid != call.peerPid) {
        // Also a normal reply, not a failure of the call: the client marks its end dead when it
        // reads this.
        reply.answer = Answer::kNoConversation;
        Write(out, reply);
        return true;
    }
    // A copy, because the callback may disconnect and erase the entry while its fields are still
    // needed.
    const ServerConv conv = it->second;
    const HCONV hconv = HandleOf<HCONV>(static_cast<std::uintptr_t>(request.serverConv));
    // The reference lasts for the callback only. A server that wants to hold on to the item handle
    // must call DdeKeepStringHandle on it.
    HSZ item = request.item.empty() ? nullptr : MakeString(request.item);
    switch (request.type) {
    case XTYP_EXECUTE:
    case XTYP_POKE: {
        // The handle belongs to this function and is freed right after the callback returns, so
        // the server must copy what it needs before returning.
        HDDEDATA data = MakeData(conv.inst, std::move(request.data), request.format, 0);
        // For these two types the callback's result is a set of flags in the shape of a handle,
        // not something to look up.
        const auto flags = static_cast<UINT>(
            Value(Notify(conv.inst, request.type, request.format, hconv, conv.topic, item, data)));
        DdeFreeDataHandle(data);
        // Acknowledgement is tested first and wins if both bits are set.
        reply.answer = (flags & DDE_FACK)    ? Answer::kAck
                       : (flags & DDE_FBUSY) ? Answer::kBusy
                                             : Answer::kNotProcessed;
        break;
    }
    case XTYP_REQUEST: {
        HDDEDATA answer = Notify(conv.inst, XTYP_REQUEST, request.format, hconv, conv.topic, item, nullptr);
        // The result may be a data handle or the busy flag. Handles start at 0x10001, above that
        // flag, so one comparison tells them apart.
        if (Value(answer) == DDE_FBUSY) {
            reply.answer = Answer::kBusy;
        } else if (DataEntry* d = DataOf(answer)) {
            reply.answer = Answer::kAck;
            reply.format = d->format;
            // Copied rather than moved, since an application-owned handle stays in use and may
            // answer later requests. Any other handle is used up by being returned.
            reply.data = d->bytes;
            if (!(d->flags & HDATA_APPOWNED)) DdeFreeDataHandle(answer);
        } else {
            // Covers null as well as any value that isn't a live data handle.
            reply.answer = Answer::kNotProcessed;
        }
        break;
    }
    default:
        reply.answer = Answer::kNotProcessed;
        break;
    }
    if (item) FreeString(item);
    Write(out, reply);
    return true;
}

bool ServeDisconnect(const ipc::Incoming& call, ipc::Reader& in, ipc::Writer&, std::uint32_t&) {
    DisconnectRequest request;
    if (!Read(in, request)) return false;
    DdeState& s = S();
    if (request.toServer) {
        auto it = s.servers.find(static_cast<std::uintptr_t>(request.conv));
        // Only the client that owns the conversation may end it. No notice goes back, as it is the
        // client that sent this one.
        if (it != s.servers.end() && it->second.clientPid == call.peerPid)
            EndServerConv(static_cast<std::uintptr_t>(request.conv), false);
        // A conversation already gone is no error: both ends may disconnect at the same moment and
        // their notices cross.
        return true;
    }
    auto it = s.clients.find(static_cast<std::uintptr_t>(request.conv));
    // The test of alive keeps a repeated notice from raising a second XTYP_DISCONNECT.
    if (it == s.clients.end() || it->second.serverPid != call.peerPid || !it->second.alive) return true;
    // Marked, not erased, so the application still closes its own handle. DdeDisconnect then sees
    // a dead conversation and sends nothing.
    it->second.alive = false;
    const DWORD inst = it->second.inst;
    const Instance* i = InstanceOf(inst);
    if (i && !(i->flags & CBF_SKIP_DISCONNECTS))
        Notify(inst, XTYP_DISCONNECT, 0, HandleOf<HCONV>(static_cast<std::uintptr_t>(request.conv)), nullptr,
               nullptr, nullptr);
    return true;
}

bool EnsureServing() {
    // Starts the peer service if it has never run. Once it has been stopped it isn't started
    // again, and the check below makes DdeInitializeW fail.
    if (!ipc::Running() && !ipc::Stopped()) {
        std::string error;
        if (!ipc::Start(error)) return false;
    }
    if (!ipc::Running()) return false;
    // Runs for each new instance, not just the first, with the same three handlers each time.
    ipc::Serve(kMethodConnect, ServeConnect);
    ipc::Serve(kMethodTransaction, ServeTransaction);
    ipc::Serve(kMethodDisconnect, ServeDisconnect);
    return true;
}

UINT TimeoutError(UINT type) {
    // Needs no case for other types, since DdeClientTransaction lets only request, poke and
    // execute through.
    switch (type) {
    case XTYP_REQUEST:
        return DMLERR_DATAACKTIMEOUT;
    case XTYP_POKE:
        return DMLERR_POKEACKTIMEOUT;
    default:
        return DMLERR_EXECACKTIMEOUT;
    }
}

} // namespace

void ResetForTests() {
    DdeState& s = S();
    // Noted before the clearing, which wipes the names. AnnounceServices then finds none and
    // removes this process's file. No callbacks or notices are sent, and the counters run on, so
    // handles from before stay unknown.
    const bool announced = std::any_of(s.instances.begin(), s.instances.end(),
                                       [](const auto& i) { return !i.second.services.empty(); });
    s.instances.clear();
    s.clients.clear();
    s.servers.clear();
    s.strings.clear();
    s.stringByKey.clear();
    s.data.clear();
    if (announced) AnnounceServices();
}

std::size_t LiveStringHandles() {
    // Counts distinct strings, not references: a handle kept three times counts once.
    return S().strings.size();
}

std::size_t LiveDataHandles() {
    return S().data.size();
}

} // namespace com::dde

// The platform's functions, kept in a namespace of their own so that nothing of
// this file reaches the files it is compiled with.
namespace com::dde::api {

UINT DdeInitializeW(LPDWORD pidInst, PFNCALLBACK pfnCallback, DWORD afCmd, DWORD) {
    if (!pidInst || !pfnCallback) return DMLERR_INVALIDPARAMETER;
    if (*pidInst != 0) {
        // A running instance may change its flags.
        Instance* i = InstanceOf(*pidInst);
        if (!i) return DMLERR_INVALIDPARAMETER;
        i->flags = afCmd;
        i->callback = pfnCallback;
        return DMLERR_NO_ERROR;
    }
    // Comes before the instance is created, so on failure *pidInst is still 0 and nothing has to
    // be undone.
    if (!EnsureServing()) return DMLERR_SYS_ERROR;
    DdeState& s = S();
    const DWORD id = s.nextInstance++;
    Instance inst;
    inst.callback = pfnCallback;
    inst.flags = afCmd;
    s.instances[id] = std::move(inst);
    *pidInst = id;
    return DMLERR_NO_ERROR;
}

BOOL DdeUninitialize(DWORD idInst) {
    DdeState& s = S();
    Instance* inst = InstanceOf(idInst);
    if (!inst) return FALSE;
    const bool announced = !inst->services.empty();
    // Conversations end first, while the instance is still in the table, so that their callbacks
    // can reach it. As DdeDisconnect and EndServerConv erase entries, the keys are copied out
    // before either loop.
    std::vector<std::uintptr_t> ends;
    for (const auto& [key, conv] : s.clients)
        if (conv.inst == idInst) ends.push_back(key);
    for (std::uintptr_t key : ends)
        DdeDisconnect(HandleOf<HCONV>(key));
    ends.clear();
    for (const auto& [key, conv] : s.servers)
        if (conv.inst == idInst) ends.push_back(key);
    for (std::uintptr_t key : ends)
        EndServerConv(key, true);
    // Data handles go after the conversations, so that those created in a disconnect callback are
    // caught too. String handles have no owner and stay until their references are released.
    for (auto it = s.data.begin(); it != s.data.end();)
        it = it->second.inst == idInst ? s.data.erase(it) : std::next(it);
    s.instances.erase(idInst);
    // Must follow the erase: the announcement is rebuilt from the instances that remain.
    if (announced) AnnounceServices();
    return TRUE;
}

UINT DdeGetLastError(DWORD idInst) {
    Instance* inst = InstanceOf(idInst);
    if (!inst) return DMLERR_DLL_NOT_INITIALIZED;
    // Reading resets the error, so a second call returns DMLERR_NO_ERROR unless something failed
    // in between.
    const UINT error = inst->lastError;
    inst->lastError = DMLERR_NO_ERROR;
    return error;
}

HSZ DdeCreateStringHandleW(DWORD idInst, LPCWSTR psz, int) {
    if (!InstanceOf(idInst)) return nullptr;
    // An empty string is refused, just as a null pointer or more than 255 characters. To mean any
    // name, callers pass a null handle instead.
    if (!psz || !*psz || std::wcslen(psz) > kMaxStringHandle) {
        SetError(idInst, DMLERR_INVALIDPARAMETER);
        return nullptr;
    }
    return MakeString(psz);
}

BOOL DdeFreeStringHandle(DWORD idInst, HSZ hsz) {
    if (!InstanceOf(idInst)) return FALSE;
    // A null handle counts as freed. An unknown one gives FALSE.
    return hsz == nullptr || FreeString(hsz) ? TRUE : FALSE;
}

BOOL DdeKeepStringHandle(DWORD idInst, HSZ hsz) {
    if (!InstanceOf(idInst)) return FALSE;
    auto it = S().strings.find(Value(hsz));
    if (it == S().strings.end()) return FALSE;
    // Adds a reference that needs its own DdeFreeStringHandle. A callback uses this to keep an
    // item handle beyond its return.
    ++it->second.refs;
    return TRUE;
}

DWORD DdeQueryStringW(DWORD idInst, HSZ hsz, LPWSTR psz, DWORD cchMax, int) {
    if (!InstanceOf(idInst)) return 0;
    const std::wstring* text = TextOf(hsz);
    if (!text) return 0;
    // Without a buffer the answer is the length in characters, terminator not counted, so a caller
    // must allocate one more.
    if (!psz) return static_cast<DWORD>(text->size());
    // Guards the subtraction below, which would wrap to a huge count for 0.
    if (cchMax == 0) return 0;
    // Text that doesn't fit is cut: 5 characters into a buffer of 4 copies 3, adds the terminator
    // and returns 3.
    const std::size_t n = std::min<std::size_t>(text->size(), cchMax - 1);
    std::copy_n(text->data(), n, psz);
    psz[n] = L'\0';
    return static_cast<DWORD>(n);
}

int DdeCmpStringHandles(HSZ hsz1, HSZ hsz2) {
    // Comparing numbers is enough, as strings equal but for case share a handle. The order is that
    // of creation, not of the alphabet.
    const std::uintptr_t a = Value(hsz1);
    const std::uintptr_t b = Value(hsz2);
    return a < b ? -1 : a > b ? 1 : 0;
}

HDDEDATA DdeNameService(DWORD idInst, HSZ hsz1, HSZ, UINT afCmd) {
    Instance* inst = InstanceOf(idInst);
    if (!inst) return nullptr;
    if (inst->flags & APPCMD_CLIENTONLY) {
        inst->lastError = DMLERR_DLL_USAGE;
        return nullptr;
    }
    const std::wstring* name = hsz1 ? TextOf(hsz1) : nullptr;
    // Refuses a handle that isn't live, a registration without a name, and both actions at once. A
    // null name is allowed for unregistering, where it means all names of this instance.
    if ((hsz1 && !name) || ((afCmd & DNS_REGISTER) && !name) ||
        ((afCmd & DNS_REGISTER) && (afCmd & DNS_UNREGISTER))) {
        inst->lastError = DMLERR_INVALIDPARAMETER;
        return nullptr;
    }
    auto& names = inst->services;
    if (afCmd & DNS_REGISTER) {
        const std::wstring key = Fold(*name);
        // A name that differs only in case from one already there isn't added again, so a single
        // unregister removes it.
        if (std::none_of(names.begin(), names.end(), [&](const std::wstring& n) { return Fold(n) == key; }))
            names.push_back(*name);
        AnnounceServices();
    } else if (afCmd & DNS_UNREGISTER) {
        if (!name) {
            names.clear();
        } else {
            const std::wstring key = Fold(*name);
            std::erase_if(names, [&](const std::wstring& n) { return Fold(n) == key; });
        }
        AnnounceServices();
    }
    // A mark of success, not a data handle. Calls with neither action bit get here as well, having
    // changed nothing.
    return HandleOf<HDDEDATA>(1);
}

HCONV DdeConnect(DWORD idInst, HSZ hszService, HSZ hszTopic, PCONVCONTEXT) {
    Instance* inst = InstanceOf(idInst);
    if (!inst) return nullptr;
    // Null means any service or any topic and travels as empty text. A handle that isn't null but
    // unknown is an error.
    const std::wstring* service = hszService ? TextOf(hszService) : nullptr;
    const std::wstring* topic = hszTopic ? TextOf(hszTopic) : nullptr;
    if ((hszService && !service) || (hszTopic && !topic)) {
        inst->lastError = DMLERR_INVALIDPARAMETER;
        return nullptr;
    }
    ConnectRequest request;
    request.service = service ? *service : std::wstring();
    request.topic = topic ? *topic : std::wstring();
    // Chosen before anyone is asked, because the server stores it to name this end later. If
    // nobody accepts, the number is simply left unused.
    const std::uintptr_t key = S().nextHandle++;
    request.clientConv = key;
    ipc::Writer w;
    Write(w, request);
    // Servers are asked one after another, so the waits add up: three that don't respond cost 15
    // seconds. A failed call, a nonzero status or a refusal just moves on to the next.
    for (std::uint32_t pid : ServersOf(request.service)) {
        ipc::Bytes bytes;
        std::uint32_t status = 0;
        if (ipc::Call(pid, kMethodConnect, w.bytes(), bytes, status, kConnectWaitMs) !=
                ipc::CallResult::kOk ||
            status != 0)
            continue;
        ipc::Reader in(bytes);
        ConnectReply reply;
        if (!Read(in, reply) || !reply.accepted) continue;
        if (!InstanceOf(idInst)) { // ended while it waited
            // The server has already stored the conversation and would otherwise keep it for a
            // client that no longer exists.
            PostDisconnect(pid, true, reply.serverConv);
            return nullptr;
        }
        S().clients[key] = ClientConv{idInst, pid, reply.serverConv, true};
        return HandleOf<HCONV>(key);
    }
    // Goes through SetError because the instance may have ended during the waits, leaving inst
    // stale.
    SetError(idInst, DMLERR_NO_CONV_ESTABLISHED);
    return nullptr;
}

BOOL DdeDisconnect(HCONV hConv) {
    DdeState& s = S();
    const std::uintptr_t key = Value(hConv);
    // Serves both ends: clients and servers share one number space, so a handle can be in only one
    // of the two maps.
    auto c = s.clients.find(key);
    if (c != s.clients.end()) {
        const ClientConv conv = c->second;
        // Erased before the notice is posted, so the handle is already unknown should anything
        // call back in meanwhile.
        s.clients.erase(c);
        if (conv.alive) PostDisconnect(conv.serverPid, true, conv.serverConv);
        return TRUE;
    }
    if (s.servers.count(key)) {
        EndServerConv(key, true);
        return TRUE;
    }
    return FALSE;
}

HDDEDATA DdeClientTransaction(LPBYTE pData, DWORD cbData, HCONV hConv, HSZ hszItem, UINT wFmt, UINT wType,
                              DWORD dwTimeout, LPDWORD pdwResult) {
    DdeState& s = S();
    auto c = s.clients.find(Value(hConv));
    if (c == s.clients.end()) return nullptr;
    // A copy, since a callback during the wait below may disconnect and erase the entry.
    const ClientConv conv = c->second;
    Instance* inst = InstanceOf(conv.inst);
    if (!inst) return nullptr;
    if (pdwResult) *pdwResult = 0;
    if (!conv.alive) {
        inst->lastError = DMLERR_NO_CONV_ESTABLISHED;
        return nullptr;
    }
    TransactionRequest request;
    request.serverConv = conv.serverConv;
    request.type = wType;
    request.format = wFmt;
    const std::wstring* item = hszItem ? TextOf(hszItem) : nullptr;
    // Request and poke need an item, execute and poke need data. For execute the item is optional
    // but must be a live handle if given. Other types are refused.
    const bool needsItem = wType == XTYP_REQUEST || wType == XTYP_POKE;
    const bool needsData = wType == XTYP_EXECUTE || wType == XTYP_POKE;
    if ((wType != XTYP_EXECUTE && !needsItem) || (hszItem && !item) || (needsItem && !item) ||
        (needsData && !pData)) {
        inst->lastError = DMLERR_INVALIDPARAMETER;
        return nullptr;
    }
    if (item) request.item = *item;
    if (needsData) {
        if (cbData == 0xFFFFFFFF) { // pData is a data handle
            DataEntry* d = DataOf(reinterpret_cast<HDDEDATA>(pData));
            if (!d) {
                inst->lastError = DMLERR_INVALIDPARAMETER;
                return nullptr;
            }
            request.data = d->bytes;
            // Passing the handle gives it up: it is freed here, before the call, even if the
            // transaction then fails. With HDATA_APPOWNED the caller keeps it.
            if (!(d->flags & HDATA_APPOWNED)) DdeFreeDataHandle(reinterpret_cast<HDDEDATA>(pData));
        } else {
            request.data.assign(pData, pData + cbData);
        }
    }
    ipc::Writer w;
    Write(w, request);
    ipc::Bytes bytes;
    std::uint32_t status = 0;
    if (dwTimeout == TIMEOUT_ASYNC) {
        // Handed over; the server runs it when it next waits.
        const ipc::CallResult r = ipc::Call(conv.serverPid, kMethodTransaction, w.bytes(), bytes, status, 0);
        // With no waiting, a timeout is the expected outcome and counts as success. Only failures
        // to hand the request over are reported.
        if (r != ipc::CallResult::kOk && r != ipc::CallResult::kTimeout) {
            inst->lastError =
                r == ipc::CallResult::kDisconnected ? DMLERR_SERVER_DIED : DMLERR_POSTMSG_FAILED;
            return nullptr;
        }
        // For an asynchronous call the result is a transaction number instead of answer flags.
        if (pdwResult) *pdwResult = s.nextTransaction++;
        return HandleOf<HDDEDATA>(1);
    }
    // One synchronous transaction at a time for each instance; a callback that starts another
    // during the wait gets this error. Asynchronous ones returned above and are not limited.
    if (inst->inSync) {
        inst->lastError = DMLERR_REENTRANCY;
        return nullptr;
    }
    inst->inSync = true;
    // Keeps a large DWORD from turning negative as an int. The cap of 2^30 ms is about 12 days.
    const int timeoutMs = static_cast<int>(std::min<DWORD>(dwTimeout, 1u << 30));
    const ipc::CallResult r =
        ipc::Call(conv.serverPid, kMethodTransaction, w.bytes(), bytes, status, timeoutMs);
    inst = InstanceOf(conv.inst); // a callback may have ended it meanwhile
    if (!inst) return nullptr;
    // Cleared before the result is examined, so none of the error returns below leaves the
    // instance locked against further transactions.
    inst->inSync = false;
    switch (r) {
    case ipc::CallResult::kOk:
        break;
    case ipc::CallResult::kTimeout:
        inst->lastError = TimeoutError(wType);
        return nullptr;
    case ipc::CallResult::kDisconnected:
        inst->lastError = DMLERR_SERVER_DIED;
        return nullptr;
    default:
        inst->lastError = DMLERR_NO_CONV_ESTABLISHED;
        return nullptr;
    }
    ipc::Reader in(bytes);
    TransactionReply reply;
    // The call itself went through here, but the server side reported a failure or sent something
    // that isn't a valid reply.
    if (status != 0 || !Read(in, reply)) {
        inst->lastError = DMLERR_SYS_ERROR;
        return nullptr;
    }
    switch (reply.answer) {
    case Answer::kAck:
        if (pdwResult) *pdwResult = DDE_FACK;
        // The caller owns this handle and releases it with DdeFreeDataHandle; otherwise it lasts
        // until the instance ends. Poke and execute carry nothing back, so they return 1 as plain
        // success.
        if (wType == XTYP_REQUEST) return MakeData(conv.inst, std::move(reply.data), reply.format, 0);
        return HandleOf<HDDEDATA>(1);
    case Answer::kBusy:
        if (pdwResult) *pdwResult = DDE_FBUSY;
        inst->lastError = DMLERR_BUSY;
        return nullptr;
    case Answer::kNotProcessed:
        inst->lastError = DMLERR_NOTPROCESSED;
        return nullptr;
    case Answer::kNoConversation:
        break;
    }
    // Looked up anew, since the handle may have been closed during the wait. Once it is marked
    // dead, later transactions fail at once without a call, and DdeDisconnect sends no notice.
    if (auto again = S().clients.find(Value(hConv)); again != S().clients.end()) again->second.alive = false;
    inst->lastError = DMLERR_NO_CONV_ESTABLISHED;
    return nullptr;
}

HDDEDATA DdeCreateDataHandle(DWORD idInst, LPBYTE pSrc, DWORD cb, DWORD cbOff, HSZ, UINT wFmt, UINT afCmd) {
    if (!InstanceOf(idInst)) return nullptr;
    // Zero-filled at full size, so with a null pSrc the caller gets an empty block to fill through
    // DdeAccessData.
    ipc::Bytes bytes(cb, 0);
    // cbOff skips into the source, not into the new block: cb 4 with cbOff 2 copies source bytes 2
    // to 5 to the start.
    if (pSrc && cb > 0) std::copy_n(pSrc + cbOff, cb, bytes.begin());
    return MakeData(idInst, std::move(bytes), wFmt, afCmd);
}

DWORD DdeGetData(HDDEDATA hData, LPBYTE pDst, DWORD cbMax, DWORD cbOff) {
    const DataEntry* d = DataOf(hData);
    if (!d) return 0;
    // Without a buffer the whole size is returned, whatever cbOff says.
    if (!pDst) return static_cast<DWORD>(d->bytes.size());
    if (cbOff >= d->bytes.size()) return 0;
    // Copies what is left at most: of 10 bytes with cbOff 8 and cbMax 5, it copies and returns 2.
    // An offset at or past the end gave 0 above.
    const std::size_t n = std::min<std::size_t>(cbMax, d->bytes.size() - cbOff);
    std::copy_n(d->bytes.data() + cbOff, n, pDst);
    return static_cast<DWORD>(n);
}

LPBYTE DdeAccessData(HDDEDATA hData, LPDWORD pcbDataSize) {
    DataEntry* d = DataOf(hData);
    if (!d) return nullptr;
    if (pcbDataSize) *pcbDataSize = static_cast<DWORD>(d->bytes.size());
    // An empty handle still gives a place to point at.
    if (d->bytes.capacity() == 0) d->bytes.reserve(1);
    // Points into the stored bytes themselves, so writes change the data. Valid until the handle
    // is freed, which may also happen by using it in a transaction or by ending its instance.
    return d->bytes.data();
}

BOOL DdeUnaccessData(HDDEDATA hData) {
    // Access takes no lock, so there is nothing to release; this only reports whether the handle
    // is live.
    return DataOf(hData) ? TRUE : FALSE;
}

BOOL DdeFreeDataHandle(HDDEDATA hData) {
    // A second free finds nothing and returns FALSE, as numbers aren't reused.
    return S().data.erase(Value(hData)) > 0 ? TRUE : FALSE;
}

} // namespace com::dde::api

// From here on, the global names that programs link against only forward their arguments.
// Behaviour is changed in the api namespace above, and a changed signature has to be changed in
// both places.
UINT DdeInitializeW(LPDWORD pidInst, PFNCALLBACK pfnCallback, DWORD afCmd, DWORD ulRes) {
    return com::dde::api::DdeInitializeW(pidInst, pfnCallback, afCmd, ulRes);
}

BOOL DdeUninitialize(DWORD idInst) {
    return com::dde::api::DdeUninitialize(idInst);
}

UINT DdeGetLastError(DWORD idInst) {
    return com::dde::api::DdeGetLastError(idInst);
}

// iCodePage is accepted for the signature only; the text is already wide, so it plays no part.
HSZ DdeCreateStringHandleW(DWORD idInst, LPCWSTR psz, int iCodePage) {
    return com::dde::api::DdeCreateStringHandleW(idInst, psz, iCodePage);
}

BOOL DdeFreeStringHandle(DWORD idInst, HSZ hsz) {
    return com::dde::api::DdeFreeStringHandle(idInst, hsz);
}

BOOL DdeKeepStringHandle(DWORD idInst, HSZ hsz) {
    return com::dde::api::DdeKeepStringHandle(idInst, hsz);
}

DWORD DdeQueryStringW(DWORD idInst, HSZ hsz, LPWSTR psz, DWORD cchMax, int iCodePage) {
    return com::dde::api::DdeQueryStringW(idInst, hsz, psz, cchMax, iCodePage);
}

int DdeCmpStringHandles(HSZ hsz1, HSZ hsz2) {
    return com::dde::api::DdeCmpStringHandles(hsz1, hsz2);
}

HDDEDATA DdeNameService(DWORD idInst, HSZ hsz1, HSZ hsz2, UINT afCmd) {
    return com::dde::api::DdeNameService(idInst, hsz1, hsz2, afCmd);
}

HCONV DdeConnect(DWORD idInst, HSZ hszService, HSZ hszTopic, PCONVCONTEXT pCC) {
    return com::dde::api::DdeConnect(idInst, hszService, hszTopic, pCC);
}

BOOL DdeDisconnect(HCONV hConv) {
    return com::dde::api::DdeDisconnect(hConv);
}

HDDEDATA DdeClientTransaction(LPBYTE pData, DWORD cbData, HCONV hConv, HSZ hszItem, UINT wFmt, UINT wType,
                              DWORD dwTimeout, LPDWORD pdwResult) {
    return com::dde::api::DdeClientTransaction(pData, cbData, hConv, hszItem, wFmt, wType, dwTimeout,
                                               pdwResult);
}

HDDEDATA DdeCreateDataHandle(DWORD idInst, LPBYTE pSrc, DWORD cb, DWORD cbOff, HSZ hszItem, UINT wFmt,
                             UINT afCmd) {
    return com::dde::api::DdeCreateDataHandle(idInst, pSrc, cb, cbOff, hszItem, wFmt, afCmd);
}

DWORD DdeGetData(HDDEDATA hData, LPBYTE pDst, DWORD cbMax, DWORD cbOff) {
    return com::dde::api::DdeGetData(hData, pDst, cbMax, cbOff);
}

LPBYTE DdeAccessData(HDDEDATA hData, LPDWORD pcbDataSize) {
    return com::dde::api::DdeAccessData(hData, pcbDataSize);
}

BOOL DdeUnaccessData(HDDEDATA hData) {
    return com::dde::api::DdeUnaccessData(hData);
}

BOOL DdeFreeDataHandle(HDDEDATA hData) {
    return com::dde::api::DdeFreeDataHandle(hData);
}
