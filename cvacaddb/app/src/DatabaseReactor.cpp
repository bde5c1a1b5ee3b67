#include "cvacaddb/DatabaseReactor.h"

#include <cwchar>
#include <unordered_set>
#include <utility>

#include "cvacaddb/AcadDb.h"
#include "cvacaddb/CorvaneEntityProtocols.h"
#include "cvacaddb/CorvaneVars.h"
#include "cvacaddb/CvAccessors.h"
#include "cvacaddb/CvGroup.h"
#include "cvacaddb/GroupManager.h"
#include "cvacaddb/KelmondaNames.h"
#include "db/AcDbBlockReference.h"
#include "db/AcDbEntity.h"
#include "db/AcDbSymbolTable.h"

namespace {

// The current document's drawing access object when db is its drawing.
// Notifications never create a document's record (it may be in the making)
// and never stop the host.
AcadDb* CurrentAcadDbOf(const AcDbDatabase* db) {
    if (!db || !DoesAcadDbExist(nullptr)) return nullptr;
    AcadDb* adb = TheAcadDb(nullptr);
    return adb && adb->GetAcDbDatabase() == db ? adb : nullptr;
}

// A reference of a placed variant part: its block's name begins with the
// plug-in's part block prefix.
bool IsPlacedPartReference(const AcDbObject* obj) {
    const AcDbBlockReference* ref = AcDbBlockReference::cast(obj);
    if (!ref) return false;
    AcDbBlockTableRecord* block = nullptr;
    if (acdbOpenObject(block, ref->blockTableRecord(), AcDb::kForRead) != Acad::eOk) return false;
    const ACHAR* name = nullptr;
    block->getName(name);
    const bool part = name && std::wcsncmp(name, kKelmondaBlockPrefix, kKelmondaBlockPrefixLength) == 0;
    block->close();
    return part;
}

// The member record of the suite's group the entity belongs to (null for none).
AcDbObjectId GroupRecordOf(const AcDbObject* obj) {
    AcRxClass* groupClass = CvGroup::desc();
    for (const AcDbObjectId& reactor : obj->getPersistentReactors()) {
        AcRxClass* cls = reactor.isNull() ? nullptr : reactor.objectClass();
        if (cls && groupClass && cls->isDerivedFrom(groupClass)) return reactor;
    }
    return AcDbObjectId();
}

} // namespace

DatabaseReactor::DatabaseReactor(DocumentModes& modes)
    : m_modes(modes), m_appended(kAppendedRoom, kAppendedGrowth) {}

DatabaseReactor::~DatabaseReactor() = default;

void DatabaseReactor::objectAppended(const AcDbDatabase* db, const AcDbObject* obj) {
    if (!m_modes.databaseReactorOn) return;
    if (AcDbBlockTableRecord::cast(obj)) {
        if (CurrentAcadDbOf(db)) m_blocksAppended = true;
        return;
    }
    if (!AcDbEntity::cast(obj)) return;
    // Collected from every database, side databases of a block write included.
    if (m_modes.collectAppended) m_appended.append(obj->objectId());
    AcadDb* adb = CurrentAcadDbOf(db);
    if (!adb) return;
    if (m_modes.toTmpEntities) {
        adb->AddToTmpEntities(obj);
        return;
    }
    const AcDbObjectId id = obj->objectId();
    if (adb->IsDummyLine(obj)) return;
    const AcDbObjectId owner = obj->ownerId();
    const AcDbObjectId extra = m_modes.extraBlockId;
    if (owner != adb->GetModelBlockId() && (extra.isNull() || extra != owner)) return;
    if (m_modes.collectExploded) m_piecesSinceErase.append(id);
    TheGroupMgr(nullptr)->AddToNewEntities(id);
}

void DatabaseReactor::objectErased(const AcDbDatabase* db, const AcDbObject* obj, Adesk::Boolean erased) {
    if (!m_modes.databaseReactorOn || !AcDbEntity::cast(obj)) return;
    AcadDb* adb = CurrentAcadDbOf(db);
    if (!adb) return;
    if (m_modes.toTmpEntities) {
        if (erased)
            adb->RemoveFromTmpEntities(obj->objectId());
        else
            adb->AddToTmpEntities(obj);
        return;
    }
    if (erased) TheGroupMgr(nullptr)->RemoveFromNewEntities(obj->objectId());
    // Which of them is a group's origin marker is asked at the end, when
    // the records are closed.
    if (erased && AcDbBlockReference::cast(obj) && !GroupRecordOf(obj).isNull())
        m_erasedMarkers.push_back(obj->objectId());
    if (erased && m_watchPartEdit && m_partEditReference.isNull() && IsPlacedPartReference(obj))
        m_partEditReference = obj->objectId();
    if (erased && m_watchPartEdit && m_partEditRecord.isNull() && IsPlacedPartReference(obj)) {
        const AcDbObjectId record = GroupRecordOf(obj);
        const AcDbObjectId group =
            record.isNull() ? AcDbObjectId() : TheGroupMgr(nullptr)->GetGroupOfRecord(record);
        if (!group.isNull() && group != TheGroupMgr(nullptr)->GetRootGroupDictId()) m_partEditRecord = record;
    }
    if (!erased || !m_modes.collectExploded) return;
    // An entity is exploded: its pieces were appended, then it is erased.
    // What it owns (the attributes of a reference) goes with it and keeps
    // the pieces for it.
    const AcDbObjectId extra = m_modes.extraBlockId;
    if (obj->ownerId() != adb->GetModelBlockId() && (extra.isNull() || extra != obj->ownerId())) return;
    AcRxClass* groupClass = CvGroup::desc();
    for (const AcDbObjectId& reactor : obj->getPersistentReactors()) {
        AcRxClass* cls = reactor.isNull() ? nullptr : reactor.objectClass();
        if (cls && groupClass && cls->isDerivedFrom(groupClass) && !m_piecesSinceErase.isEmpty()) {
            m_replaced.push_back({reactor, m_piecesSinceErase});
            break;
        }
    }
    m_piecesSinceErase.setLogicalLength(0);
}

