/*
 * Checks the named containers of a drawing and the free-form data hung on its objects:
 * dictionaries, extension dictionaries, symbol tables, xrecords and extended data. Most tests
 * build a container, change it while it is open, and then compare keys, error codes and the state
 * of the ids involved. Ownership decides the clean-up: an object accepted by a container is
 * closed, while one that was refused or stayed outside a database is deleted. Result buffer
 * chains, whether built or read back, are released by the test.
 */
#include "DbTestClasses.h"
#include "db/AcDbXrecord.h"

using DbDictionary = DbTest;

namespace {
// Returns the keys in the iterator's own order, which is what the sorting check needs. The caller
// owns the iterator, hence the delete.
std::vector<std::wstring> keysOf(AcDbDictionary* dict) {
    std::vector<std::wstring> keys;
    AcDbDictionaryIterator* it = dict->newIterator();
    for (; !it->done(); it->next())
        keys.push_back(it->name());
    delete it;
    return keys;
}
} // namespace

TEST_F(DbDictionary, KeysSortedWithoutCaseAnonymousKeysAndErrors) {
    AcDbDictionary* nod = nullptr;
    ASSERT_EQ(db->getNamedObjectsDictionary(nod, AcDb::kForWrite), Acad::eOk);
    auto* dict = new AcDbDictionary;
    AcDbObjectId dictId;
    ASSERT_EQ(nod->setAt(L"CV_ROOTGROUP_DICT", dict, dictId), Acad::eOk);
    nod->close();
    AcDbObjectId ids[6];
    // Added out of order on purpose. The ids array runs parallel to this one, so ids[2] is zeta,
    // ids[3] Alpha and ids[4] the first anonymous entry.
    const wchar_t* keys[] = {L"$CV$0002b", L"$CV$0001a", L"zeta", L"Alpha", L"*", L"*"};
    for (int i = 0; i < 6; ++i) {
        auto* x = new AcDbXrecord;
        ASSERT_EQ(dict->setAt(keys[i], x, ids[i]), Acad::eOk) << i;
        x->close();
    }
    // The dollar sign (36) sorts before the asterisk (42), and both before letters. Each lone
    // asterisk was completed with a number in order of adding: *A1, then *A2.
    EXPECT_EQ(keysOf(dict),
              (std::vector<std::wstring>{L"$CV$0001a", L"$CV$0002b", L"*A1", L"*A2", L"Alpha", L"zeta"}));
    AcDbObjectId found;
    EXPECT_EQ(dict->getAt(L"ALPHA", found), Acad::eOk); // without regard to case
    EXPECT_EQ(found, ids[3]);
    EXPECT_EQ(dict->getAt(L"missing", found), Acad::eKeyNotFound);
    EXPECT_EQ(static_cast<int>(Acad::eKeyNotFound), 22);
    AcDbObjectId bad;
    // A refused setAt leaves the object with the caller, so one xrecord serves all five bad keys
    // and is deleted afterwards.
    auto* x = new AcDbXrecord;
    for (const wchar_t* k : {L"", L"a|b", L"a*b", L"x<y", L"semi;colon"})
        EXPECT_EQ(dict->setAt(k, x, bad), Acad::eInvalidKey) << k;
    EXPECT_EQ(static_cast<int>(Acad::eInvalidKey), 33);
    delete x;
    std::wstring name;
    EXPECT_EQ(dict->nameAt(ids[4], name), Acad::eOk);
    EXPECT_EQ(name, L"*A1");
    EXPECT_EQ(dict->numEntries(), 6u);
    // Rename keeps the object; refused for a taken or invalid key.
    EXPECT_TRUE(dict->setName(L"zeta", L"Beta"));
    // The new name collides with Alpha, as keys are compared without case. setName tells only
    // success or failure; setNameStatus also gives the reason.
    EXPECT_FALSE(dict->setName(L"Beta", L"alpha"));
    EXPECT_EQ(dict->setNameStatus(L"Beta", L"a|b"), Acad::eInvalidKey);
    EXPECT_EQ(dict->setNameStatus(L"nothere", L"x"), Acad::eKeyNotFound);
    EXPECT_EQ(dict->getAt(L"beta", found), Acad::eOk);
    // The entry once called zeta still leads to the same id.
    EXPECT_EQ(found, ids[2]);
    // Remove by key and by id: the objects stay, unowned and not erased.
    EXPECT_EQ(dict->remove(L"Beta"), Acad::eOk);
    EXPECT_EQ(dict->remove(ids[3]), Acad::eOk);
    // The entry went with the first removal, so the same id is not found a second time.
    EXPECT_EQ(dict->remove(ids[3]), Acad::eKeyNotFound);
    EXPECT_FALSE(ids[2].isErased());
    EXPECT_FALSE(dict->has(ids[2]));
    AcDbObject* o = nullptr;
    ASSERT_EQ(acdbOpenObject(o, ids[2], AcDb::kForRead), Acad::eOk);
    EXPECT_TRUE(o->ownerId().isNull());
    o->close();
    // An existing key gets the new object; the old one is erased.
    auto* replacement = new AcDbXrecord;
    AcDbObjectId rid;
    ASSERT_EQ(dict->setAt(L"$CV$0001a", replacement, rid), Acad::eOk);
    replacement->close();
    // ids[1] was stored under $CV$0001a; the replacement has an id of its own and does not take
    // over the old one.
    EXPECT_TRUE(ids[1].isErased());
    EXPECT_EQ(dict->getAt(L"$cv$0001A", found), Acad::eOk);
    EXPECT_EQ(found, rid);
    dict->close();
}

