// Self-registration of the in-process servers: a server's registry script run
// through the platform's registrar.
#pragma once

#include "com/Registrar.h"

namespace cvreg {

// Registers (or unregisters) the entries of `script`, with %MODULE% the file
// of the module that holds `inModule` (any address of the server's own code
// or data). SELFREG_E_CLASS where that file is unknown; never throws.
HRESULT RunRegistryScript(LPCOLESTR script, bool registering, const void* inModule);

} // namespace cvreg
