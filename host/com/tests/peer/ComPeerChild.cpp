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
//   Odd()        returns an array of I4, a value that does not cross
//
// "com_peer_child app COMMAND" instead finds the host's running application
// (GetActiveObject), prints its Name, sends COMMAND to its active document
// (SendCommand) and ends: 0 when every call succeeded. A COMMAND of "@FILE"
// sends the text of FILE (UTF-8), for texts longer than an argument may be.
//
// "com_peer_child typed DRAWING" drives the host's application by the vtables
// of its dual interfaces: prints a line per step (see DriveTheHostTyped),
// saves a new drawing as DRAWING with a circle in it, quits the host and
// checks that its objects then report it gone.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "com/AcadAutomation.h"
#include "com/ComObject.h"
#include "com/DispatchTable.h"
#include "com/ObjBase.h"
#include "com/ObjIdl.h"
#include "com/OleAuto.h"
#include "com/RemoteObjects.h"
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
        static const wchar_t* const kNames[] = {L"Echo", L"Twice", L"CallBack", L"Fail",
                                                L"Quit", L"Keep",  L"Odd",      L"Wait"};
        HRESULT hr = S_OK;
        for (UINT i = 0; i < count; ++i) {
            ids[i] = DISPID_UNKNOWN;
            for (int k = 0; k < 8; ++k)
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
        case 7:
            if (result) {
                VariantClear(result);
                result->vt = VT_ARRAY | VT_I4;
                result->parray = SafeArrayCreateVector(VT_I4, 0, 2);
            }
            return S_OK;
        case 8: // as long as a dialog left open: the milliseconds given
            if (p->cArgs != 1 || p->rgvarg[0].vt != VT_I4) return DISP_E_TYPEMISMATCH;
            std::this_thread::sleep_for(std::chrono::milliseconds(p->rgvarg[0].lVal));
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

namespace {

void Step(const char* what, HRESULT hr) {
    std::printf("%s %08X\n", what, static_cast<unsigned>(hr));
    std::fflush(stdout);
}

IUnknown* IdentityOf(IUnknown* object) {
    IUnknown* identity = nullptr;
    object->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity));
    if (identity) identity->Release();
    return identity;
}

} // namespace

int DriveTheHostTyped(const std::wstring& drawing) {
    IUnknown* unknown = nullptr;
    HRESULT hr = GetActiveObject(CLSID_AcadApplication, nullptr, &unknown);
    if (FAILED(hr)) return Step("bind", hr), 1;
    IAcadApplication* app = nullptr;
    hr = unknown->QueryInterface(IID_IAcadApplication, reinterpret_cast<void**>(&app));
    Step("application", hr);
    if (FAILED(hr)) return unknown->Release(), 1;
    BSTR text = nullptr;
    if (SUCCEEDED(app->get_Name(&text)))
        std::printf("name %s\n", win::WideToUtf8(text).c_str()), SysFreeString(text);

    IAcadDocuments* docs = nullptr;
    Step("documents", app->get_Documents(&docs));
    VARIANT none;
    none.vt = VT_ERROR;
    none.scode = DISP_E_PARAMNOTFOUND;
    IAcadDocument* doc = nullptr;
    Step("add", docs ? docs->Add(none, &doc) : E_POINTER);
    if (!doc) return 1;
    BSTR name = SysAllocString(drawing.c_str());
    BSTR circle = SysAllocString(L"_circle 0,0 3\n");
    Step("sendcommand", doc->SendCommand(circle));
    Step("saveas", doc->SaveAs(name, none, none));
    if (SUCCEEDED(doc->get_FullName(&text)))
        std::printf("fullname %s\n", win::WideToUtf8(text).c_str()), SysFreeString(text);
    // The drawing saved is opened again by its name: the same document.
    IAcadDocument* again = nullptr;
    Step("open", docs->Open(name, none, none, &again));
    VARIANT_BOOL flag = VARIANT_FALSE;
    if (again && SUCCEEDED(again->get_Active(&flag))) std::printf("active %d\n", flag);
    if (again) again->Release();
    // A failure passes as its own code.
    BSTR missing = SysAllocString(L"C:\\nowhere\\none.dwg");
    IAcadDocument* notOpened = nullptr;
    Step("open missing", docs->Open(missing, none, none, &notOpened));
    IErrorInfo* error = nullptr;
    if (GetErrorInfo(0, &error) == S_OK) {
        BSTR description = nullptr;
        error->GetDescription(&description);
        std::printf("error info %s\n", win::WideToUtf8(description ? description : L"").c_str());
        SysFreeString(description);
        error->Release();
    }
    IAcadState* state = nullptr;
    Step("state", app->GetAcadState(&state));
    flag = VARIANT_FALSE;
    if (state && SUCCEEDED(state->get_IsQuiescent(&flag))) std::printf("quiescent %d\n", flag);

    // One object behind all interfaces of a proxy; unknown interfaces refused.
    IDispatch* dispatch = nullptr;
    docs->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch));
    IAcadDocuments* docsAgain = nullptr;
    if (dispatch) dispatch->QueryInterface(IID_IAcadDocuments, reinterpret_cast<void**>(&docsAgain));
    std::printf("one identity %d\n", dispatch && docsAgain == docs &&
                                         IdentityOf(dispatch) == IdentityOf(docs) &&
                                         IdentityOf(docs) != IdentityOf(app));
    if (docsAgain) docsAgain->Release();
    if (dispatch) dispatch->Release();
    void* other = nullptr;
    Step("persist", docs->QueryInterface(IID_IPersist, &other));
    Step("document as application", doc->QueryInterface(IID_IAcadApplication, &other));

    // The host quits; once it has stopped serving (its announcement gone, its process perhaps
    // not yet reaped by whoever started it), the first call and every later one report it gone.
    const std::vector<std::uint32_t> peers = win::ipc::Peers();
    Step("quit", app->Quit());
    const auto announced = [&peers] {
        for (std::uint32_t pid : peers)
            if (std::filesystem::exists(win::Root() / "ipc" / std::to_string(pid))) return true;
        return false;
    };
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (announced() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const HRESULT gone = app->get_Name(&text);
    if (SUCCEEDED(gone)) SysFreeString(text);
    Step("after quit name", gone);
    Step("after quit fullname", doc->get_FullName(&text));
    Step("after quit quiescent", state ? state->get_IsQuiescent(&flag) : E_POINTER);
    LONG count = 0;
    Step("after quit count", docs->get_Count(&count));

    SysFreeString(name);
    SysFreeString(circle);
    SysFreeString(missing);
    if (state) state->Release();
    doc->Release();
    docs->Release();
    app->Release();
    unknown->Release();
    return 0;
}

int main(int argc, char** argv) {
    win::ResolveRoot("");
    if (FAILED(CoInitialize(nullptr))) return 1;
    if (argc == 3 && (std::string(argv[1]) == "app" || std::string(argv[1]) == "typed")) {
        std::string given = argv[2];
        if (given.starts_with("@")) {
            std::string bytes;
            if (win::ReadFileBytes(given.substr(1), bytes)) return 1;
            given = std::move(bytes);
        }
        const std::wstring text = win::Utf8ToWide(given);
        const int rc = std::string(argv[1]) == "app" ? DriveTheHost(text) : DriveTheHostTyped(text);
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