void DatabaseReactor::headerSysVarChanged(const AcDbDatabase*, const ACHAR* name, Adesk::Boolean success) {
    if (success && name && std::wcscmp(name, L"LIMMAX") == 0) m_modes.limitsChanged = 1;
}

void DatabaseReactor::ApplyScaleToAppended() {
    if (!m_appended.isEmpty()) {
        const double scale = TheCorvaneVars(AcDb::kForRead)->GetScale(true);
        if (scale != 1.0) {
            for (const AcDbObjectId& id : m_appended) {
                AcDbEntity* ent = nullptr;
                if (acdbOpenObject(ent, id, AcDb::kForWrite) != Acad::eOk) continue;
                if (CorvaneEntityProtocols* proto = CvEntityProtocolsOf(ent))
                    proto->SetEntityScale(ent, scale);
                ent->close();
            }
        }
    }
    // A fresh array gives the storage of a long list back.
    m_appended = AcDbObjectIdArray(kAppendedRoom, kAppendedGrowth);
}

void DatabaseReactor::BeginPartEdit() {
    m_watchPartEdit = true;
    m_partEditRecord.setNull();
    m_partEditReference.setNull();
}

AcDbObjectId DatabaseReactor::EndPartEdit() {
    m_watchPartEdit = false;
    const AcDbObjectId record = m_partEditRecord;
    m_partEditRecord.setNull();
    return record;
}

void DatabaseReactor::EndUserStep() {
    std::vector<AcDbObjectId> noted;
    noted.swap(m_erasedMarkers);
    const bool blocks = std::exchange(m_blocksAppended, false);
    if ((noted.empty() && !blocks) || !DoesAcadDbExist(nullptr)) return;
    if (blocks) TheAcadDb(nullptr)->KeepDummyBlocksWhole();
    GroupManager* groups = TheGroupMgr(nullptr);
    std::unordered_set<AcDbObjectId> seen;
    for (const AcDbObjectId& id : noted) {
        if (!seen.insert(id).second || !id.isValid() || !id.isErased()) continue;
        AcDbEntity* ent = nullptr;
        if (acdbOpenObject(ent, id, AcDb::kForRead, true) != Acad::eOk) continue;
        const AcDbObjectId recordId = GroupRecordOf(ent);
        ent->close();
        if (recordId.isNull() || recordId.isErased()) continue;
        const AcDbObjectId group = groups->GetGroupOfRecord(recordId);
        if (group.isNull() || group.isErased()) continue;
        CvGroup* record = nullptr;
        if (acdbOpenObject(record, recordId, AcDb::kForRead) != Acad::eOk) continue;
        AcDbObjectIdArray members;
        // The group still names it, and holds more than its markers.
        const bool kept = record->GetOriginId() == id && record->GetMembers(members, false) > 0;
        record->close();
        if (!kept || acdbOpenObject(ent, id, AcDb::kForWrite, true) != Acad::eOk) continue;
        // Unerased, it is the record's member again (its erased notification).
        ent->erase(false);
        ent->close();
    }
}

void DatabaseReactor::BeginExplode() {
    m_modes.collectExploded = true;
    m_piecesSinceErase.setLogicalLength(0);
    m_replaced.clear();
}

void DatabaseReactor::EndExplode() {
    if (!m_modes.collectExploded) return;
    m_modes.collectExploded = false;
    m_piecesSinceErase.setLogicalLength(0);
    std::vector<Replaced> replaced;
    replaced.swap(m_replaced);
    if (!DoesAcadDbExist(nullptr)) return;
    GroupManager* groups = TheGroupMgr(nullptr);
    for (Replaced& r : replaced) {
        // The root's entities are those of no group: theirs go where new
        // entities go.
        const AcDbObjectId group = groups->GetGroupOfRecord(r.record);
        if (group.isNull() || group == groups->GetRootGroupDictId()) continue;
        CvGroup* record = nullptr;
        if (acdbOpenObject(record, r.record, AcDb::kForWrite) != Acad::eOk) continue;
        AcDbObjectIdArray joined;
        for (const AcDbObjectId& piece : r.pieces) {
            // A piece that has a group of its own (a clone of a member of a
            // group block) keeps it.
            AcDbEntity* ent = nullptr;
            if (acdbOpenObject(ent, piece, AcDb::kForRead) != Acad::eOk) continue;
            bool grouped = false;
            for (const AcDbObjectId& reactor : ent->getPersistentReactors()) {
                AcRxClass* cls = reactor.isNull() ? nullptr : reactor.objectClass();
                grouped = grouped || (cls && cls->isDerivedFrom(CvGroup::desc()));
            }
            ent->close();
            if (!grouped && record->AddMember(piece) == Acad::eOk) joined.append(piece);
        }
        record->close();
        groups->RemoveFromNewEntities(joined);
    }
}
