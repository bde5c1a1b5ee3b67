// The host commands of the dialog framework: OPTIONS (the Options dialog
// with the tabs that modules add) and UIACTION (drives a window that is not
// modal from the command line or a script).
#pragma once

namespace ui {

// Adds them to the host's command table; cvhost calls it when it starts.
void RegisterHostCommands();

} // namespace ui