TEST_F(DbDictionary, HardFlagErasureAndExtensionDictionaries) {
    AcDbObjectId pointId = addPoint(0, 0);
    AcDbEntity* e = nullptr;
    ASSERT_EQ(acdbOpenAcDbEntity(e, pointId, AcDb::kForWrite), Acad::eOk);
    ASSERT_EQ(e->createExtensionDictionary(), Acad::eOk);
    // An entity has at most one extension dictionary; a second request is refused and the first
    // stays.
    EXPECT_EQ(e->createExtensionDictionary(), Acad::eAlreadyInDb);
    AcDbObjectId xdictId = e->extensionDictionary();
    e->close();
    AcDbDictionary* xdict = nullptr;
    ASSERT_EQ(acdbOpenObject(xdict, xdictId, AcDb::kForWrite), Acad::eOk);
    EXPECT_EQ(xdict->ownerId(), pointId);
    // Extension dictionaries are created with hard entries, unlike a dictionary that has to be
    // told so.
    EXPECT_TRUE(xdict->isTreatElementsAsHard());
    auto* rec = new AcDbXrecord;
    AcDbObjectId recId;
    ASSERT_EQ(xdict->setAt(L"ACAD_SORTENTS", rec, recId), Acad::eOk);
    rec->close();
    xdict->close();
    // Erasing the owner erases its extension dictionary and that one's entries; unerase brings them back.
    ASSERT_EQ(acdbOpenAcDbEntity(e, pointId, AcDb::kForWrite), Acad::eOk);
    e->erase();
    // Erasure is asked of the ids, so neither object has to be opened for the check.
    EXPECT_TRUE(xdictId.isErased());
    EXPECT_TRUE(recId.isErased());
    // Passing false takes the erasure back, for the dictionary and its entry as well.
    e->erase(false);
    EXPECT_FALSE(xdictId.isErased());
    EXPECT_FALSE(recId.isErased());
    // Release works only on an empty dictionary, and the unerased ACAD_SORTENTS entry is in it
    // again.
    EXPECT_EQ(e->releaseExtensionDictionary(), Acad::eContainerNotEmpty);
    e->close();
}

TEST_F(DbDictionary, XrecordData) {
    AcDbObjectId target = addPoint(1, 1);
    ads_name ename;
    // Result buffers carry object ids in the ads_name form, so the id is converted on the way in
    // and back again at the end.
    acdbGetAdsName(ename, target);
    // One item of each kind: string, short, real, point and object pointer. The temporary array
    // lives until the end of the statement, long enough for acutBuildList to read its three
    // numbers.
    resbuf* data =
        acutBuildList(1, L"text", 70, 5, 40, 1.5, 10, std::array<double, 3>{1, 2, 3}.data(), 330, ename, 0);
    auto* x = new AcDbXrecord;
    ASSERT_EQ(x->setFromRbChain(*data), Acad::eOk);
    acutRelRb(data);
    // Codes from 1000 up belong to extended data and are refused in an xrecord. The refusal leaves
    // the data set before intact, as the read further down shows.
    resbuf* bad = acutBuildList(1000, L"xdata code", 0);
    EXPECT_EQ(x->setFromRbChain(*bad), Acad::eInvalidResBuf);
    acutRelRb(bad);
    AcDbDictionary* nod = nullptr;
    ASSERT_EQ(db->getNamedObjectsDictionary(nod, AcDb::kForWrite), Acad::eOk);
    AcDbObjectId xid;
    ASSERT_EQ(nod->setAt(L"DATA", x, xid), Acad::eOk);
    nod->close();
    resbuf* out = nullptr;
    ASSERT_EQ(x->rbChain(&out), Acad::eOk);
    x->close();
    ASSERT_NE(out, nullptr);
    EXPECT_STREQ(out->resval.rstring, L"text");
    // The pointer was the last item put in, so walking to the end of the chain finds it.
    resbuf* last = out;
    while (last->rbnext)
        last = last->rbnext;
    AcDbObjectId back;
    acdbGetObjectId(back, last->resval.rlname);
    EXPECT_EQ(back, target);
    acutRelRb(out);
}

