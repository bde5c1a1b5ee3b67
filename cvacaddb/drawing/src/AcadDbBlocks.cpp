// AcadDb: block definitions (generated names, making, replacing, writing to
// files, taking apart) and attributes, and the dummy blocks that carry group
// attributes.
#include <cmath>
#include <cwchar>
#include <memory>

#include "cvacaddb/AcadDb.h"
#include "cvacaddb/CorvaneEntityProtocols.h"
#include "cvacaddb/SessionModes.h"
#include "db/AcDbArc.h"
#include "db/AcDbAttribute.h"
#include "db/AcDbAttributeDefinition.h"
#include "db/AcDbCircle.h"
#include "db/AcDbBlockReference.h"
#include "db/AcDbDatabase.h"
#include "db/AcDbDimension.h"
#include "db/AcDbIdMapping.h"
#include "db/AcDbLine.h"
#include "db/AcDbPoint.h"
#include "db/AcDbSymbolTable.h"
#include "ed/AcApDocManager.h"
#include "ed/AcRxApp.h"
#include "ed/aced.h"
#include "win/WinCrt.h"
#include "win/WinProcess.h"

namespace {

// Blocks nest only so deep; a block that contains itself (a damaged
// drawing) ends there instead of running for ever.
constexpr int kMaxBlockDepth = 64;

// GetValidBlockName compares exactly four characters with this prefix, so another length means
// changing that count and the lead below as well.
constexpr const ACHAR* kGeneratedPrefix = L"$CVB";
// "$CVB" and six digits lead every generated name.
constexpr size_t kGeneratedLead = 10;
// A base name is cut so that the longest generated name fits the buffer.
constexpr size_t kMaxBaseName = 245;
// The highest number that "%06d" prints in six digits; past it the counter starts again at 1.
constexpr Adesk::Int32 kMaxBlockNumber = 999999;
constexpr const ACHAR* kSharedDummyBlock = L"CV_GRPBLK";
// A stem, not a whole name: GetDummyBlockId has a number put behind it, and IsDummyBlockName
// matches it as a prefix.
constexpr const ACHAR* kGroupDummyBlock = L"CV_GRPATTBLK";
constexpr const ACHAR* kDefpointsLayer = L"DEFPOINTS";

// The drawing file the preview application is asked for.
using MakeDrawingPreview = Acad::ErrorStatus (*)(AcDbDatabase*, const void*);

} // namespace

// With `copy` false the array receives the block's own entities, open for read; with `copy` true
// it receives clones in model space, open for write. Either way the caller has to close them.
// Depth counting starts here at 0.
Acad::ErrorStatus AcadDb::ExplodeBlock(AcDbObjectId block, AcDbVoidPtrArray& entities, bool copy,
                                       bool recurse, bool keepRefs, bool cloneGroups) {
    return ExplodeBlockAt(block, entities, copy, recurse, keepRefs, cloneGroups, 0);
}

// Transforms one entity that is open for write. A dimension needs more than that: its horizontal
// rotation is an angle, so the direction it stands for is computed beforehand, carried through the
// transform, and turned back into an angle against the new normal.
Acad::ErrorStatus AcadDb::PlaceBlockCopy(AcDbEntity* ent, const AcGeMatrix3d& xform) {
    if (!ent) return Acad::eNullEntityPointer;
    AcDbDimension* dim = AcDbDimension::cast(ent);
    AcGeVector3d horizontal;
    if (dim) {
        const AcGeVector3d normal = dim->normal();
        // The rotation is applied with a minus sign here, and the angle measured after the
        // transform is therefore subtracted from a full turn.
        horizontal = xform * normal.perpVector().rotateBy(-dim->horizontalRotation(), normal);
    }
    CorvaneEntityProtocols* proto = CvEntityProtocolsOf(ent);
    const Acad::ErrorStatus es = proto ? proto->TransformEntity(ent, xform) : ent->transformBy(xform);
    // The vector is also of zero length when the transform flattens the direction away; no angle
    // can be measured then, and the old rotation stays.
    if (es != Acad::eOk || !dim || horizontal.isZeroLength()) return es;
    const AcGeVector3d normal = dim->normal();
    // For a normal along Z, a rotation of 0 and a transform turning by 90 degrees, the direction
    // goes from X to Y. The angle is a quarter turn, and the rotation becomes 270 degrees, which
    // the minus sign above reads as Y again.
    const double a = normal.perpVector().angleTo(horizontal, normal);
    // Angles within 1e-12 of nothing or of a full turn, and those that are not finite, become
    // exactly 0, so rounding can't yield a rotation of almost a full turn.
    const double rotation =
        std::isfinite(a) && a > 1e-12 && a < AcGe::kTwoPi - 1e-12 ? AcGe::kTwoPi - a : 0.0;
    if (std::fabs(rotation - dim->horizontalRotation()) > 1e-12) return dim->setHorizontalRotation(rotation);
    return Acad::eOk;
}

