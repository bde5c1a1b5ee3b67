// Bind contexts, the running object table, item and class monikers, and the
// parsing of display names.
#include <algorithm>
#include <cstring>
#include <cwctype>
#include <map>
#include <string>
#include <vector>

#include <time.h>

#include "RuntimeState.h"
#include "com/ComObject.h"
#include "com/ComRuntime.h"
#include "com/ObjIdl.h"
#include "com/OleAuto.h"
#include "com/RemoteObjects.h"
#include "win/GuidText.h"
#include "win/PeerService.h"

namespace com {
namespace {

// Longest display name the parser takes; longer ones are no name of ours.
constexpr std::size_t kMaxDisplayName = 4096;
// Comparison data beyond this size are not taken from a moniker.
constexpr ULONG kMaxComparison = 2 * (kMaxDisplayName + 64);

// Folding goes character by character, so the length stays the same. Names compare without regard
// to case only because every key built from a name passes through here; a key built without it
// would not match.
std::wstring Upper(std::wstring text) {
    for (auto& c : text) {
        c = static_cast<wchar_t>(std::towupper(static_cast<wint_t>(c)));
    }
    return text;
}

// Appends the bytes as they lie in memory, without length or separator; the caller's order of
// calls is the layout of the key.
void AppendBytes(std::vector<BYTE>& out, const void* p, std::size_t n) {
    const auto* b = static_cast<const BYTE*>(p);
    out.insert(out.end(), b, b + n);
}

// A snapshot of a list of monikers with its own position. Entries registered or revoked after it
// was made do not show in it, and the monikers stay alive as long as it does.
class MonikerEnum final : public ComObject<IEnumMoniker> {
public:
    // Takes a reference of its own on each moniker and leaves the caller's untouched, so
    // EnumRunning must still release those it collected.
    explicit MonikerEnum(std::vector<IMoniker*> items, std::size_t at = 0)
        : m_items(std::move(items)), m_at(at) {
        for (auto* m : m_items) {
            m->AddRef();
        }
    }
    HRESULT Next(ULONG celt, IMoniker** rgelt, ULONG* pceltFetched) override {
        // Without the count pointer only one item at a time may be asked for, since then the
        // return code alone tells whether it was delivered.
        if (!rgelt || (celt > 1 && !pceltFetched)) {
            return E_INVALIDARG;
        }
        // With three items, the position at 2 and two asked for, one is handed out, the count is 1
        // and the result S_FALSE. Each item handed out carries a reference that the caller
        // releases.
        ULONG n = 0;
        while (n < celt && m_at < m_items.size()) {
            rgelt[n] = m_items[m_at++];
            rgelt[n]->AddRef();
            ++n;
        }
        if (pceltFetched) {
            *pceltFetched = n;
        }
        return n == celt ? S_OK : S_FALSE;
    }
    HRESULT Skip(ULONG celt) override {
        // The step is cut to what is left, so the position cannot pass the end: with one item
        // left, skipping five moves by one and returns S_FALSE.
        const std::size_t left = m_items.size() - m_at;
        m_at += std::min<std::size_t>(left, celt);
        return celt <= left ? S_OK : S_FALSE;
    }
    HRESULT Reset() override { return m_at = 0, S_OK; }
    // The copy starts at the current position, not at the beginning, and takes its own references
    // through the constructor.
    HRESULT Clone(IEnumMoniker** ppenum) override {
        if (!ppenum) {
            return E_INVALIDARG;
        }
        *ppenum = new MonikerEnum(m_items, m_at);
        return S_OK;
    }

protected:
    ~MonikerEnum() override {
        for (auto* m : m_items) {
            m->Release();
        }
    }
    void* FindInterface(REFIID riid) override {
        return riid == IID_IEnumMoniker ? static_cast<IEnumMoniker*>(this) : ComObject::FindInterface(riid);
    }

private:
    std::vector<IMoniker*> m_items;
    std::size_t m_at;
};

// The key under which the table files a moniker: its comparison data, else
// its class and display name.
bool ComparisonKey(IMoniker* pmk, std::vector<BYTE>& key) {
    // Emptied first, so that after a false return the key is empty; Hash counts on this.
    key.clear();
    IROTData* data = nullptr;
    // A moniker that offers comparison data is judged by them alone. If fetching them fails it has
    // no key, and its display name is not tried instead.
    if (SUCCEEDED(pmk->QueryInterface(IID_IROTData, reinterpret_cast<void**>(&data)))) {
        // Sized for the limit at once, 2 * (4096 + 64) = 8320 bytes, so one call is enough and no
        // size has to be asked for first.
        std::vector<BYTE> buffer(kMaxComparison);
        ULONG used = 0;
        const HRESULT hr = data->GetComparisonData(buffer.data(), kMaxComparison, &used);
        data->Release();
        // The reported length comes from the moniker and is checked before it serves as the end of
        // a range in the buffer.
        if (SUCCEEDED(hr) && used <= kMaxComparison) {
            key.assign(buffer.begin(), buffer.begin() + used);
            return true;
        }
        return false;
    }
    CLSID clsid = CLSID_NULL;
    LPOLESTR name = nullptr;
    IBindCtx* pbc = nullptr;
    // This bind context serves the one GetDisplayName call and is released before its result is
    // looked at, so no later return has to drop it.
    if (FAILED(CreateBindCtx(0, &pbc))) {
        return false;
    }
    const HRESULT hr = pmk->GetDisplayName(pbc, nullptr, &name);
    pbc->Release();
    if (FAILED(hr) || !name) {
        return false;
    }
    // The class goes first and the folded name follows without its terminator, the same layout
    // SimpleMoniker::GetComparisonData produces. The result of the call is not examined; a moniker
    // that leaves the value untouched is filed under CLSID_NULL and its name.
    pmk->GetClassID(&clsid);
    AppendBytes(key, &clsid, sizeof clsid);
    const std::wstring upper = Upper(name);
    AppendBytes(key, upper.c_str(), upper.size() * sizeof(wchar_t));
    CoTaskMemFree(name);
    return true;
}

namespace ipc = win::ipc;

// Both ends must agree on these numbers: ServeTableMethods answers them, PeerEntries sends the
// first and PeerObject the second.
constexpr std::uint32_t kMethodTableEntries = 0x201;
constexpr std::uint32_t kMethodTableObject = 0x202;
// Handed to each call separately, so listing the entries of three silent processes can take three
// times this wait.
constexpr int kTableWaitMs = 5000;

// When an entry was registered: the system's monotonic clock, the same in
// every process, so that the entries of all processes keep one order.
std::uint64_t RegistrationTime() {
    timespec t{};
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    // Nanoseconds in one number, so that times compare as plain integers: 2 s and 5 ns become
    // 2000000005.
    return static_cast<std::uint64_t>(t.tv_sec) * 1000000000ull + static_cast<std::uint64_t>(t.tv_nsec);
}

// An entry of another process's table, as that process reported it.
struct PeerEntry {
    // Needed together with the cookie to find the entry again, because each process's table counts
    // its cookies from 1.
    std::uint32_t pid = 0;
    DWORD cookie = 0;
    std::uint64_t when = 0;
    CLSID clsid = CLSID_NULL;
    std::wstring name;
    std::vector<BYTE> key;
};

// The entries of every other process of the root, each process's in its order.
std::vector<PeerEntry> PeerEntries() {
    std::vector<PeerEntry> out;
    const std::vector<std::uint32_t> peers = ipc::Peers();
    // With no other process there is nothing to ask, and the test order then avoids starting to
    // serve for nothing.
    if (peers.empty() || !remote::EnsureServing()) {
        return out;
    }
    for (std::uint32_t pid : peers) {
        ipc::Bytes reply;
        std::uint32_t status = 0;
        // A process that does not answer is passed over, so callers get the entries of the others
        // instead of an error.
        if (ipc::Call(pid, kMethodTableEntries, {}, reply, status, kTableWaitMs) != ipc::CallResult::kOk) {
            continue;
        }
        ipc::Reader in(reply);
        std::uint32_t count = 0;
        // The size given for one entry is 36 bytes: 4 for the cookie, 8 for the time, 16 for the
        // class, and 8 more for the name and the key.
        if (!in.Count(count, 4 + 8 + 16 + 8)) {
            continue;
        }
        for (std::uint32_t i = 0; i < count; ++i) {
            PeerEntry e;
            e.pid = pid;
            std::uint32_t cookie = 0;
            ipc::Bytes key;
            // The fields are read in exactly the order WriteEntries writes them, and the first
            // failed read stops the rest. A change to one side needs the same change in the other.
            bool ok = in.U32(cookie) && in.U64(e.when) && in.U32(e.clsid.Data1) && in.U16(e.clsid.Data2) &&
                      in.U16(e.clsid.Data3);
            for (BYTE& b : e.clsid.Data4) {
                ok = ok && in.U8(b);
            }
            // The key is held to the same limit as one made in this process; a longer one could
            // not match any local key.
            ok = ok && in.Text(e.name) && in.Blob(key) && key.size() <= kMaxComparison;
            // After a bad entry the position of the next one is unknown, so the rest of this
            // process's list is dropped. Entries already read are kept.
            if (!ok) {
                break;
            }
            e.cookie = cookie;
            e.key.assign(key.begin(), key.end());
            out.push_back(std::move(e));
        }
    }
    return out;
}

// A moniker of another process's table, by value: its class, display name
// and comparison data; nothing else of it crosses.
class PeerMoniker final : public ComObject<IMoniker, IROTData> {
public:
    // Holds the entry itself and no tie to the process it came from, so the name and the key stay
    // readable after that process has ended.
    explicit PeerMoniker(PeerEntry entry) : m_entry(std::move(entry)) {}

