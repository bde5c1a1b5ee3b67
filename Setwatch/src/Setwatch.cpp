// Setwatch: the in-process server of the instance moniker. Its exports are
// the server's usual four and DllMain.
#include <atomic>
#include <string>

#include "MonikerFactory.h"
#include "SetwatchModule.h"
#include "com/Registrar.h"
#include "common/RegistryScript.h"
#include "win/WinFile.h"
#include "win/WinProcess.h"

// DllGetClassObject answers for this id alone, and the moniker returns it from GetClassID. The
// registry script below writes it out again as text, so a change must reach both.
const CLSID CLSID_InstanceMoniker = {
    0xC4779BF0, 0x1C54, 0x11D3, {0xA3, 0xEE, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}};
// The registry script repeats this id as well, under the class and under TypeLib.
const GUID LIBID_SETWATCHLib = {0xC4779BE1, 0x1C54, 0x11D3, {0xA3, 0xEE, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}};

namespace {

// Live monikers, counted up in their constructor and down in their destructor. The class object is
// left out: it is kept until the module goes, so counting it would hold the module for good.
std::atomic<long> g_objects{0};
// Locks taken through LockServer. Both counts are atomic because ThreadingModel "Both" lets calls
// come from several threads at once.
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

} // namespace

namespace setwatch {

void ObjectMade() {
    ++g_objects;
}

void ObjectGone() {
    --g_objects;
}

// Calls must come in pairs: two locks and one unlock leave 1, and the module stays in use.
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
        // DllMain does nothing when threads start or end, so those calls are turned off.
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
    // The reference from Instance goes back; the caller keeps the one QueryInterface took, if it
    // succeeded.
    factory->Release();
    return hr;
}

// Registering and unregistering run the same script with the flag turned, so an entry added to it
// serves both.
extern "C" HRESULT DllRegisterServer() {
    return cvreg::RunRegistryScript(kRegistryScript, true, kRegistryScript);
}

extern "C" HRESULT DllUnregisterServer() {
    return cvreg::RunRegistryScript(kRegistryScript, false, kRegistryScript);
}
