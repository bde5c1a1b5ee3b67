// Documents, their locks and the document-manager notifications.
#include "ed/AcApDocManager.h"

#include <algorithm>
#include <filesystem>

#include "db/AcDbDatabase.h"
#include "db/AcDbDatabaseReactor.h"
#include "db/AcDbHostApplicationServices.h"
#include "ed/AcEdInputPointManager.h"
#include "ed/DocState.h"
#include "ed/EdSession.h"
#include "ed/EdText.h"
#include "ed/SysVars.h"
#include "win/CodePage.h"
#include "win/WinPath.h"

namespace {

// Marks the document modified on every change of its drawing (DBMOD).
class ModifiedWatcher : public AcDbDatabaseReactor {
 public:
  explicit ModifiedWatcher(ed::DocState& state) : state_(state) {}
  void objectAppended(const AcDbDatabase*, const AcDbObject*) override { state_.modified = true; }
  void objectUnAppended(const AcDbDatabase*, const AcDbObject*) override { state_.modified = true; }
  void objectReAppended(const AcDbDatabase*, const AcDbObject*) override { state_.modified = true; }
  void objectModified(const AcDbDatabase*, const AcDbObject*) override { state_.modified = true; }
  void objectErased(const AcDbDatabase*, const AcDbObject*, Adesk::Boolean) override { state_.modified = true; }
  void headerSysVarChanged(const AcDbDatabase*, const ACHAR*, Adesk::Boolean ok) override {
    if (ok) state_.modified = true;
  }

 private:
  ed::DocState& state_;
};

}  // namespace

AcApDocument::AcApDocument() : state_(std::make_unique<ed::DocState>()) {}
AcApDocument::~AcApDocument() {
  if (db_ && watcher_) db_->removeReactor(watcher_.get());
}

AcDbTransactionManager* AcApDocument::transactionManager() const {
  return db_ ? db_->transactionManager() : nullptr;
}

AcAp::DocLockMode AcApDocument::myLockMode() const { return locks_.empty() ? AcAp::kNotLocked : locks_.back(); }
AcAp::DocLockMode AcApDocument::lockMode(bool) const { return myLockMode(); }
bool AcApDocument::isQuiescent() const { return state_->commandStack.empty() && state_->lispDepth == 0; }

AcEdInputPointManager* AcApDocument::inputPointManager() {
  if (!ipm_) ipm_ = std::make_unique<AcEdInputPointManager>();
  return ipm_.get();
}

const ACHAR* AcApDocument::commandInProgress() const {
  static const std::wstring none;
  return state_->commandStack.empty() ? none.c_str() : state_->commandStack.back().c_str();
}

void AcApDocument::setFileName(const std::wstring& path) {
  fileName_ = path;
  auto slash = path.find_last_of(L"/\\");
  title_ = slash == std::wstring::npos ? path : path.substr(slash + 1);
}

AcApDocManager* acDocManagerPtr() {
  static AcApDocManager mgr;
  return &mgr;
}

AcApDocument* curDoc() { return acDocManager->curDocument(); }

AcApDocManager::AcApDocManager() = default;
AcApDocManager::~AcApDocManager() {
  // The process ends: documents go without notifications.
  for (AcApDocument* d : docs_) delete d;
  docs_.clear();
}

template <typename F>
void AcApDocManager::fire(F&& f) {
  std::vector<AcApDocManagerReactor*> copy = reactors_;
  for (AcApDocManagerReactor* r : copy)
    if (std::find(reactors_.begin(), reactors_.end(), r) != reactors_.end()) f(r);
}

void AcApDocManager::addReactor(AcApDocManagerReactor* r) {
  if (r && std::find(reactors_.begin(), reactors_.end(), r) == reactors_.end()) reactors_.push_back(r);
}

void AcApDocManager::removeReactor(AcApDocManagerReactor* r) {
  reactors_.erase(std::remove(reactors_.begin(), reactors_.end(), r), reactors_.end());
}

AcApDocument* AcApDocManager::document(const AcDbDatabase* db) const {
  for (AcApDocument* d : docs_)
    if (d->database() == db) return d;
  return nullptr;
}

bool AcApDocManager::isOpen(const AcApDocument* doc) const {
  return std::find(docs_.begin(), docs_.end(), doc) != docs_.end();
}

void AcApDocManager::makeCurrent(AcApDocument* doc) {
  if (cur_ == doc) return;
  if (cur_) fire([&](AcApDocManagerReactor* r) { r->documentToBeDeactivated(cur_); });
  if (doc) fire([&](AcApDocManagerReactor* r) { r->documentToBeActivated(doc); });
  cur_ = doc;
  acdbHostApplicationServices()->setWorkingDatabase(doc ? doc->database() : nullptr);
  if (doc) {
    fire([&](AcApDocManagerReactor* r) { r->documentBecameCurrent(doc); });
    fire([&](AcApDocManagerReactor* r) { r->documentActivated(doc); });
  }
}