    HRESULT GetClassID(CLSID* pClassID) override {
        if (!pClassID) {
            return E_POINTER;
        }
        *pClassID = m_entry.clsid;
        return S_OK;
    }
    HRESULT IsDirty() override { return E_NOTIMPL; }
    HRESULT Load(IStream*) override { return E_NOTIMPL; }
    HRESULT Save(IStream*, BOOL) override { return E_NOTIMPL; }
    HRESULT GetSizeMax(ULARGE_INTEGER*) override { return E_NOTIMPL; }
    // Binding does not reach the other process. The object is got by passing this moniker to
    // GetObject of the table, which finds the entry again by its key.
    HRESULT BindToObject(IBindCtx*, IMoniker*, REFIID, void** ppv) override { return Out(ppv); }
    HRESULT BindToStorage(IBindCtx*, IMoniker*, REFIID, void** ppv) override { return Out(ppv); }
    HRESULT Reduce(IBindCtx*, DWORD, IMoniker**, IMoniker** ppmkReduced) override { return Out(ppmkReduced); }
    HRESULT ComposeWith(IMoniker*, BOOL, IMoniker** ppmk) override { return Out(ppmk); }
    HRESULT Enum(BOOL, IEnumMoniker** ppenum) override { return Out(ppenum); }
    HRESULT IsEqual(IMoniker*) override { return E_NOTIMPL; }
    HRESULT Hash(DWORD*) override { return E_NOTIMPL; }
    HRESULT IsRunning(IBindCtx*, IMoniker*, IMoniker*) override { return E_NOTIMPL; }
    HRESULT GetTimeOfLastChange(IBindCtx*, IMoniker*, FILETIME*) override { return E_NOTIMPL; }
    HRESULT Inverse(IMoniker** ppmk) override { return Out(ppmk); }
    HRESULT CommonPrefixWith(IMoniker*, IMoniker** ppmk) override { return Out(ppmk); }
    HRESULT RelativePathTo(IMoniker*, IMoniker** ppmk) override { return Out(ppmk); }
    HRESULT GetDisplayName(IBindCtx*, IMoniker*, LPOLESTR* ppszDisplayName) override {
        if (!ppszDisplayName) {
            return E_POINTER;
        }
        // Counts the terminator too: a name of 5 characters takes room for 6. The memory comes
        // from the task allocator because the caller frees it with CoTaskMemFree.
        const std::size_t bytes = (m_entry.name.size() + 1) * sizeof(wchar_t);
        *ppszDisplayName = static_cast<LPOLESTR>(CoTaskMemAlloc(bytes));
        if (!*ppszDisplayName) {
            return E_OUTOFMEMORY;
        }
        std::memcpy(*ppszDisplayName, m_entry.name.c_str(), bytes);
        return S_OK;
    }
    HRESULT ParseDisplayName(IBindCtx*, IMoniker*, LPOLESTR, ULONG* pchEaten, IMoniker** ppmkOut) override {
        if (pchEaten) {
            *pchEaten = 0;
        }
        return Out(ppmkOut);
    }
    HRESULT IsSystemMoniker(DWORD* pdwMksys) override {
        if (!pdwMksys) {
            return E_POINTER;
        }
        *pdwMksys = MKSYS_NONE;
        return S_FALSE;
    }
    // Gives back the key just as the other process sent it, so ComparisonKey yields the same bytes
    // for this moniker as for the original, and lookups by it match. If the buffer is too small
    // the reported size stays 0.
    HRESULT GetComparisonData(BYTE* pbData, ULONG cbMax, ULONG* pcbData) override {
        if (!pbData || !pcbData) {
            return E_INVALIDARG;
        }
        *pcbData = 0;
        if (m_entry.key.size() > cbMax) {
            return E_OUTOFMEMORY;
        }
        std::memcpy(pbData, m_entry.key.data(), m_entry.key.size());
        *pcbData = static_cast<ULONG>(m_entry.key.size());
        return S_OK;
    }

protected:
    void* FindInterface(REFIID riid) override {
        // IMoniker extends IPersistStream, which extends IPersist, so one pointer answers for all
        // three.
        if (riid == IID_IMoniker || riid == IID_IPersistStream || riid == IID_IPersist) {
            return static_cast<IMoniker*>(this);
        }
        if (riid == IID_IROTData) {
            return static_cast<IROTData*>(this);
        }
        return ComObject::FindInterface(riid);
    }

private:
    // Common answer of the methods without an implementation: the out pointer, when given, is
    // nulled so that the caller is not left with an old value.
    template <class T> static HRESULT Out(T** p) {
        if (p) {
            *p = nullptr;
        }
        return E_NOTIMPL;
    }

