// What the PDM link's host plug-in offers other modules of the host process:
// the services of the current drawing's link to the PDM (or of the given
// drawing). Nothing here throws; a drawing without a link answers with the
// failure result of each function.
#pragma once

#include "ui/CString.h"

class AcApDocument;

// Calls a named PDM function with up to two text arguments (null: left out);
// its integer result, 0 when none came, -1 for a null name.
long aimdCall(const wchar_t* name, const wchar_t* argument1, const wchar_t* argument2);
// A named value of the drawing's link (null: the current drawing); empty when not set.
const CString aimdGetEnv(AcApDocument* doc, const wchar_t* name);
// Sets a named value; 0, or -1 for a null name or value or without a drawing.
int aimdSetEnv(AcApDocument* doc, const wchar_t* name, const wchar_t* value);
// The PDM's catalogue text of a key; the key itself when no text came.
const CString aimdGetText(const wchar_t* key);
// The PDM's evaluation of an expression; empty without a link or result.
const CString aimdPrep(const wchar_t* expression);
const CString aimdPrepWithModalDialog(const wchar_t* expression);
// Kept for modules that call it: does nothing and returns 0.
int wcmpDdeExec(const wchar_t* service, const wchar_t* topic, const wchar_t* command, long mode);
