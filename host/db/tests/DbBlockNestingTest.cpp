// Blocks that contain themselves (a damaged or hostile drawing) and deep
// nesting: every walk through the references finishes, and extents of
// nested blocks cost one pass per level.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "db/AcDbBlockReference.h"
#include "db/AcDbDatabase.h"
#include "db/AcDbExtents.h"
#include "db/AcDbHostApplicationServices.h"
#include "db/AcDbIdMapping.h"
#include "db/AcDbLine.h"
#include "db/AcDbSymbolTable.h"
#include "testsupport/TempRoot.h"
#include "win/TextCodec.h"

namespace {

// Each test starts with a new default drawing that is also the working database. The helpers close
// whatever they open, so a later step can open the same object again, for reading or writing.
class DbBlockNestingTest : public cvtest::RootTest {
protected:
    void SetUp() override {
        RootTest::SetUp();
        m_db = std::make_unique<AcDbDatabase>(true);
        acdbHostApplicationServices()->setWorkingDatabase(m_db.get());
    }
    void TearDown() override {
        // The working database is cleared first, so the host services hold no pointer to a
        // destroyed database once m_db is reset.
        acdbHostApplicationServices()->setWorkingDatabase(nullptr);
        m_db.reset();
        RootTest::TearDown();
    }

    // Checks use EXPECT because a gtest ASSERT cannot stand in a function that returns a value.
    AcDbObjectId addBlock(const wchar_t* name) {
        AcDbBlockTable* table = nullptr;
        EXPECT_EQ(m_db->getBlockTable(table, AcDb::kForWrite), Acad::eOk);
        auto* rec = new AcDbBlockTableRecord;
        rec->setName(name);
        AcDbObjectId id;
        EXPECT_EQ(table->add(id, rec), Acad::eOk);
        rec->close();
        table->close();
        return id;
    }
    // Takes a new entity and closes it after appending, so the caller goes on with the returned id
    // and not with the pointer. The owner may be a named block or the current space, as both are
    // block table records.
    static AcDbObjectId append(AcDbObjectId owner, AcDbEntity* e) {
        AcDbBlockTableRecord* rec = nullptr;
        EXPECT_EQ(acdbOpenObject(rec, owner, AcDb::kForWrite), Acad::eOk);
        AcDbObjectId id;
        EXPECT_EQ(rec->appendAcDbEntity(id, e), Acad::eOk);
        e->close();
        rec->close();
        return id;
    }
    static AcDbExtents extentsOf(AcDbObjectId id, Acad::ErrorStatus expected = Acad::eOk) {
        AcDbEntity* e = nullptr;
        EXPECT_EQ(acdbOpenObject(e, id, AcDb::kForRead), Acad::eOk);
        AcDbExtents ext;
        EXPECT_EQ(e->getGeomExtents(ext), expected);
        e->close();
        return ext;
    }
    // Only builds the reference; it joins the drawing when the result is passed to append.
    static AcDbBlockReference* insert(AcDbObjectId block, double x, double y, double rotation = 0) {
        auto* ref = new AcDbBlockReference(AcGePoint3d(x, y, 0), block);
        ref->setRotation(rotation);
        return ref;
    }

    std::unique_ptr<AcDbDatabase> m_db;
};

// B1 holds a line and a reference to itself; the model holds a reference to B1.
TEST_F(DbBlockNestingTest, StoredSelfReferenceStopsEveryWalk) {
    const AcDbObjectId b1 = addBlock(L"B1");
    append(b1, new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(2, 1, 0)));
    // The reference goes into the very block it names, which closes the cycle.
    append(b1, insert(b1, 5, 0));
    const AcDbObjectId ref = append(m_db->currentSpaceId(), insert(b1, 10, 10));

    // Extents: the line's under each reference met before the cycle closes.
    AcDbExtents ext = extentsOf(ref);
    // The line from (0,0) to (2,1) moved by (10,10) spans x 10 to 12 and y up to 11. The inner
    // reference at x 5 adds nothing: one more round would give 10 + 5 + 2 = 17.
    EXPECT_DOUBLE_EQ(ext.minPoint().x, 10);
    EXPECT_DOUBLE_EQ(ext.maxPoint().x, 12);
    EXPECT_DOUBLE_EQ(ext.maxPoint().y, 11);

    // Crossing a line walks the outline of the parts.
    {
        AcDbBlockReference* r = nullptr;
        ASSERT_EQ(acdbOpenObject(r, ref, AcDb::kForRead), Acad::eOk);
        // The vertical at x 11 lies between 10 and 12, so it meets the moved line at (11, 10.5).
        AcDbLine cross(AcGePoint3d(11, -100, 0), AcGePoint3d(11, 100, 0));
        AcGePoint3dArray points;
        EXPECT_EQ(r->intersectWith(&cross, AcDb::kOnBothOperands, points), Acad::eOk);
        EXPECT_FALSE(points.isEmpty());
        AcDbVoidPtrArray parts;
        EXPECT_EQ(r->explode(parts), Acad::eOk);
        // Explode opens one level only: the line and the inner reference, which stays a reference.
        // The parts are in no database, so the test deletes them.
        EXPECT_EQ(parts.length(), 2);
        for (void* p : parts)
            delete static_cast<AcDbEntity*>(p);
        r->close();
    }

