// The PDM link's host plug-in: module entry points, its COM server, the
// running-object-table entry of the host under "Instance:<application>",
// the command group CRVNCMP and the module's records.
#include <memory>
#include <string>

#include "CRVNApplication17.h"
#include "CmpEditorReactor.h"
#include "CmpModule.h"
#include "DocData.h"
#include "cmpdde/Dde.h"
#include "com/AcadAutomation.h"
#include "com/ObjIdl.h"
#include "com/Registrar.h"
#include "common/RegistryScript.h"
#include "ed/AcEdCommandStack.h"
#include "ed/AcRxApp.h"
#include "ed/aced.h"
#include "ui/AdUi.h"
#include "ui/MessageBox.h"
#include "ui/Resources.h"
#include "ui/WinApp.h"
#include "win/WinFile.h"
#include "win/WinProcess.h"

namespace {

constexpr const ACHAR* kCmpGroup = L"CRVNCMP";
// The commands may be started while another command is active, and they take only a read lock on
// the document.
constexpr int kCmpCommandFlags = ACRX_CMD_TRANSPARENT | ACRX_CMD_DOCREADLOCK;

AFX_EXTENSION_MODULE s_cmpModule;
HINSTANCE s_cmpInstance = nullptr;
// Living automation objects and LockServer calls are counted apart; DllCanUnloadNow agrees to
// unloading only when both are zero.
long s_cmpObjects = 0;
long s_cmpLocks = 0;
// Zero means that no entry is registered, so RevokeInstance then does nothing.
DWORD s_rotCookie = 0;
std::unique_ptr<CVApplicationManager> s_appManager;
// Made and destroyed explicitly, never among the process's last destructors:
// they detach themselves from the host's document manager and editor.
CmpDataManager* s_docVars = nullptr;
CRVNCmpEditorReactor* s_editorReactor = nullptr;

// Registry script of the automation class and the type library.
const wchar_t* const kCmpRegistryScript = LR"(HKCR
{
    CRVNCmp.CRVNApplication17.1 = s 'CRVNApplication17 Class'
    {
        CLSID = s '{F3F2362F-EFCE-4ab4-B7FB-FA187A7165D3}'
    }
    CRVNCmp.CRVNApplication17 = s 'CRVNApplication17 Class'
    {
        CLSID = s '{F3F2362F-EFCE-4ab4-B7FB-FA187A7165D3}'
        CurVer = s 'CRVNCmp.CRVNApplication17.1'
    }
    NoRemove CLSID
    {
        ForceRemove {F3F2362F-EFCE-4ab4-B7FB-FA187A7165D3} = s 'CRVNApplication17 Class'
        {
            ProgID = s 'CRVNCmp.CRVNApplication17.1'
            VersionIndependentProgID = s 'CRVNCmp.CRVNApplication17'
            ForceRemove 'Programmable'
            InprocServer32 = s '%MODULE%'
            {
                val ThreadingModel = s 'Apartment'
            }
            'TypeLib' = s '{F3F23621-EFCE-4ab4-B7FB-FA187A7165D3}'
        }
    }
    NoRemove TypeLib
    {
        ForceRemove {F3F23621-EFCE-4ab4-B7FB-FA187A7165D3}
        {
            1.0 = s 'CRVNCMPLib'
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

// Publishes the host's application object as "Instance:<application>", so
// that the PDM finds the host of its application profile.
void RegisterInstance() {
    // With true the pointer comes with a reference of its own, which is released as soon as the
    // IUnknown has been asked for.
    IDispatch* application = acedGetIDispatch(true);
    if (!application) return;
    IUnknown* identity = nullptr;
    const HRESULT hr = application->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity));
    application->Release();
    if (FAILED(hr) || !identity) return;
    const std::wstring display = L"Instance:" + CmpAppManager().GetName();
    const SIZE_T bytes = (display.size() + 1) * sizeof(wchar_t);
    // One place more than the text for the terminator. A failed allocation is caught by the test
    // of name before the copy, and CoTaskMemFree accepts the null.
    auto* name = static_cast<LPOLESTR>(CoTaskMemAlloc(bytes));
    IBindCtx* bindContext = nullptr;
    IMoniker* moniker = nullptr;
    IRunningObjectTable* rot = nullptr;
    ULONG eaten = 0;
    if (name && SUCCEEDED(CreateBindCtx(0, &bindContext))) {
        wmemcpy(name, display.c_str(), display.size() + 1);
        // The display name has to be parsed into a moniker, the key under which the table keeps
        // objects. If any step fails, s_rotCookie stays 0 and the host is simply not published.
        if (SUCCEEDED(MkParseDisplayName(bindContext, name, &eaten, &moniker)) && moniker &&
            SUCCEEDED(bindContext->GetRunningObjectTable(&rot)) && rot) {
            DWORD cookie = 0;
            // Flag 0 makes a weak registration: the table does not keep the application object
            // alive. The cookie is the only means to remove the entry, so it is kept for
            // RevokeInstance.
            if (SUCCEEDED(rot->Register(0, identity, moniker, &cookie))) s_rotCookie = cookie;
        }
    }
    if (rot) rot->Release();
    if (moniker) moniker->Release();
    if (bindContext) bindContext->Release();
    CoTaskMemFree(name);
    identity->Release();
}

void RevokeInstance() {
    if (s_rotCookie == 0) return;
    IRunningObjectTable* rot = nullptr;
    if (SUCCEEDED(GetRunningObjectTable(0, &rot)) && rot) {
        rot->Revoke(s_rotCookie);
        rot->Release();
    }
    // Cleared even when the table could not be reached, so a second call does not try the same
    // cookie again.
    s_rotCookie = 0;
}

// Runs a command's work; nothing it throws reaches the host.
template <typename F> void Guarded(F&& work) {
    try {
        work();
    } catch (...) {
        acutPrintf(L"\nCRVNCMP: Befehl abgebrochen.");
    }
}

void CmdSwitchToCmp() {
    Guarded([] {
        // The current application is written before the PDM comes to the front, as CallFunction
        // does before its calls, so that the PDM finds this host.
        CmpAppManager().WriteCurrentApplication();
        ddeexec(kPdmDdeService, kPdmDdeTopic, L"front", 0);
    });
}

void CmdNewDocument() {
    Guarded([] {
        if (CAICallbackHandler* handler = CmpHandler()) handler->NewObject();
    });
}

void CmdCmpInfo() {
    Guarded([] {
        CAICallbackHandler* handler = CmpHandler();
        if (!handler) return;
        wchar_t caption[256], product[256], version[256];
        // The key and the buffer are never null here, so each buffer is filled and terminated on
        // return; a text that is not found shows as its key. An exception on the way ends the
        // command in Guarded.
        handler->GetText(L"CRVN103", caption, 256);
        handler->GetText(L"CRVN104", product, 256);
        handler->GetText(L"CRVN105", version, 256);
        const std::wstring body = std::wstring(version) + L": 3.1\n" + product;
        MessageBoxW(adsw_acadMainWnd(), body.c_str(), caption, MB_OK | MB_ICONINFORMATION);
    });
}

void CmdCopyDocument() {
    Guarded([] {
        CAICallbackHandler* handler = CmpHandler();
        if (!handler) return;
        resbuf dbmod{};
        // DBMOD is not zero when the drawing has unsaved changes. The type is checked before the
        // integer member of the union is read. An unchanged drawing is copied without a question.
        if (acedGetVar(L"DBMOD", &dbmod) == RTNORM && dbmod.restype == RTSHORT && dbmod.resval.rint != 0) {
            wchar_t prompt[127];
            handler->GetText(L"CRVN106", prompt, 127);
            acutPrintf(L"\n");
            // Flag 0 allows an empty answer, so Enter comes back as RTNONE. German and English
            // keywords are accepted whatever the language of the prompt.
            acedInitGet(0, L"Ja Nein Yes No");
            wchar_t answer[21] = {};
            const int rc = acedGetKword(prompt, answer, 21);
            // Enter counts as Yes. Escape or an error gives an empty keyword, which like "Nein" or
            // "No" means that the drawing is not saved.
            const std::wstring keyword = rc == RTNONE ? L"Yes" : (rc == RTNORM ? answer : L"");
            // acedCommandS finishes the save before it returns, so the file on disk is up to date
            // when the PDM is called next.
            if (keyword == L"Yes" || keyword == L"Ja") acedCommandS(RTSTR, L"._qsave", RTNONE);
        }
        // Runs whatever the answer was: declining the save does not cancel the copy.
        handler->CopyFolder();
    });
}

void CmdConnectDocument() {
    Guarded([] {
        // Mode 1 drops a present link and asks for a new one, so the command also serves to renew
        // a link.
        if (CAICallbackHandler* handler = CmpHandler()) handler->Connect(acDocManager->curDocument(), 1);
    });
}

// Ties the module to the host's load and unload messages. What the load message sets up, the
// unload message takes down: commands, the table entry, then the reactor and the records.
class CCRVNCmp : public AcRxArxApp {
public:
    AcRx::AppRetCode On_kInitAppMsg(void* pkt) override {
        const AcRx::AppRetCode result = AcRxArxApp::On_kInitAppMsg(pkt);
        // Allows the host to unload the module on request; ObjectARX modules are locked in memory
        // by default.
        acrxDynamicLinker->unlockApplication(pkt);
        // Starts as a failure, so an exception from the script run is reported like a failed
        // result. Either way the load goes on and the commands are added.
        HRESULT registered = E_FAIL;
        try {
            registered = cvreg::RunRegistryScript(kCmpRegistryScript, true, kCmpRegistryScript);
        } catch (...) {
        }
        if (FAILED(registered)) acutPrintf(L"\nFailed to register.");
        acedRegCmds->addCommand(kCmpGroup, L"CRVNSWITCHTOCMP", L"CRVNSWITCHTOCMP", kCmpCommandFlags,
                                CmdSwitchToCmp);
        acedRegCmds->addCommand(kCmpGroup, L"CRVNNEWDOCUMENT", L"CRVNNEWDOCUMENT", kCmpCommandFlags,
                                CmdNewDocument);
        acedRegCmds->addCommand(kCmpGroup, L"CRVNCMPINFO", L"CRVNCMPINFO", kCmpCommandFlags, CmdCmpInfo);
        acedRegCmds->addCommand(kCmpGroup, L"CRVNCOPYDOCUMENT", L"CRVNCOPYDOCUMENT", kCmpCommandFlags,
                                CmdCopyDocument);
        acedRegCmds->addCommand(kCmpGroup, L"CRVNCONNECTDOCUMENT", L"CRVNCONNECTDOCUMENT", kCmpCommandFlags,
                                CmdConnectDocument);
        // Records and reactor exist from the load on, so that every drawing created is seen.
        try {
            CmpDocVars();
            CmpEditorReactor();
            RegisterInstance();
        } catch (...) {
            // Without the entry the PDM does not find this host; the module works on.
        }
        return result;
    }
    AcRx::AppRetCode On_kUnloadAppMsg(void* pkt) override {
        const AcRx::AppRetCode result = AcRxArxApp::On_kUnloadAppMsg(pkt);
        // The commands go first, so none of them can be started while the objects they use are
        // being taken down.
        acedRegCmds->removeGroup(kCmpGroup);
        RevokeInstance();
        // The host ends its modules without detaching them: records and reactor go here.
        CmpDestroyModuleObjects();
        return result;
    }
};

} // namespace

HINSTANCE CmpInstance() {
    return s_cmpInstance;
}

CVApplicationManager& CmpAppManager() {
    // Made at the first call, which DllMain makes when the module is attached. After a reset the
    // next call makes a new one.
    if (!s_appManager) s_appManager = std::make_unique<CVApplicationManager>();
    return *s_appManager;
}

CmpDataManager* CmpDocVars() {
    // Made on demand and owned by this module. A call after CmpDestroyModuleObjects would make a
    // new object, so nothing should ask for the records once the module is going away.
    if (!s_docVars) s_docVars = new CmpDataManager;
    return s_docVars;
}

CRVNCmpEditorReactor* CmpEditorReactor() {
    if (!s_editorReactor) s_editorReactor = new CRVNCmpEditorReactor;
    return s_editorReactor;
}

void CmpDestroyModuleObjects() {
    // The pointers are set to null after the delete, because this runs at the unload message and
    // again at process detach. The second run then deletes null, which does nothing.
    delete s_editorReactor;
    s_editorReactor = nullptr;
    delete s_docVars;
    s_docVars = nullptr;
}

void CmpResetForTests() {
    CmpDestroyModuleObjects();
    s_appManager.reset();
}

void CmpObjectMade() {
    ++s_cmpObjects;
}

void CmpObjectGone() {
    --s_cmpObjects;
}

void CmpLock(bool lock) {
    // Each LockServer(TRUE) must be matched by a LockServer(FALSE), otherwise the sum never
    // returns to zero and DllCanUnloadNow keeps answering S_FALSE.
    s_cmpLocks += lock ? 1 : -1;
}

extern "C" BOOL DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        // The flag guards against a second initialisation and is tested again at detach, so the
        // MFC extension module is ended only if it was set up.
        if (!s_cmpModule.bInitialized) AfxInitExtensionModule(s_cmpModule, instance);
        s_cmpInstance = instance;
        InitAcUiDLL();
        // The profile as it stands at load names the host in the running object table.
        CmpAppManager();
        // This module does nothing at thread start and end, so the system need not call DllMain
        // for those.
        DisableThreadLibraryCalls(reinterpret_cast<HMODULE>(instance));
    } else if (reason == DLL_PROCESS_DETACH) {
        CmpDestroyModuleObjects();
        s_appManager.reset();
        if (s_cmpModule.bInitialized) AfxTermExtensionModule(s_cmpModule);
    }
    return TRUE;
}

