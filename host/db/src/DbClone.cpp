// Deep clone, wblock clone and id translation; wblock and insert.
//
// A clone is made by filing the source out and into a new instance of its
// class; the ids it holds then still name source objects. Objects the source
// owns (hard ownership) are cloned with it. Translation files every clone
// once more and maps each id through the id map: clones replace their
// sources; in another database, records named by hard pointers (layers,
// linetypes, styles, blocks) are looked up by name there or cloned along.

#include <algorithm>
#include <filesystem>
#include <unordered_set>

#include "DbFiler.h"
#include "DbImpl.h"
#include "db/AcDbDictionary.h"
#include "db/AcDbDimension.h"
#include "db/AcDbEntity.h"
#include "db/AcDbIdMapping.h"
#include "db/AcDbProxyObject.h"
#include "db/AcDbSymbolTable.h"
#include "db/AcRxEvent.h"
#include "db/DbDatabase.h"
#include "db/FrameChange.h"
#include "win/WinPath.h"

void dbCollectIds(const AcDbObject* obj, std::vector<std::pair<AcDbObjectId, AcDb::ReferenceType>>& refs) {
    std::vector<unsigned char> bytes;
    DbInternalAccess access;
    DbBinaryFiler f(AcDb::kIdFiler, obj->database(), &bytes);
    f.collectIds = &refs;
    obj->dwgOutFields(&f);
}