// Takes back a copy that is open for write, and closes it. A dimension draws itself through a
// block of its own, which has to go as well.
void AcadDb::DiscardBlockCopy(AcDbEntity* copy) {
    if (!copy) return;
    AcDbObjectId picture;
    // Read while the copy is still open; after the close the pointer must not be used.
    if (AcDbDimension* dim = AcDbDimension::cast(copy)) picture = dim->dimBlockId();
    copy->erase();
    copy->close();
    AcDbBlockTableRecord* block = nullptr;
    if (picture.isNull() || acdbOpenObject(block, picture, AcDb::kForWrite) != Acad::eOk) return;
    // Only an anonymous picture block is erased; a named one may serve others and stays.
    if (block->isAnonymous()) {
        // Its pieces go with it: left alone they would stay in the drawing,
        // owned by a block that is gone, and be saved with every pick.
        AcDbBlockTableRecordIterator* it = nullptr;
        if (block->newIterator(it) == Acad::eOk) {
            for (; !it->done(); it->step()) {
                AcDbObjectId id;
                AcDbEntity* piece = nullptr;
                if (it->getEntityId(id) != Acad::eOk || OpenEntityPastLock(piece, id) != Acad::eOk) continue;
                piece->erase();
                piece->close();
            }
            delete it;
        }
        block->erase();
    }
    block->close();
}

// One level of the walk. Failures to open a single entity skip that entity; only a failure to open
// or iterate the block itself is returned, and the nested calls' results are not looked at.
Acad::ErrorStatus AcadDb::ExplodeBlockAt(AcDbObjectId block, AcDbVoidPtrArray& entities, bool copy,
                                         bool recurse, bool keepRefs, bool cloneGroups, int depth) {
    // Reaching the limit counts as success, so what was gathered up to that depth is kept.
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
    // Plain entities are gathered first and cloned in one go after the walk, so that one id
    // mapping covers them all.
    AcDbObjectIdArray toClone;
    for (; !it->done(); it->step()) {
        AcDbObjectId id;
        if (it->getEntityId(id) != Acad::eOk) continue;
        AcDbEntity* ent = nullptr;
        if (!copy) {
            if (acdbOpenObject(ent, id, AcDb::kForRead) != Acad::eOk) continue;
            // The nested entities land in the array before the reference that holds them. They
            // stay in the coordinates of their own block, since nothing is transformed in this
            // mode, and a block inserted twice lists its entities twice.
            if (recurse)
                if (AcDbBlockReference* ref = AcDbBlockReference::cast(ent))
                    ExplodeBlockAt(ref->blockTableRecord(), entities, false, true, false, false, depth + 1);
            // Left open on purpose: the array hands the open pointer to the caller.
            entities.append(ent);
            continue;
        }
        // An entity that can't be opened for write, such as one on a locked layer, is left out of
        // the copy.
        if (acdbOpenObject(ent, id, AcDb::kForWrite) != Acad::eOk) continue;
        AcDbBlockReference* ref = AcDbBlockReference::cast(ent);
        if (!ref) {
            toClone.append(id);
        } else if (recurse) {
            AcDbVoidPtrArray nested;
            // Copies come back in the coordinates of the nested block and are placed by this
            // reference. Each level adds its own transform on the way out: a point (1,0) in a
            // block inserted at (10,0) becomes (11,0), and if that block is inserted at (0,5),
            // (11,5).
            ExplodeBlockAt(ref->blockTableRecord(), nested, true, true, keepRefs, cloneGroups, depth + 1);
            const AcGeMatrix3d xform = ref->blockTransform();
            for (void* p : nested) {
                auto* e = static_cast<AcDbEntity*>(p);
                PlaceBlockCopy(e, xform);
                entities.append(e);
            }
        } else if (keepRefs) {
            toClone.append(id);
        }
        // Closed before the cloning below, which has to open the sources itself.
        ent->close();
    }
    delete it;
    record->close();
    if (!copy || toClone.isEmpty()) return Acad::eOk;

    AcDbDatabase* db = block.database();
    if (!db) return Acad::eOk;
    // Copies join no group unless asked: the editor reactor stands aside.
    EditorModes& modes = TheSessionModes().editor;
    if (!cloneGroups) modes.deepCloneOn = false;
    AcDbIdMapping map;
    // The clones go to model space whichever block they came from, with their coordinates
    // unchanged; the calling level places them.
    db->deepCloneObjects(toClone, db->modelSpaceId(), map);
    modes.deepCloneOn = true;
    AcDbIdMappingIter iter(map);
    for (iter.start(); !iter.done(); iter.next()) {
        AcDbIdPair pair;
        // The map can also hold pairs that were only translated, not cloned; those are existing
        // objects and must not be returned as copies.
        if (!iter.getMap(pair) || !pair.isCloned()) continue;
        AcDbEntity* clone = nullptr;
        if (acdbOpenObject(clone, pair.value(), AcDb::kForWrite) != Acad::eOk) continue;
        // Without the editor reactor a copy keeps its source's persistent
        // reactors as they are: the source's dimension links and group
        // records would take it for the source (its erasure marking the
        // source's links erased, its unerasure by U listing it in the group).
        // A copy nobody asked to join anything leaves them.
        if (!cloneGroups)
            for (const AcDbObjectId& reactor : clone->getPersistentReactors())
                clone->removePersistentReactor(reactor);
        // Cloning can bring along objects owned by the copies. Only those directly in model space
        // are handed over open; the others are closed here.
        if (clone->ownerId() == db->modelSpaceId())
            entities.append(clone);
        else
            clone->close();
    }
    return Acad::eOk;
}

