// Dual interface methods as Invoke calls, and what proxy-stub servers share.
#include "com/DualInterface.h"

#include <string>
#include <vector>

#include "com/RegScript.h"
#include "win/GuidText.h"
#include "win/Registry.h"
#include "win/WinProcess.h"

namespace com {
namespace {

// A failed dispatch call as a vtable call reports it: the failure's own code,
// its texts as the thread's error info.
HRESULT FromException(EXCEPINFO& excep) {
    // A server may leave scode at 0 or at a success code; the vtable caller must still see a
    // failure, so E_FAIL takes its place.
    const HRESULT code = FAILED(excep.scode) ? excep.scode : E_FAIL;
    ICreateErrorInfo* create = nullptr;
    if (SUCCEEDED(CreateErrorInfo(&create))) {
        create->SetSource(excep.bstrSource);
        create->SetDescription(excep.bstrDescription);
        IErrorInfo* info = nullptr;
        if (SUCCEEDED(create->QueryInterface(IID_IErrorInfo, reinterpret_cast<void**>(&info)))) {
            // The thread's slot takes its own reference, so both local ones are released here.
            SetErrorInfo(0, info);
            info->Release();
        }
        create->Release();
    }
    return code;
}

// Converts an owned result into `vt`; the result is cleared either way.
HRESULT TakeAs(VARIANT& result, VARTYPE vt, VARIANT& out) {
    VariantInit(&out);
    // When the type already fits, the contents move to `out` and `result` is emptied, so the clear
    // below cannot free a string that `out` now owns. Otherwise `out` is a converted copy and the
    // clear frees the source.
    const HRESULT hr = result.vt == vt ? (out = result, VariantInit(&result), S_OK)
                                       : VariantChangeType(&out, &result, 0, vt);
    VariantClear(&result);
    return FAILED(hr) ? DISP_E_TYPEMISMATCH : S_OK;
}

} // namespace

// Every typed method of this class ends here. Arguments are copied bitwise and not cleared, so
// their strings and objects stay the caller's. `result` must be initialised by the caller and is
// the caller's to clear.
HRESULT DualCaller::Call(DISPID id, WORD kind, std::initializer_list<VARIANT> args, VARIANT* result) const {
    if (!m_target) return E_UNEXPECTED;
    std::vector<VARIANT> reversed(args.begin(), args.end());
    // Invoke wants the last argument first. For a put this also brings the value to index 0, the
    // place of the one named argument.
    std::vector<VARIANT>(reversed.rbegin(), reversed.rend()).swap(reversed);
    DISPID putId = DISPID_PROPERTYPUT;
    DISPPARAMS params{reversed.empty() ? nullptr : reversed.data(), nullptr,
                      static_cast<UINT>(reversed.size()), 0};
    if (kind & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) {
        params.rgdispidNamedArgs = &putId;
        params.cNamedArgs = 1;
    }
    EXCEPINFO excep{};
    UINT argErr = 0;
    HRESULT hr = m_target->Invoke(id, *m_iid, LOCALE_USER_DEFAULT, kind, &params, result, &excep, &argErr);
    // Must run before the strings are freed, as the error object is filled from them.
    if (hr == DISP_E_EXCEPTION) hr = FromException(excep);
    SysFreeString(excep.bstrSource);
    SysFreeString(excep.bstrDescription);
    SysFreeString(excep.bstrHelpFile);
    return hr;
}

// Makes the call and brings the result to `vt`. On failure `out` is left empty; on success it
// belongs to the caller, which matters for VT_BSTR.
HRESULT DualCaller::CallAs(DISPID id, WORD kind, std::initializer_list<VARIANT> args, VARTYPE vt,
                           VARIANT& out) const {
    VariantInit(&out);
    VARIANT result;
    VariantInit(&result);
    const HRESULT hr = Call(id, kind, args, &result);
    if (FAILED(hr)) return VariantClear(&result), hr;
    return TakeAs(result, vt, out);
}

HRESULT DualCaller::Text(DISPID id, WORD kind, std::initializer_list<VARIANT> args, BSTR* out) const {
    if (!out) return E_POINTER;
    *out = nullptr;
    VARIANT text;
    const HRESULT hr = CallAs(id, kind, args, VT_BSTR, text);
    // The string's ownership passes to the caller, who frees it with SysFreeString; `text` is
    // therefore not cleared.
    if (SUCCEEDED(hr)) *out = text.bstrVal;
    return hr;
}

HRESULT DualCaller::Bool(DISPID id, WORD kind, std::initializer_list<VARIANT> args, VARIANT_BOOL* out) const {
    if (!out) return E_POINTER;
    *out = VARIANT_FALSE;
    VARIANT flag;
    const HRESULT hr = CallAs(id, kind, args, VT_BOOL, flag);
    // Normalises the flag: a server that answers 1 still gives VARIANT_TRUE, which is -1.
    if (SUCCEEDED(hr)) *out = flag.boolVal ? VARIANT_TRUE : VARIANT_FALSE;
    return hr;
}

HRESULT DualCaller::Long(DISPID id, WORD kind, std::initializer_list<VARIANT> args, LONG* out) const {
    if (!out) return E_POINTER;
    *out = 0;
    VARIANT number;
    const HRESULT hr = CallAs(id, kind, args, VT_I4, number);
    if (SUCCEEDED(hr)) *out = number.lVal;
    return hr;
}

// Hands the result on in whatever type the server chose, without the conversion CallAs makes.
HRESULT DualCaller::Value(DISPID id, WORD kind, std::initializer_list<VARIANT> args, VARIANT* out) const {
    if (!out) return E_POINTER;
    VariantInit(out);
    const HRESULT hr = Call(id, kind, args, out);
    if (FAILED(hr)) VariantClear(out);
    return hr;
}

HRESULT DualCaller::Object(DISPID id, WORD kind, std::initializer_list<VARIANT> args, REFIID iid,
                           void** out) const {
    if (!out) return E_POINTER;
    *out = nullptr;
    VARIANT result;
    VariantInit(&result);
    HRESULT hr = Call(id, kind, args, &result);
    if (SUCCEEDED(hr)) {
        if (result.vt == VT_DISPATCH || result.vt == VT_UNKNOWN) {
            // QueryInterface gives the caller a separate reference, and the clear below drops the
            // one held by the result. A null pointer, like an empty or null result, is a success
            // with *out left null; other types are a mismatch.
            hr = result.punkVal ? result.punkVal->QueryInterface(iid, out) : S_OK;
        } else if (result.vt != VT_EMPTY && result.vt != VT_NULL) {
            hr = DISP_E_TYPEMISMATCH;
        }
    }
    VariantClear(&result);
    return hr;
}

HRESULT DualProxyFactory::CreateProxy(IUnknown* outer, REFIID riid, IRpcProxyBuffer** buffer, void** ppv) {
    if (!buffer || !ppv) return E_POINTER;
    *buffer = nullptr;
    *ppv = nullptr;
    if (!outer) return CLASS_E_NOAGGREGATION; // a proxy is always part of an object's proxy
    // Searches the table in order, so the first entry with the wanted id makes the proxy.
    for (std::size_t i = 0; i < m_count; ++i)
        if (*m_entries[i].iid == riid) return m_entries[i].make(outer, riid, buffer, ppv);
    return E_NOINTERFACE;
}

// Writes or removes the class and its interfaces under HKEY_CLASSES_ROOT. Each interface's
// ProxyStubClsid32 names the class, and the class's InprocServer32 names the module, so COM can go
// from an interface id to the DLL that marshals it.
HRESULT RegisterProxyStub(const CLSID& clsid, const wchar_t* name, const DualProxyEntry* entries,
                          std::size_t count, bool registering) {
    HMODULE module = nullptr;
    // Finds the module by the address of the entry table, so `entries` must be static data inside
    // the server being registered. The reference count is left alone, hence no FreeLibrary.
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            reinterpret_cast<LPCWSTR>(entries), &module))
        return SELFREG_E_CLASS;
    wchar_t path[1024];
    const DWORD n = GetModuleFileNameW(module, path, 1024);
    // A return equal to the buffer size means the path was cut off; registering such a path would
    // point COM at a wrong file.
    if (n == 0 || n >= 1024) return SELFREG_E_CLASS;

    auto text = [](const std::wstring& value) {
        RegScriptValue v;
        v.text = value;
        return v;
    };
    RegScriptKey server;
    server.name = L"InprocServer32";
    server.hasDefault = true;
    server.defaultValue = text(std::wstring(path, n));
    RegScriptKey cls;
    // ForceRemove marks keys that belong to this server alone and may be replaced whole.
    cls.flag = RegScriptKey::Flag::ForceRemove;
    cls.name = win::GuidText(clsid);
    cls.hasDefault = true;
    cls.defaultValue = text(name);
    cls.keys.push_back(server);
    RegScriptKey classes;
    // CLSID and Interface are shared by every COM server on the machine; NoRemove keeps them when
    // this server is unregistered.
    classes.flag = RegScriptKey::Flag::NoRemove;
    classes.name = L"CLSID";
    classes.keys.push_back(cls);
    RegScriptKey interfaces;
    interfaces.flag = RegScriptKey::Flag::NoRemove;
    interfaces.name = L"Interface";
    for (std::size_t i = 0; i < count; ++i) {
        RegScriptKey stub;
        stub.name = L"ProxyStubClsid32";
        stub.hasDefault = true;
        stub.defaultValue = text(win::GuidText(clsid));
        RegScriptKey iid;
        iid.flag = RegScriptKey::Flag::ForceRemove;
        iid.name = win::GuidText(*entries[i].iid);
        iid.hasDefault = true;
        iid.defaultValue = text(name);
        iid.keys.push_back(stub);
        interfaces.keys.push_back(iid);
    }
    RegScriptRoot root;
    root.root = HKEY_CLASSES_ROOT;
    root.keys = {classes, interfaces};
    // The same tree serves both directions; `registering` decides whether it is written or
    // removed.
    return ApplyRegScript({root}, registering);
}

} // namespace com
