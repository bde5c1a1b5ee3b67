/*
 * Implements a test object, a test entity and the fixture that gives tests a fresh database. The
 * classes are registered before the database is made, and the add helpers put new objects into it
 * and close them, so tests open them again by id. Writing and reading are matched pairs: the base
 * class part goes first, and the fields follow in the same order on both sides, since binary data
 * carries no names to find them by.
 */
#include "DbTestClasses.h"

#include <filesystem>

#include "db/AcDbDwgFiler.h"
#include "db/AcDbDxfFiler.h"
#include "db/AcRxAbortException.h"
#include "ge/AcGeMatrix3d.h"

// Supplies the runtime class data that rxInit registers and isA returns, with DBTESTCUSTOM as the
// DXF name.
ACRX_DXF_DEFINE_MEMBERS(DbTestCustom, AcDbObject, AcDb::kDHL_CURRENT, AcDb::kMReleaseCurrent, 0, DBTESTCUSTOM,
                        DBTEST)
ACRX_DXF_DEFINE_MEMBERS(DbTestEntity, AcDbEntity, AcDb::kDHL_CURRENT, AcDb::kMReleaseCurrent, 0, DBTESTENTITY,
                        DBTEST)

bool DbTestCustom::s_failNextWrite = false;

Acad::ErrorStatus DbTestCustom::dwgOutFields(AcDbDwgFiler* filer) const {
    if (Acad::ErrorStatus es = AcDbObject::dwgOutFields(filer); es != Acad::eOk) return es;
    // Only filing to a file uses up the flag, so other filers, such as those for undo or copying,
    // leave it set. It is static and cleared before returning: the first object of this class to
    // be saved fails, and the next one is written normally.
    if (s_failNextWrite && filer->filerType() == AcDb::kFileFiler) {
        s_failNextWrite = false;
        return Acad::eFilerError;
    }
    filer->writeInt16(2); // version
    filer->writeInt16(m_small);
    filer->writeString(m_text);
    filer->writeSoftPointerId(m_link);
    // The count goes ahead of the values so that the reader knows how many to take.
    filer->writeUInt32(static_cast<Adesk::UInt32>(m_values.size()));
    for (double v : m_values)
        filer->writeDouble(v);
    // These last four values are constants that belong to no member. They put further field types
    // through the filer.
    filer->writeBool(true);
    filer->writeUInt8(7);
    filer->writeInt32(-123456);
    filer->writeVector3d(AcGeVector3d(0, 0, 1));
    return filer->filerStatus();
}

Acad::ErrorStatus DbTestCustom::dwgInFields(AcDbDwgFiler* filer) {
    if (Acad::ErrorStatus es = AcDbObject::dwgInFields(filer); es != Acad::eOk) return es;
    Adesk::Int16 version = 0;
    filer->readInt16(&version);
    // A newer version may have another layout, so the read stops before any member is changed and
    // asks for the data to be kept as a proxy.
    if (version > 2) return Acad::eMakeMeProxy;
    filer->readInt16(&m_small);
    filer->readString(m_text);
    AcDbObjectId link;
    filer->readSoftPointerId(&link);
    m_link = link;
    Adesk::UInt32 n = 0;
    filer->readUInt32(&n);
    // The count comes from the file and is checked before memory is taken for it. A double needs 8
    // bytes, so 80 bytes left allow at most 10 values. Dividing avoids the overflow that n * 8
    // could have in 32 bits.
    if (n > filer->bytesLeft() / 8) return Acad::eInvalidInput;
    m_values.assign(n, 0.0);
    for (double& v : m_values)
        filer->readDouble(&v);
    Adesk::Boolean b;
    Adesk::UInt8 u8;
    Adesk::Int32 i32;
    AcGeVector3d vec;
    // Read only to move past them and then dropped; leaving one out would shift whatever is read
    // next.
    filer->readBool(&b);
    filer->readUInt8(&u8);
    filer->readInt32(&i32);
    filer->readVector3d(&vec);
    return filer->filerStatus();
}

