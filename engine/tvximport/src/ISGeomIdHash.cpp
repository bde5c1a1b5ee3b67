#include "tvx/ISGeomIdHash.h"

void ISGeomIdHash::Add(std::int64_t id, ISGeom* element)
{
    // emplace keeps an existing entry: references resolve to the first
    // element read with that id.
    elements_.emplace(id, element);
}

ISGeom* ISGeomIdHash::Find(std::int64_t id) const
{
    auto it = elements_.find(id);
    return it == elements_.end() ? nullptr : it->second;
}
