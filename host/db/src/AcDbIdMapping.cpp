/*
 * Maps object ids to pairs, kept in a vector in order of insertion with an index from key to
 * position. Lookups go through the index, so both containers must change together.
 */
#include "db/AcDbIdMapping.h"

AcDbIdMapping::AcDbIdMapping() = default;
AcDbIdMapping::~AcDbIdMapping() = default;

Acad::ErrorStatus AcDbIdMapping::assign(const AcDbIdPair& pair) {
    auto it = m_index.find(pair.key());
    if (it != m_index.end()) {
        m_pairs[it->second] = pair;
        return Acad::eOk;
    }
    // The size before the push is the position the new pair will get.
    m_index.emplace(pair.key(), m_pairs.size());
    m_pairs.push_back(pair);
    return Acad::eOk;
}

bool AcDbIdMapping::compute(AcDbIdPair& pair) const {
    auto it = m_index.find(pair.key());
    if (it == m_index.end()) return false;
    pair = m_pairs[it->second];
    return true;
}

bool AcDbIdMapping::change(const AcDbIdPair& pair) {
    auto it = m_index.find(pair.key());
    if (it == m_index.end()) return false;
    m_pairs[it->second] = pair;
    return true;
}

bool AcDbIdMapping::del(AcDbObjectId key) {
    auto it = m_index.find(key);
    if (it == m_index.end()) return false;
    size_t i = it->second;
    m_index.erase(it);
    m_pairs.erase(m_pairs.begin() + static_cast<long>(i));
    // Erasing from the vector moves later pairs down by one. After position 1 of four is deleted,
    // indexes 2 and 3 must become 1 and 2.
    for (auto& [k, idx] : m_index)
        if (idx > i) --idx;
    return true;
}

AcDbObjectId AcDbIdMapping::translate(AcDbObjectId key) const {
    auto it = m_index.find(key);
    return it == m_index.end() ? AcDbObjectId() : m_pairs[it->second].value();
}