namespace {

AcDbObject* objOf(AcDbObjectId id) {
    return id.isValid() ? id.stub()->obj : nullptr;
}

// The entities of a block that are not erased (none when it is no block).
AcDbObjectIdArray liveEntities(AcDbObjectId blockId) {
    AcDbObjectIdArray ids;
    if (auto* btr = AcDbBlockTableRecord::cast(objOf(blockId)))
        for (const AcDbObjectId& id : btr->entityIds())
            if (id.isValid() && !id.isErased()) ids.append(id);
    return ids;
}

// The key of obj in the dictionary that owns it, or "*".
std::wstring keyInOwner(const AcDbObject* obj) {
    auto* dict = AcDbDictionary::cast(objOf(obj->ownerId()));
    std::wstring key;
    if (!dict || dict->nameAt(obj->objectId(), key) != Acad::eOk) return L"*";
    return key;
}

Acad::ErrorStatus cloneInto(const AcDbObject* src, AcDbObject* owner, AcDbIdMapping& idMap, bool isPrimary,
                            AcDb::FilerType type, AcDbObject*& pClone) {
    DbInternalAccess access;
    pClone = nullptr;
    if (!owner || !owner->database()) return Acad::eNotInDatabase;
    if (src->isAProxy()) return Acad::eNotApplicable;
    AcDbIdPair known(src->objectId(), AcDbObjectId(), false);
    if (idMap.compute(known) && known.isCloned()) return Acad::eOk;
    AcDbObject* clone = AcDbObject::cast(src->isA() ? src->isA()->create() : nullptr);
    if (!clone) return Acad::eNotApplicable;
    std::vector<std::pair<AcDbObjectId, AcDb::ReferenceType>> refs;
    std::vector<unsigned char> bytes;
    {
        DbBinaryFiler out(type, src->database(), &bytes);
        out.collectIds = &refs;
        Acad::ErrorStatus es = src->dwgOutFields(&out);
        if (es != Acad::eOk) {
            delete clone;
            return es;
        }
    }
    {
        DbBinaryFiler in(type, src->database(), std::span<const unsigned char>(bytes));
        Acad::ErrorStatus es = clone->dwgInFields(&in);
        if (es != Acad::eOk) {
            delete clone;
            return es;
        }
    }
    AcDbDatabase* dest = owner->database();
    AcDbObjectId cloneId;
    Acad::ErrorStatus es = Acad::eOk;
    auto* ent = AcDbEntity::cast(clone);
    if (auto* btr = AcDbBlockTableRecord::cast(owner); btr && ent) {
        es = btr->appendAcDbEntity(cloneId, ent);
    } else if (auto* dict = AcDbDictionary::cast(owner)) {
        std::wstring key = keyInOwner(src);
        if (dict->has(key.c_str())) key = L"*";
        es = dict->setAt(key.c_str(), clone, cloneId);
    } else if (auto* table = AcDbSymbolTable::cast(owner); table && AcDbSymbolTableRecord::cast(clone)) {
        auto* rec = static_cast<AcDbSymbolTableRecord*>(clone);
        es = table->add(cloneId, rec);
        if (es == Acad::eDuplicateRecordName && AcDbBlockTableRecord::cast(clone) && rec->name().size() > 1 &&
            rec->name()[0] == L'*') {
            // Anonymous blocks take the next free number of their kind.
            std::wstring kind = rec->name().substr(0, 2);
            rec->setName(kind.c_str());
            es = table->add(cloneId, rec);
        }
    } else {
        es = dest->addAcDbObject(cloneId, clone);
        if (es == Acad::eOk) AcDbImpl::setOwnerRaw(clone, owner->objectId());
    }
    if (es != Acad::eOk) {
        delete clone;
        return es;
    }
    idMap.assign(AcDbIdPair(src->objectId(), cloneId, true, isPrimary, true));
    // A wblock takes a dictionary's entries along only when the dictionary
    // treats them as hard references; an extension dictionary always does.
    if (auto* dict = AcDbDictionary::cast(src);
        dict && type == AcDb::kWblockCloneFiler && !dict->isTreatElementsAsHard()) {
        const AcDbObject* owner = objOf(src->ownerId());
        if (!owner || owner->extensionDictionary() != src->objectId()) refs.clear();
    }
    for (auto& [id, kind] : refs) {
        if (kind != AcDb::kHardOwnershipRef) continue;
        AcDbObject* sub = objOf(id);
        if (!sub || sub->isErased() || sub->ownerId() != src->objectId()) continue;
        AcDbObject* subClone = nullptr;
        Acad::ErrorStatus ss = type == AcDb::kWblockCloneFiler
                                   ? sub->wblockClone(clone, subClone, idMap, false)
                                   : sub->deepClone(clone, subClone, idMap, false);
        if (ss == Acad::eOk && subClone) subClone->close();
    }
    pClone = clone;
    return Acad::eOk;
}

// The table of dest that corresponds to the table owning a source record.
AcDbObjectId destTableOf(const AcDbDatabase* src, AcDbDatabase* dest, AcDbObjectId table) {
    if (table == src->blockTableId()) return dest->blockTableId();
    if (table == src->layerTableId()) return dest->layerTableId();
    if (table == src->textStyleTableId()) return dest->textStyleTableId();
    if (table == src->linetypeTableId()) return dest->linetypeTableId();
    if (table == src->viewTableId()) return dest->viewTableId();
    if (table == src->UCSTableId()) return dest->UCSTableId();
    if (table == src->viewportTableId()) return dest->viewportTableId();
    if (table == src->regAppTableId()) return dest->regAppTableId();
    if (table == src->dimStyleTableId()) return dest->dimStyleTableId();
    return AcDbObjectId();
}

// A record of the source named by a hard pointer: the record of that name in
// dest, or a clone of it there.
AcDbObjectId resolveRecord(AcDbObjectId srcId, AcDbDatabase* dest, AcDbIdMapping& idMap) {
    auto* rec = AcDbSymbolTableRecord::cast(objOf(srcId));
    if (!rec || rec->isErased()) return AcDbObjectId();
    AcDbObjectId tableId = destTableOf(srcId.database(), dest, rec->ownerId());
    auto* table = AcDbSymbolTable::cast(objOf(tableId));
    if (!table) return AcDbObjectId();
    DbInternalAccess access;
    AcDbObjectId existing;
    const bool anonymous = AcDbBlockTableRecord::cast(rec) && rec->name().size() > 1 &&
                           rec->name()[0] == L'*' && !static_cast<AcDbBlockTableRecord*>(rec)->isLayout();
    if (!anonymous && table->getAt(rec->name().c_str(), existing) == Acad::eOk) {
        idMap.assign(AcDbIdPair(srcId, existing, false, false, true));
        return existing;
    }
    AcDbObject* clone = nullptr;
    if (cloneInto(rec, table, idMap, false, AcDb::kWblockCloneFiler, clone) != Acad::eOk || !clone)
        return AcDbObjectId();
    AcDbObjectId id = clone->objectId();
    clone->close();
    return id;
}

// The application of extended data copied into another drawing: the record
// of that name there, brought along from the source, or made when the source
// lacks it (a drawing written without it), so that the copy's extended data
// names a known application.
void bringRegApp(const ACHAR* app, AcDbDatabase* orig, AcDbDatabase* dest, AcDbIdMapping& idMap) {
    auto* destTable = AcDbSymbolTable::cast(objOf(dest->regAppTableId()));
    if (!destTable || !app || !*app || destTable->has(app)) return;
    auto* srcTable = AcDbSymbolTable::cast(objOf(orig->regAppTableId()));
    AcDbObjectId srcId;
    if (srcTable && srcTable->getAt(app, srcId) == Acad::eOk && !resolveRecord(srcId, dest, idMap).isNull())
        return;
    auto* rec = new AcDbRegAppTableRecord;
    AcDbObjectId id;
    if (rec->setName(app) == Acad::eOk && destTable->add(id, rec) == Acad::eOk)
        rec->close();
    else
        delete rec;
}

// Whether the objects `ids` of `src`, cloned into dest, would make the block
// `target` of dest (or, while it does not exist yet, the block to be named
// `targetName`) reference itself: a block they name by a hard pointer (a
// reference's block, a dimension's picture), at any depth, is that block.
// A named block of another drawing stands for dest's block of its name, as
// the clone takes it (resolveRecord).
bool cloneReferencesBlock(const AcDbObjectIdArray& ids, AcDbDatabase* dest, AcDbObjectId target,
                          const std::wstring& targetName) {
    DbInternalAccess access;
    auto* table = AcDbBlockTable::cast(objOf(dest->blockTableId()));
    const std::wstring folded = dbFold(targetName);
    std::vector<AcDbObjectId> work(ids.begin(), ids.end());
    std::unordered_set<AcDbObjectId> blocks;
    std::vector<std::pair<AcDbObjectId, AcDb::ReferenceType>> refs;
    while (!work.empty()) {
        AcDbObject* obj = objOf(work.back());
        work.pop_back();
        if (!obj || obj->isErased()) continue;
        refs.clear();
        dbCollectIds(obj, refs);
        for (const auto& [id, kind] : refs) {
            auto* block = AcDbBlockTableRecord::cast(objOf(id));
            if (kind != AcDb::kHardPointerRef || !block || block->isLayout()) continue;
            AcDbObjectId inDest = id;
            const std::wstring& name = block->name();
            if (id.database() != dest && !name.empty() && name[0] != L'*') {
                if (!folded.empty() && dbFold(name) == folded) return true;
                AcDbObjectId named;
                if (table && table->getAt(name.c_str(), named) == Acad::eOk) inDest = named;
            }
            if (inDest == target) return true;
            if (!blocks.insert(inDest).second) continue;
            for (const AcDbObjectId& inner : liveEntities(inDest))
                work.push_back(inner);
        }
    }
    return false;
}

// The same for a clone into the block `owner` (nothing for any other owner).
bool cloneIntoOwnBlock(const AcDbObjectIdArray& ids, AcDbObject* owner) {
    auto* block = AcDbBlockTableRecord::cast(owner);
    if (!block || block->isLayout()) return false;
    return cloneReferencesBlock(ids, owner->database(), owner->objectId(), block->name());
}

} // namespace

