// ISGeomIdHash: finds elements by the id of their record during a load.
// When several elements share an id, the first one added is found.
// Files number their records from 1 upwards, so ids up to a bound set by
// Reserve are kept in a table indexed by the id itself; others in a hash.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

class ISGeom;

class ISGeomIdHash {
public:
    void Add(std::int64_t id, ISGeom* element);
    ISGeom* Find(std::int64_t id) const;
    std::size_t Size() const { return m_count; }
    // Room for that many ids without rehashing; ids up to a few times as
    // many are indexed directly.
    void Reserve(std::size_t count);

private:
    bool Dense(std::int64_t id) const { return id > 0 && static_cast<std::uint64_t>(id) < m_denseLimit; }

    std::vector<ISGeom*> m_dense;
    std::uint64_t m_denseLimit = 1024;
    std::unordered_map<std::int64_t, ISGeom*> m_elements;
    std::size_t m_count = 0;
};
