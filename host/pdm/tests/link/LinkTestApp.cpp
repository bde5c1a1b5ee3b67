// A stand-in of the PDM link's host plug-in for the end-to-end tests of the
// PDM double beside cvhost. When loaded it registers the host's application
// under "Instance:Corvane 2024" and its own class under
// "CRVNCmp.CRVNApplication17.1", whose SetCAICallback keeps the PDM's
// callback and asks it for the version. Commands (each prints one line):
//   PDMFRONT     the DDE execute "front"                  PDMEXEC <result>
//   PDMCONNECT   asks for a base name, sends "___ForRela(...)" without waiting
//                                                          PDMEXEC <result>
//   PDMTEXT      the DDE request "#TxCRVN103"              PDMTEXT <status> <text>
//   PDMCALLBACK  the text of "CRVN104" through the callback PDMCALLBACK <text>
// The hand-over prints "PDMLINK version <version>".
#include <dlfcn.h>

#include <cstdlib>
#include <string>

#include "cmpdde/Dde.h"
#include "com/AcadAutomation.h"
#include "com/DispatchTable.h"
#include "com/ObjIdl.h"
#include "ed/AcEdCommandStack.h"
#include "ed/AcRxApp.h"
#include "ed/aced.h"
#include "pdm/CaiInterfaces.h"
#include "win/CodePage.h"
#include "win/Registry.h"

namespace {

const wchar_t kGroup[] = L"PDMLINKTEST";
// Both names address the DDE conversation that PdmFront, PdmConnect and PdmText open.
const wchar_t kService[] = L"AIM.COMPASS5.DDE";
const wchar_t kTopic[] = L"System";
// Register writes this same id as text; the two must agree, or the class found through the
// registry is refused by DllGetClassObject.
const CLSID kLinkClsid = {0x3C0B5A10, 0x7E21, 0x4F6A, {0x8D, 0x11, 0x2B, 0x90, 0x55, 0x1E, 0x7A, 0x02}};

// An owned reference, kept at module scope so that the commands can use the callback after the
// Link object that received it is gone. Null until SetCAICallback succeeds and again after
// unloading.
IDispatch* g_callback = nullptr;
// The running object table's registration, needed to revoke it; 0 means nothing is registered.
DWORD g_cookie = 0;

// A method of the PDM's callback by dispatch id with one text; its text result.
std::wstring AskCallback(DISPID id, const wchar_t* argument) {
    if (!g_callback) return L"<no callback>";
    VARIANT arg;
    arg.vt = VT_BSTR;
    arg.bstrVal = SysAllocString(argument);
    // One positional argument and no named ones.
    DISPPARAMS params{&arg, nullptr, 1, 0};
    VARIANT result;
    VariantInit(&result);
    const HRESULT hr =
        g_callback->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &params, &result, nullptr, nullptr);
    // The text is copied here because clearing the variant frees its BSTR. A failed call, a result
    // of another type and a null BSTR all give "<failed>".
    std::wstring text =
        SUCCEEDED(hr) && result.vt == VT_BSTR && result.bstrVal ? result.bstrVal : L"<failed>";
    VariantClear(&result);
    // Frees the string allocated for the argument; the callee only borrowed it.
    VariantClear(&arg);
    return text;
}

class Link final : public com::DispatchObject<> {
public:
    Link() {
        m_table.Add(L"SetCAICallback", 1, DISPATCH_METHOD, {L"callback"}, [](com::DispCall& call) {
            IDispatch* callback = nullptr;
            if (HRESULT hr = call.Dispatch(0, callback); FAILED(hr) || !callback) return E_INVALIDARG;
            // The new reference is taken before the old one is dropped, so handing over the same
            // callback twice cannot release its last reference in between.
            callback->AddRef();
            if (g_callback) g_callback->Release();
            g_callback = callback;
            // Runs while the PDM is still inside its SetCAICallback call, so the PDM is called
            // back before that call returns. A failed query only changes the printed text; the
            // method still returns S_OK.
            acutPrintf(L"\nPDMLINK version %s\n", AskCallback(DISPID_CAI_EVALUATE, L"$_CMPXVER").c_str());
            return S_OK;
        });
    }
};

void PdmFront() {
    acutPrintf(L"\nPDMEXEC %d\n", ddeexec(kService, kTopic, L"front", 0));
}

void PdmConnect() {
    wchar_t base[132] = {};
    // A cancelled prompt sends nothing and prints no line.
    if (acedGetString(1, L"\nBase name: ", base) != RTNORM) return;
    // The name A1 gives ___ForRela(db=Folder_EngineeringDocument FILE_NAME='A1' m_EditDocFile).
    const std::wstring request =
        L"___ForRela(db=Folder_EngineeringDocument FILE_NAME='" + std::wstring(base) + L"' m_EditDocFile)";
    acutPrintf(L"\nPDMEXEC %d\n", ddeexec(kService, kTopic, request.c_str(), 1));
}

