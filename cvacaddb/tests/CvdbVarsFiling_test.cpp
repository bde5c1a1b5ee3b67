// Filing of the settings object: the three versions, objects written by
// older releases (bytes made here field by field), the corrections applied
// while reading, a drawing saved and reopened, and undo leaving it alone.
#include <cmath>
#include <cstring>
#include <vector>

#include "CvdbFixture.h"
#include "CvdbMemFiler.h"
#include "db/AcDbDictionary.h"
#include "db/AcDbDwgFiler.h"
#include "db/AcDbHostApplicationServices.h"
#include "db/DbDatabase.h"
#include "ge/AcGeVector3d.h"

namespace {

// The base object's part, as any object files it.
void WriteBase(MemFiler& f) {
    // The qualified call files the base class part alone; the caller adds the version byte and the
    // fields. A failed ASSERT leaves only this helper, so the test itself would go on with a short
    // buffer.
    CorvaneVars blank;
    ASSERT_EQ(blank.AcDbObject::dwgOutFields(&f), Acad::eOk);
}

// Positions 5 to 41, each with a value of its own so that the order shows.
struct V3Fields {
    // These five are variable because the reader corrects them; the other fields have fixed values
    // in WriteV3Fields. The defaults are values the reader accepts unchanged.
    const ACHAR* justification = L"_mc";
    Adesk::Int16 dimType = 1;
    Adesk::Int16 arrowType = 2;
    Adesk::Int16 arrowStyle = 2;
    Adesk::Int16 arrowAngle = 3;
};

// Order and width of these writes are the file format: one field swapped or written in another
// width shifts everything behind it. Each fixed number equals its field's position, and a double
// has .5 added, so 31.5 is position 31 and would lose its half if read as an integer.
void WriteV3Fields(MemFiler& f, const V3Fields& v, AcDbObjectId group) {
    f.writeInt16(5); // PolygonType
    f.writeInt16(6); // ScaleText
    f.writeInt16(7); // CreateAxisMode
    f.writeInt16(8); // PropMode
    f.writeInt16(9); // AutoUCSOrig
    f.writeVector3d(AcGeVector3d(10, 10.5, 11));
    f.writeInt16(11); // GroupMode
    f.writeInt16(12); // GroupSelectAll
    f.writeInt16(13); // GroupColor
    f.writeInt16(14); // ReplaceBlock
    f.writeInt16(15); // EditAttributeMode
    f.writeInt16(16); // SelectMode
    f.writeInt16(17); // CopyMode
    f.writeInt16(18); // TrimMode
    // A 32-bit value among 16-bit neighbours; read as 16 bits it would leave two bytes over and
    // spoil DivideMode and what follows. The same holds for the four numbers from PosNr on.
    f.writeInt32(19); // DivideNumParts
    f.writeInt16(20); // DivideMode
    f.writeString(v.justification);
    f.writeDouble(22.5); // TextOblique
    f.writeDouble(23.5); // TextWidth
    f.writeInt16(24);    // TextSizeAuto
    f.writeInt16(25);    // SymbolLayerMode
    f.writeInt16(26);    // CreateMarkerMode
    f.writeString(L"d:/cp.dwg");
    // Position 28. Like the arrow fields at 32 to 34 it cannot carry its position as its value,
    // because only small numbers are valid here.
    f.writeInt16(v.dimType);
    f.writeInt16(29);    // DimBow
    f.writeInt16(30);    // DimConstExtLines
    f.writeDouble(31.5); // DimAngle
    f.writeInt16(v.arrowType);
    f.writeInt16(v.arrowStyle);
    f.writeInt16(v.arrowAngle);
    f.writeInt16(35);    // DimTextLeader
    f.writeInt32(36);    // PosNr
    f.writeInt32(37);    // PosIncr
    f.writeInt32(38);    // CoordNr
    f.writeInt32(39);    // CoordIncr
    f.writeDouble(40.5); // BreakWidth
    // Position 41, the last field. With the id in its place and no bytes left over, the whole
    // sequence was read in step.
    f.writeSoftPointerId(group);
}

class CvdbVarsFiling : public CvdbTest {};

TEST_F(CvdbVarsFiling, VersionOneHoldsOnlyTheScale) {
    MemFiler f;
    WriteBase(f);
    f.writeUInt8(1);
    f.writeDouble(25.0);
    CorvaneVars vars;
    ASSERT_EQ(vars.dwgInFields(&f), Acad::eOk);
    // The reader must stop where version 1 ends. What that version does not hold keeps the values
    // of a new object, such as PropMode 1 and "_bl".
    EXPECT_EQ(f.bytesLeft(), 0u);
    EXPECT_EQ(vars.GetScale(false), 25.0);
    EXPECT_TRUE(vars.GetDimLayer(false).isNull());
    EXPECT_TRUE(vars.GetTextLayer(false).isNull());
    EXPECT_EQ(vars.GetPropMode(false), 1);
    EXPECT_STREQ(vars.GetTextJustification(false), L"_bl");
}

TEST_F(CvdbVarsFiling, VersionTwoAddsTheLayers) {
    MemFiler f;
    WriteBase(f);
    f.writeUInt8(2);
    f.writeDouble(10.0);
    f.writeSoftPointerId(Db()->layerZero());
    // The null id in the middle makes a shift by one place visible: dimension and text layers have
    // to be set and the hatch layer empty.
    f.writeSoftPointerId(AcDbObjectId());
    f.writeSoftPointerId(Db()->layerZero());
    CorvaneVars vars;
    ASSERT_EQ(vars.dwgInFields(&f), Acad::eOk);
    EXPECT_EQ(f.bytesLeft(), 0u);
    EXPECT_EQ(vars.GetScale(false), 10.0);
    EXPECT_EQ(vars.GetDimLayer(false), Db()->layerZero());
    EXPECT_TRUE(vars.GetHatchLayer(false).isNull());
    EXPECT_EQ(vars.GetTextLayer(false), Db()->layerZero());
    EXPECT_EQ(vars.GetGroupColor(false), 1);
}

TEST_F(CvdbVarsFiling, VersionThreeFieldOrderAndCorrections) {
    struct Case {
        Adesk::UInt8 version;
        V3Fields fields;
        const ACHAR* justification;
        CorvaneVars::DimType dimType;
        CorvaneVars::DimArrowType arrowType;
        CorvaneVars::DimArrowStyle arrowStyle;
        CorvaneVars::DimArrowAngle arrowAngle;
    };
    // Corrections are made field by field. In the last row dimension type 7 is out of range and
    // becomes kDimAligned, while arrow style 1 beside it is valid and stays kArrowClosed. In the
    // second row all four numbers are out of range, -1 included, and each becomes 0.
    const Case cases[] = {
        {3,
         {},
         L"_mc",
         CorvaneVars::kDimRotated,
         CorvaneVars::kArrowDot,
         CorvaneVars::kArrowFilled,
         CorvaneVars::kArrow90},
        // Values a panel never sets come back as 0; a newer version is read
        // as far as this one knows it; a long justification keeps three characters.
        {3,
         {L"_tlxyz", 2, 4, 3, -1},
         L"_tl",
         CorvaneVars::kDimAligned,
         CorvaneVars::kArrowBlock,
         CorvaneVars::kArrowOpen,
         CorvaneVars::kArrow15},
        {4,
         {L"", 7, 0, 1, 0},
         L"",
         CorvaneVars::kDimAligned,
         CorvaneVars::kArrowBlock,
         CorvaneVars::kArrowClosed,
         CorvaneVars::kArrow15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "justification " << c.fields.justification);
        MemFiler f;
        WriteBase(f);
        f.writeUInt8(c.version);
        f.writeDouble(4.0);
        f.writeSoftPointerId(AcDbObjectId());
        // Only the middle id is set, the reverse of the version 2 test, so each layer is seen both
        // filled and empty.
        f.writeSoftPointerId(Db()->layerZero());
        f.writeSoftPointerId(AcDbObjectId());
        WriteV3Fields(f, c.fields, Db()->layerZero());
        CorvaneVars vars;
        ASSERT_EQ(vars.dwgInFields(&f), Acad::eOk);
        // Holds for the row with version 4 as well, since no more than the version 3 fields was
        // written after its version byte.
        EXPECT_EQ(f.bytesLeft(), 0u);
        EXPECT_EQ(vars.GetScale(false), 4.0);
        EXPECT_EQ(vars.GetHatchLayer(false), Db()->layerZero());
        // From here on the expected numbers are the positions used in WriteV3Fields, so a wrong
        // value tells which field was read in its place.
        EXPECT_EQ(vars.GetPolygonType(false), 5);
        EXPECT_EQ(vars.GetScaleText(false), 6);
        EXPECT_EQ(vars.GetCreateAxisMode(false), 7);
        EXPECT_EQ(vars.GetPropMode(false), 8);
        EXPECT_EQ(vars.GetAutoUCSOrig(false), 9);
        EXPECT_EQ(vars.GetAxometricView(false), AcGeVector3d(10, 10.5, 11));
        EXPECT_EQ(vars.GetGroupMode(false), 11);
        EXPECT_EQ(vars.GetGroupSelectAll(false), 12);
        EXPECT_EQ(vars.GetGroupColor(false), 13);
        EXPECT_EQ(vars.GetReplaceBlock(false), 14);
        EXPECT_EQ(vars.GetEditAttributeMode(false), 15);
        EXPECT_EQ(vars.GetSelectMode(false), 16);
        EXPECT_EQ(vars.GetCopyMode(false), 17);
        EXPECT_EQ(vars.GetTrimMode(false), 18);
        EXPECT_EQ(vars.GetDivideNumParts(false), 19);
        EXPECT_EQ(vars.GetDivideMode(false), 20);
        // "_tlxyz" comes back as "_tl": reading cuts the text to three characters, whereas the
        // setter would refuse it and keep the old one.
        EXPECT_STREQ(vars.GetTextJustification(false), c.justification);
        EXPECT_EQ(vars.GetTextOblique(false), 22.5);
        EXPECT_EQ(vars.GetTextWidth(false), 23.5);
        EXPECT_EQ(vars.GetTextSizeAuto(false), 24);
        EXPECT_EQ(vars.GetSymbolLayerMode(false), 25);
        EXPECT_EQ(vars.GetCreateMarkerMode(false), 26);
        EXPECT_STREQ(vars.GetCandPName(false), L"d:/cp.dwg");
        EXPECT_EQ(vars.GetDimType(false), c.dimType);
        EXPECT_EQ(vars.GetDimBow(false), 29);
        EXPECT_EQ(vars.GetDimConstExtLines(false), 30);
        EXPECT_EQ(vars.GetDimAngle(false), 31.5);
        EXPECT_EQ(vars.GetDimArrowType(false), c.arrowType);
        EXPECT_EQ(vars.GetDimArrowStyle(false), c.arrowStyle);
        EXPECT_EQ(vars.GetDimArrowAngle(false), c.arrowAngle);
        EXPECT_EQ(vars.GetDimTextLeader(false), 35);
        EXPECT_EQ(vars.GetPosNr(false), 36);
        EXPECT_EQ(vars.GetPosIncr(false), 37);
        EXPECT_EQ(vars.GetCoordNr(false), 38);
        EXPECT_EQ(vars.GetCoordIncr(false), 39);
        EXPECT_EQ(vars.GetBreakWidth(false), 40.5);
        EXPECT_EQ(vars.GetActGroupDictId(false), Db()->layerZero());
    }
}

TEST_F(CvdbVarsFiling, WrittenVersionFollowsSaveAsRelease) {
    // 2 writes the full set of fields, 1 an older form that holds the scale and the layers but not
    // the group mode.
    for (Adesk::Int16 release : {2, 1}) {
        CorvaneVars out;
        out.SetScale(7.0, false);
        out.SetGroupMode(2, false);
        out.SetDimLayer(Db()->layerZero(), false);
        out.SetSaveAsReleaseId(release, false);
        MemFiler f;
        ASSERT_EQ(out.dwgOutFields(&f), Acad::eOk);
        // Reading has to start at the first byte, where the base object's part lies.
        f.rewind();
        // A new object, so a field that was not filed shows its default and not a value left over
        // from writing.
        CorvaneVars in;
        ASSERT_EQ(in.dwgInFields(&f), Acad::eOk);
        EXPECT_EQ(f.bytesLeft(), 0u);
        EXPECT_EQ(in.GetScale(false), 7.0);
        EXPECT_EQ(in.GetDimLayer(false), Db()->layerZero());
        // For release 1 the 0 is the default of the reading object; the 2 that was set is not in
        // the data.
        EXPECT_EQ(in.GetGroupMode(false), release == 1 ? 0 : 2);
        // In memory only: never filed.
        EXPECT_EQ(in.GetSaveAsReleaseId(false), 2);
    }
}

TEST_F(CvdbVarsFiling, ShortDataFailsCleanly) {
    MemFiler f;
    WriteBase(f);
    f.writeUInt8(3);
    // The three layer ids would come next. The reader has to pass on the failure and not return
    // eOk with a half-filled object.
    f.writeDouble(4.0); // the rest is missing
    CorvaneVars vars;
    EXPECT_NE(vars.dwgInFields(&f), Acad::eOk);
}

// Settings of the current drawing through the accessors, saved with the
// drawing and read back in a second document.
TEST_F(CvdbVarsFiling, DrawingKeepsItsSettings) {
    for (Adesk::Int16 release : {2, 1}) {
        SCOPED_TRACE(release);
        CorvaneVars* vars = TheCorvaneVars(AcDb::kForWrite);
        vars->SetGroupMode(2, false);
        vars->SetTextJustification(L"_tr", false);
        vars->SetCandPName(L"e:/x.dwg", false);
        vars->SetTextLayer(Db()->layerZero(), false);
        vars->SetDimPrefix(L"M", false); // in memory only
        vars->SetSaveAsReleaseId(release, false);
        // Comes last because it closes the object even with false; a setter called through vars
        // after it would throw.
        vars->SetScale(20.0, false); // closes
        // A file for each release, so the second round does not write over the first.
        std::filesystem::path file = m_root / ("keep" + std::to_string(release) + ".dwg");
        ASSERT_EQ(Db()->saveAs(file.wstring().c_str()), Acad::eOk);

        AcApDocument* reopened = acDocManager->openDocument(file.wstring());
        ASSERT_NE(reopened, nullptr);
        CorvaneVars* back = TheCorvaneVars(AcDb::kForRead, reopened);
        EXPECT_EQ(back->GetScale(false), 20.0);
        // The id has to be that of the reopened drawing: a stored pointer is resolved to the
        // database it is read into, not to the one it was saved from.
        EXPECT_EQ(back->GetTextLayer(false), reopened->database()->layerZero());
        EXPECT_EQ(back->GetGroupMode(false), release == 1 ? 0 : 2);
        EXPECT_STREQ(back->GetTextJustification(false), release == 1 ? L"_bl" : L"_tr");
        EXPECT_STREQ(back->GetDimPrefix(false), L"");
        // The object is closed while its document still exists, because closing the document ends
        // its database too.
        CloseTheCorvaneVars(reopened);
        acDocManager->closeDocument(reopened);
        // The next round looks up its settings without naming a document, so the current one has
        // to be the test's own again.
        acDocManager->setCurDocument(m_doc);
    }
}

TEST_F(CvdbVarsFiling, UndoLeavesSettingsAsTheyAre) {
    // Makes sure the object exists before the undo record is cleared, so that its creation does
    // not belong to the steps undone below.
    TheCorvaneVars(AcDb::kForWrite);
    CloseTheCorvaneVars();
    cvdb::clearUndo(Db());
    cvdb::beginUndoGroup(Db());
    // The two changes go into two separate groups, and undo then takes back both; group mode 2 and
    // number 40 have to survive it.
    TheCorvaneVars(AcDb::kForWrite)->SetGroupMode(2, true);
    cvdb::endUndoGroup(Db());
    cvdb::beginUndoGroup(Db());
    TheCorvaneVars(AcDb::kForWrite)->SetPosNr(40, true);
    cvdb::endUndoGroup(Db());
    EXPECT_EQ(cvdb::undo(Db(), 2), Acad::eOk);
    EXPECT_EQ(TheCorvaneVars(AcDb::kForRead)->GetGroupMode(false), 2);
    // Closes the object again, so that the redo does not meet it open and the check after it reads
    // it afresh.
    EXPECT_EQ(TheCorvaneVars(AcDb::kForRead)->GetPosNr(true), 40);
    cvdb::redo(Db(), 2);
    EXPECT_EQ(TheCorvaneVars(AcDb::kForRead)->GetPosNr(true), 40);
    // The undo filer carries nothing for it.
    MemFiler undo(AcDb::kUndoFiler);
    CorvaneVars vars;
    EXPECT_EQ(vars.dwgOutFields(&undo), Acad::eOk);
    // Not even the base object's part is written, although the call reports success; with no data
    // in the undo record, undo has nothing to restore.
    EXPECT_EQ(undo.size(), 0u);
}

} // namespace