// ---------------------------------------------------------------- names and blocks

void AcadDb::GetValidBlockName(ACHAR* name, int generate) {
    // The buffer is both input and output: it holds the base name on entry and must have room for
    // kBlockNameLength characters. Both forms of name put a number to the base and try again while
    // the table knows the name.
    if (!name) return;
    AcDbBlockTable* table = nullptr;
    if (!m_database || m_database->getBlockTable(table, AcDb::kForRead) != Acad::eOk) table = nullptr;
    // Copied out before the loop writes over the buffer.
    std::wstring base(name, wcsnlen(name, kBlockNameLength - 1));
    // A name generated earlier loses its lead first, so repeated use doesn't stack prefixes: with
    // the counter at 13, "$CVB000012Door" gives "Door" and then "$CVB000013Door".
    if (base.compare(0, 4, kGeneratedPrefix) == 0)
        base = base.size() > kGeneratedLead ? base.substr(kGeneratedLead) : std::wstring();
    if (base.size() > kMaxBaseName) base.resize(kMaxBaseName);
    // Every number once at most: a table that holds them all keeps the last
    // name, which the table then refuses as taken.
    for (Adesk::Int32 tries = 0; tries < kMaxBlockNumber; ++tries) {
        Adesk::Int32 number = m_blockNameCounter;
        if (number > kMaxBlockNumber || number < 1) number = 1;
        // Advanced before the name is tested, so a taken number is not tried again at once and the
        // next call goes on from here.
        m_blockNameCounter = number + 1;
        if (generate)
            std::swprintf(name, kBlockNameLength, L"%ls%06d%ls", kGeneratedPrefix, number, base.c_str());
        else
            std::swprintf(name, kBlockNameLength, L"%ls%d", base.c_str(), number);
        // Erased blocks don't count as taken. Without a table nothing can be tested, and the first
        // candidate is accepted.
        AcDbObjectId taken;
        if (!table || table->getAt(name, taken, false) != Acad::eOk) break;
    }
    if (table) table->close();
}

// On success the new block is returned open, already in the table, and the caller closes it. On
// failure the pointer is null. Without a name one is generated.
Acad::ErrorStatus AcadDb::CreateBlock(AcDbBlockTableRecord*& block, AcGePoint3d base, const ACHAR* name) {
    block = nullptr;
    if (!m_database) return kNoDatabase;
    ACHAR generated[kBlockNameLength] = {};
    if (!name) {
        GetValidBlockName(generated, 1);
        name = generated;
    }
    // GetValidBlockName has closed the table again by now; its read open would otherwise stand in
    // the way of this one for write.
    AcDbBlockTable* table = nullptr;
    Acad::ErrorStatus es = m_database->getBlockTable(table, AcDb::kForWrite);
    if (es != Acad::eOk) return es;
    auto* record = new AcDbBlockTableRecord;
    es = record->setName(name);
    if (es == Acad::eOk) es = record->setOrigin(base);
    if (es == Acad::eOk) es = table->add(record);
    table->close();
    if (es != Acad::eOk) {
        // The table did not take the record, so nobody else owns it.
        delete record;
        return es;
    }
    block = record;
    return Acad::eOk;
}

Acad::ErrorStatus AcadDb::CreateBlock(AcDbBlockTableRecord*& block, AcGePoint3d base) {
    return CreateBlock(block, base, nullptr);
}

// The variant for callers that need only the id: the block is closed before returning, and the id
// is null after a failure.
Acad::ErrorStatus AcadDb::CreateBlock(AcDbObjectId& id, AcGePoint3d base, const ACHAR* name) {
    id.setNull();
    AcDbBlockTableRecord* block = nullptr;
    const Acad::ErrorStatus es = CreateBlock(block, base, name);
    if (es != Acad::eOk) return es;
    id = block->objectId();
    block->close();
    return Acad::eOk;
}

Acad::ErrorStatus AcadDb::CreateBlock(AcDbObjectId& id, AcGePoint3d base) {
    return CreateBlock(id, base, nullptr);
}

// Erased blocks count as absent. `id` is written only when the block is found, so a caller's
// earlier value survives a miss.
bool AcadDb::BlockExists(const ACHAR* name, AcDbObjectId& id) {
    if (!name || !m_database) return false;
    AcDbBlockTable* table = nullptr;
    if (m_database->getBlockTable(table, AcDb::kForRead) != Acad::eOk) return false;
    AcDbObjectId found;
    const bool there = table->getAt(name, found, false) == Acad::eOk;
    table->close();
    if (there) id = found;
    return there;
}

