// The variant-parts plug-in's own work: the drawing load and unload of its
// entry point with the stand-alone menu, its LISP functions and the API
// function KMD2AC13, and the part commands with their placement run.
#pragma once

#include "db/resbuf.h"

// Drawing load: language texts, LISP functions, menu, the stand-alone hint.
void KmdLoadDrawing();
// Drawing unload: invoke table, menu, "Unloading.".
void KmdUnloadDrawing();
// The invoke message: calls the function of the running code.
void KmdInvoke();

int RegisterLispFunctions();
// load 1 loads the menu group KELMONDA once for the process; load 0 (a
// drawing closing) runs no command and leaves the group loaded.
void MenuLoadUnload(int load);
int BaseModuleMissingCached();

// The LISP functions (each returns 1 to the host).
int LispApi();
int LispManage();
int LispPlace();
int LispEdit();
int LispProp();

// The API function's work for a first argument (null: none): the short it returns.
short ApiCommand(const resbuf* args);

// The commands (1 when they ran; 0 when the plug-in could not start).
int PlaceCommand();
int EditCommand();
int PropCommand();
// The properties of the part picked or passed; `routeGroupedParts`: a grouped
// part goes through the suite's group edit (false when that edit called back).
int PartProperties(bool routeGroupedParts);
int HideCommand();
int ManageCommand();

// The place command's preselection from the arguments of the running call.
void ParsePlaceArgs(const resbuf* args);
// Blank-skipping comparison; a character of `a` outside 32..126 matches any one of `b`.
bool NamesEqual(const wchar_t* a, const wchar_t* b);

// The placement run; first: KELMONDA.CFG is read.
int PartRun(int first);

void PartCommandsResetForTests();
