/*
 * Holds the single editor object and its reactor list; each reactor added or removed here is also
 * added to or removed from acrxEvent(), while null, duplicate and unknown ones leave both lists
 * alone.
 */
#include <algorithm>

#include "ed/AcEditorReactor.h"

AcEditor* acedEditorPtr() {
    static AcEditor editor;
    return &editor;
}

void AcEditor::addReactor(AcEditorReactor* r) {
    if (!r || contains(r)) return;
    m_reactors.push_back(r);
    // The database's clone, wblock, insert and save notices reach it too.
    acrxEvent()->addReactor(r);
}

void AcEditor::removeReactor(AcEditorReactor* r) {
    auto it = std::find(m_reactors.begin(), m_reactors.end(), r);
    if (it == m_reactors.end()) return;
    m_reactors.erase(it);
    acrxEvent()->removeReactor(r);
}

bool AcEditor::contains(AcEditorReactor* r) const {
    return std::find(m_reactors.begin(), m_reactors.end(), r) != m_reactors.end();
}