// Empties an existing block instead of making another, so its id stays the same and references to
// it show whatever is put in next. The block comes back empty and with its origin at zero.
Acad::ErrorStatus AcadDb::ReplaceBlock(AcDbObjectId& id, const ACHAR* name) {
    if (!m_database) return kNoDatabase;
    AcDbBlockTable* table = nullptr;
    Acad::ErrorStatus es = m_database->getBlockTable(table, AcDb::kForWrite);
    if (es != Acad::eOk) return es;
    AcDbObjectId recordId;
    AcDbBlockTableRecord* record = nullptr;
    // The lookup includes erased blocks, because an erased one of that name is brought back and
    // reused. A null name falls through to CreateBlock, which generates one.
    if (!name || table->getAt(name, recordId, true) != Acad::eOk ||
        acdbOpenObject(record, recordId, AcDb::kForWrite, true) != Acad::eOk) {
        // CreateBlock opens the table for write itself, so it has to be closed first.
        table->close();
        return CreateBlock(id, AcGePoint3d::kOrigin, name);
    }
    // The block must be live again before its contents are walked and changed.
    if (record->isErased()) record->erase(false);
    AcDbBlockTableRecordIterator* it = nullptr;
    es = record->newIterator(it);
    if (es == Acad::eOk) {
        for (; !it->done(); it->step()) {
            AcDbEntity* ent = nullptr;
            if (it->getEntity(ent, AcDb::kForWrite) != Acad::eOk) continue;
            ent->erase();
            ent->close();
        }
        delete it;
    }
    record->setOrigin(AcGePoint3d::kOrigin);
    id = recordId;
    record->close();
    table->close();
    return es;
}

// Copies the entities into a new database, moves them into the UCS if asked, and saves that
// database to the file. The source drawing keeps its entities where they are.
Acad::ErrorStatus AcadDb::WblockWithPreview(const AcDbObjectIdArray& ids, AcGePoint3d base, const ACHAR* file,
                                            bool inUcs) {
    if (!file || !*file) return Acad::eNoFileName;
    AcApDocument* doc = acDocManager ? acDocManager->curDocument() : nullptr;
    // The current document's database goes before the one this object works on, which serves only
    // when there is no document.
    AcDbDatabase* source = doc && doc->database() ? doc->database() : m_database;
    if (!source) return kNoDatabase;
    AcDbDatabase* made = nullptr;
    Acad::ErrorStatus es = source->wblock(made, ids, base);
    // Owns the new database from here on, so that each return below frees it.
    std::unique_ptr<AcDbDatabase> written(made);
    if (es != Acad::eOk) return es;
    if (!written) return Acad::eNullObjectPointer;
    if (inUcs) {
        // The entities and the base point taken from the world into the UCS's
        // frame, so that the drawing holds them as they were seen in the UCS.
        const AcGeVector3d x = source->ucsxdir(), y = source->ucsydir();
        // The third axis is computed, as the database holds only two. With a UCS at (100,50,0) and
        // world directions, a base point of (110,50,0) becomes (10,0,0).
        const AcGeMatrix3d toUcs =
            AcGeMatrix3d::alignCoordSys(source->ucsorg(), x, y, x.crossProduct(y), AcGePoint3d::kOrigin,
                                        AcGeVector3d::kXAxis, AcGeVector3d::kYAxis, AcGeVector3d::kZAxis);
        AcDbBlockTableRecord* space = nullptr;
        es = acdbOpenObject(space, written->modelSpaceId(), AcDb::kForRead);
        if (es != Acad::eOk) return es;
        AcDbBlockTableRecordIterator* it = nullptr;
        es = space->newIterator(it);
        for (; es == Acad::eOk && !it->done(); it->step()) {
            AcDbEntity* ent = nullptr;
            if (it->getEntity(ent, AcDb::kForWrite) != Acad::eOk) continue;
            // The first entity that can't be transformed ends the loop, and no file is written:
            // half the drawing would otherwise be in the wrong frame.
            es = ent->transformBy(toUcs);
            ent->close();
        }
        delete it;
        space->close();
        if (es != Acad::eOk) return es;
        // The base point goes through the same transform as the entities, so it keeps its place
        // among them.
        written->setInsbase(toUcs * base);
    }

    auto save = [&] { return written->saveAs(file, true, AcDb::kDHL_1032, nullptr); };
    // Without the host's block application the drawing is written without a
    // preview rather than not at all.
    if (!acrxLoadApp(L"AcadBlock")) return save();
    HMODULE lib = LoadLibraryW(L"acblock.arx");
    auto makePreview =
        lib ? reinterpret_cast<MakeDrawingPreview>(GetProcAddress(lib, "acdbMakeDrawingPreview")) : nullptr;
    // A missing library or function counts as success, and the file is saved without a preview. A
    // preview function that reports an error prevents the saving.
    es = makePreview ? makePreview(written.get(), nullptr) : Acad::eOk;
    if (es == Acad::eOk) es = save();
    // Released only after the last call through the pointer into the library; the application
    // loaded above is then unloaded in turn.
    if (lib) FreeLibrary(lib);
    acrxUnloadApp(L"AcadBlock");
    return es;
}

