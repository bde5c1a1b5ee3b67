// The log of calls each program keeps, and helpers the programs share.
#pragma once

#include <string>

#include "com/OleAuto.h"
#include "office/OfficePrograms.h"

namespace office {

// A variant as the log shows it: texts quoted, missing arguments as "-".
std::wstring VariantText(const VARIANT* v);

} // namespace office
