/*
 * Carries COM objects and their values between processes: an object written to a peer stays here
 * under a number with one counted reference, and the peer gets a proxy that turns calls into
 * requests naming that number. WriteObject fills the table and ReadObject makes the proxy; the
 * handlers set by ServeObjectMethods look the number up and call the real object. WriteVariant and
 * ReadVariantAt mirror each other, as do Proxy::Invoke and ServeInvoke, so a change of field order
 * on one side needs the same change on the other. An entry leaves the table when its proxy's
 * release arrives or its holder's process ends.
 */
#include "com/RemoteObjects.h"

#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include "AcadDuals.h"
#include "com/ComObject.h"
#include "com/ComRuntime.h"
#include "win/GuidText.h"
#include "win/PeerService.h"

namespace com::remote {

namespace ipc = win::ipc;

namespace {

// The proxy sends these numbers and ServeObjectMethods registers handlers under them, so both
// processes must use the same values.
constexpr std::uint32_t kMethodQueryInterface = 0x301;
constexpr std::uint32_t kMethodRelease = 0x302;
constexpr std::uint32_t kMethodNames = 0x303;
constexpr std::uint32_t kMethodInvoke = 0x304;

// A call into another process waits as long as that process lives; only the
// last release, a notice that needs no answer, gives up after this long.
constexpr int kCallWait = ipc::kWaitWhilePeerLives;
// Counted in milliseconds, so half a minute.
constexpr int kReleaseWaitMs = 30000;
// Names and arguments of one call beyond these counts are refused.
constexpr std::uint32_t kMaxNames = 256;
// Checked by the caller before it sends and again by the owner when it reads, so the two sides
// must agree on it.
constexpr std::uint32_t kMaxArguments = 256;
// WriteArray refuses more dimensions than this, and ReadArray treats a larger count as malformed
// input.
constexpr std::uint32_t kMaxArrayDims = 8;

// One reference handed to another process. WriteObject takes the count on the object; the release
// request or ReleaseHeldBy gives it back, whichever removes the entry.
struct Export {
    IUnknown* object = nullptr;
    std::uint32_t holder = 0; // the process whose proxy holds it
};

// Keyed by the number that crosses the wire. The same object sent twice has two entries, each with
// its own reference, so one proxy's release leaves the other's entry in place.
struct Exports {
    std::map<std::uint64_t, Export> objects;
    // Numbers are only counted up and not given out again, so a late request for a released entry
    // finds nothing rather than some newer object.
    std::uint64_t next = 1;
};

Exports& E() {
    static Exports* e = new Exports; // held objects may be asked for while the process ends
    return *e;
}

std::uint32_t SelfPid() {
    return static_cast<std::uint32_t>(::getpid());
}

// Gives a borrowed pointer, null for an unknown number. A caller that needs the object beyond the
// life of the entry must take its own reference, as ReadObject does.
IUnknown* Exported(std::uint64_t id) {
    auto it = E().objects.find(id);
    return it == E().objects.end() ? nullptr : it->second.object;
}

// A process that has gone releases nothing itself: what it held goes now.
void ReleaseHeldBy(std::uint32_t pid) {
    // The objects are collected first and released after the walk, because a Release can run a
    // destructor that changes this same table and would invalidate the iterator.
    std::vector<IUnknown*> gone;
    auto& objects = E().objects;
    for (auto it = objects.begin(); it != objects.end();) {
        if (it->second.holder == pid) {
            gone.push_back(it->second.object);
            // erase returns the following entry, so the loop advances here without a separate
            // increment.
            it = objects.erase(it);
        } else {
            ++it;
        }
    }
    for (IUnknown* o : gone)
        o->Release();
}

// Sends 16 bytes field by field (4 + 2 + 2 + 8), so the layout of GUID in memory does not matter;
// ReadGuid takes them in the same order.
void WriteGuid(ipc::Writer& w, const GUID& g) {
    w.U32(g.Data1);
    w.U16(g.Data2);
    w.U16(g.Data3);
    for (BYTE b : g.Data4)
        w.U8(b);
}

// Reading stops at the first field that is missing, and `g` may then be partly filled; callers
// drop it when this returns false.
bool ReadGuid(ipc::Reader& r, GUID& g) {
    bool ok = r.U32(g.Data1) && r.U16(g.Data2) && r.U16(g.Data3);
    for (BYTE& b : g.Data4)
        ok = ok && r.U8(b);
    return ok;
}

// Gives a transport failure as an HRESULT. QueryInterface compares against these two codes to tell
// "no answer" from the owner's "no such interface".
HRESULT CallFailure(ipc::CallResult r) {
    return r == ipc::CallResult::kTimeout ? static_cast<HRESULT>(0x8001011Fu) // RPC_E_TIMEOUT
                                          : RPC_E_DISCONNECTED;
}

// Finds who makes proxies of `iid` in this process: the host's interfaces are
// built in; any other needs its registration (Interface\{IID}\ProxyStubClsid32
// naming a proxy-stub server). E_NOINTERFACE when nobody does.
HRESULT MakeTypedProxy(IUnknown* outer, REFIID iid, IRpcProxyBuffer** buffer, void** ppv) {
    // Both branches below yield a counted factory, which is released once the proxy is made.
    IPSFactoryBuffer* factory = nullptr;
    if (IsAcadInterface(iid)) {
        factory = NewAcadProxyFactory();
    } else {
        std::wstring text;
        CLSID clsid{};
        // Each step needs the one before: the registry text gives the class, the class gives the
        // factory. A failure at any of them means this process cannot make the proxy, so the
        // separate error codes are folded into one.
        if (!ReadClassesRootDefault(L"Interface\\" + win::GuidText(iid) + L"\\ProxyStubClsid32", text) ||
            FAILED(CLSIDFromString(text.c_str(), &clsid)) ||
            FAILED(CoGetClassObject(clsid, CLSCTX_INPROC_SERVER, nullptr, IID_IPSFactoryBuffer,
                                    reinterpret_cast<void**>(&factory))) ||
            !factory)
            return E_NOINTERFACE;
    }
    const HRESULT hr = factory->CreateProxy(outer, iid, buffer, ppv);
    factory->Release();
    // Success counts only if both pointers were filled in; a factory that reports success with one
    // of them null is handled as a failure.
    if (SUCCEEDED(hr) && *buffer && *ppv) return S_OK;
    // Reads *buffer even when CreateProxy failed, so the caller must pass both pointers in as
    // null.
    if (*buffer) (*buffer)->Release();
    *buffer = nullptr;
    *ppv = nullptr;
    return E_NOINTERFACE;
}

// The proxy of an object of another process. Its own interfaces are IUnknown
// and IDispatch, each call one request to the owner; a dual interface the
// owner has is a typed proxy made by the interface's proxy-stub, whose
// IUnknown is this object and whose methods are Invoke calls through it.
class Proxy final : public ComObject<IDispatch> {
public:
    // Takes over the owner's entry for `id`: the destructor sends its release, so one entry must
    // not be given to two proxies.
    Proxy(std::uint32_t owner, std::uint64_t id) : m_owner(owner), m_id(id) {}

