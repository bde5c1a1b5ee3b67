// The module's identity and its count of live objects and locks, which
// DllCanUnloadNow answers from.
#pragma once

#include "com/ObjBase.h"

extern const CLSID CLSID_InstanceMoniker;
extern const GUID LIBID_SETWATCHLib;

namespace setwatch {

void ObjectMade();
void ObjectGone();
void Lock(bool lock);
bool InUse();

} // namespace setwatch
