/*
 * Checks what becomes of ids, owners and references when objects are copied within a drawing,
 * written out to a new one, or inserted from another. An AcDbIdMapping pairs source ids with clone
 * ids; the tests read it after the copy, or join a running copy through an event reactor.
 * References can follow the clones only when the objects concerned go through the same map, so
 * several tests pass one map to more than one call. The drawing handed back by wblock belongs to
 * the test, which deletes it after the last insert from it.
 */
#include "DbTestClasses.h"
#include "db/AcDbDatabaseReactor.h"
#include "db/AcDbIdMapping.h"
#include "db/AcRxEvent.h"
#include "ge/AcGeMatrix3d.h"

using DbClone = DbTest;

namespace {
// Counts the objects appended to the database it watches. It lives on the test's stack, so it has
// to be removed from the database before the test ends.
struct Appended : AcDbDatabaseReactor {
    int count = 0;
    void objectAppended(const AcDbDatabase*, const AcDbObject*) override { ++count; }
};
// A null linetype id leaves the new record's linetype as it was constructed.
AcDbObjectId makeLayer(AcDbDatabase* db, const ACHAR* name, AcDbObjectId linetype = AcDbObjectId()) {
    AcDbLayerTable* t = nullptr;
    EXPECT_EQ(db->getLayerTable(t, AcDb::kForWrite), Acad::eOk);
    auto* r = new AcDbLayerTableRecord;
    r->setName(name);
    if (!linetype.isNull()) r->setLinetypeObjectId(linetype);
    AcDbObjectId id;
    EXPECT_EQ(t->add(id, r), Acad::eOk);
    r->close();
    t->close();
    return id;
}
// Gives makeLayer a record to point to, so a copy has a chain from entity to layer to linetype to
// follow.
AcDbObjectId makeLinetype(AcDbDatabase* db, const ACHAR* name) {
    AcDbLinetypeTable* t = nullptr;
    EXPECT_EQ(db->getLinetypeTable(t, AcDb::kForWrite), Acad::eOk);
    auto* r = new AcDbLinetypeTableRecord;
    r->setName(name);
    r->setPatternLength(5);
    AcDbObjectId id;
    EXPECT_EQ(t->add(id, r), Acad::eOk);
    r->close();
    t->close();
    return id;
}
} // namespace

