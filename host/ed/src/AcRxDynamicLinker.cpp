// Module loading with dlopen and the application messages.
#include "ed/AcRxApp.h"

#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cwctype>
#include <filesystem>
#include <vector>

#include "ed/AcApDocManager.h"
#include "ed/DocState.h"
#include "ed/EdText.h"
#include "win/WinPath.h"
#include "win/WinProcess.h"

struct AcRxDynamicLinker::LoadedApp {
    std::wstring name; // "base.arx"
    std::string path;
    void* handle = nullptr; // dlopen handle, null for built-in apps
    AcRxEntryPointFn entry = nullptr;
    bool locked = true; // applications start locked until they unlock themselves
    bool mdiAware = false;
    bool initialised = false;
};

namespace {

void* gCurrentApp = nullptr;

// An application's handler that throws answers kRetError: exceptions do not
// cross into the host.
AcRx::AppRetCode callEntry(AcRxEntryPointFn entry, AcRx::AppMsgCode msg, void* pkt) {
    try {
        return entry(msg, pkt);
    } catch (...) {
        return AcRx::kRetError;
    }
}

// Keeps the current application id for the duration of a call.
class CurrentAppScope {
public:
    explicit CurrentAppScope(void* id) : m_saved(gCurrentApp) { gCurrentApp = id; }
    ~CurrentAppScope() { gCurrentApp = m_saved; }
    CurrentAppScope(const CurrentAppScope&) = delete;
    CurrentAppScope& operator=(const CurrentAppScope&) = delete;

private:
    void* m_saved;
};

// A module's DllMain, called through its declared type with its instance:
// the address it is mapped at, the handle under which the dialog framework
// keeps its resources.
using DllMainFn = decltype(&DllMain);
constexpr DWORD kProcessDetach = DLL_PROCESS_DETACH;
constexpr DWORD kProcessAttach = DLL_PROCESS_ATTACH;

void callDllMain(void* handle, AcRxEntryPointFn entry, DWORD reason) {
    auto fn = reinterpret_cast<DllMainFn>(dlsym(handle, "DllMain"));
    Dl_info info{};
    if (!fn || !dladdr(reinterpret_cast<const void*>(entry), &info) || !info.dli_fbase) return;
    fn(static_cast<HINSTANCE>(info.dli_fbase), reason, nullptr);
}

std::wstring baseName(const std::wstring& name) {
    std::wstring base = name;
    auto slash = base.find_last_of(L"/\\");
    if (slash != std::wstring::npos) base = base.substr(slash + 1);
    for (const wchar_t* ext : {L".arx", L".ARX", L".so", L".dbx", L".DBX"}) {
        std::wstring e(ext);
        if (base.size() > e.size() && base.compare(base.size() - e.size(), e.size(), e) == 0) {
            base.resize(base.size() - e.size());
            break;
        }
    }
    return base;
}

bool sameName(const std::wstring& a, const std::wstring& b) {
    return ed::upper(a) == ed::upper(b);
}

std::string programFolder() {
    char buf[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return ".";
    std::string path(buf, static_cast<size_t>(n));
    auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

} // namespace

void* acrxCurrentAppId() {
    return gCurrentApp;
}

void* acrxExchangeCurrentAppId(void* id) {
    void* old = gCurrentApp;
    gCurrentApp = id;
    return old;
}

AcRxDynamicLinker* acrxDynamicLinkerPtr() {
    static AcRxDynamicLinker linker;
    return &linker;
}

namespace {
// The host's own applications by their registered names.
std::wstring moduleOfApp(const ACHAR* appname) {
    std::wstring name = appname ? appname : L"";
    std::wstring folded = name;
    for (wchar_t& c : folded)
        c = static_cast<wchar_t>(std::towlower(c));
    return folded == L"acadblock" ? L"acblock" : name;
}
} // namespace

void* acrxLoadApp(const ACHAR* appname, bool asCmd) {
    if (!appname || !*appname) return nullptr;
    const std::wstring module = moduleOfApp(appname);
    if (!acrxDynamicLinker->loadModule(module, false, asCmd)) return nullptr;
    return acrxDynamicLinker->appIdOf(module);
}

void* acrxUnloadApp(const ACHAR* appname, bool asCmd) {
    if (!appname || !*appname) return nullptr;
    const std::wstring module = moduleOfApp(appname);
    void* id = acrxDynamicLinker->appIdOf(module);
    if (!id || !acrxDynamicLinker->unloadModule(module, asCmd)) return nullptr;
    return id;
}

AcRxDynamicLinker::~AcRxDynamicLinker() {
    // Host end sends the unload messages explicitly (unloadAll); here only
    // the bookkeeping goes. Modules stay mapped: their static objects may
    // still be referenced by host state that is torn down after us.
    for (LoadedApp* app : m_apps)
        delete app;
}

void AcRxDynamicLinker::setModuleFolder(const std::string& folder) {
    m_folder = folder;
}

std::string AcRxDynamicLinker::moduleFolder() const {
    return m_folder.empty() ? programFolder() : m_folder;
}

AcRxDynamicLinker::LoadedApp* AcRxDynamicLinker::find(const std::wstring& name) const {
    std::wstring base = baseName(name);
    for (LoadedApp* app : m_apps)
        if (sameName(baseName(app->name), base)) return app;
    return nullptr;
}

AcRxDynamicLinker::LoadedApp* AcRxDynamicLinker::byId(void* id) const {
    for (LoadedApp* app : m_apps)
        if (app == id) return app;
    return nullptr;
}

bool AcRxDynamicLinker::initApp(LoadedApp* app, bool printIt) {
    // What a module writes into the open drawings as it starts (its tables,
    // styles and dictionaries, as at their opening) is no change of theirs.
    std::vector<AcApDocument*> untouched;
    if (AcApDocManager* dm = acDocManager)
        for (AcApDocument* d : dm->documents())
            if (!ed::docState(d).modified) untouched.push_back(d);
    AcRx::AppRetCode rc;
    {
        CurrentAppScope scope(app);
        rc = callEntry(app->entry, AcRx::kInitAppMsg, app);
    }
    if (rc != AcRx::kRetOK) {
        m_lastError = "the module refused to initialise";
        if (printIt) ed::printLine(L"\n" + app->name + L" failed to load.");
        m_apps.erase(std::find(m_apps.begin(), m_apps.end(), app));
        if (app->handle) dlclose(app->handle);
        delete app;
        return false;
    }
    app->initialised = true;
    // Modules it loaded while it started are what it builds on: it comes after
    // them in the load order, so it is told of the end before they are.
    m_apps.erase(std::find(m_apps.begin(), m_apps.end(), app));
    m_apps.push_back(app);
    // Every document already open is "loaded" for the new application.
    if (AcApDocManager* dm = acDocManager) {
        dm->sendLoadDwgToApp(app);
        for (AcApDocument* d : untouched)
            if (dm->isOpen(d)) ed::docState(d).modified = false;
    }
    if (printIt) ed::printLine(L"\n" + app->name + L" loaded.");
    return true;
}

namespace {
// The file a module name leads to: a path as given (or its ".so" beside
// it), a bare name in the module folder.
std::string modulePath(const std::wstring& name, const std::string& moduleFolder) {
    std::string narrow = ed::toUtf8(name);
    // A Windows path (drive letter or backslashes) names a file on the machine.
    if (name.find(L'\\') != std::wstring::npos || (name.size() > 1 && name[1] == L':'))
        narrow = win::MapPath(name).string();
    if (narrow.find('/') == std::string::npos) return moduleFolder + "/" + ed::toUtf8(baseName(name)) + ".so";
    std::string path = narrow;
    if (!std::filesystem::exists(path)) {
        std::string alt = ed::toUtf8(baseName(name)) + ".so";
        auto slash = path.rfind('/');
        alt = path.substr(0, slash + 1) + alt;
        if (std::filesystem::exists(alt)) path = alt;
    }
    return path;
}
} // namespace

bool AcRxDynamicLinker::loadModule(const std::wstring& name, bool printIt, bool) {
    m_lastError.clear();
    if (LoadedApp* loaded = find(name)) {
        // A module of that name stays as it was loaded; when the name leads
        // to another file, that file is not loaded, and the caller is told.
        const std::string other = modulePath(name, moduleFolder());
        std::error_code ec;
        if (loaded->handle && std::filesystem::exists(other, ec) &&
            !std::filesystem::equivalent(other, loaded->path, ec)) {
            m_lastError = ed::toUtf8(loaded->name) + " is already loaded from " + loaded->path + "; " +
                          other + " is not loaded";
            if (printIt) ed::printLine(L"\n" + ed::fromUtf8(m_lastError) + L".");
        }
        return true;
    }
    const std::string path = modulePath(name, moduleFolder());
    if (!std::filesystem::exists(path)) {
        m_lastError = "module not found: " + path;
        if (printIt) ed::printLine(L"\nUnable to load " + name + L": module not found.");
        return false;
    }
    // A FIFO or a device of that name would keep the loader waiting or reading.
    if (std::error_code ec; !std::filesystem::is_regular_file(path, ec)) {
        m_lastError = "not a regular file: " + path;
        if (printIt) ed::printLine(L"\nUnable to load " + name + L": not a regular file.");
        return false;
    }
#ifdef CORVANE_KEEP_LIBRARIES_MAPPED
    // The fuzz build: an unloaded module's coverage counters must stay mapped.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
#else
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
#endif
    if (!handle) {
        const char* err = dlerror();
        m_lastError = err ? err : "dlopen failed";
        if (printIt) ed::printLine(L"\nUnable to load " + name + L": " + ed::fromUtf8(m_lastError));
        return false;
    }
    auto entry = reinterpret_cast<AcRxEntryPointFn>(dlsym(handle, "acrxEntryPoint"));
    if (!entry) {
        m_lastError = "the module has no acrxEntryPoint";
        dlclose(handle);
        if (printIt) ed::printLine(L"\nUnable to load " + name + L": no entry point.");
        return false;
    }
    auto* app = new LoadedApp;
    app->name = baseName(name) + L".arx";
    app->path = std::filesystem::absolute(path).string();
    app->handle = handle;
    app->entry = entry;
    m_apps.push_back(app);
    callDllMain(handle, entry, kProcessAttach);
    return initApp(app, printIt);
}

void* AcRxDynamicLinker::addBuiltinApp(const std::wstring& name, AcRxEntryPointFn entry) {
    if (LoadedApp* existing = find(name)) return existing;
    auto* app = new LoadedApp;
    app->name = baseName(name) + L".arx";
    app->path = moduleFolder() + "/" + ed::toUtf8(baseName(name)) + ".so";
    app->entry = entry;
    m_apps.push_back(app);
    return initApp(app, false) ? app : nullptr;
}

bool AcRxDynamicLinker::unloadModule(const std::wstring& name, bool) {
    LoadedApp* app = find(name);
    if (!app) {
        m_lastError = "not loaded";
        return false;
    }
    if (app->locked) {
        m_lastError = "the application is locked";
        return false;
    }
    AcRx::AppRetCode rc;
    {
        CurrentAppScope scope(app);
        rc = callEntry(app->entry, AcRx::kUnloadAppMsg, app);
    }
    if (rc != AcRx::kRetOK) {
        m_lastError = "the application refused to unload";
        return false;
    }
    if (AcApDocManager* dm = acDocManager) dm->forgetApp(app);
    m_apps.erase(std::find(m_apps.begin(), m_apps.end(), app));
    if (app->handle) {
        callDllMain(app->handle, app->entry, kProcessDetach);
        dlclose(app->handle);
    }
    delete app;
    return true;
}

void AcRxDynamicLinker::unloadAll() {
    while (!m_apps.empty()) {
        LoadedApp* app = m_apps.back();
        {
            CurrentAppScope scope(app);
            callEntry(app->entry, AcRx::kUnloadAppMsg, app);
        }
        if (AcApDocManager* dm = acDocManager) dm->forgetApp(app);
        m_apps.pop_back();
        // The module stays mapped: objects it registered (classes, reactors)
        // may outlive this call in host tables that are destroyed at exit.
        delete app;
    }
}

bool AcRxDynamicLinker::registerAppMDIAware(void* id) {
    LoadedApp* app = byId(id);
    if (!app) return false;
    app->mdiAware = true;
    return true;
}

bool AcRxDynamicLinker::registerAppNotMDIAware(void* id) {
    LoadedApp* app = byId(id);
    if (!app) return false;
    app->mdiAware = false;
    return true;
}

bool AcRxDynamicLinker::unlockApplication(void* id) {
    LoadedApp* app = byId(id);
    if (!app) return false;
    app->locked = false;
    return true;
}

bool AcRxDynamicLinker::lockApplication(void* id) {
    LoadedApp* app = byId(id);
    if (!app) return false;
    app->locked = true;
    return true;
}

bool AcRxDynamicLinker::isApplicationLocked(const std::wstring& name) const {
    LoadedApp* app = find(name);
    return app && app->locked;
}

bool AcRxDynamicLinker::isAppMDIAware(const std::wstring& name) const {
    LoadedApp* app = find(name);
    return app && app->mdiAware;
}

std::vector<std::wstring> AcRxDynamicLinker::loadedAppNames() const {
    std::vector<std::wstring> names;
    for (LoadedApp* app : m_apps)
        if (app->initialised) names.push_back(app->name);
    return names;
}

std::wstring AcRxDynamicLinker::appPath(void* id) const {
    LoadedApp* app = byId(id);
    return app ? ed::fromUtf8(app->path) : std::wstring();
}

void* AcRxDynamicLinker::appIdOf(const std::wstring& name) const {
    return find(name);
}

void AcRxDynamicLinker::sendToAll(AcRx::AppMsgCode msg, void* pkt) {
    // A handler may load or unload modules: walk a copy, skip those gone.
    std::vector<LoadedApp*> copy = m_apps;
    for (LoadedApp* app : copy)
        if (byId(app) && app->initialised) sendTo(app, msg, pkt);
}

AcRx::AppRetCode AcRxDynamicLinker::sendTo(void* id, AcRx::AppMsgCode msg, void* pkt) {
    LoadedApp* app = byId(id);
    if (!app) return AcRx::kRetError;
    CurrentAppScope scope(app);
    return callEntry(app->entry, msg, pkt);
}

// --- AcRxArxApp ---------------------------------------------------------

AcRx::AppRetCode AcRxArxApp::On_kInitAppMsg(void*) {
    return AcRx::kRetOK;
}
AcRx::AppRetCode AcRxArxApp::On_kUnloadAppMsg(void*) {
    return AcRx::kRetOK;
}
AcRx::AppRetCode AcRxArxApp::On_kLoadDwgMsg(void*) {
    return AcRx::kRetOK;
}
AcRx::AppRetCode AcRxArxApp::On_kUnloadDwgMsg(void*) {
    return AcRx::kRetOK;
}
AcRx::AppRetCode AcRxArxApp::On_kInvkSubrMsg(void*) {
    return AcRx::kRetOK;
}
AcRx::AppRetCode AcRxArxApp::On_kInitDialogMsg(void*) {
    return AcRx::kRetOK;
}
AcRx::AppRetCode AcRxArxApp::On_kEndDialogMsg(void*) {
    return AcRx::kRetOK;
}
AcRx::AppRetCode AcRxArxApp::On_kQuitMsg(void*) {
    return AcRx::kRetOK;
}
AcRx::AppRetCode AcRxArxApp::On_kSaveMsg(void*) {
    return AcRx::kRetOK;
}
AcRx::AppRetCode AcRxArxApp::On_kOtherMsg(AcRx::AppMsgCode, void*) {
    return AcRx::kRetOK;
}

AcRx::AppRetCode AcRxArxApp::dispatch(AcRx::AppMsgCode msg, void* pkt) {
    switch (msg) {
    case AcRx::kInitAppMsg: {
        acrxDynamicLinker->registerAppMDIAware(pkt);
        AcRx::AppRetCode rc = On_kInitAppMsg(pkt);
        if (rc == AcRx::kRetOK) RegisterServerComponents();
        return rc;
    }
    case AcRx::kUnloadAppMsg:
        return On_kUnloadAppMsg(pkt);
    case AcRx::kLoadDwgMsg:
        return On_kLoadDwgMsg(pkt);
    case AcRx::kUnloadDwgMsg:
        return On_kUnloadDwgMsg(pkt);
    case AcRx::kInvkSubrMsg:
        return On_kInvkSubrMsg(pkt);
    case AcRx::kInitDialogMsg:
        return On_kInitDialogMsg(pkt);
    case AcRx::kEndDialogMsg:
        return On_kEndDialogMsg(pkt);
    case AcRx::kQuitMsg:
        return On_kQuitMsg(pkt);
    case AcRx::kSaveMsg:
        return On_kSaveMsg(pkt);
    default:
        // Messages past the known range get the default answer too.
        return On_kOtherMsg(msg, pkt);
    }
}
