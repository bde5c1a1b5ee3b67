// DatabaseReactor: the reactor on each document's database that feeds the
// group system. Every entity appended to the current drawing's model space
// (or to one further block a caller names) goes to the group manager's list
// of new entities; in temporary mode appended entities go to the temporary
// list of AcadDb instead; while collecting, appended entities are kept so
// that the drawing scale can be given to what host commands create. It also
// notices a change of LIMMAX for the editor reactor.
#pragma once

#include "db/AcArray.h"
#include "db/AcDbDatabaseReactor.h"
#include "db/AcDbObjectId.h"

class DatabaseReactor : public AcDbDatabaseReactor {
public:
    static constexpr int kAppendedRoom = 100;
    static constexpr int kAppendedGrowth = 500;

    // On, not temporary, no further block, not collecting.
    DatabaseReactor();
    ~DatabaseReactor() override;
    DatabaseReactor(const DatabaseReactor&) = delete;
    DatabaseReactor& operator=(const DatabaseReactor&) = delete;

    void objectAppended(const AcDbDatabase* db, const AcDbObject* obj) override;
    void objectErased(const AcDbDatabase* db, const AcDbObject* obj, Adesk::Boolean erased = true) override;
    void headerSysVarChanged(const AcDbDatabase* db, const ACHAR* name, Adesk::Boolean success) override;
    void objectUnAppended(const AcDbDatabase*, const AcDbObject*) override {}
    void objectReAppended(const AcDbDatabase*, const AcDbObject*) override {}
    void objectOpenedForModify(const AcDbDatabase*, const AcDbObject*) override {}
    void objectModified(const AcDbDatabase*, const AcDbObject*) override {}
    void headerSysVarWillChange(const AcDbDatabase*, const ACHAR*) override {}
    void proxyResurrectionCompleted(const AcDbDatabase*, const ACHAR*, AcDbObjectIdArray&) override {}
    void goodbye(const AcDbDatabase*) override {}

    bool IsReactorOn() const { return m_on; }
    void TurnReactorOn(bool on) { m_on = on; }
    // True: appended entities go to the temporary list of AcadDb instead of
    // the group manager, and erased ones leave that list.
    void SetToTmpEnts(bool toTmp) { m_toTmpEnts = toTmp; }
    bool IsToTmpEnts() const { return m_toTmpEnts; }
    // A block besides model space whose appended entities count as new
    // (null: model space only).
    void SetBlockId(AcDbObjectId blockId) { m_blockId = blockId; }
    AcDbObjectId GetBlockId() const { return m_blockId; }
    void SetCollectAppended(bool collect) { m_collect = collect; }
    bool IsCollectingAppended() const { return m_collect; }
    const AcDbObjectIdArray& GetAppendedEntities() const { return m_appended; }
    // Gives the collected entities the drawing scale and empties the list.
    void ApplyScaleToAppended();

    // Set to 1 by a successful change of LIMMAX; the editor reactor reads
    // and resets it.
    int m_limitsChanged = 0;

private:
    bool m_on = true;
    bool m_toTmpEnts = false;
    AcDbObjectId m_blockId;
    bool m_collect = false;
    AcDbObjectIdArray m_appended;
};