TEST_F(DbClone, DeepCloneMapsPrimaryOwnedAndTranslatesReferences) {
    AcDbObjectId ent = addPoint(1, 2);
    AcDbEntity* e = nullptr;
    ASSERT_EQ(acdbOpenAcDbEntity(e, ent, AcDb::kForWrite), Acad::eOk);
    ASSERT_EQ(e->createExtensionDictionary(), Acad::eOk);
    AcDbObjectId xdict = e->extensionDictionary();
    // Group 1005 holds a handle as text. The entity names itself, so the clone's data shows
    // whether handles are translated too. The closing 0 ends the argument list.
    resbuf* xd = acutBuildList(1001, L"ACAD", 1000, L"note", 1005, ent.handle().text().c_str(), 0);
    ASSERT_EQ(e->setXData(xd), Acad::eOk);
    acutRelRb(xd);
    e->close();
    AcDbObjectId custom = addCustom(L"LINKED");
    DbTestCustom* c = nullptr;
    ASSERT_EQ(acdbOpenObject(c, custom, AcDb::kForWrite), Acad::eOk);
    c->setLink(ent);
    c->close();

    // Watching starts after the sources exist, so only clones are counted.
    Appended appended;
    db->addReactor(&appended);
    AcDbIdMapping map;
    AcDbObjectIdArray ents;
    ents.append(ent);
    // The last argument puts off the translation of references. The second call goes on with the
    // same map and finishes the work, so the custom object's link finds the entity's pair there.
    ASSERT_EQ(db->deepCloneObjects(ents, db->modelSpaceId(), map, true), Acad::eOk);
    AcDbObjectIdArray objs;
    objs.append(custom);
    ASSERT_EQ(db->deepCloneObjects(objs, db->namedObjectsDictionaryId(), map), Acad::eOk);
    db->removeReactor(&appended);

    EXPECT_EQ(map.deepCloneContext(), AcDb::kDcCopy);
    AcDbDatabase* dest = nullptr;
    map.destDb(dest);
    EXPECT_EQ(dest, db);
    // A pair is looked up by its key: compute finds the source id in the map and fills in the
    // clone id and the flags.
    AcDbIdPair pe(ent, AcDbObjectId(), false);
    ASSERT_TRUE(map.compute(pe));
    EXPECT_TRUE(pe.isCloned());
    EXPECT_TRUE(pe.isPrimary());
    AcDbIdPair px(xdict, AcDbObjectId(), false);
    ASSERT_TRUE(map.compute(px));
    EXPECT_TRUE(px.isCloned());
    // The extension dictionary was not in the list passed in. It came along because the entity
    // owns it, hence cloned but not primary.
    EXPECT_FALSE(px.isPrimary());
    EXPECT_EQ(appended.count, 3); // entity, its extension dictionary, the custom object
    int pairs = 0;
    for (AcDbIdMappingIter it(map); !it.done(); it.next())
        ++pairs;
    // One pair per clone; the model space and the named objects dictionary, passed only as owners,
    // get none.
    EXPECT_EQ(pairs, 3);

    AcDbEntity* clone = nullptr;
    ASSERT_EQ(acdbOpenAcDbEntity(clone, pe.value(), AcDb::kForRead), Acad::eOk);
    EXPECT_EQ(clone->ownerId(), db->modelSpaceId());
    EXPECT_EQ(clone->extensionDictionary(), px.value());
    // The chain keeps the order in which it was set: application name, string, handle.
    resbuf* cx = clone->xData(L"ACAD");
    ASSERT_NE(cx, nullptr);
    EXPECT_STREQ(cx->rbnext->resval.rstring, L"note");
    // A handle in extended data names the clone now.
    EXPECT_EQ(AcDbHandle(cx->rbnext->rbnext->resval.rstring), pe.value().handle());
    acutRelRb(cx);
    clone->close();
    DbTestCustom* cc = nullptr;
    ASSERT_EQ(acdbOpenObject(cc, map.translate(custom), AcDb::kForRead), Acad::eOk);
    EXPECT_EQ(cc->link(), pe.value()); // the reference follows the clone
    EXPECT_EQ(cc->ownerId(), db->namedObjectsDictionaryId());
    cc->close();
}

TEST_F(DbClone, WblockBringsRecordsAndInsertMakesABlock) {
    // The entity will name only the layer, and the layer names the linetype. Both records have to
    // reach the new drawing without being listed.
    AcDbObjectId dashed = makeLinetype(db, L"DASHED");
    AcDbObjectId wall = makeLayer(db, L"WALL", dashed);
    auto* ent = new DbTestEntity(AcGePoint3d(10, 0, 0));
    ASSERT_EQ(ent->setLayer(wall), Acad::eOk);
    AcDbObjectId id = addEntity(ent);
    // This second point is left out of ids, so the written model space must hold exactly one
    // entity.
    addPoint(20, 0);
    AcDbObjectIdArray ids;
    ids.append(id);
    AcDbDatabase* out = nullptr;
    ASSERT_EQ(db->wblock(out, ids, AcGePoint3d(5, 5, 0)), Acad::eOk);
    ASSERT_NE(out, nullptr);
    // The base point given to wblock becomes the new drawing's insertion base, and further down
    // the origin of the block made from it.
    EXPECT_EQ(out->insbase().x, 5.0);
    AcDbBlockTableRecord* ms = nullptr;
    ASSERT_EQ(acdbOpenObject(ms, out->modelSpaceId(), AcDb::kForRead), Acad::eOk);
    ASSERT_EQ(ms->entityIds().size(), 1u);
    AcDbObjectId copied = ms->entityIds()[0];
    ms->close();
    AcDbEntity* e = nullptr;
    ASSERT_EQ(acdbOpenAcDbEntity(e, copied, AcDb::kForRead), Acad::eOk);
    EXPECT_EQ(e->layerName(), L"WALL");
    // An id belongs to one database, so this tells a copied layer from a reference back into the
    // source drawing, which the name alone would not.
    EXPECT_EQ(e->layerId().database(), out);
    AcDbObjectId outLayer = e->layerId();
    e->close();
    AcDbLayerTableRecord* l = nullptr;
    ASSERT_EQ(acdbOpenObject(l, outLayer, AcDb::kForRead), Acad::eOk);
    AcDbObjectId outLt = l->linetypeObjectId();
    l->close();
    EXPECT_EQ(outLt.database(), out);
    AcDbLinetypeTableRecord* lt = nullptr;
    ASSERT_EQ(acdbOpenObject(lt, outLt, AcDb::kForRead), Acad::eOk);
    EXPECT_EQ(lt->name(), L"DASHED");
    lt->close();

    // The written drawing comes back as a block; its entities are announced.
    Appended appended;
    db->addReactor(&appended);
    AcDbObjectId blockId;
    ASSERT_EQ(db->insert(blockId, L"SYMBOL", out), Acad::eOk);
    db->removeReactor(&appended);
    EXPECT_EQ(appended.count, 2); // the block record and its entity
    AcDbBlockTableRecord* block = nullptr;
    ASSERT_EQ(acdbOpenObject(block, blockId, AcDb::kForRead), Acad::eOk);
    EXPECT_EQ(block->entityIds().size(), 1u);
    EXPECT_EQ(block->origin().x, 5.0);
    block->close();
    AcDbObjectId again;
    // Block names are compared without regard to case, so the second insert is refused and not
    // merged into the existing block.
    EXPECT_EQ(db->insert(again, L"symbol", out), Acad::eDuplicateRecordName);

    // Insert with a transformation puts the entities into model space, moved.
    ASSERT_EQ(db->insert(AcGeMatrix3d::translation(AcGeVector3d(0, 100, 0)), out), Acad::eOk);
    ASSERT_EQ(acdbOpenObject(ms, db->modelSpaceId(), AcDb::kForRead), Acad::eOk);
    // The model space already held two entities; the inserted one is appended behind them.
    AcDbObjectId last = ms->entityIds().back();
    ms->close();
    DbTestEntity* moved = nullptr;
    ASSERT_EQ(acdbOpenObject(moved, last, AcDb::kForRead), Acad::eOk);
    // The point keeps its y of 0 in the written drawing and is moved by the matrix alone: 0 + 100.
    // Taking off the insertion base, whose y is 5, would give 95.
    EXPECT_EQ(moved->point().y, 100.0);
    moved->close();
    delete out;
}

