// ISGeomIdHash: finds elements by the id of their record during a load.
// When several elements share an id, the first one added is found.
#pragma once

#include <cstdint>
#include <unordered_map>

class ISGeom;

class ISGeomIdHash {
public:
    void Add(std::int64_t id, ISGeom* element);
    ISGeom* Find(std::int64_t id) const;
    std::size_t Size() const { return m_elements.size(); }
    // Room for that many ids without rehashing.
    void Reserve(std::size_t count) { m_elements.reserve(count); }

private:
    std::unordered_map<std::int64_t, ISGeom*> m_elements;
};
