// Hooks between the programs' source files.
#pragma once

#include "com/OleAuto.h"

namespace office {

// A new application object of each program (one reference), on the
// program's one running state.
IDispatch* NewSpreadsheetApplication();
IDispatch* NewModellerApplication();

void ResetSpreadsheet();
void ResetModeller();
void ResetLogs();

} // namespace office
