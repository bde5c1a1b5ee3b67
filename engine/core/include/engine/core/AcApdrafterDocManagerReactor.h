// The engine's document bookkeeping: one request dispatcher per document,
// made on first use or when the host reports the document created, and
// destroyed with the document.
#pragma once

#include <map>

#include "ed/AcApDocManager.h"

class CommandDispatcher;

class AcApdrafterDocManagerReactor : public AcApDocManagerReactor {
public:
    // The single instance, made and attached to the document manager on
    // first use; null after Destroy.
    static AcApdrafterDocManagerReactor* Instance();
    // Detaches the instance and destroys it with every dispatcher.
    static void Destroy();

    // The document's dispatcher, made first when there is none.
    CommandDispatcher* GetDispatcher(AcApDocument* doc);
    CommandDispatcher* GetCurrentDispatcher();
    // The dispatcher the map holds for the document, or null.
    CommandDispatcher* FindDispatcher(AcApDocument* doc) const;

    void documentCreated(AcApDocument* doc) override;
    void documentToBeDestroyed(AcApDocument* doc) override;
    void documentLockModeChanged(AcApDocument* doc, AcAp::DocLockMode myPreviousMode,
                                 AcAp::DocLockMode myCurrentMode, AcAp::DocLockMode currentMode,
                                 const ACHAR* globalCmdName) override;

private:
    AcApdrafterDocManagerReactor();
    ~AcApdrafterDocManagerReactor() override;

    std::map<AcApDocument*, CommandDispatcher*> m_dispatchers;
};