void PdmText() {
    int status = 0;
    char* bytes = dderequest(kService, kTopic, L"#TxCRVN103", status);
    wchar_t text[256] = {};
    // The limit of 255 leaves the last of the 256 zeroed elements as terminator. Without a reply
    // the text stays empty and the status is still printed.
    if (bytes) MultiByteToWideChar(CP_ACP, 0, bytes, -1, text, 255);
    std::free(bytes);
    acutPrintf(L"\nPDMTEXT %d %s\n", status, text);
}

void PdmCallback() {
    acutPrintf(L"\nPDMCALLBACK %s\n", AskCallback(DISPID_CAI_GETTEXT, L"CRVN104").c_str());
}

// Looks up the module that contains this very function, which gives the path under which the
// module was loaded; empty when the lookup fails.
std::wstring OwnPath() {
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void*>(&OwnPath), &info) || !info.dli_fname) return L"";
    const std::string path = info.dli_fname;
    return std::wstring(path.begin(), path.end());
}

bool SetText(const std::wstring& path, const std::wstring& text) {
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CLASSES_ROOT, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                        nullptr) != ERROR_SUCCESS)
        return false;
    // The null value name writes the key's default value. The size is in bytes and counts the
    // terminator: a class id of 38 characters is stored as 39.
    const LONG status = RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                                       static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
    return status == ERROR_SUCCESS;
}

// Makes the module reachable in two ways: the ProgID leads to the class id and on to this module's
// path, and the moniker leads to the running application.
void Register() {
    const std::wstring clsid = L"{3C0B5A10-7E21-4F6A-8D11-2B90551E7A02}";
    SetText(L"CRVNCmp.CRVNApplication17.1\\CLSID", clsid);
    SetText(L"CLSID\\" + clsid + L"\\InprocServer32", OwnPath());
    IBindCtx* pbc = nullptr;
    if (FAILED(CreateBindCtx(0, &pbc))) return;
    IMoniker* name = nullptr;
    ULONG eaten = 0;
    IRunningObjectTable* rot = nullptr;
    // The table is asked for only once the name has parsed, so either pointer may still be null at
    // the releases below.
    if (SUCCEEDED(MkParseDisplayName(pbc, L"Instance:Corvane 2024", &eaten, &name)) &&
        SUCCEEDED(pbc->GetRunningObjectTable(&rot)))
        rot->Register(0, acedGetIDispatch(false), name, &g_cookie);
    if (rot) rot->Release();
    if (name) name->Release();
    pbc->Release();
}

class LinkTestApp : public AcRxArxApp {
public:
    AcRx::AppRetCode On_kInitAppMsg(void* pkt) override {
        AcRxArxApp::On_kInitAppMsg(pkt);
        acedRegCmds->addCommand(kGroup, L"PDMFRONT", L"PDMFRONT", ACRX_CMD_MODAL, &PdmFront);
        acedRegCmds->addCommand(kGroup, L"PDMCONNECT", L"PDMCONNECT", ACRX_CMD_MODAL, &PdmConnect);
        acedRegCmds->addCommand(kGroup, L"PDMTEXT", L"PDMTEXT", ACRX_CMD_MODAL, &PdmText);
        acedRegCmds->addCommand(kGroup, L"PDMCALLBACK", L"PDMCALLBACK", ACRX_CMD_MODAL, &PdmCallback);
        Register();
        return AcRx::kRetOK;
    }
    // Undoes the registrations while the module's code is still loaded. Clearing the cookie and
    // the callback makes a repeated call harmless to both.
    AcRx::AppRetCode On_kUnloadAppMsg(void* pkt) override {
        acedRegCmds->removeGroup(kGroup);
        IRunningObjectTable* rot = nullptr;
        if (g_cookie && SUCCEEDED(GetRunningObjectTable(0, &rot))) {
            rot->Revoke(g_cookie);
            rot->Release();
        }
        g_cookie = 0;
        if (g_callback) g_callback->Release();
        g_callback = nullptr;
        return AcRxArxApp::On_kUnloadAppMsg(pkt);
    }
};

} // namespace

IMPLEMENT_ARX_ENTRYPOINT(LinkTestApp)

extern "C" __attribute__((visibility("default"))) HRESULT DllGetClassObject(REFCLSID rclsid, REFIID riid,
                                                                            LPVOID* ppv) {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    // The output is already null here, so a caller asking for another class gets no stale pointer.
    if (rclsid != kLinkClsid) return CLASS_E_CLASSNOTAVAILABLE;
    return com::HandOut(new com::ClassFactory<Link>, riid, ppv);
}
