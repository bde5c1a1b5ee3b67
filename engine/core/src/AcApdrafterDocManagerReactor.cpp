/*
 * Keeps one CommandDispatcher per document in m_dispatchers, keyed by the document pointer, and
 * owns them. A dispatcher is made when its document is created or when GetDispatcher is first
 * called for it, whichever comes first, and dies with the document or with the singleton.
 * Dispatchers and remembered charts are deleted here under an InputDataQuietScope, so that their
 * dying input records issue no host command.
 */
#include "engine/core/AcApdrafterDocManagerReactor.h"

#include <string>

#include "engine/core/CommandDispatcher.h"
#include "engine/core/InputData.h"

namespace {

AcApdrafterDocManagerReactor* gInstance = nullptr;

} // namespace

AcApdrafterDocManagerReactor* AcApdrafterDocManagerReactor::Instance() {
    if (!gInstance) gInstance = new AcApdrafterDocManagerReactor;
    return gInstance;
}

void AcApdrafterDocManagerReactor::Destroy() {
    delete gInstance;
    gInstance = nullptr;
}

AcApdrafterDocManagerReactor::AcApdrafterDocManagerReactor() {
    acDocManager->addReactor(this);
}

AcApdrafterDocManagerReactor::~AcApdrafterDocManagerReactor() {
    acDocManager->removeReactor(this);
    const InputDataQuietScope quiet;
    for (auto& entry : m_dispatchers)
        delete entry.second;
}

CommandDispatcher* AcApdrafterDocManagerReactor::GetDispatcher(AcApDocument* doc) {
    // For an unknown document operator[] inserts a null slot, and the reference lets the next line
    // fill it in place.
    CommandDispatcher*& slot = m_dispatchers[doc];
    if (!slot) slot = new CommandDispatcher;
    return slot;
}

CommandDispatcher* AcApdrafterDocManagerReactor::GetCurrentDispatcher() {
    return GetDispatcher(acDocManager->curDocument());
}

CommandDispatcher* AcApdrafterDocManagerReactor::FindDispatcher(AcApDocument* doc) const {
    auto it = m_dispatchers.find(doc);
    return it == m_dispatchers.end() ? nullptr : it->second;
}

void AcApdrafterDocManagerReactor::documentCreated(AcApDocument* doc) {
    // A dispatcher made on first use already (by a request during the
    // document's creation) stays, with its remembered chart.
    GetDispatcher(doc);
}

void AcApdrafterDocManagerReactor::documentToBeDestroyed(AcApDocument* doc) {
    auto it = m_dispatchers.find(doc);
    if (it == m_dispatchers.end()) return;
    CommandDispatcher* dispatcher = it->second;
    // The entry goes before the delete, so FindDispatcher gives null, not a dying dispatcher,
    // while the destructor runs.
    m_dispatchers.erase(it);
    const InputDataQuietScope quiet;
    delete dispatcher;
}

void AcApdrafterDocManagerReactor::documentLockModeChanged(AcApDocument* doc, AcAp::DocLockMode,
                                                           AcAp::DocLockMode, AcAp::DocLockMode,
                                                           const ACHAR* globalCmdName) {
    if (!globalCmdName) return;
    const std::wstring name = globalCmdName;
    // Names match whole and by case: "QNEW" drops nothing.
    if (name == L"NEW" || name == L"OPEN" || name == L"FILEOPEN" || name == L"CLOSE") {
        const InputDataQuietScope quiet;
        GetDispatcher(doc)->DropRepeatChart();
    }
}
