// Documents, their locks and the document-manager notifications.
#include "ed/AcApDocManager.h"

#include <algorithm>
#include <filesystem>
#include <unordered_map>
#include <vector>

#include "db/AcDbDatabase.h"
#include "db/AcDbDatabaseReactor.h"
#include "db/AcDbHostApplicationServices.h"
#include "db/Boundary.h"
#include "db/DbDatabase.h"
#include "ed/AcEdInputPointManager.h"
#include "ed/DocFiles.h"
#include "ed/DocState.h"
#include "ed/DrawingLocks.h"
#include "ed/EdSession.h"
#include "ed/EdText.h"
#include "ed/SupportPath.h"
#include "ed/SysVars.h"
#include "ed/UndoBridge.h"
#include "win/CodePage.h"
#include "win/WinPath.h"
#include "win/TextCodec.h"

namespace {

// Marks the document modified on every change of its drawing (DBMOD). While
// the drawing is unchanged, an object opened for write or a variable about
// to be set is remembered as filed, and a write that leaves it as it was
// (a value set to what it had, a purge that finds nothing) changes nothing.
class ModifiedWatcher : public AcDbDatabaseReactor {
public:
    explicit ModifiedWatcher(ed::DocState& state) : m_state(state) {}
    void objectAppended(const AcDbDatabase*, const AcDbObject*) override { changed(); }
    void objectUnAppended(const AcDbDatabase*, const AcDbObject*) override { changed(); }
    void objectReAppended(const AcDbDatabase*, const AcDbObject*) override { changed(); }
    void objectOpenedForModify(const AcDbDatabase*, const AcDbObject* obj) override {
        if (!m_state.modified) m_before[obj] = cvdb::objectState(obj);
    }
    void objectModified(const AcDbDatabase*, const AcDbObject* obj) override {
        if (m_state.modified) return;
        auto it = m_before.find(obj);
        if (it != m_before.end() && it->second == cvdb::objectState(obj)) {
            m_before.erase(it);
            return;
        }
        changed();
    }
    void objectErased(const AcDbDatabase*, const AcDbObject*, Adesk::Boolean) override { changed(); }
    void headerSysVarWillChange(const AcDbDatabase* db, const ACHAR*) override {
        if (!m_state.modified) m_header = cvdb::headerState(db);
    }
    void headerSysVarChanged(const AcDbDatabase* db, const ACHAR*, Adesk::Boolean ok) override {
        if (!ok || m_state.modified) return;
        if (!m_header.empty() && m_header == cvdb::headerState(db)) return;
        changed();
    }

private:
    void changed() {
        m_state.modified = true;
        m_before.clear();
        m_header.clear();
    }

    ed::DocState& m_state;
    std::unordered_map<const AcDbObject*, std::vector<unsigned char>> m_before;
    std::vector<unsigned char> m_header;
};

} // namespace

AcApDocument::AcApDocument() : m_state(std::make_unique<ed::DocState>()) {}
AcApDocument::~AcApDocument() {
    if (m_db && m_watcher) m_db->removeReactor(m_watcher.get());
}

AcDbTransactionManager* AcApDocument::transactionManager() const {
    return m_db ? m_db->transactionManager() : nullptr;
}

AcAp::DocLockMode AcApDocument::myLockMode() const {
    return m_locks.empty() ? AcAp::kNotLocked : m_locks.back();
}
AcAp::DocLockMode AcApDocument::lockMode(bool) const {
    return myLockMode();
}
CDocument* AcApDocument::cDoc() const {
    // The stand-in has no framework documents: the drawing itself stands for its document.
    return reinterpret_cast<CDocument*>(const_cast<AcApDocument*>(this));
}

bool AcApDocument::isQuiescent() const {
    return m_state->commandStack.empty() && m_state->lispDepth == 0;
}

AcEdInputPointManager* AcApDocument::inputPointManager() {
    if (!m_ipm) m_ipm = std::make_unique<AcEdInputPointManager>();
    return m_ipm.get();
}

const ACHAR* AcApDocument::commandInProgress() const {
    static const std::wstring none;
    return m_state->commandStack.empty() ? none.c_str() : m_state->commandStack.back().c_str();
}

void ed::DocAccess::setReadOnly(AcApDocument& doc, bool readOnly) {
    doc.m_readOnly = readOnly;
}

