// The registrar: registers and unregisters a server's registrar script (see
// the format below) with replacements such as %MODULE% for the server's path.
// A server reaches it as on the platform:
//   CoCreateInstance(CLSID_Registrar, nullptr, CLSCTX_INPROC_SERVER, IID_IRegistrar, ...)
//
// Script format: root keys (HKCR, HKCU, HKLM) each with a block of keys; a key
// is a name or 'quoted name', optionally preceded by NoRemove, ForceRemove or
// Delete, optionally followed by "= s 'text'" (or d 'number', b 'hex bytes')
// for its default value and a { } block of keys and "val Name = s 'text'"
// entries. %NAME% is replaced; a replacement never changes the structure.
// A script that cannot be read gives E_INVALIDARG and changes nothing.
#pragma once

#include "com/ObjBase.h"

extern const CLSID CLSID_Registrar;
extern const IID IID_IRegistrar;

struct IRegistrar : IUnknown {
    STDMETHOD(AddReplacement)(LPCOLESTR key, LPCOLESTR item) = 0;
    STDMETHOD(ClearReplacements)() = 0;
    STDMETHOD(ResourceRegisterSz)(LPCOLESTR resFileName, LPCOLESTR szID, LPCOLESTR szType) = 0;
    STDMETHOD(ResourceUnregisterSz)(LPCOLESTR resFileName, LPCOLESTR szID, LPCOLESTR szType) = 0;
    // A script file (UTF-8).
    STDMETHOD(FileRegister)(LPCOLESTR fileName) = 0;
    STDMETHOD(FileUnregister)(LPCOLESTR fileName) = 0;
    STDMETHOD(StringRegister)(LPCOLESTR data) = 0;
    STDMETHOD(StringUnregister)(LPCOLESTR data) = 0;
    STDMETHOD(ResourceRegister)(LPCOLESTR resFileName, UINT nID, LPCOLESTR szType) = 0;
    STDMETHOD(ResourceUnregister)(LPCOLESTR resFileName, UINT nID, LPCOLESTR szType) = 0;
};
