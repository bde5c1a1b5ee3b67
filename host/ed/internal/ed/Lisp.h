// The editor's small LISP: reads the expressions the system sends (calls
// of registered or built-in functions with literal arguments, setq,
// quoted symbols and lists) and evaluates them in the current document's
// namespace.
#pragma once

#include <functional>

#include <string>
#include <vector>

#include "ed/LispValue.h"

namespace ed {

// Parses one expression. False with a message on malformed text; nesting
// is bounded.
bool lispRead(const std::wstring& text, LispValue& out, std::wstring& error);

// Evaluates typed text as the command line does: lispWillStart with the
// first line, then lispEnded, or lispCancelled after an error (printed as
// "; error: ..."). False on error.
bool lispEvalTopLevel(const std::wstring& text, LispValue& result);

// Calls a function by name with evaluated arguments (acedInvoke). False
// when it is not defined or fails.
bool lispCall(const std::wstring& name, const std::vector<LispValue>& args, LispValue& result);
// The host's colour dialog behind acad_colordlg (the dialog framework
// installs it): true with the colour chosen; false when cancelled. Without
// it the colour is asked on the command line.
std::function<bool(int& colour, bool allowMetaColours)>& colourDialog();

// The arguments and the result of the function being called.
const std::vector<LispValue>& lispCurrentArgs();
int lispCurrentFunCode();
void lispSetResult(LispValue v);

} // namespace ed
