#include "cvacaddb/DatabaseReactor.h"

#include <cwchar>

#include "cvacaddb/AcadDb.h"
#include "cvacaddb/CorvaneEntityProtocols.h"
#include "cvacaddb/CorvaneVars.h"
#include "cvacaddb/CvAccessors.h"
#include "cvacaddb/GroupManager.h"
#include "db/AcDbEntity.h"

namespace {

// The current document's drawing access object when db is its drawing.
// Notifications never create a document's record (it may be in the making)
// and never stop the host.
AcadDb* CurrentAcadDbOf(const AcDbDatabase* db) {
    if (!db || !DoesAcadDbExist(nullptr)) return nullptr;
    AcadDb* adb = TheAcadDb(nullptr);
    return adb && adb->GetAcDbDatabase() == db ? adb : nullptr;
}

} // namespace

DatabaseReactor::DatabaseReactor(DocumentModes& modes)
    : m_modes(modes), m_appended(kAppendedRoom, kAppendedGrowth) {}

DatabaseReactor::~DatabaseReactor() = default;

void DatabaseReactor::objectAppended(const AcDbDatabase* db, const AcDbObject* obj) {
    if (!m_modes.databaseReactorOn || !AcDbEntity::cast(obj)) return;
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