    PeerEntry m_entry;
};

// The object of another process's entry, as a proxy; MK_E_UNAVAILABLE when
// that entry or its process has gone.
HRESULT PeerObject(const PeerEntry& e, IUnknown** ppunk) {
    ipc::Writer w;
    w.U32(e.cookie);
    ipc::Bytes reply;
    std::uint32_t status = 0;
    // Two things must hold: the call itself went through, and the other side reported S_OK. Its
    // handler reports an unknown cookie through the status, not by failing the call.
    if (ipc::Call(e.pid, kMethodTableObject, w.bytes(), reply, status, kTableWaitMs) !=
            ipc::CallResult::kOk ||
        static_cast<HRESULT>(status) != S_OK) {
        return MK_E_UNAVAILABLE;
    }
    ipc::Reader in(reply);
    IUnknown* object = nullptr;
    // The result is stored only after a complete success. GetObject relies on this: its out
    // pointer is still null when it goes on to the next entry.
    if (!remote::ReadObject(in, e.pid, &object) || !object) {
        return MK_E_UNAVAILABLE;
    }
    *ppunk = object;
    return S_OK;
}

// Declared ahead because Register calls it, while its body needs the complete table class and
// g_table.
void ServeTableMethods();

// The table of this process. Its own entries are kept in the order they were registered and are
// searched first; those of other processes are not stored but asked for anew in each call that
// needs them.
class RunningObjectTable final : public ComObject<IRunningObjectTable> {
public:
    HRESULT Register(DWORD grfFlags, IUnknown* punkObject, IMoniker* pmkObjectName,
                     DWORD* pdwRegister) override {
        if (!pdwRegister) {
            return E_INVALIDARG;
        }
        *pdwRegister = 0;
        // Flags other than these two are refused, not ignored.
        if (!punkObject || !pmkObjectName ||
            (grfFlags & ~(ROTFLAGS_REGISTRATIONKEEPSALIVE | ROTFLAGS_ALLOWANYCLIENT))) {
            return E_INVALIDARG;
        }
        Entry entry;
        // The key is made before any reference is taken, so a moniker that yields none can be
        // turned away without cleaning up.
        if (!ComparisonKey(pmkObjectName, entry.key)) {
            return E_INVALIDARG;
        }
        // What other processes see of it: class, display name, comparison data.
        pmkObjectName->GetClassID(&entry.clsid);
        // A failure here is tolerated. A moniker with comparison data but no display name is still
        // registered, and other processes see it with an empty name.
        IBindCtx* pbc = nullptr;
        if (SUCCEEDED(CreateBindCtx(0, &pbc))) {
            LPOLESTR name = nullptr;
            if (SUCCEEDED(pmkObjectName->GetDisplayName(pbc, nullptr, &name)) && name) {
                entry.name = name;
                CoTaskMemFree(name);
            }
            pbc->Release();
        }
        entry.when = RegistrationTime();
        // A process starts to answer for its table when it registers something. If serving cannot
        // be started, the registration still holds within this process.
        if (remote::EnsureServing()) {
            ServeTableMethods();
        }
        // Must come before the entry is added, or it would find itself. Duplicates are accepted: a
        // second registration under one key gets its own cookie and the result
        // MK_S_MONIKERALREADYREGISTERED, while lookups keep finding the first until that is
        // revoked.
        const bool already = Find(entry.key) != m_entries.end();
        entry.cookie = m_nextCookie++;
        entry.object = punkObject;
        entry.moniker = pmkObjectName;
        // One reference on each belongs to the entry until Revoke or RevokeAll gives it back.
        // Entry has no destructor that releases, so moving entries about in the vector leaves the
        // counts alone.
        punkObject->AddRef();
        pmkObjectName->AddRef();
        m_entries.push_back(std::move(entry));
        *pdwRegister = m_entries.back().cookie;
        return already ? MK_S_MONIKERALREADYREGISTERED : S_OK;
    }
    HRESULT Revoke(DWORD dwRegister) override {
        auto it = std::find_if(m_entries.begin(), m_entries.end(),
                               [&](const Entry& e) { return e.cookie == dwRegister; });
        if (it == m_entries.end()) {
            return E_INVALIDARG;
        }
        // The entry leaves the table before anything is released. A last Release runs the object's
        // destructor, which may call back into this table and would make the iterator invalid.
        Entry entry = std::move(*it);
        m_entries.erase(it);
        entry.object->Release();
        entry.moniker->Release();
        return S_OK;
    }
    HRESULT IsRunning(IMoniker* pmkObjectName) override {
        std::vector<BYTE> key;
        if (!pmkObjectName || !ComparisonKey(pmkObjectName, key)) {
            // A moniker without a key cannot have been registered, so it counts as not running;
            // only a null pointer is an error.
            return pmkObjectName ? S_FALSE : E_INVALIDARG;
        }
        // A local match settles the question without a call to any other process.
        if (Find(key) != m_entries.end()) {
            return S_OK;
        }
        for (const PeerEntry& e : PeerEntries()) {
            if (e.key == key) {
                return S_OK;
            }
        }
        return S_FALSE;
    }
    HRESULT GetObject(IMoniker* pmkObjectName, IUnknown** ppunkObject) override {
        if (!ppunkObject) {
            return E_INVALIDARG;
        }
        *ppunkObject = nullptr;
        std::vector<BYTE> key;
        if (!pmkObjectName) {
            return E_INVALIDARG;
        }
        if (!ComparisonKey(pmkObjectName, key)) {
            return MK_E_UNAVAILABLE;
        }
        // An entry of this process wins even when another process registered the same key earlier.
        auto it = Find(key);
        if (it != m_entries.end()) {
            *ppunkObject = it->object;
            it->object->AddRef();
            return S_OK;
        }
        // The first registration of the other processes, by time.
        std::vector<PeerEntry> peers = PeerEntries();
        // Entries arrive grouped by process, and sorting merges them: times 10 and 30 from one and
        // 20 from another become 10, 20, 30. For equal times the stable sort keeps the order of
        // arrival.
        std::stable_sort(peers.begin(), peers.end(),
                         [](const PeerEntry& a, const PeerEntry& b) { return a.when < b.when; });
        for (const PeerEntry& e : peers) {
            // An entry can vanish between the listing and this request. Then the next one with the
            // same key is tried, and only when none is left does the lookup fail.
            if (e.key == key && PeerObject(e, ppunkObject) == S_OK) {
                return S_OK;
            }
        }
        return MK_E_UNAVAILABLE;
    }
    HRESULT NoteChangeTime(DWORD dwRegister, FILETIME* pfiletime) override {
        // Cookies are looked up in this process's table only, so the change time of an entry
        // elsewhere cannot be set from here.
        auto it = std::find_if(m_entries.begin(), m_entries.end(),
                               [&](const Entry& e) { return e.cookie == dwRegister; });
        if (it == m_entries.end() || !pfiletime) {
            return E_INVALIDARG;
        }
        it->changed = *pfiletime;
        return S_OK;
    }
    HRESULT GetTimeOfLastChange(IMoniker* pmkObjectName, FILETIME* pfiletime) override {
        std::vector<BYTE> key;
        if (!pmkObjectName || !pfiletime) {
            return E_INVALIDARG;
        }
        if (!ComparisonKey(pmkObjectName, key)) {
            return MK_E_UNAVAILABLE;
        }
        // Change times are not sent between processes, so a moniker registered only elsewhere
        // gives MK_E_UNAVAILABLE. An entry whose time was never noted gives zero.
        auto it = Find(key);
        if (it == m_entries.end()) {
            return MK_E_UNAVAILABLE;
        }
        *pfiletime = it->changed;
        return S_OK;
    }
    HRESULT EnumRunning(IEnumMoniker** ppenumMoniker) override {
        if (!ppenumMoniker) {
            return E_INVALIDARG;
        }
        // This process's entries and those of the others, in the order they were registered.
        std::vector<std::pair<std::uint64_t, IMoniker*>> all;
        // Each pointer collected here stands for one reference: added for the local monikers, the
        // one from creation for each PeerMoniker.
        for (auto& e : m_entries) {
            e.moniker->AddRef();
            all.emplace_back(e.when, e.moniker);
        }
        for (PeerEntry& e : PeerEntries()) {
            const std::uint64_t when = e.when;
            all.emplace_back(when, new PeerMoniker(std::move(e)));
        }
        std::stable_sort(all.begin(), all.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        std::vector<IMoniker*> monikers;
        for (auto& [when, m] : all) {
            monikers.push_back(m);
        }
        *ppenumMoniker = new MonikerEnum(monikers);
        // The enumerator has taken its own references by now, so those collected above are given
        // back. Doing this before it is built could destroy the peer monikers.
        for (IMoniker* m : monikers) {
            m->Release();
        }
        return S_OK;
    }

    // This process's entries for another process.
    void WriteEntries(ipc::Writer& out) const {
        // The count comes first, then for each entry the cookie, time, class, name and key, as
        // PeerEntries reads them. The object is not sent here; it is asked for later by cookie.
        out.U32(static_cast<std::uint32_t>(m_entries.size()));
        for (const Entry& e : m_entries) {
            out.U32(e.cookie);
            out.U64(e.when);
            out.U32(e.clsid.Data1);
            out.U16(e.clsid.Data2);
            out.U16(e.clsid.Data3);
            for (BYTE b : e.clsid.Data4) {
                out.U8(b);
            }
            out.Text(e.name);
            out.Blob(e.key);
        }
    }

    // Returns the table's own pointer without adding a reference, so it may be used only while the
    // entry is still in the table.
    IUnknown* ObjectOf(DWORD cookie) const {
        for (const Entry& e : m_entries) {
            if (e.cookie == cookie) {
                return e.object;
            }
        }
        return nullptr;
    }

    // Revokes every entry (the last CoUninitialize).
    void RevokeAll() {
        // The entries are moved out first, so a call back into the table during a Release finds it
        // empty and does not disturb this loop.
        std::vector<Entry> entries;
        entries.swap(m_entries);
        for (auto& e : entries) {
            e.object->Release();
            e.moniker->Release();
        }
    }

protected:
    void* FindInterface(REFIID riid) override {
        return riid == IID_IRunningObjectTable ? static_cast<IRunningObjectTable*>(this)
                                               : ComObject::FindInterface(riid);
    }

private:
    struct Entry {
        DWORD cookie = 0;
        IUnknown* object = nullptr;
        IMoniker* moniker = nullptr;
        std::vector<BYTE> key;
        // Stays zero until NoteChangeTime is called for the entry.
        FILETIME changed{0, 0};
        std::uint64_t when = 0;
        CLSID clsid = CLSID_NULL;
        std::wstring name;
    };
    // Keys match only when length and all bytes agree. New entries are appended, so the first
    // match is the earliest registration still present.
    std::vector<Entry>::iterator Find(const std::vector<BYTE>& key) {
        return std::find_if(m_entries.begin(), m_entries.end(), [&](const Entry& e) { return e.key == key; });
    }

    std::vector<Entry> m_entries;
    // Starts at 1 because Register writes 0 to the caller's cookie before it has succeeded.
    DWORD m_nextCookie = 1;
};

// Created on first use by GetRunningObjectTable. The pointer owns one reference, which
// DropRunningObjects gives back; users of the table hold further ones.
RunningObjectTable* g_table = nullptr;

// The handlers keep no table pointer but read g_table at each request, because the table can be
// dropped and a new one created while they stay registered.
void ServeTableMethods() {
    ipc::Serve(kMethodTableEntries,
               [](const ipc::Incoming&, ipc::Reader& in, ipc::Writer& out, std::uint32_t&) {
                   // The listing request carries no data; one with extra bytes is refused by
                   // returning false.
                   if (!in.atEnd()) {
                       return false;
                   }
                   if (g_table) {
                       g_table->WriteEntries(out);
                   } else {
                       // A process without a table answers with a count of 0, which the asker
                       // reads as an empty list and not as a failure.
                       out.U32(0);
                   }
                   return true;
               });
    ipc::Serve(kMethodTableObject,
               [](const ipc::Incoming& call, ipc::Reader& in, ipc::Writer& out, std::uint32_t& status) {
                   std::uint32_t cookie = 0;
                   if (!in.U32(cookie) || !in.atEnd()) {
                       return false;
                   }
                   IUnknown* object = g_table ? g_table->ObjectOf(cookie) : nullptr;
                   if (!object) {
                       // The request itself was well formed, so the handler returns true and the
                       // failure travels in the status, where PeerObject looks for it.
                       status = static_cast<std::uint32_t>(MK_E_UNAVAILABLE);
                       return true;
                   }
                   // The asking process's number is passed along, since the object is written for
                   // that process.
                   remote::WriteObject(out, object, call.peerPid);
                   return true;
               });
}

// Keeps objects alive for the length of a binding: a list of bound objects and a map of objects
// under names. Both hold references, which the destructor gives back.
class BindCtx final : public ComObject<IBindCtx> {
public:
    HRESULT RegisterObjectBound(IUnknown* punk) override {
        if (!punk) {
            return E_INVALIDARG;
        }
        // There is no check for duplicates: an object registered twice is listed twice and has to
        // be revoked twice.
        punk->AddRef();
        m_bound.push_back(punk);
        return S_OK;
    }
    HRESULT RevokeObjectBound(IUnknown* punk) override {
        // Compares plain pointers, so an object must be revoked through the same interface pointer
        // it was registered with.
        auto it = std::find(m_bound.begin(), m_bound.end(), punk);
        if (it == m_bound.end()) {
            return MK_E_NOTBINDABLE;
        }
        m_bound.erase(it);
        punk->Release();
        return S_OK;
    }
    HRESULT ReleaseBoundObjects() override {
        std::vector<IUnknown*> bound;
        // Emptied before the releases, so an object that registers or revokes something here while
        // being destroyed does not upset the loop.
        bound.swap(m_bound);
        for (auto* p : bound) {
            p->Release();
        }
        return S_OK;
    }
    HRESULT SetBindOptions(BIND_OPTS* pbindopts) override {
        // A longer structure, with fields after the basic ones, is accepted too.
        if (!pbindopts || pbindopts->cbStruct < sizeof(BIND_OPTS)) {
            return E_INVALIDARG;
        }
        m_options = *pbindopts;
        // Only the basic part was copied, so the stored size is set to match it and not the size
        // the caller gave.
        m_options.cbStruct = sizeof(BIND_OPTS);
        return S_OK;
    }
    HRESULT GetBindOptions(BIND_OPTS* pbindopts) override {
        if (!pbindopts || pbindopts->cbStruct < sizeof(BIND_OPTS)) {
            return E_INVALIDARG;
        }
        *pbindopts = m_options;
        return S_OK;
    }
    HRESULT GetRunningObjectTable(IRunningObjectTable** pprot) override {
        // The leading :: is needed: without it the name would mean this method, which hides the
        // global function.
        return ::GetRunningObjectTable(0, pprot);
    }
    HRESULT RegisterObjectParam(LPOLESTR pszKey, IUnknown* punk) override {
        if (!pszKey || !punk) {
            return E_INVALIDARG;
        }
        // The new object is referenced before the old one is released, so storing the same object
        // again under its key cannot destroy it in between.
        punk->AddRef();
        // For a new key the map creates a null slot, hence the test before the release. Keys are
        // compared with regard to case.
        IUnknown*& slot = m_params[pszKey];
        if (slot) {
            slot->Release();
        }
        slot = punk;
        return S_OK;
    }
    HRESULT GetObjectParam(LPOLESTR pszKey, IUnknown** ppunk) override {
        if (!pszKey || !ppunk) {
            return E_INVALIDARG;
        }
        auto it = m_params.find(pszKey);
        *ppunk = it == m_params.end() ? nullptr : it->second;
        if (!*ppunk) {
            return E_FAIL;
        }
        (*ppunk)->AddRef();
        return S_OK;
    }
    HRESULT EnumObjectParam(IEnumString** ppenum) override {
        if (ppenum) {
            *ppenum = nullptr;
        }
        return E_NOTIMPL;
    }
    HRESULT RevokeObjectParam(LPOLESTR pszKey) override {
        // A null key is treated like an unknown one and gives S_FALSE, not an error.
        auto it = pszKey ? m_params.find(pszKey) : m_params.end();
        if (it == m_params.end()) {
            return S_FALSE;
        }
        it->second->Release();
        m_params.erase(it);
        return S_OK;
    }

protected:
    ~BindCtx() override {
        ReleaseBoundObjects();
        for (auto& p : m_params) {
            p.second->Release();
        }
    }
    void* FindInterface(REFIID riid) override {
        return riid == IID_IBindCtx ? static_cast<IBindCtx*>(this) : ComObject::FindInterface(riid);
    }

private:
    std::vector<IUnknown*> m_bound;
    std::map<std::wstring, IUnknown*> m_params;
    BIND_OPTS m_options{sizeof(BIND_OPTS), 0, STGM_READWRITE, 0};
};

// What item and class monikers share: the persistence, comparison and
// navigation methods that are not needed.
class SimpleMoniker : public ComObject<IMoniker, IROTData> {
public:
    // These monikers do not change after construction, so there is never anything to save.
    HRESULT IsDirty() override { return S_FALSE; }
    HRESULT Load(IStream*) override { return E_NOTIMPL; }
    HRESULT Save(IStream*, BOOL) override { return E_NOTIMPL; }
    HRESULT GetSizeMax(ULARGE_INTEGER*) override { return E_NOTIMPL; }
    HRESULT BindToStorage(IBindCtx*, IMoniker*, REFIID, void** ppvObj) override {
        if (ppvObj) {
            *ppvObj = nullptr;
        }
        return E_NOTIMPL;
    }
    // There is no simpler form, so the moniker hands out itself with a new reference, and the
    // special success code tells the caller to stop reducing.
    HRESULT Reduce(IBindCtx*, DWORD, IMoniker** ppmkToLeft, IMoniker** ppmkReduced) override {
        if (!ppmkReduced) {
            return E_POINTER;
        }
        if (ppmkToLeft) {
            *ppmkToLeft = nullptr;
        }
        AddRef();
        *ppmkReduced = this;
        return MK_S_REDUCED_TO_SELF;
    }
    HRESULT ComposeWith(IMoniker*, BOOL, IMoniker** ppmkComposite) override {
        if (ppmkComposite) {
            *ppmkComposite = nullptr;
        }
        return E_NOTIMPL;
    }
    // Success with a null enumerator is the answer for a moniker that is not made of parts.
    HRESULT Enum(BOOL, IEnumMoniker** ppenumMoniker) override {
        if (!ppenumMoniker) {
            return E_POINTER;
        }
        *ppenumMoniker = nullptr;
        return S_OK;
    }
    HRESULT IsEqual(IMoniker* other) override {
        if (!other) {
            return E_INVALIDARG;
        }
        std::vector<BYTE> a;
        std::vector<BYTE> b;
        // A moniker without a key equals nothing; otherwise two failures would compare as two
        // equal empty keys.
        if (!ComparisonKey(this, a) || !ComparisonKey(other, b)) {
            return S_FALSE;
        }
        return a == b ? S_OK : S_FALSE;
    }
    HRESULT Hash(DWORD* pdwHash) override {
        if (!pdwHash) {
            return E_POINTER;
        }
        std::vector<BYTE> key;
        // The result can be ignored, since a failure leaves the key empty and the hash is then
        // just the starting value.
        ComparisonKey(this, key);
        // The 32-bit FNV-1a hash over the key, with the multiplication wrapping round. It uses the
        // same bytes as IsEqual, so equal monikers hash alike.
        DWORD h = 2166136261u;
        for (BYTE b : key) {
            h = (h ^ b) * 16777619u;
        }
        *pdwHash = h;
        return S_OK;
    }
    HRESULT IsRunning(IBindCtx* pbc, IMoniker* pmkToLeft, IMoniker* pmkNewlyRunning) override {
        // When the caller names the moniker that has just started running, the only question is
        // whether it is this one, and the table is not asked.
        if (pmkNewlyRunning) {
            return IsEqual(pmkNewlyRunning);
        }
        (void)pmkToLeft;
        IRunningObjectTable* rot = nullptr;
        const HRESULT hr = pbc ? pbc->GetRunningObjectTable(&rot) : ::GetRunningObjectTable(0, &rot);
        if (FAILED(hr)) {
            return hr;
        }
        const HRESULT running = rot->IsRunning(this);
        rot->Release();
        return running;
    }
    HRESULT GetTimeOfLastChange(IBindCtx*, IMoniker*, FILETIME*) override { return MK_E_UNAVAILABLE; }
    HRESULT Inverse(IMoniker** ppmk) override {
        if (ppmk) {
            *ppmk = nullptr;
        }
        return E_NOTIMPL;
    }
    HRESULT CommonPrefixWith(IMoniker*, IMoniker** ppmkPrefix) override {
        if (ppmkPrefix) {
            *ppmkPrefix = nullptr;
        }
        return E_NOTIMPL;
    }
    HRESULT RelativePathTo(IMoniker*, IMoniker** ppmkRelPath) override {
        if (ppmkRelPath) {
            *ppmkRelPath = nullptr;
        }
        return E_NOTIMPL;
    }
    HRESULT GetDisplayName(IBindCtx*, IMoniker*, LPOLESTR* ppszDisplayName) override {
        if (!ppszDisplayName) {
            return E_POINTER;
        }
        *ppszDisplayName = TaskString(DisplayName());
        // TaskString gives null when the copy could not be allocated.
        return *ppszDisplayName ? S_OK : E_OUTOFMEMORY;
    }
    HRESULT ParseDisplayName(IBindCtx*, IMoniker*, LPOLESTR, ULONG* pchEaten, IMoniker** ppmkOut) override {
        if (pchEaten) {
            *pchEaten = 0;
        }
        if (ppmkOut) {
            *ppmkOut = nullptr;
        }
        return MK_E_SYNTAX;
    }
    HRESULT GetComparisonData(BYTE* pbData, ULONG cbMax, ULONG* pcbData) override {
        if (!pbData || !pcbData) {
            return E_INVALIDARG;
        }
        // The class in front keeps an item and a class moniker with the same text apart. An item
        // "abc" with delimiter "!" yields the class bytes followed by "!ABC".
        CLSID clsid = CLSID_NULL;
        GetClassID(&clsid);
        std::vector<BYTE> key;
        AppendBytes(key, &clsid, sizeof clsid);
        const std::wstring upper = Upper(DisplayName());
        AppendBytes(key, upper.c_str(), upper.size() * sizeof(wchar_t));
        *pcbData = static_cast<ULONG>(key.size());
        // The size has been stored before this test, so a caller whose buffer is too small learns
        // how much is needed.
        if (key.size() > cbMax) {
            return E_OUTOFMEMORY;
        }
        std::memcpy(pbData, key.data(), key.size());
        return S_OK;
    }

protected:
    // This text is more than a label: equality, hash and table lookups all derive from it, also
    // between processes. Changing its form changes which monikers match.
    virtual std::wstring DisplayName() const = 0;

