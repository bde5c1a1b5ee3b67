/*
 * Checks that drawings survive being saved, reopened and exported, and that damaged or foreign
 * input is refused without harm to what is already there. The usual path fills a database, turns
 * it into bytes or a file, reads that into a second database and compares bytes, fields or error
 * codes. Tests that alter the bytes but want them read past the checksum work it out again with
 * dbTestCrc32 and store it in the last four bytes. Simulated failures are armed just before the
 * save or export they should hit.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <thread>

#include "DbTestClasses.h"
#include "SampleDrawing.h"
#include "db/AcDbPolyline.h"
#include "db/AcDbProxyObject.h"
#include "db/AcDbXrecord.h"
#include "db/DbDatabase.h"
#include "win/WinFile.h"
#include "win/FileBytes.h"

namespace fs = std::filesystem;

namespace {

// One object of every class of the core, extended data, an extension
// dictionary, an xrecord and the test's custom classes; then the sample
// drawing with the entity kinds.
void fillDrawing(AcDbDatabase* db) {
    // Names the record first, since the table files it by name, then adds and closes it; the table
    // stays open. EXPECT is used because the lambda returns a value, which ASSERT does not allow.
    // An ASSERT that fails in fillDrawing itself leaves just fillDrawing, and the calling test
    // goes on.
    auto addRecord = [](AcDbSymbolTable* t, AcDbSymbolTableRecord* r, const ACHAR* name) {
        r->setName(name);
        AcDbObjectId id;
        EXPECT_EQ(t->add(id, r), Acad::eOk) << name;
        r->close();
        return id;
    };
    AcDbSymbolTable* t = nullptr;
    ASSERT_EQ(acdbOpenObject(t, db->UCSTableId(), AcDb::kForWrite), Acad::eOk);
    auto* ucs = new AcDbUCSTableRecord;
    ucs->setOrigin(AcGePoint3d(1, 2, 3));
    addRecord(t, ucs, L"SHIFTED");
    t->close();
    ASSERT_EQ(acdbOpenObject(t, db->viewTableId(), AcDb::kForWrite), Acad::eOk);
    auto* view = new AcDbViewTableRecord;
    view->setCenterPoint(AcGePoint2d(50, 60));
    addRecord(t, view, L"DETAIL");
    t->close();
    ASSERT_EQ(acdbOpenObject(t, db->viewportTableId(), AcDb::kForWrite), Acad::eOk);
    auto* vp = new AcDbViewportTableRecord;
    vp->setUpperRightCorner(AcGePoint2d(0.5, 1));
    vp->setViewDirection(AcGeVector3d(1, 1, 1));
    addRecord(t, vp, L"LEFT");
    t->close();
    ASSERT_EQ(acdbOpenObject(t, db->dimStyleTableId(), AcDb::kForWrite), Acad::eOk);
    auto* ds = new AcDbDimStyleTableRecord;
    // The round-trip test reads these three values back and looks the style up as CORVANE,
    // although it is named corvane here: table names ignore case.
    ds->setDimasz(3.5);
    ds->setDimpost(L"<> mm");
    ds->setDimblk1(L"_OPEN30");
    addRecord(t, ds, L"corvane");
    t->close();
    ASSERT_EQ(acdbOpenObject(t, db->textStyleTableId(), AcDb::kForWrite), Acad::eOk);
    auto* ts = new AcDbTextStyleTableRecord;
    ts->setFileName(L"isoct.shx");
    ts->setObliquingAngle(0.2);
    ts->setXScale(0.8);
    addRecord(t, ts, L"ISO");
    t->close();
    db->setDimblk2(L"_DOT");
    db->setLimmax(AcGePoint2d(594, 420));

    AcDbObjectId custom;
    {
        AcDbDictionary* nod = nullptr;
        ASSERT_EQ(db->getNamedObjectsDictionary(nod, AcDb::kForWrite), Acad::eOk);
        auto* root = new AcDbDictionary;
        AcDbObjectId rootId;
        ASSERT_EQ(nod->setAt(L"CV_ROOTGROUP_DICT", root, rootId), Acad::eOk);
        auto* c = new DbTestCustom;
        c->setSmall(17);
        c->setText(L"Größe \u03a9");
        // With -2e300 among the values, any narrowing to float on the way through the file would
        // show.
        c->setValues({0.1, -2e300, 3.0});
        ASSERT_EQ(root->setAt(L"CV_GRPMEMBERS", c, custom), Acad::eOk);
        auto* x = new AcDbXrecord;
        resbuf* data = acutBuildList(1, L"value", 70, 3, 40, 0.5, 0);
        x->setFromRbChain(*data);
        acutRelRb(data);
        AcDbObjectId xid;
        ASSERT_EQ(root->setAt(L"*", x, xid), Acad::eOk);
        x->close();
        c->close();
        root->close();
        nod->close();
    }
    AcDbRegAppTable* apps = nullptr;
    ASSERT_EQ(db->getRegAppTable(apps, AcDb::kForWrite), Acad::eOk);
    // The application has to be registered before setXData below can use its name.
    auto* app = new AcDbRegAppTableRecord;
    app->setName(L"CORVANEQ9Z4");
    apps->add(app);
    app->close();
    apps->close();

    auto* ent = new DbTestEntity(AcGePoint3d(4, 5, 6));
    ent->setColorIndex(1);
    AcDbBlockTableRecord* ms = nullptr;
    ASSERT_EQ(acdbOpenObject(ms, db->modelSpaceId(), AcDb::kForWrite), Acad::eOk);
    AcDbObjectId entId;
    // Appended before its extended data is built, because that data holds the entity's own handle,
    // which it gets on entering the drawing. It must also stay the first entity of model space:
    // the round-trip test finds it with entityIds().front().
    ASSERT_EQ(ms->appendAcDbEntity(entId, ent), Acad::eOk);
    ms->close();
    resbuf* xd = acutBuildList(1001, L"CORVANEQ9Z4", 1002, L"{", 1000, L"SCALE", 1040, 2.0, 1005,
                               entId.handle().text().c_str(), 1002, L"}", 0);
    ASSERT_EQ(ent->setXData(xd), Acad::eOk);
    acutRelRb(xd);
    ent->addPersistentReactor(custom);
    ASSERT_EQ(ent->createExtensionDictionary(), Acad::eOk);
    ent->close();
    // An erased entity is not saved.
    auto* gone = new DbTestEntity;
    ASSERT_EQ(acdbOpenObject(ms, db->modelSpaceId(), AcDb::kForWrite), Acad::eOk);
    ms->appendAcDbEntity(gone);
    ms->close();
    // Erased after it was appended, so the save meets a resident object that it has to leave out.
    gone->erase();
    gone->close();
    buildSampleEntities(db);
}

// Declared early because the proxy test calls it before its definition. Both stand in unnamed
// namespaces of the same source, so they are one function.
Adesk::UInt32 dbTestCrc32(const std::vector<unsigned char>& v);

std::vector<unsigned char> bytesOf(AcDbDatabase* db) {
    std::vector<unsigned char> out;
    EXPECT_EQ(cvdb::writeDwgBytes(db, out), Acad::eOk);
    return out;
}

std::string readAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

} // namespace

using DbFile = DbTest;

// Equal bytes after the second save mean that reading kept what the writer files, and that the
// output depends neither on the path nor on the database it comes from.
TEST_F(DbFile, SavedReopenedAndSavedAgainGivesTheSameBytes) {
    fillDrawing(db);
    std::string dir = tempDir();
    std::wstring path = fs::path(dir + "/round.dwg").wstring();
    ASSERT_EQ(db->saveAs(path.c_str(), false, AcDb::kDHL_1032), Acad::eOk);
    AcDbDatabase reopened(false);
    ASSERT_EQ(reopened.readDwgFile(path.c_str()), Acad::eOk);
    std::wstring again = fs::path(dir + "/again.dwg").wstring();
    ASSERT_EQ(reopened.saveAs(again.c_str(), false, AcDb::kDHL_1032), Acad::eOk);
    EXPECT_EQ(readAll(dir + "/round.dwg"), readAll(dir + "/again.dwg"));

    // The content came back: records, header, custom object, extended data.
    AcDbDimStyleTable* dst = nullptr;
    ASSERT_EQ(reopened.getDimStyleTable(dst), Acad::eOk);
    AcDbDimStyleTableRecord* ds = nullptr;
    ASSERT_EQ(dst->getAt(L"CORVANE", ds, AcDb::kForRead), Acad::eOk);
    EXPECT_EQ(ds->dimasz(), 3.5);
    EXPECT_STREQ(ds->dimpost(), L"<> mm");
    EXPECT_EQ(ds->dimblk1Name(), L"_OPEN30");
    ds->close();
    dst->close();
    EXPECT_EQ(reopened.dimblk2Name(), L"_DOT");
    EXPECT_EQ(reopened.limmax().x, 594.0);
    AcDbDictionary* nod = nullptr;
    ASSERT_EQ(reopened.getNamedObjectsDictionary(nod), Acad::eOk);
    AcDbObject* rootObject = nullptr;
    ASSERT_EQ(nod->getAt(L"CV_ROOTGROUP_DICT", rootObject, AcDb::kForRead), Acad::eOk);
    AcDbDictionary* root = AcDbDictionary::cast(rootObject);
    nod->close();
    AcDbObjectId cid;
    ASSERT_EQ(root->getAt(L"CV_GRPMEMBERS", cid), Acad::eOk);
    EXPECT_EQ(root->numEntries(), 2u);
    root->close();
    DbTestCustom* c = nullptr;
    ASSERT_EQ(acdbOpenObject(c, cid, AcDb::kForRead), Acad::eOk);
    EXPECT_EQ(c->small(), 17);
    EXPECT_EQ(c->text(), L"Größe \u03a9");
    EXPECT_EQ(c->values()[1], -2e300);
    c->close();
    AcDbBlockTableRecord* ms = nullptr;
    ASSERT_EQ(acdbOpenObject(ms, reopened.modelSpaceId(), AcDb::kForRead), Acad::eOk);
    AcDbObjectId first = ms->entityIds().front();
    ms->close();
    DbTestEntity* e = nullptr;
    ASSERT_EQ(acdbOpenObject(e, first, AcDb::kForRead), Acad::eOk);
    EXPECT_EQ(e->point().z, 6.0);
    EXPECT_EQ(e->colorIndex(), 1);
    EXPECT_TRUE(e->hasPersistentReactor(cid));
    EXPECT_FALSE(e->extensionDictionary().isNull());
    resbuf* xd = e->xData(L"CORVANEQ9Z4");
    ASSERT_NE(xd, nullptr);
    // The chain runs 1001 application, 1002 brace, 1000 SCALE, so the string is two steps after
    // the head.
    EXPECT_STREQ(xd->rbnext->rbnext->resval.rstring, L"SCALE");
    acutRelRb(xd);
    e->close();
}

// A DXF export larger than the writer's blocks reaches the file whole and in
// order (the text the string export gives); a disk that fills up half-way
// leaves the previous file and no temporary one.
TEST_F(DbFile, DxfExportStreamsInBlocks) {
    for (int i = 0; i < 20000; ++i)
        addPoint(i, -i);
    std::string dir = tempDir();
    std::wstring path = fs::path(dir + "/big.dxf").wstring();
    ASSERT_EQ(db->dxfOut(path.c_str()), Acad::eOk);
    std::string text;
    ASSERT_EQ(cvdb::dxfOutString(db, text), Acad::eOk);
    // 3 << 19 is 1,572,864, more than the 1,500,000 given to the simulated failure below; a
    // smaller export could end before the failure is reached.
    ASSERT_GT(text.size(), 3u << 19);
    const std::string written = readAll(dir + "/big.dxf");
    EXPECT_TRUE(written == text);
    // The extra point makes a new export differ from the file on disk, so equality afterwards
    // shows that the old file was kept.
    addPoint(0.5, 0.5);
    win::FailNextAtomicWriteForTests(1500000);
    EXPECT_EQ(db->dxfOut(path.c_str()), Acad::eOutOfDisk); // a full disk, as saving reports it
    EXPECT_TRUE(readAll(dir + "/big.dxf") == written);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

TEST_F(DbFile, InterruptedSaveLeavesThePreviousFile) {
    addPoint(1, 1);
    std::string dir = tempDir();
    std::wstring path = fs::path(dir + "/keep.dwg").wstring();
    ASSERT_EQ(db->saveAs(path.c_str(), false), Acad::eOk);
    std::string before = readAll(dir + "/keep.dwg");
    // With a second point the drawing differs from keep.dwg, so an unchanged file proves that the
    // failed saves did not replace it.
    addPoint(2, 2);
    // The disk fills up half-way.
    win::FailNextAtomicWriteForTests(100);
    EXPECT_NE(db->saveAs(path.c_str(), true), Acad::eOk);
    EXPECT_EQ(readAll(dir + "/keep.dwg"), before);
    // An object that cannot file itself stops the save before anything is written.
    addCustom(L"FAILS");
    // The flag is static and not tied to one object. It is set after the simulated full disk has
    // been used up, so each failed save has a single cause.
    DbTestCustom::s_failNextWrite = true;
    EXPECT_EQ(db->saveAs(path.c_str(), true), Acad::eFilerError);
    EXPECT_EQ(readAll(dir + "/keep.dwg"), before);
    size_t files = 0;
    for (auto& entry : fs::directory_iterator(dir)) {
        (void)entry;
        ++files;
    }
    EXPECT_LE(files, 2u); // the drawing and at most its .bak, no temporary left
    // A good save keeps the old file as .bak.
    ASSERT_EQ(db->saveAs(path.c_str(), true), Acad::eOk);
    // Both failed saves left keep.dwg with one point, and that content is what the good save keeps
    // as the backup.
    EXPECT_EQ(readAll(dir + "/keep.bak"), before);
}

// Saves write the file a block at a time and opens read it through a buffer:
// a drawing of many blocks, with an object larger than the reader's buffer,
// gives the bytes the whole-file writer makes and reads back to them; a
// damaged file is refused as its bytes are.
TEST_F(DbFile, LargeDrawingsAreSavedAndOpenedAsTheyStream) {
    fillDrawing(db);
    auto* outline = new AcDbPolyline;
    for (unsigned i = 0; i < 20000; ++i)
        outline->addVertexAt(i, AcGePoint2d(i, i % 7));
    addEntity(outline);
    for (int i = 0; i < 40000; ++i)
        addPoint(i, -i);
    const std::vector<unsigned char> whole = bytesOf(db);
    ASSERT_GT(whole.size(), 4u << 20);
    const std::string dir = tempDir();
    const std::wstring path = fs::path(dir + "/large.dwg").wstring();
    ASSERT_EQ(db->saveAs(path.c_str(), false), Acad::eOk);
    const std::string saved = readAll(dir + "/large.dwg");
    EXPECT_TRUE(saved == std::string(whole.begin(), whole.end()));

    AcDbDatabase reopened(false);
    ASSERT_EQ(reopened.readDwgFile(path.c_str()), Acad::eOk);
    EXPECT_TRUE(bytesOf(&reopened) == whole);

    // Starts with default contents, so there is a model space whose id shows below whether a
    // refused file touched the database.
    AcDbDatabase target(true);
    const AcDbObjectId keep = target.modelSpaceId();
    const std::wstring bad = fs::path(dir + "/bad.dwg").wstring();
    // The checksum fills the last four bytes: size - 2 damages the checksum itself, size - 20 the
    // data before it. The largest size_t is no position but a marker for cutting the file in half.
    for (size_t pos : {size_t(0), size_t(12), size_t(40), whole.size() / 3, whole.size() - 20,
                       whole.size() - 2, size_t(~0)}) {
        std::vector<unsigned char> damaged = whole;
        // XOR with a nonzero value always changes the byte, so no round leaves the file intact.
        if (pos == size_t(~0))
            damaged.resize(whole.size() / 2);
        else
            damaged[pos] ^= 0x5A;
        // The stream is a temporary that is flushed and closed at the end of this statement, so
        // the file is complete before it is read.
        std::ofstream(fs::path(bad), std::ios::binary)
            .write(reinterpret_cast<const char*>(damaged.data()),
                   static_cast<std::streamsize>(damaged.size()));
        const Acad::ErrorStatus fromBytes = cvdb::readDwgBytes(&target, damaged);
        EXPECT_NE(fromBytes, Acad::eOk) << pos;
        EXPECT_EQ(target.readDwgFile(bad.c_str()), fromBytes) << pos;
        EXPECT_EQ(target.modelSpaceId(), keep) << pos;
    }
}

TEST_F(DbFile, DamagedOrTruncatedFilesAreRefused) {
    fillDrawing(db);
    std::vector<unsigned char> good = bytesOf(db);
    AcDbDatabase target(true);
    AcDbObjectId keep = target.modelSpaceId();
    // The cut is the number of bytes kept from the front. Cuts of 8 and 30 bytes are reported as a
    // bad read, while the two long ones fail on the checksum.
    struct Case {
        const char* what;
        size_t cut;
        Acad::ErrorStatus expected;
    } cases[] = {
        {"empty", 0, Acad::eNotADrawingFile},
        {"magic only", 8, Acad::eDwgObjectImproperlyRead},
        {"in the header", 30, Acad::eDwgObjectImproperlyRead},
        {"half", good.size() / 2, Acad::eDwgCRCDoesNotMatch},
        {"last byte missing", good.size() - 1, Acad::eDwgCRCDoesNotMatch},
    };
    for (const Case& c : cases) {
        std::vector<unsigned char> cut(good.begin(), good.begin() + static_cast<long>(c.cut));
        EXPECT_EQ(cvdb::readDwgBytes(&target, cut), c.expected) << c.what;
        EXPECT_EQ(target.modelSpaceId(), keep) << c.what; // the database is as it was
    }
    // Flipped bytes anywhere are caught, with or without a valid checksum.
    for (size_t pos : {size_t(12), size_t(40), good.size() / 3, good.size() - 20}) {
        std::vector<unsigned char> bad = good;
        bad[pos] ^= 0x5A;
        EXPECT_NE(cvdb::readDwgBytes(&target, bad), Acad::eOk) << pos;
    }
    EXPECT_EQ(target.modelSpaceId(), keep);
    std::string dir = tempDir();
    std::wstring missing = fs::path(dir + "/missing.dwg").wstring();
    EXPECT_EQ(target.readDwgFile(missing.c_str()), Acad::eFileNotFound);
    // Comes last because a successful read replaces the contents of target, and the checks above
    // need keep to be valid.
    EXPECT_EQ(cvdb::readDwgBytes(&target, good), Acad::eOk);
    EXPECT_FALSE(keep.isValid()); // replaced: the old id names nothing now
}

// A pipe named like a drawing is no drawing file: it is refused at once,
// neither waited on for a writer nor read.
TEST_F(DbFile, PipeNamedLikeADrawingIsRefusedWithoutWaiting) {
    const fs::path pipe = fs::path(tempDir()) / "endless.dwg";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    AcDbDatabase target(true);
    // Opening a pipe for reading normally blocks until a writer appears, and none comes here, so a
    // reader that simply opened the path would hang the test.
    EXPECT_EQ(target.readDwgFile(pipe.wstring().c_str()), Acad::eFileAccessErr);
}

TEST_F(DbFile, UnknownClassesBecomeProxiesAndWriteBackUnchanged) {
    addCustom(L"MINE", 3);
    addCustom(L"THEIRS", 5);
    auto* ent = new DbTestEntity(AcGePoint3d(7, 8, 9));
    ent->setColorIndex(5);
    AcDbObjectId entId = addEntity(ent);
    // The drawing names classes nobody registered here (the module that made them is not loaded).
    std::vector<unsigned char> bytes = bytesOf(db);
    // Overwrites the first occurrence of a class name, both names spelled as UTF-16 with the low
    // byte first. They must be equally long, or part of the old name would stay or the bytes after
    // it be lost; DbTestCustom and DbGoneCustom have 12 characters each. Characters must lie below
    // 256, as the high byte is written as 0.
    auto rename = [&bytes](std::u16string from, std::u16string to) {
        std::vector<unsigned char> pattern, replacement;
        for (char16_t ch : from)
            pattern.insert(pattern.end(), {static_cast<unsigned char>(ch), 0});
        for (char16_t ch : to)
            replacement.insert(replacement.end(), {static_cast<unsigned char>(ch), 0});
        auto it = std::search(bytes.begin(), bytes.end(), pattern.begin(), pattern.end());
        ASSERT_NE(it, bytes.end());
        std::copy(replacement.begin(), replacement.end(), it);
    };
    rename(u"DbTestCustom", u"DbGoneCustom");
    rename(u"DbTestEntity", u"DbGoneEntity");
    std::vector<unsigned char> body(bytes.begin(), bytes.end() - 4);
    // The renaming made the old checksum wrong. The new one covers everything but the last four
    // bytes and is stored low byte first: 0x11223344 would become 44 33 22 11.
    Adesk::UInt32 crc = dbTestCrc32(body);
    for (int i = 0; i < 4; ++i)
        bytes[bytes.size() - 4 + static_cast<size_t>(i)] = static_cast<unsigned char>(crc >> (8 * i));
    AcDbDatabase reopened(false);
    ASSERT_EQ(cvdb::readDwgBytes(&reopened, bytes), Acad::eOk);
    AcDbDictionary* nod = nullptr;
    ASSERT_EQ(reopened.getNamedObjectsDictionary(nod), Acad::eOk);
    AcDbObject* theirs = nullptr;
    ASSERT_EQ(nod->getAt(L"THEIRS", theirs, AcDb::kForRead), Acad::eOk);
    nod->close();
    auto* proxy = AcDbProxyObject::cast(theirs);
    ASSERT_NE(proxy, nullptr);
    EXPECT_STREQ(proxy->originalClassName(), L"DbGoneCustom");
    // The DXF name is spelled in capitals, so the renaming did not match it.
    EXPECT_STREQ(proxy->originalDxfName(), L"DBTESTCUSTOM");
    proxy->close();
    // The entity keeps its place in model space and its common properties.
    AcDbObjectId sameHandle;
    // The file keeps handles but not ids, so the entity is found by its handle; false asks for no
    // new entry if the handle is unknown.
    ASSERT_EQ(reopened.getAcDbObjectId(sameHandle, false, entId.handle()), Acad::eOk);
    AcDbEntity* pe = nullptr;
    ASSERT_EQ(acdbOpenAcDbEntity(pe, sameHandle, AcDb::kForRead), Acad::eOk);
    ASSERT_NE(AcDbProxyEntity::cast(pe), nullptr);
    EXPECT_EQ(pe->colorIndex(), 5);
    EXPECT_EQ(pe->ownerId(), reopened.modelSpaceId());
    pe->close();
    std::vector<unsigned char> out;
    ASSERT_EQ(cvdb::writeDwgBytes(&reopened, out), Acad::eOk);
    // The proxies must give back, byte for byte, data that they could not interpret.
    EXPECT_EQ(out, bytes);
    std::string dxf;
    EXPECT_EQ(cvdb::dxfOutString(&reopened, dxf), Acad::eOk);
    EXPECT_NE(dxf.find("DBTESTCUSTOM"), std::string::npos);
    EXPECT_NE(dxf.find("DBTESTENTITY"), std::string::npos);
}

namespace {
// The usual reflected CRC-32, one bit at a time: start with all ones, shift right, mix in the
// polynomial when the bit shifted out is 1, and invert at the end. Empty input gives 0. It must
// agree with the checksum the drawing reader expects, or altered files would be refused for that
// alone and the object readers would not be reached.
Adesk::UInt32 dbTestCrc32(const std::vector<unsigned char>& v) {
    Adesk::UInt32 c = 0xFFFFFFFFu;
    for (unsigned char b : v) {
        c ^= b;
        for (int k = 0; k < 8; ++k)
            c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    }
    return c ^ 0xFFFFFFFFu;
}
} // namespace

// Damage that keeps the checksum right reaches the objects' own readers:
// every such file is read or refused, never half-loaded, never a crash.
TEST_F(DbFile, DamagedObjectDataIsRefusedCleanly) {
    fillDrawing(db);
    std::vector<unsigned char> good = bytesOf(db);
    // A fixed seed gives the same sequence on every run, so a round number printed by a failure
    // can be repeated.
    unsigned seed = 12345;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        // The low bits of such a generator repeat after short periods, so the lowest eight are
        // dropped.
        return seed >> 8;
    };
    int refused = 0;
    for (int round = 0; round < 300; ++round) {
        std::vector<unsigned char> bad(good.begin(), good.end() - 4);
        int flips = 1 + static_cast<int>(next() % 4);
        // 1 + next() % 255 lies between 1 and 255, so a single XOR never leaves its byte as it
        // was.
        for (int k = 0; k < flips; ++k)
            bad[next() % bad.size()] ^= static_cast<unsigned char>(1 + next() % 255);
        // Every fifth round also drops 0 to 63 bytes from the end, before the new checksum is
        // appended.
        if (round % 5 == 0) bad.resize(bad.size() - next() % 64);
        Adesk::UInt32 crc = dbTestCrc32(bad);
        for (int i = 0; i < 4; ++i)
            bad.push_back(static_cast<unsigned char>(crc >> (8 * i)));
        AcDbDatabase target(false);
        Acad::ErrorStatus es = cvdb::readDwgBytes(&target, bad);
        if (es != Acad::eOk) {
            ++refused;
            // target began without default contents, so an object found here would be left over
            // from the refused file.
            EXPECT_EQ(target.approxNumObjects(), 0) << round;
        } else {
            // An accepted file must give a drawing that can be written again. The DXF export is
            // run to see that it gets through, and its status is not looked at.
            std::vector<unsigned char> out;
            EXPECT_EQ(cvdb::writeDwgBytes(&target, out), Acad::eOk) << round;
            std::string dxf;
            cvdb::dxfOutString(&target, dxf);
        }
    }
    // Guards the test itself: if most damage were accepted, the refusal path would hardly be run.
    EXPECT_GT(refused, 100);
}

// A block's explodability goes into the drawing file, the undo history and
// DXF (code 280). A block that may be exploded files as before, and a
// record without the field reads as one that may be; the external
// reference's path before it reads as it did.
TEST_F(DbFile, BlockExplodabilityIsFiledAfterThePath) {
    // The four rows combine both values of the flag with and without a path, so a mix-up of the
    // two fields would show.
    struct Case {
        const ACHAR* name;
        const ACHAR* path;
        bool explodable;
    } kCases[] = {{L"PLAIN", L"", true},
                  {L"FIXED", L"", false},
                  {L"XREF", L"c:\\parts\\x.dwg", true},
                  {L"FIXEDXREF", L"c:\\parts\\y.dwg", false}};
    AcDbBlockTable* table = nullptr;
    ASSERT_EQ(db->getBlockTable(table, AcDb::kForWrite), Acad::eOk);
    std::map<std::wstring, AcDbObjectId> ids;
    for (const Case& c : kCases) {
        auto* record = new AcDbBlockTableRecord;
        record->setName(c.name);
        EXPECT_TRUE(record->explodable());
        record->setPathName(c.path);
        record->setExplodable(c.explodable);
        ASSERT_EQ(table->add(ids[c.name], record), Acad::eOk);
        record->close();
    }
    table->close();
    const std::string dir = tempDir();
    const std::wstring path = fs::path(dir + "/blocks.dwg").wstring();
    ASSERT_EQ(db->saveAs(path.c_str(), false, AcDb::kDHL_1032), Acad::eOk);
    AcDbDatabase reopened(false);
    ASSERT_EQ(reopened.readDwgFile(path.c_str()), Acad::eOk);
    ASSERT_EQ(reopened.getBlockTable(table, AcDb::kForRead), Acad::eOk);
    for (const Case& c : kCases) {
        AcDbBlockTableRecord* record = nullptr;
        ASSERT_EQ(table->getAt(c.name, record, AcDb::kForRead), Acad::eOk) << c.name;
        EXPECT_EQ(record->explodable(), c.explodable) << c.name;
        // The path is lent by the record: it is compared before the record is closed, and not
        // freed.
        const ACHAR* read = nullptr;
        record->pathName(read);
        EXPECT_STREQ(read, c.path) << c.name;
        record->close();
    }
    table->close();

    std::string dxf;
    ASSERT_EQ(cvdb::dxfOutString(db, dxf), Acad::eOk);
    for (const Case& c : kCases) {
        std::string name;
        for (const ACHAR* p = c.name; *p; ++p)
            name.push_back(static_cast<char>(*p));
        // The flag must come right after the name: FIXED needs code 2, FIXED, 280, 0. The line
        // break after the name keeps FIXED from matching FIXEDXREF.
        EXPECT_NE(dxf.find("  2\n" + name + "\n280\n" + (c.explodable ? "1" : "0") + "\n"), std::string::npos)
            << name;
    }

    // Undo gives the explodability back.
    cvdb::clearUndo(db);
    // The history from building the blocks was cleared above, so the single undo below can take
    // back just this group.
    cvdb::beginUndoGroup(db);
    AcDbBlockTableRecord* record = nullptr;
    ASSERT_EQ(acdbOpenObject(record, ids[L"PLAIN"], AcDb::kForWrite), Acad::eOk);
    record->setExplodable(false);
    record->close();
    cvdb::endUndoGroup(db);
    ASSERT_EQ(cvdb::undo(db), Acad::eOk);
    ASSERT_EQ(acdbOpenObject(record, ids[L"PLAIN"], AcDb::kForRead), Acad::eOk);
    EXPECT_TRUE(record->explodable());
    record->close();
}