    // Answers from what is known here if it can and asks the owner otherwise. Lasting answers, yes
    // or no, are remembered; a lost connection or a timeout is returned without being stored, so a
    // later query asks again.
    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        if (!ppv) return E_POINTER;
        *ppv = nullptr;
        // Identity is settled here without a request, so that asking for IUnknown keeps giving
        // this same object.
        if (riid == IID_IUnknown) return ComObject::QueryInterface(riid, ppv);
        if (riid == IID_IDispatch) {
            // Zero means not asked yet. The owner is asked at most once for a lasting answer, and
            // the later queries cost no request.
            if (m_dispatch == 0) {
                const HRESULT hr = AskOwner(riid);
                if (hr == RPC_E_DISCONNECTED || hr == kTimedOut) return hr;
                // Only S_OK counts as yes; other codes that get this far are remembered as no.
                m_dispatch = hr == S_OK ? 1 : -1;
            }
            if (m_dispatch < 0) return E_NOINTERFACE;
            return ComObject::QueryInterface(riid, ppv);
        }
        // A linear search over the interfaces asked for before, refusals included: an entry with a
        // null pv is a remembered no.
        for (const Typed& t : m_typed) {
            if (t.iid != riid) continue;
            if (!t.pv) return E_NOINTERFACE;
            // The count goes on this object because the typed proxy has it as its outer IUnknown;
            // the cached pointer has no count of its own.
            AddRef();
            *ppv = t.pv;
            return S_OK;
        }
        const HRESULT asked = AskOwner(riid);
        if (asked == RPC_E_DISCONNECTED || asked == kTimedOut) return asked;
        Typed t{riid, nullptr, nullptr};
        // The owner must have the interface and this process must be able to make a proxy for it.
        // If either fails, `t` keeps its null pointers and is stored below as a refusal.
        if (asked == S_OK && SUCCEEDED(MakeTypedProxy(Identity(), riid, &t.buffer, &t.pv)))
            Release(); // the interface was counted on this object; the caller gets its own below
        // Stored before the null check so that a refusal is remembered too. If the reference from
        // CreateProxy were kept with the entry, this object would hold itself and its destructor
        // would not run.
        m_typed.push_back(t);
        if (!t.pv) return E_NOINTERFACE;
        AddRef();
        *ppv = t.pv;
        return S_OK;
    }

    HRESULT GetTypeInfoCount(UINT* pctinfo) override {
        if (!pctinfo) return E_POINTER;
        *pctinfo = 0;
        // Zero tells callers that there is no type information, which agrees with GetTypeInfo
        // refusing; they must go through GetIDsOfNames.
        return S_OK;
    }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo** ppTInfo) override {
        if (ppTInfo) *ppTInfo = nullptr;
        return E_NOTIMPL;
    }
    // The interface id and locale are not sent; the owner resolves the names with IID_NULL and
    // locale 0. A null name travels as an empty text, which keeps the count and the order of the
    // reply in step.
    HRESULT GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
        if (!names || !ids || count == 0 || count > kMaxNames) return E_INVALIDARG;
        ipc::Writer w;
        w.U64(m_id);
        w.U32(count);
        for (UINT i = 0; i < count; ++i)
            w.Text(names[i] ? names[i] : L"");
        ipc::Bytes reply;
        std::uint32_t status = 0;
        const ipc::CallResult r = ipc::Call(m_owner, kMethodNames, w.bytes(), reply, status, kCallWait);
        if (r != ipc::CallResult::kOk) return CallFailure(r);
        ipc::Reader in(reply);
        // The ids are read before the status is looked at, because the owner sends `count` of them
        // even on failure. With one unknown name among three, the caller can still see which of
        // them is DISPID_UNKNOWN.
        for (UINT i = 0; i < count; ++i) {
            std::int32_t id = DISPID_UNKNOWN;
            // A reply that is too short is reported like a lost connection, since nothing in it
            // can be relied on.
            if (!in.I32(id)) return RPC_E_DISCONNECTED;
            ids[i] = id;
        }
        return static_cast<HRESULT>(status);
    }
    // A riid other than IID_NULL calls the members of that interface of the
    // object (a typed proxy's calls).
    HRESULT Invoke(DISPID member, REFIID riid, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                   EXCEPINFO* excep, UINT* argErr) override;

