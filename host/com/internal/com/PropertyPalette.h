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

// The host command PROPERTIES: lists the selected entities' properties and
// sets a dynamic property by name ("Enter property to change or <exit>:",
// then "Enter new value for <name>:"; the text is converted to the
// property's value type; a bad name or value is reported and asked again).
void RegisterPropertiesCommand();

} // namespace com
