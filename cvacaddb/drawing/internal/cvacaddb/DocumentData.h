// DocumentData: everything cvacaddb24 keeps for one open document. The
// document-manager reactor (app/) makes the records and owns them; callers
// reach their objects through the exported accessors and never delete them.
#pragma once

#include <unordered_set>

#include "db/AcDbObjectId.h"

class AcadDb;
class AcApDocument;
class AcDbDatabase;
class AcDbDatabaseReactor;
class CorvaneVars;
class DocumentData;
class GroupManager;

// The switches of the document's database reactor. Code that needs the
// reactor to look away or to work otherwise for a while turns them here; the
// reactor reads them at each notification, and the editor reactor the change
// of the limits it reported.
struct DocumentModes {
    // Off: appended and erased objects go unnoticed.
    bool databaseReactorOn = true;
    // Appended entities go to the temporary list of AcadDb instead of the
    // group manager, and erased ones leave that list.
    bool toTmpEntities = false;
    // A block besides model space whose appended entities count as new
    // (null: model space only).
    AcDbObjectId extraBlockId;
    // Appended entities are kept, so that the drawing scale can be given to
    // what host commands make.
    bool collectAppended = false;
    // An EXPLODE runs: the pieces of an entity of a group join that group
    // when the command ends.
    bool collectExploded = false;
    // Set to 1 by a successful change of LIMMAX; the editor reactor reads it
    // after the command and resets it.
    int limitsChanged = 0;
    // SAVEAS without the program's data erased the settings object, the
    // dimension-reactor dictionary and the root group for the save: they
    // come back when the command ends, however it ends.
    bool dataErasedForSave = false;
};

// Where the records are: the module frame's document-manager reactor owns
// them and registers its look-up while it lives. The look-up gives the
// document's record (null document: the current one); with make, a missing
// record is made; null when there is none or it cannot be made.
using DocumentDataLookUp = DocumentData* (*)(AcApDocument* doc, bool make);
// Null: the module is not running and there are no records.
void SetDocumentDataLookUp(DocumentDataLookUp lookUp);

// The document's record, made on demand; stops the host with
// "Corvane 2024 Error" when there is no look-up or no record can be made.
DocumentData* CvDocumentDataOrAbort(AcApDocument* doc);
// The record of the document whose drawing holds `db`, made on demand; null
// instead of stopping the host when there is none, and for a database that
// no document holds (one written out or read aside, which may be gone
// before the command ends). For notifications, which may come while a
// drawing is being opened and is not yet current.
DocumentData* CvDocumentDataOfDatabase(const AcDbDatabase* db);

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
    AcDbDatabaseReactor* GetDatabaseReactor() const { return m_dbReactor; }
    GroupManager* GetGroupManager() const { return m_groupMgr; }
    DocumentModes& Modes() { return m_modes; }

    // The record owns the objects handed to it and frees them in Release;
    // the group manager, made by the group system, through the function it
    // hands over with it.
    void SetAcadDb(AcadDb* acadDb) { m_acadDb = acadDb; }
    void SetGroupManager(GroupManager* mgr, void (*release)(GroupManager*)) {
        m_groupMgr = mgr;
        m_releaseGroupMgr = release;
    }
    void SetDatabaseReactor(AcDbDatabaseReactor* reactor) { m_dbReactor = reactor; }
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
    AcDbDatabaseReactor* m_dbReactor = nullptr;
    GroupManager* m_groupMgr = nullptr;
    void (*m_releaseGroupMgr)(GroupManager*) = nullptr;
    DocumentModes m_modes;
    bool m_dimReactorsOn = true;
    AcDbObjectIdArray m_entDimQueue;
    AcDbObjectIdArray m_dimEntQueue;
    AcDbObjectIdArray m_contDimQueue;
    AcDbObjectIdArray m_ncDimQueue;
    // What each queue holds, so that queuing does not search the queue.
    std::unordered_set<AcDbObjectId> m_entDimQueued, m_dimEntQueued, m_contDimQueued, m_ncDimQueued;
    AcDbDatabase* m_attachedTo = nullptr;
};
