// DocumentData: everything cvacaddb24 keeps for one open document. The
// document-manager reactor owns the records; callers reach their objects
// through the exported accessors and never delete them.
#pragma once

#include "db/AcDbObjectId.h"

class AcadDb;
class AcDbDatabase;
class AcDbDatabaseReactor;
class CorvaneVars;
class DatabaseReactor;
class GroupManager;

class DocumentData {
public:
    static constexpr int kQueueGrowLength = 100;

    DocumentData();
    ~DocumentData();
    DocumentData(const DocumentData&) = delete;
    DocumentData& operator=(const DocumentData&) = delete;

    CorvaneVars* GetOpenVars() const { return m_openVars; }
    void SetOpenVars(CorvaneVars* vars) { m_openVars = vars; }
    AcDbObjectId GetVarsId() const { return m_varsId; }
    void SetVarsId(AcDbObjectId id) { m_varsId = id; }

    AcadDb* GetAcadDb() const { return m_acadDb; }
    DatabaseReactor* GetDatabaseReactor() const { return m_dbReactor; }
    GroupManager* GetGroupManager() const { return m_groupMgr; }

    // The record owns its objects. The classes of the drawing access object
    // and of the group manager are not known here, so whoever hands one over
    // also gives the function that closes and frees it in Release. The
    // database reactor is known to the record as the host's reactor too, so
    // that it can be attached to and detached from the database.
    void SetAcadDb(AcadDb* acadDb, void (*destroy)(AcadDb*)) {
        m_acadDb = acadDb;
        m_destroyAcadDb = destroy;
    }
    void SetGroupManager(GroupManager* mgr, void (*destroy)(GroupManager*) = nullptr) {
        m_groupMgr = mgr;
        if (destroy) m_destroyGroupMgr = destroy;
    }
    void SetDatabaseReactor(DatabaseReactor* reactor, AcDbDatabaseReactor* asHostReactor) {
        m_dbReactor = reactor;
        m_hostDbReactor = asHostReactor;
    }
    void AttachDatabaseReactor(AcDbDatabase* db);
    void DetachDatabaseReactor(AcDbDatabase* db);
    bool IsDatabaseReactorAttached() const { return m_attachedTo != nullptr; }

    bool GetDimReactorsOn() const { return m_dimReactorsOn; }
    void SetDimReactorsOn(bool on) { m_dimReactorsOn = on; }

    void QueueEntDimReactor(AcDbObjectId id) { Queue(m_entDimQueue, id); }
    void QueueDimEntReactor(AcDbObjectId id) { Queue(m_dimEntQueue, id); }
    void QueueContDimReactor(AcDbObjectId id) { Queue(m_contDimQueue, id); }
    void QueueNCDimReactor(AcDbObjectId id) { Queue(m_ncDimQueue, id); }
    AcDbObjectIdArray& GetEntDimReactorQueue() { return m_entDimQueue; }
    AcDbObjectIdArray& GetDimEntReactorQueue() { return m_dimEntQueue; }
    AcDbObjectIdArray& GetContDimReactorQueue() { return m_contDimQueue; }
    AcDbObjectIdArray& GetNCDimReactorQueue() { return m_ncDimQueue; }
    void ClearQueues();

    // Closes the settings object and frees the record's objects.
    void Release();

private:
    static void Queue(AcDbObjectIdArray& queue, AcDbObjectId id);

    CorvaneVars* m_openVars = nullptr;
    AcDbObjectId m_varsId;
    AcadDb* m_acadDb = nullptr;
    DatabaseReactor* m_dbReactor = nullptr;
    GroupManager* m_groupMgr = nullptr;
    bool m_dimReactorsOn = true;
    AcDbObjectIdArray m_entDimQueue;
    AcDbObjectIdArray m_dimEntQueue;
    AcDbObjectIdArray m_contDimQueue;
    AcDbObjectIdArray m_ncDimQueue;

    void (*m_destroyAcadDb)(AcadDb*) = nullptr;
    void (*m_destroyGroupMgr)(GroupManager*) = nullptr;
    AcDbDatabaseReactor* m_hostDbReactor = nullptr;
    AcDbDatabase* m_attachedTo = nullptr;
};
