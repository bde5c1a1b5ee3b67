// When the button states follow the drawing: the editor's commands and system
// variables, every open drawing's settings object, layers and header
// variables, and the document that becomes current.
#include <cwchar>

#include "common/ISErrorHandler.h"
#include "cvacaddb/CorvaneVars.h"
#include "cvacaddb/CvAccessors.h"
#include "db/AcDbDatabase.h"
#include "db/AcDbSymbolTable.h"
#include "ed/AcApDocManager.h"
#include "ed/AcEditorReactor.h"
#include "q9z4ui/ButtonStateSync.h"

namespace {

// Handing out the pointer by reference lets creation, deletion and the destructor all change the
// same slot.
UserInterfaceReactor*& TheReactorSlot() {
    static UserInterfaceReactor* reactor = nullptr;
    return reactor;
}

// Null when there is no document manager or no current document, so the mapper calls below may
// receive a null database.
AcDbDatabase* CurrentDatabase() {
    AcApDocument* doc = acDocManager ? acDocManager->curDocument() : nullptr;
    return doc ? doc->database() : nullptr;
}

} // namespace

// The first call creates the reactor, and its constructor registers it with the editor. Teardown
// code uses ExistingUserInterfaceReactor instead, which never creates one.
UserInterfaceReactor* TheUserInterfaceReactor() {
    UserInterfaceReactor*& reactor = TheReactorSlot();
    if (!reactor) reactor = new UserInterfaceReactor;
    return reactor;
}

UserInterfaceReactor* ExistingUserInterfaceReactor() {
    return TheReactorSlot();
}

// Databases keep a plain pointer to the reactor, so it is taken off every open document's database
// before it is deleted. A repeated call finds the slot empty and returns.
void DeleteUserInterfaceReactor() {
    UserInterfaceReactor*& reactor = TheReactorSlot();
    if (!reactor) return;
    if (acDocManager) {
        AcApDocumentIterator* it = acDocManager->newAcApDocumentIterator();
        for (; it && !it->done(); it->step())
            if (AcDbDatabase* db = it->document()->database()) db->removeReactor(reactor);
        delete it;
    }
    UserInterfaceReactor* gone = reactor;
    // Emptied before the delete, so nobody can fetch the reactor through the slot while it is
    // being destroyed.
    reactor = nullptr;
    delete gone; // its destructor leaves the editor
}

UserInterfaceReactor::UserInterfaceReactor() {
    if (acedEditor) acedEditor->addReactor(this);
}

UserInterfaceReactor::~UserInterfaceReactor() {
    if (acedEditor) acedEditor->removeReactor(this);
    // Covers a reactor deleted by some route other than DeleteUserInterfaceReactor, which has
    // already emptied the slot.
    if (TheReactorSlot() == this) TheReactorSlot() = nullptr;
}

// The comparison is exact and case-sensitive: "UCS" refreshes all buttons, while "UCSMAN" or "ucs"
// changes nothing.
void UserInterfaceReactor::commandEnded(const ACHAR* cmdStr) {
    if (!cmdStr) return;
    static const wchar_t* const kCommands[] = {L"RESTORE", L"DIMSTYLE", L"DDEMODES",
                                               L"UCS",     L"UCSICON",  L"VPOINT"};
    for (const wchar_t* name : kCommands)
        if (std::wcscmp(cmdStr, name) == 0) {
            SysvarUIMapper(CurrentDatabase()).UpdateAll();
            return;
        }
}

void UserInterfaceReactor::sysVarChanged(const ACHAR* varName, bool success) {
    if (!success || !varName) return;
    ReportTrace(1, L"UserInterfaceReactor::sysVarChanged(\"%ls\") called\n", varName);
    SysvarUIMapper(CurrentDatabase()).OnSysVarChanged(varName);
}

void UserInterfaceReactor::headerSysVarChanged(const AcDbDatabase* db, const ACHAR* name,
                                               Adesk::Boolean success) {
    if (!success || !name) return;
    ReportTrace(1, L"UserInterfaceReactor::sysVarChanged(\"%ls\") called\n", name);
    // The mapper takes a non-const database pointer, hence the cast. Unlike sysVarChanged, this
    // uses the database that reported the change, which need not be the current one.
    SysvarUIMapper(const_cast<AcDbDatabase*>(db)).OnSysVarChanged(name);
}

void UserInterfaceReactor::objectModified(const AcDbDatabase* db, const AcDbObject* obj) {
    if (!obj) return;
    if (CorvaneVars* vars = CorvaneVars::cast(obj)) {
        CvvarUIMapper().OnSettingChanged(vars);
        if (DoesAcadDbExist()) CloseTheCorvaneVars();
        ReportTrace(1, L"UserInterfaceReactor::objectModified called\n");
        return;
    }
    const AcDbLayerTableRecord* layer = AcDbLayerTableRecord::cast(obj);
    if (!layer) return;
    const ACHAR* name = nullptr;
    // The layer's name decides whether it matters, so a layer whose name can't be read is ignored.
    if (layer->getName(name) != Acad::eOk || !name) return;
    if (std::wcscmp(name, L"AM_PAREF") == 0 || std::wcscmp(name, L"CV_HILFSELEMENTE") == 0)
        SysvarUIMapper(const_cast<AcDbDatabase*>(db)).ApplyLayerOnWord(name, layer);
}

// --- documents -----------------------------------------------------------------------------------

CRVNQ9Z4uiDocReactor::CRVNQ9Z4uiDocReactor(bool autoAttach) : m_autoAttach(autoAttach) {
    // m_autoAttach also records whether this object is registered with the manager, which is why
    // it is cleared when there is no manager.
    if (!m_autoAttach) return;
    if (!acDocManager) {
        m_autoAttach = false;
        return;
    }
    acDocManager->addReactor(this);
    // Documents already open send no documentCreated to a reactor added now, so their databases
    // are attached here.
    AcApDocumentIterator* it = acDocManager->newAcApDocumentIterator();
    for (; it && !it->done(); it->step())
        if (AcDbDatabase* db = it->document()->database()) db->addReactor(TheUserInterfaceReactor());
    delete it;
}

CRVNQ9Z4uiDocReactor::~CRVNQ9Z4uiDocReactor() {
    Detach();
}

// Clearing the flag makes a second call harmless, such as the one from the destructor after an
// explicit Detach.
void CRVNQ9Z4uiDocReactor::Detach() {
    if (m_autoAttach && acDocManager) acDocManager->removeReactor(this);
    m_autoAttach = false;
    m_lastCurrent = nullptr;
}

void CRVNQ9Z4uiDocReactor::documentCreated(AcApDocument* doc) {
    if (doc && doc->database()) doc->database()->addReactor(TheUserInterfaceReactor());
}

void CRVNQ9Z4uiDocReactor::documentToBeDestroyed(AcApDocument* doc) {
    // Forgotten here because a later document could be allocated at the same address and would
    // then be taken for the one already shown.
    if (doc == m_lastCurrent) m_lastCurrent = nullptr;
    UserInterfaceReactor* reactor = ExistingUserInterfaceReactor();
    if (doc && doc->database() && reactor) doc->database()->removeReactor(reactor);
}

void CRVNQ9Z4uiDocReactor::documentBecameCurrent(AcApDocument* doc) {
    // Repeated notifications for the same document are dropped, so the full refresh runs only on a
    // real switch.
    if (!doc || doc == m_lastCurrent) return;
    SysvarUIMapper(doc->database()).UpdateAll();
    CvvarUIMapper().UpdateAll();
    m_lastCurrent = doc;
}