AcApDocument* AcApDocManager::adopt(std::unique_ptr<AcApDocument> owned) {
  AcApDocument* doc = owned.release();
  doc->watcher_ = std::make_unique<ModifiedWatcher>(doc->state());
  doc->database()->addReactor(doc->watcher_.get());
  docs_.push_back(doc);
  fire([&](AcApDocManagerReactor* r) { r->documentCreated(doc); });
  makeCurrent(doc);
  // Every application hears of the new drawing with it current.
  acrxDynamicLinker->sendToAll(AcRx::kLoadDwgMsg, nullptr);
  return doc;
}

AcApDocument* AcApDocManager::newDocument(const std::wstring& templateName) {
  lastError_.clear();
  std::unique_ptr<AcApDocument> doc(new AcApDocument);
  fire([&](AcApDocManagerReactor* r) { r->documentCreateStarted(doc.get()); });
  std::filesystem::path tpl = templateName.empty() ? std::filesystem::path() : win::MapPath(templateName);
  if (!templateName.empty() && std::filesystem::is_regular_file(tpl)) {
    doc->db_ = std::make_unique<AcDbDatabase>(false, false);
    if (doc->db_->readDwgFile(win::Utf8ToWide(tpl.string()).c_str()) != Acad::eOk) {
      lastError_ = L"cannot read the template " + templateName;
      fire([&](AcApDocManagerReactor* r) { r->documentCreateCanceled(doc.get()); });
      return nullptr;
    }
  } else {
    doc->db_ = std::make_unique<AcDbDatabase>(true, false);
  }
  ++untitled_;
  doc->title_ = L"Drawing" + std::to_wstring(untitled_) + L".dwg";
  return adopt(std::move(doc));
}

AcApDocument* AcApDocManager::openDocument(const std::wstring& path, bool readOnly) {
  lastError_.clear();
  std::filesystem::path file = win::MapPath(path);
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) {
    lastError_ = L"cannot open " + path + L": file not found";
    return nullptr;
  }
  std::unique_ptr<AcApDocument> doc(new AcApDocument);
  fire([&](AcApDocManagerReactor* r) { r->documentCreateStarted(doc.get()); });
  doc->db_ = std::make_unique<AcDbDatabase>(false, false);
  std::wstring wide = win::Utf8ToWide(std::filesystem::absolute(file).string());
  Acad::ErrorStatus es = doc->db_->readDwgFile(wide.c_str());
  if (es != Acad::eOk) {
    lastError_ = L"cannot read " + path + L": " + acadErrorStatusText(es);
    fire([&](AcApDocManagerReactor* r) { r->documentCreateCanceled(doc.get()); });
    return nullptr;
  }
  doc->setFileName(wide);
  doc->readOnly_ = readOnly;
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
  auto it = std::find(docs_.begin(), docs_.end(), doc);
  if (!doc || it == docs_.end() || doc->dying_) return Acad::eInvalidInput;
  doc->dying_ = true;
  fire([&](AcApDocManagerReactor* r) { r->documentToBeDestroyed(doc); });
  // Applications unload their per-drawing state with the document current.
  AcApDocument* prev = cur_;
  if (cur_ != doc) {
    cur_ = doc;
    acdbHostApplicationServices()->setWorkingDatabase(doc->database());
  }
  acrxDynamicLinker->sendToAll(AcRx::kUnloadDwgMsg, nullptr);
  cur_ = prev == doc ? nullptr : prev;
  acdbHostApplicationServices()->setWorkingDatabase(cur_ ? cur_->database() : nullptr);
  docs_.erase(std::find(docs_.begin(), docs_.end(), doc));
  std::wstring name = doc->fileName_.empty() ? doc->title_ : doc->fileName_;
  ed::SysVars::instance().forgetDatabase(doc->database());
  delete doc;
  fire([&](AcApDocManagerReactor* r) { r->documentDestroyed(name.c_str()); });
  if (!cur_ && !docs_.empty()) makeCurrent(docs_.back());
  return Acad::eOk;
}

void AcApDocManager::closeAll() {
  while (!docs_.empty()) closeDocument(docs_.back());
}

Acad::ErrorStatus AcApDocManager::setCurDocument(AcApDocument* doc, AcAp::DocLockMode mode, bool activate) {
  if (!doc || std::find(docs_.begin(), docs_.end(), doc) == docs_.end()) return Acad::eInvalidInput;
  (void)activate;
  makeCurrent(doc);
  if (mode != AcAp::kNone) return lockDocument(doc, mode);
  return Acad::eOk;
}

Acad::ErrorStatus AcApDocManager::activateDocument(AcApDocument* doc, bool) {
  if (!doc || std::find(docs_.begin(), docs_.end(), doc) == docs_.end()) return Acad::eInvalidInput;
  fire([&](AcApDocManagerReactor* r) { r->documentActivationModified(true); });
  makeCurrent(doc);
  return Acad::eOk;
}