void ed::DocAccess::setFileName(AcApDocument& doc, const std::wstring& path) {
    // Kept in the Windows form the host gives its modules ("C:\proj\Welle.dwg")
    // when the file lies on a drive of the stand-in machine.
    if (path.empty()) return;
    doc.m_fileName = win::ToWindowsPath(win::MapPath(path));
    doc.m_state->titled = true;
    auto slash = doc.m_fileName.find_last_of(L"/\\");
    doc.m_title = slash == std::wstring::npos ? doc.m_fileName : doc.m_fileName.substr(slash + 1);
}

AcApDocManager* acDocManagerPtr() {
    // Never destroyed: at exit the drawings would go after the process-wide
    // tables (reactors, services) that their teardown calls, and after the
    // modules whose reactors watch them. The process ends with them open.
    static AcApDocManager* mgr = new AcApDocManager;
    return mgr;
}

AcApDocument* curDoc() {
    return acDocManager->curDocument();
}

AcApDocManager::AcApDocManager() = default;
AcApDocManager::~AcApDocManager() {
    // Documents go without notifications.
    for (AcApDocument* d : m_docs)
        delete d;
    m_docs.clear();
}

template <typename F> void AcApDocManager::fire(F&& f) {
    std::vector<AcApDocManagerReactor*> copy = m_reactors;
    for (AcApDocManagerReactor* r : copy)
        if (std::find(m_reactors.begin(), m_reactors.end(), r) != m_reactors.end()) f(r);
}

void AcApDocManager::addReactor(AcApDocManagerReactor* r) {
    if (r && std::find(m_reactors.begin(), m_reactors.end(), r) == m_reactors.end()) m_reactors.push_back(r);
}

void AcApDocManager::removeReactor(AcApDocManagerReactor* r) {
    m_reactors.erase(std::remove(m_reactors.begin(), m_reactors.end(), r), m_reactors.end());
}

AcApDocument* AcApDocManager::document(const AcDbDatabase* db) const {
    for (AcApDocument* d : m_docs)
        if (d->database() == db) return d;
    return nullptr;
}

bool AcApDocManager::isOpen(const AcApDocument* doc) const {
    return std::find(m_docs.begin(), m_docs.end(), doc) != m_docs.end();
}

void AcApDocManager::makeCurrent(AcApDocument* doc) {
    if (m_cur == doc) return;
    // What the applications write as a drawing comes and goes (their
    // variables, made at its first activation) changes neither drawing.
    AcApDocument* prev = m_cur;
    const bool prevUntouched = prev && !ed::docState(prev).modified;
    const bool docUntouched = doc && !ed::docState(doc).modified;
    if (m_cur) fire([&](AcApDocManagerReactor* r) { r->documentToBeDeactivated(m_cur); });
    if (doc) fire([&](AcApDocManagerReactor* r) { r->documentToBeActivated(doc); });
    m_cur = doc;
    acdbHostApplicationServices()->setWorkingDatabase(doc ? doc->database() : nullptr);
    if (doc) {
        fire([&](AcApDocManagerReactor* r) { r->documentBecameCurrent(doc); });
        fire([&](AcApDocManagerReactor* r) { r->documentActivated(doc); });
    }
    if (prevUntouched && isOpen(prev)) ed::docState(prev).modified = false;
    if (docUntouched && isOpen(doc)) ed::docState(doc).modified = false;
}

AcApDocument* AcApDocManager::adopt(std::unique_ptr<AcApDocument> owned) {
    AcApDocument* doc = owned.release();
    doc->m_watcher = std::make_unique<ModifiedWatcher>(ed::docState(doc));
    doc->database()->addReactor(doc->m_watcher.get());
    m_docs.push_back(doc);
    fire([&](AcApDocManagerReactor* r) { r->documentCreated(doc); });
    makeCurrent(doc);
    ed::restoreViewFromDrawing(doc);
    // Every application hears of the new drawing with it current.
    acrxDynamicLinker->sendToAll(AcRx::kLoadDwgMsg, nullptr);
    // What the applications wrote while the drawing was made or opened (their
    // tables, styles and dictionaries) is part of it: it starts unchanged,
    // with nothing to undo.
    if (isOpen(doc)) {
        ed::DocState& ds = ed::docState(doc);
        ds.modified = false;
        cvdb::clearUndo(doc->database());
    }
    return doc;
}