    // The running object table's entry for this moniker as riid, if any.
    HRESULT FromTable(IBindCtx* pbc, REFIID riid, void** ppv) {
        IRunningObjectTable* rot = nullptr;
        HRESULT hr = pbc ? pbc->GetRunningObjectTable(&rot) : ::GetRunningObjectTable(0, &rot);
        if (FAILED(hr)) {
            return hr;
        }
        IUnknown* object = nullptr;
        hr = rot->GetObject(this, &object);
        rot->Release();
        if (FAILED(hr)) {
            return hr;
        }
        // The table's reference is dropped whether or not the object has the interface; on success
        // the caller holds the one from QueryInterface.
        hr = object->QueryInterface(riid, ppv);
        object->Release();
        return hr;
    }

    void* FindInterface(REFIID riid) override {
        if (riid == IID_IMoniker || riid == IID_IPersistStream || riid == IID_IPersist) {
            return static_cast<IMoniker*>(this);
        }
        if (riid == IID_IROTData) {
            return static_cast<IROTData*>(this);
        }
        return ComObject::FindInterface(riid);
    }
};

// Delimiter and item are only ever used joined, so "!" with "a" and an empty delimiter with "!a"
// make equal monikers.
class ItemMoniker final : public SimpleMoniker {
public:
    ItemMoniker(std::wstring delimiter, std::wstring item)
        : m_delimiter(std::move(delimiter)), m_item(std::move(item)) {}