Acad::ErrorStatus AcApDocManager::lockDocument(AcApDocument* doc, AcAp::DocLockMode mode, const ACHAR* globalCmdName,
                                               const ACHAR*, bool) {
  if (!doc || std::find(docs_.begin(), docs_.end(), doc) == docs_.end() || doc->dying_) return Acad::eInvalidInput;
  std::wstring name = globalCmdName ? globalCmdName : L"";
  AcAp::DocLockMode before = doc->myLockMode();
  // An exclusive lock excludes every other; a read-only drawing takes no
  // write lock.
  bool refused = before == AcAp::kXWrite ||
                 (doc->readOnly_ && (mode == AcAp::kWrite || mode == AcAp::kXWrite || mode == AcAp::kAutoWrite)) ||
                 (mode == AcAp::kXWrite && !doc->locks_.empty());
  fire([&](AcApDocManagerReactor* r) { r->documentLockModeWillChange(doc, before, mode, before, name.c_str()); });
  if (refused) {
    fire([&](AcApDocManagerReactor* r) { r->documentLockModeChangeVetoed(doc, name.c_str()); });
    return Acad::eNotAllowed;
  }
  doc->locks_.push_back(mode);
  fire([&](AcApDocManagerReactor* r) { r->documentLockModeChanged(doc, before, mode, mode, name.c_str()); });
  return Acad::eOk;
}

Acad::ErrorStatus AcApDocManager::unlockDocument(AcApDocument* doc) {
  if (!doc || std::find(docs_.begin(), docs_.end(), doc) == docs_.end()) return Acad::eInvalidInput;
  if (doc->locks_.empty()) return Acad::eNotApplicable;
  AcAp::DocLockMode before = doc->myLockMode();
  doc->locks_.pop_back();
  AcAp::DocLockMode after = doc->myLockMode();
  fire([&](AcApDocManagerReactor* r) { r->documentLockModeChanged(doc, before, after, after, L""); });
  return Acad::eOk;
}

void AcApDocManager::commandLock(AcApDocument* doc, AcAp::DocLockMode mode, const std::wstring& globalName) {
  AcAp::DocLockMode before = doc->myLockMode();
  doc->locks_.push_back(mode);
  fire([&](AcApDocManagerReactor* r) { r->documentLockModeChanged(doc, before, mode, mode, globalName.c_str()); });
}

void AcApDocManager::commandUnlock(AcApDocument* doc, const std::wstring& globalName) {
  if (std::find(docs_.begin(), docs_.end(), doc) == docs_.end() || doc->locks_.empty()) return;
  AcAp::DocLockMode before = doc->myLockMode();
  doc->locks_.pop_back();
  AcAp::DocLockMode after = doc->myLockMode();
  // The host marks the unlock at a command's end with "#" before the name.
  std::wstring name = L"#" + globalName;
  fire([&](AcApDocManagerReactor* r) { r->documentLockModeChanged(doc, before, after, after, name.c_str()); });
}

Acad::ErrorStatus AcApDocManager::sendStringToExecute(AcApDocument* doc, const ACHAR* text, bool activate,
                                                      bool wrapUpInactiveDoc, bool echoString) {
  if (!doc || !text || std::find(docs_.begin(), docs_.end(), doc) == docs_.end()) return Acad::eInvalidInput;
  doc->state().queued.push_back(ed::QueuedString{text, activate, wrapUpInactiveDoc, echoString});
  doc->state().pendingInput += text;
  doc->state().pendingEcho.resize(doc->state().pendingInput.size(), echoString);
  if (activate && doc != cur_) makeCurrent(doc);
  return Acad::eOk;
}

Acad::ErrorStatus AcApDocManager::executeInApplicationContext(AcApApplicationContextFn fn, void* data) {
  if (!fn) return Acad::eInvalidInput;
  appQueue_.emplace_back(fn, data);
  return Acad::eOk;
}

void AcApDocManager::runApplicationContextQueue() {
  while (!appQueue_.empty()) {
    auto [fn, data] = appQueue_.front();
    appQueue_.erase(appQueue_.begin());
    ++appContext_;
    try {
      fn(data);
    } catch (...) {
      // The function's failure stays its own.
    }
    --appContext_;
  }
}

void AcApDocManager::sendLoadDwgToApp(void* appId) {
  AcApDocument* prev = cur_;
  for (AcApDocument* d : std::vector<AcApDocument*>(docs_)) {
    cur_ = d;
    acdbHostApplicationServices()->setWorkingDatabase(d->database());
    acrxDynamicLinker->sendTo(appId, AcRx::kLoadDwgMsg, nullptr);
  }
  cur_ = prev;
  acdbHostApplicationServices()->setWorkingDatabase(cur_ ? cur_->database() : nullptr);
}

void AcApDocManager::forgetApp(void* appId) {
  // The application's LISP functions go with it.
  for (AcApDocument* d : docs_) {
    auto& fns = d->state().lispFunctions;
    for (auto it = fns.begin(); it != fns.end();) it = it->second.app == appId ? fns.erase(it) : std::next(it);
  }
}