// `kindSum` is added to and not reset, so the caller sets its starting value. `direction` has a
// meaning only when 1 is returned.
int AcadDb::GetBlockDirection(AcDbObjectId block, AcGeVector3d& direction, int& kindSum) {
    return BlockDirectionAt(block, direction, kindSum, 0);
}

// Searches depth first for the first line or arc and returns its direction in the coordinates of
// the given block, adding up a weight for each thing met on the way.
int AcadDb::BlockDirectionAt(AcDbObjectId block, AcGeVector3d& direction, int& kindSum, int depth) {
    // Each block entered adds 1. A block with a circle followed by a line gives 1 + 7 + 3 = 11;
    // one holding just a reference to a block with a line gives 1 + 1 + 3 = 5.
    kindSum += 1;
    if (depth > kMaxBlockDepth) return 0;
    AcDbBlockTableRecord* record = nullptr;
    if (acdbOpenObject(record, block, AcDb::kForRead) != Acad::eOk) return 0;
    AcDbBlockTableRecordIterator* it = nullptr;
    int found = 0;
    if (record->newIterator(it) == Acad::eOk) {
        // The walk stops at the first hit, so the sum depends on the order of the entities: what
        // follows the line or arc is not counted.
        for (; !found && !it->done(); it->step()) {
            AcDbEntity* ent = nullptr;
            if (it->getEntity(ent, AcDb::kForRead) != Acad::eOk) continue;
            if (auto* ref = AcDbBlockReference::cast(ent)) {
                if (BlockDirectionAt(ref->blockTableRecord(), direction, kindSum, depth + 1)) {
                    // Brings the vector from the nested block out into this one. Being a
                    // direction, it is turned and scaled but not shifted.
                    direction.transformBy(ref->blockTransform());
                    found = 1;
                }
            } else if (auto* line = AcDbLine::cast(ent)) {
                kindSum += 3;
                // Runs from start to end and keeps the line's length; it is not made a unit
                // vector.
                direction = line->endPoint() - line->startPoint();
                found = 1;
            } else if (auto* arc = AcDbArc::cast(ent)) {
                kindSum += 5;
                // An arc gives the unit vector at its start angle, measured from X about Z: 90
                // degrees gives (0,1,0).
                direction = AcGeVector3d::kXAxis;
                direction.rotateBy(arc->startAngle(), AcGeVector3d::kZAxis);
                found = 1;
            } else if (ent->isKindOf(AcDbCircle::desc())) {
                // A circle has no direction of its own; it only adds to the sum and the search
                // goes on.
                kindSum += 7;
            } else {
                kindSum += 1;
            }
            ent->close();
        }
        delete it;
    }
    record->close();
    return found;
}

// ---------------------------------------------------------------- attributes

bool AcadDb::BlockRefHasAttributes(AcDbObjectId refId) {
    // One attribute that opens is enough. Erased attributes fail to open here and so don't count.
    AcDbBlockReference* ref = nullptr;
    if (acdbOpenObject(ref, refId, AcDb::kForRead) != Acad::eOk) return false;
    bool any = false;
    std::unique_ptr<AcDbObjectIterator> it(ref->attributeIterator());
    for (it->start(); !any && !it->done(); it->step()) {
        AcDbAttribute* att = nullptr;
        if (acdbOpenObject(att, it->objectId(), AcDb::kForRead) != Acad::eOk) continue;
        any = true;
        att->close();
    }
    ref->close();
    return any;
}

// Exchanges the block's attribute definitions for transformed copies of the given ones. The old
// ones are erased first, so the given ids must belong to definitions outside this block: its own
// would no longer open in the second loop.
Acad::ErrorStatus AcadDb::CloneAttributeDefinitions(AcDbObjectIdArray definitions, AcDbObjectId block,
                                                    AcGeMatrix3d& xform) {
    AcDbBlockTableRecord* record = nullptr;
    Acad::ErrorStatus es = acdbOpenObject(record, block, AcDb::kForWrite);
    if (es != Acad::eOk) return es;
    AcDbBlockTableRecordIterator* it = nullptr;
    es = record->newIterator(it);
    if (es == Acad::eOk) {
        for (; !it->done(); it->step()) {
            AcDbEntity* ent = nullptr;
            if (it->getEntity(ent, AcDb::kForRead) != Acad::eOk) continue;
            // Opened for read and upgraded only for attribute definitions, so the block's other
            // entities are not touched.
            if (AcDbAttributeDefinition::cast(ent) && ent->upgradeOpen() == Acad::eOk) ent->erase();
            ent->close();
        }
        delete it;
    }
    for (const AcDbObjectId& id : definitions) {
        AcDbAttributeDefinition* def = nullptr;
        if (acdbOpenObject(def, id, AcDb::kForRead) != Acad::eOk) continue;
        if (auto* copy = AcDbAttributeDefinition::cast(def->clone())) {
            // The transform must not stretch the text: its width stays.
            const double width = copy->widthFactor();
            copy->transformBy(xform);
            copy->setWidthFactor(width);
            AcDbObjectId newId;
            es = FastAppendEntity(newId, copy, record, false);
            // A copy that was not appended has no owner and is freed here.
            if (es != Acad::eOk) delete copy;
        }
        def->close();
    }
    record->close();
    return es;
}

