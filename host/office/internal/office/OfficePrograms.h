// The outside programs of the stand-in machine that the suite drives by
// automation: the spreadsheet program ("Excel.Application") and the 3D
// modeller ("Inventor.Application").
//
// A program is installed on a root when its ProgID and class are registered
// under HKEY_CLASSES_ROOT (CLSIDFromProgID finds it; without that it is "not
// installed"). Its class objects are served by this library once cvhost or a
// test calls RegisterOfficePrograms; CoCreateInstance then starts the program
// (one running copy per process, as a user's desktop has one), which also
// enters itself in the running object table, where GetActiveObject finds it.
//
// Each program keeps a log of the calls it received, one line each, in
// memory (CallLog) and in <root>/office/<program>.log for other processes.
#pragma once

#include <string>
#include <vector>

#include "com/ObjBase.h"

namespace office {

// The mechanical add-on of the host (module acadm) and its part-reference
// companion (module CRVNcvm) log their calls here too.
enum class Program { Spreadsheet, Modeller, Mechanical };

// Class ids under which the programs are registered.
extern const CLSID CLSID_SpreadsheetApplication;
extern const CLSID CLSID_ModellerApplication;

// Serves both programs' class objects in this process (built-in classes of
// the COM runtime: they outlive CoUninitialize).
void RegisterOfficePrograms();

// The host command XLSAVE: saves every workbook open in the spreadsheet
// program to its file, as the user does in the program itself.
void RegisterSpreadsheetCommands();

// Registers the spreadsheet program on the root (ProgIDs "Excel.Application"
// and "Excel.Application.16").
HRESULT InstallSpreadsheet();

// Registers the modeller on the root ("Inventor.Application") with its
// version: HKEY_CURRENT_USER "Software\Autodesk\Inventor\Current Version"
// gets "RegistryVersion" ("RegistryVersion<major>.<minor>") and the version
// the program reports (DWORDs "Major", "Minor").
HRESULT InstallModeller(long major, long minor);

// Starts the program now, as a user would (COM must be initialised): it is
// then found in the running object table. The modeller optionally starts with
// a part document whose sketch is in edit.
HRESULT StartSpreadsheet();
HRESULT StartModeller(bool sketchInEdit);

// The running modeller's sketch in edit: the files inserted into it, in order.
std::vector<std::wstring> SketchInsertions();

// Appends one line to the program's log.
void LogCall(Program program, const std::wstring& line);

// The calls a program received since the process started (or the last reset).
std::vector<std::wstring> CallLog(Program program);
// The log file of the program on the current root.
std::wstring CallLogPath(Program program);

// Forgets the running programs and their logs.
void ResetForTests();

} // namespace office
