/*
 * Keeps dialogs, strings, bitmaps, icons and menus in memory for each module and answers lookups
 * by id or name. The Register functions fill one shared Registry under the HINSTANCE they are
 * given. Lookups of dialogs, strings, bitmaps and menus try the current module, then the chain,
 * then the host, and the first hit wins; icons are looked up in a single module. ResourceKey turns
 * loader handles into the load addresses used as keys. The Afx functions, CDynLinkLibrary and
 * CAcModuleResourceOverride change the current module and the chain, so a result depends on what
 * is set at that moment.
 */
#include "ui/Resources.h"

#include <dlfcn.h>
#include <link.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "ui/ResourceTable.h"
#include "win/CodePage.h"
#include "win/TextCodec.h"
#include "win/Dib.h"

namespace ui {

namespace {

// Ids and names live in separate maps, so a picture registered by id is not found by name. Name
// keys are stored folded to upper case.
struct ModuleResources {
    std::map<UINT, DialogTemplate> dialogs;
    std::map<UINT, std::wstring> strings;
    std::map<UINT, std::shared_ptr<const win::Dib>> bitmaps;
    std::map<std::wstring, std::shared_ptr<const win::Dib>> namedBitmaps;
    std::map<UINT, std::vector<MenuItem>> menus;
    std::map<UINT, std::shared_ptr<const win::Dib>> icons;
    std::map<std::wstring, std::shared_ptr<const win::Dib>> namedIcons;
};

// The modules map holds the resources; chain and current hold only keys, which may stand for a
// module that has registered nothing. A null current stands for the host.
struct Registry {
    std::map<HINSTANCE, ModuleResources> modules;
    std::vector<HINSTANCE> chain;
    HINSTANCE current = nullptr;
};

Registry& R() {
    static Registry* r = new Registry; // modules may unregister while the process ends
    return *r;
}

// The modules to search, in order, without repeats.
std::vector<HINSTANCE> SearchOrder() {
    // With current A and a chain of B, A the order is A, B, host. With no current module and an
    // empty chain it is the host alone, because the second add of the host is dropped.
    std::vector<HINSTANCE> order;
    auto add = [&](HINSTANCE h) {
        if (h && std::find(order.begin(), order.end(), h) == order.end()) {
            order.push_back(h);
        }
    };
    add(AfxGetResourceHandle());
    for (HINSTANCE h : R().chain) {
        add(h);
    }
    add(HostInstance());
    return order;
}

// The member pointer picks the map to search, so one loop serves several kinds of resource. The
// result points into the registry and is no copy. std::map leaves its elements in place when
// others are added, so the pointer holds until the module's entry is erased.
template <typename Map, typename Key>
auto FindIn(Map ModuleResources::*member, const Key& key)
    -> decltype(&(std::declval<Map&>().begin()->second)) {
    for (HINSTANCE h : SearchOrder()) {
        auto mod = R().modules.find(h);
        // Uses find because operator[] would add an empty entry for a module that has registered
        // nothing.
        if (mod == R().modules.end()) {
            continue;
        }
        auto& map = mod->second.*member;
        auto it = map.find(key);
        if (it != map.end()) {
            return &it->second;
        }
    }
    return nullptr;
}

} // namespace

const wchar_t* KindName(ControlKind kind) {
    switch (kind) {
    case ControlKind::Static:
        return L"text";
    case ControlKind::Edit:
        return L"edit";
    case ControlKind::Button:
        return L"button";
    case ControlKind::CheckBox:
        return L"check box";
    case ControlKind::RadioButton:
        return L"radio button";
    case ControlKind::GroupBox:
        return L"group";
    case ControlKind::ComboBox:
        return L"combo box";
    case ControlKind::ListBox:
        return L"list box";
    case ControlKind::ListView:
        return L"list view";
    case ControlKind::TreeView:
        return L"tree view";
    case ControlKind::Slider:
        return L"slider";
    case ControlKind::Spin:
        return L"spin";
    case ControlKind::BitmapButton:
        return L"bitmap button";
    case ControlKind::Picture:
        return L"picture";
    case ControlKind::Tab:
        return L"tabs";
    case ControlKind::Custom:
        return L"window";
    case ControlKind::ActiveX:
        return L"control";
    }
    // Reached only by a value that matches none of the cases.
    return L"control";
}

HINSTANCE HostInstance() {
    static int hostMarker = 0;
    return reinterpret_cast<HINSTANCE>(&hostMarker);
}

namespace {

// Where the running program (not a library) is mapped.
const void* ProgramBase() {
    static const void* base = [] {
        const void* found = nullptr;
        ::dl_iterate_phdr(
            [](dl_phdr_info* info, std::size_t, void* out) {
                // The first entry is the program itself; its lowest loaded segment is its base.
                for (int i = 0; i < info->dlpi_phnum; ++i) {
                    // ELF lists loadable segments by ascending address, so the first one found is
                    // the lowest.
                    if (info->dlpi_phdr[i].p_type == PT_LOAD) {
                        *static_cast<const void**>(out) =
                            reinterpret_cast<const void*>(info->dlpi_addr + info->dlpi_phdr[i].p_vaddr);
                        break;
                    }
                }
                // A non-zero result ends the iteration, so the libraries that follow are not
                // visited.
                return 1;
            },
            &found);
        return found;
    }();
    return base;
}

} // namespace

// The cheap checks come first: null, the host marker and keys already registered return unchanged,
// then load addresses. Only a handle that passes all of these is compared with the loaded objects.
HINSTANCE ResourceKey(HINSTANCE module) {
    if (!module || module == HostInstance() || R().modules.count(module) != 0) {
        return module;
    }
    Dl_info info{};
    if (::dladdr(module, &info) && info.dli_fbase == module) {
        return module; // a load address already
    }
    // dlopen with a null name gives the handle of the program itself, whose resources are kept
    // under the host marker and not under a load address.
    static void* const program = ::dlopen(nullptr, RTLD_NOW);
    if (module == program) {
        return HostInstance();
    }
    // A loader handle (GetModuleHandleExW, LoadLibraryW): the loaded object
    // it stands for. The loader is asked only after the list is taken, so
    // that no lock of the list is held meanwhile.
    struct Object {
        std::string name;
        const void* header;
    };
    std::vector<Object> objects;
    ::dl_iterate_phdr(
        [](dl_phdr_info* i, std::size_t, void* out) {
            if (i->dlpi_name && *i->dlpi_name) {
                static_cast<std::vector<Object>*>(out)->push_back(Object{i->dlpi_name, i->dlpi_phdr});
            }
            return 0;
        },
        &objects);
    for (const Object& o : objects) {
        // RTLD_NOLOAD gives a handle only for an object that is already loaded, so the search
        // loads nothing. The call adds a reference, which dlclose gives back; after that the
        // handle is only compared.
        void* handle = ::dlopen(o.name.c_str(), RTLD_LAZY | RTLD_NOLOAD);
        if (!handle) {
            continue;
        }
        ::dlclose(handle);
        // The loader gives the same handle for the same object, so equality identifies it. Its
        // program headers lie within its mapping, which lets dladdr find the load address from
        // them.
        if (handle == module && ::dladdr(o.header, &info) && info.dli_fbase) {
            return reinterpret_cast<HINSTANCE>(info.dli_fbase);
        }
    }
    // No loaded object matched, so the handle itself serves as the key.
    return module;
}

// Maps any address inside a module, such as that of a function, to the module's key. A null or
// unknown address counts as the host's.
HINSTANCE ModuleInstance(const void* address) {
    Dl_info info{};
    // The program's own resources are the host's (cvhost, or a dialog program of the suite).
    if (!address || !::dladdr(address, &info) || !info.dli_fbase || info.dli_fbase == ProgramBase()) {
        return HostInstance();
    }
    // The load address identifies the module file for as long as it is loaded.
    return reinterpret_cast<HINSTANCE>(info.dli_fbase);
}

// A second registration under the same module and id replaces the first, as in the other Register
// functions.
void RegisterDialog(HINSTANCE module, UINT id, DialogTemplate tmpl) {
    R().modules[module].dialogs[id] = std::move(tmpl);
}

void RegisterString(HINSTANCE module, UINT id, std::wstring text) {
    R().modules[module].strings[id] = std::move(text);
}

void RegisterBitmap(HINSTANCE module, UINT id, std::shared_ptr<const win::Dib> dib) {
    R().modules[module].bitmaps[id] = std::move(dib);
}

void RegisterBitmap(HINSTANCE module, const std::wstring& name, std::shared_ptr<const win::Dib> dib) {
    // Folded here and again in FindBitmap; both sides must use the same folding or names stop
    // matching.
    R().modules[module].namedBitmaps[win::FoldUpper(name)] = std::move(dib);
}

void RegisterIcon(HINSTANCE module, UINT id, std::shared_ptr<const win::Dib> dib) {
    R().modules[module].icons[id] = std::move(dib);
}

void RegisterIcon(HINSTANCE module, const std::wstring& name, std::shared_ptr<const win::Dib> dib) {
    R().modules[module].namedIcons[win::FoldUpper(name)] = std::move(dib);
}

// Searches the given module only, or the host for null, without the current module or the chain.
// The registry keeps ownership of the picture returned.
const win::Dib* FindIcon(HINSTANCE module, const wchar_t* name) {
    auto mod = R().modules.find(module ? ResourceKey(module) : HostInstance());
    if (mod == R().modules.end() || !name) return nullptr;
    const auto raw = reinterpret_cast<std::uintptr_t>(name);
    // An integer id can be passed in place of a name pointer: a value below 0x10000 is the id
    // itself and must not be read as text.
    if (raw < 0x10000) {
        auto it = mod->second.icons.find(static_cast<UINT>(raw));
        return it == mod->second.icons.end() ? nullptr : it->second.get();
    }
    auto it = mod->second.namedIcons.find(win::FoldUpper(name));
    return it == mod->second.namedIcons.end() ? nullptr : it->second.get();
}

void RegisterMenu(HINSTANCE module, UINT id, std::vector<MenuItem> bar) {
    R().modules[module].menus[id] = std::move(bar);
}

// Pointers obtained earlier from FindDialog, FindString, FindMenu or FindIcon for this module
// dangle afterwards. Clearing current sends later lookups back to the host.
void UnregisterResources(HINSTANCE module) {
    R().modules.erase(module);
    RemoveFromResourceChain(module);
    if (R().current == module) {
        R().current = nullptr;
    }
}

// Lists the templates by ascending id. The pointers refer to the registry's own entries and end
// with the module's registration.
std::vector<std::pair<UINT, const DialogTemplate*>> ModuleDialogs(HINSTANCE module) {
    std::vector<std::pair<UINT, const DialogTemplate*>> out;
    auto mod = R().modules.find(module);
    if (mod == R().modules.end()) return out;
    for (const auto& [id, tmpl] : mod->second.dialogs)
        out.emplace_back(id, &tmpl);
    return out;
}

const DialogTemplate* FindDialog(UINT id) {
    return FindIn(&ModuleResources::dialogs, id);
}

const std::wstring* FindString(UINT id) {
    return FindIn(&ModuleResources::strings, id);
}

// Returns a shared pointer, so the bitmap outlives its module's registration while a caller holds
// it.
std::shared_ptr<const win::Dib> FindBitmap(UINT id) {
    auto* p = FindIn(&ModuleResources::bitmaps, id);
    return p ? *p : nullptr;
}

std::shared_ptr<const win::Dib> FindBitmap(const std::wstring& name) {
    auto* p = FindIn(&ModuleResources::namedBitmaps, win::FoldUpper(name));
    return p ? *p : nullptr;
}

const std::vector<MenuItem>* FindMenu(UINT id) {
    return FindIn(&ModuleResources::menus, id);
}

void AddToResourceChain(HINSTANCE module) {
    auto& c = R().chain;
    if (std::find(c.begin(), c.end(), module) == c.end()) {
        c.push_back(module);
    }
}

void RemoveFromResourceChain(HINSTANCE module) {
    auto& c = R().chain;
    c.erase(std::remove(c.begin(), c.end(), module), c.end());
}

} // namespace ui