// Replaces the target's attributes with copies of the source's. The copies are not transformed, so
// they sit where the source's do; the target must be open for write.
Acad::ErrorStatus AcadDb::CloneAttributes(AcDbBlockReference* source, AcDbBlockReference* target) {
    if (!source || !target) return Acad::eOk;
    std::unique_ptr<AcDbObjectIterator> from(source->attributeIterator());
    from->start();
    // A source without attributes changes nothing: the target keeps the ones it has.
    if (from->done()) return Acad::eOk;
    Acad::ErrorStatus es = Acad::eOk;
    std::unique_ptr<AcDbObjectIterator> old(target->attributeIterator());
    for (old->start(); !old->done(); old->step()) {
        AcDbAttribute* att = nullptr;
        es = acdbOpenObject(att, old->objectId(), AcDb::kForWrite);
        if (es != Acad::eOk) continue;
        es = att->erase();
        att->close();
    }
    for (; !from->done(); from->step()) {
        AcDbAttribute* att = nullptr;
        es = acdbOpenObject(att, from->objectId(), AcDb::kForRead);
        if (es != Acad::eOk) continue;
        if (auto* copy = AcDbAttribute::cast(att->clone())) {
            // Appending makes the target the owner and leaves the copy open, hence a close on
            // success and a delete on failure.
            es = target->appendAttribute(copy);
            if (es == Acad::eOk)
                copy->close();
            else
                delete copy;
        }
        att->close();
    }
    return es;
}

// Adds a definition with an empty prompt. The tag is required; a null text gives an empty default
// value.
Acad::ErrorStatus AcadDb::CreateAttributeDefinition(const AcGePoint3d& position, const ACHAR* text,
                                                    const ACHAR* tag, bool invisible, AcDbObjectId& id) {
    id.setNull();
    if (!tag || !*tag) return Acad::eNoTag;
    auto* def = new AcDbAttributeDefinition(position, text ? text : L"", tag, L"");
    def->setDatabaseDefaults(m_database);
    def->setInvisible(invisible);
    // A definition with a given text is preset, so inserting the block takes that value without
    // asking for it.
    if (text) def->setPreset(true);
    const Acad::ErrorStatus es = AppendEntity(id, def, true);
    if (es != Acad::eOk) delete def;
    return es;
}