void DbTestCustom::modified(const AcDbObject* obj) {
    log.push_back(L"modified " + obj->objectId().handle().text());
}
void DbTestCustom::erased(const AcDbObject* obj, Adesk::Boolean erasing) {
    log.push_back(std::wstring(erasing ? L"erased " : L"unerased ") + obj->objectId().handle().text());
}

Acad::ErrorStatus DbTestEntity::transformBy(const AcGeMatrix3d& xform) {
    // Must come before the change, because undo recording needs the old point.
    assertWriteEnabled();
    m_point = xform * m_point;
    return Acad::eOk;
}

Acad::ErrorStatus DbTestEntity::dwgOutFields(AcDbDwgFiler* filer) const {
    if (Acad::ErrorStatus es = AcDbEntity::dwgOutFields(filer); es != Acad::eOk) return es;
    return filer->writePoint3d(m_point);
}

Acad::ErrorStatus DbTestEntity::dwgInFields(AcDbDwgFiler* filer) {
    if (Acad::ErrorStatus es = AcDbEntity::dwgInFields(filer); es != Acad::eOk) return es;
    return filer->readPoint3d(&m_point);
}

Acad::ErrorStatus DbTestEntity::dxfOutFields(AcDbDxfFiler* filer) const {
    if (Acad::ErrorStatus es = AcDbEntity::dxfOutFields(filer); es != Acad::eOk) return es;
    // Group 100 marks where this class's own data begins after that of the base class.
    filer->writeString(100, L"DbTestEntity");
    return filer->writePoint3d(10, m_point);
}

void DbTest::SetUp() {
    RootTest::SetUp();
    DbTestCustom::rxInit();
    DbTestEntity::rxInit();
    // Has to follow the rxInit calls, since it links the classes registered so far into the class
    // tree.
    acrxBuildClassHierarchy();
    acrxSetAbortTrap(true);
    db = new AcDbDatabase(true);
    acdbHostApplicationServices()->setWorkingDatabase(db);
}

void DbTest::TearDown() {
    delete db;
    db = nullptr;
    RootTest::TearDown();
}

std::string DbTest::tempDir() const {
    const std::filesystem::path dir = m_root / "files";
    // An existing folder is no error, so repeated calls return the same path.
    std::filesystem::create_directories(dir);
    return dir.string();
}

// Without a target the entity goes into the fixture's database. After the append the database owns
// it and it is closed here, so callers must go on with the id and not with their pointer. The
// checks are EXPECT because ASSERT cannot be used in a function that returns a value.
AcDbObjectId DbTest::addEntity(AcDbEntity* ent, AcDbDatabase* target) {
    if (!target) target = db;
    AcDbBlockTableRecord* ms = nullptr;
    EXPECT_EQ(acdbOpenObject(ms, target->modelSpaceId(), AcDb::kForWrite), Acad::eOk);
    AcDbObjectId id;
    EXPECT_EQ(ms->appendAcDbEntity(id, ent), Acad::eOk);
    ms->close();
    ent->close();
    return id;
}

AcDbObjectId DbTest::addPoint(double x, double y, AcDbDatabase* target) {
    return addEntity(new DbTestEntity(AcGePoint3d(x, y, 0)), target);
}

AcDbObjectId DbTest::addCustom(const ACHAR* key, Adesk::Int16 small, AcDbDatabase* target) {
    if (!target) target = db;
    AcDbDictionary* nod = nullptr;
    EXPECT_EQ(target->getNamedObjectsDictionary(nod, AcDb::kForWrite), Acad::eOk);
    // The object is no entity and cannot go into model space, so a dictionary entry owns it
    // instead.
    auto* obj = new DbTestCustom;
    obj->setSmall(small);
    AcDbObjectId id;
    EXPECT_EQ(nod->setAt(key, obj, id), Acad::eOk);
    nod->close();
    obj->close();
    return id;
}