protected:
    void* FindInterface(REFIID riid) override {
        return riid == IID_IDispatch ? static_cast<IDispatch*>(this) : ComObject::FindInterface(riid);
    }
    // Runs when the last reference to the proxy goes. The typed proxies are released first, while
    // the owner still holds the object; after the request below the number means nothing there and
    // no call may use it.
    ~Proxy() override {
        for (Typed& t : m_typed)
            if (t.buffer) t.buffer->Release();
        ipc::Writer w;
        w.U64(m_id);
        ipc::Bytes reply;
        std::uint32_t status = 0;
        // The result is ignored because a destructor has nobody to report it to.
        ipc::Call(m_owner, kMethodRelease, w.bytes(), reply, status,
                  kReleaseWaitMs); // a gone owner needs none
    }

private:
    // Must stay equal to the value CallFailure returns for a timeout, or QueryInterface would
    // store a timeout as a lasting refusal.
    static constexpr HRESULT kTimedOut = static_cast<HRESULT>(0x8001011Fu); // RPC_E_TIMEOUT

    // The owner's answer to QueryInterface of its object.
    HRESULT AskOwner(REFIID riid) {
        // Sends the entry's number and the interface id. Only a status comes back: the owner keeps
        // no extra reference for a yes, so nothing has to be undone later.
        ipc::Writer w;
        w.U64(m_id);
        WriteGuid(w, riid);
        ipc::Bytes reply;
        std::uint32_t status = 0;
        const ipc::CallResult r =
            ipc::Call(m_owner, kMethodQueryInterface, w.bytes(), reply, status, kCallWait);
        if (r != ipc::CallResult::kOk) return CallFailure(r);
        return static_cast<HRESULT>(status);
    }

    // A typed interface asked for: its proxy when the owner has it and this
    // process can make one, else none (asked once).
    struct Typed {
        IID iid;
        // Owned by the entry and released in the destructor.
        IRpcProxyBuffer* buffer;
        // Null when the interface was refused; otherwise valid for as long as `buffer` is held.
        void* pv;
    };

    // Process id of the owner; it is also the peer for whom arguments are written and from whom
    // results are read.
    std::uint32_t m_owner;
    // Key of the entry in the owner's table, meaningful only together with m_owner.
    std::uint64_t m_id;
    // Stays 0 until the owner has given a lasting answer.
    int m_dispatch = 0; // asked: 1 yes, -1 no
    std::vector<Typed> m_typed;
};

// Values of BYREF arguments: the callee writes them, the caller copies them back.
constexpr std::uint8_t kRefNone = 0;
// For this mark the owner rebuilds the pointer type from the value sent: a VT_BYREF | VT_I4
// argument travels as a plain VT_I4 with the mark and is handed to the callee as VT_BYREF | VT_I4
// again.
constexpr std::uint8_t kRefTyped = 1;   // VT_BYREF | a type of its own
// Kept apart from the typed mark because here the callee may change the type as well as the value.
constexpr std::uint8_t kRefVariant = 2; // VT_BYREF | VT_VARIANT

bool IsByRef(const VARIANT& v) {
    return (v.vt & VT_BYREF) != 0;
}

// The value a BYREF variant points at, as a plain variant (not owning it).
bool Deref(const VARIANT& v, VARIANT& plain) {
    VariantInit(&plain);
    const VARTYPE base = static_cast<VARTYPE>(v.vt & ~VT_BYREF);
    // A BYREF variant without an address has no value to send.
    if (!v.byref) return false;
    plain.vt = base;
    switch (base) {
    case VT_I2:
        plain.iVal = *v.piVal;
        return true;
    case VT_I4:
        plain.lVal = *v.plVal;
        return true;
    case VT_R8:
        plain.dblVal = *v.pdblVal;
        return true;
    case VT_BOOL:
        plain.boolVal = *v.pboolVal;
        return true;
    case VT_ERROR:
        plain.scode = *reinterpret_cast<SCODE*>(v.byref);
        return true;
    case VT_BSTR:
        plain.bstrVal = *v.pbstrVal;
        return true;
    case VT_DISPATCH:
        plain.pdispVal = *v.ppdispVal;
        return true;
    case VT_UNKNOWN:
        plain.punkVal = *v.ppunkVal;
        return true;
    case VT_VARIANT:
        // The inner variant brings its own type along. If that is a BYREF again it is refused,
        // since the wire format has room for a single level.
        plain = *v.pvarVal;
        return !IsByRef(plain);
    default:
        return false;
    }
}

