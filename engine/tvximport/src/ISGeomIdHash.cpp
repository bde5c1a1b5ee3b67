#include "tvx/ISGeomIdHash.h"

void ISGeomIdHash::Add(std::int64_t id, ISGeom* element) {
    // emplace keeps an existing entry: references resolve to the first
    // element read with that id.
    m_elements.emplace(id, element);
}

ISGeom* ISGeomIdHash::Find(std::int64_t id) const {
    auto it = m_elements.find(id);
    return it == m_elements.end() ? nullptr : it->second;
}