Acad::ErrorStatus AcDbObject::deepClone(AcDbObject* pOwner, AcDbObject*& pClonedObject, AcDbIdMapping& idMap,
                                        Adesk::Boolean isPrimary) const {
    return cloneInto(this, pOwner, idMap, isPrimary, AcDb::kDeepCloneFiler, pClonedObject);
}

Acad::ErrorStatus AcDbObject::wblockClone(AcRxObject* pOwnerObject, AcDbObject*& pClonedObject,
                                          AcDbIdMapping& idMap, Adesk::Boolean isPrimary) const {
    // With a database as owner the object is a root object of that drawing:
    // it goes into its named-objects dictionary under the key it has here.
    if (auto* db = AcDbDatabase::cast(pOwnerObject))
        return cloneInto(this, objOf(db->namedObjectsDictionaryId()), idMap, isPrimary,
                         AcDb::kWblockCloneFiler, pClonedObject);
    return cloneInto(this, AcDbObject::cast(pOwnerObject), idMap, isPrimary, AcDb::kWblockCloneFiler,
                     pClonedObject);
}

Acad::ErrorStatus AcDbDatabase::translateIds(AcDbIdMapping& idMap) {
    AcDbDatabase* dest = nullptr;
    AcDbDatabase* orig = nullptr;
    idMap.destDb(dest);
    idMap.origDb(orig);
    if (!dest) dest = this;
    if (!orig) orig = this;
    const bool crossDb = dest != orig;
    DbInternalAccess access;
    // The map grows while records are brought along: walk it by index.
    for (int i = 0; i < idMap.numPairs(); ++i) {
        AcDbIdPair pair = idMap.pairAt(i);
        if (!pair.isCloned()) continue;
        AcDbObject* clone = objOf(pair.value());
        if (!clone) continue;
        std::vector<unsigned char> bytes;
        DbBinaryFiler out(AcDb::kIdXlateFiler, dest, &bytes);
        if (clone->dwgOutFields(&out) != Acad::eOk) continue;
        DbBinaryFiler in(AcDb::kIdXlateFiler, dest, std::span<const unsigned char>(bytes));
        in.mapId = [&](AcDbObjectId id, AcDb::ReferenceType kind) -> AcDbObjectId {
            if (id.isNull()) return id;
            AcDbIdPair p(id, AcDbObjectId(), false);
            if (idMap.compute(p)) return p.value();
            if (id.database() == dest) return id;
            if (!crossDb) return id;
            if (kind == AcDb::kHardPointerRef) return resolveRecord(id, dest, idMap);
            return AcDbObjectId();
        };
        clone->dwgInFields(&in);
        // Handles in extended data (1005) follow their objects too.
        if (AcDbObjectExtras* x = AcDbImpl::extrasOf(clone)) {
            // Texts are replaced below: the chain must be of separate items.
            if (x->xdataPacked) x->xdata = x->detachXData();
            for (resbuf* rb = x->xdata; rb; rb = rb->rbnext) {
                if (rb->restype != 1005 || !rb->resval.rstring) continue;
                AcDbObjectId srcId;
                if (orig->getAcDbObjectId(srcId, false, AcDbHandle(rb->resval.rstring)) != Acad::eOk)
                    continue;
                AcDbIdPair p(srcId, AcDbObjectId(), false);
                std::wstring text;
                if (idMap.compute(p) && !p.value().isNull())
                    text = p.value().handle().text();
                else if (crossDb)
                    text = L"0"; // names nothing in the other drawing
                else
                    continue;
                delete[] rb->resval.rstring;
                rb->resval.rstring = dbDupString(text);
            }
            if (crossDb)
                for (const resbuf* rb = x->xdata; rb; rb = rb->rbnext)
                    if (rb->restype == 1001) bringRegApp(rb->resval.rstring, orig, dest, idMap);
        }
    }
    return Acad::eOk;
}