// Moves `value` (owned) into where a BYREF variant points, freeing what was there.
void StoreByRef(const VARIANT& target, VARIANT& value) {
    // `value` is used up on each path: its content either moves into the target or is freed here,
    // so the caller must not clear it again.
    const VARTYPE base = static_cast<VARTYPE>(target.vt & ~VT_BYREF);
    if (base == VT_VARIANT) {
        VariantClear(target.pvarVal);
        *target.pvarVal = value;
        // The content now belongs to the target; marking the source empty stops a later clear from
        // freeing it twice.
        value.vt = VT_EMPTY;
        return;
    }
    VARIANT converted;
    VariantInit(&converted);
    // The callee's value may have another type than the variable. A VT_I2 of 7 for a VT_I4 target
    // becomes a VT_I4 of 7 in `converted`; if no conversion exists, the target keeps its old
    // value.
    if (value.vt != base && FAILED(VariantChangeType(&converted, &value, 0, base))) {
        VariantClear(&value);
        return;
    }
    // Picks whichever variant now has the target's type, so the cases below can read the matching
    // field directly.
    VARIANT& v = value.vt == base ? value : converted;
    switch (base) {
    case VT_I2:
        *target.piVal = v.iVal;
        break;
    case VT_I4:
        *target.plVal = v.lVal;
        break;
    case VT_R8:
        *target.pdblVal = v.dblVal;
        break;
    case VT_BOOL:
        *target.pboolVal = v.boolVal;
        break;
    case VT_ERROR:
        *reinterpret_cast<SCODE*>(target.byref) = v.scode;
        break;
    case VT_BSTR:
        // The old text is freed first because the variable owned it; the new one is moved in
        // without a copy.
        SysFreeString(*target.pbstrVal);
        *target.pbstrVal = v.bstrVal;
        // Ownership has passed to the target, and the clears at the end must find nothing left to
        // free. The object cases below do the same.
        v.vt = VT_EMPTY;
        break;
    case VT_DISPATCH:
        if (*target.ppdispVal) (*target.ppdispVal)->Release();
        *target.ppdispVal = v.pdispVal;
        v.vt = VT_EMPTY;
        break;
    case VT_UNKNOWN:
        if (*target.ppunkVal) (*target.ppunkVal)->Release();
        *target.ppunkVal = v.punkVal;
        v.vt = VT_EMPTY;
        break;
    default:
        break;
    }
    // Frees what was not moved: after a conversion that is the original value, such as a text that
    // was turned into a number.
    VariantClear(&converted);
    VariantClear(&value);
}

// Writes a presence byte, the number of dimensions, the count and lower bound of each, then the
// elements in memory order. A null array is the single byte 0, distinct from an array with no
// elements.
HRESULT WriteArray(ipc::Writer& out, SAFEARRAY* array, VARTYPE element, std::uint32_t to) {
    if (!array) {
        out.U8(0);
        return S_OK;
    }
    const UINT dims = SafeArrayGetDim(array);
    if (dims == 0 || dims > kMaxArrayDims) return DISP_E_BADVARTYPE;
    out.U8(1);
    out.U32(dims);
    std::size_t total = 1;
    for (UINT d = 1; d <= dims; ++d) {
        LONG low = 0;
        LONG high = -1;
        SafeArrayGetLBound(array, d, &low);
        SafeArrayGetUBound(array, d, &high);
        // Bounds are inclusive: 1 to 3 gives 3 elements with lower bound 1. An upper bound below
        // the lower one means an empty dimension, which makes the total zero.
        const std::size_t n = high >= low ? static_cast<std::size_t>(high - low + 1) : 0;
        out.U32(static_cast<std::uint32_t>(n));
        out.I32(low);
        total *= n;
    }
    void* data = nullptr;
    // Locks the array for direct reading. The loop below therefore ends through its condition
    // rather than by returning, so that the unlock after it is reached.
    if (FAILED(SafeArrayAccessData(array, &data))) return DISP_E_ARRAYISLOCKED;
    HRESULT hr = S_OK;
    for (std::size_t i = 0; i < total && SUCCEEDED(hr); ++i) {
        if (element == VT_R8) {
            out.F64(static_cast<const double*>(data)[i]);
        } else if (element == VT_BSTR) {
            const BSTR text = static_cast<const BSTR*>(data)[i];
            // A null text and an empty one are different values, so a byte says which it is before
            // any text is sent.
            out.U8(text ? 1 : 0);
            // The length is taken from the BSTR itself, so a null character inside the text does
            // not cut it short.
            if (text) out.Text(std::wstring_view(text, SysStringLen(text)));
        } else {
            hr = WriteVariant(out, static_cast<const VARIANT*>(data)[i], to);
        }
    }
    SafeArrayUnaccessData(array);
    return hr;
}

// Declared ahead because arrays and variants contain each other: ReadArray calls this for variant
// elements, and this calls ReadArray for array types.
bool ReadVariantAt(ipc::Reader& in, std::uint32_t from, VARIANT& value, int depth);

// Reads what WriteArray wrote. On success `array` belongs to the caller and is null if none was
// sent; on failure it is null and nothing is left to free.
bool ReadArray(ipc::Reader& in, std::uint32_t from, VARTYPE element, SAFEARRAY*& array, int depth) {
    array = nullptr;
    std::uint8_t present = 0;
    if (!in.U8(present)) return false;
    if (!present) return true;
    std::uint32_t dims = 0;
    if (!in.U32(dims) || dims == 0 || dims > kMaxArrayDims) return false;
    std::vector<SAFEARRAYBOUND> bounds(dims);
    std::size_t total = 1;
    for (auto& b : bounds) {
        std::int32_t low = 0;
        if (!in.U32(b.cElements) || !in.I32(low)) return false;
        b.lLbound = low;
        // Every element takes at least two bytes (a variant's type), a double
        // eight, a text one.
        const std::size_t least = element == VT_R8 ? 8 : element == VT_BSTR ? 1 : 2;
        // Tests a claimed size against the bytes left before memory is taken for it. For doubles
        // with 800 bytes left, a count of 100 passes (800 / 8 / 100 = 1), while 101 gives 0 and is
        // refused. Dividing instead of multiplying keeps the test itself from overflowing.
        if (b.cElements != 0 && total > in.left() / least / b.cElements) return false;
        total *= b.cElements;
    }
    array = SafeArrayCreate(element, dims, bounds.data());
    if (!array) return false;
    void* data = nullptr;
    SafeArrayAccessData(array, &data);
    bool ok = true;
    for (std::size_t i = 0; i < total && ok; ++i) {
        if (element == VT_R8) {
            ok = in.F64(static_cast<double*>(data)[i]);
        } else if (element == VT_BSTR) {
            std::uint8_t present = 0;
            std::wstring text;
            ok = in.U8(present) && (!present || in.Text(text));
            if (ok && present)
                static_cast<BSTR*>(data)[i] = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
        } else {
            // Each array level adds one to the depth, which ReadVariantAt limits; otherwise arrays
            // nested inside arrays could use up the stack.
            ok = ReadVariantAt(in, from, static_cast<VARIANT*>(data)[i], depth + 1);
        }
    }
    // Must come before the destroy below, because SafeArrayDestroy refuses an array that is still
    // locked.
    SafeArrayUnaccessData(array);
    if (!ok) {
        // Also frees the texts, objects and nested arrays read before the element that failed.
        SafeArrayDestroy(array);
        array = nullptr;
    }
    return ok;
}

