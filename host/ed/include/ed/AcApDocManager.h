// Documents and the document manager. Each document owns its database;
// the current document decides the working database, the LISP namespace
// and where command-line input and output go.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "db/AcadErrorStatus.h"
#include "ed/AcRxApp.h"

class AcDbDatabase;
class AcDbDatabaseReactor;
class AcDbTransactionManager;
class AcEdInputPointManager;
namespace ed {
struct DocState;
struct DocAccess;
class Session;
} // namespace ed

namespace AcAp {
enum DocLockMode {
    kNone = 0x00,
    kAutoWrite = 0x01,
    kNotLocked = 0x02,
    kWrite = 0x04,
    kProtectedAutoWrite = 0x14,
    kRead = 0x20,
    kXWrite = 0x40,
};
}

class CDocument;

class AcApDocument {
public:
    ~AcApDocument();
    AcApDocument(const AcApDocument&) = delete;
    AcApDocument& operator=(const AcApDocument&) = delete;

    AcDbDatabase* database() const { return m_db.get(); }
    // The framework document of the drawing's window (a view's GetDocument() gives it back).
    CDocument* cDoc() const;
    // The transactions of the document's drawing.
    AcDbTransactionManager* transactionManager() const;
    // Full path of the drawing file; for a drawing never saved its name
    // ("Drawing1.dwg"), as DWGTITLED 0 tells.
    const ACHAR* fileName() const { return m_fileName.c_str(); }
    // Title shown to the user: the file's name, or "DrawingN.dwg".
    const ACHAR* docTitle() const { return m_title.c_str(); }
    AcAp::DocLockMode lockMode(bool bIncludeMyLocks = false) const;
    AcAp::DocLockMode myLockMode() const;
    bool isQuiescent() const;
    bool isReadOnly() const { return m_readOnly; }
    AcEdInputPointManager* inputPointManager();
    // The global name of the command running in the document ("" when none).
    const ACHAR* commandInProgress() const;

private:
    friend class AcApDocManager;
    friend struct ed::DocAccess; // the editor's own state of the document
    AcApDocument();
    std::unique_ptr<AcDbDatabase> m_db;
    std::wstring m_fileName;
    std::wstring m_title;
    bool m_readOnly = false;
    bool m_dying = false;
    std::vector<AcAp::DocLockMode> m_locks;
    std::unique_ptr<ed::DocState> m_state;
    std::unique_ptr<AcEdInputPointManager> m_ipm;
    std::unique_ptr<AcDbDatabaseReactor> m_watcher; // keeps DBMOD
};

class AcApDocManagerReactor {
public:
    virtual ~AcApDocManagerReactor() = default;
    virtual void documentCreateStarted(AcApDocument* doc) { (void)doc; }
    virtual void documentCreated(AcApDocument* doc) { (void)doc; }
    virtual void documentToBeDestroyed(AcApDocument* doc) { (void)doc; }
    virtual void documentDestroyed(const ACHAR* fileName) { (void)fileName; }
    virtual void documentCreateCanceled(AcApDocument* doc) { (void)doc; }
    virtual void documentLockModeWillChange(AcApDocument* doc, AcAp::DocLockMode myCurrentMode,
                                            AcAp::DocLockMode myNewMode, AcAp::DocLockMode currentMode,
                                            const ACHAR* globalCmdName) {
        (void)doc, (void)myCurrentMode, (void)myNewMode, (void)currentMode, (void)globalCmdName;
    }
    virtual void documentLockModeChangeVetoed(AcApDocument* doc, const ACHAR* globalCmdName) {
        (void)doc, (void)globalCmdName;
    }
    virtual void documentLockModeChanged(AcApDocument* doc, AcAp::DocLockMode myPreviousMode,
                                         AcAp::DocLockMode myCurrentMode, AcAp::DocLockMode currentMode,
                                         const ACHAR* globalCmdName) {
        (void)doc, (void)myPreviousMode, (void)myCurrentMode, (void)currentMode, (void)globalCmdName;
    }
    virtual void documentBecameCurrent(AcApDocument* doc) { (void)doc; }
    virtual void documentToBeActivated(AcApDocument* doc) { (void)doc; }
    virtual void documentToBeDeactivated(AcApDocument* doc) { (void)doc; }
    virtual void documentActivationModified(bool bActivation) { (void)bActivation; }
    virtual void documentActivated(AcApDocument* doc) { (void)doc; }
};