// Throws away the reference's attributes and builds new ones from the block's definitions. Values
// entered for this reference are lost, as the texts come from the definitions again. The reference
// must be open for write.
Acad::ErrorStatus AcadDb::UpdateAttributes(AcDbBlockReference* ref) {
    if (!ref) return Acad::eNullEntityPointer;
    {
        // The inner scope frees this iterator before new attributes are appended to the same
        // reference.
        std::unique_ptr<AcDbObjectIterator> old(ref->attributeIterator());
        for (old->start(); !old->done(); old->step()) {
            AcDbAttribute* att = nullptr;
            if (acdbOpenObject(att, old->objectId(), AcDb::kForWrite) != Acad::eOk) continue;
            att->erase();
            att->close();
        }
    }
    AcDbBlockTableRecord* record = nullptr;
    Acad::ErrorStatus es = acdbOpenObject(record, ref->blockTableRecord(), AcDb::kForRead);
    if (es != Acad::eOk) return es;

    // Mirrored references keep their attribute texts readable only with MIRRTEXT 1.
    resbuf oldMirr{};
    // Remembered so that the user's setting can be put back at the end; the returns above come
    // before the variable is changed.
    const bool haveMirr = acedGetVar(L"MIRRTEXT", &oldMirr) == RTNORM;
    resbuf one{};
    one.restype = RTSHORT;
    one.resval.rint = 1;
    acedSetVar(L"MIRRTEXT", &one);

    const AcGeMatrix3d xform = ref->blockTransform();
    AcDbBlockTableRecordIterator* it = nullptr;
    es = record->newIterator(it);
    if (es == Acad::eOk) {
        for (; !it->done(); it->step()) {
            AcDbEntity* ent = nullptr;
            es = it->getEntity(ent, AcDb::kForRead);
            if (es != Acad::eOk) continue;
            auto* def = AcDbAttributeDefinition::cast(ent);
            // A constant definition is shown by the block itself and gets no attribute in the
            // reference.
            if (!def || def->isConstant()) {
                ent->close();
                continue;
            }
            auto* att = new AcDbAttribute;
            att->setPropertiesFrom(def);
            att->setNormal(def->normal());
            att->mirrorInX(def->isMirroredInX());
            att->mirrorInY(def->isMirroredInY());
            att->setHorizontalMode(def->horizontalMode());
            att->setVerticalMode(def->verticalMode());
            // Set before the transform, so it scales with the reference: a height of 2.5 in a
            // reference scaled by 2 becomes 5.
            att->setHeight(def->height());
            att->setOblique(def->oblique());
            // Text that is left aligned on its baseline is placed by its position; with other
            // alignments the alignment point decides.
            if (def->horizontalMode() != AcDb::kTextLeft || def->verticalMode() != AcDb::kTextBase)
                att->setAlignmentPoint(def->alignmentPoint());
            else
                att->setPosition(def->position());
            // Up to here the values are in block coordinates; this takes them to where the
            // reference stands. What is set afterwards keeps the definition's value whatever the
            // transform did to it.
            att->transformBy(xform);
            // The text keeps the definition's angle, not the reference's.
            att->setRotation(def->rotation());
            att->setTextString(def->textStringConst().c_str());
            att->setTextStyle(def->textStyle());
            att->setThickness(def->thickness());
            // Set after the transform for that reason: an unevenly scaled reference must not
            // stretch the letters.
            att->setWidthFactor(def->widthFactor());
            att->setFieldLength(def->fieldLength());
            att->setInvisible(def->isInvisible());
            att->setTag(def->tagConst().c_str());
            es = ref->appendAttribute(att);
            if (es == Acad::eOk)
                att->close();
            else
                delete att;
            ent->close();
        }
        delete it;
    }
    record->close();
    if (haveMirr) acedSetVar(L"MIRRTEXT", &oldMirr);
    return es;
}

// ---------------------------------------------------------------- dummy blocks of group attributes

Acad::ErrorStatus AcadDb::AddDummyPoint(AcDbObjectId block, bool byBlock) {
    // Gives a marker block its only content, a point at the origin. The block has to be closed,
    // since the appending works by its id.
    if (!m_database) return kNoDatabase;
    // The layer is made when missing (an existing one is kept as it is).
    AcDbObjectId defpoints;
    CreateLayer(kDefpointsLayer, defpoints);
    auto* point = new AcDbPoint(AcGePoint3d::kOrigin);
    point->setDatabaseDefaults(m_database);
    point->setLayer(kDefpointsLayer);
    // Colour 0 is ByBlock: the point takes the colour of the reference that shows it.
    if (byBlock) point->setColorIndex(0);
    AcDbObjectId id;
    const Acad::ErrorStatus es = AppendEntity(id, point, block, false);
    if (es != Acad::eOk) delete point;
    return es;
}

namespace {

// A marker block is no drawing of the user's: EXPLODE would leave its point
// and take the group's extended data and attributes with the marker.
void KeepWhole(AcDbObjectId block) {
    // Opened for read and upgraded only if the flag must change, so a block already set is not
    // marked as modified.
    AcDbBlockTableRecord* record = nullptr;
    if (acdbOpenObject(record, block, AcDb::kForRead) != Acad::eOk) return;
    if (record->explodable() && record->upgradeOpen() == Acad::eOk) record->setExplodable(false);
    record->close();
}

// Case is ignored, as in block names generally. The shared name has to match whole, the other only
// at its start, so "cv_grpattblk7" is recognised.
bool IsDummyBlockName(const ACHAR* name) {
    return name && (_wcsicmp(name, kSharedDummyBlock) == 0 ||
                    _wcsnicmp(name, kGroupDummyBlock, std::wcslen(kGroupDummyBlock)) == 0);
}

// Whether more than `own` references in the drawing (erased ones left out)
// use the block.
bool UsedByOthers(AcDbObjectId block, int own) {
    // `own` is the number of references the caller accounts for itself. With 1, a single live
    // reference gives false and two give true. A block that can't be opened counts as unused.
    AcDbBlockTableRecord* record = nullptr;
    if (acdbOpenObject(record, block, AcDb::kForRead) != Acad::eOk) return false;
    AcDbObjectIdArray refs;
    record->getBlockReferenceIds(refs);
    record->close();
    int live = 0;
    for (const AcDbObjectId& id : refs)
        if (!id.isErased()) ++live;
    return live > own;
}

} // namespace