HINSTANCE AfxGetResourceHandle() {
    return ui::R().current ? ui::R().current : ui::HostInstance();
}

void AfxSetResourceHandle(HINSTANCE hInst) {
    // Converted first, so that a loader handle and a load address select the same registry entry.
    ui::R().current = ui::ResourceKey(hInst);
}

HINSTANCE AfxGetInstanceHandle() {
    return ui::HostInstance();
}

HINSTANCE AfxFindResourceHandle(const wchar_t*, const wchar_t*) {
    return AfxGetResourceHandle();
}

// Prepares the state only; the module joins the search chain when a CDynLinkLibrary is constructed
// for it.
BOOL AfxInitExtensionModule(AFX_EXTENSION_MODULE& state, HINSTANCE module) {
    state.hModule = module;
    state.hResource = ui::ResourceKey(module);
    state.bInitialized = TRUE;
    return TRUE;
}

// The flag makes a second call do nothing.
void AfxTermExtensionModule(AFX_EXTENSION_MODULE& state, BOOL) {
    if (state.bInitialized) {
        ui::RemoveFromResourceChain(state.hResource);
        state.bInitialized = FALSE;
    }
}

// The key is stored so that the destructor removes exactly what was added, without resolving the
// handle again.
CDynLinkLibrary::CDynLinkLibrary(HINSTANCE module) : m_hResource(ui::ResourceKey(module)) {
    ui::AddToResourceChain(m_hResource);
}

CDynLinkLibrary::~CDynLinkLibrary() {
    ui::RemoveFromResourceChain(m_hResource);
}

// The previous module is read before the new one is set. Nested overrides must end in reverse
// order, or an outer module is restored too early.
CAcModuleResourceOverride::CAcModuleResourceOverride(HINSTANCE module) : m_previous(AfxGetResourceHandle()) {
    AfxSetResourceHandle(module);
}

CAcModuleResourceOverride::~CAcModuleResourceOverride() {
    AfxSetResourceHandle(m_previous);
}

HICON LoadIconW(HINSTANCE module, LPCWSTR name) {
    // The handle is the module's picture, valid while the module is loaded.
    return reinterpret_cast<HICON>(const_cast<win::Dib*>(ui::FindIcon(module, name)));
}

// Frees nothing, because the picture behind the handle belongs to the registry.
BOOL DestroyIcon(HICON icon) {
    return icon ? TRUE : FALSE;
}
