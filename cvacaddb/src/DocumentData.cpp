#include "DocumentData.h"

#include "CorvaneVars.h"
#include "db/AcDbDatabase.h"
#include "db/AcDbDatabaseReactor.h"

DocumentData::DocumentData()
    : m_entDimQueue(0, kQueueGrowLength), m_dimEntQueue(0, kQueueGrowLength),
      m_contDimQueue(0, kQueueGrowLength), m_ncDimQueue(0, kQueueGrowLength) {}

DocumentData::~DocumentData() = default;

void DocumentData::Queue(AcDbObjectIdArray& queue, AcDbObjectId id) {
    // A reactor's work is done once per pass, however often it was touched.
    for (int i = 0; i < queue.length(); ++i)
        if (queue[i] == id) return;
    queue.append(id);
}

void DocumentData::ClearQueues() {
    m_entDimQueue.setLogicalLength(0);
    m_dimEntQueue.setLogicalLength(0);
    m_contDimQueue.setLogicalLength(0);
    m_ncDimQueue.setLogicalLength(0);
}

void DocumentData::AttachDatabaseReactor(AcDbDatabase* db) {
    if (!db || !m_hostDbReactor || m_attachedTo) return;
    db->addReactor(m_hostDbReactor);
    m_attachedTo = db;
}

void DocumentData::DetachDatabaseReactor(AcDbDatabase* db) {
    if (!m_hostDbReactor || !m_attachedTo) return;
    // Only the database it was attached to can hold it.
    if (db && db != m_attachedTo) return;
    m_attachedTo->removeReactor(m_hostDbReactor);
    m_attachedTo = nullptr;
}

void DocumentData::Release() {
    if (m_openVars) {
        // An object that is in no drawing belongs to the record.
        bool resident = m_openVars->objectId().isValid();
        if (!resident || m_openVars->close() != Acad::eOk) delete m_openVars;
        m_openVars = nullptr;
    }
    if (m_acadDb && m_destroyAcadDb) m_destroyAcadDb(m_acadDb);
    m_acadDb = nullptr;
    DetachDatabaseReactor(nullptr);
    delete m_hostDbReactor;
    m_hostDbReactor = nullptr;
    m_dbReactor = nullptr;
    if (m_groupMgr && m_destroyGroupMgr) m_destroyGroupMgr(m_groupMgr);
    m_groupMgr = nullptr;
    ClearQueues();
}