namespace {
// A dimension copied from another drawing that was closed before its ids
// were translated (one inside a block definition brought along) has no
// picture yet: it is made now, from the ids of this drawing.
void remakeDimensionPictures(AcDbIdMapping& idMap) {
    for (int i = 0; i < idMap.numPairs(); ++i) {
        const AcDbIdPair& p = idMap.pairAt(i);
        if (!p.isCloned()) continue;
        AcDbObject* o = objOf(p.value());
        if (!AcDbDimension::cast(o) || o->openMode() != AcDb::kNotOpen || o->isErased()) continue;
        AcDbDimension* dim = nullptr;
        if (acdbOpenObject(dim, p.value(), AcDb::kForRead) != Acad::eOk) continue;
        if (dim->dimBlockId().isNull()) dim->upgradeOpen();
        dim->close();
    }
}

void closeClones(AcDbIdMapping& idMap) {
    for (int i = 0; i < idMap.numPairs(); ++i) {
        const AcDbIdPair& p = idMap.pairAt(i);
        if (!p.isCloned()) continue;
        if (AcDbObject* o = objOf(p.value()); o && o->isWriteEnabled() && o->isNewObject()) o->close();
    }
}

// What deep and wblock cloning share once the id map is set up: each object
// of origin cloned by clone(src, cloned), the reactors told, the ids
// translated in dest (unless deferred) and the clones closed.
template <class Clone>
Acad::ErrorStatus cloneObjects(const AcDbDatabase* origin, AcDbDatabase* dest,
                               const AcDbObjectIdArray& objectIds, AcDbIdMapping& idMap, bool deferXlation,
                               Clone clone) {
    for (AcRxEventReactor* r : dbEventReactors())
        r->beginDeepClone(dest, idMap);
    Acad::ErrorStatus es = Acad::eOk;
    for (const AcDbObjectId& id : objectIds) {
        AcDbObject* src = objOf(id);
        if (!src || id.database() != origin) {
            es = Acad::eWrongDatabase;
            continue;
        }
        AcDbObject* cloned = nullptr;
        Acad::ErrorStatus cs = clone(src, cloned);
        if (cs != Acad::eOk) es = cs;
    }
    Acad::ErrorStatus xs = Acad::eOk;
    for (AcRxEventReactor* r : dbEventReactors())
        r->beginDeepCloneXlation(idMap, &xs);
    if (!deferXlation) dest->translateIds(idMap);
    closeClones(idMap);
    if (!deferXlation && origin != dest) remakeDimensionPictures(idMap);
    for (AcRxEventReactor* r : dbEventReactors())
        r->endDeepClone(idMap);
    return es;
}
} // namespace

