// DocumentData: everything cvacaddb24 keeps for one open document. The
// document-manager reactor owns the records; callers reach their objects
// through the exported accessors and never delete them.
#pragma once

#include <unordered_set>

#include "db/AcDbObjectId.h"

class AcadDb;
class AcDbDatabase;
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

    // The record owns the objects handed to it and frees them in Release.
    void SetAcadDb(AcadDb* acadDb) { m_acadDb = acadDb; }
    void SetGroupManager(GroupManager* mgr) { m_groupMgr = mgr; }
    void SetDatabaseReactor(DatabaseReactor* reactor) { m_dbReactor = reactor; }
    void AttachDatabaseReactor(AcDbDatabase* db);
    void DetachDatabaseReactor(AcDbDatabase* db);
    bool IsDatabaseReactorAttached() const { return m_attachedTo != nullptr; }

    bool GetDimReactorsOn() const { return m_dimReactorsOn; }
    void SetDimReactorsOn(bool on) { m_dimReactorsOn = on; }

    // Each appends the id unless that queue holds it already: a reactor's
    // work is done once per pass, however often it was touched.
    void QueueEntDimReactor(AcDbObjectId id);
    void QueueDimEntReactor(AcDbObjectId id);
    void QueueContDimReactor(AcDbObjectId id);
    void QueueNCDimReactor(AcDbObjectId id);
    AcDbObjectIdArray& GetEntDimReactorQueue() { return m_entDimQueue; }
    AcDbObjectIdArray& GetDimEntReactorQueue() { return m_dimEntQueue; }
    AcDbObjectIdArray& GetContDimReactorQueue() { return m_contDimQueue; }
    AcDbObjectIdArray& GetNCDimReactorQueue() { return m_ncDimQueue; }
    void ClearQueues();

    // Closes the settings object and frees the record's objects.
    void Release();

private:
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
    // What each queue holds, so that queuing does not search the queue.
    std::unordered_set<AcDbObjectId> m_entDimQueued, m_dimEntQueued, m_contDimQueued, m_ncDimQueued;
    AcDbDatabase* m_attachedTo = nullptr;
};
