// Dual interfaces by Invoke: each vtable method of a dual interface is one
// IDispatch::Invoke of its dispatch id (property gets DISPATCH_PROPERTYGET,
// puts DISPATCH_PROPERTYPUT, methods DISPATCH_METHOD), its [out,retval] taken
// from the call's result. The host's automation objects implement their
// interfaces this way over their dispatch tables, and the proxy of an object
// of another process does the same over the proxy's IDispatch.
//
// The proxy side is what a proxy-stub server builds on (its generated code):
// a class per interface on DualProxy<I>, a DualProxyFactory with the table of
// its interfaces as the server's class object, RegisterProxyStub for its
// DllRegisterServer.
#pragma once

#include <initializer_list>

#include "com/ComObject.h"
#include "com/ObjIdl.h"
#include "com/OleAuto.h"

namespace com {

// Arguments as a call passes them; the values stay the caller's.
inline VARIANT InText(BSTR text) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BSTR;
    v.bstrVal = text;
    return v;
}
// A text that may be left out: a null one is passed as a missing argument.
inline VARIANT InOptionalText(BSTR text) {
    VARIANT v;
    VariantInit(&v);
    if (text) {
        v.vt = VT_BSTR;
        v.bstrVal = text;
    } else {
        v.vt = VT_ERROR;
        v.scode = DISP_E_PARAMNOTFOUND;
    }
    return v;
}
inline VARIANT InBool(VARIANT_BOOL value) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BOOL;
    v.boolVal = value;
    return v;
}
inline VARIANT InLong(LONG value) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = value;
    return v;
}
inline VARIANT InObject(IDispatch* object) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_DISPATCH;
    v.pdispVal = object;
    return v;
}

// The calls of one interface on one IDispatch. `iid` goes with each Invoke
// (IID_NULL for the object's own members): a proxy asks the other process's
// object for that interface and calls its Invoke.
class DualCaller {
public:
    DualCaller(IDispatch* target, const IID& iid) : m_target(target), m_iid(&iid) {}

    // Arguments in declaration order. A DISP_E_EXCEPTION comes back as its
    // own code with its texts as the thread's error info, as a vtable call
    // reports a failure.
    HRESULT Call(DISPID id, WORD kind, std::initializer_list<VARIANT> args, VARIANT* result) const;

    HRESULT Method(DISPID id, std::initializer_list<VARIANT> args = {}) const {
        return Call(id, DISPATCH_METHOD, args, nullptr);
    }
    HRESULT Put(DISPID id, VARIANT value) const { return Call(id, DISPATCH_PROPERTYPUT, {value}, nullptr); }
    // Results of the kind given; E_POINTER for a null out pointer, before any call.
    HRESULT Text(DISPID id, WORD kind, std::initializer_list<VARIANT> args, BSTR* out) const;
    HRESULT Bool(DISPID id, WORD kind, std::initializer_list<VARIANT> args, VARIANT_BOOL* out) const;
    HRESULT Long(DISPID id, WORD kind, std::initializer_list<VARIANT> args, LONG* out) const;
    HRESULT Value(DISPID id, WORD kind, std::initializer_list<VARIANT> args, VARIANT* out) const;
    // An object result asked for `iid` (null stays null).
    HRESULT Object(DISPID id, WORD kind, std::initializer_list<VARIANT> args, REFIID iid, void** out) const;

    HRESULT GetText(DISPID id, BSTR* out) const { return Text(id, DISPATCH_PROPERTYGET, {}, out); }
    HRESULT GetBool(DISPID id, VARIANT_BOOL* out) const { return Bool(id, DISPATCH_PROPERTYGET, {}, out); }
    HRESULT GetLong(DISPID id, LONG* out) const { return Long(id, DISPATCH_PROPERTYGET, {}, out); }
    HRESULT GetObject(DISPID id, REFIID iid, void** out) const {
        return Object(id, DISPATCH_PROPERTYGET, {}, iid, out);
    }

private:
    // Call, then the owned result converted into `vt` (DISP_E_TYPEMISMATCH
    // when it does not convert).
    HRESULT CallAs(DISPID id, WORD kind, std::initializer_list<VARIANT> args, VARTYPE vt, VARIANT& out) const;

    IDispatch* m_target;
    const IID* m_iid;
};

