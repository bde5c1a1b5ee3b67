// Initialisation, activation of in-process servers, the task allocator, GUID
// texts and ProgIDs.
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <cwctype>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "RuntimeState.h"
#include "com/ComObject.h"
#include "com/ComRuntime.h"
#include "com/DdeWire.h"
#include "com/HostAutomation.h"
#include "com/PropertyPalette.h"
#include "com/ObjBase.h"
#include "win/GuidText.h"
#include "win/Registry.h"
#include "win/WinProcess.h"

namespace com {
namespace {

// Atomic so that objects can be made and released without taking the lock of the tables.
std::atomic<std::size_t> g_liveObjects{0};

// Counted for each thread: initialising one thread does not let another pass the checks in
// CoGetClassObject.
thread_local int t_initCount = 0;
// How many of the initialisations came from OleInitialize, so that OleUninitialize cannot take
// back one made by CoInitialize alone.
thread_local int t_oleInitCount = 0;

struct RegisteredClass {
    DWORD cookie;
    CLSID clsid;
    // Holds a counted reference until it is revoked or the class objects are released together.
    IUnknown* object;
};

struct ServerLibrary {
    // In lower case, because it serves as the search key in LoadServer.
    std::wstring path;
    HMODULE module;
};

// Process-wide tables of the runtime; the host runs on one thread, the lock
// only keeps a stray caller from tearing them.
struct Tables {
    std::mutex lock;
    std::vector<RegisteredClass> classes;
    // Starts at 1, so the 0 that a refused registration leaves behind does not name the first
    // entry.
    DWORD nextCookie = 1;
    std::vector<ServerLibrary> libraries;
    // Neither LastUninitialize nor ResetForTests empties this list; built-in classes stay for the
    // life of the process.
    std::vector<std::pair<CLSID, ClassObjectMaker>> builtins;
};

// Never destroyed: objects still registered at the program's end stay
// reachable, and no destructor runs after the libraries they came from.
Tables& State() {
    static Tables* tables = new Tables;
    return *tables;
}

std::wstring Lower(std::wstring text) {
    for (auto& c : text) {
        c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
    }
    return text;
}

void ReleaseClassObjects() {
    std::vector<RegisteredClass> classes;
    {
        std::lock_guard guard(State().lock);
        // The list is taken out under the lock and released outside it. A destructor may call back
        // into the runtime, and locking the same std::mutex again on one thread would hang.
        classes.swap(State().classes);
    }
    for (auto& c : classes) {
        c.object->Release();
    }
}

// Unloads the server libraries that allow it (all of them when forced).
void FreeLibraries(bool force) {
    std::vector<ServerLibrary> keep;
    std::vector<ServerLibrary> libraries;
    {
        std::lock_guard guard(State().lock);
        // Taken out for the same reason: DllCanUnloadNow and FreeLibrary run the server's code,
        // which must not happen under the lock.
        libraries.swap(State().libraries);
    }
    for (auto& lib : libraries) {
        auto canUnload = reinterpret_cast<LPFNCANUNLOADNOW>(GetProcAddress(lib.module, "DllCanUnloadNow"));
        // A library without DllCanUnloadNow cannot object and is unloaded. When forced, the
        // question is not asked at all.
        if (force || !canUnload || canUnload() == S_OK) {
            FreeLibrary(lib.module);
        } else {
            keep.push_back(lib);
        }
    }
    std::lock_guard guard(State().lock);
    // Puts back the libraries that stay, ahead of those loaded in the meantime.
    State().libraries.insert(State().libraries.begin(), keep.begin(), keep.end());
}

void LastUninitialize() {
    // The order matters: objects are released while the code of their libraries is still loaded,
    // and once they are gone a server can agree to be unloaded. A server still in use stays in the
    // list.
    DropRunningObjects();
    ReleaseClassObjects();
    DropHostApplication();
    DropPropertyManagers();
    DropErrorInfo();
    FreeLibraries(false);
}

HRESULT LoadServer(const std::wstring& path, HMODULE& module) {
    // Spellings that differ only in case share one entry, so C:\A.DLL and c:\a.dll load once. The
    // path itself is passed to the loader as it was given.
    const std::wstring key = Lower(path);
    {
        std::lock_guard guard(State().lock);
        for (auto& lib : State().libraries) {
            if (lib.path == key) {
                module = lib.module;
                return S_OK;
            }
        }
    }
    // Loaded without holding the lock, since the library's start-up code runs inside this call.
    module = LoadLibraryW(path.c_str());
    if (!module) {
        return CO_E_DLLNOTFOUND;
    }
    std::lock_guard guard(State().lock);
    State().libraries.push_back({key, module});
    return S_OK;
}

} // namespace

std::size_t LiveObjects() {
    return g_liveObjects.load();
}
void NoteObjectMade() {
    ++g_liveObjects;
}
void NoteObjectGone() {
    --g_liveObjects;
}

int InitCount() {
    return t_initCount;
}

void AddBuiltinClass(const CLSID& clsid, ClassObjectMaker maker) {
    std::lock_guard guard(State().lock);
    for (auto& b : State().builtins) {
        // Adding a class again replaces its maker, so the list has at most one entry for a class.
        if (b.first == clsid) {
            b.second = std::move(maker);
            return;
        }
    }
    State().builtins.emplace_back(clsid, std::move(maker));
}

void ResetForTests() {
    DropRunningObjects();
    ReleaseClassObjects();
    DropHostApplication();
    DropPropertyManagers();
    DropErrorInfo();
    dde::ResetForTests();
    // Forced, so the libraries go even if a server reports objects in use; the objects held by the
    // runtime must be released before this.
    FreeLibraries(true);
    t_initCount = 0;
    t_oleInitCount = 0;
}

bool ReadClassesRootDefault(const std::wstring& subKey, std::wstring& value) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, subKey.c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) {
        return false;
    }
    DWORD type = 0;
    DWORD size = 0;
    // The null name selects the key's default value. This first query only finds its type and its
    // size in bytes; `value` is not touched unless the whole read succeeds.
    bool ok = RegQueryValueExW(key, nullptr, nullptr, &type, nullptr, &size) == ERROR_SUCCESS &&
              (type == REG_SZ || type == REG_EXPAND_SZ);
    if (ok) {
        // One character more than stored, because registry text may lack its terminator: three
        // stored characters get a zeroed buffer of four.
        std::vector<wchar_t> buffer(size / sizeof(wchar_t) + 1, L'\0');
        size = static_cast<DWORD>(buffer.size() * sizeof(wchar_t));
        ok = RegQueryValueExW(key, nullptr, nullptr, &type, reinterpret_cast<LPBYTE>(buffer.data()), &size) ==
             ERROR_SUCCESS;
        if (ok) {
            // Copies up to the first null, which drops a stored terminator. REG_EXPAND_SZ text is
            // returned as stored, with its variables unexpanded.
            value.assign(buffer.data());
        }
    }
    RegCloseKey(key);
    return ok;
}

