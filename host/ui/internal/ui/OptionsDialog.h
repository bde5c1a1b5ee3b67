// The host's Options dialog ("OptionsDialog"), with the tabs that modules add
// through acedRegisterExtendedTab (ui/AdUi.h).
#pragma once

namespace ui {

// Runs the dialog (the OPTIONS command does); returns IDOK or IDCANCEL.
int RunOptionsDialog();

} // namespace ui