AcApDocument* AcApDocManager::newDocument(const std::wstring& templateName) {
    m_lastError.clear();
    std::unique_ptr<AcApDocument> doc(new AcApDocument);
    fire([&](AcApDocManagerReactor* r) { r->documentCreateStarted(doc.get()); });
    if (!templateName.empty()) {
        // A template is looked for as any support file: a bare name along the
        // support path. One that is not there makes no drawing.
        std::wstring found;
        if (!ed::findSupportFile(templateName, found)) {
            m_lastError = L"Unable to find the template " + templateName;
            fire([&](AcApDocManagerReactor* r) { r->documentCreateCanceled(doc.get()); });
            return nullptr;
        }
        const std::filesystem::path tpl = win::MapPath(found);
        doc->m_db = std::make_unique<AcDbDatabase>(false, false);
        if (doc->m_db->readDwgFile(win::Utf8ToWide(tpl.string()).c_str()) != Acad::eOk) {
            m_lastError = L"Unable to read the template " + templateName;
            fire([&](AcApDocManagerReactor* r) { r->documentCreateCanceled(doc.get()); });
            return nullptr;
        }
    } else {
        doc->m_db = std::make_unique<AcDbDatabase>(true, false);
    }
    ++m_untitled;
    // Named as the host names a new drawing, until it is saved under a name.
    doc->m_title = L"Drawing" + std::to_wstring(m_untitled) + L".dwg";
    doc->m_fileName = doc->m_title;
    return adopt(std::move(doc));
}

AcApDocument* AcApDocManager::openDocument(const std::wstring& path, bool readOnly) {
    m_lastError.clear();
    std::filesystem::path file = win::MapPath(path);
    std::error_code ec;
    if (std::filesystem::is_directory(file, ec)) {
        m_lastError = L"Unable to open " + path + L": it is a folder, not a drawing file";
        return nullptr;
    }
    if (!std::filesystem::is_regular_file(file, ec)) {
        m_lastError = L"Unable to open " + path + L": file not found";
        return nullptr;
    }
    std::unique_ptr<AcApDocument> doc(new AcApDocument);
    fire([&](AcApDocManagerReactor* r) { r->documentCreateStarted(doc.get()); });
    doc->m_db = std::make_unique<AcDbDatabase>(false, false);
    std::wstring wide = win::Utf8ToWide(std::filesystem::absolute(file).string());
    Acad::ErrorStatus es = doc->m_db->readDwgFile(wide.c_str());
    if (es != Acad::eOk) {
        m_lastError = L"Unable to read " + path + L": " + ed::fileErrorText(es, path);
        fire([&](AcApDocManagerReactor* r) { r->documentCreateCanceled(doc.get()); });
        return nullptr;
    }
    // An object that could not be read was repaired: a line each, before
    // the applications look at the drawing.
    ed::Session& session = ed::session();
    for (const std::wstring& repair : cvdb::takeReadRepairs(doc->m_db.get()))
        session.output(std::wstring(session.atLineStart() ? L"" : L"\n") + path + L": " + repair + L"\n");
    ed::DocAccess::setFileName(*doc, wide);
    doc->m_readOnly = readOnly;
    // A drawing that another program of the root has open for writing is
    // opened read-only; otherwise this document locks it.
    if (std::wstring holder; !readOnly && !ed::takeDrawingLock(doc.get(), wide, holder)) {
        doc->m_readOnly = true;
        session.output(std::wstring(session.atLineStart() ? L"" : L"\n") + doc->m_fileName +
                       L" is open in another program (" + holder + L"): it is opened read-only.\n");
    }
    return adopt(std::move(doc));
}

Acad::ErrorStatus AcApDocManager::appContextNewDocument(const ACHAR* templateName) {
    return newDocument(templateName ? templateName : L"") ? Acad::eOk : Acad::eFileNotFound;
}

Acad::ErrorStatus AcApDocManager::appContextOpenDocument(const ACHAR* path) {
    if (!path || !*path) return Acad::eInvalidInput;
    return openDocument(path) ? Acad::eOk : Acad::eFileNotFound;
}

