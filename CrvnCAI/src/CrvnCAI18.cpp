// CrvnCAI18: the in-process server of CCAI_Call, which the PDM creates
// through the ProgID "CrvnCAI18.CAI_Call". Its exports are the server's
// usual four and DllMain.
#include <atomic>
#include <new>
#include <string>

#include "ApplicationManager.h"
#include "CAI_Call.h"
#include "com/Registrar.h"
#include "common/RegistryScript.h"
#include "win/WinFile.h"
#include "win/WinProcess.h"

namespace {

// Locks taken through IClassFactory::LockServer, read by DllCanUnloadNow. Atomic because the class
// is registered with ThreadingModel Both, so calls can come from several threads.
std::atomic<long> g_serverLocks{0};

// Registry script 102: the class, its ProgIDs and the type library.
const wchar_t* const kCaiRegistryScript = LR"(HKCR
{
    CrvnCAI18.CAI_Call.1 = s 'CAI_Call Class'
    {
        CLSID = s '{a32e3df1-257f-4d88-b50b-62a093c8fc18}'
    }
    CrvnCAI18.CAI_Call = s 'CAI_Call Class'
    {
        CLSID = s '{a32e3df1-257f-4d88-b50b-62a093c8fc18}'
        CurVer = s 'CrvnCAI18.CAI_Call.1'
    }
    NoRemove CLSID
    {
        ForceRemove {a32e3df1-257f-4d88-b50b-62a093c8fc18} = s 'CAI_Call Class'
        {
            ProgID = s 'CrvnCAI18.CAI_Call.1'
            VersionIndependentProgID = s 'CrvnCAI18.CAI_Call'
            ForceRemove 'Programmable'
            InprocServer32 = s '%MODULE%'
            {
                val ThreadingModel = s 'Both'
            }
            'TypeLib' = s '{7039f2e5-d6e8-48cf-842e-2e1e31f16d6b}'
        }
    }
    NoRemove TypeLib
    {
        ForceRemove {7039f2e5-d6e8-48cf-842e-2e1e31f16d6b}
        {
            1.0 = s 'CRVNCAILib'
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

// The class object of CCAI_Call: one, never freed.
class CCAICallFactory final : public IClassFactory {
public:
    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        if (!ppv) return E_POINTER;
        *ppv = nullptr;
        if (riid != IID_IUnknown && riid != IID_IClassFactory) return E_NOINTERFACE;
        *ppv = static_cast<IClassFactory*>(this);
        return S_OK;
    }
    // The object is static, so the counts are fixed numbers and nothing is ever freed; that is
    // also why QueryInterface hands out the pointer without AddRef.
    ULONG AddRef() override { return 2; }
    ULONG Release() override { return 1; }
    HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override {
        if (!ppv) return E_POINTER;
        *ppv = nullptr;
        if (outer) return CLASS_E_NOAGGREGATION;
        // A plain new would throw out of a COM method; this form gives null, which becomes
        // E_OUTOFMEMORY.
        CCAI_Call* call = new (std::nothrow) CCAI_Call;
        if (!call) return E_OUTOFMEMORY;
        const HRESULT hr = call->QueryInterface(riid, ppv);
        // The object is born with one reference. Giving it up here leaves the caller the one from
        // QueryInterface, or none when the interface was refused.
        call->Release();
        return hr;
    }
    HRESULT LockServer(BOOL lock) override {
        // Each TRUE needs a matching FALSE, or the count stays above zero and the module stays
        // loaded.
        g_serverLocks += lock ? 1 : -1;
        return S_OK;
    }
};

CCAICallFactory g_callFactory;

} // namespace

extern "C" BOOL DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    // DllMain acts on process attach only, so the notices for starting and ending threads are
    // switched off.
    if (reason == DLL_PROCESS_ATTACH) DisableThreadLibraryCalls(reinterpret_cast<HMODULE>(instance));
    return TRUE;
}

extern "C" HRESULT DllCanUnloadNow() {
    // A live object, a lock or a waiting thread is enough to keep the module loaded, since
    // unloading would remove code still to be run.
    return CAIObjectCount() > 0 || g_serverLocks > 0 || CAIWaitingThreads() > 0 ? S_FALSE : S_OK;
}

extern "C" HRESULT DllGetClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv) {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (rclsid != CLSID_CAI_Call) return CLASS_E_CLASSNOTAVAILABLE;
    return g_callFactory.QueryInterface(riid, ppv);
}

extern "C" HRESULT DllRegisterServer() {
    // Registering and unregistering run the same script, told apart by the flag, so both work on
    // the same keys.
    return cvreg::RunRegistryScript(kCaiRegistryScript, true, kCaiRegistryScript);
}

extern "C" HRESULT DllUnregisterServer() {
    return cvreg::RunRegistryScript(kCaiRegistryScript, false, kCaiRegistryScript);
}
