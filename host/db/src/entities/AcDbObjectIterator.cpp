/*
 * Walks a list of children held either as database ids or as raw entity pointers. A non-empty
 * pointer list takes over: the position, the end test and entity() then work on it and objectId()
 * gives null; otherwise they work on the ids and entity() gives null. Both lists share one signed
 * position, so stepping back from the first entry gives -1, which done() reports as the end.
 */
#include "db/AcDbObjectIterator.h"

AcDbObjectIterator::AcDbObjectIterator(std::vector<AcDbObjectId> ids, std::vector<AcDbEntity*> pending)
    : m_ids(std::move(ids)), m_pending(std::move(pending)) {
    start();
}

AcDbObjectIterator::~AcDbObjectIterator() = default;

// Moves on in the direction of travel until it meets a live id or runs off the list. With ids 0
// and 1 erased, a forward start lands on 2.
void AcDbObjectIterator::skipErased(bool backwards) {
    if (!m_pending.empty()) return;
    while (m_pos >= 0 && m_pos < static_cast<long>(m_ids.size()) && m_ids[m_pos].isErased())
        m_pos += backwards ? -1 : 1;
}

void AcDbObjectIterator::start(bool atEnd) {
    const long n = static_cast<long>(m_pending.empty() ? m_ids.size() : m_pending.size());
    m_pos = atEnd ? n - 1 : 0;
    skipErased(atEnd);
}

bool AcDbObjectIterator::done() const {
    const long n = static_cast<long>(m_pending.empty() ? m_ids.size() : m_pending.size());
    return m_pos < 0 || m_pos >= n;
}

void AcDbObjectIterator::step(bool backwards, bool skipDeleted) {
    if (done()) return;
    m_pos += backwards ? -1 : 1;
    if (skipDeleted) skipErased(backwards);
}

AcDbObjectId AcDbObjectIterator::objectId() const {
    if (done() || !m_pending.empty()) return AcDbObjectId::kNull;
    return m_ids[m_pos];
}

AcDbEntity* AcDbObjectIterator::entity() {
    if (done() || m_pending.empty()) return nullptr;
    return m_pending[m_pos];
}

bool AcDbObjectIterator::setPosition(AcDbObjectId id) {
    for (size_t i = 0; i < m_ids.size(); ++i)
        if (m_ids[i] == id) {
            m_pos = static_cast<long>(i);
            return true;
        }
    return false;
}

bool AcDbObjectIterator::setPosition(AcDbEntity* entity) {
    for (size_t i = 0; i < m_pending.size(); ++i)
        if (m_pending[i] == entity) {
            m_pos = static_cast<long>(i);
            return true;
        }
    return false;
}
