// Resources of a module: dialog templates, string tables, bitmaps and menus,
// kept under the module's instance handle. The framework looks them up in
// the current resource module (switched with AfxSetResourceHandle while a
// module creates its windows), then in the extension-module chain
// (CDynLinkLibrary), then in the host's own resources.
#pragma once

#include <cstdint>

#include "win/WinTypes.h"

// Icons of a module's resources (ICON statements of its script). The
// handle stays valid while the module is loaded.
inline LPCWSTR MAKEINTRESOURCEW(unsigned id) {
    return reinterpret_cast<LPCWSTR>(static_cast<std::uintptr_t>(id & 0xFFFF));
}
struct HICON__;
using HICON = HICON__*;
HICON LoadIconW(HINSTANCE hInstance, LPCWSTR lpIconName);
BOOL DestroyIcon(HICON hIcon);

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
