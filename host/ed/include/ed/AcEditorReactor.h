// Editor reactors: notifications around commands, LISP, system variables,
// the pick-first set, saving and the deep-clone family of operations.
#pragma once

#include <vector>

#include "db/AcRxEvent.h"
#include "db/Adesk.h"

// Editor reactors also hear the database's clone, wblock, insert and save
// notices (they are event reactors): the editor registers them for both.
class AcEditorReactor : public AcRxEventReactor {
public:
    ~AcEditorReactor() override = default;

    virtual void commandWillStart(const ACHAR* cmdStr) { (void)cmdStr; }
    virtual void commandEnded(const ACHAR* cmdStr) { (void)cmdStr; }
    virtual void commandCancelled(const ACHAR* cmdStr) { (void)cmdStr; }
    virtual void commandFailed(const ACHAR* cmdStr) { (void)cmdStr; }
    virtual void unknownCommand(const ACHAR* cmdStr) { (void)cmdStr; }

    virtual void lispWillStart(const ACHAR* firstLine) { (void)firstLine; }
    virtual void lispEnded() {}
    virtual void lispCancelled() {}

    virtual void sysVarWillChange(const ACHAR* varName) { (void)varName; }
    virtual void sysVarChanged(const ACHAR* varName, bool success) { (void)varName, (void)success; }

    virtual void pickfirstModified() {}

    virtual void abortSave(AcDbDatabase* db) { (void)db; }
    virtual void beginDxfOut(AcDbDatabase* db) { (void)db; }
    virtual void dxfOutComplete(AcDbDatabase* db) { (void)db; }
    virtual void beginDxfIn(AcDbDatabase* db) { (void)db; }
    virtual void dxfInComplete(AcDbDatabase* db) { (void)db; }

    virtual void docCloseWillStart(AcDbDatabase* db) { (void)db; }
    virtual void beginQuit() {}
    virtual void quitWillStart() {}
    virtual void undoSubcommandAuto(int activity, bool state) { (void)activity, (void)state; }
    virtual void undoSubcommandNumber(int activity, int num) { (void)activity, (void)num; }
    virtual void undoSubcommandBack(int activity) { (void)activity; }
    virtual void modelessOperationWillStart(const ACHAR* contextStr) { (void)contextStr; }
    virtual void modelessOperationEnded(const ACHAR* contextStr) { (void)contextStr; }
};

// The editor: holds the editor reactors and fires their notifications in
// the order they were added. A reactor removed during a notification is
// not called afterwards.
class AcEditor {
public:
    void addReactor(AcEditorReactor* r);
    void removeReactor(AcEditorReactor* r);

    template <typename F> void fire(F&& f) {
        std::vector<AcEditorReactor*> copy = m_reactors;
        for (AcEditorReactor* r : copy)
            if (contains(r)) f(r);
    }

private:
    bool contains(AcEditorReactor* r) const;
    std::vector<AcEditorReactor*> m_reactors;
};

AcEditor* acedEditorPtr();
#define acedEditor acedEditorPtr()