Acad::ErrorStatus AcApDocManager::closeDocument(AcApDocument* doc) {
    auto it = std::find(m_docs.begin(), m_docs.end(), doc);
    if (!doc || it == m_docs.end() || doc->m_dying) return Acad::eInvalidInput;
    doc->m_dying = true;
    fire([&](AcApDocManagerReactor* r) { r->documentToBeDestroyed(doc); });
    // Applications unload their per-drawing state with the document current.
    AcApDocument* prev = m_cur;
    if (m_cur != doc) {
        m_cur = doc;
        acdbHostApplicationServices()->setWorkingDatabase(doc->database());
    }
    acrxDynamicLinker->sendToAll(AcRx::kUnloadDwgMsg, nullptr);
    m_cur = prev == doc ? nullptr : prev;
    acdbHostApplicationServices()->setWorkingDatabase(m_cur ? m_cur->database() : nullptr);
    m_docs.erase(std::find(m_docs.begin(), m_docs.end(), doc));
    std::wstring name = doc->m_fileName;
    ed::SysVars::instance().forgetDatabase(doc->database());
    ed::releaseDrawingLock(doc);
    delete doc;
    fire([&](AcApDocManagerReactor* r) { r->documentDestroyed(name.c_str()); });
    if (!m_cur && !m_docs.empty()) makeCurrent(m_docs.back());
    return Acad::eOk;
}

void AcApDocManager::closeAll() {
    while (!m_docs.empty())
        closeDocument(m_docs.back());
}

Acad::ErrorStatus AcApDocManager::setCurDocument(AcApDocument* doc, AcAp::DocLockMode mode, bool activate) {
    if (!doc || std::find(m_docs.begin(), m_docs.end(), doc) == m_docs.end()) return Acad::eInvalidInput;
    (void)activate;
    makeCurrent(doc);
    if (mode != AcAp::kNone) return lockDocument(doc, mode);
    return Acad::eOk;
}

Acad::ErrorStatus AcApDocManager::activateDocument(AcApDocument* doc, bool) {
    if (!doc || std::find(m_docs.begin(), m_docs.end(), doc) == m_docs.end()) return Acad::eInvalidInput;
    fire([&](AcApDocManagerReactor* r) { r->documentActivationModified(true); });
    makeCurrent(doc);
    return Acad::eOk;
}

Acad::ErrorStatus AcApDocManager::lockDocument(AcApDocument* doc, AcAp::DocLockMode mode,
                                               const ACHAR* globalCmdName, const ACHAR*, bool) {
    if (!doc || std::find(m_docs.begin(), m_docs.end(), doc) == m_docs.end() || doc->m_dying)
        return Acad::eInvalidInput;
    std::wstring name = globalCmdName ? globalCmdName : L"";
    AcAp::DocLockMode before = doc->myLockMode();
    // An exclusive lock excludes every other. A drawing opened read-only is
    // locked like any other: read-only concerns its file, not the document.
    bool refused = before == AcAp::kXWrite || (mode == AcAp::kXWrite && !doc->m_locks.empty());
    fire([&](AcApDocManagerReactor* r) {
        r->documentLockModeWillChange(doc, before, mode, before, name.c_str());
    });
    if (refused) {
        fire([&](AcApDocManagerReactor* r) { r->documentLockModeChangeVetoed(doc, name.c_str()); });
        return Acad::eNotAllowed;
    }
    // What a palette, a panel or a dialog changes outside any command under a
    // write lock is one undo step that U names by the lock's command name.
    ed::DocState& ds = ed::docState(doc);
    const bool writes = mode == AcAp::kWrite || mode == AcAp::kXWrite || mode == AcAp::kAutoWrite ||
                        mode == AcAp::kProtectedAutoWrite;
    if (writes && ds.lockStepBelow < 0 && ds.commandStack.empty() && doc->database()) {
        ds.lockStepBelow = static_cast<int>(doc->m_locks.size());
        cvdb::beginUndoGroup(doc->database(), name);
    }
    doc->m_locks.push_back(mode);
    fire(
        [&](AcApDocManagerReactor* r) { r->documentLockModeChanged(doc, before, mode, mode, name.c_str()); });
    return Acad::eOk;
}