LPOLESTR TaskString(const std::wstring& text) {
    // The size includes the terminator. The caller owns the copy and frees it with CoTaskMemFree;
    // null means there was no memory.
    auto* copy = static_cast<LPOLESTR>(CoTaskMemAlloc((text.size() + 1) * sizeof(OLECHAR)));
    if (copy) {
        std::wmemcpy(copy, text.c_str(), text.size() + 1);
    }
    return copy;
}

} // namespace com

HRESULT CoInitialize(LPVOID pvReserved) {
    return CoInitializeEx(pvReserved, COINIT_APARTMENTTHREADED);
}

HRESULT CoInitializeEx(LPVOID, DWORD) {
    // S_FALSE is also a success and must be matched by a CoUninitialize. Both arguments are
    // ignored, so the threading model asked for changes nothing.
    return com::t_initCount++ == 0 ? S_OK : S_FALSE;
}

void CoUninitialize() {
    // A call without a matching initialisation is ignored, so the count does not go below zero.
    if (com::t_initCount == 0) {
        return;
    }
    // The count is already zero while the clean-up runs, so a destructor that asks for a class
    // object then gets CO_E_NOTINITIALIZED.
    if (--com::t_initCount == 0) {
        com::LastUninitialize();
    }
}

HRESULT OleInitialize(LPVOID pvReserved) {
    const HRESULT hr = CoInitialize(pvReserved);
    if (SUCCEEDED(hr)) {
        ++com::t_oleInitCount;
    }
    return hr;
}

