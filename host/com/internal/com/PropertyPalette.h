// The palette's side of the dynamic properties: what an entity shows.
#pragma once

#include <string>
#include <vector>

#include "com/OpmExt.h"

class AcRxClass;

namespace com {

// The dynamic properties of a class and its parents (most derived first),
// each with a reference the caller releases.
std::vector<IDynamicProperty*> DynamicPropertiesOf(AcRxClass* cls);

// A property's name and, when it categorises itself, its category's name
// (empty otherwise).
std::wstring PropertyName(IDynamicProperty* property);
std::wstring PropertyCategory(IDynamicProperty* property);

// Drops every property manager with what was added to it.
void DropPropertyManagers();

} // namespace com