extern "C" HRESULT DllCanUnloadNow() {
    return s_cmpObjects == 0 && s_cmpLocks == 0 ? S_OK : S_FALSE;
}

extern "C" HRESULT DllGetClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv) {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    // The output is already null at this point, so a caller asking for another class gets no stale
    // pointer. For the known class the request goes on to the static factory.
    if (rclsid != CLSID_CRVNApplication17) return CLASS_E_CLASSNOTAVAILABLE;
    return CmpGetClassObject(riid, ppv);
}

extern "C" HRESULT DllRegisterServer() {
    try {
        // The flag selects the direction: true writes the script's keys, false in
        // DllUnregisterServer removes them. An exception becomes SELFREG_E_CLASS instead of
        // crossing the C interface.
        return cvreg::RunRegistryScript(kCmpRegistryScript, true, kCmpRegistryScript);
    } catch (...) {
        return SELFREG_E_CLASS;
    }
}

extern "C" HRESULT DllUnregisterServer() {
    try {
        return cvreg::RunRegistryScript(kCmpRegistryScript, false, kCmpRegistryScript);
    } catch (...) {
        return SELFREG_E_CLASS;
    }
}

// Provides the entry point through which the host's messages reach the On_ methods of CCRVNCmp.
IMPLEMENT_ARX_ENTRYPOINT(CCRVNCmp)
