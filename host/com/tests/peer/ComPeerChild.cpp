// A second process for the tests of objects across processes. On the root of
// CORVANE_ROOT it registers an object in the running object table under the
// item moniker "!peer" (and the argument, when given, as a second name:
// a display name with a colon, such as "Instance:<name>", parsed; any other as
// the item "!<argument>"), prints "ready <pid>" and serves until its parent goes,
// the object's Quit is called or twenty seconds have passed.
// The object's members (late-bound):
//   Echo(v)      returns v
//   Twice(ref)   a BYREF argument changed in place: I4 doubled, BSTR with "+"
//                added, VARIANT set to I4 42
//   CallBack(o)  calls o.Ping("ping") and returns its result
//   Fail()       DISP_E_EXCEPTION with the description "refused"
//   Quit()       ends the process after the reply
//   Keep(o)      holds on to o until the process ends
//
// "com_peer_child app COMMAND" instead finds the host's running application
// (GetActiveObject), prints its Name, sends COMMAND to its active document
// (SendCommand) and ends: 0 when every call succeeded.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "com/AcadAutomation.h"
#include "com/ComObject.h"
#include "com/DispatchTable.h"
#include "com/ObjBase.h"
#include "com/ObjIdl.h"
#include "com/OleAuto.h"
#include "win/PeerService.h"
#include "win/TextCodec.h"
#include "win/WinPath.h"

namespace {

bool g_quit = false;

class PeerObject final : public com::ComObject<IDispatch> {
public:
    HRESULT GetTypeInfoCount(UINT* n) override { return *n = 0, S_OK; }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
        static const wchar_t* const kNames[] = {L"Echo", L"Twice", L"CallBack", L"Fail", L"Quit", L"Keep"};
        HRESULT hr = S_OK;
        for (UINT i = 0; i < count; ++i) {
            ids[i] = DISPID_UNKNOWN;
            for (int k = 0; k < 6; ++k)
                if (i == 0 && std::wcscmp(names[i], kNames[k]) == 0) ids[i] = k + 1;
            if (ids[i] == DISPID_UNKNOWN) hr = DISP_E_UNKNOWNNAME;
        }
        return hr;
    }
    HRESULT Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* p, VARIANT* result, EXCEPINFO* excep,
                   UINT*) override {
        switch (id) {
        case 1:
            if (p->cArgs != 1) return DISP_E_BADPARAMCOUNT;
            return result ? VariantCopy(result, &p->rgvarg[0]) : S_OK;
        case 2: {
            VARIANT& a = p->rgvarg[0];
            if (a.vt == (VT_BYREF | VT_I4)) {
                *a.plVal *= 2;
            } else if (a.vt == (VT_BYREF | VT_BSTR)) {
                std::wstring s = *a.pbstrVal ? *a.pbstrVal : L"";
                SysFreeString(*a.pbstrVal);
                *a.pbstrVal = SysAllocString((s + L"+").c_str());
            } else if (a.vt == (VT_BYREF | VT_VARIANT)) {
                VariantClear(a.pvarVal);
                a.pvarVal->vt = VT_I4;
                a.pvarVal->lVal = 42;
            } else {
                return DISP_E_TYPEMISMATCH;
            }
            return S_OK;
        }
        case 3: {
            if (p->cArgs != 1 || p->rgvarg[0].vt != VT_DISPATCH || !p->rgvarg[0].pdispVal)
                return DISP_E_TYPEMISMATCH;
            IDispatch* other = p->rgvarg[0].pdispVal;
            LPOLESTR name = const_cast<LPOLESTR>(L"Ping");
            DISPID ping = 0;
            HRESULT hr = other->GetIDsOfNames(IID_NULL, &name, 1, 0, &ping);
            if (FAILED(hr)) return hr;
            VARIANT arg;
            arg.vt = VT_BSTR;
            arg.bstrVal = SysAllocString(L"ping");
            DISPPARAMS params{&arg, nullptr, 1, 0};
            hr = other->Invoke(ping, IID_NULL, 0, DISPATCH_METHOD, &params, result, nullptr, nullptr);
            VariantClear(&arg);
            return hr;
        }
        case 4:
            if (excep) {
                *excep = EXCEPINFO{};
                excep->scode = E_FAIL;
                excep->bstrSource = SysAllocString(L"peer");
                excep->bstrDescription = SysAllocString(L"refused");
            }
            return DISP_E_EXCEPTION;
        case 5:
            g_quit = true;
            return S_OK;
        case 6:
            if (p->cArgs != 1 || p->rgvarg[0].vt != VT_DISPATCH || !p->rgvarg[0].pdispVal)
                return DISP_E_TYPEMISMATCH;
            p->rgvarg[0].pdispVal->AddRef(); // never released: the process ends holding it
            return S_OK;
        default:
            return DISP_E_MEMBERNOTFOUND;
        }
    }