    HRESULT GetClassID(CLSID* pClassID) override {
        return pClassID ? (*pClassID = CLSID_ItemMoniker, S_OK) : E_INVALIDARG;
    }
    HRESULT IsSystemMoniker(DWORD* pdwMksys) override {
        return pdwMksys ? (*pdwMksys = MKSYS_ITEMMONIKER, S_OK) : E_POINTER;
    }
    // Only a running item is bound here: there is no container to the left.
    HRESULT BindToObject(IBindCtx* pbc, IMoniker*, REFIID riidResult, void** ppvResult) override {
        if (!ppvResult) {
            return E_POINTER;
        }
        *ppvResult = nullptr;
        const HRESULT hr = FromTable(pbc, riidResult, ppvResult);
        // The table's answer for a missing entry becomes the one for a missing object. Other
        // failures, such as an interface the object does not have, pass unchanged.
        return hr == MK_E_UNAVAILABLE ? MK_E_NOOBJECT : hr;
    }

protected:
    std::wstring DisplayName() const override { return m_delimiter + m_item; }

private:
    std::wstring m_delimiter;
    std::wstring m_item;
};

// Unlike an item moniker it does not look in the running object table when bound.
class ClassMoniker final : public SimpleMoniker {
public:
    explicit ClassMoniker(const CLSID& clsid) : m_clsid(clsid) {}

