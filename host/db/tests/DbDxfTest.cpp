/*
 * Checks the text of the DXF export at two levels: single values written straight through
 * DbDxfFiler, and whole drawings exported to a string and searched. The drawing tests add an
 * entity, find its record by name and handle, and check what follows from there and in which
 * order.
 */
#include "DbTestClasses.h"
#include "db/AcDbAlignedDimension.h"
#include "db/AcDbDxfFiler.h"
#include "db/AcDbRotatedDimension.h"
#include "db/DbDatabase.h"
#include "db/DbDxfFiler.h"
#include "ge/AcGeTypes.h"

using DbDxf = DbTest;

TEST_F(DbDxf, NumbersAndTextsAsReadersExpectThem) {
    std::string out;
    DbDxfFiler f(out, db);
    f.writeDouble(40, 1.0);
    f.writeDouble(40, 0.1);
    // Negative zero is expected without its sign.
    f.writeDouble(40, -0.0);
    f.writeDouble(40, 1e20);
    f.writeDouble(40, 2.0 / 3.0);
    f.writeInt16(70, -3);
    // A raw line break would split the value over two lines, so it is written as ^J, and a real
    // caret gets a space after it to stay distinct. The last letter comes out as two UTF-8 bytes.
    f.writeString(1, L"a\nb^c Ø");
    // Taken in radians, written in degrees.
    f.writeAngle(50, AcGe::kPi);
    f.writeObjectId(330, AcDbObjectId());
    EXPECT_EQ(
        out,
        " 40\n1.0\n 40\n0.1\n 40\n0.0\n 40\n1e+20\n 40\n0.6666666666666666\n 70\n-3\n  1\na^Jb^ c \xC3\x98\n"
        " 50\n180.0\n330\n0\n");
}

TEST_F(DbDxf, EntitiesCarryTheirExtendedDataAfterTheirFields) {
    auto* e = new DbTestEntity(AcGePoint3d(1, 2, 3));
    resbuf* xd = acutBuildList(1001, L"ACAD", 1000, L"DSTYLE", 1070, 41, 0);
    ASSERT_EQ(e->setXData(xd), Acad::eOk);
    acutRelRb(xd);
    AcDbObjectId id = addEntity(e);
    std::string dxf;
    ASSERT_EQ(cvdb::dxfOutString(db, dxf), Acad::eOk);
    std::string handle = "  5\n";
    for (wchar_t c : id.handle().text())
        handle.push_back(static_cast<char>(c));
    size_t at = dxf.find("DBTESTENTITY\n" + handle);
    ASSERT_NE(at, std::string::npos);
    size_t point = dxf.find(" 10\n1.0\n 20\n2.0\n 30\n3.0\n", at);
    size_t app = dxf.find("1001\nACAD\n1000\nDSTYLE\n1070\n41\n", at);
    ASSERT_NE(point, std::string::npos);
    ASSERT_NE(app, std::string::npos);
    EXPECT_LT(point, app);
    // The end marker is 8 characters long, so its last occurrence must start 8 before the end,
    // with nothing after it.
    EXPECT_EQ(dxf.rfind("  0\nEOF\n"), dxf.size() - 8);
    EXPECT_NE(dxf.find("$HANDSEED"), std::string::npos);
}

// An aligned dimension that hands its place to a rotated one: the id, the
// extended data and the extension dictionary stay; the drawing exports the
// rotated kind under the same handle.
TEST_F(DbDxf, AlignedDimensionHandedOverToRotatedKeepsItsPlace) {
    auto* aligned =
        new AcDbAlignedDimension(AcGePoint3d(0, 0, 0), AcGePoint3d(10, 0, 0), AcGePoint3d(5, 5, 0));
    resbuf* xd = acutBuildList(1001, L"ACAD", 1000, L"kept", 0);
    ASSERT_EQ(aligned->setXData(xd), Acad::eOk);
    acutRelRb(xd);
    const AcDbObjectId id = addEntity(aligned);
    AcDbDimension* old = nullptr;
    ASSERT_EQ(acdbOpenObject(old, id, AcDb::kForWrite), Acad::eOk);
    ASSERT_EQ(old->createExtensionDictionary(), Acad::eOk);
    const AcDbObjectId dict = old->extensionDictionary();
    ASSERT_FALSE(dict.isNull());
    auto* rotated = new AcDbRotatedDimension(AcGe::kPi / 2, AcGePoint3d(0, 0, 0), AcGePoint3d(10, 0, 0),
                                             AcGePoint3d(5, 5, 0));
    // This status is the success case: the new object has taken the place and is open, while the
    // old one no longer belongs to the drawing and is deleted by the caller, not closed.
    ASSERT_EQ(old->handOverTo(rotated, true, true), Acad::eObjectToBeDeleted);
    delete old;
    rotated->close();

    AcDbDimension* now = nullptr;
    ASSERT_EQ(acdbOpenObject(now, id, AcDb::kForRead), Acad::eOk);
    EXPECT_EQ(now->isA(), AcDbRotatedDimension::desc());
    EXPECT_EQ(now->extensionDictionary(), dict);
    resbuf* kept = now->xData(L"ACAD");
    ASSERT_NE(kept, nullptr);
    // The list starts with the application name, so the stored string is the second item.
    ASSERT_NE(kept->rbnext, nullptr);
    EXPECT_STREQ(kept->rbnext->resval.rstring, L"kept");
    acutRelRb(kept);
    now->close();

    std::string dxf;
    ASSERT_EQ(cvdb::dxfOutString(db, dxf), Acad::eOk);
    std::string handle = "  5\n";
    for (wchar_t c : id.handle().text())
        handle.push_back(static_cast<char>(c));
    const size_t at = dxf.find("DIMENSION\n" + handle);
    ASSERT_NE(at, std::string::npos);
    // The next 0 code opens the following record, so a class name found before it belongs to this
    // dimension.
    const size_t end = dxf.find("  0\n", at);
    const size_t kind = dxf.find("AcDbRotatedDimension", at);
    ASSERT_NE(kind, std::string::npos);
    EXPECT_LT(kind, end);
}