Acad::ErrorStatus AcDbDatabase::deepCloneObjects(const AcDbObjectIdArray& objectIds,
                                                 const AcDbObjectId& owner, AcDbIdMapping& idMap,
                                                 bool deferXlation) {
    AcDbObject* ownerObj = objOf(owner);
    if (!ownerObj || owner.database() != this) return Acad::eInvalidOwnerObject;
    // A block never comes to contain itself: refused before anything is made.
    if (cloneIntoOwnBlock(objectIds, ownerObj)) return Acad::eSelfReference;
    idMap.setDestDb(this);
    idMap.setOrigDb(this);
    return cloneObjects(
        this, this, objectIds, idMap, deferXlation,
        [&](AcDbObject* src, AcDbObject*& cloned) { return src->deepClone(ownerObj, cloned, idMap, true); });
}

Acad::ErrorStatus AcDbDatabase::wblockCloneObjects(const AcDbObjectIdArray& objectIds,
                                                   const AcDbObjectId& owner, AcDbIdMapping& idMap,
                                                   AcDb::DuplicateRecordCloning drc, bool deferXlation) {
    AcDbObject* ownerObj = objOf(owner);
    if (!ownerObj) return Acad::eInvalidOwnerObject;
    if (cloneIntoOwnBlock(objectIds, ownerObj)) return Acad::eSelfReference;
    AcDbDatabase* dest = owner.database();
    idMap.setDestDb(dest);
    idMap.setOrigDb(this);
    idMap.setDuplicateRecordCloning(drc);
    if (idMap.deepCloneContext() == AcDb::kDcCopy) idMap.setDeepCloneContext(AcDb::kDcWblkObjects);
    return cloneObjects(this, dest, objectIds, idMap, deferXlation,
                        [&](AcDbObject* src, AcDbObject*& cloned) {
                            return src->wblockClone(ownerObj, cloned, idMap, true);
                        });
}