    HRESULT GetClassID(CLSID* pClassID) override {
        return pClassID ? (*pClassID = CLSID_ClassMoniker, S_OK) : E_INVALIDARG;
    }
    HRESULT IsSystemMoniker(DWORD* pdwMksys) override {
        return pdwMksys ? (*pdwMksys = MKSYS_CLASSMONIKER, S_OK) : E_POINTER;
    }
    HRESULT BindToObject(IBindCtx*, IMoniker*, REFIID riidResult, void** ppvResult) override {
        if (!ppvResult) {
            return E_POINTER;
        }
        // The result is the class object itself, not an instance made by it.
        return CoGetClassObject(m_clsid, CLSCTX_ALL, nullptr, riidResult, ppvResult);
    }

protected:
    std::wstring DisplayName() const override {
        const std::wstring text = win::GuidText(m_clsid);
        // The first and last characters of the GUID text are cut off. The outcome is a form that
        // MkParseDisplayName takes back whole: 6 + 36 + 1 = 43 characters.
        return L"clsid:" + text.substr(1, text.size() - 2) + L":";
    }

private:
    CLSID m_clsid;
};

bool StartsNoCase(std::wstring_view text, std::wstring_view prefix) {
    if (text.size() < prefix.size()) {
        return false;
    }
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (std::towlower(static_cast<wint_t>(text[i])) != std::towlower(static_cast<wint_t>(prefix[i]))) {
            return false;
        }
    }
    return true;
}

// Plain ranges instead of the library's character tests keep the answer independent of the locale.
// The scan for a ProgID ends at the first other character, such as a colon.
bool ProgIdChar(wchar_t c) {
    return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9') || c == L'.' ||
           c == L'_' || c == L'-';
}

} // namespace

void DropRunningObjects() {
    if (g_table) {
        RunningObjectTable* table = g_table;
        // Cleared before the releases, so an object that asks for the table while it is destroyed
        // does not get the one being emptied.
        g_table = nullptr;
        // Others may still hold references to the table, so releasing it would not be enough to
        // free the entries; such holders are left with an empty table.
        table->RevokeAll();
        static_cast<IRunningObjectTable*>(table)->Release();
    }
}

} // namespace com