void OleUninitialize() {
    // After one CoInitialize and one OleInitialize the counts are 2 and 1. The first
    // OleUninitialize makes them 1 and 0; a second returns here and leaves the CoInitialize in
    // force.
    if (com::t_oleInitCount == 0) {
        return;
    }
    --com::t_oleInitCount;
    CoUninitialize();
}

// Looks in order at registered class objects, built-in makers, the runtime's own classes and
// finally the registry. The first match decides, so a registered object hides a built-in class
// with the same CLSID.
HRESULT CoGetClassObject(REFCLSID rclsid, DWORD dwClsContext, LPVOID, REFIID riid, LPVOID* ppv) {
    if (!ppv) {
        return E_INVALIDARG;
    }
    *ppv = nullptr;
    if (com::t_initCount == 0) {
        return CO_E_NOTINITIALIZED;
    }
    com::ClassObjectMaker builtin;
    {
        std::lock_guard guard(com::State().lock);
        for (auto& c : com::State().classes) {
            if (c.clsid == rclsid) {
                return c.object->QueryInterface(riid, ppv);
            }
        }
        for (auto& b : com::State().builtins) {
            if (b.first == rclsid) {
                // Copied so that it can be called after the lock is released; a maker may itself
                // use the runtime.
                builtin = b.second;
            }
        }
    }
    if (builtin) {
        return builtin(riid, ppv);
    }
    const HRESULT own = com::RuntimeClassObject(rclsid, riid, ppv);
    // This one code means "not a class of the runtime" and lets the search go on; other results,
    // errors included, are final.
    if (own != CLASS_E_CLASSNOTAVAILABLE) {
        return own;
    }
    // What is left is a search for a server library, which is of use only if the caller accepts
    // one in its own process.
    if (!(dwClsContext & (CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER))) {
        return REGDB_E_CLASSNOTREG;
    }
    std::wstring path;
    if (!com::ReadClassesRootDefault(L"CLSID\\" + win::GuidText(rclsid) + L"\\InprocServer32", path) ||
        path.empty()) {
        return REGDB_E_CLASSNOTREG;
    }
    HMODULE module = nullptr;
    const HRESULT loaded = com::LoadServer(path, module);
    if (FAILED(loaded)) {
        return loaded;
    }
    auto getClassObject = reinterpret_cast<LPFNGETCLASSOBJECT>(GetProcAddress(module, "DllGetClassObject"));
    // The library loaded but has no entry point for class objects. It stays in the list, and
    // FreeLibraries deals with it later.
    if (!getClassObject) {
        return CO_E_ERRORINDLL;
    }
    return getClassObject(rclsid, riid, ppv);
}

HRESULT CoCreateInstance(REFCLSID rclsid, LPUNKNOWN pUnkOuter, DWORD dwClsContext, REFIID riid, LPVOID* ppv) {
    if (!ppv) {
        return E_POINTER;
    }
    *ppv = nullptr;
    IClassFactory* factory = nullptr;
    const HRESULT hr = CoGetClassObject(rclsid, dwClsContext, nullptr, IID_IClassFactory,
                                        reinterpret_cast<void**>(&factory));
    if (FAILED(hr)) {
        return hr;
    }
    // The factory is needed for this one call only. `pUnkOuter` goes to it unchanged, so the class
    // itself decides whether it can be aggregated.
    const HRESULT made = factory->CreateInstance(pUnkOuter, riid, ppv);
    factory->Release();
    return made;
}

