#include "cvacaddb/AcApcvacaddbDocManagerReactor.h"

#include <memory>

#include "cvacaddb/AcadDb.h"
#include "cvacaddb/CorvaneVars.h"
#include "cvacaddb/CvAccessors.h"
#include "cvacaddb/DatabaseReactor.h"
#include "cvacaddb/GroupManager.h"
#include "db/AcRxClass.h"

AcApcvacaddbDocManagerReactor* AcApcvacaddbDocManagerReactor::s_instance = nullptr;

namespace {
constexpr const ACHAR* kFatalText = L"Corvane 2024 Error";

// The record's group manager, made and bound to the document.
void CreateGroupManager(DocumentData* rec, AcApDocument* doc) {
    auto* groups = new GroupManager;
    rec->SetGroupManager(groups);
    groups->Init(doc);
}
} // namespace

AcApcvacaddbDocManagerReactor::AcApcvacaddbDocManagerReactor() {
    m_records.reserve(10);
    s_instance = this;
    acDocManager->addReactor(this);
    std::unique_ptr<AcApDocumentIterator> it(acDocManager->newAcApDocumentIterator());
    for (; !it->done(); it->step())
        if (!HasDocumentData(it->document())) CreateDocumentData(it->document());
}

AcApcvacaddbDocManagerReactor::~AcApcvacaddbDocManagerReactor() {
    acDocManager->removeReactor(this);
    // The records outlive the reactor, but their database reactors must not
    // stay on databases that would call into an unloaded module.
    for (auto& [doc, rec] : m_records)
        rec->DetachDatabaseReactor(nullptr);
    if (s_instance == this) s_instance = nullptr;
}

bool AcApcvacaddbDocManagerReactor::HasDocumentData(AcApDocument* doc) const {
    return doc && m_records.count(doc) != 0;
}

DocumentData* AcApcvacaddbDocManagerReactor::GetDocumentData(AcApDocument* doc) {
    if (!doc) doc = acDocManager->curDocument();
    if (!doc) return nullptr;
    auto it = m_records.find(doc);
    if (it != m_records.end()) return it->second;
    return CreateDocumentData(doc);
}

DocumentData* AcApcvacaddbDocManagerReactor::CreateDocumentData(AcApDocument* doc) {
    if (!doc) return nullptr;
    auto it = m_records.find(doc);
    if (it != m_records.end()) return it->second;

    // The drawing stays locked for write while its objects are made.
    if (acDocManager->lockDocument(doc, AcAp::kWrite, nullptr, nullptr, true) != Acad::eOk) return nullptr;

    auto* rec = new DocumentData;
    auto* acadDb = new AcadDb;
    rec->SetAcadDb(acadDb);
    // Without a database there is nothing to give access to.
    if (acadDb->Open(doc) != Acad::eOk) {
        rec->Release();
        delete rec;
        acDocManager->unlockDocument(doc);
        return nullptr;
    }
    m_records[doc] = rec;
    rec->ClearQueues();
    // The group manager finds the record in place, without a database reactor yet.
    CreateGroupManager(rec, doc);
    rec->SetDatabaseReactor(new DatabaseReactor);
    rec->AttachDatabaseReactor(doc->database());
    acDocManager->unlockDocument(doc);
    return rec;
}

void AcApcvacaddbDocManagerReactor::documentCreated(AcApDocument* doc) {
    CreateDocumentData(doc);
}

void AcApcvacaddbDocManagerReactor::documentToBeDestroyed(AcApDocument* doc) {
    auto it = m_records.find(doc);
    if (it == m_records.end()) return;
    DocumentData* rec = it->second;
    rec->DetachDatabaseReactor(doc->database());
    m_records.erase(it);
    rec->Release();
    delete rec;
}

void AcApcvacaddbDocManagerReactor::documentBecameCurrent(AcApDocument* doc) {
    if (!doc) return;
    // A notification must not stop the host: a document whose record cannot
    // be made (its lock refused) simply shows no scale.
    if (!GetDocumentData(doc)) return;
    TheCorvaneVars(AcDb::kForRead, doc, true)->DisplayScaleAndFormat(true);
}

DocumentData* CvDocumentDataOrAbort(AcApDocument* doc) {
    AcApcvacaddbDocManagerReactor* reactor = AcApcvacaddbDocManagerReactor::Instance();
    DocumentData* rec = reactor ? reactor->GetDocumentData(doc) : nullptr;
    if (!rec) acrx_abort(L"%ls", kFatalText);
    return rec;
}

AcadDb* TheAcadDb(AcApDocument* doc) {
    return CvDocumentDataOrAbort(doc)->GetAcadDb();
}

bool DoesAcadDbExist(AcApDocument* doc) {
    AcApcvacaddbDocManagerReactor* reactor = AcApcvacaddbDocManagerReactor::Instance();
    if (!reactor) return false;
    if (!doc) doc = acDocManager->curDocument();
    return reactor->HasDocumentData(doc);
}

DatabaseReactor* TheDatabaseReactor() {
    return CvDocumentDataOrAbort(nullptr)->GetDatabaseReactor();
}

GroupManager* TheGroupMgr(AcApDocument* doc) {
    if (!doc) doc = acDocManager->curDocument();
    DocumentData* rec = CvDocumentDataOrAbort(doc);
    if (!rec->GetGroupManager()) CreateGroupManager(rec, doc);
    return rec->GetGroupManager();
}