Acad::ErrorStatus AcApDocManager::unlockDocument(AcApDocument* doc) {
    if (!doc || std::find(m_docs.begin(), m_docs.end(), doc) == m_docs.end()) return Acad::eInvalidInput;
    if (doc->m_locks.empty()) return Acad::eNotApplicable;
    AcAp::DocLockMode before = doc->myLockMode();
    doc->m_locks.pop_back();
    ed::DocState& ds = ed::docState(doc);
    if (ds.lockStepBelow >= 0 && doc->m_locks.size() <= static_cast<size_t>(ds.lockStepBelow)) {
        ds.lockStepBelow = -1;
        // Associative hatches follow what the step did to their boundaries
        // within it, as at a command's end: left for the next command, they
        // would land in its undo step.
        if (cvdb::settleAssociativeHatches(doc->database()) > 0)
            ed::print(L"\nHatch boundary associativity removed.\n");
        if (cvdb::undoGroupDepth(doc->database()) > 0) cvdb::endUndoGroup(doc->database());
    }
    AcAp::DocLockMode after = doc->myLockMode();
    fire([&](AcApDocManagerReactor* r) { r->documentLockModeChanged(doc, before, after, after, L""); });
    return Acad::eOk;
}

void AcApDocManager::commandLock(AcApDocument* doc, AcAp::DocLockMode mode, const std::wstring& globalName) {
    AcAp::DocLockMode before = doc->myLockMode();
    doc->m_locks.push_back(mode);
    fire([&](AcApDocManagerReactor* r) {
        r->documentLockModeChanged(doc, before, mode, mode, globalName.c_str());
    });
}

void AcApDocManager::commandUnlock(AcApDocument* doc, const std::wstring& globalName) {
    if (std::find(m_docs.begin(), m_docs.end(), doc) == m_docs.end() || doc->m_locks.empty()) return;
    AcAp::DocLockMode before = doc->myLockMode();
    doc->m_locks.pop_back();
    AcAp::DocLockMode after = doc->myLockMode();
    // The host marks the unlock at a command's end with "#" before the name.
    std::wstring name = L"#" + globalName;
    fire([&](AcApDocManagerReactor* r) {
        r->documentLockModeChanged(doc, before, after, after, name.c_str());
    });
}

Acad::ErrorStatus AcApDocManager::sendStringToExecute(AcApDocument* doc, const ACHAR* text, bool activate,
                                                      bool wrapUpInactiveDoc, bool echoString) {
    if (!doc || !text || std::find(m_docs.begin(), m_docs.end(), doc) == m_docs.end())
        return Acad::eInvalidInput;
    // The record of what was queued keeps the last few texts only.
    std::vector<ed::QueuedString>& record = ed::docState(doc).queued;
    if (record.size() >= ed::kQueuedRecord) record.erase(record.begin());
    record.push_back(ed::QueuedString{ed::recordedText(text), activate, wrapUpInactiveDoc, echoString});
    ed::docState(doc).pendingInput += text;
    ed::docState(doc).pendingEcho.resize(ed::docState(doc).pendingInput.size(), echoString);
    if (ed::inMenuPick()) ed::docState(doc).menuItemQueued = true;
    if (activate && doc != m_cur) makeCurrent(doc);
    return Acad::eOk;
}

Acad::ErrorStatus AcApDocManager::executeInApplicationContext(AcApApplicationContextFn fn, void* data) {
    if (!fn) return Acad::eInvalidInput;
    m_appQueue.emplace_back(fn, data);
    return Acad::eOk;
}

void AcApDocManager::runApplicationContextQueue() {
    while (!m_appQueue.empty()) {
        auto [fn, data] = m_appQueue.front();
        m_appQueue.erase(m_appQueue.begin());
        ++m_appContext;
        try {
            fn(data);
        } catch (...) {
            // The function's failure stays its own.
        }
        --m_appContext;
    }
}

void AcApDocManager::sendLoadDwgToApp(void* appId) {
    AcApDocument* prev = m_cur;
    for (AcApDocument* d : std::vector<AcApDocument*>(m_docs)) {
        m_cur = d;
        acdbHostApplicationServices()->setWorkingDatabase(d->database());
        // What an application loaded later sets up in an open drawing is no
        // step of its undo: U never takes it back.
        d->database()->disableUndoRecording(true);
        acrxDynamicLinker->sendTo(appId, AcRx::kLoadDwgMsg, nullptr);
        if (isOpen(d)) d->database()->disableUndoRecording(false);
    }
    m_cur = prev;
    acdbHostApplicationServices()->setWorkingDatabase(m_cur ? m_cur->database() : nullptr);
}

void AcApDocManager::forgetApp(void* appId) {
    // The application's LISP functions go with it.
    for (AcApDocument* d : m_docs) {
        auto& fns = ed::docState(d).lispFunctions;
        for (auto it = fns.begin(); it != fns.end();)
            it = it->second.app == appId ? fns.erase(it) : std::next(it);
    }
}
