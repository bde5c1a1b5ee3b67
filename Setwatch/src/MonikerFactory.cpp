/*
 * Turns a display name into an instance moniker and keeps the class object that does it. Instance
 * makes that object at the first call and hands it out with a reference; ParseDisplayName cuts the
 * text at its first colon and leaves the rest to CInstanceMoniker. The creation of the object and
 * its reference count are guarded by one critical section in g_cache, whose destructor also
 * deletes the object.
 */
#include "MonikerFactory.h"

#include <cwchar>

#include "InstanceMoniker.h"
#include "SetwatchModule.h"
#include "win/WinProcess.h"

namespace {

CMonikerFactory* g_factory = nullptr;

// The lock of the cached instance; the instance goes with the module.
struct FactoryCache {
    CRITICAL_SECTION lock;
    FactoryCache() { InitializeCriticalSection(&lock); }
    ~FactoryCache() {
        // Deleted directly, because Release stops at 1 and does not free the object.
        delete g_factory;
        g_factory = nullptr;
        DeleteCriticalSection(&lock);
    }
};

FactoryCache g_cache;

CRITICAL_SECTION* Guard() {
    return &g_cache.lock;
}

} // namespace

CMonikerFactory* CMonikerFactory::Instance() {
    EnterCriticalSection(Guard());
    if (!g_factory) g_factory = new CMonikerFactory;
    // AddRef enters the same critical section again, which the thread that owns it may do. The
    // first caller brings the count from 1 to 2.
    g_factory->AddRef();
    LeaveCriticalSection(Guard());
    return g_factory;
}

HRESULT CMonikerFactory::QueryInterface(REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IClassFactory) {
        *ppv = static_cast<IClassFactory*>(this);
    } else if (riid == IID_IParseDisplayName) {
        *ppv = static_cast<IParseDisplayName*>(this);
    } else {
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
}

ULONG CMonikerFactory::AddRef() {
    EnterCriticalSection(Guard());
    const ULONG refs = ++m_refs;
    LeaveCriticalSection(Guard());
    return refs;
}

// The cached instance keeps a reference of its own and lives with the module.
ULONG CMonikerFactory::Release() {
    EnterCriticalSection(Guard());
    const ULONG refs = m_refs > 1 ? --m_refs : m_refs;
    LeaveCriticalSection(Guard());
    return refs;
}

HRESULT CMonikerFactory::CreateInstance(IUnknown* pUnkOuter, REFIID, void** ppv) {
    if (ppv) *ppv = nullptr;
    if (pUnkOuter) return CLASS_E_NOAGGREGATION;
    return E_NOTIMPL;
}

HRESULT CMonikerFactory::LockServer(BOOL fLock) {
    setwatch::Lock(fLock != FALSE);
    return S_OK;
}

// "Instance:<name>": a moniker of <name>, the whole text eaten. A text without
// a colon names nothing: MK_E_SYNTAX.
HRESULT CMonikerFactory::ParseDisplayName(IBindCtx*, LPOLESTR pszDisplayName, ULONG* pchEaten,
                                          IMoniker** ppmkOut) {
    if (!pchEaten || !ppmkOut) return E_POINTER;
    *pchEaten = 0;
    *ppmkOut = nullptr;
    if (!pszDisplayName) return E_INVALIDARG;
    const wchar_t* colon = std::wcschr(pszDisplayName, L':');
    if (!colon) return MK_E_SYNTAX;
    // A later colon belongs to the name: "Instance:a:b" names "a:b", and "Instance:" names the
    // empty text.
    CInstanceMoniker* moniker = CInstanceMoniker::Create(colon + 1);
    if (!moniker) return E_OUTOFMEMORY;
    HRESULT hr = moniker->QueryInterface(IID_IMoniker, reinterpret_cast<void**>(ppmkOut));
    // The reference from Create goes back; the moniker lives on through the one QueryInterface
    // took, or dies here if that failed.
    moniker->Release();
    if (SUCCEEDED(hr)) *pchEaten = static_cast<ULONG>(std::wcslen(pszDisplayName));
    return hr;
}
