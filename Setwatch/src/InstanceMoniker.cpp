/*
 * Carries one text, the name, and finds the object that a process has put into the running object
 * table under an equal name. BindToObject walks the table entry by entry and asks IsEqual, which
 * fetches the entry's display name and compares it with m_name without regard to case.
 * GetComparisonData serves the table itself and hands out the exact letters, so there case does
 * count. While it lives, the object is part of the module's object count. Streaming and composing
 * answer E_NOTIMPL.
 */
#include "InstanceMoniker.h"

#include <cstring>
#include <cwchar>
#include <cwctype>

#include "SetwatchModule.h"

namespace {

// A task-allocated copy of a text; null when memory runs out.
LPOLESTR TaskCopy(const wchar_t* text) {
    // The +1 takes the terminator along: "abc" with a four-byte wchar_t needs 16 bytes.
    const std::size_t bytes = (std::wcslen(text) + 1) * sizeof(wchar_t);
    auto* copy = static_cast<LPOLESTR>(CoTaskMemAlloc(bytes));
    if (copy) std::memcpy(copy, text, bytes);
    return copy;
}

bool EqualNoCase(const wchar_t* a, const wchar_t* b) {
    for (; *a && *b; ++a, ++b)
        if (std::towupper(static_cast<wint_t>(*a)) != std::towupper(static_cast<wint_t>(*b))) return false;
    // The loop ends at the first terminator, and the texts are equal only if both end there: "abc"
    // against "abcd" leaves 0 against 'd' and gives false.
    return *a == *b;
}

// A COM caller may look at its out pointer even after a failure, so it is set to null before the
// refusal.
template <class T> HRESULT NotImplemented(T** out) {
    if (out) *out = nullptr;
    return E_NOTIMPL;
}

} // namespace

CInstanceMoniker* CInstanceMoniker::Create(const wchar_t* name) {
    LPOLESTR copy = TaskCopy(name ? name : L"");
    if (!copy) return nullptr;
    // The object takes over the copy and frees it in its destructor. Its count begins at 1, so the
    // caller owes a Release without an AddRef of its own.
    return new (std::nothrow) CInstanceMoniker(copy);
}

CInstanceMoniker::CInstanceMoniker(LPOLESTR name) : m_name(name) {
    setwatch::ObjectMade();
}

CInstanceMoniker::~CInstanceMoniker() {
    CoTaskMemFree(m_name);
    setwatch::ObjectGone();
}

