// The resource table behind the framework's look-ups: on the platform a
// module's resources are compiled into its file; here they are registered in
// code under the module's instance handle, and found in the search order of
// ui/Resources.h (current resource module, extension-module chain, host).
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ui/Resources.h"
#include "win/Dib.h"
#include "win/WinBitmap.h"
#include "win/WinTypes.h"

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
    ActiveX,      // an ActiveX control (ui/OleControl.h), made by its class id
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
    // ActiveX: the control's class id ("{90EC9093-...}").
    std::wstring classId;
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

// The key under which a module's resources are registered for a handle a
// module passes in: its load address for the loader's handle of the module
// (GetModuleHandleExW, LoadLibraryW), which on the platform is the same
// value; any other handle as it is.
HINSTANCE ResourceKey(HINSTANCE module);

void RegisterDialog(HINSTANCE module, UINT id, DialogTemplate tmpl);
void RegisterString(HINSTANCE module, UINT id, std::wstring text);
void RegisterBitmap(HINSTANCE module, UINT id, std::shared_ptr<const win::Dib> dib);
void RegisterBitmap(HINSTANCE module, const std::wstring& name, std::shared_ptr<const win::Dib> dib);
void RegisterMenu(HINSTANCE module, UINT id, std::vector<MenuItem> bar);
void RegisterIcon(HINSTANCE module, UINT id, std::shared_ptr<const win::Dib> dib);
void RegisterIcon(HINSTANCE module, const std::wstring& name, std::shared_ptr<const win::Dib> dib);
// The icon of that module (null: the host's) by id (MAKEINTRESOURCE) or name; null when missing.
const win::Dib* FindIcon(HINSTANCE module, const wchar_t* name);
// Drops every resource of a module (at unload).
void UnregisterResources(HINSTANCE module);

// The dialogs registered under a module (as registered, by id).
std::vector<std::pair<UINT, const DialogTemplate*>> ModuleDialogs(HINSTANCE module);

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
