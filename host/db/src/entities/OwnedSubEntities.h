#pragma once

// Sub-entities that an entity owns and that follow it in a drawing, closed
// by a sequence end: the vertices of an old-style polyline, the attributes
// of a block reference. The owner keeps the ids of those in the database,
// the ones made while it was outside a database (pending, owned by
// pointer) and the id of the sequence end; these functions work on those
// three members so both owners behave alike.

#include <vector>

#include "AcDbStub.h"
#include "db/AcDbDatabase.h"
#include "db/AcDbEntity.h"
#include "db/AcDbObjectId.h"
#include "db/AcadErrorStatus.h"

class AcDbDwgFiler;
class AcDbSequenceEnd;

namespace cvdb {

// Adds the sequence end to the owner's database unless it has one.
void ensureSequenceEnd(AcDbEntity* owner, AcDbDatabase* db, AcDbObjectId& seqEnd);

// A sub-entity in the database, read without opening it (its owner is
// open; the sub-entities belong to it). Null unless it really is a T.
template <class T> const T* peekOwned(const AcDbObjectId& id) {
    if (!id.isValid() || id.isErased()) return nullptr;
    return T::cast(id.stub()->obj);
}

// Adds one sub-entity (already checked: not null, not in a database) to the
// owner's database, or keeps it pending while the owner is outside one.
template <class T>
Acad::ErrorStatus appendOwned(AcDbEntity* owner, T* sub, AcDbObjectId& outId, std::vector<AcDbObjectId>& ids,
                              std::vector<T*>& pending, AcDbObjectId& seqEnd) {
    AcDbDatabase* db = owner->database();
    if (db == nullptr) {
        pending.push_back(sub);
        return Acad::eOk;
    }
    const Acad::ErrorStatus es = db->addAcDbObject(outId, sub);
    if (es != Acad::eOk) return es;
    sub->setOwnerId(owner->objectId());
    ids.push_back(outId);
    ensureSequenceEnd(owner, db, seqEnd);
    return Acad::eOk;
}

// Moves the pending sub-entities into the owner's database (those it
// refuses are deleted) and adds the sequence end.
template <class T>
void addPendingOwned(AcDbEntity* owner, AcDbDatabase* db, std::vector<T*>& pending,
                     std::vector<AcDbObjectId>& ids, AcDbObjectId& seqEnd) {
    for (T* sub : pending) {
        AcDbObjectId id;
        if (db->addAcDbObject(id, sub) != Acad::eOk) {
            delete sub;
            continue;
        }
        sub->setOwnerId(owner->objectId());
        sub->close();
        ids.push_back(id);
    }
    pending.clear();
    ensureSequenceEnd(owner, db, seqEnd);
}

// Erases (or unerases) the sub-entities and the sequence end with their owner.
void eraseOwned(const std::vector<AcDbObjectId>& ids, const AcDbObjectId& seqEnd, bool erasing);

// The sequence end for the DXF sub-entity list, when it really is one.
bool isSequenceEnd(const AcDbObjectId& seqEnd);

Acad::ErrorStatus openOwnedSequenceEnd(const AcDbObjectId& seqEnd, AcDbSequenceEnd*& out,
                                       AcDb::OpenMode mode);

// The owned ids and the sequence end in a DWG filer. Erased sub-objects are
// not saved in files: their ids are left out there.
void dwgOutOwnedIds(AcDbDwgFiler* filer, const std::vector<AcDbObjectId>& ids, const AcDbObjectId& seqEnd);
Acad::ErrorStatus dwgInOwnedIds(AcDbDwgFiler* filer, std::vector<AcDbObjectId>& ids, AcDbObjectId& seqEnd);

// Gives a copy outside the database copies of the original's sub-entities
// as its pending ones.
template <class T>
void cloneOwned(const std::vector<T*>& pending, const std::vector<AcDbObjectId>& ids,
                std::vector<T*>& copyPending, std::vector<AcDbObjectId>& copyIds, AcDbObjectId& copySeqEnd) {
    copyIds.clear();
    copySeqEnd.setNull();
    for (T* sub : copyPending)
        delete sub;
    copyPending.clear();
    for (const T* sub : pending)
        copyPending.push_back(static_cast<T*>(sub->clone()));
    for (const AcDbObjectId& id : ids) {
        const T* sub = peekOwned<T>(id);
        if (sub == nullptr) continue;
        if (T* c = T::cast(sub->clone())) copyPending.push_back(c);
    }
}

} // namespace cvdb
