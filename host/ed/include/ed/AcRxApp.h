// Application messages, the application base class and the dynamic linker:
// how cvhost loads plug-in modules and talks to them.
#pragma once

#include <string>
#include <vector>

#include "db/Adesk.h"

namespace AcRx {

// Messages the host sends to a module's acrxEntryPoint.
enum AppMsgCode {
    kNullMsg = 0,
    kInitAppMsg = 1,
    kUnloadAppMsg = 2,
    kLoadDwgMsg = 3,
    kUnloadDwgMsg = 4,
    kInvkSubrMsg = 5,
    kCfgMsg = 6,
    kEndMsg = 7,
    kQuitMsg = 8,
    kSaveMsg = 9,
    kDependencyMsg = 10,
    kNoDependencyMsg = 11,
    kOleUnloadAppMsg = 12,
    kPreQuitMsg = 13,
    kInitDialogMsg = 14,
    kEndDialogMsg = 15,
    kSuspendMsg = 16,
};

enum AppRetCode { kRetOK = 0, kRetError = 3 };

} // namespace AcRx

extern "C" {
// Every plug-in module exports this one function.
typedef AcRx::AppRetCode (*AcRxEntryPointFn)(AcRx::AppMsgCode msg, void* pkt);
}

// Base of a module's application object: one handler per message; every
// message without a handler of its own is answered kRetOK.
class AcRxArxApp {
public:
    AcRxArxApp() = default;
    virtual ~AcRxArxApp() = default;
    AcRxArxApp(const AcRxArxApp&) = delete;
    AcRxArxApp& operator=(const AcRxArxApp&) = delete;

    virtual AcRx::AppRetCode On_kInitAppMsg(void* pkt);
    virtual AcRx::AppRetCode On_kUnloadAppMsg(void* pkt);
    virtual AcRx::AppRetCode On_kLoadDwgMsg(void* pkt);
    virtual AcRx::AppRetCode On_kUnloadDwgMsg(void* pkt);
    virtual AcRx::AppRetCode On_kInvkSubrMsg(void* pkt);
    virtual AcRx::AppRetCode On_kInitDialogMsg(void* pkt);
    virtual AcRx::AppRetCode On_kEndDialogMsg(void* pkt);
    virtual AcRx::AppRetCode On_kQuitMsg(void* pkt);
    virtual AcRx::AppRetCode On_kSaveMsg(void* pkt);
    virtual AcRx::AppRetCode On_kOtherMsg(AcRx::AppMsgCode msg, void* pkt);
    virtual void RegisterServerComponents() {}

    // Routes a message to its handler. kInitAppMsg registers the module as
    // MDI-aware first and calls RegisterServerComponents after the handler.
    AcRx::AppRetCode dispatch(AcRx::AppMsgCode msg, void* pkt);
};

// Defines the module's entry point on top of one static application object.
#define IMPLEMENT_ARX_ENTRYPOINT(AppClass)                                                                   \
    extern "C" __attribute__((visibility("default"))) AcRx::AppRetCode acrxEntryPoint(AcRx::AppMsgCode msg,  \
                                                                                      void* pkt) {           \
        static AppClass theApp;                                                                              \
        return theApp.dispatch(msg, pkt);                                                                    \
    }

// Loads and unloads modules, keeps the list of loaded applications and sends
// them the application messages. The packet of kInitAppMsg is the module's
// application id, which registerAppMDIAware / unlockApplication take.
class AcRxDynamicLinker {
public:
    struct LoadedApp;

    // Loads a module by path or by name from the module folder (the folder of
    // the running program unless set). "name", "name.arx" and "name.so" all
    // find "name.so". Sends kInitAppMsg, then kLoadDwgMsg for every open
    // document. Loading a loaded module again succeeds without messages.
    bool loadModule(const std::wstring& name, bool printIt, bool asCmd = false);
    // Sends kUnloadAppMsg and closes the module. Refused (false) for a module
    // that is not loaded, that has not been unlocked, or whose handler answers
    // kRetError.
    bool unloadModule(const std::wstring& name, bool asCmd = false);
    // Host end: every module gets kUnloadAppMsg, locked or not, newest first.
    void unloadAll();

    bool registerAppMDIAware(void* appId);
    bool registerAppNotMDIAware(void* appId);
    bool unlockApplication(void* appId);
    bool lockApplication(void* appId);
    bool isApplicationLocked(const std::wstring& name) const;
    bool isAppMDIAware(const std::wstring& name) const;

    // Names of the loaded applications in load order ("name.arx").
    std::vector<std::wstring> loadedAppNames() const;
    // Full path of the module file of an application id (acedGetAppName).
    std::wstring appPath(void* appId) const;
    void* appIdOf(const std::wstring& name) const;

    // Sends a message to every loaded application in load order.
    void sendToAll(AcRx::AppMsgCode msg, void* pkt);
    // Sends a message to one application; kRetError if it is not loaded.
    AcRx::AppRetCode sendTo(void* appId, AcRx::AppMsgCode msg, void* pkt);

    void setModuleFolder(const std::string& folder);
    std::string moduleFolder() const;
    std::string lastError() const { return m_lastError; }

    // An application that is linked into the host itself (tests, built-ins):
    // registered under a name with an entry point, treated like a module.
    void* addBuiltinApp(const std::wstring& name, AcRxEntryPointFn entry);

    ~AcRxDynamicLinker();

private:
    std::vector<LoadedApp*> m_apps;
    std::string m_folder;
    std::string m_lastError;
    LoadedApp* find(const std::wstring& name) const;
    LoadedApp* byId(void* id) const;
    bool initApp(LoadedApp* app, bool printIt);
};

AcRxDynamicLinker* acrxDynamicLinkerPtr();
#define acrxDynamicLinker acrxDynamicLinkerPtr()

// Loads an application by its registered name ("AcadBlock" is the host's
// block application, module "acblock") or by module name; its id, null when
// it cannot be loaded. acrxUnloadApp unloads it again (null when refused).
void* acrxLoadApp(const ACHAR* appname, bool asCmd = false);
void* acrxUnloadApp(const ACHAR* appname, bool asCmd = false);

// The current module's application id during a message or a command
// (acedGetAppName gives its path).
void* acrxCurrentAppId();
// Makes `id` the current application and gives the previous one back.
void* acrxExchangeCurrentAppId(void* id);