TEST_F(DbClone, PurgeKeepsReferencedRecords) {
    AcDbObjectId used = makeLayer(db, L"USED");
    AcDbObjectId unused = makeLayer(db, L"UNUSED");
    auto* ent = new DbTestEntity;
    ent->setLayer(used);
    addEntity(ent);
    AcDbObjectIdArray ids;
    ids.append(used);
    ids.append(unused);
    // The array goes in as candidates and comes back with those nothing refers to. Purge erases
    // nothing itself; that is left to the caller.
    ASSERT_EQ(db->purge(ids), Acad::eOk);
    ASSERT_EQ(ids.length(), 1);
    EXPECT_EQ(ids[0], unused);
}

// A module copies its own objects along with an insert: in beginDeepCloneXlation
// it clones them into the same map, so their references follow the entities.
TEST_F(DbClone, ObjectsClonedDuringTheCloneShareItsMap) {
    AcDbDatabase source(true);
    AcDbObjectId member = addPoint(3, 4, &source);
    AcDbObjectId group = addCustom(L"CV_GROUP", 1, &source);
    DbTestCustom* g = nullptr;
    ASSERT_EQ(acdbOpenObject(g, group, AcDb::kForWrite), Acad::eOk);
    // The group refers to the point by id, a reference that insert alone would not carry over to
    // the destination.
    g->setLink(member);
    g->close();

    struct CopyGroups : AcRxEventReactor {
        AcDbObjectId group, destDict;
        AcDbDatabase* source = nullptr;
        // Set while the nested clone runs. That clone can raise beginDeepCloneXlation again, and
        // without the flag the group would be cloned over and over.
        bool busy = false;
        std::vector<std::wstring> events;
        void beginDeepClone(AcDbDatabase*, AcDbIdMapping&) override { events.push_back(L"begin"); }
        void beginDeepCloneXlation(AcDbIdMapping& map, Acad::ErrorStatus*) override {
            events.push_back(L"xlation");
            if (busy) return;
            busy = true;
            AcDbObjectIdArray ids;
            ids.append(group);
            // Deferred translation leaves the references to the clone already under way, which
            // resolves the group's link through the shared map once both objects are in it.
            source->wblockCloneObjects(ids, destDict, map, AcDb::kDrcIgnore, true);
            busy = false;
        }
        void endDeepClone(AcDbIdMapping&) override { events.push_back(L"end"); }
    } copier;
    copier.group = group;
    copier.source = &source;
    copier.destDict = db->namedObjectsDictionaryId();
    // The event object outlives this test while the reactor is on its stack, so it is taken off
    // again right after the insert.
    acrxEvent()->addReactor(&copier);
    ASSERT_EQ(db->insert(AcGeMatrix3d::kIdentity, &source), Acad::eOk);
    acrxEvent()->removeReactor(&copier);
    // Only the ends of the sequence are fixed, since a nested clone may add events in between.
    EXPECT_EQ(copier.events.front(), L"begin");
    EXPECT_EQ(copier.events.back(), L"end");

    AcDbDictionary* nod = nullptr;
    ASSERT_EQ(db->getNamedObjectsDictionary(nod), Acad::eOk);
    AcDbObjectId copiedGroup;
    ASSERT_EQ(nod->getAt(L"CV_GROUP", copiedGroup), Acad::eOk);
    nod->close();
    DbTestCustom* cg = nullptr;
    ASSERT_EQ(acdbOpenObject(cg, copiedGroup, AcDb::kForRead), Acad::eOk);
    AcDbObjectId link = cg->link();
    cg->close();
    ASSERT_FALSE(link.isNull());
    // With a map of its own the group's copy could not have found the inserted point. The link has
    // to name an entity of the destination, checked below by position and owner.
    EXPECT_EQ(link.database(), db);
    DbTestEntity* e = nullptr;
    ASSERT_EQ(acdbOpenObject(e, link, AcDb::kForRead), Acad::eOk);
    EXPECT_EQ(e->point().x, 3.0);
    EXPECT_EQ(e->ownerId(), db->modelSpaceId());
    e->close();
}