class AcApDocumentIterator {
public:
    explicit AcApDocumentIterator(std::vector<AcApDocument*> docs) : m_docs(std::move(docs)) {}
    bool done() const { return m_i >= m_docs.size(); }
    void step() { ++m_i; }
    AcApDocument* document() const { return done() ? nullptr : m_docs[m_i]; }

private:
    std::vector<AcApDocument*> m_docs;
    size_t m_i = 0;
};

typedef void (*AcApApplicationContextFn)(void* data);

class AcApDocManager {
public:
    AcApDocManager();
    ~AcApDocManager();

    AcApDocument* curDocument() const { return m_cur; }
    AcApDocument* mdiActiveDocument() const { return m_cur; }
    int documentCount() const { return static_cast<int>(m_docs.size()); }
    AcApDocumentIterator* newAcApDocumentIterator() const { return new AcApDocumentIterator(m_docs); }
    std::vector<AcApDocument*> documents() const { return m_docs; }
    AcApDocument* document(const AcDbDatabase* db) const;
    bool isOpen(const AcApDocument* doc) const;
    bool isApplicationContext() const { return m_appContext > 0; }

    // A new drawing (empty, or a copy of the template, which a bare name finds
    // along the support path; a template that is not there is a failure) or
    // a drawing read from a file; the new document becomes current. Null on
    // failure, with the reason in lastError().
    AcApDocument* newDocument(const std::wstring& templateName = L"");
    AcApDocument* openDocument(const std::wstring& path, bool readOnly = false);
    Acad::ErrorStatus appContextNewDocument(const ACHAR* templateName);
    Acad::ErrorStatus appContextOpenDocument(const ACHAR* path);
    Acad::ErrorStatus closeDocument(AcApDocument* doc);
    Acad::ErrorStatus setCurDocument(AcApDocument* doc, AcAp::DocLockMode mode = AcAp::kNone,
                                     bool activate = false);
    Acad::ErrorStatus activateDocument(AcApDocument* doc, bool bPassScript = false);

    // Locks are counted per document; kXWrite excludes any other lock.
    Acad::ErrorStatus lockDocument(AcApDocument* doc, AcAp::DocLockMode mode = AcAp::kWrite,
                                   const ACHAR* globalCmdName = nullptr, const ACHAR* localCmdName = nullptr,
                                   bool prompt = true);
    Acad::ErrorStatus unlockDocument(AcApDocument* doc);

    // Queues text as command-line input of the document. The text runs when
    // the document next reads input; a line feed or carriage return is Enter,
    // ESC (0x1B) or Ctrl+C (0x03) cancels the running command.
    Acad::ErrorStatus sendStringToExecute(AcApDocument* doc, const ACHAR* text, bool activate = true,
                                          bool wrapUpInactiveDoc = false, bool echoString = true);
    Acad::ErrorStatus executeInApplicationContext(AcApApplicationContextFn fn, void* data);
    // Runs the functions queued for the application context (the command
    // loop calls this when it is idle).
    void runApplicationContextQueue();

    void addReactor(AcApDocManagerReactor* r);
    void removeReactor(AcApDocManagerReactor* r);

    // Closes every document without asking (host end).
    void closeAll();
    std::wstring lastError() const { return m_lastError; }

private:
    friend class ed::Session;
    friend class AcRxDynamicLinker;
    // Lock-mode notification for a command start/end in a document.
    void commandLock(AcApDocument* doc, AcAp::DocLockMode mode, const std::wstring& globalName);
    void commandUnlock(AcApDocument* doc, const std::wstring& globalName);
    // Application bookkeeping of the dynamic linker.
    void sendLoadDwgToApp(void* appId);
    void forgetApp(void* appId);

    template <typename F> void fire(F&& f);
    AcApDocument* adopt(std::unique_ptr<AcApDocument> doc);
    void makeCurrent(AcApDocument* doc);

    std::vector<AcApDocument*> m_docs;
    AcApDocument* m_cur = nullptr;
    std::vector<AcApDocManagerReactor*> m_reactors;
    std::vector<std::pair<AcApApplicationContextFn, void*>> m_appQueue;
    int m_appContext = 0;
    int m_untitled = 0;
    std::wstring m_lastError;
};

AcApDocManager* acDocManagerPtr();
#define acDocManager acDocManagerPtr()

// The document of the working database (null when none is open).
AcApDocument* curDoc();
