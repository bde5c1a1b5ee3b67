// cvhost's side of the host's automation objects.
#pragma once

#include "com/ObjBase.h"

namespace com {

// Registers the application's class object and its ProgIDs (under
// HKEY_CLASSES_ROOT, when missing) and makes the application object the
// active object of its class in the running object table. COM must be
// initialised; everything is revoked at the last CoUninitialize.
HRESULT RegisterHostAutomation();

// Releases the runtime's reference on the application object.
void DropHostApplication();

} // namespace com
