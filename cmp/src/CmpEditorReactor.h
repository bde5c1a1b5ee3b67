// Puts FILEDIA back after an external reference was attached from the PDM:
// the attachment runs with file dialogs off, so that the file name is read
// from the command line.
#pragma once

#include "ed/AcEditorReactor.h"
#include "ed/aced.h"

class CRVNCmpEditorReactor : public AcEditorReactor {
public:
    ~CRVNCmpEditorReactor() override;

    // Saves FILEDIA, sets it to 0 and listens until the external-reference
    // command ends. A second attachment before that keeps the first saved value.
    void BeginXrefAttach();
    bool Pending() const { return m_pending; }

    void commandWillStart(const ACHAR*) override {}
    void commandEnded(const ACHAR* cmdStr) override { Finish(cmdStr); }
    void commandCancelled(const ACHAR* cmdStr) override { Finish(cmdStr); }
    void commandFailed(const ACHAR* cmdStr) override { Finish(cmdStr); }
    // A host without the command reports it as unknown: it ended all the same.
    void unknownCommand(const ACHAR* cmdStr) override { Finish(cmdStr); }

private:
    // Only the end of the external-reference command counts: the command
    // that the leading ESCs cancel ends first.
    void Finish(const ACHAR* cmdStr);
    void Restore();

    resbuf m_fileDia{};
    bool m_pending = false;
};
