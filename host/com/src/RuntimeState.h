// Hooks between the runtime's source files.
#pragma once

#include "com/ObjBase.h"

namespace com {

// Releases every entry of the running object table and the table itself.
void DropRunningObjects();
// Releases the thread's error info.
void DropErrorInfo();
// The class objects of the runtime's own classes (the registrar, shell
// links); CLASS_E_CLASSNOTAVAILABLE for any other class.
HRESULT RuntimeClassObject(REFCLSID rclsid, REFIID riid, void** ppv);
HRESULT ShellLinkClassObject(REFIID riid, void** ppv);
// The host's picker controls; CLASS_E_CLASSNOTAVAILABLE for other classes.
HRESULT PickerClassObject(REFCLSID rclsid, REFIID riid, void** ppv);

} // namespace com