    // The file keeps the cycle; reading it back, exporting and cloning finish.
    const std::wstring dwg = win::Utf8ToWide((m_root / "cycle.dwg").string());
    const std::wstring dxf = win::Utf8ToWide((m_root / "cycle.dxf").string());
    ASSERT_EQ(m_db->saveAs(dwg.c_str()), Acad::eOk);
    AcDbDatabase reread(false, true);
    ASSERT_EQ(reread.readDwgFile(dwg.c_str()), Acad::eOk);
    EXPECT_EQ(reread.dxfOut(dxf.c_str()), Acad::eOk);
    AcDbBlockTableRecord* space = nullptr;
    ASSERT_EQ(acdbOpenObject(space, reread.currentSpaceId(), AcDb::kForRead), Acad::eOk);
    // The reference is the only entity the test put into the space, so the first id is the one to
    // measure.
    const AcDbObjectId rereadRef = space->entityIds().front();
    space->close();
    ext = extentsOf(rereadRef);
    EXPECT_DOUBLE_EQ(ext.maxPoint().x, 12);

    AcDbDatabase copy(true, true);
    AcDbObjectIdArray ids;
    ids.append(rereadRef);
    AcDbIdMapping map;
    // Cloning the reference brings in B1, which holds a reference to B1 again. What counts here is
    // that the call returns eOk; the copy's content is not compared.
    EXPECT_EQ(reread.wblockCloneObjects(ids, copy.currentSpaceId(), map, AcDb::kDrcIgnore), Acad::eOk);
}

// Two references per level: thirty levels are 2^30 paths but thirty blocks.
TEST_F(DbBlockNestingTest, NestedExtentsAreComputedOncePerBlock) {
    AcDbObjectId inner = addBlock(L"L0");
    const AcDbObjectId leaf = append(inner, new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(1, 1, 0)));
    for (int level = 1; level <= 30; ++level) {
        const AcDbObjectId block = addBlock((L"L" + std::to_wstring(level)).c_str());
        // Two references one unit apart widen the block by one per level: L0 spans x 0 to 1, L1 0
        // to 2, and L30 0 to 31. The height stays 1.
        append(block, insert(inner, 0, 0));
        append(block, insert(inner, 1, 0));
        inner = block;
    }
    const AcDbObjectId top = append(m_db->currentSpaceId(), insert(inner, 0, 0));
    AcDbExtents ext = extentsOf(top);
    EXPECT_DOUBLE_EQ(ext.minPoint().x, 0);
    EXPECT_DOUBLE_EQ(ext.maxPoint().x, 31);
    EXPECT_DOUBLE_EQ(ext.maxPoint().y, 1);

    // A turned reference stays right (a quarter turn exactly).
    const AcDbObjectId turned = append(m_db->currentSpaceId(), insert(inner, 0, 0, AcGe::kPi / 2));
    ext = extentsOf(turned);
    // A quarter turn sends (x, y) to (-y, x), so the 31 by 1 box becomes x -1 to 0 and y 0 to 31.
    // The tolerance is there because the cosine of kPi / 2 is not exactly zero in doubles.
    EXPECT_NEAR(ext.minPoint().x, -1, 1e-9);
    EXPECT_NEAR(ext.maxPoint().x, 0, 1e-9);
    EXPECT_NEAR(ext.maxPoint().y, 31, 1e-9);
    const AcDbObjectId slanted = append(m_db->currentSpaceId(), insert(inner, 0, 0, 0.3));
    ext = extentsOf(slanted);
    // 31 * cos(0.3) is about 29.6. The wide bounds also admit a box somewhat looser than the exact
    // geometry.
    EXPECT_GT(ext.maxPoint().x, 25);
    EXPECT_LT(ext.maxPoint().x, 33);

    // A change deep down reaches the top.
    AcDbLine* line = nullptr;
    ASSERT_EQ(acdbOpenObject(line, leaf, AcDb::kForWrite), Acad::eOk);
    // With the end point at x 3 the maximum becomes 30 + 3 = 33, and y becomes 2. Extents
    // remembered from the earlier calls would still give 31 and 1.
    line->setEndPoint(AcGePoint3d(3, 2, 0));
    line->close();
    ext = extentsOf(top);
    EXPECT_DOUBLE_EQ(ext.maxPoint().x, 33);
    EXPECT_DOUBLE_EQ(ext.maxPoint().y, 2);
    // The outermost block changes by gaining an entity this time, not by an edit of one it already
    // has.
    append(inner, new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(0, -5, 0)));
    EXPECT_DOUBLE_EQ(extentsOf(top).minPoint().y, -5);
}

} // namespace