bool ReadVariantAt(ipc::Reader& in, std::uint32_t from, VARIANT& value, int depth) {
    // `value` starts empty, and the cases below set its type only once their content has been
    // read. After a failure it is therefore still empty and may be cleared.
    VariantInit(&value);
    std::uint16_t vt = 0;
    if (depth > kMaxVariantDepth || !in.U16(vt)) return false;
    switch (vt) {
    case VT_EMPTY:
    case VT_NULL:
        value.vt = vt;
        return true;
    case VT_I2: {
        std::uint16_t v = 0;
        if (!in.U16(v)) return false;
        value.vt = VT_I2;
        // The sign survives the unsigned transport: -1 travels as 65535 and turns back into -1
        // here.
        value.iVal = static_cast<SHORT>(v);
        return true;
    }
    case VT_BOOL: {
        std::uint16_t v = 0;
        if (!in.U16(v)) return false;
        value.vt = VT_BOOL;
        // The wire has 1 or 0, but VARIANT_TRUE is -1, so the value is mapped rather than copied.
        value.boolVal = v ? VARIANT_TRUE : VARIANT_FALSE;
        return true;
    }
    case VT_I4:
    case VT_ERROR: {
        std::int32_t v = 0;
        if (!in.I32(v)) return false;
        value.vt = vt;
        // VT_ERROR shares this case because its code occupies the same four bytes of the union as
        // lVal.
        value.lVal = v;
        return true;
    }
    case VT_R8: {
        double v = 0;
        if (!in.F64(v)) return false;
        value.vt = VT_R8;
        value.dblVal = v;
        return true;
    }
    case VT_BSTR: {
        std::uint8_t present = 0;
        std::wstring text;
        if (!in.U8(present) || (present && !in.Text(text))) return false;
        value.vt = VT_BSTR;
        value.bstrVal = present ? SysAllocStringLen(text.data(), static_cast<UINT>(text.size())) : nullptr;
        return true;
    }
    case VT_DISPATCH:
    case VT_UNKNOWN: {
        IUnknown* object = nullptr;
        if (!ReadObject(in, from, &object)) return false;
        value.vt = vt;
        if (vt == VT_DISPATCH && object) {
            IDispatch* d = nullptr;
            // On a new proxy this asks the owner, so decoding such an argument costs a round trip.
            // If the object has no IDispatch, `d` stays null and the value is an empty
            // VT_DISPATCH.
            object->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&d));
            // The reference from ReadObject is no longer needed. If the query failed it was the
            // last one on a proxy, which then sends its release to the owner.
            object->Release();
            value.pdispVal = d;
        } else {
            value.punkVal = object;
        }
        return true;
    }
    case VT_ARRAY | VT_VARIANT:
    case VT_ARRAY | VT_R8:
    case VT_ARRAY | VT_BSTR: {
        SAFEARRAY* array = nullptr;
        // The element type is what is left without the VT_ARRAY flag. The depth is passed on
        // unchanged; ReadArray raises it for the elements.
        if (!ReadArray(in, from, static_cast<VARTYPE>(vt & VT_TYPEMASK), array, depth)) return false;
        value.vt = vt;
        value.parray = array;
        return true;
    }
    default:
        return false;
    }
}

// A dual interface this process knows: the host's, or one with a proxy-stub.
bool KnownDual(REFIID iid) {
    std::wstring text;
    // For the host's own interfaces the registry is not read; for others it is enough that the
    // default value exists, and its text is not used.
    return IsAcadInterface(iid) ||
           ReadClassesRootDefault(L"Interface\\" + win::GuidText(iid) + L"\\ProxyStubClsid32", text);
}

// The IDispatch whose Invoke serves a call for interface `iid` (IID_NULL: the
// object's own). The interface's own Invoke is taken only when it is the
// object's IDispatch or known to be dual: a peer's word alone never makes an
// interface of another kind be called as an IDispatch.
HRESULT DispatchFor(IUnknown* object, REFIID iid, IDispatch** out) {
    *out = nullptr;
    // The result is kept for the end: it is what the caller gets if neither pointer turns out
    // usable. On success `out` holds one reference that the caller must release.
    HRESULT hr = object->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(out));
    if (iid == IID_NULL || iid == IID_IDispatch) return hr;
    IUnknown* typed = nullptr;
    if (FAILED(object->QueryInterface(iid, reinterpret_cast<void**>(&typed)))) {
        if (*out) (*out)->Release();
        *out = nullptr;
        return DISP_E_UNKNOWNINTERFACE;
    }
    // If both queries gave the same pointer, the object's IDispatch already serves this interface
    // and the second reference is dropped below. Otherwise the typed pointer replaces it, provided
    // the interface is known to be dual.
    if (static_cast<void*>(typed) != static_cast<void*>(*out) && KnownDual(iid)) {
        if (*out) (*out)->Release();
        *out = static_cast<IDispatch*>(typed);
        return S_OK;
    }
    typed->Release();
    // An interface the object has but that is not known as dual is served through the object's
    // IDispatch, if there is one.
    return *out ? S_OK : hr;
}