TEST_F(DbClone, ClonedIdsAreNotRedirected) {
    AcDbObjectId point = addPoint(1, 2);
    AcDbObjectIdArray ids{point};
    AcDbIdMapping map;
    ASSERT_EQ(db->deepCloneObjects(ids, db->modelSpaceId(), map), Acad::eOk);
    AcDbObjectId clone = map.translate(point);
    ASSERT_FALSE(clone.isNull());
    // Source and clone are reached by their own ids after the clone.
    for (AcDbObjectId id : {point, clone}) {
        // The conversion works in place, so each id is tried on a copy and then compared with the
        // original.
        AcDbObjectId redirected = id;
        EXPECT_TRUE(redirected.convertToRedirectedId());
        EXPECT_EQ(redirected, id);
    }
    AcDbObjectId null;
    // A null id has nothing to lead to: the call reports false and leaves it null.
    EXPECT_FALSE(null.convertToRedirectedId());
    EXPECT_TRUE(null.isNull());
}

TEST_F(DbClone, WblockCloneIntoADrawingRootsTheObjectAndTakesHardEntriesOnly) {
    // "TREE" in the named objects, holding one custom object.
    AcDbObjectId tree;
    {
        AcDbDictionary* nod = nullptr;
        ASSERT_EQ(db->getNamedObjectsDictionary(nod, AcDb::kForWrite), Acad::eOk);
        auto* dict = new AcDbDictionary;
        ASSERT_EQ(nod->setAt(L"TREE", dict, tree), Acad::eOk);
        AcDbObjectId leaf;
        ASSERT_EQ(dict->setAt(L"LEAF", new DbTestCustom, leaf), Acad::eOk);
        dict->close();
        nod->close();
    }
    // Runs one wblock clone of TREE into a fresh drawing and returns the keys the copy holds. A
    // new destination per call keeps the soft and the hard run apart.
    auto cloneTree = [&](bool hard) {
        AcDbDictionary* dict = nullptr;
        EXPECT_EQ(acdbOpenObject(dict, tree, AcDb::kForWrite), Acad::eOk);
        dict->setTreatElementsAsHard(hard);
        auto dest = std::make_unique<AcDbDatabase>(true);
        AcDbIdMapping map;
        // wblockClone is called on the object itself here, so the map needs the context and both
        // databases beforehand; a call such as deepCloneObjects fills in context and destination
        // on its own.
        map.setDeepCloneContext(AcDb::kDcWblock);
        map.setDestDb(dest.get());
        map.setOrigDb(db);
        AcDbObject* clone = nullptr;
        // The owner passed is the database, not a dictionary, and the object is not primary. The
        // clone still has to land in the destination's named objects.
        EXPECT_EQ(dict->wblockClone(dest.get(), clone, map, false), Acad::eOk);
        dict->close();
        std::vector<std::wstring> keys;
        if (!clone) return keys;
        clone->close();
        AcDbDictionary* nod = nullptr;
        EXPECT_EQ(dest->getNamedObjectsDictionary(nod, AcDb::kForRead), Acad::eOk);
        AcDbObjectId there;
        EXPECT_EQ(nod->getAt(L"TREE", there), Acad::eOk) << "rooted under its own key";
        nod->close();
        EXPECT_EQ(there, clone->objectId());
        AcDbDictionary* copy = nullptr;
        EXPECT_EQ(acdbOpenObject(copy, there, AcDb::kForRead), Acad::eOk);
        // Entries are stored under a folded key; entry.key has the spelling that was given.
        for (const auto& [folded, entry] : copy->entries())
            keys.push_back(entry.key);
        copy->close();
        return keys;
    };
    // Wblock cloning follows hard references. With soft entries the dictionary arrives empty, with
    // hard ones LEAF comes along.
    EXPECT_EQ(cloneTree(false), std::vector<std::wstring>{});
    EXPECT_EQ(cloneTree(true), std::vector<std::wstring>{L"LEAF"});
}

