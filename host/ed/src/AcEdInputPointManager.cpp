#include "ed/AcEdInputPointManager.h"

#include <algorithm>

Acad::ErrorStatus AcEdInputPointManager::registerPointFilter(AcEdInputPointFilter* filter) {
    if (!filter) return Acad::eInvalidInput;
    if (m_filter) return Acad::eIllegalReplacement;
    m_filter = filter;
    return Acad::eOk;
}

Acad::ErrorStatus AcEdInputPointManager::revertPointFilter() {
    if (!m_filter) return Acad::eNotApplicable;
    m_filter = nullptr;
    return Acad::eOk;
}

Acad::ErrorStatus AcEdInputPointManager::addInputContextReactor(AcEdInputContextReactor* r) {
    if (!r) return Acad::eInvalidInput;
    if (std::find(m_reactors.begin(), m_reactors.end(), r) != m_reactors.end()) return Acad::eDuplicateKey;
    m_reactors.push_back(r);
    return Acad::eOk;
}

Acad::ErrorStatus AcEdInputPointManager::removeInputContextReactor(AcEdInputContextReactor* r) {
    auto it = std::find(m_reactors.begin(), m_reactors.end(), r);
    if (it == m_reactors.end()) return Acad::eKeyNotFound;
    m_reactors.erase(it);
    return Acad::eOk;
}