// What a proxy's Invoke sends: each argument's value (BYREF ones marked) in
// rgvarg order, the named ids, whether a result is wanted.
bool ServeInvoke(const ipc::Incoming& call, ipc::Reader& in, ipc::Writer& out, std::uint32_t& status) {
    std::uint64_t id = 0;
    GUID iid{};
    std::int32_t member = 0;
    std::uint16_t flags = 0;
    std::uint32_t count = 0;
    // An argument takes at least three bytes, one for its mark and two for its type, which bounds
    // the count by the data present.
    if (!in.U64(id) || !ReadGuid(in, iid) || !in.I32(member) || !in.U16(flags) || !in.Count(count, 3) ||
        count > kMaxArguments)
        return false;
    std::vector<VARIANT> args(count);
    // Sized once and not grown afterwards, since `args` keeps addresses of its elements during the
    // call.
    std::vector<VARIANT> holders(count); // where BYREF arguments point
    std::vector<bool> byref(count, false);
    for (auto& a : args)
        VariantInit(&a);
    for (auto& h : holders)
        VariantInit(&h);
    // Each value has a single owner: a plain argument was moved into `args` and its holder reset,
    // while a BYREF argument leaves the value in its holder and only points at it.
    auto clear = [&] {
        for (std::uint32_t i = 0; i < count; ++i) {
            if (!byref[i]) VariantClear(&args[i]);
            VariantClear(&holders[i]);
        }
    };
    bool ok = true;
    for (std::uint32_t i = 0; i < count && ok; ++i) {
        std::uint8_t isRef = 0;
        ok = in.U8(isRef) && ReadVariantAt(in, call.peerPid, holders[i], 0);
        if (!ok) break;
        if (isRef == kRefVariant) {
            byref[i] = true;
            args[i].vt = static_cast<VARTYPE>(VT_BYREF | VT_VARIANT);
            args[i].pvarVal = &holders[i];
        } else if (isRef == kRefTyped) {
            // The callee sees the type the caller pointed at, its value in the holder.
            byref[i] = true;
            args[i].vt = static_cast<VARTYPE>(VT_BYREF | holders[i].vt);
            // The members of the variant's union begin at the same address, so the address of lVal
            // serves for whichever type the holder has.
            args[i].byref = static_cast<void*>(&holders[i].lVal);
        } else {
            args[i] = holders[i];
            // Without this reset, `args` and `holders` would both free the same text or object.
            VariantInit(&holders[i]);
        }
    }
    std::uint32_t named = 0;
    std::vector<DISPID> namedIds;
    std::uint8_t wantResult = 0;
    // Four bytes is the size of one id, and there cannot be more named arguments than arguments.
    ok = ok && in.Count(named, 4) && named <= count;
    for (std::uint32_t i = 0; ok && i < named; ++i) {
        std::int32_t n = 0;
        ok = in.I32(n);
        namedIds.push_back(n);
    }
    // Bytes left over make the request malformed just as missing ones do. The object is not called
    // until the request has been read to its end.
    ok = ok && in.U8(wantResult) && in.atEnd();
    if (!ok) {
        clear();
        return false;
    }
    // Unlike a malformed request, an unknown number gets a full reply, with RPC_E_DISCONNECTED as
    // its status.
    IUnknown* object = Exported(id);
    IDispatch* dispatch = nullptr;
    HRESULT hr = object ? DispatchFor(object, iid, &dispatch) : RPC_E_DISCONNECTED;
    VARIANT result;
    VariantInit(&result);
    EXCEPINFO excep{};
    UINT argErr = 0;
    if (SUCCEEDED(hr)) {
        DISPPARAMS params{args.data(), namedIds.data(), count, named};
        // The interface was already chosen by DispatchFor, so Invoke is given IID_NULL. Without a
        // wanted result it gets a null pointer, and the reply then carries an empty value in that
        // place.
        hr = dispatch->Invoke(member, IID_NULL, 0, flags, &params, wantResult ? &result : nullptr, &excep,
                              &argErr);
        dispatch->Release();
    }
    // A result that cannot cross is the call's failure, not an empty success.
    ipc::Writer value;
    // Written to a buffer of its own first, so the status can still be changed. An error from the
    // call itself is kept; only a success is turned into DISP_E_BADVARTYPE.
    if (WriteVariant(value, result, call.peerPid) != S_OK) {
        VARIANT empty;
        VariantInit(&empty);
        value = ipc::Writer();
        WriteVariant(value, empty, call.peerPid);
        if (SUCCEEDED(hr)) hr = DISP_E_BADVARTYPE;
    }
    status = static_cast<std::uint32_t>(hr);
    for (std::uint8_t b : value.bytes())
        out.U8(b);
    // Values of BYREF arguments as the callee left them.
    for (std::uint32_t i = 0; i < count; ++i) {
        // A failed WriteVariant has put nothing into `out`, so an empty value can take its place.
        // The caller reads one value for each BYREF argument and would lose its position if one
        // were left out.
        if (byref[i] && WriteVariant(out, holders[i], call.peerPid) != S_OK) {
            VARIANT empty;
            VariantInit(&empty);
            WriteVariant(out, empty, call.peerPid);
        }
    }
    out.U32(argErr);
    // A callee fills in either scode or wCode; with scode 0 and wCode 1004, the number sent is
    // 1004.
    out.U32(static_cast<std::uint32_t>(excep.scode ? excep.scode : excep.wCode));
    out.Text(excep.bstrSource ? excep.bstrSource : L"");
    out.Text(excep.bstrDescription ? excep.bstrDescription : L"");
    SysFreeString(excep.bstrSource);
    SysFreeString(excep.bstrDescription);
    // The help file is not sent, but its text belongs to the receiver of the EXCEPINFO and has to
    // be freed like the other two.
    SysFreeString(excep.bstrHelpFile);
    VariantClear(&result);
    clear();
    return true;
}

