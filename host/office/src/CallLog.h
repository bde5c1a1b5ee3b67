// The log of calls each program keeps, and helpers the programs share.
#pragma once

#include <string>

#include "com/DispatchTable.h"
#include "com/OleAuto.h"
#include "office/OfficePrograms.h"

namespace office {

// A variant as the log shows it: texts quoted, missing arguments as "-".
std::wstring VariantText(const VARIANT* v);

// What the programs' objects do at the end of a call: hand an object over as
// the call's result (this side's reference dropped), or log a failure as
// "  error: <text>" and fail the call with the program's error code.
HRESULT GiveObject(com::DispCall& call, IDispatch* object);
HRESULT FailCall(com::DispCall& call, Program program, HRESULT code, const std::wstring& text);

} // namespace office
