// The process-wide document-manager reactor of cvacaddb24: it owns one
// DocumentData per document, made when the host creates the document (or
// on first access) and freed when the host is about to destroy it. While it
// lives the accessors of the drawing room reach the records through it.
#pragma once

#include <unordered_map>
#include <unordered_set>

#include "ed/AcApDocManager.h"

#include "cvacaddb/DocumentData.h"

class AcApcvacaddbDocManagerReactor : public AcApDocManagerReactor {
public:
    // Registers with the document manager and makes the records of the
    // documents open now.
    AcApcvacaddbDocManagerReactor();
    // Unregisters and detaches the records' database reactors from their
    // databases; the records themselves stay (the module is going away with
    // the host).
    ~AcApcvacaddbDocManagerReactor() override;
    AcApcvacaddbDocManagerReactor(const AcApcvacaddbDocManagerReactor&) = delete;
    AcApcvacaddbDocManagerReactor& operator=(const AcApcvacaddbDocManagerReactor&) = delete;

    // The module's reactor, null before start-up and after unload.
    static AcApcvacaddbDocManagerReactor* Instance() { return s_instance; }

    // Null document: the current one. Creates the record when missing;
    // null when it cannot be made.
    DocumentData* GetDocumentData(AcApDocument* doc);
    DocumentData* CreateDocumentData(AcApDocument* doc);
    bool HasDocumentData(AcApDocument* doc) const;

    void documentCreateStarted(AcApDocument*) override {}
    void documentCreated(AcApDocument* doc) override;
    void documentToBeDestroyed(AcApDocument* doc) override;
    void documentDestroyed(const ACHAR*) override {}
    void documentCreateCanceled(AcApDocument*) override {}
    void documentLockModeWillChange(AcApDocument*, AcAp::DocLockMode, AcAp::DocLockMode, AcAp::DocLockMode,
                                    const ACHAR*) override {}
    void documentLockModeChangeVetoed(AcApDocument*, const ACHAR*) override {}
    void documentLockModeChanged(AcApDocument*, AcAp::DocLockMode, AcAp::DocLockMode, AcAp::DocLockMode,
                                 const ACHAR*) override {}
    void documentBecameCurrent(AcApDocument* doc) override;
    void documentToBeActivated(AcApDocument*) override {}
    void documentToBeDeactivated(AcApDocument*) override {}
    void documentActivationModified(bool) override {}
    void documentActivated(AcApDocument*) override {}

private:
    // The look-up it registers with the drawing room.
    static DocumentData* LookUp(AcApDocument* doc, bool make);

    static AcApcvacaddbDocManagerReactor* s_instance;
    std::unordered_map<AcApDocument*, DocumentData*> m_records;
    // Records whose linked dimensions are checked when their document first
    // becomes current (their reactors work on the current document).
    std::unordered_set<DocumentData*> m_linksToCheck;
};