// Sends the request that ServeInvoke reads. The reply holds the result, one value for each BYREF
// argument in rgvarg order, the argument error, the exception's code and its two texts.
HRESULT Proxy::Invoke(DISPID member, REFIID riid, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                      EXCEPINFO* excep, UINT* argErr) {
    // A null `params` is taken as a call without arguments; counts without the arrays they
    // describe are refused.
    if (params && params->cArgs > 0 && !params->rgvarg) return E_INVALIDARG;
    const UINT count = params ? params->cArgs : 0;
    const UINT named = params ? params->cNamedArgs : 0;
    if (count > kMaxArguments || named > count || (named > 0 && !params->rgdispidNamedArgs))
        return E_INVALIDARG;
    ipc::Writer w;
    w.U64(m_id);
    WriteGuid(w, riid);
    w.I32(member);
    w.U16(flags);
    w.U32(count);
    for (UINT i = 0; i < count; ++i) {
        const VARIANT& a = params->rgvarg[i];
        VARIANT plain;
        // An argument of an unsupported type ends the call here, before anything is sent, so the
        // object's method has not run.
        if (IsByRef(a) && !Deref(a, plain)) return DISP_E_BADVARTYPE;
        w.U8(!IsByRef(a) ? kRefNone : (a.vt == (VT_BYREF | VT_VARIANT) ? kRefVariant : kRefTyped));
        // `plain` only borrows the caller's value and is deliberately not cleared afterwards.
        const HRESULT hr = WriteVariant(w, IsByRef(a) ? plain : a, m_owner);
        if (FAILED(hr)) return hr;
    }
    w.U32(named);
    for (UINT i = 0; i < named; ++i)
        w.I32(params->rgdispidNamedArgs[i]);
    w.U8(result ? 1 : 0);
    ipc::Bytes reply;
    std::uint32_t status = 0;
    const ipc::CallResult r = ipc::Call(m_owner, kMethodInvoke, w.bytes(), reply, status, kCallWait);
    if (r != ipc::CallResult::kOk) return CallFailure(r);
    ipc::Reader in(reply);
    VARIANT got;
    // Read even when the caller wants no result, because the values behind it can only be reached
    // through it.
    if (!ReadVariantAt(in, m_owner, got, 0)) return RPC_E_DISCONNECTED;
    if (result) {
        // Frees the caller's previous value, so `result` must point at an initialised variant.
        VariantClear(result);
        *result = got;
    } else {
        VariantClear(&got);
    }
    for (UINT i = 0; i < count; ++i) {
        // Skips the same arguments that were sent without a mark; the owner returned nothing for
        // them.
        if (!IsByRef(params->rgvarg[i])) continue;
        VARIANT back;
        if (!ReadVariantAt(in, m_owner, back, 0)) return RPC_E_DISCONNECTED;
        StoreByRef(params->rgvarg[i], back);
    }
    std::uint32_t err = 0;
    std::uint32_t scode = 0;
    std::wstring source;
    std::wstring description;
    // The details come last. If they cannot be read, the call still returns its status and the
    // values already stored, only without error details.
    if (in.U32(err) && in.U32(scode) && in.Text(source) && in.Text(description)) {
        if (argErr) *argErr = err;
        // Filled in only for DISP_E_EXCEPTION, the code that tells a caller to look at it. The two
        // new texts are then the caller's to free.
        if (excep && static_cast<HRESULT>(status) == DISP_E_EXCEPTION) {
            *excep = EXCEPINFO{};
            excep->scode = static_cast<SCODE>(scode);
            excep->bstrSource = SysAllocString(source.c_str());
            excep->bstrDescription = SysAllocString(description.c_str());
        }
    }
    return static_cast<HRESULT>(status);
}

void ServeObjectMethods() {
    ipc::Serve(kMethodQueryInterface,
               [](const ipc::Incoming&, ipc::Reader& in, ipc::Writer&, std::uint32_t& status) {
                   std::uint64_t id = 0;
                   GUID iid{};
                   // The three handlers here and ServeInvoke return false for a request they
                   // cannot read in full, and true with a status when the request was sound but
                   // the object failed it.
                   if (!in.U64(id) || !ReadGuid(in, iid) || !in.atEnd()) return false;
                   IUnknown* object = Exported(id);
                   void* p = nullptr;
                   const HRESULT hr = object ? object->QueryInterface(iid, &p) : RPC_E_DISCONNECTED;
                   // The query is only a question; the table's own reference keeps the object
                   // alive, so the one gained here is given back.
                   if (SUCCEEDED(hr)) static_cast<IUnknown*>(p)->Release();
                   status = static_cast<std::uint32_t>(hr);
                   return true;
               });
    ipc::Serve(kMethodRelease, [](const ipc::Incoming&, ipc::Reader& in, ipc::Writer&, std::uint32_t&) {
        std::uint64_t id = 0;
        if (!in.U64(id) || !in.atEnd()) return false;
        auto it = E().objects.find(id);
        // A number that is no longer in the table is not an error, because the entry may already
        // have gone.
        if (it != E().objects.end()) {
            IUnknown* object = it->second.object;
            // Removed before the Release, whose destructor may come back to this table; the
            // pointer was copied out for that reason.
            E().objects.erase(it);
            object->Release();
        }
        return true;
    });
    ipc::Serve(
        kMethodNames, [](const ipc::Incoming&, ipc::Reader& in, ipc::Writer& out, std::uint32_t& status) {
            std::uint64_t id = 0;
            std::uint32_t count = 0;
            if (!in.U64(id) || !in.Count(count, 4) || count == 0 || count > kMaxNames) return false;
            std::vector<std::wstring> names(count);
            for (auto& n : names)
                if (!in.Text(n)) return false;
            if (!in.atEnd()) return false;
            // Points into `names`, which must stay unchanged until the call below is over.
            std::vector<LPOLESTR> pointers;
            for (auto& n : names)
                pointers.push_back(n.data());
            // Preset so that the reply has an id for each name even if the object is gone or the
            // call fails.
            std::vector<DISPID> ids(count, DISPID_UNKNOWN);
            IUnknown* object = Exported(id);
            IDispatch* dispatch = nullptr;
            HRESULT hr = object ? object->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch))
                                : RPC_E_DISCONNECTED;
            if (SUCCEEDED(hr)) {
                hr = dispatch->GetIDsOfNames(IID_NULL, pointers.data(), count, 0, ids.data());
                dispatch->Release();
            }
            status = static_cast<std::uint32_t>(hr);
            for (DISPID d : ids)
                out.I32(d);
            return true;
        });
    ipc::Serve(kMethodInvoke, ServeInvoke);
    // Covers holders that end without sending their releases; it takes the process id stored in
    // each entry by WriteObject.
    ipc::OnPeerGone(ReleaseHeldBy);
}

} // namespace