HRESULT CreateBindCtx(DWORD reserved, LPBC* ppbc) {
    if (!ppbc) {
        return E_INVALIDARG;
    }
    *ppbc = nullptr;
    if (reserved != 0) {
        return E_INVALIDARG;
    }
    *ppbc = new com::BindCtx;
    return S_OK;
}

HRESULT GetRunningObjectTable(DWORD, IRunningObjectTable** pprot) {
    if (!pprot) {
        return E_INVALIDARG;
    }
    *pprot = nullptr;
    // The table is not handed out or created unless COM is initialized in this process, which
    // keeps its life within the span that DropRunningObjects closes.
    if (com::InitCount() == 0) {
        return CO_E_NOTINITIALIZED;
    }
    if (!com::g_table) {
        com::g_table = new com::RunningObjectTable;
    }
    *pprot = com::g_table;
    (*pprot)->AddRef();
    return S_OK;
}

// A missing delimiter counts as an empty one, but a missing item is an error.
HRESULT CreateItemMoniker(LPCOLESTR lpszDelim, LPCOLESTR lpszItem, LPMONIKER* ppmk) {
    if (!ppmk) {
        return E_INVALIDARG;
    }
    *ppmk = nullptr;
    if (!lpszItem) {
        return E_INVALIDARG;
    }
    *ppmk = new com::ItemMoniker(lpszDelim ? lpszDelim : L"", lpszItem);
    return S_OK;
}

HRESULT CreateClassMoniker(REFCLSID rclsid, LPMONIKER* ppmk) {
    if (!ppmk) {
        return E_INVALIDARG;
    }
    *ppmk = new com::ClassMoniker(rclsid);
    return S_OK;
}

