#include "tvx/ISGeomIdHash.h"

void ISGeomIdHash::Reserve(std::size_t count) {
    // Four slots per expected record: sparse numbering still fits, and the
    // table stays a fraction of the file's size.
    const std::uint64_t limit = static_cast<std::uint64_t>(count) * 4 + 1024;
    if (limit > m_denseLimit && m_dense.empty() && m_elements.empty()) m_denseLimit = limit;
    m_dense.reserve(count + 1);
}

void ISGeomIdHash::Add(std::int64_t id, ISGeom* element) {
    // The first element read with an id keeps it: references resolve to it.
    if (Dense(id)) {
        const auto index = static_cast<std::size_t>(id);
        if (index >= m_dense.size()) m_dense.resize(index + 1, nullptr);
        if (m_dense[index] == nullptr && element != nullptr) {
            m_dense[index] = element;
            ++m_count;
        }
        return;
    }
    if (m_elements.emplace(id, element).second) ++m_count;
}

ISGeom* ISGeomIdHash::Find(std::int64_t id) const {
    if (Dense(id)) {
        const auto index = static_cast<std::size_t>(id);
        return index < m_dense.size() ? m_dense[index] : nullptr;
    }
    auto it = m_elements.find(id);
    return it == m_elements.end() ? nullptr : it->second;
}