bool EnsureServing() {
    // Starts the service on first need. One that has been stopped is not started again, and the
    // function then returns false.
    if (!ipc::Running() && !ipc::Stopped()) {
        std::string error;
        if (!ipc::Start(error)) return false;
    }
    if (!ipc::Running()) return false;
    ServeObjectMethods();
    return true;
}

// Writes the type and then the value in the form ReadVariantAt expects. Unsupported types, BYREF
// ones included, return DISP_E_BADVARTYPE with nothing written; Proxy::Invoke removes the BYREF
// level beforehand.
HRESULT WriteVariant(ipc::Writer& out, const VARIANT& v, std::uint32_t to) {
    switch (v.vt) {
    case VT_EMPTY:
    case VT_NULL:
        out.U16(v.vt);
        return S_OK;
    case VT_I2:
        out.U16(v.vt), out.U16(static_cast<std::uint16_t>(v.iVal));
        return S_OK;
    case VT_BOOL:
        out.U16(v.vt), out.U16(v.boolVal ? 1 : 0);
        return S_OK;
    case VT_I4:
    case VT_ERROR:
        out.U16(v.vt), out.I32(v.lVal);
        return S_OK;
    case VT_R8:
        out.U16(v.vt), out.F64(v.dblVal);
        return S_OK;
    case VT_BSTR:
        out.U16(v.vt);
        out.U8(v.bstrVal ? 1 : 0);
        if (v.bstrVal) out.Text(std::wstring_view(v.bstrVal, SysStringLen(v.bstrVal)));
        return S_OK;
    case VT_DISPATCH:
    case VT_UNKNOWN:
        // punkVal is right for both types, since an IDispatch is an IUnknown and shares its place
        // in the union. ReadVariantAt asks for IDispatch again on the other side.
        out.U16(v.vt), WriteObject(out, v.punkVal, to);
        return S_OK;
    case VT_ARRAY | VT_VARIANT:
    case VT_ARRAY | VT_R8:
    case VT_ARRAY | VT_BSTR: {
        // An array can fail halfway, so it is built aside and appended only when complete.
        ipc::Writer inner;
        const HRESULT hr = WriteArray(inner, v.parray, static_cast<VARTYPE>(v.vt & VT_TYPEMASK), to);
        if (FAILED(hr)) return hr;
        out.U16(v.vt);
        for (std::uint8_t b : inner.bytes())
            out.U8(b);
        return S_OK;
    }
    default:
        return DISP_E_BADVARTYPE;
    }
}

bool ReadVariant(ipc::Reader& in, std::uint32_t from, VARIANT& value) {
    // Starts the nesting depth at zero; outer callers have no say in it.
    return ReadVariantAt(in, from, value, 0);
}

void WriteObject(ipc::Writer& out, IUnknown* object, std::uint32_t to) {
    // A null object and a process that cannot serve calls look the same to the reader: both arrive
    // as a null object.
    if (!object || !EnsureServing()) {
        out.U8(0);
        return;
    }
    out.U8(1);
    Exports& e = E();
    const std::uint64_t id = e.next++;
    // This reference belongs to the table entry and stands for the peer's proxy; the caller keeps
    // its own.
    object->AddRef();
    // The reader `to` is stored as the holder, so its end can be matched to this entry by
    // ReleaseHeldBy.
    e.objects[id] = Export{object, to};
    out.U32(SelfPid());
    out.U64(id);
}

bool ReadObject(ipc::Reader& in, std::uint32_t from, IUnknown** object) {
    *object = nullptr;
    std::uint8_t present = 0;
    // False means malformed input. A true result with a null object is valid and means that none
    // was sent, so callers must check both.
    if (!in.U8(present)) return false;
    if (!present) return true;
    std::uint32_t owner = 0;
    std::uint64_t id = 0;
    if (!in.U32(owner) || !in.U64(id)) return false;
    if (owner == SelfPid()) {
        // One of ours come back: the object itself.
        IUnknown* mine = Exported(id);
        // The caller gets its own reference, apart from the table's. If the entry has gone, the
        // object is null although the read succeeds.
        if (mine) mine->AddRef();
        *object = mine;
        return true;
    }
    // A process speaks only for its own objects.
    if (owner != from) return false;
    *object = (new Proxy(owner, id))->Identity();
    return true;
}

std::size_t ExportedObjects() {
    // Counts entries, not different objects: one object sent to two peers counts twice.
    return E().objects.size();
}

} // namespace com::remote
