// DatabaseReactor: the reactor on each document's database that feeds the
// group system. Every entity appended to the current drawing's model space
// (or to one further block a caller names) goes to the group manager's list
// of new entities; in temporary mode appended entities go to the temporary
// list of AcadDb instead; while collecting, appended entities are kept so
// that the drawing scale can be given to what host commands create. It also
// notices a change of LIMMAX for the editor reactor. While an EXPLODE runs it
// notes which pieces replace an entity of a group, so that they join it. Its switches are its
// document's record (DocumentModes), where other code turns them.
#pragma once

#include <vector>

#include "db/AcArray.h"
#include "db/AcDbDatabaseReactor.h"
#include "db/AcDbObjectId.h"

#include "cvacaddb/DocumentData.h"

class DatabaseReactor : public AcDbDatabaseReactor {
public:
    static constexpr int kAppendedRoom = 100;
    static constexpr int kAppendedGrowth = 500;

    // Reads and turns the switches of modes, its document's record.
    explicit DatabaseReactor(DocumentModes& modes);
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

    bool IsReactorOn() const { return m_modes.databaseReactorOn; }
    void TurnReactorOn(bool on) { m_modes.databaseReactorOn = on; }
    void SetToTmpEnts(bool toTmp) { m_modes.toTmpEntities = toTmp; }
    bool IsToTmpEnts() const { return m_modes.toTmpEntities; }
    void SetBlockId(AcDbObjectId blockId) { m_modes.extraBlockId = blockId; }
    AcDbObjectId GetBlockId() const { return m_modes.extraBlockId; }
    void SetCollectAppended(bool collect) { m_modes.collectAppended = collect; }
    bool IsCollectingAppended() const { return m_modes.collectAppended; }
    int GetLimitsChanged() const { return m_modes.limitsChanged; }
    void SetLimitsChanged(int changed) { m_modes.limitsChanged = changed; }
    const AcDbObjectIdArray& GetAppendedEntities() const { return m_appended; }
    // Gives the collected entities the drawing scale and empties the list.
    void ApplyScaleToAppended();
    // Starts noting the pieces of exploded entities; the end gives the
    // pieces of an entity of a group (other than the root) to that group,
    // since they replace it there, and stops.
    void BeginExplode();
    void EndExplode();
    // While the variant-parts plug-in edits a part: the member record of the
    // group (other than the root) that held the placed part's block
    // reference the edit erased, so that the part that replaces it goes
    // there. The end gives the record (null when there was none) and stops.
    void BeginPartEdit();
    AcDbObjectId EndPartEdit();
    // The placed part's block reference the edit erased, until the next
    // edit starts (null when there was none).
    AcDbObjectId EditedPartReference() const { return m_partEditReference; }
    // A group's origin marker carries its extended data (a variant part's
    // name and data) and its attribute values, and nothing else has them: a
    // user's command that erased the marker and left the group members
    // (ERASE or CUTCLIP of the marker alone, the suite's erases) gives it
    // back at its end, in its own undo step. What the group's operations
    // erase with the group, or out of it, stays erased. The marker blocks a
    // command brought in (an older drawing inserted) cannot be exploded
    // after it either. Forget drops what was noted (U, UNDO and REDO give
    // back what was).
    void EndUserStep();
    void ForgetUserStep() {
        m_erasedMarkers.clear();
        m_blocksAppended = false;
    }

private:
    // Pieces appended since the last erase, and the pieces that replace an
    // erased entity of a group with that group's member record.
    struct Replaced {
        AcDbObjectId record;
        AcDbObjectIdArray pieces;
    };
    DocumentModes& m_modes;
    AcDbObjectIdArray m_appended;
    AcDbObjectIdArray m_piecesSinceErase;
    std::vector<Replaced> m_replaced;
    bool m_watchPartEdit = false;
    AcDbObjectId m_partEditRecord;
    AcDbObjectId m_partEditReference;
    // Block references of groups erased since the last end of a command.
    std::vector<AcDbObjectId> m_erasedMarkers;
    // Whether blocks came into the current drawing since then.
    bool m_blocksAppended = false;
};

// The current document's database reactor; stops the host with
// "Corvane 2024 Error" when the document has no record.
DatabaseReactor* TheDatabaseReactor();
