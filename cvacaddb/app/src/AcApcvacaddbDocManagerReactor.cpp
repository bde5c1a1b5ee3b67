#include "cvacaddb/AcApcvacaddbDocManagerReactor.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "cvacaddb/AcadDb.h"
#include "cvacaddb/CorvaneVars.h"
#include "cvacaddb/CvMessages.h"
#include "cvacaddb/DatabaseReactor.h"
#include "cvacaddb/DimReactorPasses.h"
#include "cvacaddb/DocumentClosing.h"
#include "cvacaddb/DocumentGroups.h"
#include "ed/aced.h"

namespace {
// "dimensions follow the geometry that was changed without the suite."
constexpr int kMsgDimensionsRefitted = 334;
// What the plug-ins above end of a drawing before its record goes.
std::vector<CvDocumentClosing> g_closing;
} // namespace

void CvAddDocumentClosing(CvDocumentClosing closing) {
    if (closing && std::find(g_closing.begin(), g_closing.end(), closing) == g_closing.end())
        g_closing.push_back(closing);
}

void CvRemoveDocumentClosing(CvDocumentClosing closing) {
    g_closing.erase(std::remove(g_closing.begin(), g_closing.end(), closing), g_closing.end());
}

AcApcvacaddbDocManagerReactor* AcApcvacaddbDocManagerReactor::s_instance = nullptr;

AcApcvacaddbDocManagerReactor::AcApcvacaddbDocManagerReactor() {
    m_records.reserve(10);
    s_instance = this;
    SetDocumentDataLookUp(LookUp);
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
    if (s_instance == this) {
        s_instance = nullptr;
        SetDocumentDataLookUp(nullptr);
    }
}

DocumentData* AcApcvacaddbDocManagerReactor::LookUp(AcApDocument* doc, bool make) {
    if (!s_instance) return nullptr;
    if (make) return s_instance->GetDocumentData(doc);
    auto it = s_instance->m_records.find(doc);
    return it == s_instance->m_records.end() ? nullptr : it->second;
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
    MakeDocumentGroupManager(rec, doc);
    m_linksToCheck.insert(rec);
    rec->SetDatabaseReactor(new DatabaseReactor(rec->Modes()));
    rec->AttachDatabaseReactor(doc->database());
    acDocManager->unlockDocument(doc);
    return rec;
}

void AcApcvacaddbDocManagerReactor::documentCreated(AcApDocument* doc) {
    CreateDocumentData(doc);
}

void AcApcvacaddbDocManagerReactor::documentToBeDestroyed(AcApDocument* doc) {
    // The charts and services of the plug-ins above are done with the
    // drawing while its record is still there (the last ones registered first).
    const std::vector<CvDocumentClosing> closing = g_closing;
    for (auto f = closing.rbegin(); f != closing.rend(); ++f)
        (*f)(doc);
    auto it = m_records.find(doc);
    if (it == m_records.end()) return;
    DocumentData* rec = it->second;
    m_linksToCheck.erase(rec);
    rec->DetachDatabaseReactor(doc->database());
    m_records.erase(it);
    rec->Release();
    delete rec;
}

void AcApcvacaddbDocManagerReactor::documentBecameCurrent(AcApDocument* doc) {
    if (!doc) return;
    // A notification must not stop the host: a document whose record cannot
    // be made (its lock refused) simply shows no scale.
    DocumentData* rec = GetDocumentData(doc);
    if (!rec) return;
    // After the group check, the dimensions that a change made without the
    // suite had left behind; the report goes on with their number.
    if (m_linksToCheck.erase(rec) &&
        acDocManager->lockDocument(doc, AcAp::kWrite, nullptr, nullptr, true) == Acad::eOk) {
        if (const int refitted = RefitLinkedDimensions(rec->GetAcadDb(), rec); refitted > 0)
            acutPrintf(L"\n%d %ls", refitted, CvMessageText(kMsgDimensionsRefitted).c_str());
        acDocManager->unlockDocument(doc);
    }
    TheCorvaneVars(AcDb::kForRead, doc, true)->DisplayScaleAndFormat(true);
}

DatabaseReactor* TheDatabaseReactor() {
    return static_cast<DatabaseReactor*>(CvDocumentDataOrAbort(nullptr)->GetDatabaseReactor());
}