// Returns the block a marker should use; pointing the marker at it is left to the caller. A null
// `block` yields the shared one. With `unique`, a marker on the shared block gets a new block and
// one with its own keeps it; without it, the marker goes back to the shared block and its own is
// erased if nobody else uses it.
AcDbObjectId AcadDb::GetDummyBlockId(AcDbObjectId block, bool unique) {
    // The shared block is remembered once found or made; an undo of the step
    // that made it erases it again, and a marker must never be pointed at it
    // then: it is found again (unerased, its point put back) or made anew in
    // the step that needs it, so that step's undo takes it back too.
    if (!m_dummyGroupBlockId.isNull() && (!m_dummyGroupBlockId.isValid() || m_dummyGroupBlockId.isErased() ||
                                          m_dummyGroupBlockId.database() != m_database))
        m_dummyGroupBlockId.setNull();
    if (m_dummyGroupBlockId.isNull() && m_database) {
        AcDbBlockTable* table = nullptr;
        if (m_database->getBlockTable(table, AcDb::kForRead) == Acad::eOk) {
            AcDbObjectId id;
            // Erased records are included in the lookup, so the block an undo took away is found
            // here.
            const bool there = table->getAt(kSharedDummyBlock, id, true) == Acad::eOk;
            table->close();
            AcDbBlockTableRecord* record = nullptr;
            if (there && acdbOpenObject(record, id, AcDb::kForWrite, true) == Acad::eOk) {
                if (record->isErased()) record->erase(false);
                // One of an older drawing could still be exploded.
                if (record->explodable()) record->setExplodable(false);
                // Its point went with it when it was erased: a block brought
                // back empty gets a new one.
                AcDbBlockTableRecordIterator* it = nullptr;
                const bool empty = record->newIterator(it) == Acad::eOk && it && it->done();
                delete it;
                // Closed before AddDummyPoint, which has to append to this same block.
                record->close();
                m_dummyGroupBlockId = id;
                if (empty) AddDummyPoint(id, true);
            }
        }
        if (m_dummyGroupBlockId.isNull() &&
            CreateBlock(m_dummyGroupBlockId, AcGePoint3d::kOrigin, kSharedDummyBlock) == Acad::eOk) {
            KeepWhole(m_dummyGroupBlockId);
            AddDummyPoint(m_dummyGroupBlockId, true);
        }
    }
    if (block.isNull()) return m_dummyGroupBlockId;
    if (unique) {
        if (block != m_dummyGroupBlockId) return block;
        // The number goes behind the stem, as in "CV_GRPATTBLK7".
        ACHAR name[kBlockNameLength] = {};
        std::wcsncpy(name, kGroupDummyBlock, kBlockNameLength - 1);
        GetValidBlockName(name, 0);
        AcDbObjectId made;
        // A null id tells the caller that no block of its own could be made; the shared one is not
        // offered instead.
        if (CreateBlock(made, AcGePoint3d::kOrigin, name) != Acad::eOk) return AcDbObjectId();
        KeepWhole(made);
        AddDummyPoint(made, false);
        return made;
    }
    // The marker asking still refers to the block, which is why one reference is allowed.
    if (block != m_dummyGroupBlockId && !UsedByOthers(block, 1)) {
        AcDbBlockTableRecord* record = nullptr;
        if (acdbOpenObject(record, block, AcDb::kForWrite) == Acad::eOk) {
            record->erase();
            record->close();
        }
    }
    return m_dummyGroupBlockId;
}

// Works in two passes: the ids are gathered while the table is open for read, and the blocks are
// changed only after the iterator and the table are done with.
void AcadDb::KeepDummyBlocksWhole() {
    if (!m_database) return;
    AcDbBlockTable* table = nullptr;
    if (m_database->getBlockTable(table, AcDb::kForRead) != Acad::eOk) return;
    AcDbBlockTableIterator* it = nullptr;
    AcDbObjectIdArray blocks;
    if (table->newIterator(it) == Acad::eOk && it) {
        for (; !it->done(); it->step()) {
            AcDbBlockTableRecord* record = nullptr;
            if (it->getRecord(record, AcDb::kForRead) != Acad::eOk) continue;
            const ACHAR* name = nullptr;
            record->getName(name);
            // The name belongs to the record, so it is used before the record is closed.
            if (IsDummyBlockName(name) && record->explodable()) blocks.append(record->objectId());
            record->close();
        }
    }
    delete it;
    table->close();
    for (const AcDbObjectId& block : blocks)
        KeepWhole(block);
}

// Erases a marker and, where it was the last to use it, its block. The shared block always stays
// for other markers.
void AcadDb::EraseDummyBlock(AcDbObjectId refId) {
    AcDbBlockReference* ref = nullptr;
    if (acdbOpenObject(ref, refId, AcDb::kForWrite) != Acad::eOk) return;
    const AcDbObjectId block = ref->blockTableRecord();
    AcDbBlockTableRecord* record = nullptr;
    // A copied marker shares its block with the original: the block goes
    // only with the last reference to it.
    if (block != m_dummyGroupBlockId && !UsedByOthers(block, 1) &&
        acdbOpenObject(record, block, AcDb::kForWrite) == Acad::eOk) {
        record->erase();
        record->close();
    }
    // Comes last because the count above includes this reference while it is still live.
    ref->erase();
    ref->close();
}