HRESULT CoRegisterClassObject(REFCLSID rclsid, LPUNKNOWN pUnk, DWORD, DWORD, LPDWORD lpdwRegister) {
    if (!pUnk || !lpdwRegister) {
        return E_INVALIDARG;
    }
    *lpdwRegister = 0;
    if (com::t_initCount == 0) {
        return CO_E_NOTINITIALIZED;
    }
    // This reference belongs to the table. It is given back by CoRevokeClassObject, or by
    // ReleaseClassObjects if the caller does not revoke.
    pUnk->AddRef();
    std::lock_guard guard(com::State().lock);
    *lpdwRegister = com::State().nextCookie++;
    com::State().classes.push_back({*lpdwRegister, rclsid, pUnk});
    return S_OK;
}

HRESULT CoRevokeClassObject(DWORD dwRegister) {
    IUnknown* object = nullptr;
    {
        std::lock_guard guard(com::State().lock);
        auto& classes = com::State().classes;
        auto it = std::find_if(classes.begin(), classes.end(),
                               [&](const com::RegisteredClass& c) { return c.cookie == dwRegister; });
        if (it == classes.end()) {
            // An unknown cookie, or one revoked before, ends here, so an entry is released just
            // once.
            return E_INVALIDARG;
        }
        object = it->object;
        classes.erase(it);
    }
    // Outside the lock, because this may be the last reference and run the object's destructor.
    object->Release();
    return S_OK;
}

void CoFreeUnusedLibraries() {
    com::FreeLibraries(false);
}

LPVOID CoTaskMemAlloc(SIZE_T cb) {
    // malloc may return null for a size of zero, which callers would take for lack of memory; one
    // byte avoids that.
    return std::malloc(cb == 0 ? 1 : cb);
}

LPVOID CoTaskMemRealloc(LPVOID pv, SIZE_T cb) {
    // A size of zero keeps a block of one byte instead of freeing it, so the caller must still
    // free the result. A null `pv` makes this a plain allocation.
    return std::realloc(pv, cb == 0 ? 1 : cb);
}

void CoTaskMemFree(LPVOID pv) {
    std::free(pv);
}

int StringFromGUID2(REFGUID rguid, LPOLESTR lpsz, int cchMax) {
    const std::wstring text = win::GuidText(rguid);
    // There is no partial result: the text with its terminator fits, or 0 is returned. The usual
    // braced form has 38 characters and needs room for 39, which is also the value returned on
    // success.
    if (!lpsz || cchMax < static_cast<int>(text.size()) + 1) {
        return 0;
    }
    std::wmemcpy(lpsz, text.c_str(), text.size() + 1);
    return static_cast<int>(text.size()) + 1;
}

HRESULT StringFromCLSID(REFCLSID rclsid, LPOLESTR* lplpsz) {
    if (!lplpsz) {
        return E_INVALIDARG;
    }
    *lplpsz = com::TaskString(win::GuidText(rclsid));
    return *lplpsz ? S_OK : E_OUTOFMEMORY;
}

HRESULT StringFromIID(REFIID rclsid, LPOLESTR* lplpsz) {
    return StringFromCLSID(rclsid, lplpsz);
}

HRESULT IIDFromString(LPCOLESTR lpsz, IID* lpiid) {
    if (!lpiid) {
        return E_INVALIDARG;
    }
    // A null text is accepted as the null id and counts as success.
    if (!lpsz) {
        *lpiid = IID_NULL;
        return S_OK;
    }
    const std::wstring_view text(lpsz);
    // The braced form has 32 digits, 4 hyphens and 2 braces, 38 characters in all. On failure
    // `lpiid` is left as it was.
    if (text.size() != 38 || text.front() != L'{') {
        return E_INVALIDARG;
    }
    auto parsed = win::ParseGuid(text);
    if (!parsed) {
        return E_INVALIDARG;
    }
    *lpiid = *parsed;
    return S_OK;
}

