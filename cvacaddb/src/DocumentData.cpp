/*
 * Keeps the working state of one document: four reactor id queues, the settings object, the
 * drawing access object, the group manager and the database reactor. Queueing drops an id that its
 * queue already holds. Release takes the objects down in order and nulls each pointer, so a second
 * call finds nothing left to free. The defaulted destructor does not call Release, so the owner
 * has to.
 */
#include "DocumentData.h"

#include "AcadDb.h"
#include "CorvaneVars.h"
#include "CvIdList.h"
#include "DatabaseReactor.h"
#include "GroupManager.h"
#include "db/AcDbDatabase.h"

DocumentData::DocumentData()
    : m_entDimQueue(0, kQueueGrowLength), m_dimEntQueue(0, kQueueGrowLength),
      m_contDimQueue(0, kQueueGrowLength), m_ncDimQueue(0, kQueueGrowLength) {}

DocumentData::~DocumentData() = default;

namespace {
void QueueOnce(AcDbObjectIdArray& queue, AcDbObjectId id) {
    if (!cvidlist::Contains(queue, id)) queue.append(id);
}
} // namespace

void DocumentData::QueueEntDimReactor(AcDbObjectId id) {
    QueueOnce(m_entDimQueue, id);
}
void DocumentData::QueueDimEntReactor(AcDbObjectId id) {
    QueueOnce(m_dimEntQueue, id);
}
void DocumentData::QueueContDimReactor(AcDbObjectId id) {
    QueueOnce(m_contDimQueue, id);
}
void DocumentData::QueueNCDimReactor(AcDbObjectId id) {
    QueueOnce(m_ncDimQueue, id);
}

void DocumentData::ClearQueues() {
    m_entDimQueue.setLogicalLength(0);
    m_dimEntQueue.setLogicalLength(0);
    m_contDimQueue.setLogicalLength(0);
    m_ncDimQueue.setLogicalLength(0);
}

void DocumentData::AttachDatabaseReactor(AcDbDatabase* db) {
    // A second attach is ignored until the reactor has been detached.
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
    // Null stands for whichever database holds the reactor. This must come before the delete, or
    // that database would keep a pointer to a freed reactor.
    DetachDatabaseReactor(nullptr);
    delete m_dbReactor;
    m_dbReactor = nullptr;
    delete m_groupMgr;
    m_groupMgr = nullptr;
    ClearQueues();
}
