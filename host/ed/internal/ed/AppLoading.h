// Loading the applications registered in the host's registry: at the
// host's start and when a command they registered is typed.
#pragma once

#include <string>

namespace ed {
// Loads every registered application whose load reasons include the
// host's start (cvhost calls it before the first drawing is read). Returns
// the number of modules that failed to load.
int loadStartupApplications();
// Loads the application registered for loading on command invocation
// whose "Commands" subkey names the command (global name); true when one
// was loaded.
bool demandLoadForCommand(const std::wstring& globalName);
} // namespace ed