HRESULT CInstanceMoniker::QueryInterface(REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    // The class has two IUnknown bases. IUnknown is answered through IMoniker each time, because
    // COM tells objects apart by that pointer.
    if (riid == IID_IUnknown || riid == IID_IMoniker || riid == IID_IPersistStream || riid == IID_IPersist) {
        *ppv = static_cast<IMoniker*>(this);
    } else if (riid == IID_IROTData) {
        *ppv = static_cast<IROTData*>(this);
    } else {
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
}

ULONG CInstanceMoniker::AddRef() {
    return ++m_refs;
}

ULONG CInstanceMoniker::Release() {
    // Kept in a local because m_refs is gone once the object has deleted itself.
    const ULONG left = --m_refs;
    if (left == 0) delete this;
    return left;
}

HRESULT CInstanceMoniker::GetClassID(CLSID* pClassID) {
    if (!pClassID) return E_POINTER;
    *pClassID = CLSID_InstanceMoniker;
    return S_OK;
}

HRESULT CInstanceMoniker::IsDirty() {
    return E_NOTIMPL;
}

HRESULT CInstanceMoniker::Load(IStream*) {
    return E_NOTIMPL;
}

HRESULT CInstanceMoniker::Save(IStream*, BOOL) {
    return E_NOTIMPL;
}

HRESULT CInstanceMoniker::GetSizeMax(ULARGE_INTEGER*) {
    return E_NOTIMPL;
}

// The first registration whose moniker is equal to this one (by name,
// without regard to case) gives the object. When none is, the caller gets
// MK_E_UNAVAILABLE: a success without an object would be used as one.
HRESULT CInstanceMoniker::BindToObject(IBindCtx* pbc, IMoniker*, REFIID riidResult, void** ppvResult) {
    if (!ppvResult) return E_POINTER;
    *ppvResult = nullptr;
    if (!pbc) return E_INVALIDARG;
    IRunningObjectTable* rot = nullptr;
    HRESULT hr = pbc->GetRunningObjectTable(&rot);
    if (FAILED(hr)) return hr;
    IEnumMoniker* running = nullptr;
    hr = rot->EnumRunning(&running);
    if (FAILED(hr)) {
        rot->Release();
        return hr;
    }
    // Stands when the walk ends without an equal entry; a match overwrites it with the result of
    // GetObject or QueryInterface.
    hr = MK_E_UNAVAILABLE;
    IMoniker* registered = nullptr;
    while (running->Next(1, &registered, nullptr) == S_OK) {
        const bool equal = IsEqual(registered) == S_OK;
        if (equal) {
            IUnknown* object = nullptr;
            hr = rot->GetObject(registered, &object);
            if (SUCCEEDED(hr)) {
                hr = object->QueryInterface(riidResult, ppvResult);
                // The reference from GetObject goes back; the caller keeps the one QueryInterface
                // took.
                object->Release();
            }
        }
        registered->Release();
        // The first equal entry decides, even when its object could not be had: later ones are not
        // tried and hr tells the failure.
        if (equal) break;
    }
    running->Release();
    rot->Release();
    return hr;
}

HRESULT CInstanceMoniker::BindToStorage(IBindCtx*, IMoniker*, REFIID, void** ppvObj) {
    return NotImplemented(ppvObj);
}

HRESULT CInstanceMoniker::Reduce(IBindCtx*, DWORD, IMoniker** ppmkToLeft, IMoniker** ppmkReduced) {
    if (!ppmkReduced) return E_POINTER;
    if (ppmkToLeft) *ppmkToLeft = nullptr;
    // The caller gets another pointer to this same object and will release it, hence the extra
    // reference.
    AddRef();
    *ppmkReduced = this;
    return MK_S_REDUCED_TO_SELF;
}

HRESULT CInstanceMoniker::ComposeWith(IMoniker*, BOOL, IMoniker** ppmkComposite) {
    return NotImplemented(ppmkComposite);
}

HRESULT CInstanceMoniker::Enum(BOOL, IEnumMoniker** ppenumMoniker) {
    return NotImplemented(ppenumMoniker);
}

// Names compared with names: another moniker's display name (whatever kind
// it is) against this one's name, without regard to case.
HRESULT CInstanceMoniker::IsEqual(IMoniker* pmkOtherMoniker) {
    if (!pmkOtherMoniker) return E_INVALIDARG;
    IBindCtx* pbc = nullptr;
    HRESULT hr = CreateBindCtx(0, &pbc);
    if (FAILED(hr)) return hr;
    LPOLESTR other = nullptr;
    hr = pmkOtherMoniker->GetDisplayName(pbc, nullptr, &other);
    pbc->Release();
    if (FAILED(hr)) return hr;
    hr = other && EqualNoCase(other, m_name) ? S_OK : S_FALSE;
    CoTaskMemFree(other);
    return hr;
}

HRESULT CInstanceMoniker::Hash(DWORD*) {
    return E_NOTIMPL;
}

HRESULT CInstanceMoniker::IsRunning(IBindCtx* pbc, IMoniker*, IMoniker*) {
    if (!pbc) return E_INVALIDARG;
    IRunningObjectTable* rot = nullptr;
    HRESULT hr = pbc->GetRunningObjectTable(&rot);
    if (FAILED(hr)) return hr;
    // The table matches by comparison data, not by IsEqual: an object registered as "Profile" is
    // not running for a moniker of "PROFILE", though BindToObject finds it.
    hr = rot->IsRunning(this);
    rot->Release();
    return hr;
}

HRESULT CInstanceMoniker::GetTimeOfLastChange(IBindCtx*, IMoniker*, FILETIME*) {
    return E_NOTIMPL;
}

HRESULT CInstanceMoniker::Inverse(IMoniker** ppmk) {
    return NotImplemented(ppmk);
}

HRESULT CInstanceMoniker::CommonPrefixWith(IMoniker*, IMoniker** ppmkPrefix) {
    return NotImplemented(ppmkPrefix);
}

HRESULT CInstanceMoniker::RelativePathTo(IMoniker*, IMoniker** ppmkRelPath) {
    return NotImplemented(ppmkRelPath);
}

// Gives the bare name without "Instance:", in task memory that the caller must free. IsEqual
// relies on this form when both sides are instance monikers.
HRESULT CInstanceMoniker::GetDisplayName(IBindCtx*, IMoniker*, LPOLESTR* ppszDisplayName) {
    if (!ppszDisplayName) return E_POINTER;
    *ppszDisplayName = TaskCopy(m_name);
    return *ppszDisplayName ? S_OK : E_OUTOFMEMORY;
}

HRESULT CInstanceMoniker::ParseDisplayName(IBindCtx*, IMoniker*, LPOLESTR, ULONG* pchEaten,
                                           IMoniker** ppmkOut) {
    if (pchEaten) *pchEaten = 0;
    return NotImplemented(ppmkOut);
}

HRESULT CInstanceMoniker::IsSystemMoniker(DWORD* pdwMksys) {
    if (!pdwMksys) return E_POINTER;
    *pdwMksys = MKSYS_NONE;
    return S_FALSE;
}

// The name with its terminator, two bytes a character as the platform keeps them.
HRESULT CInstanceMoniker::GetComparisonData(BYTE* pbData, ULONG cbMax, ULONG* pcbData) {
    if (!pbData || !pcbData) return E_INVALIDARG;
    const std::size_t length = std::wcslen(m_name) + 1;
    // Two bytes a character whatever wchar_t measures, so "abc" gives 8. When that exceeds cbMax,
    // *pcbData stays 0 and the caller does not learn the size needed.
    const std::size_t bytes = length * 2;
    *pcbData = 0;
    if (bytes > cbMax) return E_OUTOFMEMORY;
    for (std::size_t i = 0; i < length; ++i) {
        const auto c = static_cast<std::uint32_t>(m_name[i]);
        pbData[2 * i] = static_cast<BYTE>(c);
        pbData[2 * i + 1] = static_cast<BYTE>(c >> 8);
    }
    *pcbData = static_cast<ULONG>(bytes);
    return S_OK;
}