// The proxy of interface I of an object of another process: its IUnknown is
// the object's proxy (pUnkOuter of CreateProxy), its IDispatch that proxy's,
// and Dual() makes the interface's methods Invoke calls through it.
template <class I> class DualProxy : public I {
public:
    DualProxy(IUnknown* outer, REFIID iid)
        : m_outer(outer), m_dispatch(static_cast<IDispatch*>(outer)), m_iid(iid) {}
    DualProxy(const DualProxy&) = delete;
    DualProxy& operator=(const DualProxy&) = delete;
    virtual ~DualProxy() = default;

    HRESULT QueryInterface(REFIID riid, void** ppv) override { return m_outer->QueryInterface(riid, ppv); }
    ULONG AddRef() override { return m_outer->AddRef(); }
    ULONG Release() override { return m_outer->Release(); }

    HRESULT GetTypeInfoCount(UINT* pctinfo) override { return m_dispatch->GetTypeInfoCount(pctinfo); }
    HRESULT GetTypeInfo(UINT i, LCID lcid, ITypeInfo** info) override {
        return m_dispatch->GetTypeInfo(i, lcid, info);
    }
    HRESULT GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids) override {
        return m_dispatch->GetIDsOfNames(riid, names, count, lcid, ids);
    }
    HRESULT Invoke(DISPID id, REFIID, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                   EXCEPINFO* excep, UINT* argErr) override {
        return m_dispatch->Invoke(id, m_iid, lcid, flags, params, result, excep, argErr);
    }

protected:
    DualCaller Dual() const { return DualCaller(m_dispatch, m_iid); }

private:
    IUnknown* m_outer;     // not counted: the outer object owns this proxy
    IDispatch* m_dispatch; // the outer object's IDispatch
    IID m_iid;
};

// What a proxy-stub server serves: the interfaces it makes proxies of.
struct DualProxyEntry {
    const IID* iid;
    // Makes the proxy of *iid on outer (through an IRpcProxyBuffer).
    HRESULT (*make)(IUnknown* outer, REFIID riid, IRpcProxyBuffer** buffer, void** ppv);
};

// Keeps one DualProxy alive: released last, it deletes the proxy.
template <class P> class DualProxyBuffer final : public ComObject<IRpcProxyBuffer> {
public:
    explicit DualProxyBuffer(P* proxy) : m_proxy(proxy) {}
    HRESULT Connect(IRpcChannelBuffer*) override { return S_OK; }
    void Disconnect() override {}

protected:
    ~DualProxyBuffer() override { delete m_proxy; }
    void* FindInterface(REFIID riid) override {
        return riid == IID_IRpcProxyBuffer ? static_cast<IRpcProxyBuffer*>(this)
                                           : ComObject::FindInterface(riid);
    }

private:
    P* m_proxy;
};

// The maker of a DualProxyEntry for the proxy class P (constructed from the
// outer object and the interface id).
template <class P> HRESULT MakeDualProxy(IUnknown* outer, REFIID riid, IRpcProxyBuffer** buffer, void** ppv) {
    if (!outer || !buffer || !ppv) return E_INVALIDARG;
    P* proxy = new P(outer, riid);
    *buffer = new DualProxyBuffer<P>(proxy);
    *ppv = static_cast<void*>(proxy);
    outer->AddRef(); // *ppv is counted on the outer object
    return S_OK;
}

// The class object of a proxy-stub server over its table of interfaces.
class DualProxyFactory final : public ComObject<IPSFactoryBuffer> {
public:
    DualProxyFactory(const DualProxyEntry* entries, std::size_t count) : m_entries(entries), m_count(count) {}

    HRESULT CreateProxy(IUnknown* outer, REFIID riid, IRpcProxyBuffer** buffer, void** ppv) override;
    // No stubs: the other process calls the object's own IDispatch.
    HRESULT CreateStub(REFIID, IUnknown*, IRpcStubBuffer** stub) override {
        if (stub) *stub = nullptr;
        return E_NOTIMPL;
    }

protected:
    void* FindInterface(REFIID riid) override {
        return riid == IID_IPSFactoryBuffer ? static_cast<IPSFactoryBuffer*>(this)
                                            : ComObject::FindInterface(riid);
    }

private:
    const DualProxyEntry* m_entries;
    std::size_t m_count;
};

// Writes (or removes) the registration of a proxy-stub server: its class
// under CLSID with the server file that holds `entries` (the server's own
// table: an exported name may stand for another library's), and each
// interface under Interface with ProxyStubClsid32 naming the class.
HRESULT RegisterProxyStub(const CLSID& clsid, const wchar_t* name, const DualProxyEntry* entries,
                          std::size_t count, bool registering);

} // namespace com
