/*
 * Checks the dimension variables of a database and the readers of linetype and hatch pattern
 * files. Dimension values are set on the database while a reactor logs the names reported, then
 * copied to a style record, stored in the style table and brought back. The file tests write a
 * small file to a temporary directory first and then load or search it by path. Table records are
 * closed after use, so that later calls can open them again.
 */
#include <filesystem>
#include <fstream>

#include "DbTestClasses.h"
#include "db/AcDbDatabaseReactor.h"
#include "db/HatchPatternFile.h"

using DbHeader = DbTest;

namespace {
// Logs the names in the order reported, repeats included. The database is given its address, so it
// must be removed before it goes out of scope.
struct Names : AcDbDatabaseReactor {
    std::vector<std::wstring> changed;
    void headerSysVarChanged(const AcDbDatabase*, const ACHAR* name, Adesk::Boolean) override {
        changed.push_back(name);
    }
};
} // namespace

TEST_F(DbHeader, DimensionVariablesStylesAndArrowBlocks) {
    Names names;
    db->addReactor(&names);
    EXPECT_EQ(db->dimblk1Name(), L"."); // none: the default arrow
    ASSERT_EQ(db->setDimblk1(L"_OPEN30"), Acad::eOk);
    EXPECT_EQ(db->dimblk1Name(), L"_OPEN30");
    AcDbBlockTable* blocks = nullptr;
    ASSERT_EQ(db->getBlockTable(blocks), Acad::eOk);
    EXPECT_TRUE(blocks->has(L"_Open30")); // made when missing
    blocks->close();
    ASSERT_EQ(db->setDimblk2(L"OPEN30"), Acad::eOk); // found with the leading underscore
    EXPECT_EQ(db->dimblk2(), db->dimblk1());
    ASSERT_EQ(db->setDimblk1(L"."), Acad::eOk);
    EXPECT_TRUE(db->dimblk1().isNull());
    db->setDimasz(4.0);
    db->setDimpost(L"<>\"");
    db->setDimexo(1.5);
    // Removed here so that the later setDimasz(1.0) and setDimstyleData stay out of the log.
    // DIMBLK1 appears twice, for the arrow set and for its clearing with ".".
    db->removeReactor(&names);
    EXPECT_EQ(names.changed, (std::vector<std::wstring>{L"DIMBLK1", L"DIMBLK2", L"DIMBLK1", L"DIMASZ",
                                                        L"DIMPOST", L"DIMEXO"}));

    // The current values as a record, stored as a style, and back.
    AcDbDimStyleTableRecord* data = nullptr;
    ASSERT_EQ(db->getDimstyleData(data), Acad::eOk);
    EXPECT_EQ(data->dimasz(), 4.0);
    EXPECT_STREQ(data->dimpost(), L"<>\"");
    data->setName(L"corvane$4");
    data->setDimtofl(false);
    AcDbDimStyleTable* styles = nullptr;
    ASSERT_EQ(db->getDimStyleTable(styles, AcDb::kForWrite), Acad::eOk);
    AcDbObjectId styleId;
    // The record needs its name before this call, and from here on the table owns it, so it is
    // closed and not deleted.
    ASSERT_EQ(styles->add(styleId, data), Acad::eOk);
    data->close();
    styles->close();
    // Moves the current value away, so that the 4.0 found below can only come from the style.
    db->setDimasz(1.0);
    ASSERT_EQ(db->setDimstyleData(styleId), Acad::eOk);
    EXPECT_EQ(db->dimasz(), 4.0);
    EXPECT_FALSE(db->dimtofl());
    // Values by group code, as "DSTYLE" overrides name them.
    AcDbDimStyleTableRecord* rec = nullptr;
    ASSERT_EQ(acdbOpenObject(rec, styleId, AcDb::kForWrite), Acad::eOk);
    resbuf* v = nullptr;
    ASSERT_EQ(rec->getByCode(41, v), Acad::eOk);
    EXPECT_EQ(v->resval.rreal, 4.0);
    v->resval.rreal = 6.0;
    ASSERT_EQ(rec->setByCode(41, v), Acad::eOk);
    // getByCode hands over a resbuf that the caller frees; setByCode has already taken the value
    // from it.
    acutRelRb(v);
    EXPECT_EQ(rec->dimasz(), 6.0);
    EXPECT_EQ(rec->getByCode(9999, v), Acad::eKeyNotFound);
    rec->close();
}