TEST_F(DbDictionary, SymbolTableDefaultsDuplicatesAndAnonymousBlocks) {
    AcDbLayerTable* layers = nullptr;
    ASSERT_EQ(db->getLayerTable(layers, AcDb::kForWrite), Acad::eOk);
    EXPECT_TRUE(layers->has(L"0"));
    EXPECT_FALSE(layers->has(L"DEFPOINTS"));
    auto* dup = new AcDbLayerTableRecord;
    dup->setName(L"0");
    EXPECT_EQ(layers->add(dup), Acad::eDuplicateRecordName);
    EXPECT_EQ(static_cast<int>(Acad::eDuplicateRecordName), 95);
    // The refused record still belongs to the test, so it can be renamed and added after all.
    dup->setName(L"cv_hilfselemente");
    ASSERT_EQ(layers->add(dup), Acad::eOk);
    dup->close();
    EXPECT_TRUE(layers->has(L"CV_HILFSELEMENTE"));
    auto* bad = new AcDbLayerTableRecord;
    EXPECT_EQ(bad->setName(L"a<b"), Acad::eInvalidSymbolTableName);
    delete bad;
    layers->close();
    AcDbLinetypeTable* lts = nullptr;
    ASSERT_EQ(db->getLinetypeTable(lts), Acad::eOk);
    for (const wchar_t* n : {L"CONTINUOUS", L"BYLAYER", L"BYBLOCK"})
        EXPECT_TRUE(lts->has(n)) << n;
    lts->close();
    for (AcDbObjectId tableId : {db->textStyleTableId(), db->dimStyleTableId()}) {
        AcDbSymbolTable* t = nullptr;
        ASSERT_EQ(acdbOpenObject(t, tableId, AcDb::kForRead), Acad::eOk);
        EXPECT_TRUE(t->has(L"Standard"));
        t->close();
    }
    AcDbRegAppTable* apps = nullptr;
    ASSERT_EQ(db->getRegAppTable(apps), Acad::eOk);
    EXPECT_TRUE(apps->has(L"ACAD"));
    apps->close();
    AcDbViewportTable* vps = nullptr;
    ASSERT_EQ(db->getViewportTable(vps), Acad::eOk);
    EXPECT_TRUE(vps->has(L"*ACTIVE"));
    // A viewport configuration holds one record per tile, all of one name.
    ASSERT_EQ(vps->upgradeOpen(), Acad::eOk);
    for (int tile = 0; tile < 2; ++tile) {
        auto* vp = new AcDbViewportTableRecord;
        vp->setName(L"TILES");
        ASSERT_EQ(vps->add(vp), Acad::eOk) << tile;
        vp->close();
    }
    int tiles = 0;
    for (AcDbObjectId id : vps->recordIds()) {
        AcDbViewportTableRecord* vp = nullptr;
        ASSERT_EQ(acdbOpenObject(vp, id, AcDb::kForRead), Acad::eOk);
        // The comparison counts as 0 or 1, so the *ACTIVE record adds nothing to the sum.
        tiles += vp->name() == L"TILES";
        vp->close();
    }
    EXPECT_EQ(tiles, 2);
    vps->close();

    AcDbBlockTable* blocks = nullptr;
    ASSERT_EQ(db->getBlockTable(blocks, AcDb::kForWrite), Acad::eOk);
    std::wstring names[2];
    for (std::wstring& n : names) {
        auto* b = new AcDbBlockTableRecord;
        // The bare prefix asks for an anonymous name. The number is assigned by add, so the name
        // is read only after that call.
        b->setName(L"*D");
        ASSERT_EQ(blocks->add(b), Acad::eOk);
        n = b->name();
        EXPECT_TRUE(b->isAnonymous());
        EXPECT_FALSE(b->isLayout());
        b->close();
    }
    EXPECT_EQ(names[0], L"*D1");
    EXPECT_EQ(names[1], L"*D2");
    AcDbBlockTableRecord* ms = nullptr;
    ASSERT_EQ(blocks->getAt(ACDB_MODEL_SPACE, ms, AcDb::kForRead), Acad::eOk);
    EXPECT_TRUE(ms->isLayout());
    // The model space has a leading asterisk too, yet it is a layout and not an anonymous block.
    EXPECT_FALSE(ms->isAnonymous());
    ms->close();
    // The record iterator follows the order of adding; erased records are skipped.
    AcDbBlockTableIterator* it = nullptr;
    ASSERT_EQ(blocks->newIterator(it), Acad::eOk);
    std::vector<std::wstring> order;
    for (; !it->done(); it->step()) {
        AcDbBlockTableRecord* r = nullptr;
        ASSERT_EQ(it->getRecord(r), Acad::eOk);
        order.push_back(r->name());
        r->close();
    }
    delete it;
    EXPECT_EQ(order, (std::vector<std::wstring>{L"*Model_Space", L"*Paper_Space", L"*D1", L"*D2"}));
    blocks->close();
}

