// Opening objects for the group code, which runs both inside and outside
// the document's transactions, and the group records among an object's
// persistent reactors.
#pragma once

#include "cvacaddb/CvGroup.h"
#include "db/AcDbDatabase.h"
#include "db/AcDbObject.h"
#include "db/AcDbTransactionManager.h"

// Opens directly; when the running transaction of the object's drawing holds
// the object already, through that transaction (viaTransaction is then set
// and the object must not be closed: CvClose knows).
inline Acad::ErrorStatus CvOpen(AcDbObject*& obj, AcDbObjectId id, AcDb::OpenMode mode, bool& viaTransaction,
                                bool openErased = false) {
    viaTransaction = false;
    Acad::ErrorStatus es = acdbOpenObject(obj, id, mode, openErased);
    if (es != Acad::eWasOpenedForRead && es != Acad::eWasOpenedForWrite) return es;
    AcDbDatabase* db = id.database();
    AcDbTransactionManager* tm = db ? db->transactionManager() : nullptr;
    if (!tm || !tm->topTransaction()) return es;
    if (tm->getObject(obj, id, mode, openErased) != Acad::eOk) {
        obj = nullptr;
        return es;
    }
    viaTransaction = true;
    return Acad::eOk;
}

inline void CvClose(AcDbObject* obj, bool viaTransaction) {
    if (obj && !viaTransaction) obj->close();
}

// The live CvGroup records among the object's persistent reactors, in order.
inline void CvGroupReactors(const AcDbObject* obj, AcDbObjectIdArray& out) {
    AcRxClass* cls = CvGroup::desc();
    if (!obj || !cls) return;
    for (const AcDbObjectId& id : obj->getPersistentReactors()) {
        if (id.isNull() || id.isErased()) continue;
        AcRxClass* c = id.objectClass();
        if (c && c->isDerivedFrom(cls)) out.append(id);
    }
}

// Whether the record lists the object. A copy made without the suite keeps
// its original's reactors but no group lists it: it belongs to none. A
// record that cannot be read now is taken at its word.
inline bool CvRecordListsObject(AcDbObjectId record, AcDbObjectId member) {
    AcDbObject* obj = nullptr;
    bool viaTrans = false;
    if (CvOpen(obj, record, AcDb::kForRead, viaTrans) != Acad::eOk) return true;
    const CvGroup* rec = CvGroup::cast(obj);
    const bool listed = !rec || rec->HasMember(member);
    CvClose(obj, viaTrans);
    return listed;
}

// The first of them that lists the object (the entity's group record), or
// null.
inline AcDbObjectId CvFirstGroupReactor(const AcDbObject* obj) {
    AcRxClass* cls = CvGroup::desc();
    if (!obj || !cls) return AcDbObjectId();
    for (const AcDbObjectId& id : obj->getPersistentReactors()) {
        if (id.isNull() || id.isErased()) continue;
        AcRxClass* c = id.objectClass();
        if (c && c->isDerivedFrom(cls) && CvRecordListsObject(id, obj->objectId())) return id;
    }
    return AcDbObjectId();
}

// An id as the logs print it: its handle.
inline unsigned CvLogId(AcDbObjectId id) {
    return id.isNull() ? 0u : id.handle().low();
}