TEST_F(DbHeader, LinetypeFromFile) {
    std::string dir = tempDir();
    // The stream is a temporary, closed and flushed at the end of this statement, so the file is
    // complete before it is loaded.
    std::ofstream(dir + "/test.lin") << ";; comment\r\n*ACAD_ISO04W100,ISO long-dash dot __ . __\r\n"
                                        "A,24,-3,0,-3\r\n*CV_DASH,dash\r\nA,5,-2.5\r\n";
    std::wstring file = std::filesystem::path(dir + "/test.lin").wstring();
    ASSERT_EQ(acdbLoadLineTypeFile(L"acad_iso04w100", file.c_str(), db), Acad::eOk);
    EXPECT_EQ(acdbLoadLineTypeFile(L"ACAD_ISO04W100", file.c_str(), db), Acad::eDuplicateRecordName);
    EXPECT_EQ(acdbLoadLineTypeFile(L"NOPE", file.c_str(), db), Acad::eUndefinedLineType);
    EXPECT_EQ(acdbLoadLineTypeFile(L"X", L"/nonexistent/none.lin", db), Acad::eFileNotFound);
    AcDbLinetypeTable* t = nullptr;
    ASSERT_EQ(db->getLinetypeTable(t), Acad::eOk);
    AcDbLinetypeTableRecord* lt = nullptr;
    ASSERT_EQ(t->getAt(L"ACAD_ISO04W100", lt, AcDb::kForRead), Acad::eOk);
    t->close();
    EXPECT_EQ(lt->numDashes(), 4);
    // The length sums the dashes without their signs: 24 + 3 + 0 + 3 = 30, the zero being a dot
    // and the negatives gaps.
    EXPECT_DOUBLE_EQ(lt->patternLength(), 30.0);
    EXPECT_DOUBLE_EQ(lt->dashLengthAt(1), -3.0);
    lt->close();
}

TEST_F(DbHeader, PatternNamesFromFile) {
    const std::string dir = tempDir();
    std::ofstream(dir + "/test.pat") << ";; comment\r\n*SOLID, Solid fill\r\n45, 0,0, 0,.125\r\n"
                                        "*ANSI31,ANSI Iron\r\n45, 0,0, 0,.125\r\n*Net3 ,grid\r\n"
                                        "0, 0,0, 0,.125\r\n*\r\n";
    const std::wstring file = std::filesystem::path(dir + "/test.pat").wstring();
    // The blank after Net3 is trimmed, and the bare * at the end gives no name.
    EXPECT_EQ(cvdb::hatchPatternNames(file.c_str()),
              (std::vector<std::wstring>{L"SOLID", L"ANSI31", L"Net3"}));
    struct Case {
        const wchar_t* name;
        bool known;
    };
    // Case and one leading underscore are ignored, but the name must match whole: ANSI3 is only
    // the start of ANSI31, and COMMENT stands in a comment line.
    for (const Case& c :
         {Case{L"ANSI31", true}, Case{L"ansi31", true}, Case{L"_SOLID", true}, Case{L"NET3", true},
          Case{L"ANSI3", false}, Case{L"_", false}, Case{L"", false}, Case{L"COMMENT", false}})
        EXPECT_EQ(cvdb::isHatchPatternName(c.name, file.c_str()), c.known) << std::filesystem::path(c.name);
    EXPECT_TRUE(cvdb::hatchPatternNames(L"/nonexistent/none.pat").empty());
}
