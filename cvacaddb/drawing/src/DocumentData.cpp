#include "cvacaddb/DocumentData.h"

#include "cvacaddb/AcadDb.h"
#include "cvacaddb/CorvaneVars.h"
#include "cvacaddb/CvAccessors.h"
#include "cvacaddb/CvIdList.h"
#include "db/AcDbDatabase.h"
#include "db/AcDbDatabaseReactor.h"
#include "db/AcRxClass.h"
#include "ed/AcApDocManager.h"

DocumentData::DocumentData()
    : m_entDimQueue(0, kQueueGrowLength), m_dimEntQueue(0, kQueueGrowLength),
      m_contDimQueue(0, kQueueGrowLength), m_ncDimQueue(0, kQueueGrowLength) {}

DocumentData::~DocumentData() = default;

namespace {
// The set mirrors the queue; a pass that took ids out of the queue leaves it
// shorter than the set, and the set is made again from what is left.
void QueueOnce(AcDbObjectIdArray& queue, std::unordered_set<AcDbObjectId>& queued, AcDbObjectId id) {
    if (queued.size() != static_cast<size_t>(queue.length())) {
        queued.clear();
        queued.insert(queue.begin(), queue.end());
    }
    if (queued.insert(id).second) queue.append(id);
}
} // namespace

void DocumentData::QueueEntDimReactor(AcDbObjectId id) {
    QueueOnce(m_entDimQueue, m_entDimQueued, id);
}
void DocumentData::QueueDimEntReactor(AcDbObjectId id) {
    QueueOnce(m_dimEntQueue, m_dimEntQueued, id);
}
void DocumentData::QueueContDimReactor(AcDbObjectId id) {
    QueueOnce(m_contDimQueue, m_contDimQueued, id);
}
void DocumentData::QueueNCDimReactor(AcDbObjectId id) {
    QueueOnce(m_ncDimQueue, m_ncDimQueued, id);
}

void DocumentData::ClearQueues() {
    m_entDimQueue.setLogicalLength(0);
    m_dimEntQueue.setLogicalLength(0);
    m_contDimQueue.setLogicalLength(0);
    m_ncDimQueue.setLogicalLength(0);
    m_entDimQueued.clear();
    m_dimEntQueued.clear();
    m_contDimQueued.clear();
    m_ncDimQueued.clear();
}

void DocumentData::AttachDatabaseReactor(AcDbDatabase* db) {
    if (!db || !m_dbReactor || m_attachedTo) return;
    db->addReactor(m_dbReactor);
    m_attachedTo = db;
}

void DocumentData::DetachDatabaseReactor(AcDbDatabase* db) {
    if (!m_dbReactor || !m_attachedTo) return;
    // Only the database it was attached to can hold it.
    if (db && db != m_attachedTo) return;
    m_attachedTo->removeReactor(m_dbReactor);
    m_attachedTo = nullptr;
}

void DocumentData::Release() {
    if (m_openVars) {
        // An object that is in no drawing belongs to the record.
        bool resident = m_openVars->objectId().isValid();
        if (!resident || m_openVars->close() != Acad::eOk) delete m_openVars;
        m_openVars = nullptr;
    }
    if (m_acadDb) m_acadDb->Close();
    delete m_acadDb;
    m_acadDb = nullptr;
    DetachDatabaseReactor(nullptr);
    delete m_dbReactor;
    m_dbReactor = nullptr;
    if (m_groupMgr && m_releaseGroupMgr) m_releaseGroupMgr(m_groupMgr);
    m_groupMgr = nullptr;
    m_releaseGroupMgr = nullptr;
    ClearQueues();
}

// ---------------------------------------------------------------- the records

namespace {
constexpr const ACHAR* kFatalText = L"Corvane 2024 Error";
DocumentDataLookUp g_lookUp = nullptr;
} // namespace

void SetDocumentDataLookUp(DocumentDataLookUp lookUp) {
    g_lookUp = lookUp;
}

DocumentData* CvDocumentDataOrAbort(AcApDocument* doc) {
    DocumentData* rec = g_lookUp ? g_lookUp(doc, true) : nullptr;
    if (!rec) acrx_abort(L"%ls", kFatalText);
    return rec;
}

DocumentData* CvDocumentDataOfDatabase(const AcDbDatabase* db) {
    if (!g_lookUp) return nullptr;
    // A database no document holds (a WBLOCK's, the clipboard's) has no
    // record: its ids, queued for the current drawing, would be followed
    // there after the database is gone.
    AcApDocument* doc = db ? acDocManager->document(db) : nullptr;
    return doc ? g_lookUp(doc, true) : nullptr;
}

AcadDb* TheAcadDb(AcApDocument* doc) {
    return CvDocumentDataOrAbort(doc)->GetAcadDb();
}

bool DoesAcadDbExist(AcApDocument* doc) {
    if (!g_lookUp) return false;
    if (!doc) doc = acDocManager->curDocument();
    return doc && g_lookUp(doc, false) != nullptr;
}
