/*
 * Follows one multiline style from a text file into a drawing and out again. The test writes a
 * style file and a linetype file, loads both, checks the style's fields and explodes a multiline
 * drawn with it. It then passes the drawing through DWG bytes and DXF text to see that the style
 * survives. The steps build on each other: the style id found after loading serves the multiline,
 * the lookup in the reread drawing and the current style setting.
 */
#include <filesystem>
#include <fstream>

#include "DbTestClasses.h"
#include "db/AcDbDictionary.h"
#include "db/AcDbLine.h"
#include "db/AcDbMline.h"
#include "db/AcDbMlineStyle.h"
#include "db/AcDbSymbolTable.h"
#include "db/DbDatabase.h"

namespace {

using DbMlineStyle = DbTest;

// A style file as the host writes them: a header line, then group codes and values.
constexpr const char* kStyleFile = ";; styles\r\n"
                                   "*TRIPLE,Drei Linien\r\n2\r\nTRIPLE\r\n70\r\n18\r\n3\r\nDrei Linien\r\n"
                                   "62\r\n256\r\n51\r\n90.0\r\n52\r\n90.0\r\n71\r\n3\r\n"
                                   "49\r\n1.0\r\n62\r\n1\r\n6\r\nCV_DASH\r\n"
                                   "49\r\n-1.0\r\n62\r\n256\r\n6\r\nBYLAYER\r\n"
                                   "49\r\n0.0\r\n62\r\n2\r\n6\r\nNOT_LOADED\r\n"
                                   "*STANDARD,\r\n71\r\n2\r\n49\r\n0.5\r\n62\r\n256\r\n6\r\nBYLAYER\r\n"
                                   "49\r\n-0.5\r\n62\r\n256\r\n6\r\nBYLAYER\r\n";

TEST_F(DbMlineStyle, StyleFromFileShapesTheMultiline) {
    const std::string dir = tempDir();
    // Binary mode keeps the CR LF line ends as written. The stream is a temporary, so the file is
    // closed and complete when the statement ends.
    std::ofstream(dir + "/test.mln", std::ios::binary) << kStyleFile;
    std::ofstream(dir + "/test.lin", std::ios::binary) << "*CV_DASH,dash\r\nA,5,-2.5\r\n";
    const std::wstring file = std::filesystem::path(dir + "/test.mln").wstring();
    const std::wstring lin = std::filesystem::path(dir + "/test.lin").wstring();
    // The linetype must be in the drawing before the style is loaded, because elements look up
    // their linetypes by name at that point. One that is not found falls back to by layer, as
    // NOT_LOADED shows below.
    ASSERT_EQ(acdbLoadLineTypeFile(L"CV_DASH", lin.c_str(), db), Acad::eOk);

    struct Load {
        const wchar_t* style;
        std::wstring file;
        Acad::ErrorStatus status;
    };
    // The order of the rows matters. The first adds the style, and the second then meets it as a
    // duplicate, which also shows that names match without regard to case. A missing file is
    // reported even though TRIPLE already exists. The loader is given no database and works on the
    // one the fixture made current.
    for (const Load& l :
         {Load{L"triple", file, Acad::eOk}, Load{L"TRIPLE", file, Acad::eDuplicateRecordName},
          Load{L"WAVY", file, Acad::eKeyNotFound}, Load{L"TRIPLE", L"/none/x.mln", Acad::eFileNotFound},
          Load{L"", file, Acad::eInvalidInput}})
        EXPECT_EQ(acdbLoadMlineStyleFile(l.style, l.file.c_str()), l.status)
            << std::filesystem::path(l.style);

    AcDbDictionary* styles = nullptr;
    ASSERT_EQ(db->getMLStyleDictionary(styles), Acad::eOk);
    AcDbObjectId styleId;
    ASSERT_EQ(styles->getAt(L"TRIPLE", styleId), Acad::eOk);
    styles->close();
    AcDbMlineStyle* style = nullptr;
    ASSERT_EQ(acdbOpenObject(style, styleId, AcDb::kForRead), Acad::eOk);
    // The style was asked for as "triple" but keeps the spelling of the file.
    EXPECT_STREQ(style->name(), L"TRIPLE");
    EXPECT_STREQ(style->description(), L"Drei Linien");
    // The file's flags are 18 = 16 + 2: 2 shows the miters and 16 draws the square start cap. The
    // fill bit, 1, is not set.
    EXPECT_TRUE(style->showMiters());
    EXPECT_TRUE(style->startSquareCap());
    EXPECT_FALSE(style->filled());
    ASSERT_EQ(style->numElements(), 3);
    double offset = 0;
    AcCmColor color;
    AcDbObjectId linetype;
    // The file lists the offsets 1, -1 and 0, but the style holds its elements from the largest
    // offset down. Index 1 is therefore the element at 0, with color 2 and the linetype that was
    // never loaded.
    style->getElementAt(1, offset, color, linetype);
    EXPECT_EQ(offset, 0.0);
    EXPECT_EQ(color.colorIndex(), 2);
    EXPECT_EQ(linetype, db->byLayerLinetype()) << "a linetype the drawing lacks stays by layer";
    style->close();

    // A multiline of the style: one line per element, scaled, and the caps.
    auto* mline = new AcDbMline;
    mline->setStyle(styleId);
    // Zero justification puts offset 0 on the picked points, so each element's y is simply its
    // offset times the scale.
    mline->setJustification(Mline::kZero);
    mline->setScale(2.0);
    mline->appendSeg(AcGePoint3d(0, 0, 0));
    mline->appendSeg(AcGePoint3d(10, 0, 0));
    const AcDbObjectId mlineId = addEntity(mline);
    ASSERT_EQ(acdbOpenObject(mline, mlineId, AcDb::kForRead), Acad::eOk);
    AcDbVoidPtrArray parts;
    ASSERT_EQ(mline->explode(parts), Acad::eOk);
    mline->close();
    // The single segment gives one line for each of the three elements, in element order, and two
    // further parts after them.
    ASSERT_EQ(parts.length(), 5);
    // Offsets 1, 0 and -1 times the scale of 2. Color 256 means by layer.
    const double ys[] = {2.0, 0.0, -2.0};
    const int colors[] = {1, 2, 256};
    for (int i = 0; i < 3; ++i) {
        auto* line = static_cast<AcDbLine*>(parts[i]);
        EXPECT_TRUE(line->startPoint().isEqualTo(AcGePoint3d(0, ys[i], 0))) << i;
        EXPECT_EQ(line->colorIndex(), colors[i]) << i;
    }
    EXPECT_EQ(static_cast<AcDbLine*>(parts[0])->linetypeName(), L"CV_DASH");
    EXPECT_TRUE(static_cast<AcDbLine*>(parts[3])->startPoint().isEqualTo(AcGePoint3d(0, 2, 0)));
    EXPECT_TRUE(static_cast<AcDbLine*>(parts[3])->endPoint().isEqualTo(AcGePoint3d(0, -2, 0)));
    // The exploded entities belong to the caller and are in no database, so they are deleted here.
    // The array holds void pointers, and the cast is needed for the destructor to run.
    for (void* p : parts)
        delete static_cast<AcDbEntity*>(p);

    // The style is filed with the drawing and exported with the multiline.
    std::vector<unsigned char> bytes;
    ASSERT_EQ(cvdb::writeDwgBytes(db, bytes), Acad::eOk);
    // Made without the default contents, since reading fills it.
    AcDbDatabase reread(false);
    ASSERT_EQ(cvdb::readDwgBytes(&reread, bytes), Acad::eOk);
    AcDbObjectId again;
    // Ids differ from one database to the next while handles are kept in the file, so the handle
    // leads to the reread style.
    ASSERT_EQ(reread.getAcDbObjectId(again, false, styleId.handle()), Acad::eOk);
    ASSERT_EQ(acdbOpenObject(style, again, AcDb::kForRead), Acad::eOk);
    EXPECT_EQ(style->numElements(), 3);
    style->getElementAt(0, offset, color, linetype);
    EXPECT_EQ(offset, 1.0);
    // The element's linetype must point into the reread database and not back to the source
    // drawing.
    ASSERT_EQ(linetype.database(), &reread);
    AcDbLinetypeTableRecord* dash = nullptr;
    ASSERT_EQ(acdbOpenObject(dash, linetype, AcDb::kForRead), Acad::eOk);
    EXPECT_EQ(dash->name(), L"CV_DASH");
    dash->close();
    style->close();
    std::string dxf;
    ASSERT_EQ(cvdb::dxfOutString(db, dxf), Acad::eOk);
    EXPECT_NE(dxf.find("AcDbMlineStyle\n  2\nTRIPLE\n 70\n18\n"), std::string::npos);
    EXPECT_NE(dxf.find("AcDbMline\n  2\nTRIPLE\n"), std::string::npos);
    // Group 73 of the multiline is its number of elements.
    EXPECT_NE(dxf.find(" 73\n3\n"), std::string::npos);

    // The header names the current style: "Standard" until one is set.
    EXPECT_NE(dxf.find("$CMLSTYLE\n  2\nStandard\n"), std::string::npos);
    ASSERT_EQ(db->setCmlstyleID(styleId), Acad::eOk);
    ASSERT_EQ(cvdb::dxfOutString(db, dxf), Acad::eOk);
    EXPECT_NE(dxf.find("$CMLSTYLE\n  2\nTRIPLE\n"), std::string::npos);
}

} // namespace