TEST_F(DbClone, WblockAndInsertBringTheApplicationsOfExtendedData) {
    // An entity with extended data of an application of this drawing only:
    // the drawing written of it knows the application, and so does the one
    // it is inserted into, also where the written drawing has lost it.
    auto regApps = [](AcDbDatabase* d, const ACHAR* name) {
        AcDbRegAppTable* t = nullptr;
        EXPECT_EQ(d->getRegAppTable(t), Acad::eOk);
        const bool has = t && t->has(name);
        if (t) t->close();
        return has;
    };
    AcDbRegAppTable* table = nullptr;
    ASSERT_EQ(db->getRegAppTable(table, AcDb::kForWrite), Acad::eOk);
    auto* app = new AcDbRegAppTableRecord;
    app->setName(L"PARTAPP");
    ASSERT_EQ(table->add(app), Acad::eOk);
    app->close();
    table->close();
    AcDbObjectId id = addPoint(1, 1);
    AcDbEntity* e = nullptr;
    ASSERT_EQ(acdbOpenAcDbEntity(e, id, AcDb::kForWrite), Acad::eOk);
    resbuf* xd = acutBuildList(1001, L"PARTAPP", 1000, L"record", 0);
    ASSERT_EQ(e->setXData(xd), Acad::eOk);
    acutRelRb(xd);
    e->close();
    AcDbObjectIdArray ids;
    ids.append(id);
    AcDbDatabase* out = nullptr;
    ASSERT_EQ(db->wblock(out, ids, AcGePoint3d::kOrigin), Acad::eOk);
    EXPECT_TRUE(regApps(out, L"PARTAPP"));
    // The round with the intact drawing has to come first, because the second one erases the
    // application's record from the same drawing.
    for (bool lost : {false, true}) {
        if (lost) {
            AcDbRegAppTable* t = nullptr;
            ASSERT_EQ(out->getRegAppTable(t), Acad::eOk);
            AcDbObjectId recordId;
            ASSERT_EQ(t->getAt(L"PARTAPP", recordId), Acad::eOk);
            t->close();
            AcDbObject* record = nullptr;
            ASSERT_EQ(acdbOpenObject(record, recordId, AcDb::kForWrite), Acad::eOk);
            // After this the entity's extended data still names PARTAPP, but the drawing's own
            // table no longer lists it.
            record->erase();
            record->close();
            ASSERT_FALSE(regApps(out, L"PARTAPP"));
        }
        // A new destination for each round, or the application brought in by the first would let
        // the second pass.
        AcDbDatabase dest(true);
        ASSERT_EQ(dest.insert(AcGeMatrix3d::kIdentity, out), Acad::eOk);
        EXPECT_TRUE(regApps(&dest, L"PARTAPP")) << (lost ? "lost in the written drawing" : "written");
    }
    delete out;
}