TEST_F(DbDictionary, ExtendedDataPerApplication) {
    AcDbObjectId id = addPoint(0, 0);
    AcDbEntity* e = nullptr;
    ASSERT_EQ(acdbOpenAcDbEntity(e, id, AcDb::kForWrite), Acad::eOk);
    resbuf* unknown = acutBuildList(1001, L"CORVANEQ9Z4", 1000, L"x", 0);
    // Data of an application the drawing does not know is refused. The chain stays with the test,
    // which offers the same one again once the name is registered.
    EXPECT_EQ(e->setXData(unknown), Acad::eRegappIdNotFound);
    AcDbRegAppTable* apps = nullptr;
    ASSERT_EQ(db->getRegAppTable(apps, AcDb::kForWrite), Acad::eOk);
    auto* app = new AcDbRegAppTableRecord;
    app->setName(L"CORVANEQ9Z4");
    ASSERT_EQ(apps->add(app), Acad::eOk);
    app->close();
    apps->close();
    ASSERT_EQ(e->setXData(unknown), Acad::eOk);
    acutRelRb(unknown);
    resbuf* acad =
        acutBuildList(1001, L"ACAD", 1000, L"DSTYLE", 1002, L"{", 1070, 41, 1040, 3.5, 1002, L"}", 0);
    ASSERT_EQ(e->setXData(acad), Acad::eOk);
    acutRelRb(acad);
    // Replacing one application's group leaves the other.
    resbuf* again = acutBuildList(1001, L"CORVANEQ9Z4", 1000, L"y", 1070, 2, 0);
    ASSERT_EQ(e->setXData(again), Acad::eOk);
    acutRelRb(again);
    // The application is looked up without regard to case.
    resbuf* mine = e->xData(L"corvaneq9z4");
    ASSERT_NE(mine, nullptr);
    int n = 0;
    for (resbuf* rb = mine; rb; rb = rb->rbnext)
        ++n;
    // The application name counts as an item too: name, string and integer make 3.
    EXPECT_EQ(n, 3);
    EXPECT_STREQ(mine->rbnext->resval.rstring, L"y");
    acutRelRb(mine);
    resbuf* theirs = e->xData(L"ACAD");
    ASSERT_NE(theirs, nullptr);
    // Three steps from the name: the string, the opening brace, then the integer.
    EXPECT_EQ(theirs->rbnext->rbnext->rbnext->resval.rint, 41);
    acutRelRb(theirs);
    // The application's name alone removes its data.
    resbuf* remove = acutBuildList(1001, L"ACAD", 0);
    ASSERT_EQ(e->setXData(remove), Acad::eOk);
    acutRelRb(remove);
    EXPECT_EQ(e->xData(L"ACAD"), nullptr);
    // Without a name the data of all applications comes back; with ACAD removed, the chain starts
    // at the one left.
    resbuf* all = e->xData();
    ASSERT_NE(all, nullptr);
    EXPECT_STREQ(all->resval.rstring, L"CORVANEQ9Z4");
    acutRelRb(all);
    e->close();
    // Entities outside a database check the working database's applications.
    auto* loose = new DbTestEntity;
    resbuf* rb = acutBuildList(1001, L"ACAD", 1000, L"DSTYLE", 0);
    EXPECT_EQ(loose->setXData(rb), Acad::eOk);
    acutRelRb(rb);
    // The entity was not added to a database, so it is deleted and not closed.
    delete loose;
}
