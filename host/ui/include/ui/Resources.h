// Resources of a module: dialog templates, string tables, bitmaps and menus.
// On the platform they are compiled into the module file; here a module
// registers them in code at load, under its own instance handle, and the
// framework looks them up in the current resource module (switched with
// AfxSetResourceHandle while a module creates its windows), then in the
// extension-module chain (CDynLinkLibrary), then in the host's own resources.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "win/WinTypes.h"
#include "win/WinBitmap.h"
#include "win/Dib.h"

namespace ui {

enum class ControlKind {
    Static, // text label
    Edit,
    Button, // push button
    CheckBox,
    RadioButton,
    GroupBox,
    ComboBox,
    ListBox,
    ListView, // report view
    TreeView,
    Slider,
    Spin,
    BitmapButton, // owner-drawn button with images
    Picture,      // static frame / image area
    Tab,          // tab strip
    Custom,       // a window class of the module's own
};

// Name of a kind in the text form ("edit", "check box" ...).
const wchar_t* KindName(ControlKind kind);

// One control of a dialog template; position and size in dialog units.
struct ControlTemplate {
    int id = -1;
    ControlKind kind = ControlKind::Static;
    std::wstring text;
    int x = 0, y = 0, cx = 0, cy = 0;
    DWORD style = 0; // extra window / control styles (WS_DISABLED, hidden = no WS_VISIBLE flag needed)
    bool hidden = false;
    bool disabled = false;
    bool group = false; // starts a radio group
    // Combo box / list box: the initial strings (the resource's data).
    std::vector<std::wstring> items;
};

struct DialogTemplate {
    std::wstring caption;
    int cx = 0, cy = 0; // dialog units
    DWORD style = 0;
    bool child = false; // a page or tab child rather than a popup
    std::wstring font = L"MS Sans Serif";
    int fontSize = 8;
    std::vector<ControlTemplate> controls;
};

struct MenuItem {
    UINT id = 0; // 0 with no text: separator
    std::wstring text;
    std::vector<MenuItem> popup; // non-empty: a sub-menu
    bool grayed = false;
    bool checked = false;
};

// The host's own resources (the default resource module).
HINSTANCE HostInstance();
// The instance handle of the module that contains `address` (a module
// passes one of its own functions); HostInstance for the host program.
HINSTANCE ModuleInstance(const void* address);

void RegisterDialog(HINSTANCE module, UINT id, DialogTemplate tmpl);
void RegisterString(HINSTANCE module, UINT id, std::wstring text);
void RegisterBitmap(HINSTANCE module, UINT id, std::shared_ptr<const win::Dib> dib);
void RegisterBitmap(HINSTANCE module, const std::wstring& name, std::shared_ptr<const win::Dib> dib);
void RegisterMenu(HINSTANCE module, UINT id, std::vector<MenuItem> bar);
// Drops every resource of a module (at unload).
void UnregisterResources(HINSTANCE module);

// Look-ups in the search order above; null when missing.
const DialogTemplate* FindDialog(UINT id);
const std::wstring* FindString(UINT id);
std::shared_ptr<const win::Dib> FindBitmap(UINT id);
std::shared_ptr<const win::Dib> FindBitmap(const std::wstring& name);
const std::vector<MenuItem>* FindMenu(UINT id);

// The extension-module chain (CDynLinkLibrary adds and removes itself).
void AddToResourceChain(HINSTANCE module);
void RemoveFromResourceChain(HINSTANCE module);

} // namespace ui

HINSTANCE AfxGetResourceHandle();
void AfxSetResourceHandle(HINSTANCE hInst);
HINSTANCE AfxGetInstanceHandle();
HINSTANCE AfxFindResourceHandle(const wchar_t* name, const wchar_t* type);

// An extension module's start-up and end (the resource chain entry is CDynLinkLibrary).
struct AFX_EXTENSION_MODULE {
    BOOL bInitialized = FALSE;
    HINSTANCE hModule = nullptr;
    HINSTANCE hResource = nullptr;
};
BOOL AfxInitExtensionModule(AFX_EXTENSION_MODULE& state, HINSTANCE module);
void AfxTermExtensionModule(AFX_EXTENSION_MODULE& state, BOOL all = FALSE);

// An extension module's entry in the resource chain, made in its start-up.
class CDynLinkLibrary {
public:
    explicit CDynLinkLibrary(HINSTANCE module);
    ~CDynLinkLibrary();
    CDynLinkLibrary(const CDynLinkLibrary&) = delete;
    CDynLinkLibrary& operator=(const CDynLinkLibrary&) = delete;
    HINSTANCE m_hResource;
};

// Switches the resource module for a scope (the host UI library's helper).
class CAcModuleResourceOverride {
public:
    explicit CAcModuleResourceOverride(HINSTANCE module);
    ~CAcModuleResourceOverride();
    CAcModuleResourceOverride(const CAcModuleResourceOverride&) = delete;
    CAcModuleResourceOverride& operator=(const CAcModuleResourceOverride&) = delete;

private:
    HINSTANCE m_previous;
};