protected:
    void* FindInterface(REFIID riid) override {
        return riid == IID_IDispatch ? static_cast<IDispatch*>(this) : ComObject::FindInterface(riid);
    }
};

DWORD RegisterAs(IRunningObjectTable* rot, IUnknown* object, const std::wstring& name) {
    IMoniker* moniker = nullptr;
    DWORD cookie = 0;
    if (SUCCEEDED(CreateItemMoniker(L"!", name.c_str(), &moniker))) {
        rot->Register(0, object, moniker, &cookie);
        moniker->Release();
    }
    return cookie;
}

} // namespace

int DriveTheHost(const std::wstring& command) {
    IUnknown* unknown = nullptr;
    HRESULT hr = GetActiveObject(CLSID_AcadApplication, nullptr, &unknown);
    IDispatch* app = nullptr;
    if (SUCCEEDED(hr)) {
        hr = unknown->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&app));
        unknown->Release();
    }
    VARIANT name;
    VariantInit(&name);
    VARIANT doc;
    VariantInit(&doc);
    if (SUCCEEDED(hr)) hr = com::CallByName(app, L"Name", DISPATCH_PROPERTYGET, {}, &name);
    if (SUCCEEDED(hr) && name.vt == VT_BSTR) std::printf("name %s\n", win::WideToUtf8(name.bstrVal).c_str());
    if (SUCCEEDED(hr)) hr = com::CallByName(app, L"ActiveDocument", DISPATCH_PROPERTYGET, {}, &doc);
    if (SUCCEEDED(hr) && doc.vt == VT_DISPATCH) {
        VARIANT text;
        text.vt = VT_BSTR;
        text.bstrVal = SysAllocString(command.c_str());
        hr = com::CallByName(doc.pdispVal, L"SendCommand", DISPATCH_METHOD, {text}, nullptr);
    }
    std::printf("result %08X\n", static_cast<unsigned>(hr));
    VariantClear(&name);
    VariantClear(&doc);
    if (app) app->Release();
    return SUCCEEDED(hr) ? 0 : 1;
}

int main(int argc, char** argv) {
    win::ResolveRoot("");
    if (FAILED(CoInitialize(nullptr))) return 1;
    if (argc == 3 && std::string(argv[1]) == "app") {
        const int rc = DriveTheHost(win::Utf8ToWide(argv[2]));
        CoUninitialize();
        win::ipc::Stop();
        return rc;
    }
    IRunningObjectTable* rot = nullptr;
    GetRunningObjectTable(0, &rot);
    auto* object = new PeerObject;
    RegisterAs(rot, object->Identity(), L"peer");
    if (argc > 1 && std::strchr(argv[1], ':')) {
        IBindCtx* pbc = nullptr;
        IMoniker* named = nullptr;
        ULONG eaten = 0;
        DWORD cookie = 0;
        CreateBindCtx(0, &pbc);
        const std::wstring text = win::Utf8ToWide(argv[1]);
        if (SUCCEEDED(MkParseDisplayName(pbc, text.c_str(), &eaten, &named))) {
            rot->Register(0, object->Identity(), named, &cookie);
            named->Release();
        }
        pbc->Release();
    } else if (argc > 1) {
        RegisterAs(rot, object->Identity(), win::Utf8ToWide(argv[1]));
    }
    object->Release();
    std::printf("ready %d\n", static_cast<int>(::getpid()));
    std::fflush(stdout);
    const pid_t parent = ::getppid();
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!g_quit && ::getppid() == parent && std::chrono::steady_clock::now() < end)
        win::ipc::Pump(100);
    rot->Release();
    CoUninitialize();
    win::ipc::Stop();
    return 0;
}
