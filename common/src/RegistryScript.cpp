/*
 * Runs a registrar script to register or unregister the module that contains a given address, with
 * MODULE in the script replaced by that module's file path.
 */
#include "common/RegistryScript.h"

#include <new>
#include <string>

#include "win/WinFile.h"
#include "win/WinProcess.h"

namespace cvreg {

namespace {

std::wstring ModuleFileOf(const void* inModule) {
    HMODULE module = nullptr;
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            static_cast<LPCWSTR>(inModule), &module))
        return std::wstring();
    wchar_t path[1024];
    // A path that does not fit returns the buffer size, 1024, so n must be smaller; a failure
    // returns 0. Both give an empty string.
    const DWORD n = GetModuleFileNameW(module, path, 1024);
    return n > 0 && n < 1024 ? std::wstring(path, n) : std::wstring();
}

} // namespace

HRESULT RunRegistryScript(LPCOLESTR script, bool registering, const void* inModule) {
    // No C++ exception may leave through the HRESULT interface, so each becomes an error code.
    try {
        const std::wstring module = ModuleFileOf(inModule);
        if (module.empty()) return SELFREG_E_CLASS;
        IRegistrar* registrar = nullptr;
        HRESULT hr = CoCreateInstance(CLSID_Registrar, nullptr, CLSCTX_INPROC_SERVER, IID_IRegistrar,
                                      reinterpret_cast<void**>(&registrar));
        if (FAILED(hr)) return hr;
        registrar->AddReplacement(L"MODULE", module.c_str());
        hr = registering ? registrar->StringRegister(script) : registrar->StringUnregister(script);
        registrar->Release();
        return hr;
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (...) {
        return E_FAIL;
    }
}

} // namespace cvreg
