// Setwatch: the in-process server of the instance moniker. Its exports are
// the server's usual four and DllMain.
#include <atomic>
#include <string>

#include "MonikerFactory.h"
#include "SetwatchModule.h"
#include "com/Registrar.h"
#include "win/WinFile.h"
#include "win/WinProcess.h"

const CLSID CLSID_InstanceMoniker = {
    0xC4779BF0, 0x1C54, 0x11D3, {0xA3, 0xEE, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}};
const GUID LIBID_SETWATCHLib = {0xC4779BE1, 0x1C54, 0x11D3, {0xA3, 0xEE, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}};

namespace {

std::atomic<long> g_objects{0};
std::atomic<long> g_locks{0};
HINSTANCE g_instance = nullptr;
GUID g_libid{};

// Registry script 101: the class, its ProgIDs and the type library.
const wchar_t* const kRegistryScript = LR"(HKCR
{
    Instance.1 = s 'InstanceMoniker Class'
    {
        CLSID = s '{C4779BF0-1C54-11D3-A3EE-000000000000}'
    }
    Instance = s 'InstanceMoniker Class'
    {
        CLSID = s '{C4779BF0-1C54-11D3-A3EE-000000000000}'
        CurVer = s 'Instance.1'
    }
    NoRemove CLSID
    {
        ForceRemove {C4779BF0-1C54-11D3-A3EE-000000000000} = s 'InstanceMoniker Class'
        {
            ProgID = s 'Instance.1'
            VersionIndependentProgID = s 'Instance'
            InprocServer32 = s '%MODULE%'
            {
                val ThreadingModel = s 'Both'
            }
            'TypeLib' = s '{C4779BE1-1C54-11D3-A3EE-000000000000}'
        }
    }
    NoRemove TypeLib
    {
        ForceRemove {C4779BE1-1C54-11D3-A3EE-000000000000}
        {
            1.0 = s 'Setwatch 1.0 Type Library'
            {
                0
                {
                    win32 = s '%MODULE%'
                }
            }
        }
    }
}
)";

// The module's own file, from an address inside it.
std::wstring ModulePath() {
    HMODULE module = nullptr;
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            reinterpret_cast<LPCWSTR>(&ModulePath), &module))
        return std::wstring();
    wchar_t path[1024];
    const DWORD n = GetModuleFileNameW(module, path, 1024);
    return n > 0 && n < 1024 ? std::wstring(path, n) : std::wstring();
}

HRESULT RunScript(bool registering) {
    const std::wstring module = ModulePath();
    if (module.empty()) return SELFREG_E_CLASS;
    IRegistrar* registrar = nullptr;
    HRESULT hr = CoCreateInstance(CLSID_Registrar, nullptr, CLSCTX_INPROC_SERVER, IID_IRegistrar,
                                  reinterpret_cast<void**>(&registrar));
    if (FAILED(hr)) return hr;
    registrar->AddReplacement(L"MODULE", module.c_str());
    hr = registering ? registrar->StringRegister(kRegistryScript)
                     : registrar->StringUnregister(kRegistryScript);
    registrar->Release();
    return hr;
}

} // namespace

namespace setwatch {

void ObjectMade() {
    ++g_objects;
}

void ObjectGone() {
    --g_objects;
}

void Lock(bool lock) {
    g_locks += lock ? 1 : -1;
}

bool InUse() {
    return g_objects > 0 || g_locks > 0;
}

} // namespace setwatch

extern "C" BOOL DllMain(HINSTANCE hinstDLL, DWORD fdwReason, LPVOID) {
    if (fdwReason == DLL_PROCESS_ATTACH) {
        g_instance = hinstDLL;
        g_libid = LIBID_SETWATCHLib;
        DisableThreadLibraryCalls(reinterpret_cast<HMODULE>(hinstDLL));
    }
    return TRUE;
}

extern "C" HRESULT DllCanUnloadNow() {
    return setwatch::InUse() ? S_FALSE : S_OK;
}

extern "C" HRESULT DllGetClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv) {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (rclsid != CLSID_InstanceMoniker) return CLASS_E_CLASSNOTAVAILABLE;
    CMonikerFactory* factory = CMonikerFactory::Instance();
    const HRESULT hr = factory->QueryInterface(riid, ppv);
    factory->Release();
    return hr;
}

extern "C" HRESULT DllRegisterServer() {
    return RunScript(true);
}

extern "C" HRESULT DllUnregisterServer() {
    return RunScript(false);
}
