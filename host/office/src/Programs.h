// Hooks between the programs' source files.
#pragma once

#include <string>
#include <vector>

#include "com/OleAuto.h"

namespace office {

// A new application object of each program (one reference), on the
// program's one running state.
IDispatch* NewSpreadsheetApplication();
IDispatch* NewModellerApplication();

// Saves every workbook open in the spreadsheet program to its file: one
// line for each (saved, not saved and why, or that none is open), and the
// lines of workbooks whose file could not be written in `failed`.
std::vector<std::wstring> SaveOpenWorkbooks(std::vector<std::wstring>& failed);

void ResetSpreadsheet();
void ResetModeller();
void ResetLogs();

} // namespace office