Acad::ErrorStatus AcDbDatabase::wblock(AcDbDatabase*& pOutputDb, const AcDbObjectIdArray& outObjIds,
                                       const AcGePoint3d& basePoint) {
    pOutputDb = nullptr;
    // The notice comes first, so that reactors can stand aside for the whole
    // operation; endWblock or abortWblock closes it.
    for (AcRxEventReactor* r : dbEventReactors())
        r->wblockNotice(this);
    auto* out = new AcDbDatabase(true);
    const AcGePoint3d* base = &basePoint;
    for (AcRxEventReactor* r : dbEventReactors())
        r->beginWblock(out, this, base);
    AcDbIdMapping map;
    map.setDeepCloneContext(AcDb::kDcWblock);
    out->disableUndoRecording(true);
    Acad::ErrorStatus es = wblockCloneObjects(outObjIds, out->modelSpaceId(), map, AcDb::kDrcIgnore);
    out->setInsbase(basePoint);
    out->disableUndoRecording(false);
    if (es != Acad::eOk) {
        for (AcRxEventReactor* r : dbEventReactors())
            r->abortWblock(out);
        delete out;
        return es;
    }
    for (AcRxEventReactor* r : dbEventReactors())
        r->endWblock(out);
    pOutputDb = out;
    return Acad::eOk;
}

Acad::ErrorStatus AcDbDatabase::wblock(AcDbDatabase*& pOutputDb, AcDbObjectId blockId) {
    pOutputDb = nullptr;
    auto* btr = AcDbBlockTableRecord::cast(objOf(blockId));
    if (!btr || blockId.database() != this) return Acad::eInvalidBlockTableRecord;
    return wblock(pOutputDb, liveEntities(blockId), btr->origin());
}

Acad::ErrorStatus AcDbDatabase::wblock(AcDbDatabase*& pOutputDb) {
    pOutputDb = nullptr;
    for (AcRxEventReactor* r : dbEventReactors())
        r->wblockNotice(this);
    auto* out = new AcDbDatabase(false);
    std::vector<unsigned char> bytes;
    Acad::ErrorStatus es = cvdb::writeDwgBytes(this, bytes);
    if (es == Acad::eOk) es = cvdb::readDwgBytes(out, bytes);
    if (es != Acad::eOk) {
        for (AcRxEventReactor* r : dbEventReactors())
            r->abortWblock(out);
        delete out;
        return es;
    }
    for (AcRxEventReactor* r : dbEventReactors())
        r->endWblock(out);
    pOutputDb = out;
    return Acad::eOk;
}

Acad::ErrorStatus AcDbDatabase::insert(AcDbObjectId& blockId, const ACHAR* pBlockName, AcDbDatabase* pDb,
                                       bool) {
    blockId.setNull();
    if (!pDb || pDb == this) return Acad::eInvalidInput;
    auto* table = AcDbBlockTable::cast(objOf(blockTableId()));
    if (!table) return Acad::eNoDatabase;
    // A drawing that holds a block of the new block's name would make it
    // contain itself: refused with the drawing unchanged.
    if (pBlockName &&
        cloneReferencesBlock(liveEntities(pDb->modelSpaceId()), this, AcDbObjectId(), pBlockName))
        return Acad::eSelfReference;
    for (AcRxEventReactor* r : dbEventReactors())
        r->beginInsert(this, pBlockName, pDb);
    auto* rec = new AcDbBlockTableRecord;
    Acad::ErrorStatus es = rec->setName(pBlockName);
    if (es == Acad::eOk) {
        DbInternalAccess access;
        rec->setOrigin(pDb->insbase());
        es = table->add(blockId, rec);
    }
    if (es != Acad::eOk) {
        delete rec;
        for (AcRxEventReactor* r : dbEventReactors())
            r->abortInsert(this);
        return es;
    }
    AcDbIdMapping map;
    map.setDeepCloneContext(AcDb::kDcInsert);
    es = pDb->wblockCloneObjects(liveEntities(pDb->modelSpaceId()), blockId, map, AcDb::kDrcIgnore);
    rec->close();
    for (AcRxEventReactor* r : dbEventReactors())
        r->otherInsert(this, map, pDb);
    for (AcRxEventReactor* r : dbEventReactors())
        r->endInsert(this);
    return es;
}

