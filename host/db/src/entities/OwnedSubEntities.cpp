/*
 * Keeps an owner's sub-entities in the database, and the sequence end that closes them, in step
 * with the owner when they are created, erased and filed. The functions hold no state of their
 * own; the owner passes in its ids. Writer and reader must keep to one layout: a 32-bit count,
 * that many hard ownership ids, then the sequence end.
 */
#include "OwnedSubEntities.h"

#include "db/AcDbDatabase.h"
#include "db/AcDbDwgFiler.h"
#include "db/AcDbSequenceEnd.h"

namespace cvdb {

void ensureSequenceEnd(AcDbEntity* owner, AcDbDatabase* db, AcDbObjectId& seqEnd) {
    if (!seqEnd.isNull()) return;
    AcDbSequenceEnd* seq = new AcDbSequenceEnd();
    seq->setPropertiesFrom(owner);
    // A successful add leaves the object open, so it is closed here; a refused one still belongs
    // to this function.
    if (db->addAcDbObject(seqEnd, seq) == Acad::eOk) {
        seq->setOwnerId(owner->objectId());
        seq->close();
    } else {
        delete seq;
    }
}

void eraseOwned(const std::vector<AcDbObjectId>& ids, const AcDbObjectId& seqEnd, bool erasing) {
    std::vector<AcDbObjectId> all = ids;
    if (!seqEnd.isNull()) all.push_back(seqEnd);
    for (const AcDbObjectId& id : all) {
        AcDbObject* obj = nullptr;
        // Erased objects are opened too, since an unerase has to reach them.
        if (acdbOpenObject(obj, id, AcDb::kForWrite, true) != Acad::eOk) continue;
        if (obj->isErased() != erasing) obj->erase(erasing);
        obj->close();
    }
}

bool isSequenceEnd(const AcDbObjectId& seqEnd) {
    return seqEnd.isValid() && !seqEnd.isErased() && AcDbSequenceEnd::cast(seqEnd.stub()->obj) != nullptr;
}

Acad::ErrorStatus openOwnedSequenceEnd(const AcDbObjectId& seqEnd, AcDbSequenceEnd*& out,
                                       AcDb::OpenMode mode) {
    out = nullptr;
    if (seqEnd.isNull()) return Acad::eNullObjectId;
    return acdbOpenObject(out, seqEnd, mode, false);
}

void dwgOutOwnedIds(AcDbDwgFiler* filer, const std::vector<AcDbObjectId>& ids, const AcDbObjectId& seqEnd) {
    const bool file = filer->filerType() == AcDb::kFileFiler;
    Adesk::UInt32 count = 0;
    for (const AcDbObjectId& id : ids)
        if (!file || !id.isErased()) ++count;
    filer->writeUInt32(count);
    for (const AcDbObjectId& id : ids)
        if (!file || !id.isErased()) filer->writeHardOwnershipId(id);
    // Written even when null, because the reader expects one more id after the counted ones.
    filer->writeHardOwnershipId(seqEnd);
}

Acad::ErrorStatus dwgInOwnedIds(AcDbDwgFiler* filer, std::vector<AcDbObjectId>& ids, AcDbObjectId& seqEnd) {
    Adesk::UInt32 count = 0;
    filer->readUInt32(&count);
    if (filer->filerStatus() != Acad::eOk) return filer->filerStatus();
    // An id is taken to need eight bytes, so with 80 bytes left a count of 11 is refused before
    // ids is cleared.
    if (count > filer->bytesLeft() / 8) return Acad::eFilerError;
    ids.clear();
    for (Adesk::UInt32 i = 0; i < count; ++i) {
        AcDbObjectId id;
        filer->readHardOwnershipId(&id);
        if (filer->filerStatus() != Acad::eOk) return filer->filerStatus();
        if (!id.isNull()) ids.push_back(id);
    }
    filer->readHardOwnershipId(&seqEnd);
    return filer->filerStatus();
}

} // namespace cvdb
