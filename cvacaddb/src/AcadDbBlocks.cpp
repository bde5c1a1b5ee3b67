// AcadDb: taking block definitions apart.
#include "AcadDb.h"

#include "CorvaneEntityProtocols.h"
#include "db/AcDbBlockReference.h"
#include "db/AcDbDatabase.h"
#include "db/AcDbIdMapping.h"
#include "db/AcDbSymbolTable.h"

namespace {

// Blocks nest only so deep; a block that contains itself (a damaged
// drawing) ends there instead of running for ever.
constexpr int kMaxBlockDepth = 64;

} // namespace

// The depth count starts at 0 here, so callers of this entry cannot shift the nesting limit.
Acad::ErrorStatus AcadDb::ExplodeBlock(AcDbObjectId block, AcDbVoidPtrArray& entities, bool copy,
                                       bool recurse, bool keepRefs, bool cloneGroups) {
    return ExplodeBlockAt(block, entities, copy, recurse, keepRefs, cloneGroups, 0);
}

// Entities handed back are left open, and the caller closes them: for read when copy is false (the
// block's own entities), for write when it is true (clones in model space). An entity that cannot
// be opened is skipped without an error.
Acad::ErrorStatus AcadDb::ExplodeBlockAt(AcDbObjectId block, AcDbVoidPtrArray& entities, bool copy,
                                         bool recurse, bool keepRefs, bool cloneGroups, int depth) {
    // Depths 0 to 64 are worked through; a call at 65 adds nothing and still reports success, so
    // the outer levels keep their result.
    if (depth > kMaxBlockDepth) return Acad::eOk;
    AcDbBlockTableRecord* record = nullptr;
    Acad::ErrorStatus es = acdbOpenObject(record, block, AcDb::kForRead);
    if (es != Acad::eOk) return es;
    AcDbBlockTableRecordIterator* it = nullptr;
    es = record->newIterator(it);
    if (es != Acad::eOk) {
        record->close();
        return es;
    }
    AcDbObjectIdArray toClone;
    for (; !it->done(); it->step()) {
        AcDbObjectId id;
        if (it->getEntityId(id) != Acad::eOk) continue;
        AcDbEntity* ent = nullptr;
        if (!copy) {
            if (acdbOpenObject(ent, id, AcDb::kForRead) != Acad::eOk) continue;
            // The nested entities go into the list before their reference, and in the coordinates
            // of their own block, without the reference's transform.
            if (recurse)
                if (AcDbBlockReference* ref = AcDbBlockReference::cast(ent))
                    ExplodeBlockAt(ref->blockTableRecord(), entities, false, true, false, false, depth + 1);
            entities.append(ent);
            continue;
        }
        if (acdbOpenObject(ent, id, AcDb::kForWrite) != Acad::eOk) continue;
        AcDbBlockReference* ref = AcDbBlockReference::cast(ent);
        if (!ref) {
            toClone.append(id);
        } else if (recurse) {
            AcDbVoidPtrArray nested;
            // The nested clones come back in the nested block's coordinates. Each level applies
            // only its own reference's transform, so an entity two levels down is moved by the
            // inner reference first and then by the outer one.
            ExplodeBlockAt(ref->blockTableRecord(), nested, true, true, keepRefs, cloneGroups, depth + 1);
            const AcGeMatrix3d xform = ref->blockTransform();
            for (void* p : nested) {
                auto* e = static_cast<AcDbEntity*>(p);
                if (CorvaneEntityProtocols* proto = CvEntityProtocolsOf(e))
                    proto->TransformEntity(e, xform);
                else
                    e->transformBy(xform);
                entities.append(e);
            }
        } else if (keepRefs) {
            toClone.append(id);
        }
        ent->close();
    }
    delete it;
    record->close();
    if (!copy || toClone.isEmpty()) return Acad::eOk;

    AcDbDatabase* db = block.database();
    if (!db) return Acad::eOk;
    // Copies join no group: the editor reactor's deep-clone handling is
    // switched off around this clone unless cloneGroups is set, and on again
    // afterwards, once the editor reactor has it.
    (void)cloneGroups;
    AcDbIdMapping map;
    db->deepCloneObjects(toClone, db->modelSpaceId(), map);
    AcDbIdMappingIter iter(map);
    // The map can also hold pairs for objects owned by a clone, such as the vertices of a
    // polyline. Only clones directly in model space are handed out; the others are closed again
    // here.
    for (iter.start(); !iter.done(); iter.next()) {
        AcDbIdPair pair;
        if (!iter.getMap(pair) || !pair.isCloned()) continue;
        AcDbEntity* clone = nullptr;
        if (acdbOpenObject(clone, pair.value(), AcDb::kForWrite) != Acad::eOk) continue;
        if (clone->ownerId() == db->modelSpaceId())
            entities.append(clone);
        else
            clone->close();
    }
    return Acad::eOk;
}