Acad::ErrorStatus acdbAttachXref(AcDbDatabase* pHostDb, const ACHAR* pFilename, const ACHAR* pBlockName,
                                 AcDbObjectId& xrefBlkId) {
    xrefBlkId.setNull();
    if (!pHostDb || !pFilename || !*pFilename || !pBlockName) return Acad::eInvalidInput;
    auto* table = AcDbBlockTable::cast(objOf(pHostDb->blockTableId()));
    if (!table) return Acad::eNoDatabase;
    {
        DbInternalAccess access;
        if (table->has(pBlockName)) return Acad::eDuplicateRecordName;
    }
    std::error_code ec;
    if (!std::filesystem::is_regular_file(win::MapPath(pFilename), ec)) return Acad::eFileNotFound;
    AcDbDatabase source(false, true);
    if (Acad::ErrorStatus es = source.readDwgFile(pFilename); es != Acad::eOk) return es;
    if (cloneReferencesBlock(liveEntities(source.modelSpaceId()), pHostDb, AcDbObjectId(), pBlockName))
        return Acad::eSelfReference;
    auto* rec = new AcDbBlockTableRecord;
    Acad::ErrorStatus es = rec->setName(pBlockName);
    AcDbObjectId blockId;
    if (es == Acad::eOk) {
        DbInternalAccess access;
        rec->setOrigin(source.insbase());
        rec->setPathName(pFilename);
        es = table->add(blockId, rec);
    }
    if (es != Acad::eOk) {
        delete rec;
        return es;
    }
    AcDbIdMapping map;
    map.setDeepCloneContext(AcDb::kDcXrefInsert);
    es = source.wblockCloneObjects(liveEntities(source.modelSpaceId()), blockId, map, AcDb::kDrcIgnore);
    rec->close();
    if (es != Acad::eOk) {
        AcDbBlockTableRecord* open = nullptr;
        if (acdbOpenObject(open, blockId, AcDb::kForWrite) == Acad::eOk) {
            open->erase();
            open->close();
        }
        return es;
    }
    xrefBlkId = blockId;
    return Acad::eOk;
}

Acad::ErrorStatus AcDbDatabase::insert(const AcGeMatrix3d& xform, AcDbDatabase* pDb, bool) {
    if (!pDb || pDb == this) return Acad::eInvalidInput;
    for (AcRxEventReactor* r : dbEventReactors())
        r->beginInsert(this, L"", pDb);
    AcDbIdMapping map;
    map.setDeepCloneContext(AcDb::kDcInsert);
    Acad::ErrorStatus es =
        pDb->wblockCloneObjects(liveEntities(pDb->modelSpaceId()), modelSpaceId(), map, AcDb::kDrcIgnore);
    if (!xform.isEqualTo(AcGeMatrix3d::kIdentity)) {
        DbInternalAccess access;
        for (int i = 0; i < map.numPairs(); ++i) {
            const AcDbIdPair& p = map.pairAt(i);
            if (!p.isPrimary() || !p.isCloned()) continue;
            auto* e = AcDbEntity::cast(objOf(p.value()));
            if (!e) continue;
            // The drawing is laid into this one's frame: a dimension's text
            // reads along the direction it read along there.
            cvdb::transformIntoFrame(e, xform);
            // A dimension shows itself through its block, made where its
            // clone arrived: remade where it now lies (no close remakes it
            // here, and the file would keep the picture at the source's place).
            if (auto* dim = AcDbDimension::cast(e); dim && !e->isErased()) dim->recomputeDimBlock();
        }
    }
    for (AcRxEventReactor* r : dbEventReactors())
        r->otherInsert(this, map, pDb);
    for (AcRxEventReactor* r : dbEventReactors())
        r->endInsert(this);
    return es;
}