HRESULT MkParseDisplayName(LPBC pbc, LPCOLESTR szUserName, ULONG* pchEaten, LPMONIKER* ppmk) {
    // Both results are cleared as soon as their pointers are known to be valid, so each later
    // failure leaves 0 and null behind.
    if (!pchEaten || !ppmk) {
        return E_INVALIDARG;
    }
    *pchEaten = 0;
    *ppmk = nullptr;
    if (!pbc || !szUserName) {
        return E_INVALIDARG;
    }
    const std::wstring_view text(szUserName);
    if (text.empty() || text.size() > com::kMaxDisplayName) {
        return MK_E_SYNTAX;
    }
    if (com::StartsNoCase(text, L"clsid:")) {
        // 6 is the length of "clsid:". At least 36 characters must follow, the length of a GUID
        // without braces.
        const std::wstring_view rest = text.substr(6);
        if (rest.size() < 36) {
            return MK_E_SYNTAX;
        }
        auto clsid = win::ParseGuid(rest.substr(0, 36));
        if (!clsid) {
            return MK_E_SYNTAX;
        }
        // A colon right after the GUID is optional and counted when present, giving 43 instead of
        // 42. Text beyond it is not an error; the caller sees from the count that some is left.
        const ULONG eaten = 6 + 36 + (rest.size() > 36 && rest[36] == L':' ? 1 : 0);
        const HRESULT hr = CreateClassMoniker(*clsid, ppmk);
        if (SUCCEEDED(hr)) {
            *pchEaten = eaten;
        }
        return hr;
    }
    // "@ProgID..." or "ProgID:...": the class of that ProgID parses the text.
    const std::size_t start = text[0] == L'@' ? 1 : 0;
    std::size_t end = start;
    while (end < text.size() && com::ProgIdChar(text[end])) {
        ++end;
    }
    // "Foo.Bar:x" stops at the colon at 7 and passes, and "@Foo.Bar" passes without one. "Foo.Bar"
    // alone is refused for the missing colon, and "@" alone for the empty ProgID.
    if (end == start || (start == 0 && (end >= text.size() || text[end] != L':'))) {
        return MK_E_SYNTAX;
    }
    const std::wstring progId(text.substr(start, end - start));
    CLSID clsid = CLSID_NULL;
    if (FAILED(CLSIDFromProgID(progId.c_str(), &clsid))) {
        return MK_E_SYNTAX;
    }
    IParseDisplayName* parser = nullptr;
    HRESULT hr = CoGetClassObject(clsid, CLSCTX_ALL, nullptr, IID_IParseDisplayName,
                                  reinterpret_cast<void**>(&parser));
    if (FAILED(hr)) {
        // A class that exists but cannot parse names means the text is no display name. Other
        // failures to get the class are reported as they are.
        return hr == E_NOINTERFACE ? MK_E_SYNTAX : hr;
    }
    // The parser takes a writable string, so it gets a copy. It sees the whole text, with the "@"
    // or ProgID in front, and its count is taken from there.
    std::wstring whole(text);
    // Cut to the length of the text before it is passed on: a parser that claims 50 characters of
    // a 20-character name yields 20.
    ULONG eaten = 0;
    IMoniker* moniker = nullptr;
    hr = parser->ParseDisplayName(pbc, whole.data(), &eaten, &moniker);
    parser->Release();
    if (FAILED(hr)) {
        // A parser may fail and still have stored a moniker; it is released here because the
        // caller gets none.
        if (moniker) {
            moniker->Release();
        }
        return hr;
    }
    if (!moniker) {
        return MK_E_SYNTAX;
    }
    *ppmk = moniker;
    *pchEaten = std::min<ULONG>(eaten, static_cast<ULONG>(text.size()));
    return hr;
}

// The bind context lives for this call only, so objects registered in it during the binding lose
// that reference on return.
HRESULT BindMoniker(LPMONIKER pmk, DWORD, REFIID iidResult, LPVOID* ppvResult) {
    if (!pmk || !ppvResult) {
        return E_INVALIDARG;
    }
    *ppvResult = nullptr;
    IBindCtx* pbc = nullptr;
    HRESULT hr = CreateBindCtx(0, &pbc);
    if (FAILED(hr)) {
        return hr;
    }
    hr = pmk->BindToObject(pbc, nullptr, iidResult, ppvResult);
    pbc->Release();
    return hr;
}

namespace {

// Registering and looking up must build the same name, "!" and the GUID text, or GetActiveObject
// would not find what RegisterActiveObject filed.
HRESULT ActiveMoniker(REFCLSID rclsid, IMoniker** pmk) {
    return CreateItemMoniker(L"!", win::GuidText(rclsid).c_str(), pmk);
}

} // namespace

HRESULT RegisterActiveObject(IUnknown* punk, REFCLSID rclsid, DWORD dwFlags, DWORD* pdwRegister) {
    // ACTIVEOBJECT_STRONG is 0 and ACTIVEOBJECT_WEAK is 1, so the comparison admits just these
    // two.
    if (!punk || !pdwRegister || dwFlags > ACTIVEOBJECT_WEAK) {
        return E_INVALIDARG;
    }
    *pdwRegister = 0;
    IRunningObjectTable* rot = nullptr;
    HRESULT hr = GetRunningObjectTable(0, &rot);
    if (FAILED(hr)) {
        return hr;
    }
    IMoniker* moniker = nullptr;
    hr = ActiveMoniker(rclsid, &moniker);
    if (SUCCEEDED(hr)) {
        // The cookie is the table's own, which RevokeActiveObject takes. A class registered before
        // still succeeds, with MK_S_MONIKERALREADYREGISTERED as the result, so callers should not
        // test for S_OK alone.
        hr = rot->Register(dwFlags == ACTIVEOBJECT_STRONG ? ROTFLAGS_REGISTRATIONKEEPSALIVE : 0, punk,
                           moniker, pdwRegister);
        // The entry holds its own reference to the moniker, so this one can go whether or not the
        // registration succeeded.
        moniker->Release();
    }
    rot->Release();
    return hr;
}

HRESULT RevokeActiveObject(DWORD dwRegister, void*) {
    IRunningObjectTable* rot = nullptr;
    HRESULT hr = GetRunningObjectTable(0, &rot);
    if (FAILED(hr)) {
        return hr;
    }
    // The cookie alone selects the entry; one that is unknown or already revoked gives
    // E_INVALIDARG.
    hr = rot->Revoke(dwRegister);
    rot->Release();
    return hr;
}

HRESULT GetActiveObject(REFCLSID rclsid, void*, IUnknown** ppunk) {
    if (!ppunk) {
        return E_INVALIDARG;
    }
    *ppunk = nullptr;
    IRunningObjectTable* rot = nullptr;
    HRESULT hr = GetRunningObjectTable(0, &rot);
    if (FAILED(hr)) {
        return hr;
    }
    IMoniker* moniker = nullptr;
    hr = ActiveMoniker(rclsid, &moniker);
    if (SUCCEEDED(hr)) {
        // The table also asks the other processes, so the object returned may be a proxy. If none
        // is registered the result is MK_E_UNAVAILABLE and the pointer stays null.
        hr = rot->GetObject(moniker, ppunk);
        moniker->Release();
    }
    rot->Release();
    return hr;
}