HRESULT CLSIDFromString(LPCOLESTR lpsz, CLSID* pclsid) {
    if (!pclsid) {
        return E_INVALIDARG;
    }
    // The opening brace decides how the text is read: with it only a GUID will do, without it the
    // text is looked up as a ProgID. Failures of both kinds come back as CO_E_CLASSSTRING.
    if (lpsz && lpsz[0] == L'{') {
        return IIDFromString(lpsz, pclsid) == S_OK ? S_OK : CO_E_CLASSSTRING;
    }
    if (!lpsz) {
        *pclsid = CLSID_NULL;
        return S_OK;
    }
    const HRESULT hr = CLSIDFromProgID(lpsz, pclsid);
    return hr == S_OK ? S_OK : CO_E_CLASSSTRING;
}

HRESULT CLSIDFromProgID(LPCOLESTR lpszProgID, CLSID* lpclsid) {
    if (!lpszProgID || !lpclsid) {
        return E_INVALIDARG;
    }
    *lpclsid = CLSID_NULL;
    const std::wstring progId(lpszProgID);
    // A ProgID is one key name: no separators, not empty, not too long.
    if (progId.empty() || progId.size() > 39 || progId.find(L'\\') != std::wstring::npos) {
        return CO_E_CLASSSTRING;
    }
    std::wstring text;
    // A ProgID without a CLSID of its own may name its current version: Sample.Doc with CurVer
    // Sample.Doc.2 leads to Sample.Doc.2\CLSID. Only one such step is followed, and the name is
    // checked for a separator because it becomes part of a key path.
    if (!com::ReadClassesRootDefault(progId + L"\\CLSID", text)) {
        std::wstring current;
        if (!com::ReadClassesRootDefault(progId + L"\\CurVer", current) || current.empty() ||
            current.find(L'\\') != std::wstring::npos ||
            !com::ReadClassesRootDefault(current + L"\\CLSID", text)) {
            return CO_E_CLASSSTRING;
        }
    }
    auto parsed = win::ParseGuid(text);
    // The ProgID exists but its CLSID text cannot be read, which gets another code than an unknown
    // ProgID; `lpclsid` stays CLSID_NULL.
    if (!parsed) {
        return REGDB_E_CLASSNOTREG;
    }
    *lpclsid = *parsed;
    return S_OK;
}

HRESULT ProgIDFromCLSID(REFCLSID clsid, LPOLESTR* lplpszProgID) {
    if (!lplpszProgID) {
        return E_INVALIDARG;
    }
    *lplpszProgID = nullptr;
    std::wstring progId;
    if (!com::ReadClassesRootDefault(L"CLSID\\" + win::GuidText(clsid) + L"\\ProgID", progId) ||
        progId.empty()) {
        return REGDB_E_CLASSNOTREG;
    }
    *lplpszProgID = com::TaskString(progId);
    // The registry entry was found, so a null pointer here can only mean that the copy could not
    // be allocated.
    return *lplpszProgID ? S_OK : E_OUTOFMEMORY;
}

HRESULT CoCreateGuid(GUID* pguid) {
    if (!pguid) {
        return E_INVALIDARG;
    }
    // Each thread has its own generator, seeded at its first use, so no lock is needed.
    static thread_local std::mt19937_64 engine{std::random_device{}()};
    const std::uint64_t a = engine();
    const std::uint64_t b = engine();
    pguid->Data1 = static_cast<DWORD>(a);
    pguid->Data2 = static_cast<WORD>(a >> 32);
    // Puts the version number 4, for a random GUID, into the top four bits: 0xABCD becomes 0x4BCD.
    pguid->Data3 = static_cast<WORD>(((a >> 48) & 0x0FFF) | 0x4000);
    for (int i = 0; i < 8; ++i) {
        pguid->Data4[i] = static_cast<BYTE>(b >> (8 * i));
    }
    // Sets the two top bits to the standard variant 10, so 0xFF becomes 0xBF. It has to follow the
    // loop, which would otherwise overwrite it.
    pguid->Data4[0] = static_cast<BYTE>((pguid->Data4[0] & 0x3F) | 0x80);
    return S_OK;
}
